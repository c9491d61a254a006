// The OSCAR account's details pages inside the program's details dialogs:
// a contact's details shown through the code lists with the user's own
// note stored back, and the own details edited, bounded, refused and
// stored as account values.

#include "RuvPanesSupport.h"

#include "CYolWMUI_DetailsDlg.h"
#include "Controls/ControlDatePicker.h"
#include "RuvDetailsPanes.h"
#include "RuvPaneTemplates.h"
#include "WindowSystem/WindowFocus.h"

namespace {

using namespace RuvPanesTest;
namespace E = Protocols::AccountEvent;

enum : int { kGeneral = 0, kHome, kWork, kCompany, kPhones, kPersonal, kOrigin, kInterests, kAbout };
constexpr const char* kPageNames[] = {"general", "home",   "work",      "company", "phones",
                                      "personal", "origin", "interests", "about"};

// L(n) and K(n) add row n to the label and keyword id bases, so L(0) is kRuvDetailsLabel itself
// and K(3) is three past kRuvDetailsKeywords.
constexpr int L(int row) { return kRuvDetailsLabel + row; }
constexpr int K(int row) { return kRuvDetailsKeywords + row; }

// Returns the combo box's chosen entry as UTF-8. CB_GETCURSEL is negative when nothing is chosen,
// and that is reported as "(none)". Otherwise the entry's text is copied into a fixed buffer of
// 300 UTF-16 units before conversion.
std::string Selected(HWND page, int id) {
    HWND combo = GetDlgItem(page, id);
    const LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return "(none)";
    char16_t buffer[300] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(buffer));
    return CYolString(buffer).ToUtf8();
}
// Fixture helpers for the live OSCAR account. They open the contact or own details dialog with a
// script that runs while the dialog is up. They also write contact items and account values before
// opening, and read account values back after it closes.
class RuvDetailsPanes : public PanesTest {
protected:
    // Runs the own details dialog on the test parent window. The value returned is what Run gives
    // back when the dialog closes; the tests expect 1 after Confirm sends IDOK.
    std::intptr_t OpenOwn(const std::function<void(UI::CYolWMUI_UserDetailsDlg&)>& script) {
        dialogs_test::Scripted<UI::CYolWMUI_UserDetailsDlg> dialog(&a.services, LiveRuvAccount::kAccountId);
        // The wrapper captures script by reference. This holds because Run returns before OpenOwn
        // does.
        dialog.script = [&](auto& d) { script(d); };
        return UI::CYolWMUI_UserDetailsDlg::Run(windows.Parent(), dialog);
    }
    // Like OpenOwn, but for a contact id. The script sees the contact dialog's pages.
    std::intptr_t OpenContact(unsigned int contact,
                              const std::function<void(UI::CYolWMUI_ContactDetailsDlg&)>& script) {
        dialogs_test::Scripted<UI::CYolWMUI_ContactDetailsDlg> dialog(&a.services, contact);
        dialog.script = [&](auto& d) { script(d); };
        return UI::CYolWMUI_ContactDetailsDlg::Run(windows.Parent(), dialog);
    }
    // Saves every page and closes, as confirming the dialog does.
    static void Confirm(UI::CYolWMUI_TabDlg& d) { SendMessage(d.Handle(), WM_COMMAND, IDOK, 0); }

    // A temporary contact with login 424242 in the live account. The general page shows this login
    // in its first field.
    unsigned int Contact() { return a.contactList->FindOrAddTempContact(LiveRuvAccount::kAccountId, U("424242")); }
    // Contact items are written through the contact list. The word and byte setters pass the
    // address of their by-value parameter.
    void SetItem(unsigned int id, const char* key, const std::string& text) {
        a.contactList->SetItemString(id, U(key), U(text));
    }
    void SetItemWord(unsigned int id, const char* key, short value) { a.contactList->SetItemWord(id, U(key), &value); }
    void SetItemByte(unsigned int id, const char* key, unsigned char value) {
        a.contactList->SetItemByte(id, U(key), &value);
    }

