/*
 * Binds the seven own-details pages to the account's detail values: each page's DoDataExchange
 * fills its controls from an XmppAccountDetailStore when save is 0 and writes them back otherwise.
 * The five text pages share CEditTextPan, which is driven by a table of control id and detail key
 * pairs plus the labels to set; General also shows a login read from the store. Personal maps a
 * gender combo and a birthday picker to stored text and numbers. About stores the about text and
 * the note, then publishes the vCard.
 */
#include "JabberOwnDetailsPanes.h"

#include "CJabberAccount.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlDatePicker.h"
#include "JabberDetailTables.h"
#include "JabberPaneTemplates.h"
#include "JabberStrings.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "XmppVCardFields.h"

namespace {

// Texts a detail value takes at most.
constexpr int kDetailChars = 255;

using namespace DetailKey;
using namespace JabberDetailTables;

// Control and detail key pairs of the General page, in the order of the template's rows: middle
// name (1006) comes before last name (1005).
constexpr DetailField kGeneralFields[] = {
    {1003, DisplayName}, {1004, FirstName}, {1006, MiddleName}, {1005, LastName}};

constexpr CAccountSetsPan::TLabel kPersonalLabels[] = {{1052, 64}, {1054, 68}, {1055, 69}};

// Control ids of the Personal and About templates, plus the General page's read-only login row.
enum : int { kLogin = 1002, kGender = 1024, kHomePage = 1026, kBirthday = 1027, kAbout = 1028, kNotes = 1029 };

// The stored genders, untranslated, by combo entry (entry 0 is none).
constexpr const char16_t* kGenders[] = {u"", u"Female", u"Male"};

}  // namespace

// A birthday saved as none is stored as 0, 0, 0 and fails here on the year. A day 30 in month 2
// passes here and is left for the picker to refuse.
bool IsShownBirthday(unsigned int year, unsigned int month, unsigned int day) {
    return year >= 1 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

CEditTextPan::CEditTextPan(CJabberAccount* account, int captionId, unsigned int templateId,
                           const DetailField* fields, std::size_t fieldCount, const TLabel* labels,
                           std::size_t labelCount)
    : CJabberPan(account, captionId, templateId),
      store(ServicesManager(), AccountId()),
      fields(fields),
      fieldCount(fieldCount),
      labels(labels),
      labelCount(labelCount) {}

// On load, the labels are set and each field shows its stored text. On save, each field's text,
// cut to 255 characters, is written, so an empty field writes an empty value. Always returns 1.
int CEditTextPan::DoDataExchange(int save) {
    if (save == 0)
        SetLabels(labels, labelCount);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const DetailField& f = fields[i];
        if (save != 0) {
            store.WriteText(f.key, GetItemText(f.control, kDetailChars));
            continue;
        }
        CYolString value;
        // The read result is ignored, so a missing value shows whatever ReadText leaves in the
        // fresh string.
        store.ReadText(f.key, value);
        SetItemText(f.control, value);
    }
    return 1;
}

CEditGeneralPan::CEditGeneralPan(CJabberAccount* account)
    : CEditTextPan(account, 38, kEditGeneralTemplate, kGeneralFields, std::size(kGeneralFields), kGeneralLabels,
                   std::size(kGeneralLabels)) {}

int CEditGeneralPan::DoDataExchange(int save) {
    if (save == 0) {
        CYolString login;
        // This is shown before the base fills the other fields. The login control is in no field
        // table, so a save never touches it.
        store.ReadText(u"SrvLogName", login);
        SetItemText(kLogin, login);
    }
    return CEditTextPan::DoDataExchange(save);
}

CEditHomePan::CEditHomePan(CJabberAccount* account)
    : CEditTextPan(account, 39, kEditHomeTemplate, kHomeFields, std::size(kHomeFields), kHomeLabels,
                   std::size(kHomeLabels)) {}

CEditWorkPan::CEditWorkPan(CJabberAccount* account)
    : CEditTextPan(account, 40, kEditWorkTemplate, kWorkFields, std::size(kWorkFields), kWorkLabels,
                   std::size(kWorkLabels)) {}

CEditCompanyPan::CEditCompanyPan(CJabberAccount* account)
    : CEditTextPan(account, 41, kEditCompanyTemplate, kCompanyFields, std::size(kCompanyFields), kCompanyLabels,
                   std::size(kCompanyLabels)) {}

CEditPhonesPan::CEditPhonesPan(CJabberAccount* account)
    : CEditTextPan(account, 42, kEditPhonesTemplate, kPhonesFields, std::size(kPhonesFields), kPhonesLabels,
                   std::size(kPhonesLabels)) {}

