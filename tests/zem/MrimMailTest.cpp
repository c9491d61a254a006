// The mailbox of an MRIM account against a recording owner: unread counts
// from the user parameters, the mailbox status and new-mail notices, the
// icon that follows them unless hidden, and the web session key that opens
// the inbox or completes a notification.

#include "MrimMail.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace ZemTest;

// Records owner calls in order as one string; its flags let a test log out, turn notices off or
// hide the mail button.
class MailOwner final : public MMrimMailOwner {
public:
    bool LoggedIn() const override { return loggedIn; }
    const CYolString& MailLogin() const override { return login; }
    bool EmailNotify() const override { return notify; }
    bool HideEmailButton() const override { return hide; }
    CYolString MailText(int id) const override {
        return U(id == MrimMail::kNoticeUnread ? "<account>: <n>" : "<account>: <name> / <subject>");
    }
    void AddMailIcon(bool full) override { Note(full ? "add full" : "add empty"); }
    void ChangeMailIcon(bool full) override { Note(full ? "set full" : "set empty"); }
    void RemoveMailIcon() override { Note("remove"); }
    void Notify(const CYolString& title, const CYolFormatString& text) override {
        Note("notify " + title.ToUtf8() + " " + text.GetLocalized().ToUtf8());
    }
    void OpenUrl(const CYolString& address) override { Note("open " + address.ToUtf8()); }
    void OwnDetailsReady() override { Note("details"); }

    void Note(const std::string& call) { calls += (calls.empty() ? "" : ",") + call; }
    std::string Take() { return std::exchange(calls, {}); }

    bool loggedIn = true;
    bool notify = true;
    bool hide = false;
    CYolString login = U("alice@mail.ru");
    std::string calls;
};

class MrimMailbox : public ::testing::Test {
protected:
    template <typename Read, typename View>
    void Offer(Read&& read, void (MrimMail::*handler)(const View&), const std::string& body) {
        Hand(read, mail, handler, body);
    }
    // User parameters with a total of 9 and the given unread count as UTF-16 text; Unread()
    // reports the unread count, not the total.
    void Params(const std::string& unread) {
        Offer(ReadUserParams, &MrimMail::OnUserParams,
              MrimBodyWriter().LPS("MESSAGES.TOTAL").LpsUtf16(U("9")).LPS("MESSAGES.UNREAD").LpsUtf16(U(unread)).Take());
    }
    void Session(uint32_t result, const std::string& key) {
        Offer(ReadMailSession, &MrimMail::OnMailSession, MrimBodyWriter().UL(result).LPS(key).Take());
    }
    // Counts GetMailSession requests since the last look and drains the sink. A request is how a
    // test sees that a count will be told.
    size_t SessionRequests() {
        size_t n = 0;
        for (const std::string& packet : sink.Take())
            n += ReadMrimHeader(reinterpret_cast<const unsigned char*>(packet.data())).type ==
                 Wire(MrimPacketType::GetMailSession);
        return n;
    }

    RecordingPacketSink sink;
    MailOwner owner;
    // Declared after the sink and owner it is given, so both exist when it is built.
    MrimMail mail{sink, owner};
    // The inbox link built from the login and the session key K1; it is both the title of each
    // notice and the address that is opened.
    const std::string inbox =
        "https://win.mail.ru/cgi-bin/auth?Login=alice@mail.ru&agent=K1&page=https://touch.mail.ru/messages/inbox";
};

TEST_F(MrimMailbox, UnreadCountAsksForASessionAndTheNoticeCarriesTheInboxLink) {
    Params("3");
    EXPECT_EQ(mail.Unread(), 3u);
    EXPECT_EQ(owner.Take(), "add full");
    // A count above zero shows a full icon and asks for a session; the notice waits for the key.
    EXPECT_EQ(SessionRequests(), 1u);
    Session(1, "K1");
    EXPECT_EQ(owner.Take(), "notify " + inbox + " alice@mail.ru: 3");
    EXPECT_EQ(mail.SessionKey().ToUtf8(), "K1");
}

// The server gives the unread count at every sign-on; the user hears of it
// when the mailbox holds more than it last held, whatever happened between.
TEST_F(MrimMailbox, TheUnreadCountIsToldOnlyWhenItIsNewOrGrew) {
    // A sign-on ends the session first, as a new connection would, and then brings the parameters.
    const auto signOn = [&](const char* unread) {
        mail.SessionEnded();
        Params(unread);
    };
    const auto status = [&](uint32_t unread) {
        Offer(ReadMailboxStatus, &MrimMail::OnMailboxStatus, MrimBodyWriter().UL(unread).Take());
    };
    const struct {
        const char* step;
        std::function<void()> act;
        size_t told;
    } steps[] = {
        {"the first sign-on", [&] { Params("2"); }, 1},
        {"the same count at the next sign-on", [&] { signOn("2"); }, 0},
        {"and the one after", [&] { signOn("2"); }, 0},
        {"one more letter", [&] { signOn("3"); }, 1},
        {"one read elsewhere meanwhile", [&] { signOn("2"); }, 0},
        {"up again", [&] { signOn("3"); }, 1},
        {"all read while online", [&] { status(0); }, 0},
        {"the same count as before they were read", [&] { signOn("3"); }, 1},
        {"a letter announced while online",
         [&] { Offer(ReadNewMail, &MrimMail::OnNewMail, MrimBodyWriter().UL(1).Lps1251(U("a")).Lps1251(U("b")).Take()); },
         1},
        {"the count with it", [&] { signOn("4"); }, 0},
        {"an empty mailbox", [&] { signOn("0"); }, 0},
        {"the same letters back", [&] { signOn("4"); }, 1},
        {"another login of the account", [&] { owner.login = U("alice@bk.ru"); signOn("4"); }, 1},
    };
    // Each step expects a number of session requests, 1 meaning the count is told. The same or a
    // lower count is not told. A count of 0, online or at sign-on, lets the same letters be told
    // again, and a different login is counted afresh.
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(SessionRequests(), step.told) << step.step;
        owner.Take();
    }
}

