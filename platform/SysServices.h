// The one interface through which the portable core reaches the platform: clock and time,
// files, fonts and images, repainting, the on-screen keyboard, HTTP requests and sockets,
// network destinations, the media player, text boxes, gzip data, text messages, contacts and
// the Contacts extension's requests. It is also the scheduler's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/ByteStream.h"
#include "foundation/Clock.h"
#include "foundation/ConnectionId.h"
#include "foundation/GzipReader.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "foundation/Vector.h"

namespace kelvor {

class ContactEntry;
class File;
class Font;
class Graphics;
class HttpListener;
class HttpRequest;
class Image;
class InboxListener;
class NavigationRequestListener;
class SmsListener;
class Socket;
class SocketListener;
class SoundPlayer;
class TextBox;

// The core and the phone layer describe some operations differently; this interface takes:
//
// | Operation                  | The core                 | The phone layer          | Here |
// |----------------------------|--------------------------|--------------------------|---------------------------|
// | GetUptimeMillis            | the clock of everything  | tick count since made    | also
// Clock::uptimeMs      | | ExitApplication            | two values passed on     | no arguments |
// no arguments              | | OpenUrl                    | (text, value)            | (text) →
// the shell's     | (url) → true when the     | |                            | | result | shell
// took it             | | CreateImageFromBytes       | (bytes, offset, length,  | (array, offset,
// length); | (span of the encoded      | |                            | flag); (bytes)           |
// 0 x 0 image on failure   | bytes): the caller, who   | |                            | | | knows
// its buffer, cuts it;| |                            |                          | | null when they
// do not     | |                            |                          |                          |
// decode                    | | CreateImageFromPixels      | (pixels, w, h, alpha)    | the same |
// pixels as a span; null    | |                            |                          | | when it
// holds fewer than  | |                            |                          | | w x h | | Gunzip
// | (stream, out stream, C,  | (byte array, out stream, | (stream, C) → new stream: | | | unused
// value); reads at  | length)                  | C bytes at the read       | | | the read position,
// which |                          | position, not moved; null | |                            |
// does not move            |                          | when nothing inflated, C  | | | | | exceeds
// the bytes there,  | |                            |                          | | or the data is
// damaged    | | EnumNetworkDestinations    | (ids, names, include-    | (ids, names)             |
// (ids, names): all the     | |                            | unconnected flag)        | | device's
// destinations     | | GetMediaPlayer             | (0); the core keeps and  | made on first use |
// () → the run's player,    | |                            | deletes it               | | owned by
// the caller, who  | |                            |                          | | asks once | |
// DeleteFile                 | a missing file is no     | false when it cannot be  | true when the
// file is     | |                            | error                    | deleted | gone, missing
// included    | | RenameFile                 | —                        | — | added: atomic saves |
// | SendSms                    | (recipient, port, text,  | (recipient, port, text,  | the latter;
// the flag      | |                            | listener, flag)          | listener) | means
// nothing here        | | ShowInputPanel             | (-1, ...)                | (mode) | (mode) |
// | RequestConnectionChoice    | asks the core            | → 0                      | nothing
// answered          | | StartContactRequestListener| listener                 | listener called
// without  | called under the global   | |                            |                          |
// the global lock          | lock, like every thread   | | CreateHttpRequest          | the
// response stream is   | a ByteStream             | ByteStream& (a            | | | a KVAsyncStream
// |                          | KVAsyncStream is one)     | | ChooseContact              | → contact
// or null        | → new entry or null      | (entry to fill) → true    | | | | | when one was
// picked: the  | |                            |                          | | caller owns the entry
// | | texts handed back          | out arguments            | out arguments            | returned
// values           | | GetSharedRecord            | —                        | 28 bytes, no caller
// | not in the interface      | | RecreateBackBuffer,        | —                        | the
// window's own calls   | not in the interface:     | | SetLogger, GetEmptyText    | | | the window
// knows its      | |                            |                          | | services object |
//
// File names are relative to the program's root, "/" or "\" separating folders; a name that
// leaves the root is refused. Every operation runs on the scheduler's thread under the global
// lock; objects that report from threads of their own (HTTP requests, sockets, the media
// player, SMS, the inbox, the request queue) take that lock around each report.
class SysServices : public Clock {
public:
    ~SysServices() override = default;

    // Clock of the scheduler: the same as GetUptimeMillis.
    uint32_t uptimeMs() const final { return GetUptimeMillis(); }

    // Date and time texts for the log header.
    virtual void GetDateTimeText(String& date, String& time) = 0;
    // Milliseconds since the services object was made; wraps after about 49.7 days, so times
    // are compared by unsigned difference.
    virtual uint32_t GetUptimeMillis() const = 0;
    // Seconds since local midnight.
    virtual int32_t GetLocalSecondsOfDay() = 0;
    // Ends the program: the main window goes, which ends the message loop.
    virtual void ExitApplication() = 0;
    // True when the platform has a console for log output.
    virtual bool HasConsole() = 0;
    // Opens a URL or document with the shell; true when the shell took it.
    virtual bool OpenUrl(const String& url) = 0;
    // The folder of the image files ("res/i/").
    virtual String GetImageResourcePath() = 0;

