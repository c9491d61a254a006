// The XMPP account's details pages inside the program's details dialogs:
// the own details edited and stored as account values, a contact's details
// shown read-only with the user's own note stored back, and the refresh
// when fresh details arrive.

#include "XmppPanesSupport.h"

#include "CYolWMUI_DetailsDlg.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlDatePicker.h"

#include <gtest/gtest.h>

namespace {

using namespace XmppPanesTest;
using UI::CYolWMUI_BigDlg;
namespace E = Protocols::AccountEvent;

// Tab indexes in the order the dialogs show them, matching the captions checked in the first test.
// Page and TabIdAt take these, so reordering the tabs means changing this list.
enum : int { kGeneral = 0, kHome, kWork, kCompany, kPhones, kPersonal, kAbout };

// OpenOwn and OpenContact run a scripted dialog. The script runs while the dialog is open, and
// every script here ends by closing it with IDOK or a soft key, so Run returns only after the
// script has done that.
class XmppDetailsPanes : public PanesTest {
protected:
    std::intptr_t OpenOwn(const std::function<void(UI::CYolWMUI_UserDetailsDlg&)>& script) {
        dialogs_test::Scripted<UI::CYolWMUI_UserDetailsDlg> dialog(&h.services, kAccount);
        // The script is captured by reference. That holds because the dialog and the script both
        // outlive Run, which returns before this call does.
        dialog.script = [&](auto& d) { script(d); };
        return UI::CYolWMUI_UserDetailsDlg::Run(windows.Parent(), dialog);
    }
    std::intptr_t OpenContact(unsigned int contact,
                              const std::function<void(UI::CYolWMUI_ContactDetailsDlg&)>& script) {
        dialogs_test::Scripted<UI::CYolWMUI_ContactDetailsDlg> dialog(&h.services, contact);
        dialog.script = [&](auto& d) { script(d); };
        return UI::CYolWMUI_ContactDetailsDlg::Run(windows.Parent(), dialog);
    }
    void SetOwn(const char* key, const char* text) { h.SetValue(key, text); }
    // A birthday is three account values: the year as a word, the month and day as bytes.
    // OwnNumber reads them back with the same widths.
    void SetOwnBirthday(unsigned short year, unsigned char month, unsigned char day) {
        h.manager.SetAccountWord(kAccount, U("Jabber: birth year"), year);
        h.manager.SetAccountByte(kAccount, U("Jabber: birth month"), month);
        h.manager.SetAccountByte(kAccount, U("Jabber: birth day"), day);
    }
    // The value is preset to all ones, so if the getter leaves it unchanged the result is 65535 or
    // 255. That differs from the 0 the cases expect for a cleared birthday.
    unsigned int OwnNumber(const char* key, bool word) {
        if (word) {
            unsigned short value = 0xFFFF;
            h.manager.GetAccountWord(kAccount, U(key), value);
            return value;
        }
        unsigned char value = 0xFF;
        h.manager.GetAccountByte(kAccount, U(key), value);
        return value;
    }
    // CB_GETCURSEL gives -1 when no entry is selected, which is what the gender cases expect for a
    // gender the combo does not hold.
    static int Selection(HWND page, int id) {
        return static_cast<int>(SendMessage(GetDlgItem(page, id), CB_GETCURSEL, 0, 0));
    }
    // Reads the birthday picker on the Personal page. It returns GDT_VALID and fills date when the
    // picker holds a date, or GDT_NONE when it holds none.
    static LRESULT Date(HWND page, SYSTEMTIME& date) {
        return SendMessage(GetDlgItem(page, 1027), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    }
};

// Each text field of the own pages: its page, control and key.
struct OwnField {
    int page;
    int id;
    const char* key;
};
// Control ids repeat across pages (1006 on General and Home), so a field is identified by its page
// and id together. Keys are used exactly as the account stores them.
const OwnField kOwnFields[] = {
    {kGeneral, 1003, "Jabber: display name"}, {kGeneral, 1004, "Jabber: first name"},
    {kGeneral, 1006, "Jabber: midle name"},   {kGeneral, 1005, "Jabber: last name"},
    {kHome, 1006, "Jabber: home country"},    {kHome, 1007, "Jabber: home city"},
    {kHome, 1060, "Jabber: home e-mail"},     {kWork, 1011, "Jabber: work country"},
    {kWork, 1059, "Jabber: work e-mail"},     {kCompany, 1016, "Jabber: work company"},
    {kCompany, 1018, "Jabber: work position"}, {kPhones, 1021, "Jabber: cell phone"},
    {kPhones, 1023, "Jabber: work fax"},      {kPersonal, 1026, "Jabber: home page"},
    {kAbout, 1028, "Jabber: about"},          {kAbout, 1029, "Jabber: notes"},
};

// Each key is first stored as "old <key>" and then typed as "new <key>", so every field proves
// that it reads and writes its own key and no other. Run's result is checked as 1, which is what
// the IDOK sent inside the script gives.
TEST_F(XmppDetailsPanes, OwnPagesShowTheStoredValuesAndStoreWhatWasTyped) {
    for (const OwnField& f : kOwnFields)
        SetOwn(f.key, (std::string("old ") + f.key).c_str());
    EXPECT_EQ(OpenOwn([&](auto& d) {
                  ASSERT_EQ(d.TabCount(), 7);
                  const char* captions[] = {"General", "Home", "Work", "Company", "Phones", "Personal", "About"};
                  for (int i = 0; i < 7; ++i)
                      EXPECT_EQ(Caption(d, i), captions[i]);
                  // The login field shows the SrvLogName value, and 1031 is the caption beside the
                  // display name.
                  EXPECT_EQ(Text(Page(d, kGeneral), 1002), "alice@example.org");
                  EXPECT_EQ(Text(Page(d, kGeneral), 1031), "Display name");
                  for (const OwnField& f : kOwnFields) {
                      EXPECT_EQ(Text(Page(d, f.page), f.id), std::string("old ") + f.key);
                      SetText(Page(d, f.page), f.id, std::string("new ") + f.key);
                  }
                  // The login is shown only: what is typed there goes nowhere.
                  SetText(Page(d, kGeneral), 1002, "mallory@example.org");
                  const char* pictures[] = {"general", "home", "work", "company", "phones", "personal", "about"};
                  for (int i = 0; i < 7; ++i) {
                      // Each tab is selected before its picture is saved, so the gallery shows
                      // that page in front.
                      d.SelectTab(d.TabIdAt(i));
                      windows.SaveGallery(d, std::string("xmpp_own_") + pictures[i]);
                  }
                  // The left soft key stores the typed values while the dialog stays open, so
                  // first name is already new before IDOK.
                  windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);  // "Update" stores too
                  EXPECT_EQ(Value("Jabber: first name"), "new Jabber: first name");
                  SendMessage(d.Handle(), WM_COMMAND, IDOK, 0);
              }),
              1);
    for (const OwnField& f : kOwnFields)
        EXPECT_EQ(Value(f.key), std::string("new ") + f.key);
    EXPECT_EQ(Value("SrvLogName"), "alice@example.org");
}

// Texts are cut to the length their values hold: 255 characters for most fields and 1023 for
// notes. For example, 300 typed gives 255, exactly 255 is kept, and 256 loses one.
TEST_F(XmppDetailsPanes, OwnTextsAreCutToWhatTheirValuesHold) {
    const struct {
        int page;
        int id;
        const char* key;
        size_t typed;
        size_t stored;
    } cases[] = {{kGeneral, 1004, "Jabber: first name", 300, 255},
                 {kPersonal, 1026, "Jabber: home page", 255, 255},
                 {kAbout, 1028, "Jabber: about", 256, 255},
                 {kAbout, 1029, "Jabber: notes", 1100, 1023}};
    OpenOwn([&](auto& d) {
        for (const auto& c : cases)
            SetText(Page(d, c.page), c.id, std::string(c.typed, 'z'));
        SendMessage(d.Handle(), WM_COMMAND, IDOK, 0);
    });
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.key), std::string(c.stored, 'z')) << c.key;
}

