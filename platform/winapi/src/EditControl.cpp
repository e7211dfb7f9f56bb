/*
 * Implements a text field as a window procedure over a small stored state: anchor, caret, limit
 * and font. The text itself belongs to the window. For messages that need it, the procedure builds
 * an Editing, which copies the text, brings the stored indexes into range, and reads the style.
 * Typing, deleting and EM_REPLACESEL all meet in replace(), which writes the text back through
 * store() and asks for a repaint. Lines are found anew from the line feeds each time, so no line
 * table has to be kept in step.
 */
#include "platform/winapi/src/EditControl.h"

#include "platform/winapi/src/WindowManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// The first index of each line: 0 and every index after a line feed.
std::vector<size_t> lineStarts(const std::u16string& text) {
    // "ab\r\nc" gives 0 and 4. The list is never empty, and a text that ends in a line feed has an
    // empty last line.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            starts.push_back(i + 1);
        }
    }
    return starts;
}

size_t lineOf(const std::vector<size_t>& starts, size_t index) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), index) -
                               starts.begin()) -
           1;
}

// The end of a line's characters, before its "\r\n".
size_t lineEnd(const std::u16string& text, const std::vector<size_t>& starts, size_t line) {
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
    if (end > starts[line] && text[end - 1] == u'\r' && line + 1 < starts.size()) {
        --end;
    }
    return end;
}

// An index never falls between the two units of a line break.
size_t stepBack(const std::u16string& text, size_t index) {
    if (index == 0) {
        return 0;
    }
    // In "ab\r\nc" a step back from 4 lands on 2, so Backspace removes the break as a whole.
    if (index >= 2 && text[index - 1] == u'\n' && text[index - 2] == u'\r') {
        return index - 2;
    }
    return index - 1;
}

// The counterpart of stepBack(): in "ab\r\nc" a step from 2 lands on 4, and at the end of the text
// the index stays.
size_t stepForward(const std::u16string& text, size_t index) {
    if (index >= text.size()) {
        return text.size();
    }
    if (index + 1 < text.size() && text[index] == u'\r' && text[index + 1] == u'\n') {
        return index + 2;
    }
    return index + 1;
}

// wParam and lParam carry signed ints, -1 meaning "none" or "to the end".
long long signedOf(WPARAM value) { return static_cast<LONG_PTR>(value); }

// Lives for one message. The text is a copy that reaches the window only through store(), while
// anchor and caret are changed directly in the control's lasting state.
class Editing {
public:
    Editing(HWND window, EditControl& edit) : window_(window), edit_(edit) {
        (void)WindowManager::instance().text(window, text_);
        style_ = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        // The indexes are kept apart from the text, which may have become shorter since they were
        // set; everything below uses them on the text without another check.
        edit_.anchor = std::min(edit_.anchor, text_.size());
        edit_.caret = std::min(edit_.caret, text_.size());
    }

    // The anchor may lie after the caret, as after EM_SETSEL with 5 and 2, so the order is settled
    // here.
    size_t start() const { return std::min(edit_.anchor, edit_.caret); }
    size_t end() const { return std::max(edit_.anchor, edit_.caret); }
    bool multiline() const { return (style_ & ES_MULTILINE) != 0; }
    const std::u16string& text() const { return text_; }

    // Replaces the selection; refused when the text would pass the limit.
    bool replace(const std::u16string& with) {
        // The limit applies to the text that would result. With a limit of 5 and "ell" selected in
        // "hello", 2 characters are kept: "abc" fits, while "abcd" is refused whole and nothing
        // changes.
        const size_t kept = text_.size() - (end() - start());
        if (kept + with.size() > edit_.limit) {
            return false;
        }
        const size_t at = start();
        text_.replace(at, end() - at, with);
        // The selection collapses to a caret behind the inserted text, also when nothing was
        // inserted.
        edit_.anchor = edit_.caret = at + with.size();
        store();
        return true;
    }

