// The address book of the real core against the stand-in server on loopback: a place put on
// the server arrives with the exchange after the session, an entry added on the phone gets a
// server id and keeps it when the handler is made again from its file, an entry the server
// drops goes from the phone, and a deletion on the phone reaches the server.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "foundation/AppLocation.h"
#include "net/StoredDataStateMessage.h"
#include "places/AddressBookHandler.h"
#include "places/AddressBookSync.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"

#include <fstream>
#include <iterator>

namespace kelvor::placestest {
namespace {

std::vector<uint8_t> packOfTheBuild(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class AddressBookLoopback : public LoopbackCoreTest {
protected:
    AddressBookLoopback() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()),
                                 packOfTheBuild(name));
        }
        ComponentFactories table = StubbedProgram{}.table();
        const ComponentFactories program = ComponentFactories::program();
        for (const int32_t id : {AddressBookHandler::kHandlerId, AddressBookSync::kHandlerId}) {
            table.handlerRow(id)->make = program.handlerRow(id)->make;
        }
        for (const int32_t id : {AddressBookHandler::kListScreenId, AddressBookHandler::kEntryScreenId}) {
            table.screenRow(id)->make = program.screenRow(id)->make;
        }
        ServerOptions options = serverOptions();
        options.bookPlaces.push_back({"Cafe", 51000000, -1000000, "0777"});
        options.bookDropFirst = true;
        startOnLoopback(options, std::move(table));
    }

    AddressBookHandler& book() {
        return *dynamic_cast<AddressBookHandler*>(core->createHandler(AddressBookHandler::kHandlerId));
    }
    std::string names() {
        std::string out;
        for (const auto& e : book().entryList()) {
            out += (out.empty() ? "" : " ") + utf8(e->name) + (e->id != 0 ? "+" : "");
        }
        return out;
    }
    // Fetches the changes since the book's counter and waits for them.
    void fetch() {
        auto* sync = book().sync();
        ASSERT_NE(sync, nullptr);
        auto message = std::make_unique<StoredDataStateMessage>();
        ASSERT_TRUE(message->addEntry(1, book().book().nextId()));
        const int32_t before = book().book().nextId();
        sync->send(&book(), SharedRef<ServerMessage>(std::move(message)), false);
        runUntil([&] { return book().book().nextId() != before; });
    }
};

TEST_F(AddressBookLoopback, TheBookStaysInStepWithTheServer) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    // The exchange after the session brings the server's own place.
    runUntil([&] { return book().book().count() == 1; });
    ASSERT_EQ(names(), "Cafe+");

    auto place = std::make_unique<AppLocation>(core->richLocationContext(), 8);
    place->text3 = "Mill Lane";
    book().saveLocation(SharedRef<Location>(std::move(place)), AddressBookHandler::kListScreenId,
                        String("Home"), String(""), String(""));
    book().onEntryConfirmed(String("Home"), String(""), String(""));
    runUntil([&] { return book().book().count() == 2 && book().book().entryAt(1)->id != 0; });
    ASSERT_EQ(names(), "Cafe+ Home+");
    const int64_t id = book().book().entryAt(1)->id;

    // Made again from its file, the entry keeps its id.
    AddressBookHandler again(*core, AddressBookHandler::kHandlerId);
    again.init();
    ASSERT_EQ(again.book().count(), 2);
    EXPECT_EQ(again.book().entryAt(1)->id, id);

    fetch();  // the server dropped its first entry, its own "Cafe"
    EXPECT_EQ(names(), "Home+");

    // A deletion on the phone reaches the server: a later fetch brings nothing back.
    book().confirmDelete(0);
    book().onAnswer(0, 0);
    runUntil([&] { return book().book().count() == 0; });
    EXPECT_EQ(names(), "");
    book().book().setNextId(0);
    fetch();
    EXPECT_EQ(names(), "");
}

}  // namespace
}  // namespace kelvor::placestest
