/*
 * Answers the platform calls with what a bare POSIX system offers: steady and local time,
 * sleeping, and files below the root. Names to delete or rename pass through the same
 * normalization as names to open, so one name means the same file in each operation. Calls for
 * drawing, network, sound and text entry return null, false or nothing without using their
 * arguments, and a message to send fails at once. An exit request only sets a flag, which whoever
 * runs the program has to read.
 */
#include "platform/posix/PosixSysServices.h"

#include "foundation/ByteStream.h"
#include "platform/Font.h"
#include "platform/HttpRequest.h"
#include "platform/Image.h"
#include "platform/SmsListener.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/TextBox.h"
#include "platform/posix/PosixFile.h"
#include "platform/posix/RelativePath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

namespace kelvor {
namespace {

// Fills a local struct through localtime_r, so threads share no static buffer. If the conversion
// fails, the all-zero result prints as "1900-01-00" and "00:00:00".
std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) {
        return std::tm{};
    }
    return parts;
}

}  // namespace

PosixSysServices::PosixSysServices(std::string root)
    : root_(std::move(root)), start_(std::chrono::steady_clock::now()) {}

void PosixSysServices::GetDateTimeText(String& date, String& time) {
    // One reading serves both texts, so date and time belong to the same moment even around
    // midnight. tm_year counts from 1900 and tm_mon from 0: 124 and 0 print as "2024-01".
    const std::tm parts = localNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday);
    date = String(text);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    time = String(text);
}

// The steady clock does not jump when the system time is set. Only the low 32 bits are kept:
// 4294967301 ms gives 5, and the unsigned difference from an earlier 4294967290 is still the
// correct 11.
uint32_t PosixSysServices::GetUptimeMillis() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    // The count wraps like the phone's tick count.
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count()));
}

void PosixSysServices::Sleep(int32_t ms) {
    // Zero or a negative time returns at once.
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

int32_t PosixSysServices::GetLocalSecondsOfDay() {
    const std::tm parts = localNow();
    // 13:05:09 gives 46800 + 300 + 9 = 47109.
    return parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

void PosixSysServices::ExitApplication() { exitRequested_.store(true); }

bool PosixSysServices::HasConsole() { return false; }

bool PosixSysServices::OpenUrl(const String& url) {
    (void)url;
    return false;
}

// A prefix for file names, relative to the root; the trailing "/" means it is not a valid file
// name by itself, because normalization refuses a name ending in a separator.
String PosixSysServices::GetImageResourcePath() { return String("res/i/"); }

Graphics* PosixSysServices::GetBackBuffer() { return nullptr; }

void PosixSysServices::RepaintAll() {}

void PosixSysServices::RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    (void)left;
    (void)top;
    (void)right;
    (void)bottom;
}

std::unique_ptr<Font> PosixSysServices::CreateFont(int32_t style, int32_t sizeCode) {
    (void)style;
    (void)sizeCode;
    return nullptr;
}

std::unique_ptr<Image> PosixSysServices::CreateMutableImage(int32_t width, int32_t height) {
    (void)width;
    (void)height;
    return nullptr;
}

std::unique_ptr<Image> PosixSysServices::LoadSplashImage(int32_t kind) {
    (void)kind;
    return nullptr;
}

std::unique_ptr<Image> PosixSysServices::CreateImageFromBytes(std::span<const uint8_t> bytes) {
    (void)bytes;
    return nullptr;
}

std::unique_ptr<Image> PosixSysServices::CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                               int32_t width, int32_t height,
                                                               bool hasAlpha) {
    (void)pixels;
    (void)width;
    (void)height;
    (void)hasAlpha;
    return nullptr;
}

std::unique_ptr<Image> PosixSysServices::LoadImage(int32_t id) {
    (void)id;
    return nullptr;
}

std::unique_ptr<HttpRequest> PosixSysServices::CreateHttpRequest(HttpListener& listener,
                                                                 const String& url,
                                                                 ByteStream& response) {
    (void)listener;
    (void)url;
    (void)response;
    return nullptr;
}

std::unique_ptr<Socket> PosixSysServices::CreateSocket(SocketListener& listener, int32_t port) {
    (void)listener;
    (void)port;
    return nullptr;
}

std::unique_ptr<SoundPlayer> PosixSysServices::GetMediaPlayer() { return nullptr; }

std::unique_ptr<TextBox> PosixSysServices::CreateTextBox() { return nullptr; }

// The new object has no file open yet and holds its own copy of the root, so it may outlive this
// services object.
std::unique_ptr<File> PosixSysServices::CreateFile() { return std::make_unique<PosixFile>(root_); }

bool PosixSysServices::DeleteFile(const String& path) {
    std::string relative;
    if (!RelativePath::normalize(path, relative)) {
        return false;
    }
    const std::string full = root_ + "/" + relative;
    // A file that is already missing counts as deleted, so deleting twice answers true; other
    // failures answer false.
    return ::unlink(full.c_str()) == 0 || errno == ENOENT;
}

bool PosixSysServices::RenameFile(const String& from, const String& to) {
    std::string source;
    std::string target;
    // Both names are checked before the disk is touched. The target's folders must exist first,
    // because rename() makes none.
    if (!RelativePath::normalize(from, source) || !RelativePath::normalize(to, target) ||
        !PosixFile::makeDirectories(root_, target)) {
        return false;
    }
    const std::string sourcePath = root_ + "/" + source;
    struct stat info {};
    // Only a regular file may be moved; a folder or a missing source answers false.
    if (::stat(sourcePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // rename() replaces the target in one step: it is the old file or the new, never neither.
    return std::rename(sourcePath.c_str(), (root_ + "/" + target).c_str()) == 0;
}

void PosixSysServices::SendSms(const String& recipient, int32_t port, const String& text,
                               SmsListener& listener) {
    (void)recipient;
    (void)port;
    (void)text;
    // This runs on the caller's thread before SendSms returns, so the caller must be ready for the
    // report when it makes the call.
    listener.onSmsFailed(SmsListener::kSendFailed);
}

// The listener is neither called nor kept, so this object puts no demand on its lifetime.
void PosixSysServices::StartListenInbox(const String& marker, InboxListener& listener) {
    (void)marker;
    (void)listener;
}

void PosixSysServices::StartContactRequestListener(NavigationRequestListener& listener) {
    (void)listener;
}

}  // namespace kelvor
