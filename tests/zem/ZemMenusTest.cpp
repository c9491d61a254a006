// The account's menus: which entries each shows in which state, that a
// picked entry only posts its choice to the account's own queue, and what
// each choice does once it arrives there; and the wake-up it can send.

#include "CEventArgFactoryImpl.h"
#include "CYolMenuInfo.h"
#include "MrimMessages.h"
#include "RecordingServicesManager.h"
#include "YolGuids.h"
#include "ZemMenus.h"
#include "ZemPlugin.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZemTest;

constexpr unsigned int kAccountKey = 77;

class MenusOwner final : public MZemMenusOwner {
public:
    bool MenuLoggedIn() const override { return loggedIn; }
    Protocols::Status MenuMarkedStatus() const override { return marked; }
    const CYolString& MenuLogin() const override { return login; }
    unsigned int MenuUnreadMail() const override { return unread; }
    bool MenuListAvailable() override { return listAvailable; }
    bool MenuContactKnown(unsigned int) const override { return known; }
    bool MenuAuthorizationPending(unsigned int) const override { return authPending; }
    unsigned char MenuListFlag(unsigned int, const char16_t* name) override {
        return std::u16string(name) == u"In visible list" ? visible : 0;
    }
    void MenuSetStatus(Protocols::Status status) override { done.push_back("status " + std::to_string(status)); }
    void MenuOpenInbox() override { done.push_back("inbox"); }
    void MenuWakeup(unsigned int contact) override { done.push_back("wakeup " + std::to_string(contact)); }
    void MenuRequestAuthorization(unsigned int contact, const CYolString& reason) override {
        done.push_back("auth " + std::to_string(contact) + " " + reason.ToUtf8());
    }
    void MenuChangeList(unsigned int contact, uint32_t mask, bool set) override {
        done.push_back("list " + std::to_string(contact) + " " + std::to_string(mask) + (set ? " set" : " clear"));
    }

    bool loggedIn = true;
    Protocols::Status marked = Protocols::Online;
    CYolString login = U("alice@mail.ru");
    unsigned int unread = 0;
    bool listAvailable = true;
    bool known = true;
    bool authPending = false;
    unsigned char visible = 0;
    std::vector<std::string> done;
};

// Stands for the reason dialog: remembers what it was offered and, when
// the user accepts, answers what the user wrote.
struct ReasonPrompt {
    static inline bool accepts = true;
    static inline std::vector<std::string> offered;
    static bool Ask(Services::CServicesManager*, CYolString& reason) {
        offered.push_back(reason.ToUtf8());
        if (accepts)
            reason = U("let me in");
        return accepts;
    }
};

class ZemMenusTest : public ::testing::Test {
protected:
    // The event-arg factory is registered so menu entries can build the arguments of what they
    // post. The prompt's static state is reset because it outlives each test.
    void SetUp() override {
        services.RegisterService(Protocols::EventArgFactoryGuid, &factory);
        ReasonPrompt::accepts = true;
        ReasonPrompt::offered.clear();
        ZemMenus::SetReasonPrompt(ReasonPrompt::Ask);
    }
    // Clears the prompt so no later test calls this fixture's Ask.
    void TearDown() override { ZemMenus::SetReasonPrompt(nullptr); }

