// The main menu as each preference shows it, what each choice does, the
// account sub-menus of real XMPP accounts, and the extended-status menu.

#include "AppTestPluginSupport.h"
#include "CProtocolsManagerImpl.h"
#include "CYolDatabaseImpl.h"
#include "CYolWMUI_Tools.h"
#include "CContactList.h"
#include "CContactListImpl.h"
#include "CYol_CLEnvironment.h"
#include "CYol_CLItemKinds.h"
#include "CYol_CLRootItem.h"
#include "CoreServices.h"
#include "Shell/ShellMenuBar.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowKeys.h"
#include "YolGuids.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace AppTest;

// One entry as the menu shows it: caption, images, command id; sub-menus
// with their entries in brackets.
std::string Describe(const CYolMenuInfo& menu) {
    // Builds the string recursively. Entries are joined by "; ", a separator shows as "-", and any
    // other entry shows as caption, images and command id, with " *" when marked and its sub-menu
    // in brackets. For example, a marked "Sound on" with image 81 and id 12 gives "Sound on {81}
    // 12 *".
    std::string out;
    for (int i = 0; i < menu.Count(); ++i) {
        const CYolMenuItemInfo& item = menu[i];
        // The joiner goes before every entry but the first, so the result never starts or ends
        // with "; ".
        if (!out.empty())
            out += "; ";
        if (item.kind == CYolMenuItemInfo::Separator) {
            out += "-";
            continue;
        }
        out += item.caption.GetLocalized().ToUtf8() + " " + Icons(item.images) + " " + std::to_string(item.commandId);
        if (item.marked)
            out += " *";
        // The recursion nests as deep as the menu does, and each level is joined in the same way.
        if (item.subMenu != nullptr)
            out += " [" + Describe(*item.subMenu) + "]";
    }
    return out;
}

// The Preferences entry is command 13, and each of its pages is numbered 0 to 9 in order. A page's
// command id is the page number that RunPreferences reports in the choices test.
const char* const kPagesMenu =
    "Preferences {75} 13 [General {74} 0; Contact list {54} 1; Events {55} 2; Alerts {57} 3; Interface {58} 4; "
    "History {39} 5; Anti-spam {56} 6; Hardware {59} 7; Connection {61} 8; Accounts {60} 9]";

class AppMenus : public AppFixture {};

TEST_F(AppMenus, MainMenuFollowsThePreferences) {
    Start();
    struct Case {
        bool onlyOnline;
        unsigned int mode;
        unsigned int sound;
        const char* toggles;
    };
    // Each toggle caption offers the state the preference does not have: onlyOnline false shows
    // "Hide offline contacts", mode 1 shows "Simple mode", and sound 1 shows "Sound off".
    const Case cases[] = {
        {false, 1, 1, "Hide offline contacts {80} 10; Simple mode {77} 11; Sound off {82} 12"},
        {true, 0, 0, "Show offline contacts {79} 10; Group mode {78} 11; Sound on {81} 12"},
    };
    for (const Case& c : cases) {
        // The preferences are written straight into the application and the menu is rebuilt on
        // each round, so the captions come from the values at build time.
        app->Prefs().CLOnlyOnline = c.onlyOnline;
        app->Prefs().CLMode = c.mode;
        app->Prefs().AlertSoundOn = c.sound;
        CYolMenuInfo menu;
        app->BuildMainMenu(menu);
        // Without accounts there are no account sub-menus at all.
        EXPECT_EQ(Describe(menu), std::string("File transfers {76} 14; -; ") + c.toggles + "; " + kPagesMenu +
                                      "; -; Quit Yol {73} 15");
    }
}

