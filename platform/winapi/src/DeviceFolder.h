#pragma once
// The device folder: everything a phone has outside the program's own files. It is the folder
// named by the environment variable KELVOR_DEVICE, else "device" beside the program's folder.
// Its file "ports.txt" says where serial ports and Bluetooth devices lead, one per line:
//
//   port COM4: /dev/pts/3              a serial port name and a terminal or file; a relative
//                                      path is taken from the device folder. A file is a
//                                      receiver's capture, sent one fix cycle a second as the
//                                      receiver sent it, then quiet (CaptureReplay)
//   bluetooth 00:0A:3A:58:F3:10 127.0.0.1:4010
//                                      a Bluetooth address (12 hex digits, colons optional)
//                                      and the loopback TCP address that answers for it
//
// Lines that start with "#" and empty lines are skipped.
//
// "bluetooth.txt" is what the Bluetooth radio finds and the GPS vendor library answers, one line
// each, all optional:
//
//   device 00:0A:3A:58:F3:10 Q818 GPS  a device in range, in file order: its address and name
//                                      (the rest of the line; none: the device has no name)
//   vendorport 00:0A:3A:58:F3:10 COM9: the vendor library's virtual port for that device, a
//                                      port name that the "port" lines of "ports.txt" map
//   vendorempty 2                      RegisterPort answers nothing this many times for each
//                                      device before its port (0 without the line)
//   vendorinit 0                       what the vendor library's Init answers (1 without the
//                                      line); any other answer starts no search
//   vendordelay 50                     ms the vendor search waits before each device (0)
//   radio 0 3                          the radio's mode at start (0 off, 1 connectable, 2
//                                      discoverable) and how many reads of the mode still give 0
//                                      after it is switched on ("never": it stays off); without
//                                      the line the radio is on (mode 1)
//
// The vendor library ("BroadCommDll.dll", which "modules.txt" can mark missing) reports the
// devices through its callbacks from a thread of its own, then the end of the search; OnSelect
// appends "vendor: select ADDRESS" and each RegisterPort "vendor: register ADDRESS" to
// "log.txt", in the 12-digit form above without colons.
// The Bluetooth utility library ("bthutil.dll") logs "bluetooth: set mode N" for each set.
// The name-space lookup lists the same devices and logs "bluetooth: lookup begin" and
// "bluetooth: lookup end". The cursor logs "cursor: wait", "cursor:
// arrow" or "cursor: none" for each change.
//
// "display.txt" holds the screen's settings, one "name value" per line, each optional:
//
//   width 240     height 320      the screen in pixels (1 to 4096)
//   dpi 96                        dots per inch (1 to 1000)
//   zoom 1                        how many times larger the screen is shown (1 to 8)
//
// Values out of their range and unknown names are ignored. What the device shows to a person
// and what it was asked to do by other programs is appended to "log.txt" (for example
// "shell execute: open http://..." for each document or address handed to the shell). Between
// the processes that share the folder, "windows/" lists each process's top-level windows and
// "objects/" holds the named semaphores; both are kept by the stand-in itself.
//
// "files/" is the device's file tree outside the program's folder: the device path
// "\My Documents\a.txt" is "files/My Documents/a.txt" (see ProgramPaths.h).
//
// "shell.txt" is the shell's state after the full-screen calls, one "name 0|1" line each, 1 for
// shown: "taskbar", "sipbutton" and "starticon"; a name not yet set is missing.
//
// "sip.txt" is the soft input panel: "flags N" (SIPF_ON 1, SIPF_DOCKED 2, SIPF_LOCKED 4) and
// "rect LEFT TOP RIGHT BOTTOM" on the screen. Without the file the panel is off, 80 rows high,
// right above the 26-row menu bar at the bottom of the screen.
//
// What the media player control played goes to "log/played", one line per play:
//
//   2026-12-12 23:05:01.123<TAB>\Temp\temp1.mp3<TAB>5120<TAB>1044<TAB>90<TAB>ended
//
// the local time, the file as given, its bytes, the ms of it that were heard (the whole decoded
// clip when it ended, up to the stop when stopped, 0 on error), the volume (0-100) and how it
// ended ("ended", "stopped" or "error"). With KELVOR_WAV naming a file, the decoded samples
// that were heard of every play are appended to that one WAV file (16-bit PCM) as it ends; with
// KELVOR_KEEP_PLAYED set, a copy of each played file is kept as "played/NNNN-<name>", NNNN
// counting from 0001. "audio.txt" says whether plays are heard, as KELVOR_AUDIO does (which
// wins): "on", "off", or a libout123 output and device "driver:device" (see
// platform/winapi/media/AudioOutput.h).
//
// "modules.txt" marks built-in modules missing, one "missing <name>" line each (for example
// "missing cellcore.dll"), so that a run can go without a device library.
//
// The phone: "phone.txt" sets up its telephony, one line each, all optional:
//
//   line Cellular Line         a line device by its name, in device order; without any "line"
//                              line the phone has the one device "Cellular Line"
//   number +447700900123       the own number: the address of each "Cellular Line"; none
//                              without it
//   imei 490154203237518       the serial number of the line's general information
//   imsi 234150123456789       the subscriber number of the line's general information
//   registration 16            the line's registration state (LINEREGSTATUS_ bits, decimal or
//                              0x hex; 16, the home network, without it), or "unreadable": the
//                              query fails
//   corrupt serial             the record of the general information gives that text
//   corrupt subscriber         ("serial" or "subscriber") an offset past its end
//
// Telephony logs to "log.txt": "tapi: initialize NAME", "tapi: shutdown NAME", "tapi: open
// DEVICE", "tapi: close DEVICE"; each call placed appends its number to "log/calls".
//
// "cell.txt" is the cell tower that "ril.dll" reports, one line each, all optional:
//
//   mcc 234   mnc 15   lac 4660   cell 0x12345
//                              the fields (decimal or 0x hex); each one given sets its
//                              parameter bit
//   params 7                   the parameter bits instead (fields not given are 0)
//   size 100                   the answer's size in bytes (140 without it, at most 4096)
//   delay 20                   milliseconds before the answer comes (10 without it)
//   early 1                    the answer comes on the layer's thread at once, while
//                              RIL_GetCellTowerInfo has not returned yet
//
// Without the file the answer has no fields. "modules.txt" can mark "ril.dll" missing.
//
// The power calls go to "log/power": "require BKL1: D0", "release BKL1:" and "idle timer
// reset", one line each.
//
// "connmgr.txt" is the connection manager of "cellcore.dll", one line each, all optional:
//
//   status 16                  what every connection status query answers (16 connected,
//                              32 disconnected); without it a connection that was established
//                              and not released is connected, anything else disconnected
//   establish 0                establishing a connection fails (1, the default: it succeeds)
//   proxy {GUID} host:port     the HTTP proxy that the proxy provider gives for a connection
//                              to that destination network
//   destination {GUID} Name    a destination network and its name (the rest of the line); the
//                              enumeration lists these in file order, then the networks of
//                              "provisioning/CM_Networks.xml" (below)
//
// Each connection manager call appends a line to "log.txt": "connmgr: status",
// "connmgr: establish {GUID}", "connmgr: proxy {GUID}", "connmgr: release",
// "connmgr: destination N" (the enumeration asked for index N).
//
// Text messages: each one sent is appended to "sms/outbox" as a record, and each file in
// "sms/inbox/" is a received message of the messaging store's "SMS" store (formats in
// SmsRecord.h). "sms.txt" holds "fail 1" to make the network refuse every send (each refusal
// logs "sms: send refused").
//
// The phone's contacts: "contacts.txt" is the contacts store that the Pocket Outlook
// application (its own library, platform/winapi/outlook/) and the contact chooser read, one
// line each (texts in UTF-8, to the end of the line):
//
//   contact 17                 a contact and its object id (1 to 0x7fffffff, decimal or 0x
//                              hex); the lines up to the next "contact" line are its own; a
//                              bad or repeated id skips its lines
//   first Anna    last Berg    its first and last name
//   phone 0x1806001f +44 7700 900123
//                              a phone number and its property id (0x1806001f the mobile)
//   home street 12 Main Street a field of its home, work or other address: street, city,
//   work city Springfield      state, postal or country
//   logon refused              (anywhere) every log-on to the application fails
//
// The application logs "pocket outlook: logon" (or "pocket outlook: logon refused") and
// "pocket outlook: logoff" to "log.txt".
//
// "chooser.txt" is the user's side of the contact chooser ("aygshell.dll"): each call takes its
// first line (empty and "#" lines skipped) and the file keeps the rest:
//
//   pick 17                    the user picks the contact of that object id (the chooser does
//                              not check the store when only a contact is asked for; asked for
//                              required properties, a contact with none of them fails)
//   cancel                     the user cancels, as does any other line or an empty script
//
// Each call logs "chooser: pick 17" (with " property 0x1806001f" when a property's text is
// returned), "chooser: pick 17 has no such property" or "chooser: cancel".
//
// "system.txt" holds the device's own figures, one line each, all optional:
//
//   oem Maker Phone 2          the maker's information text (the rest of the line); without
//                              it the device has none
//   memory 67108864 33554432   physical memory in bytes: total and available (the defaults)
//   language 0x0407            the user's default language id (0x0409 without it)
//
// "provisioning/" answers the configuration manager's characteristic queries: the query of type
// T answers the whole file "provisioning/T.xml" (for example CM_ProxyEntries.xml), or an empty
// characteristic of that type without the file. Each query logs "provisioning: query T".
// A processed document that changes the device adds the settings of each of its top-level
// characteristics of type T to "provisioning/T.xml" (rewritten whole; a setting with the same
// element name, type and name replaces the one there), so that queries and the enumeration of
// destinations (CM_Networks: a characteristic per network, named by it, with its DestId) see
// them; the document itself is kept as "provisioning/processed/NNNN.xml" (0001 first) and
// "provisioning: processed processed/NNNN.xml" is logged. A damaged document, or one that meets
// a damaged file, changes nothing and logs why.

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace kelvor {

struct DisplaySettings {
    int width = 240;
    int height = 320;
    int dpi = 96;
    int zoom = 1;
};

class DeviceFolder {
public:
    static std::string path();
    // The path that the port (compared without regard to ASCII case) leads to.
    [[nodiscard]] static bool findPort(const std::string& name, std::string& target);
    // The IPv4 address and TCP port of the Bluetooth device with the low 48 bits of address.
    [[nodiscard]] static bool findBluetooth(uint64_t address, std::string& host, uint16_t& port);

    // A Bluetooth address of 12 hex digits with optional ":" between them; false otherwise.
    [[nodiscard]] static bool parseBluetoothAddress(const std::string& text, uint64_t& address);

    static DisplaySettings display();
    // The device folder's whole file at the relative name; empty when missing.
    static std::string readFile(const std::string& name);
    // Hands each line of the device folder's file at the relative name (as readFile reads it),
    // without a trailing "\r", to take: the line, its first word and the words after that.
    static void forEachLine(
        const std::string& name,
        const std::function<void(const std::string& line, const std::string& kind,
                                 std::istream& words)>& take);
    // The text after the first word kind of line, without the blanks before it.
    static std::string restOf(const std::string& line, const std::string& kind);
    // Appends one line to the device's log; a line break inside the text becomes a space.
    static void appendLog(const std::string& line);
    // Appends one line to the device folder's file at the relative name, making its folder
    // when needed; safe from any thread of the process.
    static void appendLine(const std::string& name, const std::string& line);

    // The file's size limit: larger files are not read.
    static constexpr size_t kMaxFileBytes = 64 * 1024;
};

}  // namespace kelvor