    // Captions in order, "-" for a separator.
    static std::vector<std::string> Captions(const CYolMenuInfo& menu) {
        std::vector<std::string> out;
        // A separator has no caption, so it appears as "-". This keeps each index of the result
        // equal to its index in the menu, which the rows of the later tests rely on.
        for (int i = 0; i < menu.Count(); ++i)
            out.push_back(menu[i].kind == CYolMenuItemInfo::Separator ? "-" : menu[i].caption.GetLocalized().ToUtf8());
        return out;
    }
    // Picks entry `index` for `id` as the window thread does, checks that
    // only a post to the account's queue happened, then hands the posted
    // choice to the menus as the account's queue does.
    std::vector<std::string> Pick(const CYolMenuInfo& menu, int index, unsigned int id) {
        // The events recorded before this pick are counted, so that exactly one new post is
        // required from this Invoke.
        const size_t before = services.Events().size();
        EXPECT_TRUE(menu[index].Invoke(id));
        // Invoke succeeds while the owner's log stays empty. The entry itself runs no action; it
        // only posts.
        EXPECT_TRUE(owner.done.empty());
        std::vector<RecordedEvent> events = services.Events();
        EXPECT_EQ(events.size(), before + 1);
        // Stops here when the count is wrong, so events.back() is never read from an unexpected
        // list.
        if (events.size() != before + 1)
            return {};
        const RecordedEvent& posted = events.back();
        EXPECT_EQ(posted.client, kAccountKey);
        EXPECT_TRUE(posted.channel == ZemProtocolGuid);
        // The authorization entry posts its own event, with the contact as arg and the written
        // reason as extra. Any other entry must post kMenuEvent with the contact and a command
        // number, which go to Choose.
        if (posted.event == ZemMenus::kAuthRequestEvent && posted.Arg<unsigned int>() != nullptr &&
            posted.Extra<CYolString>() != nullptr) {
            menus.RequestAuthorization(*posted.Arg<unsigned int>(), *posted.Extra<CYolString>());
            return std::exchange(owner.done, {});
        }
        EXPECT_EQ(posted.event, ZemMenus::kMenuEvent);
        if (posted.Arg<unsigned int>() == nullptr || posted.Extra<unsigned int>() == nullptr)
            return {};
        menus.Choose(*posted.Arg<unsigned int>(), *posted.Extra<unsigned int>());
        return std::exchange(owner.done, {});
    }

    Protocols::CEventArgFactoryImpl factory;
    RecordingServicesManager services;
    MenusOwner owner;
    // menus is declared last, so owner and services, which it is built from, are initialised
    // before it.
    ZemMenus menus{owner, &services};
};

TEST_F(ZemMenusTest, ContactMenuShowsWhatTheStateAllows) {
    const struct {
        bool loggedIn, known, authPending;
        unsigned char visible;
        std::vector<std::string> captions;
    } rows[] = {
        {false, true, true, 0, {}},
        {true, true, true, 1,
         {"-", "Authorization request", "-", "Wakeup", "-", "Remove from vis. list", "Add to invis. list",
          "Add to ignore list"}},
        {true, true, false, 0,
         {"-", "Wakeup", "-", "Add to visible list", "Add to invis. list", "Add to ignore list"}},
        {true, false, true, 0, {"-", "Add to visible list", "Add to invis. list", "Add to ignore list"}},
    };
    for (const auto& row : rows) {
        // On failure this prints the row's four values run together, e.g. "1101".
        SCOPED_TRACE(testing::Message() << row.loggedIn << row.known << row.authPending << int(row.visible));
        owner.loggedIn = row.loggedIn;
        owner.known = row.known;
        owner.authPending = row.authPending;
        owner.visible = row.visible;
        CYolMenuInfo menu;
        menus.ContactMenu(kAccountKey, 42, menu);
        EXPECT_EQ(Captions(menu), row.captions);
    }
}

