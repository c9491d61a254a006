// The privacy mode: where it is kept, when the server hears of it, how
// the invisible statuses follow it and the mode the user chose comes back
// after them, and who may see the account.

#include "RuvListTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace RuvTest;

class RuvPrivacyRules : public ::testing::Test {
protected:
    void SetUp() override {
        rig.Receive(ListFrame({{"G", 7, 0, 1, {}},
                               {"100300", 7, 1, 0, {}},
                               {"100301", 7, 2, 0, {}},
                               {"100300", 0, 3, 2, {}},
                               {"100301", 0, 4, 3, {}},
                               {"100302", 0, 5, 0, {}}}));
        rig.sink.Take();
    }
    RuvPrivacy& Privacy() { return rig.session.privacy; }
    const CRuvListItem* Buddy(const char16_t* name) { return rig.session.list.FindBuddy(CYolString(name)); }
    SessionRig rig;
};

TEST_F(RuvPrivacyRules, TheModeGoesToTheServerWhenItChangesOrIsForced) {
    Privacy().SetMode(3, false);
    // No visibility item yet: one is made with the first free id and added.
    EXPECT_EQ(rig.Sent(), (std::vector<std::string>{"13/08"}));
    const CRuvListItem* item = rig.session.list.FindVisibility();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemId, 1024u);
    EXPECT_EQ(Hex(*item->tlvs.Find(RuvPrivacy::kModeTlv)), "03");
    EXPECT_EQ(Hex(*item->tlvs.Find(RuvPrivacy::kMaskTlv)), "ffffffff");
    Privacy().SetMode(3, false);
    EXPECT_TRUE(rig.Sent().empty());
    Privacy().SetMode(3, true);
    EXPECT_EQ(rig.Sent(), (std::vector<std::string>{"13/09"}));
    // Offline the item changes and nothing is sent.
    rig.status = 0;
    Privacy().SetMode(5, false);
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_EQ(Hex(*item->tlvs.Find(RuvPrivacy::kModeTlv)), "05");
}

TEST_F(RuvPrivacyRules, InvisibleStatusesFollowTheMode) {
    const struct {
        int status;
        uint8_t mode;
        int after;
    } cases[] = {{3, 2, 4}, {4, 1, 3}, {4, 2, 4}, {2, 2, 2}, {3, 5, 3}};
    for (const auto& c : cases) {
        rig.status = c.status;
        Privacy().SetMode(c.mode, false);
        EXPECT_EQ(rig.status, c.after) << c.status << " " << int(c.mode);
    }
}

