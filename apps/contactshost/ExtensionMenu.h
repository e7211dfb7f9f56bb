// The Contacts application's menu with its extensions: every class registered under the menu's
// key of "...\Shell\Extensions\ContextMenus\Contacts" is made through COM (an in-process server
// that the registry names, never linked), given the contact's site and asked to add its items;
// an item chosen is run by the extension that added it, with its text as the verb.
#pragma once

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace kelvor {

class ExtensionMenu {
public:
    // Main_ContextMenu (a contact held down) or Main_Menu (the menu soft key).
    enum class Kind { kContext, kSoftkey };
    struct Item {
        std::u16string text;
        UINT id = 0;
        bool greyed = false;
    };
    // An extension that was registered but could not be made or refused the menu.
    struct Failure {
        std::u16string classId;
        HRESULT result = S_OK;
    };

    // Each extension's command ids: a block of its own, so that a chosen id names its owner.
    static constexpr UINT kFirstCommand = 100;
    static constexpr UINT kCommandsPerExtension = 100;

    ExtensionMenu() = default;
    // Releases the extensions and destroys the menu.
    ~ExtensionMenu();
    ExtensionMenu(const ExtensionMenu&) = delete;
    ExtensionMenu& operator=(const ExtensionMenu&) = delete;

    // Builds the menu of the kind for the site's contact; false when no menu could be made.
    // Extensions that fail are left out and listed in failures().
    [[nodiscard]] bool build(Kind kind, IUnknown* site);
    // The menu's items top down.
    std::vector<Item> items() const;
    const std::vector<Failure>& failures() const { return failures_; }
    // The first item whose text is text; false when no item has it.
    [[nodiscard]] bool find(const std::u16string& text, Item& found) const;
    // Runs the item through the extension that added it, with the item's text as the verb: the
    // extension's result code; E_INVALIDARG when no extension added the item.
    HRESULT invoke(const Item& item) const;

private:
    struct Extension {
        IContextMenu* menu = nullptr;
        UINT firstCommand = 0;
    };

    // The class ids registered under the kind's key, in the order the registry holds them.
    static std::vector<std::u16string> registeredClasses(Kind kind);
    // Makes the extension of the class and has it fill the menu; a failure's result code.
    HRESULT add(const std::u16string& classId, IUnknown* site);

    HMENU menu_ = nullptr;
    std::vector<Extension> extensions_;
    std::vector<Failure> failures_;
};

}  // namespace kelvor
