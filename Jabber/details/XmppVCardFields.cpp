// Reading vCard replies into detail values and building the own vCard.

#include "XmppVCardFields.h"

#include "CPluginStatic.h"
#include "JabberNamespaces.h"
#include "XmppStanzas.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Addresses longer than this are cut: the panes show them in a fixed field.
constexpr int kMaxAddressLength = 127;

using Values = std::vector<DetailValue>;

// Appends instead of replacing: one card can give a key several values, and readers such as
// LastText in XmppVCard take the last one.
void PutText(Values& out, const char16_t* key, const CYolString& text) { out.push_back({key, DetailType::Text, text}); }

// A missing element, or one without text, adds nothing. So an empty field never overwrites a value
// that an earlier field gave the same key.
void PutTextOf(Values& out, const char16_t* key, const XmlNode* node) {
    if (node != nullptr && !node->Text().IsEmpty())
        PutText(out, key, node->Text());
}

// Used for the empty marker children of vCard fields, such as HOME, WORK, PREF, CELL or FAX.
bool Has(const XmlNode& node, std::string_view child) { return node.GetChild(child) != nullptr; }

// STREET, joined by CR LF with EXTADR (else EXTADD) when that has text; empty
// without a street.
CYolString AddressOf(const XmlNode& adr) {
    // Without a street nothing is returned, even when EXTADR has text. Example: STREET Main St 1
    // and EXTADR Apt 5 give Main St 1, CR LF, Apt 5.
    const CYolString& street = TextOf(adr.GetChild("STREET"));
    if (street.IsEmpty())
        return street;
    CYolString address = street;
    const CYolString& extadr = TextOf(adr.GetChild("EXTADR"));
    // EXTADD is read only when EXTADR is missing or empty.
    const CYolString& extra = extadr.IsEmpty() ? TextOf(adr.GetChild("EXTADD")) : extadr;
    if (!extra.IsEmpty()) {
        address += u"\r\n";
        address += extra;
    }
    // The cut counts the CR LF too: a 200-character result keeps its first 127 characters.
    return address.Length() > kMaxAddressLength ? address.Substring(0, kMaxAddressLength) : address;
}

// The five keys of one address, so home and work addresses share ReadAddress and AddAddress.
struct AddressKeys {
    const char16_t* address;
    const char16_t* city;
    const char16_t* state;
    const char16_t* zip;
    const char16_t* country;
};
constexpr AddressKeys kHomeKeys{DetailKey::HomeAddress, DetailKey::HomeCity, DetailKey::HomeState, DetailKey::HomeZip,
                                DetailKey::HomeCountry};
constexpr AddressKeys kWorkKeys{DetailKey::WorkAddress, DetailKey::WorkCity, DetailKey::WorkState, DetailKey::WorkZip,
                                DetailKey::WorkCountry};

void ReadAddress(const XmlNode& adr, const AddressKeys& keys, Values& out) {
    CYolString address = AddressOf(adr);
    if (!address.IsEmpty())
        PutText(out, keys.address, address);
    PutTextOf(out, keys.city, adr.GetChild("LOCALITY"));
    PutTextOf(out, keys.state, adr.GetChild("REGION"));
    PutTextOf(out, keys.zip, adr.GetChild("PCODE"));
    // CTRY wins. COUNTRY is read only when CTRY is missing or has no text; these are the two names
    // AddAddress writes the same value to.
    const XmlNode* country = adr.GetChild("CTRY");
    PutTextOf(out, keys.country, TextOf(country).IsEmpty() ? adr.GetChild("COUNTRY") : country);
}