    // Own values go to the live account through the manager. The false flag is the same one Own
    // passes when reading a string back.
    void SetOwn(const char* key, const std::string& text) {
        a.manager.SetAccountString(LiveRuvAccount::kAccountId, U(key), U(text), false);
    }
    void SetOwnWord(const char* key, unsigned short value) {
        a.manager.SetAccountWord(LiveRuvAccount::kAccountId, U(key), value);
    }
    void SetOwnByte(const char* key, unsigned char value) {
        a.manager.SetAccountByte(LiveRuvAccount::kAccountId, U(key), value);
    }
    std::string Own(const char* key) {
        CYolString value;
        a.manager.GetAccountString(LiveRuvAccount::kAccountId, U(key), value, false);
        return value.ToUtf8();
    }
    // -1 when nothing of that size is stored.
    int OwnWord(const char* key) {
        unsigned short value = 0;
        return a.manager.GetAccountWord(LiveRuvAccount::kAccountId, U(key), value) ? value : -1;
    }
    // Same as OwnWord for a byte value. It gives -1 when the byte getter reports failure.
    int OwnByte(const char* key) {
        unsigned char value = 0;
        return a.manager.GetAccountByte(LiveRuvAccount::kAccountId, U(key), value) ? value : -1;
    }
    // The ShowText events the account raised. The zip test counts them and reads the refusal text
    // from them.
    std::vector<XmppTest::AccountEventRecord> Told() { return Events(E::ShowText); }
};

// --- a contact's details ---

struct ShownText {
    // A page index from the enum above, a control id on that page, and the contact item key whose
    // text that control shows.
    int page;
    int id;
    const char* key;
};
// Plain text items of a contact. The first test fills each with "v " plus its key and expects that
// exact text on the listed control.
const ShownText kContactTexts[] = {
    {kGeneral, F(1), "Ruv: nick name"},      {kGeneral, F(2), "Ruv: first name"},
    {kGeneral, F(3), "Ruv: last name"},      {kGeneral, F(4), "Ruv: e-mail"},
    {kHome, F(1), "Ruv: home city"},         {kHome, F(2), "Ruv: home state"},
    {kHome, F(3), "Ruv: home zip"},          {kHome, F(4), "Ruv: home address"},
    {kWork, F(1), "Ruv: work city"},         {kWork, F(2), "Ruv: work state"},
    {kWork, F(3), "Ruv: work zip"},          {kWork, F(4), "Ruv: work address"},
    {kCompany, F(0), "Ruv: work company"},   {kCompany, F(1), "Ruv: work department"},
    {kCompany, F(3), "Ruv: work position"},  {kCompany, F(4), "Ruv: work webpage"},
    {kPhones, F(0), "Ruv: home phone"},      {kPhones, F(1), "Ruv: home fax"},
    {kPhones, F(2), "Ruv: cell phone"},      {kPhones, F(3), "Ruv: work phone"},
    {kPhones, F(4), "Ruv: work fax"},        {kPersonal, F(3), "Ruv: homepage"},
    {kOrigin, F(1), "Ruv: city"},            {kOrigin, F(2), "Ruv: state"},
    {kInterests, K(0), "Ruv: interest keys1"}, {kInterests, K(3), "Ruv: interest keys4"},
    {kAbout, F(0), "Ruv: about"},            {kAbout, F(1), "Ruv: notes"},
};

