// The preferences dialog run for real on the headless screen: which pane
// opens, what each pane loads and saves and which groups it announces, the
// enable rules, the fields it refuses (the dialog stays open on them), and
// the connection and accounts panes over their services.

#include "DialogsTestSupport.h"
#include "PrefsTestSupport.h"
#include "SecretFieldSupport.h"

#include "CYolPath.h"
#include "CYolWMUI_PrefsAccountsPan.h"
#include "CYolWMUI_PrefsDlg.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "DialogListView.h"
#include "TestSupport.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowInput.h"
#include "WindowSystem/WindowKeys.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

using namespace dialogs_test;
using UI::CYolWMUI_BigDlg;
using UI::CYolWMUI_PrefsDlg;

namespace {

// Runs the real preferences dialog modally on the headless screen against a prefs record, an
// observer list and a recording host. A script acts inside the dialog and then presses OK or
// Cancel, which the tests expect to end it with 1 and 2. Afterwards the tests read what the dialog
// wrote into prefs, which groups the observer heard, and what the host was told about sockets,
// antispam texts and accounts. Helpers reach a pane by its index in Pane, and Flip and Choose act
// like a user by setting a control and then sending the notification the pane listens for. SetUp
// points the application folder at the temp folder, so files put there, such as smiley packs, are
// found.
enum Pane : int { General, ContactList, Events, Alerts, Interface, History, Antispam, Hardware, Connection, Accounts };

using Dialog = Scripted<CYolWMUI_PrefsDlg>;

// Each test gets a temp folder as well as the dialog test windows.
class PrefsDialog : public DialogTest, public TempFolder {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        CYolPath::SetAppDir(W(Root()));
        // The observer is registered for every test, so each Run reports the groups it announces
        // into observer.types.
        observers.Add(&observer);
    }
    void TearDown() override
    {
        CYolPath::SetAppDir(CYolString());
        DialogTest::TearDown();
    }

