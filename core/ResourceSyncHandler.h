#pragma once
// Handler 216: decides which resource packs to fetch and reacts to the outcome. At start-up
// without the language choice it fetches only the basic packs whose version files are missing;
// in the language pack mode it fetches the packs of the chosen language and decides the
// language of the settings by the outcome. It listens to the language screen (216) and to the
// wait dialog it shows while the exchange runs.

#include <cstdint>

#include "core/LanguageChoiceListener.h"
#include "core/MessageListener.h"
#include "core/ResourceSync.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/String.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ResourceSyncHandler final : public HandlerBase,
                                  public ProgressCancelListener,
                                  public LanguageChoiceListener {
public:
    static constexpr int32_t kHandlerId = 216;
    static constexpr int32_t kLanguageScreenId = 216;
    // Texts: synchronisation failed, synchronisation cancelled, the language is in use
    // already, restart for the new language, checking the packs, fetching "<language>".
    static constexpr int32_t kTextFailed = 48;
    static constexpr int32_t kTextCancelled = 54;
    static constexpr int32_t kTextSameLanguage = 114;
    static constexpr int32_t kTextRestart = 115;
    static constexpr int32_t kTextChecking = 143;
    static constexpr int32_t kTextFetchingLanguage = 157;
    // Language pack states of the settings: synchronised here, not yet synchronised.
    static constexpr int32_t kPackSynced = 1;
    static constexpr int32_t kPackNotSynced = 3;

    ResourceSyncHandler(NavigatorCore& core, int32_t id);
    ~ResourceSyncHandler() override;

    // Fetches the packs of language (language pack mode, force: all four afresh) or the
    // missing basic packs; listener hears the outcome state.
    void start(const String& language, MessageListener* listener, bool force);
    // The handler's own listener: the outcome of an exchange it started for the language screen.
    void onSyncResult(int32_t state);
    // True when path opens for reading.
    bool fileExists(const String& path);

    // LanguageChoiceListener.
    void onLanguageChosen(const String& code) override;
    bool promptFlag() const override { return prompt_; }
    bool alwaysFlag() const override { return always_; }
    // The settings screens set it before they open the language screen.
    void setPromptFlag(bool prompt) { prompt_ = prompt; }

    // ProgressCancelListener: the user left the wait dialog.
    void onCancel(int32_t value) override;

    ResourceSync& exchange() { return sync_; }
    MessageListener& ownListener() { return own_; }
    const String& language() const { return language_; }

private:
    class OwnListener final : public MessageListener {
    public:
        explicit OwnListener(ResourceSyncHandler& handler) : handler_(handler) {}
        void onSyncResult(int32_t status) override { handler_.onSyncResult(status); }

    private:
        ResourceSyncHandler& handler_;
    };

    bool languageMode() const;
    String withAppName(int32_t textId) const;
    void saveSettingsNow();
    void recordLanguages(const String& previous, const String& next);
    void storeLanguage(int32_t packState);

    ResourceSync sync_;
    String language_;
    bool prompt_ = false;
    bool always_ = true;
    OwnListener own_{*this};
};

}  // namespace kelvor
