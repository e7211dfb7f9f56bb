#include "places/TextHistory.h"

#include "core/api/NavigatorCore.h"
#include "core/api/TextHistoryListener.h"
#include "foundation/ByteStream.h"
#include "foundation/TextTable.h"
#include "platform/SysServices.h"

#include <algorithm>
#include <utility>

namespace kelvor {

namespace {

constexpr int32_t kStreamSize = 2048;

}  // namespace

TextHistory::TextHistory(NavigatorCore& core, int32_t id) : HandlerBase(core, id) {}

void TextHistory::init() {
    for (StringList& list : lists_) {
        list.setCapacity(kCapacity);
    }
    // A kind that fails to load stays out of step with its file and is written at the next save.
    (void)load();
}

String TextHistory::filePath(int32_t kind) { return String(String("data/text_history_"), kind); }

void TextHistory::show(int32_t kind, int32_t value, const String& text,
                       TextHistoryListener* listener) {
    (void)text;
    if (!isKind(kind)) {
        return;
    }
    kind_ = kind;
    value_ = value;
    title_ = owner().textTable().getText(kTitleTextId);
    current_ = &lists_[kind];
    listener_ = listener;
    // The screen is built once, for this handler, and reads the current list when pushed.
    if (screen_ == nullptr) {
        screen_ = owner().createComponent(kScreenId, this);
    }
    if (screen_ != nullptr) {
        owner().showScreen(screen_);
    }
}

void TextHistory::pick(const String& text) {
    if (listener_ != nullptr) {
        listener_->onHistoryChosen(value_, text);
    }
}

void TextHistory::insertFront(StringList& list, const String& text) {
    list.append(text);
    for (int32_t k = list.size() - 1; k > 0; --k) {
        list[k] = std::move(list[k - 1]);
    }
    list[0] = text;
}

// Storing: the text is trimmed and must keep at least three units. An entry equal to it
// ignoring case (searched from the front) makes way for it: at the front it is replaced, so the
// latest spelling wins; further down it is removed and the text goes to the front. A new text
// goes to the front, and the oldest drops out of a full list.
void TextHistory::store(int32_t kind, const String& text) {
    // Only the six kinds have lists; any other kind would reach past them.
    if (!isKind(kind)) {
        return;
    }
    // What the list keeps is what its file can hold and give back.
    const String trimmed = ByteStream::fitText(text.trim());
    if (trimmed.isNull() || trimmed.length() < kMinLength) {
        return;
    }
    StringList& list = lists_[kind];
    int32_t found = -1;
    for (int32_t i = 0; i < list.size() && !list[i].isNull(); ++i) {
        if (list[i].equalsIgnoreCase(trimmed)) {
            found = i;
            break;
        }
    }
    if (found == 0) {
        list[0] = trimmed;
    } else {
        if (found > 0) {
            list.removeAt(found);
        } else if (list.size() >= kCapacity) {
            list.removeAt(list.size() - 1);
        }
        insertFront(list, trimmed);
    }
    inSync_[kind] = false;
}

int32_t TextHistory::writeList(int32_t kind) const {
    const StringList& list = lists_[kind];
    ByteStream stream(kStreamSize);
    bool ok = stream.writeInt(kFileVersion) == ByteStream::kOk &&
              stream.writeCount(list.size()) == ByteStream::kOk;
    for (int32_t i = 0; ok && i < list.size(); ++i) {
        ok = stream.writeString(list[i]) == ByteStream::kOk;
    }
    // Put in place whole: a write cut short leaves the previous file, not a cut one that the
    // next start would delete with everything the user typed.
    if (!ok || !owner().sysServices().replaceWholeFile(filePath(kind), stream.readPointer(),
                                                       stream.available())) {
        return kErrWrite;
    }
    return kOk;
}

int32_t TextHistory::save() {
    int32_t result = kOk;
    for (int32_t kind = 0; kind < kKinds; ++kind) {
        if (inSync_[kind]) {
            continue;
        }
        const int32_t status = writeList(kind);
        inSync_[kind] = status == kOk;
        if (result == kOk) {
            result = status;
        }
    }
    return result;
}

int32_t TextHistory::recreate(int32_t kind) { return isKind(kind) ? writeList(kind) : kErrWrite; }

int32_t TextHistory::readList(int32_t kind, const std::vector<uint8_t>& bytes) {
    StringList& list = lists_[kind];
    list.clear();
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t version = 0;
    int32_t count = 0;
    int32_t status = stream.readInt(version);
    if (status == ByteStream::kOk && version != kFileVersion) {
        status = kErrVersion;
    }
    if (status == ByteStream::kOk) {
        status = stream.readCount(count);
    }
    if (status == ByteStream::kOk && count < 0) {
        status = kErrCount;
    }
    // Only the first 15 texts count; the rest of a longer file is left unread.
    count = std::min(count, kCapacity);
    for (int32_t i = 0; status == ByteStream::kOk && i < count; ++i) {
        String text;
        status = stream.readString(text);
        if (status == ByteStream::kOk) {
            list.append(text);
        }
    }
    if (status != ByteStream::kOk) {
        list.clear();
    }
    return status;
}

int32_t TextHistory::load() {
    SysServices& services = owner().sysServices();
    int32_t result = kOk;
    for (int32_t kind = 0; kind < kKinds; ++kind) {
        if (inSync_[kind]) {
            continue;
        }
        const String path = filePath(kind);
        std::vector<uint8_t> bytes;
        const FileServices::ReadStatus read = services.readWholeFile(path, kMaxFileBytes, bytes);
        int32_t status = kOk;
        if (read == FileServices::ReadStatus::kMissing) {
            status = recreate(kind);
            inSync_[kind] = status == kOk;
        } else {
            status = read == FileServices::ReadStatus::kOk ? readList(kind, bytes) : kErrRead;
            if (status != kOk) {
                // Nothing of it is kept; once it is gone the empty list is what it holds. It is
                // put aside whole first, so what the user typed stays recoverable.
                (void)services.keepAside(path);
                if (services.DeleteFile(path)) {
                    inSync_[kind] = true;
                } else {
                    inSync_[kind] = false;
                    status = kErrWrite;
                }
            } else {
                inSync_[kind] = true;
            }
        }
        if (result == kOk) {
            result = status;
        }
    }
    return result;
}

int32_t TextHistory::textCount(int32_t kind) const {
    return isKind(kind) ? lists_[kind].size() : 0;
}

String TextHistory::textAt(int32_t kind, int32_t index) const {
    return isKind(kind) ? lists_[kind].get(index) : String();
}

}  // namespace kelvor