TEST_F(AppMenus, ChoicesToggleTheirPreferencesAndOpenTheirParts) {
    Start();
    const bool onlyOnline = app->Prefs().CLOnlyOnline;
    // NE rather than a fixed value, so the flip is checked whatever value the start left.
    app->OnMainMenuChoice(10);
    EXPECT_NE(app->Prefs().CLOnlyOnline, onlyOnline);
    // CLMeta is zeroed so the mode toggle moves the root between the flat and grouped views;
    // otherwise the start shows groupedMeta, as the rows test asserts.
    app->Prefs().CLMeta = 0;
    app->Prefs().CLMode = 1;
    app->OnMainMenuChoice(11);
    EXPECT_EQ(app->Prefs().CLMode, 0u);
    EXPECT_EQ(app->ContactList()->Root(), app->Views()->flat);
    app->OnMainMenuChoice(11);
    EXPECT_EQ(app->ContactList()->Root(), app->Views()->grouped);
    const unsigned int sound = app->Prefs().AlertSoundOn;
    app->OnMainMenuChoice(12);
    EXPECT_NE(app->Prefs().AlertSoundOn, sound);

    // With the record cleared, ten page choices are expected, giving "RunPreferences 0" through
    // "RunPreferences 9", then one "Show 1" for command 14, File transfers, and nothing else.
    ports.calls.clear();
    for (int page = 0; page <= 9; ++page)
        app->OnMainMenuChoice(page);
    app->OnMainMenuChoice(14);
    std::vector<std::string> expected;
    for (int page = 0; page <= 9; ++page)
        expected.push_back("RunPreferences " + std::to_string(page));
    expected.push_back("Show 1");
    EXPECT_EQ(ports.calls, expected);

    HWND window = app->GetWindow();
    // Command 15 is Quit Yol, and the window is already gone when the call returns.
    app->OnMainMenuChoice(15);
    EXPECT_FALSE(IsWindow(window));
}