// Every ADR, marked or not, also sets the home city and country from LOCALITY and CTRY, so an
// unmarked or WORK-only address fills them too. For a HOME address these repeat what ReadAddress
// put. When CTRY is empty nothing is appended, so a COUNTRY value that ReadAddress took stays the
// last one. An ADR marked both HOME and WORK fills both sets of keys.
void ReadAdr(const XmlNode& adr, Values& out) {
    if (Has(adr, "HOME"))
        ReadAddress(adr, kHomeKeys, out);
    PutTextOf(out, DetailKey::HomeCity, adr.GetChild("LOCALITY"));
    PutTextOf(out, DetailKey::HomeCountry, adr.GetChild("CTRY"));
    if (Has(adr, "WORK"))
        ReadAddress(adr, kWorkKeys, out);
}

// Only GIVEN, FAMILY and MIDDLE are read; a missing or empty part adds nothing.
void ReadName(const XmlNode& n, Values& out) {
    PutTextOf(out, DetailKey::FirstName, n.GetChild("GIVEN"));
    PutTextOf(out, DetailKey::LastName, n.GetChild("FAMILY"));
    PutTextOf(out, DetailKey::MiddleName, n.GetChild("MIDDLE"));
}

// An address marked neither HOME nor WORK, as most clients write it; it is
// the home e-mail when the card marks none as HOME (ReadVCardDetails).
constexpr char16_t kUnmarkedEmail[] = u"unmarked e-mail";

// The address is the text of USERID, else the element's own text. WORK wins over HOME when both
// are marked. An unmarked address goes in under kUnmarkedEmail, with number 1 when marked PREF,
// for SettleUnmarkedEmail to settle.
void ReadEmail(const XmlNode& email, Values& out) {
    const XmlNode* userId = email.GetChild("USERID");
    const XmlNode* value = userId != nullptr ? userId : &email;
    if (Has(email, "WORK"))
        PutTextOf(out, DetailKey::WorkEmail, value);
    else if (Has(email, "HOME"))
        PutTextOf(out, DetailKey::HomeEmail, value);
    else if (!TextOf(value).IsEmpty())
        out.push_back({kUnmarkedEmail, DetailType::Text, TextOf(value), Has(email, "PREF") ? 1u : 0u});
}

// The unmarked addresses give way to one marked HOME; of several, the
// preferred one (PREF), else the first, is the home e-mail.
void SettleUnmarkedEmail(Values& values) {
    // Example: unmarked A, then unmarked B with PREF, and no HOME address. B becomes the home
    // e-mail in its own place and A is dropped. When a HOME address is present, every unmarked one
    // is dropped.
    const auto unmarked = [](const DetailValue& v) { return v.key == kUnmarkedEmail; };
    const bool home = std::any_of(values.begin(), values.end(),
                                  [](const DetailValue& v) { return v.key == DetailKey::HomeEmail; });
    auto chosen = std::find_if(values.begin(), values.end(),
                               [](const DetailValue& v) { return v.key == kUnmarkedEmail && v.number != 0; });
    if (chosen == values.end())
        chosen = std::find_if(values.begin(), values.end(), unmarked);
    // The replacement carries number 0, so the PREF mark does not stay on the stored key.
    if (!home && chosen != values.end())
        *chosen = DetailValue{DetailKey::HomeEmail, DetailType::Text, chosen->text};
    std::erase_if(values, unmarked);
}

// A piece of a date: its decimal value, 0 when it is no number, and never
// more than the key can hold.
unsigned int DatePiece(const CYolString& text, unsigned int limit) {
    const unsigned int value = text.Uint(false, 0);
    // A value over the limit becomes 0, not a cut one: a month piece of 300 gives 0, not 44.
    return value <= limit ? value : 0;
}

void PutNumber(Values& out, const char16_t* key, DetailType type, unsigned int value) {
    // Zero adds nothing, so a piece that is no number or too big leaves its key as Clear emptied
    // it.
    if (value >= 1)
        out.push_back({key, type, CYolString(), value});
}

