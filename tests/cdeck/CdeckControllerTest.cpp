/*
 * Drives the controller through the fixture with pages put in as local files and server replies
 * built as bytes, then compares what it asked of the core. A load or a reply starts the work,
 * parse() reads the document to its end, and calls() hands back the log of calls and empties it,
 * so a bare calls() drops what came before the step under test. The tests go from loading pages
 * and content replies to forms, saved histories and failures. Counts of screens made and still
 * live show who frees a screen when a read ends well, is replaced or breaks off.
 */
#include "tests/cdeck/CdeckFixture.h"

#include "cdeck/FormMessage.h"
#include "foundation/AppLocation.h"
#include "foundation/RichLocation.h"
#include "net/codec/ResponseBuilder.h"
#include "ui/CdeckAction.h"

namespace kelvor::cdecktest {
namespace {

// The single item gives the stub screen one tag to record, which shows that child elements reach
// the screen.
constexpr const char* kMainPage = "<screen title=\"Main\"><item/></screen>";

using CdeckControllerTest = CdeckFixture;

TEST_F(CdeckControllerTest, NamesAreLowerCasedBeforeTheDocumentIsRead) {
    put("main.xml", kMainPage);
    // The three spellings must give the same log, file name and content name; only the screen id
    // moves on, as each load makes a new screen.
    for (const char* name : {"Main", "MAIN", "main"}) {
        SCOPED_TRACE(name);
        controller->loadContent(String(name), false);
        parse();
        // Making the screen has already advanced nextScreenId, so the screen just shown has the
        // number before it.
        const int32_t id = nextScreenId - 1;
        // The name is looked up before the document is opened and once more before the screen is
        // set up, in lower case both times.
        EXPECT_EQ(calls(), "hasNamedScreen(\"main\")\nopenCdeckStream(\"main.xml\")\n"
                           "hasNamedScreen(\"main\")\nfindComponentType(\"main\",handler1000,0)\ndismissDialog(0)\n"
                           "showScreen(" + std::to_string(id) + ")\n");
        EXPECT_EQ(utf8(controller->contentName()), "main");
        ASSERT_FALSE(core.shown.empty());
        EXPECT_EQ(static_cast<StubScreen*>(core.shown.back())->titleText, "Main");
        EXPECT_EQ(static_cast<StubScreen*>(core.shown.back())->tags,
                  (std::vector<std::string>{"item"}));
    }
    // Shown screens that nobody keeps stay the controller's: none is freed while shown.
    EXPECT_EQ(screens.live, 3);
}

TEST_F(CdeckControllerTest, AScreenKeptAtTheEndIsShownAgainWithoutReading) {
    put("main.xml", kMainPage);
    // With true the finished screen is registered under its name before it is shown; with false,
    // as in the test above, no such call appears in the log.
    controller->loadContent(String("main"), true);
    parse();
    EXPECT_EQ(calls(), "hasNamedScreen(\"main\")\nopenCdeckStream(\"main.xml\")\n"
                       "hasNamedScreen(\"main\")\nfindComponentType(\"main\",handler1000,0)\n"
                       "registerNamedScreen(\"main\","
                       "1000)\ndismissDialog(0)\nshowScreen(1000)\n");
    ASSERT_NE(screenOf("main"), nullptr);
    controller->loadContent(String("Main"), false);
    // The kept screen 1000 is found by its lower-cased name, so no stream is opened and no parser
    // starts. The false given here does not matter, since nothing new is made.
    EXPECT_EQ(calls(), "hasNamedScreen(\"main\")\nfindComponentType(\"main\",handler1000,0)\n"
                       "showScreen(1000)\n");
    EXPECT_FALSE(controller->parser().isParsing());
    EXPECT_EQ(screens.made, 1);
}

TEST_F(CdeckControllerTest, AMissingDocumentShowsTheContentText) {
    // Both names end in the same message but stop at different points: "nothere" fails when its
    // file is opened, while "../x" is looked up as a screen and then refused before any stream is
    // asked for.
    for (const char* name : {"nothere", "../x"}) {
        SCOPED_TRACE(name);
        controller->loadContent(String(name), false);
        const std::string opened = std::string(name) == "nothere"
                                       ? "openCdeckStream(\"nothere.xml\")\n"
                                       : std::string();
        EXPECT_EQ(calls(), "hasNamedScreen(\"" + std::string(name) + "\")\n" + opened +
                               "dismissDialog(0)\nshowMessage(\"no KelvorNav\",0,7000)\n");
        EXPECT_FALSE(controller->parser().isParsing());
    }
    // A null name does nothing at all.
    controller->loadContent(String(), true);
    EXPECT_EQ(calls(), "");
}

TEST_F(CdeckControllerTest, DataElementsOfALocalDocumentAreIgnored) {
    // The same elements fill the store when they come in a server reply's document; in a local
    // page they must leave no trace.
    put("main.xml",
        "<page><screen title=\"T\"><item/></screen>"
        "<datarecord itemid=\"a\"><location><name>N</name></location></datarecord>"
        "<screenparameter name=\"p\" type=\"4\">x</screenparameter>"
        "<location><name>L</name></location></page>");
    controller->loadContent(String("main"), false);
    parse();
    EXPECT_EQ(controller->contentStore().parameters().size(), 0);
    EXPECT_EQ(controller->contentStore().locatedRecords(), 0);
    EXPECT_TRUE(controller->locationsForItem(String("a")).empty());
    // The screen beside the data is still made, and the parser's owner gets no error text, so the
    // elements are skipped and not treated as a broken document.
    EXPECT_EQ(screens.live, 1);
    EXPECT_TRUE(owner.texts.empty());
}

// ---- The content reply ----

struct ReplyCase {
    const char* label;
    // The whole reply as bytes, so that a row can hold lengths that do not match what follows
    // them.
    std::vector<uint8_t> bytes;
    // Every row uses 26, the type the controller takes as a content reply; another type is tried
    // in a test of its own.
    int32_t type;
    // The page read afterwards ("" none), the parameters, images and places kept.
    std::string loaded;
    int32_t parameters;
    int32_t images;
    // Counts the records found under the item "place", including one that has no location.
    int32_t places;
};

// Writes a reply field by field so that its counts and lengths can be false: the name, the number
// of images, at most one image header, then the document's length. No image or document bytes ever
// follow, so a positive length always reaches beyond the end.
std::vector<uint8_t> rawReply(const std::string& name, int32_t images, int32_t imageLength,
                              int32_t documentLength) {
    ByteStream out(64);
    EXPECT_EQ(out.writeString(String(name.c_str())), ByteStream::kOk);
    EXPECT_EQ(out.writeShort(images), ByteStream::kOk);
    // A length of 0 leaves the image header out altogether. With images at 0xFFFF the reply then
    // announces 65535 images and holds none.
    if (imageLength != 0) {
        EXPECT_EQ(out.writeString(String("a.png")), ByteStream::kOk);
        EXPECT_EQ(out.writeCount(imageLength), ByteStream::kOk);
        EXPECT_EQ(out.writeInt(1), ByteStream::kOk);
    }
    EXPECT_EQ(out.writeCount(documentLength), ByteStream::kOk);
    EXPECT_EQ(out.writeInt(0), ByteStream::kOk);
    // Copies just the written bytes, from the read position over the available length, and not the
    // stream's whole buffer.
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

TEST_F(CdeckControllerTest, ContentRepliesByTheirFields) {
    put("main.xml", kMainPage);
    put("list.xml", "<screen title=\"List\"/>");
    ContentAnswers noDocument;
    noDocument.contentName = "Main";
    // Two images are sent but one is expected in the store, as an image without bytes is not kept.
    noDocument.images = {{"logo.png", {1, 2, 3}}, {"empty.png", {}}};
    ContentAnswers withRecords;
    withRecords.contentName = "list";
    withRecords.hasDocument = true;
    // "Place" and "place" fall under one lower-cased id, which gives the two places expected, the
    // second one empty. The record without an itemid and the location outside any record are
    // dropped, so the located count checked at the end is 1 and not 3.
    withRecords.document =
        "<content><screenparameter name=\"Count\" type=\"0\">2</screenparameter>"
        "<datarecord itemid=\"Place\"><location><name>A</name><latitude>1</latitude>"
        "<longitude>2</longitude></location></datarecord><datarecord itemid=\"place\"/>"
        "<datarecord><location><name>X</name></location></datarecord>"
        "<location><name>Y</name></location></content>";
    ContentAnswers traversal;
    traversal.contentName = "../x";
    const ReplyCase cases[] = {
        {"no document", replyBytes(noDocument), 26, "main", 0, 1, 0},
        {"records", replyBytes(withRecords), 26, "list", 1, 0, 2},
        {"image count beyond the bytes", rawReply("main", 0xFFFF, 0, -1), 26, "", 0, 0, 0},
        {"image length beyond the bytes", rawReply("main", 1, 0x7fffffff, -1), 26, "", 0, 0, 0},
        {"negative image length", rawReply("main", 1, -5, -1), 26, "", 0, 0, 0},
        {"document length beyond the bytes", rawReply("main", 0, 0, 0x7fffffff), 26, "", 0, 0, 0},
        {"content name out of its folder", replyBytes(traversal), 26, "", 0, 0, 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The rows share one core, so the counter has to start at 0 again for the check that a
        // broken reply makes no image.
        core.services.imagesMade = 0;
        // The controller is shared too, so each reply must also empty what the one before left:
        // the first row keeps an image and the second expects none, the second keeps a parameter
        // and the third expects none.
        reply(c.bytes, c.type);
        parse();
        const std::string text = calls();
        EXPECT_EQ(text.find("openCdeckStream(\"" + c.loaded + ".xml\")") != std::string::npos,
                  !c.loaded.empty())
            << text;
        if (c.loaded.empty()) {
            // A broken reply only closes the dialog. No page is opened and no message is shown.
            EXPECT_EQ(text, "dismissDialog(0)\n");
            EXPECT_EQ(core.services.imagesMade, 0);
        }
        const CdeckContentStore& store = controller->contentStore();
        EXPECT_EQ(store.parameters().size(), c.parameters);
        EXPECT_EQ(store.images().size(), c.images);
        // Asked for in capitals, so the lookup has to lower the case of the id just as the storing
        // did.
        EXPECT_EQ(static_cast<int32_t>(controller->locationsForItem(String("PLACE")).size()),
                  c.places);
        EXPECT_FALSE(controller->fromServer());
    }
    // The records of the reply: the first one's place, the second without one.
    reply(replyBytes(withRecords));
    parse();
    const CdeckContentStore::Places places = controller->locationsForItem(String("place"));
    ASSERT_EQ(places.size(), 2U);
    // The order of the document is kept: the record with the location comes first and the bare one
    // second.
    ASSERT_NE(places[0].get(), nullptr);
    EXPECT_EQ(places[0]->kind, RichLocation::kKindRich);
    EXPECT_EQ(places[0]->latitude, 1);
    EXPECT_EQ(places[1].get(), nullptr);
    EXPECT_EQ(controller->contentStore().locatedRecords(), 1);
    // The parameter was sent as "Count" and is found under "count", so parameter names are
    // lower-cased on their way into the store.
    EXPECT_EQ(controller->contentStore().parameters().get(String("count"))->intValue(), 2);
}

TEST_F(CdeckControllerTest, AnImageThatDoesNotDecodeIsLeftOut) {
    put("main.xml", kMainPage);
    ContentAnswers answers;
    answers.contentName = "main";
    answers.images = {{"bad.png", {9}}};
    // Makes the decoding fail although the image has bytes. The image is left out, but the page
    // named by the reply is still read and its screen made.
    core.services.imagesDecode = false;
    reply(replyBytes(answers));
    parse();
    EXPECT_EQ(controller->contentStore().images().size(), 0);
    EXPECT_EQ(screens.live, 1);
}

TEST_F(CdeckControllerTest, AnotherReplyTypeChangesNothing) {
    ContentAnswers answers;
    answers.contentName = "main";
    controller->contentStore().parameters().put(String("kept"),
                                                SharedRef<ScreenParameter>::make(core));
    // With type 4 the reply is turned away before the store is emptied, so the parameter put in
    // beforehand survives and nothing is logged.
    reply(replyBytes(answers), 4);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(controller->contentStore().parameters().size(), 1);
}

// ---- Forms ----

std::unique_ptr<CdeckAction> makeAction(CdeckFixture& fixture, int32_t type, const char* parameter,
                                        const char* message = nullptr) {
    // The action is built the way a page builds it, from the attributes of an action tag, so the
    // tests also depend on begin() reading them. The caller gets a copy of its own, as the parser
    // and the action read here end with the function.
    XmlParser parser(fixture.owner, fixture.core.scheduler());
    StringMap attributes;
    // kNoType leaves the attribute out instead of writing its number, and a null parameter or
    // message is left out in the same way.
    if (type != CdeckAction::kNoType) {
        (void)attributes.put(String("type"), String(std::to_string(type).c_str()));
    }
    if (parameter != nullptr) {
        (void)attributes.put(String("parameter"), String(parameter));
    }
    if (message != nullptr) {
        (void)attributes.put(String("message"), String(message));
    }
    CdeckAction read;
    EXPECT_TRUE(read.begin(parser, String("action"), attributes));
    (void)read.endTag(String("action"));
    return read.copy();
}

SharedRef<ServerMessage> formTo(NavigatorCore& core, const char* target, int32_t count = 0) {
    auto form = std::make_unique<FormMessage>(core);
    // A null target gives the form a null string, which is not the same as an empty one.
    form->setTarget(target != nullptr ? String(target) : String());
    // Parameter i is named "p" and its number and holds that number: a count of 2 gives p0 with 0
    // and p1 with 1.
    for (int32_t i = 0; i < count; ++i) {
        auto parameter = SharedRef<ScreenParameter>::make(core);
        parameter->setName(String(("p" + std::to_string(i)).c_str()));
        parameter->setInt(i);
        (void)form->parameters().put(parameter->name(), parameter);
    }
    return SharedRef<ServerMessage>(std::move(form));
}

// The coordinates are fixed so that a test can recognise the place after it was saved and read
// again; only the kind differs between callers.
SharedRef<Location> placeAt(NavigatorCore& core, int32_t kind) {
    auto place = std::make_unique<AppLocation>(core.richLocationContext(), kind);
    place->latitude = 51000000;
    place->longitude = -1000000;
    return SharedRef<Location>(std::move(place));
}

TEST_F(CdeckControllerTest, AFormSentForAnItemHandsTheRepliedPlacesToTheListener) {
    TestListener listener;
    // No document of this name was put in, so opening the item's content finds no local page. The
    // listener given next is what makes the controller expect places from the form.
    controller->setItemContent(placeAt(core, Location::kKindCoordinates), String("nothere"));
    controller->openItemContent(&listener);
    const auto submit = makeAction(*this, 4, "nearby", "Wait");
    controller->dispatchAction(submit.get(), formTo(core, "nearby", 1), {}, 1000, String("main"),
                               {});
    EXPECT_TRUE(controller->locationsExpected());
    ContentAnswers answers;
    answers.contentName = "nearbyresults";
    answers.hasDocument = true;
    answers.document =
        "<content><datarecord itemid=\"place\"><location><name>A</name></location></datarecord>"
        "<datarecord itemid=\"place\"><location><name>B</name></location></datarecord>"
        "<datarecord itemid=\"other\"/></content>";
    // Sending takes a pass of the queue: before it the request has not gone out and there is
    // nothing to answer.
    queue.runPasses();
    ASSERT_EQ(queue.sent().size(), 1U);
    const std::vector<uint8_t> payload = replyBytes(answers);
    // The payload travels as a chunk of type 26 in a full response, so this test runs through the
    // request queue, unlike those that call reply(). The second run of passes delivers it, and
    // parse() then reads its document.
    queue.last().respond(ResponseBuilder(7).plainChunk(26, payload).end().str());
    queue.runPasses();
    parse();
    // Three records arrive but only two have a place. The listener gets these two in a single
    // call, and the controller then stops expecting places.
    EXPECT_EQ(listener.pickCalls, 1);
    ASSERT_EQ(listener.picked.size(), 2U);
    EXPECT_EQ(listener.picked[0]->kind, RichLocation::kKindRich);
    EXPECT_FALSE(controller->locationsExpected());
    // The places went to the listener; no page was read for them.
    EXPECT_EQ(calls().find("openCdeckStream(\"nearbyresults.xml\")"), std::string::npos);
}

// ---- History ----

using CdeckHistoryTest = CdeckFixture;

// Gives one parameter of each of six types, keyed by its own name. The history tests rely on the
// number six and on a value being written last that is longer than three bytes.
StringRefMap<ScreenParameter> everyType(NavigatorCore& core) {
    StringRefMap<ScreenParameter> map;
    auto add = [&](const char* name, auto set) {
        auto parameter = SharedRef<ScreenParameter>::make(core);
        parameter->setName(String(name));
        set(*parameter);
        (void)map.put(parameter->name(), parameter);
    };
    add("int", [](ScreenParameter& p) { p.setInt(-70000); });
    add("flag", [](ScreenParameter& p) { p.setFlag(true); });
    // Shorts and bytes come only from streams.
    for (const int8_t type : {ScreenParameter::kTypeShort, ScreenParameter::kTypeByte}) {
        ByteStream bytes(16);
        // The order is fixed by what readFrom() takes from the stream: the name, the type, then a
        // value whose width depends on the type.
        EXPECT_EQ(bytes.writeString(String(type == ScreenParameter::kTypeShort ? "short" : "byte")),
                  ByteStream::kOk);
        EXPECT_EQ(bytes.writeByte(type), ByteStream::kOk);
        EXPECT_EQ(type == ScreenParameter::kTypeShort ? bytes.writeShort(1234) : bytes.writeByte(-7),
                  ByteStream::kOk);
        auto parameter = SharedRef<ScreenParameter>::make(core);
        EXPECT_EQ(parameter->readFrom(bytes, true), 0);
        (void)map.put(parameter->name(), parameter);
    }
    add("text", [](ScreenParameter& p) { p.setText(String("hello")); });
    add("place", [&core](ScreenParameter& p) { p.setLocation(placeAt(core, 11)); });
    return map;
}

TEST_F(CdeckHistoryTest, SavedValuesComeBackByName) {
    controller->saveHistory(String("Nearby"), everyType(core));
    // Saved as "Nearby" but stored as "nearby": the file name is lower-cased like a page's name.
    ASSERT_TRUE(core.services.files().contains(String("data/cdeck_history/nearby")));
    StringRefMap<ScreenParameter> loaded;
    controller->loadHistory(String("nearby"), loaded);
    ASSERT_EQ(loaded.size(), 6);
    EXPECT_EQ(loaded.get(String("int"))->intValue(), -70000);
    // The type is checked beside the value, since a short that came back as an int would still
    // give 1234.
    EXPECT_EQ(loaded.get(String("short"))->type(), ScreenParameter::kTypeShort);
    EXPECT_EQ(loaded.get(String("short"))->intValue(), 1234);
    EXPECT_EQ(loaded.get(String("byte"))->intValue(), -7);
    EXPECT_TRUE(loaded.get(String("flag"))->flagValue());
    EXPECT_EQ(loaded.get(String("text"))->textValue().equals("hello"), true);
    const SharedRef<Location>& place = loaded.get(String("place"))->location();
    ASSERT_NE(place.get(), nullptr);
    EXPECT_EQ(place->kind, 11);
    EXPECT_EQ(place->latitude, 51000000);
    // Loading deletes a file it cannot read, so an empty list shows that this one was taken as
    // good.
    EXPECT_TRUE(core.services.deletedFiles.empty());
    // An empty map writes nothing and keeps the older file.
    const auto before = core.services.files().bytes(String("data/cdeck_history/nearby"));
    controller->saveHistory(String("nearby"), StringRefMap<ScreenParameter>());
    EXPECT_EQ(core.services.files().bytes(String("data/cdeck_history/nearby")), before);
    // A name out of its folder is no history file at all.
    controller->saveHistory(String("../settings"), everyType(core));
    // From data/cdeck_history/ the name "../settings" would lead to data/settings, so that is the
    // path that must stay absent.
    EXPECT_FALSE(core.services.files().contains(String("data/settings")));
}

TEST_F(CdeckHistoryTest, AnUnreadableFileIsDeletedAndItsFailedValueLeftOut) {
    controller->saveHistory(String("page"), everyType(core));
    const std::vector<uint8_t> whole = core.services.files().bytes(String("data/cdeck_history/page"));
    std::vector<uint8_t> wrongLead = whole;
    // The file begins with a four-byte value whose low byte comes last, so byte 3 turns it into 1.
    // Nothing behind a wrong leading value is read, hence 0 values kept.
    wrongLead[3] = 1;
    // Cut inside the last parameter.
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 3);
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        int32_t kept;
    } cases[] = {{"leading value 1", wrongLead, 0}, {"cut in the middle", cut, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The file is put back for each row, because loading the row before has deleted it.
        core.services.files().put(String("data/cdeck_history/page"), c.bytes);
        core.services.deletedFiles.clear();
        StringRefMap<ScreenParameter> loaded;
        controller->loadHistory(String("page"), loaded);
        EXPECT_EQ(loaded.size(), c.kept);
        EXPECT_FALSE(core.services.files().contains(String("data/cdeck_history/page")));
        ASSERT_EQ(core.services.deletedFiles.size(), 1U);
        EXPECT_TRUE(core.services.deletedFiles[0].equals("data/cdeck_history/page"));
    }
    // A missing file changes nothing.
    StringRefMap<ScreenParameter> none;
    // The last row's load has removed the file, so this call meets a missing one.
    controller->loadHistory(String("page"), none);
    EXPECT_EQ(none.size(), 0);
}

TEST_F(CdeckHistoryTest, AFailedWriteKeepsTheOldFile) {
    controller->saveHistory(String("page"), everyType(core));
    const auto before = core.services.files().bytes(String("data/cdeck_history/page"));
    StringRefMap<ScreenParameter> one;
    auto parameter = SharedRef<ScreenParameter>::make(core);
    parameter->setName(String("only"));
    parameter->setInt(1);
    (void)one.put(parameter->name(), parameter);
    // The new map holds one value and the file six, so a file that was cut short or overwritten
    // would differ from the bytes taken before.
    core.services.files().setWritesFail(true);
    controller->saveHistory(String("page"), one);
    core.services.files().setWritesFail(false);
    EXPECT_EQ(core.services.files().bytes(String("data/cdeck_history/page")), before);
}

TEST_F(CdeckHistoryTest, DeletingAHistoryRefreshesTheTopScreen) {
    controller->saveHistory(String("page"), everyType(core));
    // Drops what saving may have logged, so that only the calls made by the deletion are compared.
    core.calls.clear();
    controller->deleteHistory(String("Page"));
    EXPECT_FALSE(core.services.files().contains(String("data/cdeck_history/page")));
    EXPECT_EQ(calls(), "showTopScreen()\n");
}

// ---- Failures ----

using CdeckFailureTest = CdeckFixture;

TEST_F(CdeckFailureTest, ASessionErrorIsResentOnceThenReported) {
    const auto submit = makeAction(*this, 4, "x");
    // The form is kept in a variable because the failure has to be reported for the very message
    // that was sent.
    const SharedRef<ServerMessage> form = formTo(core, "nearby");
    controller->dispatchAction(submit.get(), form, {}, 1000, String("main"), {});
    calls();
    // The first session error sends the form again without a word to the user. The second finds
    // that retry used up, so nothing more is sent and the error is shown.
    controller->onRequestFailed(form, RequestSender::kSessionUnknown, String(""));
    EXPECT_EQ(sender.sent.size(), 1U);
    EXPECT_EQ(calls(), "");
    controller->onRequestFailed(form, RequestSender::kSessionUnknown, String(""));
    EXPECT_EQ(sender.sent.size(), 1U);
    const std::string text = calls();
    // rfind() from position 0 matches only at the start. The message's wording is left open, and
    // just the calls before it and the numbers after it are fixed.
    EXPECT_EQ(text.rfind("dismissDialog(0)\nshowMessage(", 0), 0U) << text;
    EXPECT_NE(text.find(",3,7000)"), std::string::npos) << text;
}

TEST_F(CdeckFailureTest, ANetworkErrorShowsItsTextAndClearsTheFlags) {
    // Sending with an action of type 23 raises popBeforeShow, which gives the failure a flag to
    // clear.
    const auto submit = makeAction(*this, 23, "x");
    const SharedRef<ServerMessage> form = formTo(core, "nearby");
    controller->dispatchAction(submit.get(), form, {}, 1000, String("main"), {});
    EXPECT_TRUE(controller->popBeforeShow());
    calls();
    // Unlike a session error, this code is reported the first time it comes.
    controller->onRequestFailed(form, -3, String(""));
    const std::string text = calls();
    EXPECT_EQ(text.rfind("dismissDialog(0)\nshowMessage(", 0), 0U) << text;
    EXPECT_NE(text.find(",3,7000)"), std::string::npos) << text;
    EXPECT_FALSE(controller->popBeforeShow());
}

TEST_F(CdeckFailureTest, CancelEndsTheRequest) {
    TestListener listener;
    controller->setItemContent(placeAt(core, 11), String("nothere"));
    controller->openItemContent(&listener);
    const auto submit = makeAction(*this, 4, "x");
    controller->dispatchAction(submit.get(), formTo(core, "nearby"), {}, 1000, String("main"), {});
    // No pass of the queue has run, so the request is still waiting and can be taken back.
    EXPECT_EQ(queue.manager.pendingCount(), 1);
    EXPECT_TRUE(controller->locationsExpected());
    calls();
    // The number given here comes back in dismissDialog(1). The request leaves the manager, and no
    // message is shown, as the user ended it.
    controller->onCancel(1);
    EXPECT_EQ(queue.manager.pendingCount(), 0);
    EXPECT_EQ(calls(), "dismissDialog(1)\nreleaseHelper(0,0)\n");
    EXPECT_FALSE(controller->locationsExpected());
    EXPECT_FALSE(controller->popBeforeShow());
}

// A server document long enough to take several parser steps, whose screen is read by a stub.
ContentAnswers longServerPage(const char* name) {
    ContentAnswers answers;
    answers.contentName = name;
    answers.hasDocument = true;
    answers.document = "<content><screen title=\"S\">";
    // A hundred items are enough that one parser step does not reach the end, which the clearing
    // test below depends on.
    for (int32_t i = 0; i < 100; ++i) {
        answers.document += "<item/>";
    }
    answers.document += "</screen></content>";
    return answers;
}

TEST_F(CdeckFailureTest, ClearingWhileAServerDocumentIsReadFreesItsScreenOnce) {
    reply(replyBytes(longServerPage("srv")));
    // One step goes far enough to make the screen but not to finish it, so the controller holds a
    // screen that nothing has shown yet.
    EXPECT_EQ(controller->parser().parseStep(), 0);
    ASSERT_TRUE(controller->parser().isParsing());
    ASSERT_NE(controller->heldScreen(), nullptr);
    EXPECT_EQ(screens.live, 1);
    // Has to stop the parser as well as free the screen, or later steps would go on filling a
    // screen that is gone.
    controller->clearPending();
    EXPECT_EQ(screens.live, 0);
    EXPECT_EQ(controller->heldScreen(), nullptr);
    EXPECT_FALSE(controller->parser().isParsing());
    // Further passes give a step still waiting in the scheduler the chance to run. It must make no
    // second screen.
    for (int32_t i = 0; i < 5; ++i) {
        (void)core.scheduler().runPass();
    }
    EXPECT_EQ(screens.made, 1);
}

TEST_F(CdeckFailureTest, TheScreenOfAReplacedServerDocumentIsFreed) {
    // The local page has the name the reply gives as its content, so it is read after the server's
    // document and brings a second screen.
    put("srv.xml", "<screen title=\"Local\"/>");
    reply(replyBytes(longServerPage("srv")));
    parse();
    // The server's screen gave way to the local one, which is shown.
    EXPECT_EQ(screens.made, 2);
    // Two screens were made and one is left: the server's was freed when the local one took its
    // place, and was not shown.
    EXPECT_EQ(screens.live, 1);
    ASSERT_FALSE(core.shown.empty());
    EXPECT_EQ(static_cast<StubScreen*>(core.shown.back())->titleText, "Local");
}

TEST_F(CdeckFailureTest, ACutDocumentShowsTheContentErrorAndHoldsNoScreen) {
    // Neither the item nor the screen is closed, so the document ends while its screen is still
    // being filled.
    put("main.xml", "<screen title=\"M\"><item>");
    controller->loadContent(String("main"), true);
    parse();
    // The parser's owner gets one error text, and the user sees the same message as for a missing
    // page.
    EXPECT_EQ(owner.texts.size(), 1U);
    const std::string text = calls();
    EXPECT_NE(text.find("showMessage(\"no KelvorNav\",0,7000)"), std::string::npos) << text;
    EXPECT_EQ(controller->heldScreen(), nullptr);
    EXPECT_EQ(screens.live, 0);
    // The load asked for the screen to be kept, but a screen is registered only once its document
    // has been read to the end, so a half-filled one cannot be found by name later.
    EXPECT_EQ(screenOf("main"), nullptr);
}

}  // namespace
}  // namespace kelvor::cdecktest