// The name dialog of a row's menu choice runs while the control keeps the
// rows; the soft keys relabelled meanwhile (the list's choice had moved
// just before the menu) name the chosen row rather than wait for the rows
// forever.
TEST_F(AppMenus, SoftKeysRelabelledWhileARowsDialogIsUpNameTheRow) {
    Start();
    CL::CContactList* model = CL::CYol_CLEnvironment::Model();
    ASSERT_NE(model, nullptr);
    const unsigned int close = model->AddMetaGroup(CYolString(u"Close"), 0, true);
    CL::CYol_CLRootItem* views = app->Views();
    ASSERT_EQ(app->ContactList()->Root(), views->groupedMeta);
    CL::CYol_CLItem* row = nullptr;
    // The view rows appear asynchronously, so this polls. Each poll walks the groupedMeta children
    // under the views lock and looks for the metagroup whose modelId is the group just added.
    ASSERT_TRUE(PumpUntil([&] {
        auto held = views->Lock();
        for (CL::CYol_CLItem* item = views->groupedMeta->FirstChild(); item != nullptr; item = item->next)
            if (auto* group = dynamic_cast<CL::CYol_CLMetagroupItem*>(item);
                group != nullptr && group->modelId == close)
                row = item;
        return row != nullptr;
    }));
    {
        // The lock is held only to set the selection and is released at the block's end, before
        // any key is injected.
        auto held = views->Lock();
        app->ContactList()->SetSelection(row, true);
    }
    std::string caption;
    // whileNaming runs while the name dialog is up. It relabels the soft keys, then keeps the
    // right key's caption for the check at the end.
    ports.whileNaming = [&] {
        SendToApp(UI::AppMsg::RelabelSoftKeys, 0, 0);
        caption = CYolString(Platform::MenuBarButtonText(app->GetMenuBar(), 1).c_str()).ToUtf8();
    };
    // Open groups, Close groups, Create new group, Rename group.
    for (int i = 0; i < 4; ++i)
        Platform::InjectKey(VK_DOWN);
    Platform::InjectKey(VK_RETURN);
    // The hold on the row opens its menu.
    POINT at{};
    {
        auto held = views->Lock();
        // The row's centre is taken under the lock. For example, a row spanning 0..240 across and
        // 40..68 down gives (120, 54), which is then turned into screen coordinates, as
        // WM_CONTEXTMENU carries.
        const RECT place = app->ContactList()->RowRect(*row);
        at = POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    }
    ClientToScreen(app->ContactList()->GetWindow(), &at);
    // SendMessage returns only after the menu and the name dialog have run, so the caption is
    // already filled when it returns.
    SendMessage(app->ContactList()->GetWindow(), WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
    // "RunName group" shows the rename dialog ran, and the caption "Group" shows the right key
    // named the selected row.
    EXPECT_NE(std::find(ports.calls.begin(), ports.calls.end(), "RunName group"), ports.calls.end());
    EXPECT_EQ(caption, "Group");
}

// What a kill would leave: the settings file as it is on disk now.
class AppPreferencesOnDisk : public AppFixture {
protected:
    // Each call opens a fresh database on the settings file, apart from the application's copy, so
    // it reads only what is on disk at that moment.
    std::unique_ptr<Database::CYolDatabaseImpl> OnDisk() const {
        return std::make_unique<Database::CYolDatabaseImpl>(nullptr, W(PathOf("settings.yol")));
    }
    unsigned char StoredByte(const char16_t* key) const {
        // If the key is absent, the value stays 0xEE rather than reading as a likely 0.
        unsigned char value = 0xEE;
        OnDisk()->GetByte(PreferencesGuid, CYolString(key), value);
        return value;
    }
};

TEST_F(AppPreferencesOnDisk, EveryMenuToggleIsOnDiskAtOnce) {
    Start();
    const struct {
        int command;
        const char16_t* key;
    } toggles[] = {{10, u"CLOnlyOnline"}, {11, u"CLMode"}, {12, u"AlertSoundOn"}};
    for (const auto& toggle : toggles) {
        SCOPED_TRACE(CYolString(toggle.key).ToUtf8());
        // Two rounds per toggle check both directions. After each choice, the stored byte must
        // already equal the new preference, with no shutdown in between.
        for (int round = 0; round < 2; ++round) {
            app->OnMainMenuChoice(toggle.command);
            const UI::TYolWMPrefs& prefs = app->Prefs();
            // Picks the preference that belongs to the command: 10 is CLOnlyOnline, 11 is CLMode,
            // and anything else is AlertSoundOn.
            const unsigned int now = toggle.command == 10 ? prefs.CLOnlyOnline
                                     : toggle.command == 11 ? prefs.CLMode
                                                            : prefs.AlertSoundOn;
            EXPECT_EQ(StoredByte(toggle.key), now);
        }
    }
}

TEST_F(AppPreferencesOnDisk, WhatThePreferencesDialogChangedIsOnDiskWhenItCloses) {
    Start();
    // The callback edits the preferences as the dialog would. Command 4 opens the Interface page,
    // after which the three edits are read back from disk.
    ports.preferencesDialog = [](UI::TYolWMPrefs& prefs) {
        prefs.Lang = CYolString(u"Russian");
        prefs.Colors[0] = 0x123456;
        prefs.HistSaveNotInList = false;
    };
    app->OnMainMenuChoice(4);
    auto disk = OnDisk();
    CYolString lang;
    ASSERT_TRUE(disk->GetString(PreferencesGuid, CYolString(u"Lang"), lang));
    EXPECT_EQ(lang.ToUtf8(), "Russian");
    // The colour is checked through a freshly loaded preferences object, and HistSaveNotInList as
    // its raw stored byte.
    UI::TYolWMPrefs loaded;
    loaded.Load(&services);
    EXPECT_EQ(loaded.Colors[0], 0x123456u);
    EXPECT_EQ(StoredByte(u"HistSaveNotInList"), 0);
}

class AppFirstStart : public AppPreferencesOnDisk {
protected:
    void SetUp() override {
        AppPreferencesOnDisk::SetUp();
        // The asker is installed before Start, so the first start takes "Russian". TearDown
        // removes it before the base class tears down, so no later test gets it.
        UI::TYolWMPrefs::SetLanguageAsker([] { return CYolString(u"Russian"); });
    }
    void TearDown() override {
        UI::TYolWMPrefs::SetLanguageAsker(nullptr);
        AppPreferencesOnDisk::TearDown();
    }
};

TEST_F(AppFirstStart, TheLanguageAskedForIsOnDiskAtOnce) {
    Start();
    CYolString lang;
    // Lang must be on disk right after Start, with no quit in between.
    ASSERT_TRUE(OnDisk()->GetString(PreferencesGuid, CYolString(u"Lang"), lang));
    EXPECT_EQ(lang.ToUtf8(), "Russian");
}

TEST_F(AppMenus, ExtendedStatusMenuMarksTheCurrentOneAndAChoiceNeedsTheDialog) {
    Start();
    CYolMenuInfo menu;
    app->BuildStatusMenu(0, 1, menu);
    // The menu has 36 entries, whose command ids equal their index (entry 35 has id 35). Entry 0
    // is marked while the status id is 0.
    ASSERT_EQ(menu.Count(), 36);
    EXPECT_TRUE(menu[0].marked);
    EXPECT_EQ(Icons(menu[35].images), "{121}");
    EXPECT_EQ(menu[35].commandId, 35);

    // A refused dialog leaves the status at 0. Accepting with the text "Coding" sets 5, and the
    // rebuilt menu moves the mark from entry 0 to entry 5.
    ports.dialogsAccept = false;
    app->OnStatusMenuChoice(0, 1, nullptr, 5);
    EXPECT_EQ(Core::g_protocolsManager->GetXStatusId(), 0u);
    ports.dialogsAccept = true;
    ports.answerText = CYolString(u"Coding");
    app->OnStatusMenuChoice(0, 1, nullptr, 5);
    EXPECT_EQ(Core::g_protocolsManager->GetXStatusId(), 5u);
    CYolMenuInfo again;
    app->BuildStatusMenu(0, 1, again);
    EXPECT_TRUE(again[5].marked);
    EXPECT_FALSE(again[0].marked);
    app->OnStatusMenuChoice(0, 1, nullptr, 0);
    EXPECT_EQ(Core::g_protocolsManager->GetXStatusId(), 0u);
    // Two RunXStatus runs are recorded, the refused one and the accepted one, so choosing 0 resets
    // the status without a dialog.
    EXPECT_EQ(ports.Starting("RunXStatus").size(), 2u);
}

// Two XMPP accounts of the real plug-in; the second has no login.
using AppAccountMenus = AppXmppFixture;

TEST_F(AppAccountMenus, AccountsWithALoginGetTheirOwnEntriesNumberedByIndex) {
    Start();
    unsigned int first = AddXmppAccount("alice@localhost");
    unsigned int second = AddXmppAccount("bob@localhost");
    AddXmppAccount(nullptr);
    // The menu is built only after the second account's login can be read back.
    ASSERT_TRUE(PumpUntil([&] {
        CYolString login;
        Core::g_protocolsManager->GetAccountLogin(login, second, false);
        return !login.IsEmpty();
    }));
    CYolMenuInfo menu;
    app->BuildMainMenu(menu);
    std::string shown = Describe(menu);
    // a = 3 accounts: find users 18 + i, own details 21 + i, add contact 25 + i.
    Protocols::ProtocolRecord protocol;
    // Both accounts use the same plug-in, so the first account's protocol image serves for every
    // entry.
    Core::g_protocolsManager->GetAccountProtocolInfo(protocol, first);
    std::string icon = "{" + std::to_string(protocol.imageId) + "}";
    // The account part ends where File transfers begins. The login-less third account gets no
    // entries, but it still counts: with a = 3, the ids start at 18, 18 + a = 21 and 19 + 2a = 25.
    EXPECT_EQ(shown.substr(0, shown.find("; File transfers")),
              "Add/find users {84} 17 [alice@localhost " + icon + " 18; bob@localhost " + icon + " 19]; " +
                  "My details {83} 16 [alice@localhost " + icon + " 21; bob@localhost " + icon + " 22]; " +
                  "Add contact {18} 18 [alice@localhost " + icon + " 25; bob@localhost " + icon + " 26]");
    ports.calls.clear();
    // Choice 19 is find users on index 1, which is the second account; choice 21 is details on
    // index 0, which is the first.
    app->OnMainMenuChoice(19);
    app->OnMainMenuChoice(21);
    EXPECT_EQ(ports.calls, (std::vector<std::string>{"RunFindUser " + std::to_string(second),
                                                     "RunUserDetails " + std::to_string(first)}));
    // Adding a contact needs the account online.
    ports.calls.clear();
    // Choice 26 is add contact for the offline second account: only the warning is shown, with no
    // dialog.
    app->OnMainMenuChoice(26);
    EXPECT_EQ(ports.calls, std::vector<std::string>{"Warning To add a contact please log into account first"});
}

// Adding a contact on an account on line with a group to put it in: the
// account is the protocols manager's test plug-in, answering as scripted.
class AppAddContact : public AppOnTestPlugin {
protected:
    // What the account was asked to add: "login name group" each.
    std::vector<std::string> Additions() {
        std::vector<std::string> added;
        // Keeps only the AddContact events. The argument holds the login and name pair, and the
        // extra holds the group id.
        for (const TestPlugin::Received& r : control->EventsOf(account))
            if (r.event == Protocols::AccountCommand::AddContact) {
                using Pair = CYolPair<CYolString, CYolString>;
                const Pair& pair = static_cast<Services::CEventArg_Data<Pair>*>(r.arg)->data;
                added.push_back(pair.first.ToUtf8() + " " + pair.second.ToUtf8() + " " +
                                std::to_string(static_cast<Services::CEventArg_Data<unsigned int>*>(r.extra)->data));
            }
        return added;
    }
};

TEST_F(AppAddContact, WhatTheAccountsListHoldsAlreadyIsToldAndAStrangerFillsTheDialog) {
    // A fatal failure inside StartOnLine ends the test here.
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    ports.dialogsAccept = true;
    const int count = Core::g_protocolsManager->GetAccountCount();
    // Main menu, Add contact, the account: the dialog's login is taken.
    ports.answerText = CYolString(u"bob@test");
    ports.calls.clear();
    control->SetAnswer(Protocols::AccountCommand::AddContact, Protocols::AddContactAnswer::AlreadyListed);
    // 18 + 1 + 2 * count is the first account's add-contact entry; with one account that is 21.
    // The dialog's text is used as both login and name, and the AlreadyListed answer brings the
    // warning.
    app->OnMainMenuChoice(18 + 1 + 2 * count);
    EXPECT_EQ(Additions(), std::vector<std::string>{"bob@test bob@test " + std::to_string(group)});
    EXPECT_EQ(ports.calls.back(), "Warning This contact is already in the account's list");
    // A contact the list shows outside groups: its login and name fill the
    // dialog, and an account that takes it says nothing.
    const unsigned int stranger = Core::g_contactList->FindOrAddTempContact(account, CYolString(u"carol@test"));
    Core::g_contactList->SetItemString(stranger, CYolString(u"CL Alias"), CYolString(u"Carol"));
    control->SetAnswer(Protocols::AccountCommand::AddContact, Protocols::AddContactAnswer::Taken);
    control->Clear();
    ports.calls.clear();
    ports.answerText = CYolString();
    ports.keepsGivenContact = true;
    app->ContactList()->AddContactToGroup(account, stranger);
    EXPECT_EQ(Additions(), std::vector<std::string>{"carol@test Carol " + std::to_string(group)});
    EXPECT_EQ(ports.calls, std::vector<std::string>{"RunAddContact carol@test Carol"});
}

}  // namespace