    // Runs the dialog on `first` with the script; answers its result.
    std::intptr_t Run(int first, const std::function<void(Dialog&)>& script)
    {
        // A fresh dialog per call over the same prefs, observers and host, so what one Run saves
        // is what the next one loads unless the test resets it.
        Dialog dialog(prefs, observers, first, host);
        dialog.script = script;
        // Calls the settings-controller base's Run by name, with the test parent window; its
        // return is the dialog's end result.
        return dialog.CYolWMUI_SettingsControllerDlg::Run(parent);
    }
    // Control ids are looked up inside the pane's own window, so the same id means different
    // controls on different panes (1027 is on both Alerts and Hardware).
    static HWND PaneOf(Dialog& d, int pane) { return d.GetTab(pane)->pan->Handle(); }
    static bool Enabled(HWND pane, int id) { return IsWindowEnabled(GetDlgItem(pane, id)); }
    static bool Checked(HWND pane, int id) { return SendMessage(GetDlgItem(pane, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // A tap on a check box: it flips and tells its pane.
    static void Flip(HWND pane, int id)
    {
        // BM_SETCHECK alone sends no notification, so the BN_CLICKED a real tap would send is sent
        // to the pane by hand, letting its enable rules react.
        SendMessage(GetDlgItem(pane, id), BM_SETCHECK, Checked(pane, id) ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessage(pane, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(pane, id)));
    }
    static void Choose(HWND pane, int combo, int index)
    {
        // CB_SETCURSEL does not notify the parent either; CBN_SELENDOK is what the pane gets when
        // a user picks an entry.
        SendMessage(GetDlgItem(pane, combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessage(pane, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(combo), CBN_SELENDOK),
                    reinterpret_cast<LPARAM>(GetDlgItem(pane, combo)));
    }
    // The announced groups without the anti-spam switch every OK announces.
    std::vector<int> Announced() const
    {
        // Type 22 is dropped because, as the no-change test shows, every OK announces it.
        std::vector<int> out;
        for (int type : observer.types)
            if (type != 22)
                out.push_back(type);
        return out;
    }

    // A record as the program loads it: the language is always named, so an
    // untouched language combo changes nothing.
    static UI::TYolWMPrefs Loaded()
    {
        // Other fields keep the record's defaults; tests that need fixed values set them after
        // this.
        UI::TYolWMPrefs loaded;
        loaded.Lang = W("English");
        return loaded;
    }

    // The dialog loads from and saves into this record, so loops reset it with Loaded when a case
    // must start clean.
    UI::TYolWMPrefs prefs = Loaded();
    // Records what the dialog sets on the program around it: core switches, socket settings,
    // antispam texts, account moves, deletions, acceptances, connections and drawn pictures.
    RecordingPrefsHost host;
    RecordingObserver observer;
    CYolArray<UI::MYolWMUI_PrefsChangeObserver*> observers;
};

TEST_F(PrefsDialog, OpensOnTheAskedPaneWithAllTenAndLeavesAPictureOfEach)
{
    const char* names[] = {"general", "contact_list", "events", "alerts", "interface",
                           "history", "antispam", "hardware", "connection", "accounts"};
    // Three accounts, so the Accounts pane has rows in its picture.
    host.manager.accounts = {1, 2, 3};
    for (int pane = General; pane <= Accounts; ++pane) {
        EXPECT_EQ(Run(pane, [&](Dialog& d) {
                      EXPECT_EQ(d.TabCount(), CYolWMUI_PrefsDlg::kPaneCount);
                      EXPECT_EQ(d.GetCurTabId(), pane);
                      EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "OK");
                      EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ERight), "Cancel");
                      SaveGallery(d, std::string("prefs_") + names[pane]);
                      SoftKey(d, CYolWMUI_BigDlg::ERight);
                  }),
                  2);
    }
    // Cancel on every pane announces nothing and writes no socket settings.
    EXPECT_TRUE(observer.types.empty());
    EXPECT_EQ(host.sockets.sets, 0);
}

TEST_F(PrefsDialog, OkWithoutChangesAnnouncesOnlyTheAntispamSwitchAndRestoresTheCoresSwitches)
{
    // Core switches get known values, so the test can see that OK writes each of them back once
    // without changing it.
    host.sync = true;
    host.fromNotInList = false;
    EXPECT_EQ(Run(General, [&](Dialog& d) { SoftKey(d, CYolWMUI_BigDlg::ELeft); }), 1);
    EXPECT_EQ(observer.types, std::vector<int>{22});
    EXPECT_EQ(host.syncSets, 1);
    EXPECT_TRUE(host.sync);
    EXPECT_EQ(host.fromNotInListSets, 1);
    EXPECT_FALSE(host.fromNotInList);
    // Socket settings are written once on OK even when untouched.
    EXPECT_EQ(host.sockets.sets, 1);
}

TEST_F(PrefsDialog, CheckBoxesStoreTheirFieldsAndAnnounceOnlyTheirGroups)
{
    using P = UI::TYolWMPrefs;
    struct Case {
        int pane;
        int box;
        std::function<unsigned int(const P&)> field;
        std::vector<int> announced;
    };
    // Each case flips one box from the record's default and presses OK. The field must end 0 if it
    // loaded non-zero and 1 if it loaded zero. announced lists the groups besides 22; an empty
    // list means the field is saved without an announcement.
    const Case cases[] = {
        {General, 1143, [](const P& p) { return unsigned(p.GlobAutoConnect); }, {}},
        {General, 1141, [](const P& p) { return unsigned(p.GlobTrayIcon); }, {0}},
        {ContactList, 1028, [](const P& p) { return p.CLMeta; }, {4}},
        {ContactList, 1025, [](const P& p) { return unsigned(p.CLOnlyOnline); }, {6}},
        {Events, 1058, [](const P& p) { return unsigned(p.SignOn); }, {}},
        {Alerts, 1027, [](const P& p) { return p.AlertSoundOn; }, {10}},
        {Alerts, 1030, [](const P& p) { return p.AlertAdvancedSound; }, {}},
        {Interface, 1044, [](const P& p) { return p.UseSmile; }, {19}},
        {Interface, 1045, [](const P& p) { return p.ScaleSmile; }, {20}},
        {History, 1034, [](const P& p) { return unsigned(p.HistShowInMW); }, {}},
        {Hardware, 1027, [](const P& p) { return unsigned(p.GlobDontSleep); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pane " << c.pane << " box " << c.box);
        // Prefs and heard types are reset per case, so an earlier case's flip does not undo this
        // one.
        prefs = Loaded();
        observer.types.clear();
        const unsigned int before = c.field(prefs);
        EXPECT_EQ(Run(c.pane, [&](Dialog& d) {
                      Flip(PaneOf(d, c.pane), c.box);
                      SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        EXPECT_EQ(c.field(prefs), before ? 0u : 1u);
        EXPECT_EQ(Announced(), c.announced);
    }
}

TEST_F(PrefsDialog, EnableRulesFollowTheBoxesAtLoadAndOnEachClick)
{
    struct Case {
        const char* name;
        int pane;
        std::vector<int> flips;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    // Flips are applied in order from the record's defaults, then each id is checked as enabled or
    // disabled. The dialog is cancelled, so nothing is saved.
    const Case cases[] = {
        {"events on", Events, {}, {1058, 1061, 1063, 1102}, {}},
        {"events off", Events, {1057}, {}, {1058, 1059, 1060, 1061, 1097, 1100, 1063, 1101, 1064, 1102}},
        {"no tray messages", Events, {1061}, {1058, 1061}, {1063, 1101, 1064, 1102}},
        {"sound on, plain engine", Alerts, {}, {1030, 1115, 1029}, {1118, 1114}},
        {"advanced engine", Alerts, {1030}, {1118, 1114}, {}},
        {"sound off, vibration on", Alerts, {1027}, {1029, 1113}, {1030, 1118}},
        {"sound and vibration off", Alerts, {1027, 1028}, {}, {1029, 1113}},
        {"no history", History, {1032}, {}, {1033, 1103, 1034, 1104, 1056, 1092, 1093}},
        {"history not shown", History, {1034}, {1033}, {1056, 1092, 1093}},
        {"bot off", Antispam, {}, {1172}, {1175, 1177, 1179}},
        {"bot on", Antispam, {1172}, {1175, 1177, 1179, 1174}, {}},
        {"only my list", Antispam, {1172, 1170}, {}, {1172, 1173, 1175, 1177, 1179}},
        {"smileys off", Interface, {1044}, {1032}, {1033, 1045, 1106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In "only my list" the second flip disables the box the first flip turned on, together
        // with the fields that box had enabled.
        Run(c.pane, [&](Dialog& d) {
            const HWND pane = PaneOf(d, c.pane);
            for (int id : c.flips)
                Flip(pane, id);
            for (int id : c.enabled)
                EXPECT_TRUE(Enabled(pane, id)) << id;
            for (int id : c.disabled)
                EXPECT_FALSE(Enabled(pane, id)) << id;
            SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
    }
}

TEST_F(PrefsDialog, CombosShowTheirEntriesAndAStoredValueTheyLackIsKept)
{
    struct Case {
        unsigned int columns;
        int shown;   // selected entry at load, -1 none
        int chosen;  // entry chosen before OK, -1 untouched
        unsigned int stored;
        bool announced;
    };
    // Entries "1" to "4" mean 1 to 4 columns, so entry i stores i + 1. A stored 2 shows entry 1,
    // and choosing entry 3 stores 4 and announces 7. A stored 9 has no entry, shows none and is
    // kept. A stored 0 also shows none, and choosing entry 0 stores 1.
    const Case cases[] = {{2, 1, -1, 2, false}, {2, 1, 3, 4, true}, {9, -1, -1, 9, false}, {0, -1, 0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        prefs.CLColumns = c.columns;
        observer.types.clear();
        Run(ContactList, [&](Dialog& d) {
            const HWND combo = GetDlgItem(PaneOf(d, ContactList), 1026);
            ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 4);
            EXPECT_EQ(UI::GetComboText(combo, 0).ToUtf8(), "1");
            EXPECT_EQ(UI::GetComboText(combo, 3).ToUtf8(), "4");
            EXPECT_EQ(UI::GetComboSelection(combo), c.shown);
            if (c.chosen >= 0)
                SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(c.chosen), 0);
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
        });
        EXPECT_EQ(prefs.CLColumns, c.stored);
        // Group 7 is announced only when the stored column count changed.
        EXPECT_EQ(Announced() == std::vector<int>{7}, c.announced);
    }
}

TEST_F(PrefsDialog, LedCombosOfferAutoAndTheLedsAndStoreTheIndexLessOne)
{
    struct Case {
        unsigned char stored;
        int shown;
        int chosen;
        unsigned char after;
    };
    // Two LEDs: "Auto", "1", "2".
    const Case cases[] = {{255, 0, -1, 255}, {2, 0, -1, 255}, {1, 2, -1, 1}, {0, 1, 2, 1}, {1, 2, 0, 255}};
    // Entry 0 stores 255 and entry i stores i - 1. A stored 1 shows entry 2 and a stored 0 shows
    // entry 1; choosing entry 2 stores 1 and entry 0 stores 255. A stored 2 names neither LED, so
    // it shows Auto and is saved as 255 even when untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stored));
        prefs.HardBlinkLed = c.stored;
        Run(Hardware, [&](Dialog& d) {
            const HWND combo = GetDlgItem(PaneOf(d, Hardware), 1186);
            EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
            EXPECT_EQ(UI::GetComboText(combo, 0).ToUtf8(), "Auto");
            EXPECT_EQ(UI::GetComboSelection(combo), c.shown);
            if (c.chosen >= 0)
                SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(c.chosen), 0);
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
        });
        EXPECT_EQ(prefs.HardBlinkLed, c.after);
    }
}

// The Hardware page shows only what its pane fills or reads: the template's
// other controls are there but hidden, so no empty box without a label
// takes the pen or the keys.
TEST_F(PrefsDialog, TheHardwarePageShowsOnlyTheControlsItsPaneUses)
{
    Run(Hardware, [&](Dialog& d) {
        const HWND pane = PaneOf(d, Hardware);
        std::set<int> shown;
        // Visible children are gathered by walking the pane's child windows; the template's other
        // ids must still exist, only hidden.
        for (HWND child = GetWindow(pane, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child))
                shown.insert(GetDlgCtrlID(child));
        EXPECT_EQ(shown, (std::set<int>{1027, 1095, 1096, 1186, 1097, 1187}));
        for (int id : {1098, 1099, 1100, 1182, 1183})
            EXPECT_NE(GetDlgItem(pane, id), nullptr) << id;
        // The keys walk the shown controls only.
        std::set<int> walked;
        HWND at = GetNextDlgTabItem(pane, nullptr, false);
        // GetNextDlgTabItem wraps around to the first control, so the walk stops at the first
        // repeat, capped at ten steps; only the three visible tab stops are reached.
        for (int i = 0; at && i < 10 && walked.insert(GetDlgCtrlID(at)).second; ++i)
            at = GetNextDlgTabItem(pane, at, false);
        EXPECT_EQ(walked, (std::set<int>{1027, 1186, 1187}));
        SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(PrefsDialog, ANumberOutOfItsRangeKeepsTheDialogOpenOnTheFieldAndSavesNothing)
{
    struct Case {
        int pane;
        int edit;
        const char16_t* typed;
        bool refused;
    };
    // History's field 1056 takes 20 and refuses 0, 21, letters, an empty field and a number too
    // big; the connection port 1010 refuses 70000 and takes 8080.
    const Case cases[] = {
        {History, 1056, u"abc", true},     {History, 1056, u"0", true},      {History, 1056, u"21", true},
        {History, 1056, u"", true},        {History, 1056, u"99999999999", true}, {History, 1056, u"20", false},
        {Connection, 1010, u"70000", true}, {Connection, 1010, u"8080", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CYolString(c.typed).ToUtf8());
        prefs = Loaded();
        // Sockets are reset each case because an accepted case saves a port; proxy type 1 makes
        // the connection pane use its port field.
        host.sockets = SettingsOnlySockets();
        host.sockets.settings.proxyType = 1;
        bool stayed = false;
        const std::intptr_t result = Run(General, [&](Dialog& d) {
            // A change on another pane must not be half saved by a refusal.
            Flip(PaneOf(d, General), 1141);
            const HWND pane = PaneOf(d, c.pane);
            SetDlgItemText(pane, c.edit, c.typed);
            // The OK soft key's own path, which answers whether the dialog ends.
            stayed = d.EndDialog(1) == 0;
            // An accepted OK has already ended the dialog, so the script has nothing more to do.
            if (!stayed)
                return;
            // On refusal the dialog switches to the field's pane, focuses the field and puts a
            // message containing "number from" in control 1301.
            EXPECT_EQ(d.GetCurTabId(), c.pane);
            EXPECT_EQ(GetFocus(), GetDlgItem(pane, c.edit));
            EXPECT_NE(Text(pane, 1301).find("number from"), std::string::npos);
            if (c.pane == History && CYolString(c.typed) == CYolString(u"abc"))
                SaveGallery(d, "prefs_refused_number");
            // While the dialog stays open, the General flip is not yet written to prefs.
            EXPECT_TRUE(prefs.GlobTrayIcon);
            SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
        EXPECT_EQ(stayed, c.refused);
        // A refused case is then cancelled, ends with 2 and loses the General flip; an accepted
        // one ends with 1 and saves it, turning the tray icon off.
        EXPECT_EQ(result, c.refused ? 2 : 1);
        EXPECT_EQ(prefs.GlobTrayIcon, c.refused);
        if (!c.refused && c.pane == History) {
            EXPECT_EQ(prefs.HistMsgCountForShow, 20u);
        }
        if (!c.refused && c.pane == Connection) {
            EXPECT_EQ(host.sockets.settings.proxyPort, 8080u);
        }
    }
}

TEST_F(PrefsDialog, SmileysAreAnnouncedOnceWhateverChangedOfThem)
{
    // Two smiley packs in the temp root, which SetUp made the application folder; choosing entry 1
    // of the pack combo gives Berry.
    Put("Smilies/Apple/_define.ini", "x");
    Put("Smilies/Berry/_define.ini", "x");
    struct Case {
        const char* name;
        bool flip;
        int pack;
        std::vector<int> announced;
        const char* packAfter;
        unsigned int useAfter;
    };
    // Whether the switch, the pack or both changed, group 19 is announced exactly once; with no
    // change it is not announced.
    const Case cases[] = {
        {"nothing", false, -1, {}, "Apple", 1},
        {"only the switch", true, -1, {19}, "Apple", 0},
        {"switch and pack", true, 1, {19}, "Berry", 0},
        {"only the pack", false, 1, {19}, "Berry", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each case, since the previous case saved its changes.
        prefs.SmilePack = W("Apple");
        prefs.UseSmile = 1;
        observer.types.clear();
        Run(Interface, [&](Dialog& d) {
            const HWND pane = PaneOf(d, Interface);
            EXPECT_EQ(UI::GetComboText(GetDlgItem(pane, 1033), UI::GetComboSelection(GetDlgItem(pane, 1033))).ToUtf8(),
                      "Apple");
            if (c.flip)
                Flip(pane, 1044);
            if (c.pack >= 0)
                SendMessage(GetDlgItem(pane, 1033), CB_SETCURSEL, static_cast<WPARAM>(c.pack), 0);
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
        });
        EXPECT_EQ(Announced(), c.announced);
        EXPECT_EQ(prefs.SmilePack.ToUtf8(), c.packAfter);
        EXPECT_EQ(prefs.UseSmile, c.useAfter);
    }
}

TEST_F(PrefsDialog, AntispamTextsGoToTheContactListOnlyWhenChanged)
{
    prefs.AntispamQuestion = W("2+2?");
    prefs.AntispamAnswer = W("4");
    prefs.AntispamConfirm = W("Thanks");
    Run(Antispam, [&](Dialog& d) {
        const HWND pane = PaneOf(d, Antispam);
        EXPECT_EQ(Text(pane, 1175), "2+2?");
        // The box shows the reverse of the host's fromNotInList switch.
        EXPECT_TRUE(Checked(pane, 1170) == !host.fromNotInList);
        Flip(pane, 1172);
        SetDlgItemText(pane, 1177, u"four");
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
    });
    // Only changed values reach the host: the question and confirmation were left alone, so only
    // the enable switch and the new answer are sent, and 22 and 24 are announced.
    EXPECT_EQ(host.antispam, (std::vector<std::string>{"enable=1", "answer=four"}));
    EXPECT_EQ(observer.types, (std::vector<int>{22, 24}));
    EXPECT_EQ(prefs.AntispamAnswer.ToUtf8(), "four");
    EXPECT_TRUE(prefs.AntispamEnable);
}

TEST_F(PrefsDialog, ConnectionPaneReplacesOnlyTheProxyFieldsAndCutsLongTexts)
{
    Sockets::ConnectionSettings& s = host.sockets.settings;
    s.accessPoint = W("ap");
    s.host = W("server");
    s.proxyType = 3;
    s.proxyHost = W("proxy");
    s.proxyPort = 1080;
    s.proxyAuth = 0;
    const std::u16string longName(300, u'x');
    EXPECT_EQ(Run(Connection, [&](Dialog& d) {
                  const HWND pane = PaneOf(d, Connection);
                  // Entry 3 of the type combo is SOCKS 5, matching stored type 3, and the stored
                  // port shows as text.
                  EXPECT_EQ(UI::GetComboText(GetDlgItem(pane, 1008), 3).ToUtf8(), "SOCKS 5");
                  EXPECT_EQ(UI::GetComboSelection(GetDlgItem(pane, 1008)), 3);
                  EXPECT_EQ(Text(pane, 1010), "1080");
                  // SOCKS 5 without authentication: no credentials.
                  EXPECT_TRUE(Enabled(pane, 1009));
                  EXPECT_TRUE(Enabled(pane, 1011));
                  // With authentication off the login field is disabled; flipping 1011 then
                  // enables the password field 1013.
                  EXPECT_FALSE(Enabled(pane, 1012));
                  Flip(pane, 1011);
                  EXPECT_TRUE(Enabled(pane, 1013));
                  // Type 0 disables host, port and login.
                  Choose(pane, 1008, 0);
                  EXPECT_FALSE(Enabled(pane, 1009));
                  EXPECT_FALSE(Enabled(pane, 1010));
                  EXPECT_FALSE(Enabled(pane, 1012));
                  Choose(pane, 1008, 1);
                  // A limit of zero lifts the edit's own text limit, so all 300 characters get in
                  // and the cut to 255 seen below is the pane's.
                  SendMessage(GetDlgItem(pane, 1009), EM_LIMITTEXT, 0, 0);
                  SetDlgItemText(pane, 1009, longName.c_str());
                  SetDlgItemText(pane, 1012, u"user");
                  SoftKey(d, CYolWMUI_BigDlg::ELeft);
              }),
              1);
    // Access point and server host lie outside the proxy fields and stay as they were.
    EXPECT_EQ(s.accessPoint.ToUtf8(), "ap");
    EXPECT_EQ(s.host.ToUtf8(), "server");
    EXPECT_EQ(s.proxyType, 1u);
    EXPECT_EQ(s.proxyHost.Length(), 255);
    EXPECT_EQ(s.proxyAuth, 1u);
    EXPECT_EQ(s.proxyLogin.ToUtf8(), "user");
    // The port was not edited after switching type, so the stored 1080 is kept.
    EXPECT_EQ(s.proxyPort, 1080u);
}

// OK on the page has every account read its settings again (and one whose
// connection went the old way connect again) exactly when the way
// connections go changed; what the proxy type in force does not use, and
// an untouched page, change nothing.
TEST_F(PrefsDialog, ConnectionPaneHasTheAccountsConnectAgainOnlyWhenTheWayChanged)
{
    Sockets::ConnectionSettings& s = host.sockets.settings;
    host.manager.accounts = {1, 2};
    // The stored proxy is type 1 at proxy:8080 with authentication off. A host that differs only
    // in letter case, or a login typed while authentication is off, counts as no change. Type,
    // port, host and the authentication switch count as changes.
    struct Case {
        const char* name;
        std::function<void(HWND)> edit;
        bool reloads;
    } cases[] = {
        {"untouched", [](HWND) {}, false},
        {"SOCKS 5 chosen", [](HWND pane) { Choose(pane, 1008, 3); }, true},
        {"another port", [](HWND pane) { SetDlgItemText(pane, 1010, u"1081"); }, true},
        {"another host", [](HWND pane) { SetDlgItemText(pane, 1009, u"proxy2"); }, true},
        {"the host in other letters", [](HWND pane) { SetDlgItemText(pane, 1009, u"PROXY"); }, false},
        {"a login with authentication off", [](HWND pane) { SetDlgItemText(pane, 1012, u"carol"); }, false},
        {"authentication on", [](HWND pane) { Flip(pane, 1011); }, true},
        {"back to no proxy", [](HWND pane) { Choose(pane, 1008, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored before each case, since an accepted OK saves the case's change.
        s.proxyType = 1;
        s.proxyHost = W("proxy");
        s.proxyPort = 8080;
        s.proxyAuth = 0;
        s.proxyLogin = W("bob");
        s.proxyPassword = W("secret");
        host.manager.reloaded.clear();
        EXPECT_EQ(Run(Connection, [&](Dialog& d) {
                      c.edit(PaneOf(d, Connection));
                      SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        // When the way changes, every account is reloaded, in the manager's order.
        const std::vector<unsigned int> told = c.reloads ? std::vector<unsigned int>{1, 2} : std::vector<unsigned int>();
        EXPECT_EQ(host.manager.reloaded, told);
    }
    // Cancel keeps the way connections go, whatever the page showed.
    s.proxyType = 1;
    // Cancel after choosing SOCKS 5 reloads nothing and leaves proxy type 1 stored.
    host.manager.reloaded.clear();
    EXPECT_EQ(Run(Connection, [&](Dialog& d) {
                  Choose(PaneOf(d, Connection), 1008, 3);
                  SoftKey(d, CYolWMUI_BigDlg::ERight);
              }),
              2);
    EXPECT_TRUE(host.manager.reloaded.empty());
    EXPECT_EQ(s.proxyType, 1u);
}

// The proxy's stored password shows as the mask, never as itself: left
// alone it stays, and a new one goes over the mask however the user gets
// there and is exactly what was typed.
TEST_F(PrefsDialog, ConnectionPaneTakesANewProxyPasswordOverTheMask)
{
    Sockets::ConnectionSettings& s = host.sockets.settings;
    // The shared secret-field cases each enter the new password a different way; the added
    // untouched case, with no enter step, must keep the stored one.
    std::vector<SecretCase> cases = SecretCases(u"n3w-pw");
    cases.push_back({"untouched", nullptr, "secret"});
    for (const SecretCase& c : cases) {
        SCOPED_TRACE(c.how);
        s.proxyType = 3;
        s.proxyHost = W("proxy");
        s.proxyPort = 1080;
        s.proxyAuth = 1;
        s.proxyLogin = W("user");
        s.proxyPassword = W("secret");
        EXPECT_EQ(Run(Connection, [&](Dialog& d) {
                      const HWND field = GetDlgItem(PaneOf(d, Connection), 1013);
                      // A stored password shows as a fixed mask over an empty text.
                      EXPECT_EQ(MaskOf(field), "**************");
                      EXPECT_EQ(TextOf(field), "");
                      if (c.enter) {
                          c.enter(field);
                          // Any entry clears the mask, so what is saved is only what was typed.
                          EXPECT_EQ(MaskOf(field), "");
                      }
                      SoftKey(d, CYolWMUI_BigDlg::ELeft);
                  }),
                  1);
        EXPECT_EQ(s.proxyPassword.ToUtf8(), c.secret);
        // The login is kept in every case.
        EXPECT_EQ(s.proxyLogin.ToUtf8(), "user");
    }
}

// --- Accounts ---------------------------------------------------------------------

using AccountsPan = CYolWMUI_PrefsDlg::CAccountsPan;

AccountsPan& AccountsOf(Dialog& d)
{
    // The Accounts tab's pane as its concrete type, which gives the tests rows and buttons.
    return *dynamic_cast<AccountsPan*>(d.GetTab(Accounts)->pan);
}

TEST_F(PrefsDialog, AccountRowsShowProtocolAndLoginAndMoveWithTheManager)
{
    // Rows follow the manager's order, and moves and deletes go to the manager at once, not at OK.
    host.manager.accounts = {1, 2, 3};
    host.manager.nextId = 4;
    Run(Accounts, [&](Dialog& d) {
        AccountsPan& pane = AccountsOf(d);
        ASSERT_EQ(pane.RowCount(), 3);
        EXPECT_EQ(pane.SelectedRow(), 0);
        EXPECT_EQ(pane.RowText(1).ToUtf8(), "Alpha alice@example.org");
        EXPECT_EQ(pane.RowText(3).ToUtf8(), " <empty>");
        // A button is pressed by sending its BN_CLICKED to the pane.
        const auto press = [&](int button) {
            SendMessage(pane.Handle(), WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(button), BN_CLICKED), 0);
        };
        press(AccountsPan::EUp);  // the first row stays first
        EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{1, 2, 3}));
        press(AccountsPan::EDown);
        // Down swaps the selected account with the next one, and the selection follows it to row
        // 1.
        EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{2, 1, 3}));
        EXPECT_EQ(pane.SelectedRow(), 1);
        EXPECT_EQ(pane.RowAccount(1), 1u);
        press(AccountsPan::EDown);
        press(AccountsPan::EDown);  // the last row stays last
        EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{2, 3, 1}));
        press(AccountsPan::EEnable);
        EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{2, 3, 1}));
        // Delete removes the selected account, here 1 in the last row, and the selection moves to
        // the new last row.
        press(AccountsPan::EDelete);
        EXPECT_EQ(host.manager.deleted, std::vector<unsigned int>{1});
        EXPECT_EQ(pane.RowCount(), 2);
        EXPECT_EQ(pane.SelectedRow(), 1);
        press(AccountsPan::EUp);
        press(AccountsPan::EDelete);  // the first row: the new first is selected
        EXPECT_EQ(host.manager.deleted, (std::vector<unsigned int>{1, 3}));
        EXPECT_EQ(pane.SelectedRow(), 0);
        press(AccountsPan::EDelete);
        EXPECT_EQ(pane.RowCount(), 0);
        press(AccountsPan::EDelete);  // nothing selected: nothing happens
        EXPECT_EQ(host.manager.deleted.size(), 3u);
        // Gone at once: Cancel does not bring them back.
        SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
    EXPECT_TRUE(host.manager.accounts.empty());
}

// A row shows the picture of its account's status, as the account's status
// cell does, not its network's own picture, which may stand for a status
// the account is not in.
TEST_F(PrefsDialog, AccountRowsShowThePictureOfTheAccountsStatus)
{
    host.manager.accounts = {1, 2, 3};
    // Account 3 has no status entry. Each row is drawn by calling the pane's owner-draw handler
    // directly, and the host's record of drawn pictures is compared row by row.
    host.manager.statuses = {{1, Protocols::Online}, {2, Protocols::Invisible}};
    Run(Accounts, [&](Dialog& d) {
        AccountsPan& pane = AccountsOf(d);
        const HWND list = GetDlgItem(pane.Handle(), AccountsPan::kListId);
        const HDC dc = GetDC(list);
        std::vector<std::vector<int>> rows;
        for (UINT row = 0; row < 3; ++row) {
            host.drawn.clear();
            DRAWITEMSTRUCT item;
            item.itemID = row;
            item.hwndItem = list;
            item.hDC = dc;
            item.rcItem = RECT{0, 0, 200, 20};
            pane.OnDrawItem(AccountsPan::kListId, &item);
            rows.push_back(host.drawn);
        }
        ReleaseDC(list, dc);
        EXPECT_EQ(rows, (std::vector<std::vector<int>>{{102}, {103, 5}, {100}}));
        SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

// "Enable" has no action, so it shows as unavailable: greyed, passed over by
// the keys, and the pen's tap does not take the keys to it.
TEST_F(PrefsDialog, EnableHasNoActionAndShowsUnavailable)
{
    host.manager.accounts = {1, 2};
    Run(Accounts, [&](Dialog& d) {
        AccountsPan& pane = AccountsOf(d);
        HWND enable = GetDlgItem(pane.Handle(), AccountsPan::EEnable);
        ASSERT_NE(enable, nullptr);
        EXPECT_TRUE(IsWindowVisible(enable));
        EXPECT_FALSE(IsWindowEnabled(enable));
        EXPECT_EQ(Text(pane.Handle(), AccountsPan::EEnable), "Enable");
        HWND settings = GetDlgItem(pane.Handle(), AccountsPan::ESettings);
        SetFocus(settings);
        // Tab from Settings skips the disabled Enable and lands on Delete.
        DialogKey(pane.Handle(), VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(pane.Handle(), AccountsPan::EDelete));
        SetFocus(settings);
        RECT r;
        GetClientRect(enable, &r);
        // A tap in the middle of the disabled button must not move the focus to it.
        Tap(enable, r.right / 2, r.bottom / 2);
        EXPECT_NE(GetFocus(), enable);
        SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
    EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{1, 2}));
}

TEST_F(PrefsDialog, AddChoosesAProtocolFromTheMenuAndConnectsTheAcceptedAccount)
{
    host.manager.accounts = {1};
    host.manager.nextId = 7;
    Run(Accounts, [&](Dialog& d) {
        AccountsPan& pane = AccountsOf(d);
        // The menu lists "Alpha", "Beta": the second is chosen. The plug-in
        // gives no settings page, so there is nothing to refuse.
        Platform::InjectKey(VK_DOWN);
        // The keys are queued before the click because the menu runs inside the click handler and
        // reads them there: two downs and Return pick the second protocol.
        Platform::InjectKey(VK_DOWN);
        Platform::InjectKey(VK_RETURN);
        // Add creates account 7 from the manager's nextId, appends its row and selects it.
        SendMessage(pane.Handle(), WM_COMMAND, MAKEWPARAM(AccountsPan::EAdd, BN_CLICKED), 0);
        EXPECT_EQ(pane.RowCount(), 2);
        EXPECT_EQ(pane.SelectedRow(), 1);
        EXPECT_EQ(pane.RowAccount(1), 7u);
        // With two protocols on offer, index 5 gets 0 and no row is added.
        EXPECT_EQ(pane.AddAccountOfProtocol(5), 0u);
        EXPECT_EQ(pane.RowCount(), 2);
        SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
    // The added account stays after Cancel, and it was accepted and connected.
    EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{1, 7}));
    EXPECT_EQ(host.accepted, std::vector<unsigned int>{7});
    EXPECT_EQ(host.connected, std::vector<unsigned int>{7});
}

// A new account's settings left without OK (Cancel, Escape, the dialog
// closed) take the account away again, row and all; OK keeps it. Settings
// given up on an account already there leave it alone.
TEST_F(PrefsDialog, ANewAccountWhoseSettingsAreNotAcceptedIsDeletedAgain)
{
    host.manager.accounts = {1};
    host.manager.nextId = 7;
    // With givesPage set, adding opens a settings dialog, so each way of leaving it can be tried.
    host.manager.givesPage = true;
    struct Way {
        const char* name;
        std::function<void(HWND)> leave;
        bool kept;
    };
    const Way ways[] = {
        {"Cancel", [](HWND settings) { SoftKey(settings, CYolWMUI_BigDlg::ERight); }, false},
        {"Escape", [](HWND) { Platform::InjectKey(VK_ESCAPE); }, false},
        {"closed", [](HWND settings) { PostMessage(settings, WM_CLOSE, 0, 0); }, false},
        {"OK", [](HWND settings) { SoftKey(settings, CYolWMUI_BigDlg::ELeft); }, true},
    };
    // How the settings dialog is left, from inside its own loop: the script
    // runs again there.
    std::function<void(HWND)> leaving;
    Run(Accounts, [&](Dialog& d) {
        // On the nested run inside the settings dialog's loop, the stored way is taken once and
        // cleared, so the outer script is not repeated.
        if (const auto leave = std::exchange(leaving, nullptr)) {
            const HWND settings = GetActiveWindow();
            EXPECT_NE(settings, d.Handle()) << "no settings dialog is open";
            return leave(settings);
        }
        AccountsPan& pane = AccountsOf(d);
        const auto answer = [&](const std::function<void(HWND)>& leave) {
            leaving = leave;
            // Posting kScript makes the script run again when a message loop picks it up, which is
            // the settings dialog's loop once AddAccountOfProtocol below has opened it.
            PostMessage(d.Handle(), kScript, 0, 0);
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const std::vector<unsigned int> before = host.manager.accounts;
            answer(way.leave);
            // New accounts get ids 7, 8, 9 and 10 in turn, so the three given-up ones are deleted
            // and only 10, kept by OK, is connected.
            const unsigned int account = pane.AddAccountOfProtocol(0);
            ASSERT_NE(account, 0u);
            std::vector<unsigned int> expected = before;
            if (way.kept)
                expected.push_back(account);
            EXPECT_EQ(host.manager.accounts, expected);
            ASSERT_EQ(pane.RowCount(), static_cast<int>(expected.size()));
            for (int row = 0; row < pane.RowCount(); ++row)
                EXPECT_EQ(pane.RowAccount(row), expected[static_cast<size_t>(row)]) << row;
            // The selection sits on the last row whether the new account was kept or removed.
            EXPECT_EQ(pane.SelectedRow(), pane.RowCount() - 1);
        }
        EXPECT_EQ(host.manager.deleted, (std::vector<unsigned int>{7, 8, 9}));
        EXPECT_EQ(host.connected, std::vector<unsigned int>{10});
        // The first row's settings, left with Cancel.
        UI::SelectListRow(pane.GetDlgItem(AccountsPan::kListId), 0);
        ASSERT_EQ(pane.SelectedRow(), 0);
        answer(ways[0].leave);
        // An existing account's settings given up with Cancel leave account 1 and its row in
        // place.
        SendMessage(pane.Handle(), WM_COMMAND, MAKEWPARAM(AccountsPan::ESettings, BN_CLICKED), 0);
        EXPECT_EQ(host.manager.accounts, (std::vector<unsigned int>{1, 10}));
        EXPECT_EQ(pane.RowCount(), 2);
        SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
    // Still three deletions after Cancel closes the preferences.
    EXPECT_EQ(host.manager.deleted.size(), 3u);
}

} // namespace
