// The chat menu as it is built, and what its choices do.

#include "ControllerTestSupport.h"

namespace {

using mw_test::ControllerTest;
using Strings = std::vector<std::string>;

// Flattens a menu into its captions, with each separator as "-". A test can then compare the whole
// layout with one vector.
Strings Captions(const CYolMenuInfo& menu) {
    Strings out;
    for (int i = 0; i < menu.Count(); ++i) {
        CYolString text;
        menu[i].caption.GetLocalized(text);
        out.push_back(menu[i].kind == CYolMenuItemInfo::Separator ? "-" : text.ToUtf8());
    }
    return out;
}

// Returns a pointer into menu to the first item whose localized caption equals caption, or nullptr
// when none does.
const CYolMenuItemInfo* Find(const CYolMenuInfo& menu, const std::string& caption) {
    for (int i = 0; i < menu.Count(); ++i) {
        CYolString text;
        menu[i].caption.GetLocalized(text);
        if (text.ToUtf8() == caption)
            return &menu[i];
    }
    return nullptr;
}

// Builds what choosing the item would yield, with its command and context. The callback keeps its
// default.
UI::CYolWMUI_Menu::TResult Choice(const CYolMenuItemInfo& item) {
    UI::CYolWMUI_Menu::TResult result;
    result.commandId = item.commandId;
    result.context = item.context;
    return result;
}

class ChatMenu : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Open(7);
        controller->Show(true);
        // Discards the owner calls made while opening tab 7, so each test sees only the calls it
        // causes.
        owner.Take();
    }
};

TEST_F(ChatMenu, HoldsTheOwnersEntriesThenTheWindowsOwn) {
    owner.ownEntries = {"Ask for authorization"};
    CYolMenuInfo menu;
    controller->BuildMenu(menu);
    // Building the menu first asks the owner to fill entries for tab 7. The owner's entries then
    // come ahead of a separator and the window's own items.
    EXPECT_EQ(owner.Take(), Strings{"fill 7"});
    EXPECT_EQ(Captions(menu), (Strings{"Ask for authorization", "-", "Send", "Smilies", "Send file", "Reply", "-",
                                       "Contact details", "Message history", "-", "Settings", "-", "Close tab",
                                       "Close"}));
    const CYolMenuItemInfo* settings = Find(menu, "Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(Captions(*settings->subMenu), (Strings{"History", "Editor", "Smilies", "Replies", "Controlling"}));
}

TEST_F(ChatMenu, RepliesAndSubContactsShapeIt) {
    struct Case {
        int replies;
        std::vector<unsigned int> subs;
        bool reply;
        bool detailsIsSubMenu;
        unsigned int detailsContext;
    };
    // No replies and no sub-contacts: no Reply, and details act on the tab's 7. One sub-contact:
    // details act on 21. Two: details become a submenu with one entry per contact, and the item's
    // own context is 0.
    const Case cases[] = {
        {0, {}, false, false, 7},
        {3, {21}, true, false, 21},
        {3, {21, 22}, true, true, 0},
    };
    for (const Case& c : cases) {
        // Settings outlive each round, so the replies are rebuilt for every case.
        controller->Settings().replies.Clear();
        for (int i = 0; i < c.replies; ++i)
            controller->Settings().replies.Add(CYolString(u"r"));
        owner.subContacts = c.subs;
        CYolMenuInfo menu;
        controller->BuildMenu(menu);
        EXPECT_EQ(Find(menu, "Reply") != nullptr, c.reply);
        const CYolMenuItemInfo* details = Find(menu, "Contact details");
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->subMenu != nullptr, c.detailsIsSubMenu);
        if (details->subMenu != nullptr) {
            ASSERT_EQ(details->subMenu->Count(), 2);
            EXPECT_EQ(YolMenuContextValue((*details->subMenu)[1].context), 22u);
            // The second entry stands for contact 22, and choosing it asks the owner for that
            // contact's details.
            controller->OnMenuChoice(Choice((*details->subMenu)[1]));
            EXPECT_EQ(owner.Take(), Strings{"details 22"});
        } else {
            EXPECT_EQ(YolMenuContextValue(details->context), c.detailsContext);
        }
    }
}

TEST_F(ChatMenu, AReplyIsInsertedAndSentAtOnceWhenSet) {
    // Typing notices are off so that owner.Take() holds only sends.
    controller->Settings().typingNotify = false;
    controller->Settings().replies.Clear();
    controller->Settings().replies.Add(CYolString(u"Hi"));
    controller->Settings().replies.Add(CYolString(u"Bye"));
    struct Case {
        bool immediately;
        Strings calls;
        const char16_t* left;
    };
    // Choosing "Bye", the second reply: when not immediate, it is put into the editor and nothing
    // is sent. When immediate, it goes as "send 7 Bye" and the editor is left empty.
    const Case cases[] = {{false, {}, u"Bye"}, {true, {"send 7 Bye"}, u""}};
    for (const Case& c : cases) {
        controller->Settings().sendRepliesImmediately = c.immediately;
        CYolMenuInfo menu;
        controller->BuildMenu(menu);
        const CYolMenuItemInfo* reply = Find(menu, "Reply");
        ASSERT_NE(reply, nullptr);
        controller->OnMenuChoice(Choice((*reply->subMenu)[1]));
        EXPECT_EQ(owner.Take(), c.calls);
        CYolString left;
        controller->Pane(7)->GetText(left);
        EXPECT_EQ(left, CYolString(c.left));
        // Empties the editor so the next case starts clean.
        SetWindowText(controller->Pane(7)->Editor(), u"");
    }
}

// A meta-contact's chat acts through one of its contacts: the owner's
// entries are made for that contact and act on it.
TEST_F(ChatMenu, TheOwnersEntriesAreMadeForAndActOnTheContactTheTabActsThrough) {
    // A captureless lambda can only reach statics, which is why the result is recorded here.
    static unsigned int calledWith = 0;
    owner.ownEntries = {"Wakeup"};
    // 7 is the tab itself, and 21 is a contact the tab acts through.
    for (unsigned int acting : {7u, 21u}) {
        SCOPED_TRACE(acting);
        owner.actingContact = acting;
        CYolMenuInfo menu;
        controller->BuildMenu(menu);
        EXPECT_EQ(owner.Take(), Strings{"fill " + std::to_string(acting)});
        UI::CYolWMUI_Menu::TResult result;
        result.callback = [](unsigned int id, void*) {
            calledWith = id;
            return 0;
        };
        calledWith = 0;
        // The result carries only a callback, which the controller calls with the acting contact's
        // id.
        controller->OnMenuChoice(result);
        EXPECT_EQ(calledWith, acting);
    }
}

TEST_F(ChatMenu, AnOwnersEntryRunsItsCallbackWithTheTab) {
    static unsigned int calledWith = 0;
    UI::CYolWMUI_Menu::TResult result;
    result.callback = [](unsigned int id, void*) {
        calledWith = id;
        return 0;
    };
    controller->OnMenuChoice(result);
    EXPECT_EQ(calledWith, 7u);
    // A default result has neither a command nor a callback, and it must lead to no owner call.
    controller->OnMenuChoice(UI::CYolWMUI_Menu::TResult());
    EXPECT_EQ(owner.Take(), Strings{}) << "nothing chosen, nothing done";
}

} // namespace
