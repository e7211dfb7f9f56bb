#include "core/ResourceSync.h"

#include <utility>

#include "core/MessageListener.h"
#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/SpanReader.h"
#include "foundation/Utf8.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/SyncRequest.h"
#include "platform/DeviceServices.h"
#include "platform/FileServices.h"
#include "platform/SysServices.h"

namespace kelvor {

namespace {

// A version file holds one string: its 16-bit length and at most 65535 bytes. A larger file is
// no version file, and is not read into memory.
constexpr int32_t kMaxVersionFileBytes = 2 + 65535;
constexpr int32_t kVersionStreamBytes = 2048;

String resourcePath(const String& name) { return String(String(u"res/"), name); }

}  // namespace

ResourceSync::ResourceSync(NavigatorCore& core)
    : Task("NetRequest"), core_(&core), files_(core.sysServices()) {
    core.scheduler().addTask(*this, kTaskPriority);
}

ResourceSync::ResourceSync(FileServices& files) : Task("NetRequest"), files_(files) {}

ResourceSync::~ResourceSync() {
    NetworManager* manager = core_ != nullptr ? core_->networManager() : nullptr;
    if (manager != nullptr && !current_.isEmpty()) {
        manager->cancelRequests(current_);
    }
}

void ResourceSync::callSync(const std::vector<String>& packs, MessageListener* listener, bool user,
                            const String& language) {
    NetworManager* manager = core_ != nullptr ? core_->networManager() : nullptr;
    if (manager != nullptr && !current_.isEmpty()) {
        // The earlier exchange's request must not report into this one.
        manager->cancelRequests(current_);
    }
    state_ = kStateSent;
    listener_ = listener;
    packs_ = packs;
    versions_.clear();
    changedPacks_.clear();
    changedVersions_.clear();
    for (const String& pack : packs_) {
        versions_.push_back(readVersion(pack));
    }
    auto request = std::make_unique<SyncRequest>(SyncRequest::kMode, packs_, versions_);
    if (manager == nullptr) {
        // Nothing can carry the request: the exchange fails as a request that failed would.
        current_.reset();
        state_ = kStateFailed;
        finish();
        return;
    }
    request->setProject(core_->settings().projectName());
    request->setLanguage(language);
    request->setApplicationVersion(String(SyncRequest::kApplicationVersion));
    DeviceServices& device = core_->getDeviceServices();
    String name = device.GetSkinName();
    if (name.isNull() || name.length() == 0) {
        name = device.GetPlatformName();
    }
    request->setDevice(name);
    current_ = SharedRef<ServerMessage>(std::move(request));
    manager->submit(current_, this,
                    user ? ServerMessage::kUserPriority : ServerMessage::kBackgroundPriority);
}

void ResourceSync::cancel() {
    state_ = kStateCancelled;
    NetworManager* manager = core_ != nullptr ? core_->networManager() : nullptr;
    if (manager != nullptr && !current_.isEmpty()) {
        manager->cancelRequests(current_);
    }
    current_.reset();
}

int32_t ResourceSync::run() {
    if (listener_ != nullptr) {
        listener_->onSyncResult(state_);
    }
    return kWaitForWake;
}

void ResourceSync::finish() {
    current_.reset();
    wake();
}

bool ResourceSync::isCurrent(const SharedRef<ServerMessage>& message) const {
    return !current_.isEmpty() && message == current_;
}

void ResourceSync::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                   const String& text) {
    (void)code;
    (void)text;
    if (!isCurrent(message)) {
        return;
    }
    state_ = kStateFailed;
    finish();
}

void ResourceSync::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                            ByteStream& stream, int32_t length) {
    (void)length;  // the stream holds the answer's bytes and no more
    if (!isCurrent(message) || state_ == kStateFailed) {
        return;
    }
    if (answerType == kAnswerVerify) {
        readVerify(stream);
    } else if (answerType == kAnswerEntry) {
        applyEntry(stream);
    } else {
        state_ = kStateFailed;
    }
}

