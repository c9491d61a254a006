/*
 * Builds the contact-details pages. The shared text page holds one contact and two tables: fields,
 * each a control id with the contact-list key whose string fills it, and labels. On load it sets
 * the labels and fills every field from the contact list. The General and Personal pages then
 * overwrite or fill controls the tables cannot: a display-name fallback, the gender word, age and
 * birthday. The About page is the only one that saves, and it writes back just the notes. The
 * contact list is looked up on every read, and without it the pages show only labels.
 */
#include "JabberContactDetailsPanes.h"

#include "CContactList.h"
#include "CJabberAccount.h"
#include "JabberDetailTables.h"
#include "JabberPaneTemplates.h"
#include "JabberStrings.h"
#include "PluginHelpers.h"
#include "XmppVCardFields.h"
#include "YolGuids.h"

namespace {

using namespace DetailKey;
using namespace JabberDetailTables;

constexpr DetailField kGeneralFields[] = {
    {1002, u"SrvLogName"}, {1003, NickName}, {1004, FirstName}, {1006, MiddleName}, {1005, LastName}};
constexpr DetailField kPersonalFields[] = {{1026, HomePage}};
constexpr DetailField kAboutFields[] = {{1028, About}, {1029, Notes}};

constexpr CAccountSetsPan::TLabel kPersonalLabels[] = {{1052, 64}, {1053, 67}, {1054, 68}, {1055, 69}};

// Controls filled or read by hand. kDisplayName is the same control kGeneralFields fills from
// NickName, so the fallback replaces that value. kNotes is the About table's Notes control, read
// back on save.
enum : int { kDisplayName = 1003, kGender = 1024, kAge = 1025, kBirthday = 1027, kNotes = 1029 };

}  // namespace

// Empty text when IsShownBirthday rejects the date, so the control is cleared instead of showing
// it.
CYolString BirthdayText(unsigned int year, unsigned int month, unsigned int day) {
    return IsShownBirthday(year, month, day) ? Protocols::DateText(year, month, day) : CYolString();
}

CViewTextPan::CViewTextPan(CJabberAccount* account, unsigned int contact, int captionId, unsigned int templateId,
                           const DetailField* fields, std::size_t fieldCount, const TLabel* labels,
                           std::size_t labelCount)
    : CJabberPan(account, captionId, templateId),
      contact(contact),
      fields(fields),
      fieldCount(fieldCount),
      labels(labels),
      labelCount(labelCount) {}

// Null when there is no services manager or no contact-list service, and every read then fails.
CL::CContactList* CViewTextPan::ContactList() const {
    Services::CServicesManager* services = ServicesManager();
    return services != nullptr ? static_cast<CL::CContactList*>(services->GetService(ContactListGuid)) : nullptr;
}

bool CViewTextPan::ReadText(const char16_t* key, CYolString& out) const {
    CL::CContactList* list = ContactList();
    return list != nullptr && list->GetItemString(contact, CYolString(key), out);
}

// `word` picks a 16-bit item; otherwise a single byte is read.
bool CViewTextPan::ReadNumber(const char16_t* key, bool word, unsigned int& out) const {
    CL::CContactList* list = ContactList();
    if (list == nullptr)
        return false;
    if (word) {
        short value = 0;
        if (!list->GetItemWord(contact, CYolString(key), &value))
            return false;
        // Going through unsigned short keeps the stored bits. A stored -1 gives 65535 here, where
        // a direct conversion to unsigned int would give 4294967295.
        out = static_cast<unsigned short>(value);
        return true;
    }
    unsigned char value = 0;
    if (!list->GetItemByte(contact, CYolString(key), &value))
        return false;
    out = value;
    return true;
}

int CViewTextPan::DoDataExchange(int save) {
    // Only the About page stores anything.
    if (save != 0)
        return 1;
    SetLabels(labels, labelCount);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // A fresh string for each field, so one field's text never carries into the next control.
        CYolString value;
        ReadText(fields[i].key, value);
        SetItemText(fields[i].control, value);
    }
    return 1;
}

