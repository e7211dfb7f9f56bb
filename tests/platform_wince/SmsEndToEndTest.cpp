// A text message from one phone to another through the real services: sent to an application
// port, carried from the sender's outbox to the receiver's inbox as the network would, and
// picked out of the inbox by the marker with the same sender and text. The fixture's helpers
// are those a location message test needs.
#include <windows.h>

#include "foundation/StringList.h"
#include "foundation/Utf8.h"
#include "platform/InboxListener.h"
#include "platform/SmsListener.h"
#include "platform/winapi/src/SmsRecord.h"
#include "tests/platform_wince/AppFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

std::string utf8Text(const String& text) {
    std::u16string units;
    for (int32_t i = 0; i < text.length(); ++i) {
        units += text.charAt(i);
    }
    int32_t length = 0;
    if (units.empty() ||
        !wideToUtf8Length(units.data(), static_cast<int32_t>(units.size()), length)) {
        return std::string();
    }
    std::string out(static_cast<size_t>(length), '\0');
    return wideToUtf8(units.data(), static_cast<int32_t>(units.size()), out.data(), length)
               ? out
               : std::string();
}

class SmsEndToEnd : public AppFixture {
protected:
    class Results final : public SmsListener, public InboxListener {
    public:
        void onSmsSent() override { sent.push_back("sent"); }
        void onSmsFailed(int32_t code) override { sent.push_back("failed " + std::to_string(code)); }
        std::vector<bool> onMessagesReceived(const StringList& senders,
                                         const StringList& texts) override {
            for (int32_t i = 0; i < senders.size(); ++i) {
                received.emplace_back(utf8Text(senders[i]), utf8Text(texts[i]));
            }
            return std::vector<bool>(static_cast<size_t>(senders.size()), true);
        }
        std::vector<std::string> sent;
        std::vector<std::pair<std::string, std::string>> received;
    };

    // Sends through the services and runs the window's messages until the result came.
    std::string send(const std::u16string& recipient, int32_t port, const std::u16string& text) {
        const size_t before = results_.sent.size();
        app_->services()->SendSms(String(recipient.data(), 0, static_cast<int32_t>(recipient.size())),
                                  port, String(text.data(), 0, static_cast<int32_t>(text.size())),
                                  results_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (results_.sent.size() == before && std::chrono::steady_clock::now() < until) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return results_.sent.size() > before ? results_.sent.back() : "no result";
    }
    std::vector<SmsRecord> outbox() const {
        std::ifstream file(device_.path() + "/" + SmsRecord::kOutbox, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return SmsRecord::parseOutbox(content.str());
    }
    // The outbox's messages as the receiving phone's inbox holds them, from the given sender,
    // one file each ("received-N").
    void carryOutboxToInbox(const std::string& from) const {
        const std::string inbox = device_.path() + "/" + SmsRecord::kInboxFolder;
        std::filesystem::create_directories(inbox);
        int count = 0;
        for (const SmsRecord& record : outbox()) {
            std::ofstream(inbox + "/received-" + std::to_string(++count), std::ios::binary)
                << SmsRecord::formatInbox(from, record.text, "");
        }
    }
    void listen(const std::u16string& marker) {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        app_->services()->StartListenInbox(
            String(marker.data(), 0, static_cast<int32_t>(marker.size())), results_);
    }

    Results results_;
};

TEST_F(SmsEndToEnd, ATextSentToAPortArrivesWithItsSenderAndText) {
    const std::u16string text = u"KVR\nStra\u00dfe 5, Gda\u0144sk \u00c5lesund";
    ASSERT_EQ(send(u"+447700900123", 16792, text), "sent");
    const std::vector<SmsRecord> sent = outbox();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header, (std::vector<uint8_t>{5, 4, 0x41, 0x98, 0, 0}));

    carryOutboxToInbox("+447700900999");
    listen(u"KVR");
    ASSERT_EQ(results_.received.size(), 1u);
    EXPECT_EQ(results_.received[0].first, "+447700900999");
    EXPECT_EQ(results_.received[0].second, "KVR\nStra\u00dfe 5, Gda\u0144sk \u00c5lesund");
    EXPECT_FALSE(std::filesystem::exists(device_.path() + "/" + SmsRecord::kInboxFolder +
                                         "/received-1"));
}

}  // namespace
}  // namespace kelvor