// Every contact page shows its items. Coded items are shown as the texts of their dictionaries,
// and of what is typed only the note is written back on confirm.
TEST_F(RuvDetailsPanes, AContactsPagesShowItsDetailsWithCodesAsTheirTexts) {
    const unsigned int contact = Contact();
    for (const ShownText& t : kContactTexts)
        SetItem(contact, t.key, std::string("v ") + t.key);
    // These codes are shown through lists. The expectations below pair 7 with Russia and 49 with
    // Germany, while 999 leaves the origin country field empty instead of showing a raw number.
    SetItemWord(contact, "Ruv: home country code", 7);
    SetItemWord(contact, "Ruv: work country code", 49);
    SetItemWord(contact, "Ruv: country code", 999);  // no country has it
    SetItemWord(contact, "Ruv: work ocupation code", 5);
    // Gender 2 is expected as Male, age 42 as "42" and marital code 20 as Married. The birthday
    // date is checked against BirthdayText further down.
    SetItemByte(contact, "Ruv: gender", 2);
    SetItemWord(contact, "Ruv: age", 42);
    SetItemByte(contact, "Ruv: marital status code", 20);
    SetItemWord(contact, "Ruv: birth year", 1984);
    SetItemByte(contact, "Ruv: birth month", 3);
    SetItemByte(contact, "Ruv: birth day", 9);
    SetItemByte(contact, "Ruv: spoken language1", 36);
    // A language code of 0 is skipped when the languages are joined. So 36, 0, 11 gives
    // "Russian;English" with no empty part.
    SetItemByte(contact, "Ruv: spoken language2", 0);
    SetItemByte(contact, "Ruv: spoken language3", 11);
    // Interest1 and interest4 set the first and fourth interest fields. Interest2 is never set, so
    // F(1) on the interests page stays empty.
    SetItemWord(contact, "Ruv: interest1", 100);
    SetItemWord(contact, "Ruv: interest4", 112);

    EXPECT_EQ(OpenContact(contact,
                          [&](auto& d) {
                              ASSERT_EQ(d.TabCount(), 9);
                              const char* captions[] = {"General",  "Home",            "Work",
                                                        "Company",  "Phones",          "Personal",
                                                        "Originally from", "Interests", "About"};
                              for (int i = 0; i < 9; ++i)
                                  EXPECT_EQ(Caption(d, i), captions[i]);
                              for (const ShownText& t : kContactTexts)
                                  EXPECT_EQ(Text(Page(d, t.page), t.id), std::string("v ") + t.key);
                              // Controls that show values derived rather than copied: the login,
                              // labels, coded texts, the age and the joined languages.
                              const struct {
                                  int page;
                                  int id;
                                  const char* text;
                              } shown[] = {
                                  {kGeneral, F(0), "424242"},      {kGeneral, L(0), "Account name"},
                                  {kHome, F(0), "Russia"},         {kHome, L(3), "Zip"},
                                  {kWork, F(0), "Germany"},        {kOrigin, F(0), ""},
                                  {kCompany, F(2), "Computers"},   {kPersonal, F(0), "Male"},
                                  {kPersonal, F(1), "42"},         {kPersonal, F(2), "Married"},
                                  {kPersonal, F(5), "Russian;English"}, {kInterests, F(0), "Art"},
                                  {kInterests, F(3), "Music"}, {kInterests, F(1), ""},
                                  {kAbout, L(1), "Note on user"},
                              };
                              for (const auto& s : shown)
                                  EXPECT_EQ(Text(Page(d, s.page), s.id), s.text) << s.page << "/" << s.id;
                              // The birthday is compared with BirthdayText so the date format is
                              // kept in one place. The next check makes sure that comparison is
                              // not between two empty strings.
                              EXPECT_EQ(Text(Page(d, kPersonal), F(4)),
                                        CRuvViewPan::BirthdayText(1984, 3, 9).ToUtf8());
                              EXPECT_FALSE(Text(Page(d, kPersonal), F(4)).empty());
                              // Each tab is selected in turn and captured under the name at the
                              // same index in kPageNames.
                              for (int i = 0; i < 9; ++i) {
                                  d.SelectTab(d.TabIdAt(i));
                                  windows.SaveGallery(d, std::string("ruv_contact_") + kPageNames[i]);
                              }
                              // Only the note is taken back.
                              SetText(Page(d, kGeneral), F(1), "typed over");
                              // The note keeps its CRLF line break when stored, as checked after
                              // the dialog closes.
                              SetText(Page(d, kAbout), F(1), "first line\r\nsecond line");
                              Confirm(d);
                          }),
              1);
    // Though "typed over" was entered, the nick name item keeps the text set before opening.
    EXPECT_EQ(a.ItemString(contact, "Ruv: nick name").ToUtf8(), "v Ruv: nick name");
    EXPECT_EQ(a.ItemString(contact, "Ruv: notes").ToUtf8(), "first line\r\nsecond line");
}