    // The window's back buffer, which the painter draws into.
    virtual Graphics* GetBackBuffer() = 0;
    virtual void RepaintAll() = 0;
    virtual void RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Style bits and size codes as in Font.
    virtual std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) = 0;
    virtual std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) = 0;
    // The splash (kind 5) or background (kind 1) for the screen size, other kinds by the
    // image catalogue; null when nothing loads.
    virtual std::unique_ptr<Image> LoadSplashImage(int32_t kind) = 0;
    // Decodes PNG or BMP bytes; null when they do not decode.
    virtual std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) = 0;
    // An image of width x height ARGB pixels (0xAARRGGBB; the alpha byte counts when hasAlpha);
    // null when pixels holds fewer than width x height or a side is not positive.
    virtual std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                         int32_t width, int32_t height,
                                                         bool hasAlpha) = 0;
    // A branded logo by number; null when it does not load.
    virtual std::unique_ptr<Image> LoadImage(int32_t id) = 0;

    // On-screen keyboard: mode -1 toggles it, 0 hides, 2 shows.
    virtual void ShowInputPanel(int32_t mode) { (void)mode; }
    // Height of the keyboard in pixels; -1 when unknown.
    virtual int32_t GetInputPanelHeight() { return -1; }
    virtual void RefreshInputPanelLayout() {}
    // Docked, an open keyboard never covers the program's soft-key bar.
    virtual void SetInputPanelDocked(bool docked) { (void)docked; }

    // A request that posts to url and writes the response body into response; null when none
    // can be made. Both listener and response must outlive the request.
    virtual std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener,
                                                           const String& url,
                                                           ByteStream& response) = 0;
    // Closes the network session once the program has been idle a while.
    virtual void CloseNetworkSession() {}
    // A receiver of datagrams on a local UDP port; null when none can be made.
    virtual std::unique_ptr<Socket> CreateSocket(SocketListener& listener, int32_t port) = 0;
    // False when no network destination is chosen or the chosen one is not usable.
    virtual bool IsConfiguredDestinationValid() { return true; }
    // The device's network destinations: ids[i] is named names[i].
    virtual void EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) {
        (void)ids;
        (void)names;
    }
    // Writes the access point that the configuration describes to the device and gives the id
    // of its destination; false when it fails.
    virtual bool ProvisionAccessPoint(ConnectionId& destination) {
        (void)destination;
        return false;
    }
    // Lets the user choose the network connection (through the core).
    virtual void RequestConnectionChoice() {}
    // Name of the chosen destination; empty when it is not among the device's.
    virtual String GetSelectedDestinationName() { return String(u""); }

    // The run's media player, which plays the core's prompts; the caller owns it. The
    // platform's player derives from the core's prompt player, so the core may take it as one.
    virtual std::unique_ptr<SoundPlayer> GetMediaPlayer() = 0;
    virtual std::unique_ptr<TextBox> CreateTextBox() = 0;

    // A new, closed file; null when none can be made.
    virtual std::unique_ptr<File> CreateFile() = 0;
    // True when the file is gone afterwards (a missing file included); false when it stays
    // or the name is refused.
    virtual bool DeleteFile(const String& path) = 0;
    // The file from takes the place of the file to, which may exist; at no moment is to
    // missing or half written, so a file saved under a temporary name and then renamed over
    // the old one is either the old or the new one whatever happens. False (and nothing
    // changed) when it fails or a name is refused.
    virtual bool RenameFile(const String& from, const String& to) = 0;
    // Inflates length gzip bytes that stand at input's read position (which does not move)
    // into a new stream; null when nothing was inflated, fewer bytes are there, or the data
    // is damaged (a bad member, a CRC-32 that does not match) or inflates past a few MB.
    // Every platform inflates with the same portable reader.
    virtual std::unique_ptr<ByteStream> Gunzip(const ByteStream& input, int32_t length) {
        return GzipReader::gunzip(input, length);
    }

    // Sends a text message, to an application port unless port is -1; the result reaches
    // listener, which must outlive the sending.
    virtual void SendSms(const String& recipient, int32_t port, const String& text,
                         SmsListener& listener) = 0;
    // Hands every inbox message whose subject holds marker to listener (and deletes it from
    // the inbox): those there now, and those that arrive later.
    virtual void StartListenInbox(const String& marker, InboxListener& listener) = 0;
    // Input mode of the hidden key-input field, for the screen that became current.
    virtual void SetKeyInputMode(int32_t mode) { (void)mode; }
    // Lets the user pick a contact and fills contact with its names and addresses; false
    // (contact untouched) when none was picked or it cannot be read.
    virtual bool ChooseContact(ContactEntry& contact) {
        (void)contact;
        return false;
    }
    // Lets the user pick a contact's phone number; empty when none was picked.
    virtual String ChooseContactPhoneNumber() { return String(u""); }
    // Starts the reader of the Contacts extension's requests with listener.
    virtual void StartContactRequestListener(NavigationRequestListener& listener) = 0;
};

}  // namespace kelvor