// An invisible status hides the account through the mode it brings; once
// it ends, the mode the user chose in the privacy menu is back, so that
// buddies see the status the account shows. A choice made while invisible
// lasts as long as the invisible status. With auto-switch on, every status
// brings its own mode.
TEST_F(RuvPrivacyRules, LeavingAnInvisibleStatusBringsBackTheChosenMode) {
    const auto status = [&](int value, bool autoSwitch = false) {
        rig.status = value;
        Privacy().FollowStatus(value, value, autoSwitch, true);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        int written;  // the mode the server is sent, -1 for none
        int shown;    // the status the account shows after
        int kept;     // the mode kept as the user's choice
    } steps[] = {
        {"the user chooses visible only for the contact list", [&] { Privacy().Choose(5); }, 5, 2, 5},
        {"invisible", [&] { status(3); }, 3, 3, 5},
        {"invisible for all", [&] { status(4); }, 2, 4, 5},
        {"visible for all chosen while invisible", [&] { Privacy().Choose(1); }, 1, 3, 5},
        {"online", [&] { status(2); }, 5, 2, 5},
        {"away", [&] { status(11); }, -1, 11, 5},
        {"not available with auto-switch", [&] { status(12, true); }, 4, 12, 5},
        {"invisible with auto-switch", [&] { status(3, true); }, 3, 3, 5},
        {"online without it", [&] { status(2); }, 5, 2, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const CRuvListItem* item = rig.session.list.FindVisibility();
        ASSERT_NE(item, nullptr);
        if (step.written < 0) {
            EXPECT_TRUE(rig.Sent().empty());
        } else {
            EXPECT_EQ(rig.Sent().size(), 1u);
            EXPECT_EQ(Hex(*item->tlvs.Find(RuvPrivacy::kModeTlv)), "0" + std::to_string(step.written));
        }
        EXPECT_EQ(rig.status, step.shown);
        EXPECT_EQ(rig.chosenMode, step.kept);
    }
}

// With no choice kept yet (an account from before the choice was kept),
// the mode the account had when it went invisible is taken for it; one
// that never had a mode has the one its activation gives. The choice comes
// from the settings, not from the server's record, which holds what the
// invisible status wrote: online after a restart while invisible, confirmed
// before the session's list came, brings it back with the activation.
TEST_F(RuvPrivacyRules, TheModeBeforeInvisibleIsTheChoiceWhenNoneIsKept) {
    const struct {
        const char* what;
        bool listFirst;  // the session's list, holding visible for all, came before the status
        int kept;
    } cases[] = {{"the server's record said visible for all", true, 1}, {"no mode known yet", false, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionRig before;
        if (c.listFirst) {
            before.Receive(ListFrame({{"", 0, 9, 4, Tlv(0x00CA, "\x01")}}));
            before.session.Activated();
        }
        before.status = 3;
        before.session.privacy.FollowStatus(3, 3, false, c.listFirst);
        EXPECT_EQ(before.chosenMode, c.kept);

        SessionRig restarted;
        restarted.chosenMode = before.chosenMode;
        restarted.session.privacy.FollowStatus(2, 2, false, false);
        EXPECT_TRUE(restarted.Sent().empty());
        restarted.Receive(ListFrame({{"", 0, 9, 4, Tlv(0x00CA, "\x03")}}));
        restarted.session.Activated();
        EXPECT_EQ(restarted.Sent(), (std::vector<std::string>{"13/09"}));
        EXPECT_EQ(Hex(*restarted.session.list.FindVisibility()->tlvs.Find(RuvPrivacy::kModeTlv)),
                  "0" + std::to_string(c.kept));
    }
}

TEST_F(RuvPrivacyRules, WhoMaySeeTheAccount) {
    const CRuvListItem* visible = Buddy(u"100300");
    const CRuvListItem* invisible = Buddy(u"100301");
    const CRuvListItem* outside = Buddy(u"100302");
    const struct {
        uint8_t mode;
        bool visible;
        bool invisible;
        bool outside;
    } cases[] = {
        {1, true, true, true},   {2, false, false, false}, {3, true, false, false},
        {4, true, false, false}, {5, true, true, false},   {0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Privacy().SetMode(c.mode, false);
        EXPECT_EQ(Privacy().IsVisibleTo(visible), c.visible);
        EXPECT_EQ(Privacy().IsVisibleTo(invisible), c.invisible);
        EXPECT_EQ(Privacy().IsVisibleTo(outside), c.outside);
        EXPECT_FALSE(Privacy().IsVisibleTo(nullptr));
    }
}

TEST_F(RuvPrivacyRules, ActivationTakesTheStoredModeAndALaterListResendsIt) {
    rig.Receive(ListFrame({{"", 0, 9, 4, Tlv(0x00CA, "\x03")}}));
    rig.session.Activated();
    EXPECT_EQ(Privacy().Mode(), 3u);
    EXPECT_EQ(rig.Sent(), (std::vector<std::string>{"13/09"}));
    // Once the session runs, every complete list sends the mode again.
    rig.established = true;
    rig.Receive(ListFrame({{"", 0, 9, 4, Tlv(0x00CA, "\x03")}}));
    EXPECT_EQ(rig.Sent(), (std::vector<std::string>{"13/09"}));
}

}  // namespace
