/*
 * Supplies the guidance screen's tests with a scripted partner for the screen. Requests from the
 * screen are appended to a list as text, while its questions are answered from public fields that
 * a test sets beforehand. The test acts on the screen and then calls take(), which returns the
 * collected requests and empties the list, so each check sees only what happened since the one
 * before.
 */
#pragma once
// The guidance screen's tests share a recording stand-in of the drive behind the screen and the
// screen of one layout mode as its subclass builds it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "navigation/screens/GuidanceScreen.h"
#include "navigation/session/GuidanceLink.h"
#include "tests/support/FakeImage.h"

namespace kelvor::test {

inline SharedRef<Image> fakeImage(int32_t width, int32_t height) {
    return SharedRef<Image>(std::make_unique<FakeImage>(width, height));
}

// Records the screen's requests, one line each; answers are fields.
class RecordingGuidanceLink : public GuidanceLink {
public:
    int32_t guidanceState() const override { return state; }
    void toggleMute() override {
        // Flips the state as well as logging, so a screen that asks promptsMuted() afterwards gets
        // the new answer.
        muted = !muted;
        add("toggleMute");
    }
    bool promptsMuted() const override { return muted; }
    void recalculate(int32_t kind) override { add("recalculate(" + std::to_string(kind) + ")"); }
    void toggleDisplayMode() override { add("toggleDisplayMode"); }
    void toggleViewSetting() override { add("toggleViewSetting"); }
    void setViewSize(int32_t w, int32_t h, bool force) override {
        add("setViewSize(" + std::to_string(w) + "," + std::to_string(h) + "," +
            std::to_string(force ? 1 : 0) + ")");
    }
    void reportDisplayLimits(int32_t a, int32_t b) override {
        add("reportDisplayLimits(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void promptHook() override { add("promptHook"); }
    // One id at a time can be requested: setting openPanelFor to another id replaces the earlier
    // request.
    bool openPanelRequested(int32_t id) const override { return id == openPanelFor; }
    void clearOpenPanelRequest(int32_t id) override {
        add("clearOpenPanel(" + std::to_string(id) + ")");
        // Resets the request whatever id was passed; the logged line shows which id the screen
        // gave.
        openPanelFor = 0;
    }
    void showNavigationScreen() override { add("showNavigationScreen"); }
    void showItineraryList() override { add("showItineraryList"); }
    void showItinerary() override { add("showItinerary"); }
    void showUpdateScreen() override { add("showUpdateScreen"); }
    void requestRouteUpdate() override { add("requestRouteUpdate"); }
    void openPositionInfo() override { add("openPositionInfo"); }
    bool routeEventAhead(EventAhead& out) const override {
        // The event is copied out even when the answer is false, so the result and not the
        // contents tells whether there is one.
        out = event;
        return hasEvent;
    }
    // The mark becomes the image's width, which lets a test recognise the mark from the picture:
    // mark 7 gives an image of 7 x 1. A new image is made on each call, so pointers cannot be
    // compared.
    SharedRef<Image> maneuverImage(int32_t mark, bool) override { return fakeImage(mark, 1); }
    SharedRef<Image> routeEventImage(int32_t) override { return eventImage; }
    GuidanceRenderer* mapView() const override { return view; }
    SharedRef<Image> largeManeuverImage(int32_t mark) override { return found(large, mark); }
    SharedRef<Image> nextManeuverImage(int32_t mark) override { return found(next, mark); }
    int32_t alternativeCount() const override { return alternatives; }
    int32_t offerDeadline() const override { return deadline; }
    void acceptFirstAlternative() override { add("acceptFirst"); }
    void showAlternatives() override { add("showList"); }

    // The requests since the last call, "" when none.
    std::string take() {
        // Each request ends in a semicolon, the last one too: a mute followed by recalculate(2)
        // gives "toggleMute;recalculate(2);".
        std::string out;
        for (const std::string& line : calls) {
            out += line + ";";
        }
        calls.clear();
        return out;
    }

    int32_t state = 0;
    bool muted = false;
    int32_t openPanelFor = 0;
    bool hasEvent = false;
    EventAhead event;
    SharedRef<Image> eventImage = fakeImage(9, 9);
    int32_t alternatives = 0;
    int32_t deadline = -1;
    std::vector<std::string> calls;
    // Not owned. A test that sets it keeps the renderer alive for as long as the screen may ask
    // for it.
    GuidanceRenderer* view = nullptr;
    // The core's arrow images by mark.
    std::map<int32_t, SharedRef<Image>> large;
    std::map<int32_t, SharedRef<Image>> next;

private:
    // A mark without an entry gives an empty reference, so a test can leave out an image to see
    // how the screen copes. The lookup adds nothing to the map.
    static SharedRef<Image> found(const std::map<int32_t, SharedRef<Image>>& images, int32_t mark) {
        const auto it = images.find(mark);
        return it == images.end() ? SharedRef<Image>() : it->second;
    }
    void add(const std::string& line) { calls.push_back(line); }
};

// The screen of one layout mode, as the subclass builds it.
class ModeScreen : public GuidanceScreen {
public:
    // Only passes its arguments on, so what a test sees is the behaviour of GuidanceScreen for
    // that mode.
    ModeScreen(int32_t mode, const GuidanceScreenContext& context, int32_t id, GuidanceLink& link)
        : GuidanceScreen(mode, context, id, link) {}
};

}  // namespace kelvor::test