void ReadBirthday(const XmlNode& bday, Values& out) {
    const CYolString& text = bday.Text();
    std::vector<CYolString> pieces;
    int start = 0;
    // Splits on dashes into at most three pieces plus the rest. A dash at position 0 ends the
    // split at once, so text starting with a dash stays one piece and is read as a year. Example:
    // 1990-05-04 gives 1990, 05 and 04.
    for (int dash = text.Find(0, u"-"); dash > 0 && pieces.size() < 3; dash = text.Find(start, u"-")) {
        pieces.push_back(text.Substring(start, dash - start));
        start = dash + 1;
    }
    pieces.push_back(text.Substring(start, text.Length() - start));
    // One piece is a year alone; two are month and day (05-04); three or more are year, month and
    // day, and any fourth piece is ignored.
    if (pieces.size() == 1) {
        PutNumber(out, DetailKey::BirthYear, DetailType::Word, DatePiece(text, 0xFFFF));
    } else if (pieces.size() == 2) {
        PutNumber(out, DetailKey::BirthMonth, DetailType::Byte, DatePiece(pieces[0], 0xFF));
        PutNumber(out, DetailKey::BirthDay, DetailType::Byte, DatePiece(pieces[1], 0xFF));
    } else {
        PutNumber(out, DetailKey::BirthYear, DetailType::Word, DatePiece(pieces[0], 0xFFFF));
        PutNumber(out, DetailKey::BirthMonth, DetailType::Byte, DatePiece(pieces[1], 0xFF));
        PutNumber(out, DetailKey::BirthDay, DetailType::Byte, DatePiece(pieces[2], 0xFF));
    }
}

void ReadGender(const XmlNode& gender, Values& out) {
    // Only the first character counts, in either case: female gives Female, and text not starting
    // with m or f stores an empty text. ReportSearchResult maps Male and Female to 2 and 1.
    const char16_t first = gender.Text().At(0);
    const char16_t* word = (first == u'm' || first == u'M') ? u"Male" : (first == u'f' || first == u'F') ? u"Female" : u"";
    PutText(out, DetailKey::Gender, CYolString(word));
}

void ReadPhone(const XmlNode& tel, Values& out) {
    const XmlNode* number = tel.GetChild("NUMBER");
    // The marks are tried in the order CELL, WORK, FAX. A TEL marked WORK and FAX is the work fax,
    // one marked CELL and WORK is the cell phone, and one with no mark is the home phone. Only a
    // NUMBER child gives the number.
    const char16_t* key = Has(tel, "CELL")  ? DetailKey::CellPhone
                          : Has(tel, "WORK") ? (Has(tel, "FAX") ? DetailKey::WorkFax : DetailKey::WorkPhone)
                          : Has(tel, "FAX")  ? DetailKey::HomeFax
                                             : DetailKey::HomePhone;
    PutTextOf(out, key, number);
}

void ReadOrg(const XmlNode& org, Values& out) {
    PutTextOf(out, DetailKey::WorkCompany, org.GetChild("ORGNAME"));
    PutTextOf(out, DetailKey::WorkDepartment, org.GetChild("ORGUNIT"));
}

void ReadDescription(const XmlNode& desc, Values& out) {
    const CYolString& text = desc.Text();
    CYolString about;
    int start = 0;
    // Each line feed becomes CR LF: the text a LF b is stored as a CR LF b.
    for (int lf = text.Find(0, u"\n"); lf >= 0; lf = text.Find(start, u"\n")) {
        about += text.Substring(start, lf - start);
        about += u"\r\n";
        start = lf + 1;
    }
    about += text.Substring(start, text.Length() - start);
    PutText(out, DetailKey::About, about);
}

// Fields whose text goes to one key as it stands.
struct PlainField {
    std::string_view name;
    const char16_t* key;
};
// Together with kRuleFields, this table decides which children are modelled. A name here is read
// into values and left out of the kept children in BuildOwnVCard, so a name added here that
// BuildOwnVCard does not build is lost on publish.
constexpr PlainField kPlainFields[] = {
    {"FN", DetailKey::DisplayName},     {"NICKNAME", DetailKey::NickName}, {"URL", DetailKey::HomePage},
    {"TITLE", DetailKey::WorkPosition}, {"ROLE", DetailKey::WorkRole},
};

