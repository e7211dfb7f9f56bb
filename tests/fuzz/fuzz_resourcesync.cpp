// Feeds arbitrary bytes to a resource synchronisation exchange as the server's answers (the list
// of changed packs, 15, and resource entries, 16), then ends its request as done or failed, as
// the request queue does. The exchange reports one state, writes nothing outside "res/", and
// without resource entries changes no file unless the whole answer arrived with changed packs,
// and then only their version files.
#include "core/MessageListener.h"
#include "core/ResourceSync.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "tests/fuzz/FuzzNetDoubles.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kelvor;
using fuzz::QueueOwner;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Heard final : MessageListener {
    void onSyncResult(int32_t state) override { states.push_back(state); }
    std::vector<int32_t> states;
};

using Files = std::map<std::string, std::vector<uint8_t>>;

Files filesOf(const MemoryFileSystem& files) {
    Files all;
    for (const std::string& name : files.names()) {
        all[name] = files.bytes(String(name.c_str()));
    }
    return all;
}

bool under(const std::string& name, const std::string& folder) {
    return name.compare(0, folder.size(), folder) == 0;
}

bool endsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    QueueOwner owner;
    NetworManager manager(owner, String("http://nav.example/srv"), 2, 45000, 900000);
    FakeCore core;
    core.manager = &manager;
    MemoryFileSystem& files = core.services.files();
    files.put(String("res/old.bin"), std::string("old"));
    files.put(String("res/images.ver"), std::vector<uint8_t>{0x00, 0x01, '1'});
    files.put(String("data/settings"), std::string("kept"));
    const Files before = filesOf(files);

    ResourceSync sync(core);
    Heard heard;
    sync.callSync({String("images"), String("poi")}, &heard, true, String("fr"));
    check(sync.state() == ResourceSync::kStateSent);
    const SharedRef<ServerMessage> message = sync.currentMessage();
    check(!message.isEmpty());

    // Each answer: a kind byte (its low bit picks 15 or 16; a set high bit makes it another
    // kind), a 16-bit length and the payload, cut at the input's end.
    const bool requestFails = (data[0] & 1) != 0;
    bool entries = false;
    size_t at = 1;
    while (at < size) {
        const uint8_t kindByte = data[at++];
        const int32_t kind =
            (kindByte & 0x80) != 0 ? kindByte & 0x7f : ResourceSync::kAnswerVerify + (kindByte & 1);
        size_t length = 0;
        if (at + 2 <= size) {
            length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
            at += 2;
        }
        length = std::min(length, size - at);
        entries = entries || kind == ResourceSync::kAnswerEntry;
        ByteStream in(data + at, static_cast<int32_t>(length));
        sync.onAnswer(message, kind, in, static_cast<int32_t>(length));
        at += length;
    }
    if (requestFails) {
        sync.onRequestFailed(message, -1, String("down"));
    } else {
        sync.onRequestDone(message);
    }
    (void)core.scheduler().runPass();

    check(heard.states.size() == 1);
    const int32_t state = heard.states[0];
    check(state == ResourceSync::kStateFailed || state == ResourceSync::kStateSent ||
          state == ResourceSync::kStateChanged);
    check(!requestFails || state == ResourceSync::kStateFailed);
    const Files after = filesOf(files);
    for (const auto& [name, bytes] : before) {
        if (!under(name, "res/")) {
            check(after.count(name) == 1 && after.at(name) == bytes);
        }
    }
    for (const auto& [name, bytes] : after) {
        const auto old = before.find(name);
        const bool changed = old == before.end() || old->second != bytes;
        check(!changed || under(name, "res/"));
        if (!entries && changed) {
            check(state == ResourceSync::kStateChanged && endsWith(name, ".ver"));
        }
    }
    if (!entries) {
        for (const auto& [name, bytes] : before) {
            check(after.count(name) == 1);
        }
    }
    return 0;
}
