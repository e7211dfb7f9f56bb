// The whole program at one screen size and in one language, painted through the phone layer with
// its fonts and the build's image pack, started as the phone starts it against the stand-in
// server (a phone of another language than English holding that language's packs, as the server
// hands them out); a test walks it from screen to screen as a user would and takes a picture of
// each: the whole screen painted at once, checked (FrameCheck, and in another language than
// English, no text of the English pack shown where the language has its own), written as
// screen-<label>-<width>x<height>[-<language>].png and added to the size's contact sheet.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/DrawingServices.h"
#include "tests/apps/screens/ContactSheet.h"
#include "apps/screencheck/FrameCheck.h"
#include "apps/screencheck/ObservedGraphics.h"
#include "tests/support/app/AppHarness.h"
#include "tests/support/pack/PackDrawingServices.h"

namespace kelvor {

class ScreenTour {
public:
    // language: the code of the phone's language ("en", "fr", ...).
    ScreenTour(int32_t width, int32_t height, const std::string& language);
    ~ScreenTour();
    ScreenTour(const ScreenTour&) = delete;
    ScreenTour& operator=(const ScreenTour&) = delete;

    AppHarness& app() { return *app_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::string& language() const { return language_; }
    // The text of id in the phone's language, as the program shows it.
    std::string text(int32_t id);
    // The label of the answer that leaves the server's notice at the session for later.
    const std::string& noticeLater() const { return notice_[2]; }

    // What a screen shows by its own rule, and what it must show.
    struct Expect {
        // It ends long texts with "...".
        bool dotsAllowed = false;
        // Labels its data holds a value for.
        std::set<std::string> valued;
    };

    // Paints the current screen whole and checks it; label is its id, or its id and state
    // ("600-start"). False when no frame came.
    [[nodiscard]] bool capture(const std::string& label, const Expect& expect);
    [[nodiscard]] bool capture(const std::string& label);
    // Checks the frame last painted as the screen shows it now, without painting again (for
    // a screen that stands only while the program waits on the phone); false when none was.
    [[nodiscard]] bool checkShown(const std::string& label);
    // The texts of the last capture.
    const std::vector<FrameCheck::Text>& lastTexts() const { return lastTexts_; }

    // The findings by label, and the ids of the screens captured.
    const std::map<std::string, std::vector<std::string>>& findings() const { return findings_; }
    const std::set<int32_t>& capturedIds() const { return capturedIds_; }
    // Writes the contact sheet when KELVOR_TEST_PNG_DIR names a folder; true when not asked.
    [[nodiscard]] bool writeSheet() const;

private:
    // The pack's drawing, with the observed back buffer in place of its own.
    class Drawing final : public DrawingServices {
    public:
        Drawing(PackDrawingServices& pack, ObservedGraphics& observed)
            : pack_(pack), observed_(observed) {}
        String GetImageResourcePath() override { return pack_.GetImageResourcePath(); }
        Graphics* GetBackBuffer() override { return &observed_; }
        void RepaintAll() override {}
        void RepaintRect(int32_t, int32_t, int32_t, int32_t) override {}
        std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override {
            return pack_.CreateFont(style, sizeCode);
        }
        std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override {
            return pack_.CreateMutableImage(width, height);
        }
        std::unique_ptr<Image> LoadSplashImage(int32_t kind) override {
            return pack_.LoadSplashImage(kind);
        }
        std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override {
            return pack_.CreateImageFromBytes(bytes);
        }
        std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                     int32_t width, int32_t height,
                                                     bool hasAlpha) override {
            return pack_.CreateImageFromPixels(pixels, width, height, hasAlpha);
        }
        std::unique_ptr<Image> LoadImage(int32_t id) override { return pack_.LoadImage(id); }

    private:
        PackDrawingServices& pack_;
        ObservedGraphics& observed_;
    };

    // Checks the last frame under label: beyond, the current screen holds rows beyond its
    // view; menu, the open command menu's area.
    void check(const std::string& label, const Expect& expect, bool beyond, const RECT& menu);
    // Whether the current screen says it holds rows beyond its view.
    bool rowsBeyondView();
    // The open command menu's area; empty when none is open.
    RECT openMenu();
    // The labels of the current screen's commands.
    std::set<std::string> commandLabels();
    // Lays the language's packs from the build's language_packs/ into the phone's root and
    // reads its texts; false when the language has none.
    bool layLanguage();
    // The file name's ending of the language's pictures: empty for English.
    std::string pictureSuffix() const;

    int32_t width_;
    int32_t height_;
    std::string language_;
    // The server's notice at the session: title, text and its two answers.
    std::vector<std::string> notice_;
    PackDrawingServices pack_;
    ObservedGraphics observed_;
    Drawing drawing_;
    uint64_t textMark_ = 0;
    std::unique_ptr<AppHarness> app_;
    ContactSheet sheet_;
    std::vector<FrameCheck::Text> lastTexts_;
    std::map<std::string, std::vector<std::string>> findings_;
    std::set<int32_t> capturedIds_;
    // The pack's texts that end in "..." by their own wording.
    std::set<std::string> wordings_;
    // The English pack's texts that the language words otherwise: shown whole, one is a text
    // the screen did not take from the language's pack.
    std::set<std::string> englishOnly_;
};

}  // namespace kelvor