// Fields read by a rule of their own; the rule runs only when the element
// has text or children to read.
struct RuleField {
    std::string_view name;
    void (*read)(const XmlNode& node, Values& out);
    bool needsText;
};
// needsText is false for fields whose value lies in children (N, ADR, TEL, ORG), and for EMAIL,
// whose address may be in USERID or in its own text.
constexpr RuleField kRuleFields[] = {
    {"N", ReadName, false},          {"EMAIL", ReadEmail, false}, {"BDAY", ReadBirthday, true},
    {"GENDER", ReadGender, true},    {"ADR", ReadAdr, false},     {"TEL", ReadPhone, false},
    {"ORG", ReadOrg, false},         {"DESC", ReadDescription, true},
};

}  // namespace

const std::vector<DetailKeyRow>& DetailKeyRows() {
    // The rows with cleared false, WorkRole and Notes, keep their stored value when a reply lacks
    // them. XmppVCard::Clear empties all other rows before a reply's values are stored: Text rows
    // to an empty text, Word and Byte rows to 0.
    static const CPluginStatic<std::vector<DetailKeyRow>> rows(std::vector<DetailKeyRow>{
        {DetailKey::DisplayName, DetailType::Text, true},    {DetailKey::PrefixName, DetailType::Text, true},
        {DetailKey::FirstName, DetailType::Text, true},      {DetailKey::LastName, DetailType::Text, true},
        {DetailKey::MiddleName, DetailType::Text, true},     {DetailKey::SuffixName, DetailType::Text, true},
        {DetailKey::NickName, DetailType::Text, true},       {DetailKey::Gender, DetailType::Text, true},
        {DetailKey::HomePage, DetailType::Text, true},       {DetailKey::BirthYear, DetailType::Word, true},
        {DetailKey::BirthMonth, DetailType::Byte, true},     {DetailKey::BirthDay, DetailType::Byte, true},
        {DetailKey::Age, DetailType::Byte, true},            {DetailKey::HomeCountry, DetailType::Text, true},
        {DetailKey::HomeState, DetailType::Text, true},      {DetailKey::HomeCity, DetailType::Text, true},
        {DetailKey::HomeAddress, DetailType::Text, true},    {DetailKey::HomeZip, DetailType::Text, true},
        {DetailKey::HomeEmail, DetailType::Text, true},      {DetailKey::WorkCountry, DetailType::Text, true},
        {DetailKey::WorkState, DetailType::Text, true},      {DetailKey::WorkCity, DetailType::Text, true},
        {DetailKey::WorkAddress, DetailType::Text, true},    {DetailKey::WorkZip, DetailType::Text, true},
        {DetailKey::WorkEmail, DetailType::Text, true},      {DetailKey::WorkCompany, DetailType::Text, true},
        {DetailKey::WorkDepartment, DetailType::Text, true}, {DetailKey::WorkPosition, DetailType::Text, true},
        {DetailKey::WorkRole, DetailType::Text, false},      {DetailKey::HomePhone, DetailType::Text, true},
        {DetailKey::HomeFax, DetailType::Text, true},        {DetailKey::CellPhone, DetailType::Text, true},
        {DetailKey::WorkPhone, DetailType::Text, true},      {DetailKey::WorkFax, DetailType::Text, true},
        {DetailKey::About, DetailType::Text, true},          {DetailKey::Notes, DetailType::Text, false},
    });
    return *rows;
}