// Gender matches the combo exactly, including case. "Female" selects entry 1, "Male" entry 2,
// while "male" and "Other" select nothing and are stored as empty. A birthday is shown only as a
// real date: 2099-12-31 is shown, but 2100 and month 13 are not. With no date, all three numbers
// are stored as 0.
TEST_F(XmppDetailsPanes, OwnGenderAndBirthdayTakeOnlyWhatTheControlsHold) {
    const struct {
        const char* gender;
        unsigned short year;
        unsigned char month, day;
        int selection;  // the combo's entry on open
        bool date;      // the picker holds a date on open
        const char* genderOut;
        unsigned int yearOut, monthOut, dayOut;
    } cases[] = {
        {"Female", 1980, 5, 17, 1, true, "Female", 1980, 5, 17},
        {"Male", 2099, 12, 31, 2, true, "Male", 2099, 12, 31},
        {"male", 2100, 1, 1, -1, false, "", 0, 0, 0},
        {"Other", 1980, 13, 1, -1, false, "", 0, 0, 0},
        {"Female", 0, 0, 0, 1, false, "Female", 0, 0, 0},
    };
    // Every case writes all four values before opening, so nothing is carried over from the case
    // before.
    for (const auto& c : cases) {
        SetOwn("Jabber: gender", c.gender);
        SetOwnBirthday(c.year, c.month, c.day);
        OpenOwn([&](auto& d) {
            HWND personal = Page(d, kPersonal);
            EXPECT_EQ(Selection(personal, 1024), c.selection) << c.gender;
            SYSTEMTIME date;
            EXPECT_EQ(Date(personal, date), c.date ? GDT_VALID : GDT_NONE) << c.year;
            SendMessage(d.Handle(), WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(Value("Jabber: gender"), c.genderOut) << c.gender;
        EXPECT_EQ(OwnNumber("Jabber: birth year", true), c.yearOut) << c.year;
        EXPECT_EQ(OwnNumber("Jabber: birth month", false), c.monthOut) << c.year;
        EXPECT_EQ(OwnNumber("Jabber: birth day", false), c.dayOut) << c.year;
    }
}

// SetUp brings the account online with a roster of bob and carol, then looks up their item numbers
// in the contact list.
class XmppContactPanes : public XmppDetailsPanes {
protected:
    void SetUp() override {
        XmppDetailsPanes::SetUp();
        GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'/>"
                 "<item jid='carol@example.org' name='Carol' subscription='both'/>");
        bob = ContactOf("bob@example.org");
        carol = ContactOf("carol@example.org");
        ASSERT_NE(bob, 0u);
    }
    void SetItem(unsigned int item, const char* key, const char* text) { List().SetItemString(item, U(key), U(text)); }
    // The word is written through a short. The values used (up to 2100) fit, so the cast loses
    // nothing.
    void SetItemNumber(unsigned int item, const char* key, unsigned int value, bool word) {
        if (word) {
            const short w = static_cast<short>(value);
            List().SetItemWord(item, U(key), &w);
        } else {
            const unsigned char b = static_cast<unsigned char>(value);
            List().SetItemByte(item, U(key), &b);
        }
    }
    unsigned int bob = 0;
    unsigned int carol = 0;
};

// Month 13 makes the stored birthday invalid, so the picker's text (1027) stays empty while gender
// and age are still shown. Closing with the right soft key leaves behind a sent request addressed
// to bob.
TEST_F(XmppContactPanes, AContactsPagesShowItsDetailsAndAskForThemAgain) {
    SetItem(bob, "Jabber: nick name", "Bobby");
    SetItem(bob, "Jabber: display name", "Robert Smith");
    SetItem(bob, "Jabber: home city", "Kyiv");
    SetItem(bob, "Jabber: work company", "Acme");
    SetItem(bob, "Jabber: gender", "Female");
    SetItemNumber(bob, "Jabber: age", 25, true);
    SetItemNumber(bob, "Jabber: birth year", 1980, true);
    SetItemNumber(bob, "Jabber: birth month", 13, false);
    SetItemNumber(bob, "Jabber: birth day", 1, false);
    OpenContact(bob, [&](auto& d) {
        ASSERT_EQ(d.TabCount(), 7);
        const struct {
            int page;
            int id;
            const char* text;
        } shown[] = {{kGeneral, 1002, "bob@example.org"}, {kGeneral, 1003, "Bobby"}, {kHome, 1007, "Kyiv"},
                     {kCompany, 1016, "Acme"},           {kPersonal, 1024, "Female"}, {kPersonal, 1025, "25"},
                     {kPersonal, 1027, ""},              {kPersonal, 1053, "Age"}};
        for (const auto& s : shown)
            EXPECT_EQ(Text(Page(d, s.page), s.id), s.text) << s.id;
        // A contact's details are shown only: the display name edit has the read-only style.
        EXPECT_TRUE(GetWindowLong(GetDlgItem(Page(d, kGeneral), 1003), GWL_STYLE) & ES_READONLY);
        d.SelectTab(d.TabIdAt(kPersonal));
        windows.SaveGallery(d, "xmpp_contact_personal");
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
    // The dialog asked the contact for its vCard again.
    EXPECT_NE(h.TakeSent().find("to='bob@example.org'"), std::string::npos);
}

// A card Yol wrote carries the display name as its full name alone: the
// contact's Display name shows it when the card has no nickname.
TEST_F(XmppContactPanes, TheDisplayNameIsTheNicknameElseTheFullName) {
    // The nickname wins when present; the full name is used only when the nickname is empty, and
    // both empty give an empty field.
    const struct {
        const char* nick;
        const char* full;
        const char* shown;
    } cases[] = {{"Bobby", "Robert Smith", "Bobby"}, {"", "Robert Smith", "Robert Smith"}, {"Bobby", "", "Bobby"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        SetItem(bob, "Jabber: nick name", c.nick);
        SetItem(bob, "Jabber: display name", c.full);
        OpenContact(bob, [&](auto& d) {
            EXPECT_EQ(Text(Page(d, kGeneral), 1003), c.shown) << c.nick << "/" << c.full;
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
    }
}

// Refresh reloads only the dialog of the contact it names. Refreshing carol leaves bob's dialog
// showing "Bobby", and refreshing bob picks up "Bob II". The note typed on About is the one value
// stored back on IDOK.
TEST_F(XmppContactPanes, TheNoteIsStoredAndFreshDetailsOfAnotherContactChangeNothing) {
    SetItem(bob, "Jabber: nick name", "Bobby");
    OpenContact(bob, [&](auto& d) {
        SetItem(bob, "Jabber: nick name", "Bob II");
        SetItem(carol, "Jabber: nick name", "Caz");
        UI::CYolWMUI_ContactDetailsDlg::Refresh(carol);
        EXPECT_EQ(Text(Page(d, kGeneral), 1003), "Bobby");
        UI::CYolWMUI_ContactDetailsDlg::Refresh(bob);
        EXPECT_EQ(Text(Page(d, kGeneral), 1003), "Bob II");
        SetText(Page(d, kAbout), 1029, "met at the conference");
        SendMessage(d.Handle(), WM_COMMAND, IDOK, 0);
    });
    CYolString note;
    EXPECT_TRUE(List().GetItemString(bob, U("Jabber: notes"), note));
    EXPECT_EQ(note.ToUtf8(), "met at the conference");
    // Details that come after the dialog closed find none open.
    UI::CYolWMUI_ContactDetailsDlg::Refresh(bob);
    // Once the dialog has closed, a refresh opens nothing new.
    EXPECT_EQ(UI::CYolWMUI_ContactDetailsDlg::Open(), nullptr);
}

// The reply's id is "yol_" plus the number of the vCard request taken from the sent text, so it
// answers that request. h.Events() is called first to clear earlier events, leaving only those the
// reply causes. Exactly one ContactDetailsReady is expected, for bob, and the nickname is kept in
// the list even with no dialog open.
TEST_F(XmppContactPanes, AVCardThatComesAfterTheDialogClosedIsKeptWithNoDialogToShowIt) {
    OpenContact(bob, [&](auto& d) { windows.SoftKey(d, CYolWMUI_BigDlg::ERight); });
    const int request = XmppTest::RequestNumber(h.TakeSent(), "vCard");
    ASSERT_GT(request, 0);
    h.Events();
    h.Receive("<iq type='result' from='bob@example.org' id='yol_" + std::to_string(request) +
              "'><vCard xmlns='vcard-temp'><NICKNAME>Bobby</NICKNAME></vCard></iq>");
    DrainList();
    std::vector<unsigned int> ready;
    for (const XmppTest::AccountEventRecord& record : h.Events())
        if (record.event == E::ContactDetailsReady)
            ready.push_back(record.number);
    EXPECT_EQ(ready, std::vector<unsigned int>{bob});
    // What the application does with the event: there is no dialog to fill.
    UI::CYolWMUI_ContactDetailsDlg::Refresh(bob);
    EXPECT_EQ(UI::CYolWMUI_ContactDetailsDlg::Open(), nullptr);
    EXPECT_EQ(ItemString(bob, "Jabber: nick name").ToUtf8(), "Bobby");
}

// A birthday is a day: it shows as the date fields show one, with no time.
TEST_F(XmppContactPanes, BirthdaysShownOnlyWhenTheyAreDates) {
    // Valid birthdays show as day.month.year with two-digit day and month, for example 1980-5-17
    // as "17.05.1980". Year 0, year 2100 and month 13 show nothing, while 1850 is still shown.
    const struct {
        unsigned int year, month, day;
        const char* shown;
    } cases[] = {{1980, 5, 17, "17.05.1980"}, {1980, 13, 1, ""}, {0, 1, 1, ""}, {2100, 1, 1, ""},
                 {1850, 2, 3, "03.02.1850"}};
    for (const auto& c : cases) {
        SetItemNumber(bob, "Jabber: birth year", c.year, true);
        SetItemNumber(bob, "Jabber: birth month", c.month, false);
        SetItemNumber(bob, "Jabber: birth day", c.day, false);
        OpenContact(bob, [&](auto& d) {
            EXPECT_EQ(Text(Page(d, kPersonal), 1027), c.shown) << c.year << "-" << c.month;
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
    }
}

}  // namespace