    void type(WCHAR character) {
        // Style rules are checked here and for the Delete key, not in replace(), so EM_REPLACESEL
        // also changes a read-only field.
        if ((style_ & ES_READONLY) != 0) {
            return;
        }
        if (character == VK_BACK) {
            // With nothing selected, the selection is stretched over the character before the
            // caret, and deleting is then the same replacement by nothing as for a real selection.
            if (start() == end()) {
                edit_.anchor = stepBack(text_, edit_.caret);
            }
            (void)replace(std::u16string());
            return;
        }
        // Enter becomes the two-unit break that the step and line functions expect; a single-line
        // field ignores it.
        if (character == u'\r') {
            if (multiline()) {
                (void)replace(u"\r\n");
            }
            return;
        }
        // Other control characters are dropped; only a multiline field takes a tab.
        if (character < 0x20 && !(character == u'\t' && multiline())) {
            return;
        }
        // Backspace has been handled above, so it still works in a field for digits.
        if ((style_ & ES_NUMBER) != 0 && (character < u'0' || character > u'9')) {
            return;
        }
        (void)replace(std::u16string(1, character));
    }

    void key(UINT key) {
        const std::vector<size_t> starts = lineStarts(text_);
        const size_t line = lineOf(starts, edit_.caret);
        size_t to = edit_.caret;
        switch (key) {
            case VK_LEFT:
                // With a selection the arrow key does not step but drops it at the side it points
                // to: selecting 2 to 5, Left goes to 2 and Right to 5.
                to = start() != end() ? start() : stepBack(text_, edit_.caret);
                break;
            case VK_RIGHT:
                to = start() != end() ? end() : stepForward(text_, edit_.caret);
                break;
            case VK_HOME:
                to = starts[line];
                break;
            case VK_END:
                to = lineEnd(text_, starts, line);
                break;
            case VK_UP:
            case VK_DOWN: {
                // No line in that direction: the selection stays as it is and nothing is redrawn.
                if (!multiline() || (key == VK_UP && line == 0) ||
                    (key == VK_DOWN && line + 1 >= starts.size())) {
                    return;
                }
                const size_t target = key == VK_UP ? line - 1 : line + 1;
                const size_t column = edit_.caret - starts[line];
                // The column counts characters, not pixels, and is cut to the target line. From
                // column 7 onto a line of 3 characters the caret lands at column 3, and moving
                // back starts from that 3, as the earlier column is not remembered.
                to = std::min(starts[target] + column, lineEnd(text_, starts, target));
                break;
            }
            case VK_DELETE:
                if ((style_ & ES_READONLY) == 0) {
                    if (start() == end()) {
                        edit_.anchor = stepForward(text_, edit_.caret);
                    }
                    (void)replace(std::u16string());
                }
                // Leaves before the caret is set below, since replace() has already placed it.
                return;
            default:
                return;
        }
        // Anchor and caret move together, so every movement ends the selection.
        edit_.anchor = edit_.caret = to;
        (void)InvalidateRect(window_, nullptr, TRUE);
    }

    // The field as the user sees it: the parent's brush (WM_CTLCOLOREDIT, else the class
    // background) under the text in the context's colours, line by line, the selection in
    // inverted colours and the caret while the field has the focus.
    void paint(HDC dc) {
        RECT client{};
        (void)GetClientRect(window_, &client);
        HBRUSH brush = nullptr;
        // Asked before any text is drawn, because the parent may also set the text and background
        // colours in the context, which paintLine() reads later.
        if (const HWND parent = GetParent(window_)) {
            brush = reinterpret_cast<HBRUSH>(SendMessageW(
                parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                reinterpret_cast<LPARAM>(window_)));
        }
        if (brush == nullptr) {
            brush = WindowManager::instance().classBackground(window_);
        }
        if (brush == nullptr) {
            brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        }
        (void)FillRect(dc, &client, brush);
        // Selected before measuring, so that line height and widths come from the font that is
        // drawn. Without one the context's own font is used.
        if (edit_.font != nullptr) {
            (void)SelectObject(dc, edit_.font);
        }
        TEXTMETRICW metrics{};
        (void)GetTextMetricsW(dc, &metrics);
        // At least 1, so that each line moves down and the loop can reach the lower edge.
        const LONG lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
        const std::vector<size_t> starts = lineStarts(text_);
        const bool focused = GetFocus() == window_;
        for (size_t line = 0; line < starts.size(); ++line) {
            const LONG top = static_cast<LONG>(line) * lineHeight;
            if (top >= client.bottom) {
                break;
            }
            paintLine(dc, client, starts[line], lineEnd(text_, starts, line), top, lineHeight,
                      focused);
        }
    }

private:
    LONG widthOf(HDC dc, size_t from, size_t to) const {
        SIZE size{};
        // An empty range has no width, and neither has one that cannot be measured.
        if (to <= from ||
            !GetTextExtentExPointW(dc, text_.c_str() + from, static_cast<int>(to - from), 0,
                                   nullptr, nullptr, &size)) {
            return 0;
        }
        return size.cx;
    }

