// What the user typed into the entry fields (address entry, the POI search's name box), kept per
// input kind so that an earlier entry can be picked instead of typed again: handler 900. Each
// of the six kinds holds at most 15 texts, most recent first, in "data/text_history_<kind>".
// Screen 900 shows the current list and hands the chosen text back through pick.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "foundation/StringList.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ByteStream;
class TextHistoryListener;
class UiComponent;

class TextHistory : public HandlerBase {
public:
    static constexpr int32_t kHandlerId = 900;
    static constexpr int32_t kScreenId = 900;
    static constexpr int32_t kKinds = 6;
    static constexpr int32_t kCapacity = 15;
    static constexpr int32_t kFileVersion = 100;
    static constexpr int32_t kTitleTextId = 182;
    // Texts shorter than this are not worth offering again.
    static constexpr int32_t kMinLength = 3;
    // Fifteen texts never come near this; a larger file is damaged and is not read.
    static constexpr int32_t kMaxFileBytes = 2 * 1024 * 1024;

    // Status codes of save, load, recreate and the list readers besides the stream's own.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrRead = -20;     // the file does not read whole
    static constexpr int32_t kErrVersion = -21;  // a version other than 100
    static constexpr int32_t kErrCount = -22;    // a negative count
    static constexpr int32_t kErrWrite = -23;    // a file could not be written or deleted

    TextHistory(NavigatorCore& core, int32_t id);

    // Gives each list its capacity, then loads the files.
    void init() override;

    // Opens the history of kind (0..5; any other kind does nothing): keeps kind and value, the
    // title, the kind's list as the current one and the listener, and shows screen 900. The
    // current text is not used.
    void show(int32_t kind, int32_t value, const String& text, TextHistoryListener* listener);
    // Screen 900's choice: the listener hears the value and the text (nothing without one).
    void pick(const String& text);
    // Records the trimmed text at the front of kind's list (see the .cpp).
    void store(int32_t kind, const String& text);
    // Writes the file of every kind that changed: kOk when all of them were written, else the
    // first failure. A kind that fails stays pending and is written at the next save.
    [[nodiscard]] int32_t save();
    // Reads the file of every kind not yet in step with it. A missing file is written empty;
    // one that does not read is deleted and its list left empty. kOk when every file read or
    // was written, else the first failure.
    [[nodiscard]] int32_t load();
    // Writes kind's list as its file (in place of any old one).
    [[nodiscard]] int32_t recreate(int32_t kind);

    // What the entry screens read: the number of texts of kind (0 for any other kind) and the
    // text at index (null outside the list).
    int32_t textCount(int32_t kind) const;
    String textAt(int32_t kind, int32_t index) const;
    // What screen 900 reads: the list being shown (null when no history is open) and its title.
    const StringList* currentList() const { return current_; }
    const String& title() const { return title_; }
    // Screen 900 ends the open history as it goes.
    void clearCurrentList() { current_ = nullptr; }
    int32_t currentKind() const { return kind_; }
    int32_t currentValue() const { return value_; }
    TextHistoryListener* listener() const { return listener_; }
    // Whether kind's file holds its list.
    bool isInSync(int32_t kind) const { return isKind(kind) && inSync_[kind]; }

    // "data/text_history_" and the kind's number.
    static String filePath(int32_t kind);

private:
    static bool isKind(int32_t kind) { return kind >= 0 && kind < kKinds; }
    // Reads kind's file into its list; the list is left empty when it fails.
    [[nodiscard]] int32_t readList(int32_t kind, const std::vector<uint8_t>& bytes);
    [[nodiscard]] int32_t writeList(int32_t kind) const;
    // text goes to the front of list, the later entries move down by one.
    static void insertFront(StringList& list, const String& text);

    String title_;
    const StringList* current_ = nullptr;
    std::array<StringList, kKinds> lists_;
    std::array<bool, kKinds> inSync_{};
    UiComponent* screen_ = nullptr;
    int32_t kind_ = -1;
    int32_t value_ = -1;
    TextHistoryListener* listener_ = nullptr;
};

}  // namespace kelvor