TEST_F(ZemMenusTest, ContactMenuEntriesPostTheirChoiceAndActOnTheAccountsQueue) {
    owner.authPending = true;
    owner.visible = 1;
    CYolMenuInfo menu;
    menus.ContactMenu(kAccountKey, 42, menu);
    const struct {
        int index;
        std::vector<std::string> done;
    } rows[] = {
        {1, {"auth 42 let me in"}}, {3, {"wakeup 42"}},       {5, {"list 42 8 clear"}},
        {6, {"list 42 4 set"}},    {7, {"list 42 16 set"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Pick(menu, row.index, 42), row.done);
    }
    // The session ended between showing the menu and the choice.
    owner.loggedIn = false;
    for (const auto& row : rows)
        EXPECT_TRUE(Pick(menu, row.index, 42).empty());
}

TEST_F(ZemMenusTest, TheAuthorizationRequestAsksForItsReasonAndACancelledOneSendsNothing) {
    owner.authPending = true;
    CYolMenuInfo menu;
    menus.ContactMenu(kAccountKey, 42, menu);
    ASSERT_EQ(Captions(menu).at(1), "Authorization request");
    // With the prompt declining, Invoke still returns true but posts nothing. The prompt was
    // offered the default reason text.
    ReasonPrompt::accepts = false;
    EXPECT_TRUE(menu[1].Invoke(42));
    EXPECT_TRUE(services.Events().empty());
    EXPECT_EQ(ReasonPrompt::offered, std::vector<std::string>{"Please authorize my request."});
    // The contact left the list while the user wrote the reason.
    ReasonPrompt::accepts = true;
    // Whether the contact is known is checked again when the posted request arrives. So an
    // accepted reason for a contact gone from the list does nothing.
    owner.known = false;
    EXPECT_TRUE(Pick(menu, 1, 42).empty());
}

TEST_F(ZemMenusTest, QuickMenuOffersTheWakeupOnlyToAKnownContactOfALiveSession) {
    const struct {
        bool loggedIn, listAvailable, known;
    } rows[] = {{true, true, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& row : rows) {
        owner.loggedIn = row.loggedIn;
        owner.listAvailable = row.listAvailable;
        owner.known = row.known;
        CYolMenuInfo menu;
        menus.QuickMenu(kAccountKey, 9, menu);
        // The wakeup is offered only when all three hold; any one of them false leaves the menu
        // empty.
        const bool offered = row.loggedIn && row.listAvailable && row.known;
        ASSERT_EQ(Captions(menu), offered ? std::vector<std::string>{"Wakeup"} : std::vector<std::string>{});
        if (offered) {
            EXPECT_EQ(Pick(menu, 0, 9), std::vector<std::string>{"wakeup 9"});
        }
    }
}

TEST_F(ZemMenusTest, StatusMenuMarksTheAccountsStatusAndSetsTheChosenOne) {
    // Builds the status menu with `status` as the marked one and returns the caption of the marked
    // entry, or "none" when none is marked. It stores that entry's index in `at` when one is
    // given; the last marked entry wins.
    const auto markedCaption = [&](Protocols::Status status, int* at = nullptr) {
        owner.marked = status;
        CYolMenuInfo menu;
        menus.StatusMenu(kAccountKey, menu);
        std::string caption = "none";
        for (int i = 0; i < menu.Count(); ++i)
            if (menu[i].marked) {
                caption = menu[i].caption.GetLocalized().ToUtf8();
                if (at != nullptr)
                    *at = i;
            }
        return caption;
    };
    // The menu is built while logged out, which shows that the status menu does not depend on the
    // session.
    owner.loggedIn = false;
    CYolMenuInfo menu;
    menus.StatusMenu(kAccountKey, menu);
    EXPECT_EQ(menu.title.GetLocalized().ToUtf8(), "Zem alice@mail.ru");
    const std::vector<std::string> captions = Captions(menu);
    // The menu has 16 entries, with separators at 5, 11 and 14 and Offline last.
    ASSERT_EQ(captions.size(), 16u);
    EXPECT_EQ(captions[5], "-");
    EXPECT_EQ(captions[11], "-");
    EXPECT_EQ(captions[14], "-");
    EXPECT_EQ(captions[15], "Offline");
    int marked = -1;
    // The index of the Away entry is kept so it can be picked below.
    EXPECT_EQ(markedCaption(Protocols::Away, &marked), "Away");
    // The network's one invisible status stands for invisible for all,
    // which a global choice sets on every account.
    EXPECT_EQ(markedCaption(Protocols::InvisibleForAll), "Invisible");
    // A status is chosen whether or not the account is connected.
    EXPECT_EQ(Pick(menu, marked, 0), std::vector<std::string>{"status 11"});
    EXPECT_EQ(Pick(menu, 15, 0), std::vector<std::string>{"status 0"});
}

TEST_F(ZemMenusTest, MailMenuCountsTheUnreadLettersAndOpensTheInbox) {
    owner.unread = 3;
    owner.loggedIn = false;
    CYolMenuInfo menu;
    menus.MailMenu(kAccountKey, menu);
    // The title counts the unread letters, e.g. 3 gives "3 unreaded msgs". Opening the inbox is
    // offered even while logged out.
    EXPECT_EQ(menu.title.GetLocalized().ToUtf8(), "3 unreaded msgs");
    EXPECT_EQ(Captions(menu), std::vector<std::string>{"Open Inbox"});
    EXPECT_EQ(Pick(menu, 0, 0), std::vector<std::string>{"inbox"});
}

TEST_F(ZemMenusTest, AChoiceThatCannotBePostedIsDropped) {
    // With this service gone, the post fails. Invoke still reports success, but no event is
    // recorded, so the choice is dropped.
    services.UnregisterService(0x10000001);
    CYolMenuInfo menu;
    menus.QuickMenu(kAccountKey, 9, menu);
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_TRUE(menu[0].Invoke(9));
    EXPECT_TRUE(services.Events().empty());
}

class ZemWakeup : public ::testing::Test {
protected:
    void SetUp() override {
        // One contact, bob, is loaded into the group Friends and reconciled into the list. Its id
        // is then looked up in the model.
        LoadList(list, ListBody({"Friends"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1}}));
        list.Reconcile();
        bob = model.Find("bob@mail.ru");
    }
    RecordingPacketSink sink;
    RecordingListModel model;
    CZemContactList list{model, [](const CYolString&) {}};
    ZemTyping typing{[](const CYolString&, bool) {}};
    bool loggedIn = true;
    // The first callback reads `loggedIn`, so a test can end the session by clearing it. The other
    // callbacks return fixed empty or zero values.
    MrimMessages messages{sink, list, model, typing,
                          {[this] { return loggedIn; }, [](int) { return CYolString(); }, [](int) { return 0; },
                           [] { return int64_t{0}; }, [] {}}};
    unsigned int bob = 0;
};

TEST_F(ZemWakeup, GoesAsARichMessageWithTheFixedRichPart) {
    // This value shows up as "05000000" in the third word of the expected header.
    sink.next = 5;
    messages.SendWakeup(bob);
    ASSERT_EQ(sink.packets.size(), 1u);
    const std::string& packet = sink.packets[0];
    const std::string rich = MrimMessages::WakeupRichPart();
    // The rich part must end in a zero byte; it is sent, terminator included, after a length
    // prefix.
    ASSERT_EQ(rich.back(), '\0');
    const std::string body = "80400000" "0b000000" + ToHex("bob@mail.ru") + "01000000" "20" +
                             ToHex(std::string(MrimBodyWriter().UL(static_cast<uint32_t>(rich.size())).Bytes())) +
                             ToHex(rich);
    // The 44-byte header holds four fixed words and the body length. That length is body.size()/2,
    // because the body string is hex with two digits per byte. The header ends with 24 zero bytes,
    // written as 48 zero digits.
    EXPECT_EQ(ToHex(packet.substr(0, 44)), "efbeadde" "13000100" "05000000" "08100000" +
                                             ToHex(MrimBodyWriter().UL(static_cast<uint32_t>(body.size() / 2)).Bytes()) +
                                             std::string(48, '0'));
    EXPECT_EQ(ToHex(packet.substr(44)), body);
}

TEST_F(ZemWakeup, NeedsALiveSessionAndAKnownContact) {
    // An id not in the list (bob + 1000) sends nothing, and neither does bob once the session is
    // down.
    messages.SendWakeup(bob + 1000);
    loggedIn = false;
    messages.SendWakeup(bob);
    EXPECT_TRUE(sink.packets.empty());
}

}  // namespace