    // One line in up to three runs (before, inside and after the selection), so that the
    // selected run swaps the text and background colours.
    void paintLine(HDC dc, const RECT& client, size_t from, size_t to, LONG top, LONG height,
                   bool focused) {
        constexpr LONG kMargin = 1;
        const LONG width = widthOf(dc, from, to);
        // With ES_RIGHT, a right edge of 100 and a text 30 wide, the line starts at 100 - 1 - 30 =
        // 69.
        const LONG left = (style_ & ES_RIGHT) != 0 ? client.right - kMargin - width : kMargin;
        const COLORREF ink = GetTextColor(dc);
        const COLORREF paper = GetBkColor(dc);
        // The selection is cut to this line. For a line from 4 to 9 and a selection from 2 to 6
        // the cuts are 4, 4, 6, 9: no first run, 4 to 6 selected, 6 to 9 plain. A selection wholly
        // elsewhere leaves the middle run empty.
        const size_t selectedFrom = std::clamp(start(), from, to);
        const size_t selectedTo = std::clamp(end(), from, to);
        const size_t cuts[] = {from, selectedFrom, selectedTo, to};
        for (int run = 0; run < 3; ++run) {
            if (cuts[run + 1] <= cuts[run]) {
                continue;
            }
            const bool selected = run == 1;
            (void)SetTextColor(dc, selected ? paper : ink);
            (void)SetBkColor(dc, selected ? ink : paper);
            (void)ExtTextOutW(dc, left + widthOf(dc, from, cuts[run]), top, 0, nullptr,
                              text_.c_str() + cuts[run], static_cast<UINT>(cuts[run + 1] - cuts[run]),
                              nullptr);
        }
        (void)SetTextColor(dc, ink);
        (void)SetBkColor(dc, paper);
        // The caret shows only without a selection. Both bounds are included, so that it can stand
        // behind the last character and on an empty line.
        if (focused && start() == end() && edit_.caret >= from && edit_.caret <= to) {
            const LONG x = left + widthOf(dc, from, edit_.caret);
            const RECT caret{x, top, x + 1, top + height};
            const HBRUSH caretBrush = CreateSolidBrush(ink);
            (void)FillRect(dc, &caret, caretBrush);
            (void)DeleteObject(caretBrush);
        }
    }

    // Goes straight to the window manager instead of sending WM_SETTEXT, whose handling below
    // would put the caret back to 0 after every key.
    void store() {
        (void)WindowManager::instance().setText(window_, text_);
        (void)InvalidateRect(window_, nullptr, TRUE);
    }

    HWND window_;
    EditControl& edit_;
    std::u16string text_;
    DWORD style_ = 0;
};

}  // namespace