CViewGeneralPan::CViewGeneralPan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 38, kViewGeneralTemplate, kGeneralFields, std::size(kGeneralFields),
                   kGeneralLabels, std::size(kGeneralLabels)) {}

// The card's nickname, else its full name: a card with no nickname (Yol
// writes the display name as the full name alone) still shows one.
int CViewGeneralPan::DoDataExchange(int save) {
    // On save nothing runs. Without a contact list only the table pass has run.
    if (save != 0 || CViewTextPan::DoDataExchange(save) == 0 || ContactList() == nullptr)
        return 1;
    CYolString nick;
    CYolString full;
    // Take a card with no nickname and a stored display name "Ann Lee". The nickname read fails or
    // is empty, so control 1003 shows "Ann Lee". A non-empty nickname stays as the table set it.
    if ((!ReadText(NickName, nick) || nick.IsEmpty()) && ReadText(DisplayName, full))
        SetItemText(kDisplayName, full);
    return 1;
}

CViewHomePan::CViewHomePan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 39, kViewHomeTemplate, kHomeFields, std::size(kHomeFields), kHomeLabels,
                   std::size(kHomeLabels)) {}

CViewWorkPan::CViewWorkPan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 40, kViewWorkTemplate, kWorkFields, std::size(kWorkFields), kWorkLabels,
                   std::size(kWorkLabels)) {}

CViewCompanyPan::CViewCompanyPan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 41, kViewCompanyTemplate, kCompanyFields, std::size(kCompanyFields),
                   kCompanyLabels, std::size(kCompanyLabels)) {}

CViewPhonesPan::CViewPhonesPan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 42, kViewPhonesTemplate, kPhonesFields, std::size(kPhonesFields),
                   kPhonesLabels, std::size(kPhonesLabels)) {}

CViewPersonalPan::CViewPersonalPan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 43, kViewPersonalTemplate, kPersonalFields, std::size(kPersonalFields),
                   kPersonalLabels, std::size(kPersonalLabels)) {}

int CViewPersonalPan::DoDataExchange(int save) {
    if (save != 0 || CViewTextPan::DoDataExchange(save) == 0 || ContactList() == nullptr)
        return 1;
    CYolString gender;
    ReadText(Gender, gender);
    // Only the exact stored texts Female and Male become the language table's words. Any other
    // value is shown as stored.
    if (gender == u"Female")
        SetItemString(kGender, JabberStrFemale);
    else if (gender == u"Male")
        SetItemString(kGender, JabberStrMale);
    else
        SetItemText(kGender, gender);
    unsigned int age = 0;
    // Age is a 16-bit item. Without one, the control is cleared.
    SetItemText(kAge, ReadNumber(Age, true, age) ? CYolString(age, false, 0) : CYolString());
    unsigned int year = 0, month = 0, day = 0;
    // Year is a 16-bit item, month and day are bytes. If any part is missing, the birthday is
    // cleared instead of showing a partial date.
    const bool stored = ReadNumber(BirthYear, true, year) && ReadNumber(BirthMonth, false, month)
                        && ReadNumber(BirthDay, false, day);
    SetItemText(kBirthday, stored ? BirthdayText(year, month, day) : CYolString());
    return 1;
}

CViewAboutPan::CViewAboutPan(CJabberAccount* account, unsigned int contact)
    : CViewTextPan(account, contact, 44, kViewAboutTemplate, kAboutFields, std::size(kAboutFields), kAboutLabels,
                   std::size(kAboutLabels)) {}

int CViewAboutPan::DoDataExchange(int save) {
    // Loading uses the table pass alone. Saving writes only the notes control, read with
    // kNotesChars. It still returns 1 when there is no contact list and nothing was written.
    if (save == 0)
        return CViewTextPan::DoDataExchange(save);
    if (CL::CContactList* list = ContactList())
        list->SetItemString(Contact(), CYolString(Notes), GetItemText(kNotes, kNotesChars));
    return 1;
}