void ResourceSync::readVerify(ByteStream& stream) {
    uint16_t changed = 0;
    if (stream.readShort(changed) != ByteStream::kOk) {
        state_ = kStateFailed;
        return;
    }
    std::vector<String> names;
    std::vector<String> versions;
    // Each entry takes at least its two length fields and the 16-bit value, so a count larger
    // than the bytes ends in a failed read, not in a long loop.
    for (uint16_t i = 0; i < changed; ++i) {
        String name;
        String version;
        uint16_t unused = 0;
        if (stream.readString(name) != ByteStream::kOk ||
            stream.readString(version) != ByteStream::kOk ||
            stream.readShort(unused) != ByteStream::kOk || !isResourceName(name)) {
            // The name becomes a version file under "res/": one that leaves it fails it all.
            state_ = kStateFailed;
            return;
        }
        names.push_back(name);
        versions.push_back(version);
    }
    uint16_t errors = 0;
    if (stream.readShort(errors) != ByteStream::kOk) {
        state_ = kStateFailed;
        return;
    }
    for (uint16_t i = 0; i < errors; ++i) {
        String name;
        int32_t code = 0;
        String text;
        if (stream.readString(name) != ByteStream::kOk || stream.readInt(code) != ByteStream::kOk ||
            stream.readString(text) != ByteStream::kOk) {
            state_ = kStateFailed;
            return;
        }
    }
    if (changed > 0) {
        state_ = kStateChanged;
        changedPacks_ = std::move(names);
        changedVersions_ = std::move(versions);
    }
}

void ResourceSync::applyEntry(ByteStream& stream) {
    String pack;
    String file;
    int8_t status = 0;
    if (stream.readString(pack) != ByteStream::kOk || stream.readString(file) != ByteStream::kOk ||
        stream.readByte(status) != ByteStream::kOk) {
        state_ = kStateFailed;
        return;
    }
    const bool touchesFile =
        status == kEntryFile || status == kEntryFileAgain || status == kEntryDelete;
    if (touchesFile && !isResourceName(file)) {
        state_ = kStateFailed;
        return;
    }
    if (status == kEntryFile || status == kEntryFileAgain) {
        String version;
        int32_t length = 0;
        if (stream.readString(version) != ByteStream::kOk ||
            stream.readInt(length) != ByteStream::kOk) {
            state_ = kStateFailed;
            return;
        }
        // A negative length or one beyond the answer's bytes is refused here too.
        if (!writeResourceFile(resourcePath(file), stream, length)) {
            state_ = kStateFailed;
        }
        int32_t skipped = length;
        (void)stream.takeBytes(skipped);
    } else if (status == kEntryError) {
        int32_t code = 0;
        String text;
        (void)stream.readInt(code);
        (void)stream.readString(text);
        state_ = kStateFailed;
    } else if (status == kEntryDelete) {
        // A file that is gone already is what was asked for.
        (void)files_.DeleteFile(resourcePath(file));
    }
}

void ResourceSync::onRequestDone(const SharedRef<ServerMessage>& message) {
    if (!isCurrent(message)) {
        return;
    }
    if (state_ == kStateChanged) {
        for (size_t i = 0; i < changedPacks_.size(); ++i) {
            writeVersion(changedPacks_[i], changedVersions_[i]);
        }
    }
    changedPacks_.clear();
    changedVersions_.clear();
    finish();
}

bool ResourceSync::isResourceName(const String& name) {
    const int32_t n = name.isNull() ? 0 : name.length();
    if (n == 0 || name.charAt(0) == u'/' || name.charAt(0) == u'\\') {
        return false;
    }
    int32_t start = 0;
    for (int32_t i = 0; i <= n; ++i) {
        const char16_t c = i < n ? name.charAt(i) : u'/';
        if (c == u':') {
            return false;
        }
        if (c == u'/' || c == u'\\') {
            if (i - start == 2 && name.charAt(start) == u'.' && name.charAt(start + 1) == u'.') {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

String ResourceSync::versionPath(const String& pack) {
    return String(String(String(u"res/"), pack), ".ver");
}

String ResourceSync::readVersion(const String& pack) {
    const String none(u"");
    std::vector<uint8_t> bytes;
    if (files_.readWholeFile(versionPath(pack), kMaxVersionFileBytes, bytes) !=
            FileServices::ReadStatus::kOk ||
        bytes.empty()) {
        return none;
    }
    SpanReader in(bytes);
    String version;
    if (!readLengthPrefixedText(in, version) || version.isNull()) {
        return none;
    }
    return version;
}

void ResourceSync::writeVersion(const String& pack, const String& version) {
    ByteStream stream(kVersionStreamBytes);
    if (stream.writeString(version) != ByteStream::kOk) {
        return;
    }
    // A failed write leaves the version that was there, so the pack counts as the one received
    // before, which is what is on disk.
    (void)files_.replaceWholeFile(versionPath(pack), stream.readPointer(), stream.available());
}

void ResourceSync::deleteVersion(const String& pack) {
    // A file that is missing already is what was asked for.
    (void)files_.DeleteFile(versionPath(pack));
}

bool ResourceSync::writeResourceFile(const String& path, const ByteStream& stream, int32_t length) {
    if (length < 0 || length > stream.available()) {
        return false;
    }
    // The pack that worked stays in place until the new one is complete.
    return files_.replaceWholeFile(path, stream.readPointer(), length);
}

}  // namespace kelvor