std::vector<DetailValue> ReadVCardDetails(const XmlNode& vCard) {
    Values out;
    // Children are read in document order, and each is checked against both tables; a name in
    // neither is skipped. A field repeated later in the card overwrites the earlier values of its
    // keys.
    for (int i = 0; i < vCard.ChildCount(); ++i) {
        const XmlNode& field = vCard.ChildAt(i);
        for (const PlainField& plain : kPlainFields)
            if (field.Name() == plain.name)
                PutTextOf(out, plain.key, &field);
        for (const RuleField& rule : kRuleFields)
            if (field.Name() == rule.name && (!rule.needsText || !field.Text().IsEmpty()))
                rule.read(field, out);
    }
    // Runs last because it must see every EMAIL before it knows whether one is marked HOME.
    SettleUnmarkedEmail(out);
    return out;
}

// Matches by element name only. So in BuildOwnVCard a kept child named like a modelled field is
// dropped as a whole, including sub-elements its rebuilt form lacks, such as PREFIX in N.
bool IsModelledVCardField(const std::string& name) {
    for (const PlainField& plain : kPlainFields)
        if (name == plain.name)
            return true;
    for (const RuleField& rule : kRuleFields)
        if (name == rule.name)
            return true;
    return false;
}

// Recurses through every child, copying the name, the attributes and any non-empty text into nodes
// built anew.
XmlNode CopyElement(const XmlNode& element) {
    XmlNode copy(element.Name());
    for (int i = 0; i < element.AttrCount(); ++i)
        copy.SetAttr(element.AttrAt(i).name, element.AttrAt(i).value);
    if (!element.Text().IsEmpty())
        copy.SetText(element.Text());
    for (int i = 0; i < element.ChildCount(); ++i)
        copy.AdoptChild(CopyElement(element.ChildAt(i)));
    return copy;
}

// --- the own vCard -----------------------------------------------------------------------

namespace {

// A child `name` with the value of `key` as its text; empty when the key
// cannot be read or holds nothing.
void AddField(XmlNode& parent, std::string_view name, XmppDetailReader& values, const char16_t* key) {
    CYolString text;
    // The child is added before the read, so it is present, empty, even when the key cannot be
    // read or holds nothing.
    XmlNode& child = parent.AddChild(name);
    if (values.ReadText(key, text) && !text.IsEmpty())
        child.SetText(text);
}

// An ADR is added whatever is stored, with the `kind` mark first. The country goes out as both
// CTRY and COUNTRY, the two names ReadAddress accepts.
void AddAddress(XmlNode& vCard, std::string_view kind, const AddressKeys& keys, XmppDetailReader& values) {
    XmlNode& adr = vCard.AddChild("ADR");
    adr.AddChild(kind);
    AddField(adr, "STREET", values, keys.address);
    AddField(adr, "LOCALITY", values, keys.city);
    AddField(adr, "REGION", values, keys.state);
    AddField(adr, "PCODE", values, keys.zip);
    AddField(adr, "CTRY", values, keys.country);
    AddField(adr, "COUNTRY", values, keys.country);
}

// The date as other clients read it: four-digit year, two-digit month and
// day ("1990-05-04"); "1990-5-4" is no date to them.
CYolString VCardDate(unsigned int year, unsigned int month, unsigned int day) {
    // Forty bytes hold three unsigned numbers of up to ten digits each plus the two dashes.
    // Example: 1990, 5 and 4 give 1990-05-04; year 800 gives 0800.
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
    return CYolString(text, -1, YOL_CP_UTF8);
}

void AddBirthday(XmlNode& vCard, XmppDetailReader& values) {
    unsigned int year = 0, month = 0, day = 0;
    // All three must be readable and non-zero, else no BDAY is written. So a stored year alone,
    // which ReadBirthday makes from a year-only BDAY, publishes no birthday.
    if (!values.ReadNumber(DetailKey::BirthYear, DetailType::Word, year) ||
        !values.ReadNumber(DetailKey::BirthMonth, DetailType::Byte, month) ||
        !values.ReadNumber(DetailKey::BirthDay, DetailType::Byte, day) || year == 0 || month == 0 || day == 0)
        return;
    vCard.AddWideTextChild("BDAY", VCardDate(year, month, day));
}

void AddEmail(XmlNode& vCard, std::string_view kind, XmppDetailReader& values, const char16_t* key) {
    // An unreadable key writes no EMAIL; a readable empty one writes an EMAIL with an empty
    // USERID.
    CYolString address;
    if (!values.ReadText(key, address))
        return;
    XmlNode& email = vCard.AddChild("EMAIL");
    XmlNode& userId = email.AddChild("USERID");
    if (!address.IsEmpty())
        userId.SetText(address);
    email.AddChild(kind);
}

// Up to two marks per number; an empty view fills an unused slot and is skipped.
struct PhoneRow {
    const char16_t* key;
    std::string_view kinds[2];
};
// These marks read back through ReadPhone to the same keys: HOME with FAX is the home fax, and a
// lone HOME falls through to the home phone.
constexpr PhoneRow kPhones[] = {
    {DetailKey::HomePhone, {"HOME", {}}}, {DetailKey::HomeFax, {"HOME", "FAX"}}, {DetailKey::CellPhone, {"CELL", {}}},
    {DetailKey::WorkPhone, {"WORK", {}}}, {DetailKey::WorkFax, {"WORK", "FAX"}},
};

void AddPhones(XmlNode& vCard, XmppDetailReader& values) {
    for (const PhoneRow& row : kPhones) {
        CYolString number;
        if (!values.ReadText(row.key, number))
            continue;
        // As with e-mail, an unreadable key adds no TEL, while an empty number still adds one with
        // an empty NUMBER.
        XmlNode& tel = vCard.AddChild("TEL");
        XmlNode& numberNode = tel.AddChild("NUMBER");
        if (!number.IsEmpty())
            numberNode.SetText(number);
        for (std::string_view kind : row.kinds)
            if (!kind.empty())
                tel.AddChild(kind);
    }
}

}  // namespace