CEditPersonalPan::CEditPersonalPan(CJabberAccount* account)
    : CJabberPan(account, 43, kEditPersonalTemplate), store(ServicesManager(), AccountId()) {}

int CEditPersonalPan::DoDataExchange(int save) {
    HWND combo = GetDlgItem(kGender);
    if (save != 0) {
        // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; the range check below turns
        // that into none, just as it does entry 0.
        const LRESULT entry = SendMessage(combo, CB_GETCURSEL, 0, 0);
        // Anything but one of the two genders stores none.
        const bool known = entry >= 1 && entry < static_cast<LRESULT>(std::size(kGenders));
        store.WriteText(Gender, CYolString(known ? kGenders[entry] : kGenders[0]));
        store.WriteText(HomePage, GetItemText(kHomePage, kDetailChars));
        SaveBirthday();
        return 1;
    }
    SetLabels(kPersonalLabels, std::size(kPersonalLabels));
    // Entries are added only while the combo is empty, so a second load does not duplicate them.
    // Entry 0 is blank so that combo index i lines up with kGenders[i].
    if (SendMessage(combo, CB_GETCOUNT, 0, 0) == 0) {
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
        AddComboString(kGender, JabberStrFemale);
        AddComboString(kGender, JabberStrMale);
    }
    CYolString gender;
    // Stored values are matched untranslated against kGenders, while the combo shows translated
    // texts at the same indices; the loop starts at 1 to skip the blank entry.
    if (!store.ReadText(Gender, gender))
        SendMessage(combo, CB_SETCURSEL, 0, 0);
    for (std::size_t i = 1; i < std::size(kGenders); ++i)
        if (gender == kGenders[i])
            SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    CYolString page;
    store.ReadText(HomePage, page);
    SetItemText(kHomePage, page);
    LoadBirthday();
    return 1;
}

void CEditPersonalPan::LoadBirthday() {
    unsigned int year = 0, month = 0, day = 0;
    // All three parts must read. The year is a word and the month and day are bytes, matching how
    // SaveBirthday writes them.
    if (!store.ReadNumber(BirthYear, DetailType::Word, year) || !store.ReadNumber(BirthMonth, DetailType::Byte, month)
        || !store.ReadNumber(BirthDay, DetailType::Byte, day))
        return;
    SYSTEMTIME date{};
    date.wYear = static_cast<std::uint16_t>(year);
    date.wMonth = static_cast<std::uint16_t>(month);
    date.wDay = static_cast<std::uint16_t>(day);
    HWND picker = GetDlgItem(kBirthday);
    // The picker refuses what it cannot hold (years before 1601, 31 April):
    // such a date shows as none rather than as whatever was there.
    if (!IsShownBirthday(year, month, day)
        || SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date)) == 0)
        SendMessage(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0);
}

void CEditPersonalPan::SaveBirthday() {
    SYSTEMTIME date{};
    const bool valid =
        SendMessage(GetDlgItem(kBirthday), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)) == GDT_VALID;
    // A picker left at none stores 0 in all three parts, which IsShownBirthday refuses on the next
    // load.
    store.WriteNumber(BirthYear, DetailType::Word, valid ? date.wYear : 0);
    store.WriteNumber(BirthMonth, DetailType::Byte, valid ? date.wMonth : 0);
    store.WriteNumber(BirthDay, DetailType::Byte, valid ? date.wDay : 0);
}

CEditAboutPan::CEditAboutPan(CJabberAccount* account)
    : CJabberPan(account, 44, kEditAboutTemplate), store(ServicesManager(), AccountId()) {}

CEditAboutPan::~CEditAboutPan() {
    if (auto* account = static_cast<CJabberAccount*>(Account()))
        account->PublishVCard();
}

int CEditAboutPan::DoDataExchange(int save) {
    if (save == 0) {
        SetLabels(kAboutLabels, std::size(kAboutLabels));
        CYolString about, notes;
        store.ReadText(About, about);
        store.ReadText(Notes, notes);
        SetItemText(kAbout, about);
        SetItemText(kNotes, notes);
        return 1;
    }
    // The note is written only while the store is available; the about text is written regardless.
    if (store.Available())
        store.WriteText(Notes, GetItemText(kNotes, kNotesChars));
    store.WriteText(About, GetItemText(kAbout, kDetailChars));
    // Publishing follows both writes, and it is skipped when the pane has no account.
    if (auto* account = static_cast<CJabberAccount*>(Account()))
        account->PublishVCard();
    return 1;
}
