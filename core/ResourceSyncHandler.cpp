/*
 * Runs a resource synchronisation for the user interface, from the wait dialog to the screen or
 * message that follows. A configuration flag selects between two flows: language mode asks for all
 * basic packs in a chosen language and records the outcome in the settings, while the other mode
 * asks just for packs whose version file is missing. start() hands the request to the ResourceSync
 * member, whose outcome state comes to onSyncResult(). A cancel by the user takes a separate path
 * through onCancel(), because a cancelled exchange does not call its listener.
 */
#include "core/ResourceSyncHandler.h"

#include <memory>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "core/LanguageTable.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceCategory.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "net/AuditRecord.h"
#include "platform/File.h"
#include "platform/SysServices.h"

namespace kelvor {

namespace {

constexpr int32_t kItemLanguageChoice = CustomizationDefaults::kItemLanguageChoice;
constexpr int32_t kItemLanguageMode = CustomizationDefaults::kItemLanguageMode;
// The session audit, saved whenever an exchange ends.
constexpr int32_t kSessionAudit = 1;
// Messages: a note of 5000 ms, and one that stays until dismissed.
constexpr int32_t kMessageNote = 2;
constexpr int32_t kNoteMs = 5000;
constexpr int32_t kMessageStays = 4;
constexpr int32_t kNoTimeoutMs = 0x7fffffff;

std::vector<String> basicPacks() {
    std::vector<String> packs;
    for (const char* pack : ResourceCategory::kBasicPacks) {
        packs.emplace_back(pack);
    }
    return packs;
}

}  // namespace

ResourceSyncHandler::ResourceSyncHandler(NavigatorCore& core, int32_t id)
    : HandlerBase(core, id), sync_(core) {}

ResourceSyncHandler::~ResourceSyncHandler() = default;

bool ResourceSyncHandler::languageMode() const {
    return owner().configuration().flag(kItemLanguageChoice);
}

String ResourceSyncHandler::withAppName(int32_t textId) const {
    return TextTable::replaceTagInString(owner().textTable().getText(textId), "<app_name>",
                                         owner().sessionConfig().applicationName());
}

void ResourceSyncHandler::saveSettingsNow() {
    // A settings file that cannot be written keeps the state of the last save; the language
    // is asked for again at the next start, which is what an unsaved choice means.
    (void)owner().settings().save();
}

// The session audit names the language before a change and the one it changed to.
void ResourceSyncHandler::recordLanguages(const String& previous, const String& next) {
    owner().auditSetResourceTexts(previous, next);
}

// Existence is tested by opening for reading, so a file that is there but cannot be opened counts
// as missing, as does a failure to create the file object.
bool ResourceSyncHandler::fileExists(const String& path) {
    std::unique_ptr<File> file = owner().sysServices().CreateFile();
    if (file == nullptr || !file->open(path, File::kRead)) {
        return false;
    }
    (void)file->close();
    return true;
}

void ResourceSyncHandler::start(const String& language, MessageListener* listener, bool force) {
    NavigatorCore& core = owner();
    std::vector<String> packs = basicPacks();
    language_ = language;
    if (languageMode()) {
        if (force) {
            for (const String& pack : packs) {
                // Without its version file a pack is sent with an empty version, as if the client
                // had never received it.
                sync_.deleteVersion(pack);
            }
        }
        Settings& settings = core.settings();
        const String previous = settings.text(Settings::kTagUiLanguage);
        // Saved before the request goes out, so a program that ends in mid-exchange still finds
        // the pack marked as not synced at its next start. storeLanguage() sets the final state
        // later.
        settings.setValue(Settings::kTagLanguagePack, kPackNotSynced);
        settings.markDirty();
        saveSettingsNow();
        const int32_t mode = core.configuration().value(kItemLanguageMode);
        // The text names the language when prompt_ is set or the mode item is 0 or 2; otherwise
        // the general checking text is shown.
        const String text =
            prompt_ || mode == 0 || mode == 2
                ? TextTable::replaceTagInString(core.textTable().getText(kTextFetchingLanguage),
                                                "<language>", languageDisplayName(language))
                : core.textTable().getText(kTextChecking);
        core.showConfirmDefault(this, text);
        recordLanguages(previous, language);
        sync_.callSync(packs, listener, true, language);
        return;
    }
    std::vector<String> missing;
    for (const String& pack : packs) {
        // The platform's file names take either separator.
        if (!fileExists(String(String(String(u"res\\"), pack), ".ver"))) {
            missing.push_back(pack);
        }
    }
    // With every version file present no request is made and the listener is not called, so the
    // splash screen has to be shown from here.
    if (missing.empty()) {
        core.showSplashScreen();
        return;
    }
    core.showConfirmDefault(this, core.textTable().getText(kTextChecking));
    sync_.callSync(missing, listener, true, language);
}

void ResourceSyncHandler::onLanguageChosen(const String& code) {
    // Picking the session's current language again gives just a note while always_ is set.
    // onSyncResult() clears always_ after a cancelled exchange, so that the same choice then gets
    // through to start().
    if (prompt_ && always_ && code.equals(owner().sessionConfig().uiLanguage())) {
        owner().showMessage(owner().textTable().getText(kTextSameLanguage), kMessageNote, kNoteMs);
        return;
    }
    start(code, &own_, false);
}

// Writes language_, which start() remembered, together with the pack state, so both reach the
// settings file in one save.
void ResourceSyncHandler::storeLanguage(int32_t packState) {
    Settings& settings = owner().settings();
    settings.setText(Settings::kTagUiLanguage, language_);
    settings.setValue(Settings::kTagLanguagePack, packState);
    settings.markDirty();
    saveSettingsNow();
}

void ResourceSyncHandler::onSyncResult(int32_t state) {
    NavigatorCore& core = owner();
    core.saveAudit(kSessionAudit);
    // The wait dialog goes in every outcome: a failure's message must not leave it behind,
    // where leaving it would report a cancel of an exchange that is over.
    (void)core.dismissDialog(false);
    const bool mode = languageMode();
    // kStateSent is a success too: the state moves on to kStateChanged only when the server lists
    // at least one changed pack, so an exchange that finds everything current ends as sent.
    if (state == ResourceSync::kStateSent || state == ResourceSync::kStateChanged) {
        if (!mode) {
            core.showSplashScreen();
            return;
        }
        storeLanguage(kPackSynced);
        // The session still runs in the language it was started with, so a different choice asks
        // for a restart instead of going on to the splash screen.
        if (core.sessionConfig().uiLanguage().equals(language_)) {
            core.showSplashScreen();
        } else {
            core.showMessage(withAppName(kTextRestart), kMessageStays, kNoTimeoutMs);
        }
        return;
    }
    if (!mode) {
        core.showMessage(withAppName(kTextFailed), kMessageStays, kNoTimeoutMs);
        return;
    }
    const int32_t languageModeItem = core.configuration().value(kItemLanguageMode);
    // Goes back to the language choice without storing anything. With the mode item at 1 and
    // prompt_ unset, a cancelled state is handled below like a failure.
    if (state == ResourceSync::kStateCancelled && (languageModeItem != 1 || prompt_)) {
        // Choosing the same language again must start a synchronisation now.
        always_ = false;
        if (!core.returnToScreen(kLanguageScreenId)) {
            core.openScreen(kLanguageScreenId, 0);
        }
        return;
    }
    // The chosen language is kept although its packs did not arrive; the not-synced mark beside it
    // tells the two cases apart.
    storeLanguage(kPackNotSynced);
    core.showMessage(withAppName(prompt_ ? kTextCancelled : kTextFailed), kMessageStays,
                     kNoTimeoutMs);
}

// Withdraws the request and reports the cancel itself. In language mode the settings keep the
// previous language with the not-synced mark that start() saved, since storeLanguage() is not
// called here.
void ResourceSyncHandler::onCancel(int32_t value) {
    (void)value;
    sync_.cancel();
    (void)owner().dismissDialog(false);
    // dropPendingSuccessor() is reached through the implementation class, so with another kind of
    // core this step is skipped.
    if (auto* impl = dynamic_cast<NavigatorCoreImpl*>(&owner())) {
        impl->dropPendingSuccessor();
    }
    owner().showMessage(withAppName(kTextCancelled), kMessageStays, kNoTimeoutMs);
}

}  // namespace kelvor
