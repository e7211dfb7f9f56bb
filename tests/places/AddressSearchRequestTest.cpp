// The address search against the server: the request's bytes, the checks before it goes, the
// reading of the places found, the failures, the cancel and a search that replaces another.
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "tests/places/AddressSearchFixture.h"

namespace kelvor::placestest {
namespace {

// The request body from its fields, in the order they travel.
std::vector<uint8_t> body(int32_t first, std::initializer_list<const char*> texts, int32_t flag) {
    // The second number is derived from the first: each row passes 0 and so expects 0 and 99,
    // whereas a record that no search has filled holds 0 in both.
    Bytes bytes;
    bytes.int32(first).int32(first + 99);
    // The caller must give all nine texts, empty ones included, since the count is not checked
    // here and the reader tells fields apart by their place.
    for (const char* text : texts) {
        bytes.text(text);
    }
    return bytes.int32(-1).int32(-1).byte(flag).bytes();
}

TEST(AddressRecordTest, AFreshRecordAsksForNothing) {
    const AddressRecord record;
    EXPECT_EQ(record.typeId(), 2);
    EXPECT_EQ(record.replyType(), 3);
    // The expected bytes are written out in full instead of using body(), whose second number
    // would be 99 and not 0.
    ByteStream out(64);
    ASSERT_EQ(record.write(out), ByteStream::kOk);
    const std::vector<uint8_t> expected = Bytes()
                                              .int32(0)
                                              .int32(0)
                                              .text("")
                                              .text("")
                                              .text("")
                                              .text("")
                                              .text("")
                                              .text("")
                                              .text("")
                                              .text("")
                                              .text("")
                                              .int32(-1)
                                              .int32(-1)
                                              .byte(0)
                                              .bytes();
    // The range from the read pointer over the available bytes is exactly what the record wrote.
    EXPECT_EQ(std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available()),
              expected);
}

using AddressSearchRequestTest = AddressSearchFixture;

TEST_F(AddressSearchRequestTest, EachSearchFillsTheRequestsFields) {
    struct Case {
        const char* name;
        // The fixture is passed in so that a row can set modes and choose countries before it
        // searches.
        std::function<void(AddressSearchRequestTest&)> run;
        std::vector<uint8_t> expected;
    };
    // The third entry field travels as the eighth text. In mode 1 an empty third field takes the
    // street and leaves the sixth text empty; a filled one leaves both in place. Single-country
    // mode sends its own data set and region even though France is selected. A record's place
    // sends its texts 1, 2, 3, 4 and 6 but not 5, and no data set.
    const Case cases[] = {
        {"entry screen, with the country's data set and region",
         [](AddressSearchRequestTest& t) { t.search(); },
         body(0, {"eu_gb", "GB--", "", "", "Kelby", "Mill Lane", "7", "", ""}, 0)},
        {"entry mode 1: the street goes to the empty third field",
         [](AddressSearchRequestTest& t) {
             t.handler->setEntryMode(1);
             t.search();
         },
         body(0, {"eu_gb", "GB--", "", "", "Kelby", "", "7", "Mill Lane", ""}, 0)},
        {"entry mode 1 with a third field keeps both",
         [](AddressSearchRequestTest& t) {
             t.handler->setEntryMode(1);
             t.handler->searchFromEntry(String("Kelby"), String("Mill Lane"), String(),
                                        String("Church Road"), String("KB1"));
         },
         body(0, {"eu_gb", "GB--", "", "", "Kelby", "Mill Lane", "", "Church Road", "KB1"}, 0)},
        {"a whole address: no region, its first two texts, the flag",
         [](AddressSearchRequestTest& t) { t.searchWholeAddress(); },
         body(0, {"", "", "United Kingdom", "England", "Kelby", "Mill Lane", "7", "", "KB1"}, 1)},
        {"single-country mode, whatever country is selected",
         [](AddressSearchRequestTest& t) {
             t.core.placeData.singleCountry = 1;
             t.handler->selectCountry(String("France"));
             t.search();
         },
         body(0, {"ms5_israel", "IL--", "", "", "Kelby", "Mill Lane", "7", "", ""}, 0)},
        {"a record's place, with its own region code",
         [](AddressSearchRequestTest& t) {
             AppLocation place(t.core.richLocationContext(), 1);
             place.text1 = String("FR--");
             place.text2 = String("Lyon");
             place.text3 = String("Rue Neuve");
             place.text4 = String("3");
             place.text5 = String("not sent");
             place.text6 = String("69000");
             t.handler->searchFromRecord(place);
         },
         body(0, {"", "FR--", "", "", "Lyon", "Rue Neuve", "3", "", "69000"}, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows change the entry mode and the single-country setting, so both go back to 0 before
        // each one.
        handler->setEntryMode(0);
        core.placeData.singleCountry = 0;
        c.run(*this);
        ASSERT_FALSE(handler->pendingRequest().isEmpty());
        EXPECT_EQ(bytesOf(record()), c.expected);
    }
    // Each search went out at the user's priority; the earlier ones were taken back.
    ASSERT_EQ(queue.manager.pendingCount(), 1);
    EXPECT_EQ(queue.manager.pendingAt(0)->message(), handler->pendingRequest());
    // France was selected in the single-country row. Sending "IL--" in its place did not alter the
    // selection, and the record's search leaves it at "FR--" as well.
    EXPECT_EQ(handler->selectedRegionCode().equals(String("FR--")), true);
}

TEST_F(AddressSearchRequestTest, SendingShowsTheWaitWithTheHandlerAsItsCancel) {
    search();
    // The wait's text tells the searches apart: 135 for the entry form, 136 for a whole address.
    EXPECT_EQ(calls(), "showConfirmDefault(listener,\"T135\")\n");
    EXPECT_EQ(utf8(handler->resultTitle()), "T165");
    EXPECT_EQ(handler->emptyNoticeTextId(), 239);
    searchWholeAddress();
    EXPECT_EQ(calls(), "showConfirmDefault(listener,\"T136\")\n");
    // The cast picks the handler's listener base, whose address can differ from that of the
    // handler itself.
    EXPECT_EQ(core.confirmListener, static_cast<ProgressCancelListener*>(handler.get()));
}

TEST_F(AddressSearchRequestTest, AnEntryThatCannotBeSearchedIsRefusedAndNothingGoes) {
    core.placeData.groups[0].second[1].available = false;  // France
    // The list is built again so that it takes in France's changed availability before France is
    // selected.
    handler->buildCountryList(String("Europe"));
    handler->selectCountry(String("France"));
    core.calls.clear();
    search();
    EXPECT_EQ(calls(), "showMessageWithTitle(\"\",\"T100\",3,3000)\n");

    handler->selectCountry(String("United Kingdom"));
    core.calls.clear();
    // A street and a number without a city or postal code are refused. The third field is an empty
    // String where the city is a null one, and neither counts as text.
    handler->searchFromEntry(String(), String("Mill Lane"), String("7"), String(u""), String());
    EXPECT_EQ(calls(), "showMessageWithTitle(\"\",\"T102\",3,3000)\n");
    // A postal code alone is enough.
    handler->searchFromEntry(String(), String(), String(), String(), String("KB1"));
    EXPECT_EQ(calls(), "showConfirmDefault(listener,\"T135\")\n");
    // One request waits, the one for the postal code; the two refused entries left nothing in the
    // queue.
    EXPECT_EQ(queue.manager.pendingCount(), 1);
}

TEST_F(AddressSearchRequestTest, EachKindOfPlaceIsReadAsItsClass) {
    struct Case {
        int32_t kindByte;
        int32_t classTag;  // 0 app, 1 stored, 2 rich
        int32_t kind;
    };
    // Kind byte 13 gives a stored place and 15 a rich one; the rest give the app's class. A byte
    // such as 0, 2, 9 or 0xFF still yields a place, with kind -1, so an unknown kind does not cost
    // the user the result.
    const Case cases[] = {{0, 0, -1},  {1, 0, 1},   {2, 0, -1},  {3, 0, 3},
                          {4, 0, 4},   {8, 0, 8},   {9, 0, -1},  {10, 0, 10},
                          {11, 0, 11}, {12, 0, 12}, {13, 1, 13}, {14, 0, 14},
                          {15, 2, 15}, {16, 0, -1}, {17, 0, -1}, {0xFF, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindByte);
        search();
        std::vector<uint8_t> place;
        if (c.kindByte == 13) {
            PlaceFormWriter::Stored stored;
            stored.texts[2] = "Mill Inn";
            stored.place = {};
            // The stored form holds a place of its own, here of kind 1, yet the result must report
            // 13, the kind of the outer form.
            stored.place.kind = 1;
            stored.list = {{"open", "daily"}};
            place =
                written([&](ByteStream& out) { return PlaceFormWriter::writeStored(out, stored); });
        } else if (c.kindByte == 15) {
            PlaceFormWriter::Rich rich;
            rich.name = "Mill Inn";
            rich.fields = {{"url", "x"}};
            place = written([&](ByteStream& out) { return PlaceFormWriter::writeRich(out, rich); });
        } else {
            place = plainPlace(c.kindByte);
        }
        core.calls.clear();
        // A second place behind the first shows that each read to its end.
        answer(answerOf({place, plainPlace(1, "GB--", "Ashby")}));
        EXPECT_EQ(calls(), "dismissDialog(0)\nshowComponent(602,handler601)\n");
        ASSERT_EQ(handler->resultCount(), 2);
        const Location* read = handler->resultAt(0).get();
        EXPECT_EQ(read->kind, c.kind);
        // The app's class is tried last, so a stored or rich place that is also an AppLocation
        // still gets its own tag.
        const int32_t tag = dynamic_cast<const StoredLocation*>(read) != nullptr ? 1
                            : dynamic_cast<const RichLocation*>(read) != nullptr ? 2
                            : dynamic_cast<const AppLocation*>(read) != nullptr  ? 0
                                                                                 : -1;
        EXPECT_EQ(tag, c.classTag);
        EXPECT_EQ(utf8(handler->resultAt(1)->text2), "Ashby");
        // An index past the last result yields an empty reference, which callers have to check.
        EXPECT_TRUE(handler->resultAt(2).isEmpty());
    }
}

TEST_F(AddressSearchRequestTest, NoPlacesShowTheEmptyResultsOrAskToSearchAgain) {
    search();
    core.calls.clear();
    // An entry search without places still opens the results screen, which then has nothing but
    // its notice to show. The whole address below gets a question instead.
    answer(answerOf({}));
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowComponent(602,handler601)\n");
    EXPECT_EQ(handler->resultCount(), 0);

    searchWholeAddress();
    core.calls.clear();
    answer(answerOf({}));
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowChoice(\"T321\",listener,1,374,375,1,null)\n");
    // The first answer goes back to the entry screen by way of the destination menu.
    handler->onAnswer(0, 0);
    EXPECT_EQ(calls(), "unwindToScreen(600)\nopenScreen(601,0)\n");
    // Cancel only closes the question: no new search is begun.
    searchWholeAddress();
    answer(answerOf({}));
    core.calls.clear();
    handler->onClose();
    EXPECT_EQ(calls(), "goBack(1)\n");
}

TEST_F(AddressSearchRequestTest, AReplyThatCannotBeReadWholeFailsAndKeepsNoPlace) {
    // Two good places whose end is cut off below: the first can still be read whole, so an empty
    // result shows that one bad place discards them all.
    const std::vector<uint8_t> twoPlaces = answerOf({plainPlace(1), plainPlace(3)});
    PlaceFormWriter::Stored hugeList;
    std::vector<uint8_t> stored =
        written([&](ByteStream& out) { return PlaceFormWriter::writeStored(out, hugeList); });
    // The list count is the form's last value.
    stored.resize(stored.size() - 4);
    for (const uint8_t b : {0x7f, 0xff, 0xff, 0xff}) {
        stored.push_back(b);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Three numbers take 12 bytes and the filling brings the reply to 30, so a count of 2147483647
    // faces just 18 bytes of data.
    std::vector<uint8_t> hugeCount = Bytes().int32(1).int32(0).int32(0x7fffffff).bytes();
    hugeCount.resize(30, 0);
    const Case cases[] = {
        {"a count that the bytes cannot hold", hugeCount},
        {"a place cut in the middle",
         std::vector<uint8_t>(twoPlaces.begin(), twoPlaces.end() - 10)},
        {"a stored place whose list cannot be there", answerOf({plainPlace(1), stored})},
        {"no count at all", Bytes().int32(1).int32(0).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search();
        core.calls.clear();
        answer(c.bytes);
        EXPECT_EQ(calls(), "dismissDialog(0)\nshowMessageWithTitle(\"\",\"T57\",3,3000)\n");
        EXPECT_EQ(handler->resultCount(), 0);
        EXPECT_TRUE(handler->results().empty());
        // Nothing was made for places that cannot be there.
        EXPECT_LE(handler->results().capacity(), 2u);
    }
}

TEST_F(AddressSearchRequestTest, AnswersOfAnotherTypeOrForAnotherRequestChangeNothing) {
    search();
    const SharedRef<ServerMessage> first = handler->pendingRequest();
    // Type 7 is not the answer type, so the place inside is ignored although it could be read.
    answer(answerOf({plainPlace(1)}), 7);
    EXPECT_EQ(handler->resultCount(), 0);

    // A second search takes the first back from the queue; the first's late answer and
    // failure reach nobody.
    search();
    ASSERT_EQ(queue.manager.pendingCount(), 1);
    EXPECT_EQ(queue.manager.pendingAt(0)->message(), handler->pendingRequest());
    core.calls.clear();
    // The late answer has the right type and good content; it is dropped because it belongs to the
    // first request and the handler compares that with the pending one.
    answer(answerOf({plainPlace(1)}), AddressRecord::kAnswerType, first);
    handler->onRequestFailed(first, -3, String());
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(handler->resultCount(), 0);
    EXPECT_FALSE(handler->pendingRequest().isEmpty());
}

// The second forgotten session is told with the request's failure text, on the entry form as
// a message, on a whole address's search as the question to search again.
TEST_F(AddressSearchRequestTest, AForgottenSessionRenewsOnceThenTheFailureIsShown) {
    search();
    core.calls.clear();
    const SharedRef<ServerMessage> request = handler->pendingRequest();
    // The first -61 sends the same request object again with the handler as listener and logs no
    // call, so the wait stays up and the user notices nothing.
    handler->onRequestFailed(request, -61, String());
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0], request);
    EXPECT_EQ(sender.listener, static_cast<RequestListener*>(handler.get()));
    EXPECT_EQ(calls(), "");

    // The same failure for the same request is not sent a second time, which would otherwise
    // repeat without end while the server keeps forgetting.
    handler->onRequestFailed(request, -61, String());
    EXPECT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowMessageWithTitle(\"\",\"T28\",3,3000)\n");

    searchWholeAddress();
    const SharedRef<ServerMessage> whole = handler->pendingRequest();
    // A new search may renew once again, so the count of sent requests rises to 2 here and stays
    // there after the next failure.
    handler->onRequestFailed(whole, -61, String());
    core.calls.clear();
    handler->onRequestFailed(whole, -61, String());
    EXPECT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowChoice(\"T28\",listener,1,374,375,1,null)\n");
}

TEST_F(AddressSearchRequestTest, AFailureIsShownOrAsksToSearchAgain) {
    search();
    core.calls.clear();
    // On the entry form the failure's own text, 5, is shown as a message. The same code on a whole
    // address gives the general text 321 in the question.
    handler->onRequestFailed(handler->pendingRequest(), -3, String());
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowMessageWithTitle(\"\",\"T5\",3,3000)\n");

    searchWholeAddress();
    core.calls.clear();
    handler->onRequestFailed(handler->pendingRequest(), -3, String());
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowChoice(\"T321\",listener,1,374,375,1,null)\n");
    // A server's own error code keeps its text in the question.
    searchWholeAddress();
    core.calls.clear();
    // The code 12 comes with words from the server, and these replace text 321.
    handler->onRequestFailed(handler->pendingRequest(), 12, String("Server busy"));
    EXPECT_EQ(calls(), "dismissDialog(0)\nshowChoice(\"Server busy\",listener,1,374,375,1,null)\n");
    // The second answer only closes the question.
    handler->onClose();
    EXPECT_EQ(calls(), "goBack(1)\n");
}

TEST_F(AddressSearchRequestTest, CancelTakesTheRequestBackAndClosesTheWait) {
    search();
    ASSERT_EQ(queue.manager.pendingCount(), 1);
    // The reference is kept because the cancel takes the request back, and the late answer below
    // still has to name it.
    const SharedRef<ServerMessage> request = handler->pendingRequest();
    core.calls.clear();
    // The dialog that reported the cancel is the one dismissed, so its number 1 is passed on,
    // where an answer from the server dismisses 0.
    handler->onCancel(1);
    EXPECT_EQ(queue.manager.pendingCount(), 0);
    EXPECT_EQ(calls(), "dismissDialog(1)\nreleaseHelper(0,0)\n");
    answer(answerOf({plainPlace(1)}), AddressRecord::kAnswerType, request);
    EXPECT_EQ(calls(), "");
}

}  // namespace
}  // namespace kelvor::placestest