TEST_F(MrimMailbox, ZeroUnreadKeepsTheCountAndStillShowsTheIcon) {
    // A zero count adds the icon empty and asks for no session.
    Params("0");
    EXPECT_EQ(mail.Unread(), 0u);
    EXPECT_EQ(owner.Take(), "add empty");
    EXPECT_EQ(SessionRequests(), 0u);
    // A second set of parameters changes the icon already shown.
    Params("2");
    EXPECT_EQ(owner.Take(), "set full");
}

TEST_F(MrimMailbox, MailboxStatusChangesTheIconOnlyBetweenEmptyAndFull) {
    Params("0");
    owner.Take();
    const struct {
        uint32_t count;
        const char* calls;
    } steps[] = {{3, "set full"}, {5, ""}, {0, "set empty"}, {0, ""}};
    for (const auto& step : steps) {
        Offer(ReadMailboxStatus, &MrimMail::OnMailboxStatus, MrimBodyWriter().UL(step.count).Take());
        EXPECT_EQ(owner.Take(), step.calls) << step.count;
        EXPECT_EQ(mail.Unread(), step.count);
    }
}

TEST_F(MrimMailbox, NewMailNotifiesCountsAndIgnoresAShortBody) {
    Params("0");
    owner.Take();
    // A body of just two words lacks the sender and subject, so it is ignored whole.
    Offer(ReadNewMail, &MrimMail::OnNewMail, MrimBodyWriter().UL(1).UL(0).Take());  // exactly 8 bytes
    EXPECT_EQ(mail.Unread(), 0u);
    EXPECT_EQ(SessionRequests(), 0u);

    Offer(ReadNewMail, &MrimMail::OnNewMail,
          MrimBodyWriter().UL(1).Lps1251(U("Иван <ivan@mail.ru>")).Lps1251(U("Привет")).Take());
    EXPECT_EQ(mail.Unread(), 1u);
    // The icon, already shown empty, turns full, and the notice names the sender and subject.
    EXPECT_EQ(owner.Take(), "set full");
    EXPECT_EQ(SessionRequests(), 1u);
    Session(1, "K1");
    EXPECT_EQ(owner.Take(), "notify " + inbox + " alice@mail.ru: Иван <ivan@mail.ru> / Привет");
}

TEST_F(MrimMailbox, SettingsDecideNoticesAndIconButNeverTheCounts) {
    // With notices off and the button hidden, no icon call and no session request happen, yet a
    // status of 0 still sets Unread to 0.
    owner.notify = false;
    owner.hide = true;
    Params("4");
    Offer(ReadNewMail, &MrimMail::OnNewMail, MrimBodyWriter().UL(1).Lps1251(U("a")).Lps1251(U("b")).Take());
    Offer(ReadMailboxStatus, &MrimMail::OnMailboxStatus, MrimBodyWriter().UL(0).Take());
    EXPECT_EQ(owner.Take(), "");
    EXPECT_EQ(SessionRequests(), 0u);
    EXPECT_EQ(mail.Unread(), 0u);
    // The inbox opens all the same.
    mail.RequestSession(MrimMail::Purpose::OpenInbox);
    EXPECT_EQ(SessionRequests(), 1u);
    Session(1, "K1");
    EXPECT_EQ(owner.Take(), "open " + inbox);
}

TEST_F(MrimMailbox, AFailedSessionIsSilentAndKeepsItsPurpose) {
    // A failed result and a key whose length runs past the body are both dropped without a call.
    // The pending purpose survives them, so the later key brings the own details.
    mail.RequestSession(MrimMail::Purpose::OwnDetails);
    Session(0, "ignored");
    Offer(ReadMailSession, &MrimMail::OnMailSession, MrimBodyWriter().UL(1).UL(400).Take());  // key past the body
    EXPECT_EQ(owner.Take(), "");
    Session(1, "K1");
    EXPECT_EQ(owner.Take(), "details");
}

TEST_F(MrimMailbox, HidingTheButtonRemovesAndRestoresTheIcon) {
    Params("1");
    owner.Take();
    // Hiding twice removes the icon once; showing it again adds it back full, since one letter is
    // unread.
    mail.SetIconHidden(true);
    mail.SetIconHidden(true);
    mail.SetIconHidden(false);
    EXPECT_EQ(owner.Take(), "remove,add full");
    // The end of the session removes the icon but keeps the count.
    mail.SessionEnded();
    EXPECT_EQ(owner.Take(), "remove");
    EXPECT_FALSE(mail.IconShown());
    EXPECT_EQ(mail.Unread(), 1u);
    // While logged out, showing the button again adds no icon.
    owner.loggedIn = false;
    mail.SetIconHidden(false);
    EXPECT_EQ(owner.Take(), "");
}

}  // namespace