XmlNode BuildOwnVCard(XmppDetailReader& values, const XmlNode* kept) {
    // Children come in a fixed order, so the same stored values and kept card give the same
    // serialized text. Publish compares that text with the one it last built to see whether
    // anything changed.
    XmlNode vCard("vCard");
    vCard.SetAttrNarrow("xmlns", JabberNs::VCard);
    AddField(vCard, "FN", values, DetailKey::DisplayName);
    XmlNode& n = vCard.AddChild("N");
    AddField(n, "GIVEN", values, DetailKey::FirstName);
    AddField(n, "MIDDLE", values, DetailKey::MiddleName);
    AddField(n, "FAMILY", values, DetailKey::LastName);
    AddField(vCard, "NICKNAME", values, DetailKey::NickName);
    AddBirthday(vCard, values);
    AddField(vCard, "GENDER", values, DetailKey::Gender);
    AddEmail(vCard, "HOME", values, DetailKey::HomeEmail);
    AddEmail(vCard, "WORK", values, DetailKey::WorkEmail);
    AddAddress(vCard, "HOME", kHomeKeys, values);
    AddAddress(vCard, "WORK", kWorkKeys, values);
    XmlNode& org = vCard.AddChild("ORG");
    AddField(org, "ORGNAME", values, DetailKey::WorkCompany);
    AddField(org, "ORGUNIT", values, DetailKey::WorkDepartment);
    AddField(vCard, "TITLE", values, DetailKey::WorkPosition);
    AddField(vCard, "ROLE", values, DetailKey::WorkRole);
    AddField(vCard, "URL", values, DetailKey::HomePage);
    AddField(vCard, "DESC", values, DetailKey::About);
    AddPhones(vCard, values);
    // Kept children that are not modelled here follow the built ones in their own order. With no
    // kept card, the result holds only the modelled fields.
    if (kept != nullptr)
        for (int i = 0; i < kept->ChildCount(); ++i)
            if (!IsModelledVCardField(kept->ChildAt(i).Name()))
                vCard.AdoptChild(CopyElement(kept->ChildAt(i)));
    return vCard;
}
