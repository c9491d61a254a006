// A burst into an open chat, on the real program, headless: bob writes
// alice a burst on Zem while her chat with him is open and already holds
// lines. Every message shows in the chat, and the chat paints the burst by
// the frame, far fewer times than it has lines: a paint after each line is
// what held the window while a burst came.

#include "ThreeNetworks.h"

#include <gtest/gtest.h>

namespace {

using namespace ProgramTest;

constexpr size_t kZemNetwork = 2;
constexpr int kWaitMs = 120000;

class ProgramOnThreeNetworksChatBurst : public OnThreeNetworks {
protected:
    // alice on Zem alone, bob listed under her account.
    void Tailor(ProgramSeed& seed) override {
        seed.metaContacts.clear();
        std::erase_if(seed.accounts, [](const AccountSeed& account) { return account.network != SeedNetwork::Mrim; });
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kWaitMs + 10000).value_or("no answer"); }

    // bob writes `count` texts, `label` and 1..count; answers once the chat
    // shows the last.
    void Burst(const std::string& tab, int count, const std::string& label) {
        const std::string bob = networks->Peer(kZemNetwork), alice = networks->Account(kZemNetwork);
        ASSERT_TRUE(networks->TellMrim("burst " + bob + " " + alice + " " + std::to_string(count) + " " + ToHex(label)));
        ASSERT_EQ(Ask("wait " + std::to_string(kWaitMs) + " wait-tab-text " + tab + " " + label + " " +
                      std::to_string(count)),
                  "OK")
            << networks->ServersLog();
    }

    unsigned long Paints(const std::string& tab) {
        const std::string answer = Ask("chat-paints " + tab);
        EXPECT_EQ(answer.rfind("OK ", 0), 0u) << answer;
        return answer.rfind("OK ", 0) == 0 ? std::stoul(answer.substr(3)) : 0;
    }

    // Which of `label` 1..count the chat does not show (a line's end is
    // "\n" in the tab's text, the last line's the text's end).
    std::vector<int> Missing(const std::string& tab, const std::string& label, int count) {
        std::vector<int> missing;
        for (int n = 1; n <= count; ++n) {
            const std::string line = label + " " + std::to_string(n) + (n < count ? "\\n" : "");
            if (Ask("wait-tab-text " + tab + " " + line) != "OK")
                missing.push_back(n);
        }
        return missing;
    }
};

TEST_F(ProgramOnThreeNetworksChatBurst, ABurstIntoTheOpenChatShowsEveryLineAndPaintsByTheFrame) {
    constexpr int kBefore = 200, kBurst = 1000;
    auto yol = StartHeadless(folder, "burst.log");
    ASSERT_FALSE(HasFatalFailure());
    const std::string bob = networks->Peer(kZemNetwork);
    ASSERT_EQ(Ask("wait-online " + bob + " " + std::to_string(kWaitMs)), "OK") << ReadText(folder.PathOf("burst.log"));
    const std::string opened = Ask("open-chat " + bob);
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    const std::string tab = opened.substr(3);

    Burst(tab, kBefore, "before");
    ASSERT_FALSE(HasFatalFailure());
    const unsigned long paintsBefore = Paints(tab);
    Burst(tab, kBurst, "burst");
    ASSERT_FALSE(HasFatalFailure());
    const unsigned long paints = Paints(tab) - paintsBefore;

    EXPECT_EQ(Missing(tab, "burst", kBurst), std::vector<int>{}) << "every line shown";
    // Once a frame at most, while the lines come faster than that; a paint
    // a line would be kBurst.
    EXPECT_LT(paints * 4, static_cast<unsigned long>(kBurst)) << paints << " paints";

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kWaitMs), std::optional<int>(0));
}

}  // namespace