// A contact with no stored items shows only its login and the row labels. Its text fields,
// birthday and languages are empty.
TEST_F(RuvDetailsPanes, AContactWithoutDetailsShowsItsLoginAndLabelsOnly) {
    const unsigned int contact = Contact();
    OpenContact(contact, [&](auto& d) {
        EXPECT_EQ(Text(Page(d, kGeneral), F(0)), "424242");
        EXPECT_EQ(Text(Page(d, kGeneral), L(1)), "Display name");
        // Rows 1 and 2 of the general, home, personal and about pages are checked empty.
        for (int page : {kGeneral, kHome, kPersonal, kAbout})
            for (int row = 1; row < 3; ++row)
                EXPECT_EQ(Text(Page(d, page), F(row)), "") << page << "/" << row;
        EXPECT_EQ(Text(Page(d, kPersonal), F(4)), "");
        EXPECT_EQ(Text(Page(d, kPersonal), F(5)), "");
        // Cancel closes the dialog without saving any page.
        SendMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
}

// The cases bound what BirthdayText accepts. 2099-12-31 still shows and 2100-01-01 does not. A
// month of 0 or 13, a day of 0 or 32, or year 1 each give an empty text.
TEST_F(RuvDetailsPanes, BirthdaysShowOnlyAsValidDates) {
    const struct {
        unsigned int year, month, day;
        bool shown;
    } cases[] = {{1984, 3, 9, true}, {2099, 12, 31, true}, {2100, 1, 1, false}, {1984, 0, 1, false},
                 {1984, 13, 1, false}, {1984, 1, 0, false}, {1984, 1, 32, false}, {1, 1, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CRuvViewPan::BirthdayText(c.year, c.month, c.day).IsEmpty(), !c.shown) << c.year << "-" << c.month
                                                                                        << "-" << c.day;
    // A day, with no time of day.
    EXPECT_EQ(CRuvViewPan::BirthdayText(1984, 3, 9).ToUtf8(), "09.03.1984");
    // A missing birth day shows nothing at all.
    const unsigned int contact = Contact();
    // Only the year and month are set. With no birth day item, the personal page's birthday field
    // stays empty.
    SetItemWord(contact, "Ruv: birth year", 1984);
    SetItemByte(contact, "Ruv: birth month", 3);
    OpenContact(contact, [&](auto& d) {
        EXPECT_EQ(Text(Page(d, kPersonal), F(4)), "");
        SendMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
}

// All cases write the three language bytes of one contact. Each case's zeros therefore overwrite
// the previous case's codes instead of leaving them behind.
TEST_F(RuvDetailsPanes, LanguagesJoinOnlyTextsThatAreThere) {
    const struct {
        int codes[3];
        const char* shown;
    } cases[] = {
        {{0, 36, 0}, "Russian"},
        {{36, 0, 11}, "Russian;English"},
        {{11, 250, 36}, "English;Russian"},  // an unknown code adds nothing
        {{0, 0, 0}, "untouched"},
    };
    const unsigned int contact = Contact();
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i)
            SetItemByte(contact, (std::string("Ruv: spoken language") + char('1' + i)).c_str(),
                        static_cast<unsigned char>(c.codes[i]));
        OpenContact(contact, [&](auto& d) {
            HWND page = Page(d, kPersonal);
            const std::string expected = std::string(c.shown) == "untouched" ? "" : c.shown;
            EXPECT_EQ(Text(page, F(5)), expected);
            SendMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);
        });
    }
}

// --- the own details ---

struct OwnText {
    int page;
    int row;
    const char* key;
};
const OwnText kOwnTexts[] = {
    {kGeneral, 1, "Ruv: nick name"},   {kGeneral, 2, "Ruv: first name"},    {kGeneral, 3, "Ruv: last name"},
    {kGeneral, 4, "Ruv: e-mail"},      {kHome, 1, "Ruv: home city"},        {kHome, 2, "Ruv: home state"},
    {kHome, 4, "Ruv: home address"},   {kWork, 1, "Ruv: work city"},        {kWork, 4, "Ruv: work address"},
    {kCompany, 0, "Ruv: work company"}, {kCompany, 1, "Ruv: work department"}, {kCompany, 3, "Ruv: work position"},
    {kCompany, 4, "Ruv: work webpage"}, {kPhones, 0, "Ruv: home phone"},     {kPhones, 4, "Ruv: work fax"},
    {kPersonal, 2, "Ruv: homepage"},   {kOrigin, 1, "Ruv: city"},           {kOrigin, 2, "Ruv: state"},
    {kAbout, 0, "Ruv: about"},         {kAbout, 1, "Ruv: notes"},
};

// The own pages show the account's stored values. They take edits into text fields, lists and the
// date picker, and write each kind back as a string, word or byte on confirm.
TEST_F(RuvDetailsPanes, OwnPagesShowTheStoredDetailsAndStoreWhatWasEdited) {
    for (const OwnText& t : kOwnTexts)
        SetOwn(t.key, std::string("old ") + t.key);
    // The home zip is kept as a string and is shown in field 3 of the home page.
    SetOwn("Ruv: home zip", "12345");
    SetOwnWord("Ruv: home country code", 7);
    // The expectations below pair occupation 5 with Computers, gender 1 with Female, marital code
    // 10 with Single and language 36 with Russian.
    SetOwnWord("Ruv: work ocupation code", 5);
    SetOwnByte("Ruv: gender", 1);
    SetOwnByte("Ruv: marital status code", 10);
    SetOwnByte("Ruv: spoken language1", 36);
    // Interest2 with code 104 selects Computers in the second interest list. Its keywords show in
    // K(1), one row below K(0).
    SetOwnWord("Ruv: interest2", 104);
    SetOwn("Ruv: interest keys2", "old keys");
    SetOwnWord("Ruv: birth year", 1980);
    SetOwnByte("Ruv: birth month", 5);
    SetOwnByte("Ruv: birth day", 17);

    EXPECT_EQ(OpenOwn([&](auto& d) {
                  ASSERT_EQ(d.TabCount(), 9);
                  EXPECT_EQ(Caption(d, kOrigin), "Originally from");
                  // The login shown here is the account's SrvLogName, which still reads 123456
                  // after 999 is typed over it.
                  EXPECT_EQ(Text(Page(d, kGeneral), F(0)), "123456");
                  // Each text field must show its old value before the new one is typed over it.
                  for (const OwnText& t : kOwnTexts) {
                      EXPECT_EQ(Text(Page(d, t.page), F(t.row)), std::string("old ") + t.key);
                      SetText(Page(d, t.page), F(t.row), std::string("new ") + t.key);
                  }
                  const struct {
                      int page;
                      int id;
                      const char* text;
                  } selected[] = {{kHome, F(0), "Russia"},       {kWork, F(0), "(none)"},
                                  {kCompany, F(2), "Computers"}, {kPersonal, F(0), "Female"},
                                  {kPersonal, F(1), "Single"},   {kPersonal, F(4), "Russian"},
                                  {kPersonal, F(5), "(none)"},   {kInterests, F(1), "Computers"}};
                  for (const auto& s : selected)
                      EXPECT_EQ(Selected(Page(d, s.page), s.id), s.text) << s.page << "/" << s.id;
                  EXPECT_EQ(Text(Page(d, kHome), F(3)), "12345");
                  EXPECT_EQ(Text(Page(d, kInterests), K(1)), "old keys");
                  // The date picker must hold a valid date built from the stored year, month and
                  // day. GDT_VALID is the code for that.
                  SYSTEMTIME date;
                  ASSERT_EQ(SendMessage(GetDlgItem(Page(d, kPersonal), F(3)), DTM_GETSYSTEMTIME, 0,
                                        reinterpret_cast<LPARAM>(&date)),
                            GDT_VALID);
                  EXPECT_EQ(date.wYear, 1980);
                  EXPECT_EQ(date.wDay, 17);
                  for (int i = 0; i < 9; ++i) {
                      d.SelectTab(d.TabIdAt(i));
                      windows.SaveGallery(d, std::string("ruv_own_") + kPageNames[i]);
                  }
                  // The login is shown only.
                  SetText(Page(d, kGeneral), F(0), "999");
                  SetText(Page(d, kHome), F(3), "54321");
                  Select(Page(d, kHome), F(0), "Germany");
                  Select(Page(d, kWork), F(0), "France");
                  Select(Page(d, kPersonal), F(0), "");  // the empty entry: no gender
                  Select(Page(d, kPersonal), F(6), "Spanish");
                  Select(Page(d, kInterests), F(0), "Art");
                  SetText(Page(d, kInterests), K(0), "painting");
                  // Sending GDT_NONE clears the date picker. The cleared date is stored as a year,
                  // month and day of 0, as the table below expects.
                  SendMessage(GetDlgItem(Page(d, kPersonal), F(3)), DTM_SETSYSTEMTIME, GDT_NONE, 0);
                  Confirm(d);
              }),
              1);
    // The birthday is stored by the account, from the change it was handed.
    a.DrainList();
    for (const OwnText& t : kOwnTexts)
        EXPECT_EQ(Own(t.key), std::string("new ") + t.key);
    // Typing 999 into the login field changed nothing stored.
    EXPECT_EQ(Own("SrvLogName"), "123456");
    // Each key is read as a word or a byte, and -1 means nothing of that size was stored. Germany
    // becomes 49 and France 33. The empty gender entry becomes 0, and Art becomes interest1 100.
    // Interest3 was never chosen yet is stored as 0, while language2 stays unstored.
    const struct {
        const char* key;
        bool word;
        int value;
    } numbers[] = {
        {"Ruv: home country code", true, 49}, {"Ruv: work country code", true, 33},
        {"Ruv: work ocupation code", true, 5}, {"Ruv: gender", false, 0},
        {"Ruv: marital status code", false, 10}, {"Ruv: spoken language1", false, 36},
        {"Ruv: spoken language2", false, -1},  // untouched: nothing chosen, nothing stored
        {"Ruv: spoken language3", false, 40},  {"Ruv: interest1", true, 100},
        {"Ruv: interest2", true, 104},         {"Ruv: interest3", true, 0},
        {"Ruv: birth year", true, 0},          {"Ruv: birth month", false, 0},
        {"Ruv: birth day", false, 0},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(n.word ? OwnWord(n.key) : OwnByte(n.key), n.value) << n.key;
    // The home zip is stored as typed. Interest keys1 takes the typed keywords, and keys2, never
    // touched, keeps its old text.
    EXPECT_EQ(Own("Ruv: home zip"), "54321");
    EXPECT_EQ(Own("Ruv: interest keys1"), "painting");
    EXPECT_EQ(Own("Ruv: interest keys2"), "old keys");
}

// A stored code that no list entry matches shows no selection. Confirming then keeps the stored
// 999 and 9 instead of writing the value of an empty choice.
TEST_F(RuvDetailsPanes, AnUnknownStoredCodeIsKeptWhenTheDialogIsConfirmed) {
    SetOwnWord("Ruv: country code", 999);
    SetOwnByte("Ruv: gender", 9);
    OpenOwn([&](auto& d) {
        EXPECT_EQ(Selected(Page(d, kOrigin), F(0)), "(none)");
        EXPECT_EQ(Selected(Page(d, kPersonal), F(0)), "(none)");
        // Filling the pages again (fresh details) adds no entry twice.
        d.Reload();
        // The expected count is the country dictionary's size plus one. Any entry that Reload
        // appended again would show up as a larger count.
        EXPECT_EQ(SendMessage(GetDlgItem(Page(d, kOrigin), F(0)), CB_GETCOUNT, 0, 0),
                  static_cast<LRESULT>(CRuvDictionaries::Count(RuvDictionary::Countries) + 1));
        Confirm(d);
    });
    EXPECT_EQ(OwnWord("Ruv: country code"), 999);
    EXPECT_EQ(OwnByte("Ruv: gender"), 9);
}

// Texts typed or pasted into own fields are stored cut to the CRuvEditPan limit for their kind. A
// stored text that was never edited stays as it is.
TEST_F(RuvDetailsPanes, TextsAreBoundedByTheirRecordFields) {
    const std::string longText(400, 'n');
    SetOwn("Ruv: about", std::string(600, 'a'));  // longer than a record takes, from elsewhere
    OpenOwn([&](auto& d) {
        // Typing stops at the record's room; a pasted text is cut on saving.
        SetText(Page(d, kGeneral), F(1), longText);
        SetText(Page(d, kGeneral), F(4), longText);
        SetText(Page(d, kInterests), K(2), longText);
        SetText(Page(d, kAbout), F(1), std::string(2000, 'm'));
        Confirm(d);
    });
    // The nick name is cut to kTextChars and the e-mail to kEmailChars. Keyword row K(2) is stored
    // as "interest keys3", because rows count from 0 and keys from 1. The note is cut to
    // kNoteChars.
    EXPECT_EQ(Own("Ruv: nick name"), std::string(CRuvEditPan::kTextChars, 'n'));
    EXPECT_EQ(Own("Ruv: e-mail"), std::string(CRuvEditPan::kEmailChars, 'n'));
    EXPECT_EQ(Own("Ruv: interest keys3"), std::string(CRuvEditPan::kKeywordChars, 'n'));
    EXPECT_EQ(Own("Ruv: notes"), std::string(CRuvEditPan::kNoteChars, 'm'));
    EXPECT_EQ(Own("Ruv: about"), std::string(600, 'a')) << "an untouched text is not cut";
}

// A zip must be a decimal number of at most 4294967295. When it is not, confirming leaves the
// dialog open with the focus on the zip field, shows one message, and stores nothing.
TEST_F(RuvDetailsPanes, AZipThatIsNotANumberIsRefusedOnItsField) {
    const char* notANumber = "The zip code must be a number";
    const char* tooLong = "The zip code is too long: the largest is 4294967295";
    const struct {
        int page;
        const char* typed;
        bool refused;
        const char* stored;
        const char* told;
    } cases[] = {
        {kHome, "12a45", true, "111", notANumber},    {kWork, "-5", true, "111", notANumber},
        {kHome, "99999999999", true, "111", tooLong}, {kWork, "4294967296", true, "111", tooLong},
        {kHome, "", false, "", ""},                   {kWork, "4294967295", false, "4294967295", ""},
        // Taken as typed, as it was checked: not cut to its first ten characters.
        {kHome, "00000012345", false, "00000012345", ""},
    };
    for (const auto& c : cases) {
        // Both zips are reset to 111 before each case, so a refused case can be seen as leaving
        // 111 stored.
        SetOwn("Ruv: home zip", "111");
        SetOwn("Ruv: work zip", "111");
        OpenOwn([&](auto& d) {
            HWND page = Page(d, c.page);
            SetText(page, F(3), c.typed);
            SendMessage(d.Handle(), WM_COMMAND, IDOK, 0);
            if (c.refused) {
                EXPECT_TRUE(IsWindow(d.Handle())) << c.typed;
                // The focus may rest on the zip control itself or on a window inside it, and
                // either passes.
                HWND focus = GetFocus();
                EXPECT_TRUE(focus == GetDlgItem(page, F(3)) || IsChild(GetDlgItem(page, F(3)), focus)) << c.typed;
                SendMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);
            }
        });
        const auto told = Told();
        // A refused zip raises exactly one ShowText event, and an accepted one raises none.
        ASSERT_EQ(told.size(), c.refused ? 1u : 0u) << c.typed;
        if (c.refused) {
            EXPECT_EQ(told[0].text.ToUtf8(), c.told);
        }
        EXPECT_EQ(Own(c.page == kHome ? "Ruv: home zip" : "Ruv: work zip"), c.stored) << c.typed;
    }
}

// --- the records the edit pages send ---

std::string TlvHex(const CTLV& tlv) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    std::vector<unsigned char> wire(static_cast<std::size_t>(tlv.WireSize()));
    tlv.Write(wire.data(), true);
    for (unsigned char b : wire) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Each edit-page record builder is checked byte by byte. Types and lengths are little-endian, so
// 0x0154 shows as 5401. Text records carry an inner 16-bit length followed by the text bytes,
// ending with 00. The four Cyrillic letters take one byte each, and an empty text is the length 1
// and a single 00.
TEST(RuvDetailsRecords, ChangesBecomeTheirTlvs) {
    const struct {
        CTLV tlv;
        const char* hex;
    } cases[] = {
        {CRuvEditPan::TextTlv(0x0154, CYolString(u"Bob"), false), "5401" "0600" "0400" "426F6200"},
        {CRuvEditPan::TextTlv(0x015E, CYolString(u"a@b"), true), "5E01" "0700" "0400" "614062" "0000"},
        {CRuvEditPan::TextTlv(0x0140, CYolString(u"Иван"), false), "4001" "0700" "0500" "C8E2E0ED00"},
        {CRuvEditPan::TextTlv(0x0140, CYolString(), false), "4001" "0300" "0100" "00"},
        {CRuvEditPan::CodeTlv(0x017C, 0), "7C01" "0200" "0000"},
        {CRuvEditPan::CodeTlv(0x01A4, 0x0107), "A401" "0200" "0701"},
        {CRuvEditPan::ZipTlv(0x026C, 123456), "6C02" "0400" "40E20100"},
        {CRuvEditPan::BirthdayTlv(0, 0, 0), "3A02" "0600" "000000000000"},
        {CRuvEditPan::BirthdayTlv(1980, 5, 17), "3A02" "0600" "BC0705001100"},
        {CRuvEditPan::InterestTlv(100, CYolString(u"go")), "EA01" "0700" "6400" "0300" "676F00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TlvHex(c.tlv), c.hex);
    // A text record holds at most 255 bytes of text.
    const CTLV longest = CRuvEditPan::TextTlv(0x0154, CYolString::FromUtf8(std::string(300, 'x')), false);
    EXPECT_EQ(longest.GetLength(), 255 + 3);
}

}  // namespace