LRESULT CALLBACK EditControl::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Holding the pointer keeps the state alive until the message is done, even if a call made on
    // the way ends the window.
    const std::shared_ptr<EditControl> edit = WindowManager::instance().editOf(window);
    if (edit == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        // Tells a dialog which keys the field wants for itself. Only a multiline field claims all
        // of them, as it has a use for Enter.
        case WM_GETDLGCODE: {
            Editing editing(window, *edit);
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                   (editing.multiline() ? DLGC_WANTALLKEYS : 0);
        }
        case WM_SETTEXT: {
            // The new text must be in place before the caret returns to the start and the field is
            // redrawn.
            const LRESULT set = DefWindowProcW(window, message, wParam, lParam);
            edit->anchor = edit->caret = 0;
            (void)InvalidateRect(window, nullptr, TRUE);
            return set;
        }
        case WM_CHAR: {
            Editing editing(window, *edit);
            editing.type(static_cast<WCHAR>(wParam));
            return 0;
        }
        case WM_KEYDOWN: {
            Editing editing(window, *edit);
            editing.key(static_cast<UINT>(wParam));
            return 0;
        }
        case EM_SETSEL: {
            Editing editing(window, *edit);
            const long long size = static_cast<long long>(editing.text().size());
            const long long from = signedOf(wParam);
            long long to = static_cast<long long>(lParam);
            // A start of -1 only drops the selection and leaves the caret where it is.
            if (from == -1) {
                edit->anchor = edit->caret;
                return 0;
            }
            // A negative end means the end of the text: 0 and -1 on a text of 5 characters select
            // 0 to 5.
            if (to < 0 || to > size) {
                to = size;
            }
            edit->anchor = static_cast<size_t>(std::clamp(from, 0LL, size));
            edit->caret = static_cast<size_t>(to);
            (void)InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case EM_GETSEL: {
            Editing editing(window, *edit);
            const auto from = static_cast<DWORD>(editing.start());
            const auto to = static_cast<DWORD>(editing.end());
            if (wParam != 0) {
                *reinterpret_cast<DWORD*>(wParam) = from;
            }
            if (lParam != 0) {
                *reinterpret_cast<DWORD*>(lParam) = to;
            }
            // The result has 16 bits for each index, so larger ones are reported as 0xffff; the
            // pointers receive them in full.
            return MAKELONG(static_cast<WORD>(std::min<DWORD>(from, 0xffff)),
                            static_cast<WORD>(std::min<DWORD>(to, 0xffff)));
        }
        case EM_REPLACESEL: {
            const auto* with = reinterpret_cast<const WCHAR*>(lParam);
            Editing editing(window, *edit);
            (void)editing.replace(with == nullptr ? u"" : with);
            return 0;
        }
        case EM_LIMITTEXT:
            // Zero restores the default. Text already longer than a new limit is not cut.
            edit->limit = wParam == 0 ? kDefaultLimit : static_cast<size_t>(wParam);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(edit->limit);
        case EM_GETLINECOUNT: {
            Editing editing(window, *edit);
            // A single-line field reports one line even if its text holds line feeds.
            return editing.multiline() ? static_cast<LRESULT>(lineStarts(editing.text()).size())
                                       : 1;
        }
        case EM_LINEFROMCHAR: {
            Editing editing(window, *edit);
            if (!editing.multiline()) {
                return 0;
            }
            const long long index = signedOf(wParam);
            // A negative index asks for the line where the selection starts; EM_LINEINDEX and
            // EM_LINELENGTH go by the caret instead.
            const size_t at = index < 0
                                  ? editing.start()
                                  : std::min(static_cast<size_t>(index), editing.text().size());
            return static_cast<LRESULT>(lineOf(lineStarts(editing.text()), at));
        }
        case EM_LINEINDEX: {
            Editing editing(window, *edit);
            const std::vector<size_t> starts = lineStarts(editing.text());
            const long long line = signedOf(wParam);
            if (line < 0) {
                return static_cast<LRESULT>(starts[lineOf(starts, edit->caret)]);
            }
            if (!editing.multiline()) {
                return line == 0 ? 0 : -1;
            }
            // A line past the last one gives -1, which cannot be mistaken for an index.
            return static_cast<size_t>(line) < starts.size()
                       ? static_cast<LRESULT>(starts[static_cast<size_t>(line)])
                       : -1;
        }
        case EM_LINELENGTH: {
            Editing editing(window, *edit);
            const std::vector<size_t> starts = lineStarts(editing.text());
            const long long index = signedOf(wParam);
            // The parameter is a character index, not a line number. In "ab\r\nc" index 1 gives 2
            // and index 4 gives 1, without the break.
            const size_t at = index < 0
                                  ? edit->caret
                                  : std::min(static_cast<size_t>(index), editing.text().size());
            const size_t line = lineOf(starts, at);
            return static_cast<LRESULT>(lineEnd(editing.text(), starts, line) - starts[line]);
        }
        case WM_SETFONT:
            // Only the handle is kept; the control does not delete the font, so it must outlive
            // its use here.
            edit->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(static_cast<DWORD_PTR>(lParam)) != 0) {
                (void)InvalidateRect(window, nullptr, TRUE);
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(edit->font);
        // A click gives the field the focus but does not move the caret.
        case WM_LBUTTONDOWN:
            (void)SetFocus(window);
            return 0;
        // Reported as done, since paint() fills the whole client area itself.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window, &paint);
            Editing editing(window, *edit);
            editing.paint(dc);
            (void)EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace kelvor
