/*
 * Builds the directory's requests and reads its answers. RequestDetails and StartSearch write
 * numbered parameters and send a search request whose sequence carries either the details bits or
 * the search bits. ReadDirectoryAnswer decodes an answer body into rows of named fields. OnAnswer
 * uses the sequence bits to route each row either to ApplyDetails, which writes item values of the
 * listed contact, or to ReportFound, which hands one user to the owner. A search always ends with
 * a null SearchResult, unless the model is unavailable when the answer arrives. The search
 * criteria live in `query`, which StartSearch reads and also adjusts.
 */
#include "MrimDirectory.h"

#include "MrimViews.h"
#include "PluginFoundContact.h"

#include <algorithm>

namespace {

// Fields whose values are UTF-16LE; every other value is Windows-1251.
constexpr const char* kWideFields[] = {"nickname", "firstname", "lastname", "location"};

// Item values written from the directory.
constexpr char16_t kNickName[] = u"Zem: nick name";
constexpr char16_t kFirstName[] = u"Zem: first name";
constexpr char16_t kLastName[] = u"Zem: last name";
constexpr char16_t kLocation[] = u"Zem: location";
constexpr char16_t kRegionId[] = u"Zem: region id";
constexpr char16_t kCountryId[] = u"Zem: country id";
constexpr char16_t kGenderId[] = u"Zem: gender id";
constexpr char16_t kBirthYear[] = u"Zem: birth year";
constexpr char16_t kBirthMonth[] = u"Zem: birth month";
constexpr char16_t kBirthDay[] = u"Zem: birth day";
constexpr char16_t kZodiacId[] = u"Zem: zodiac id";

// An answer field paired with the item value key that receives its decoded text unchanged.
struct TextKey {
    const char* field;
    const char16_t* key;
};
constexpr TextKey kTextKeys[] = {
    {"nickname", kNickName}, {"firstname", kFirstName}, {"lastname", kLastName}, {"location", kLocation}};

// An answer field paired with the item value key that receives its text read as a decimal number,
// or 0.
struct NumberKey {
    const char* field;
    const char16_t* key;
};
// A contact's details keep all of them, as a search result does: the
// details pages show the gender and the country too.
constexpr NumberKey kNumberKeys[] = {
    {"city_id", kRegionId}, {"zodiac", kZodiacId}, {"country_id", kCountryId}, {"sex", kGenderId}};

// A decimal number; false for anything else (sign, spaces, overflow).
bool ParseDecimal(std::string_view text, uint32_t& out) {
    // At most nine digits keeps the value below 10^9, so `out * 10` can never wrap a uint32_t. A
    // ten-digit value that would still fit, such as "1234567890", is refused too. On a false
    // result `out` may hold the digits read so far.
    if (text.empty() || text.size() > 9)
        return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

uint32_t NumberOf(const CYolString& text) {
    uint32_t value = 0;
    // "12" gives 12, while "-3", "" and "abc" all give 0, so 0 cannot tell a missing number from
    // an unreadable one.
    return ParseDecimal(text.ToUtf8(), value) ? value : 0;
}

// An address's user and domain parts, split at its first "@"; false when
// there is no "@" after at least one character.
bool SplitAddress(const CYolString& address, std::string& user, std::string& domain) {
    // The address is split at its first "@": "a@b@c" gives user "a" and domain "b@c". "user@" is
    // accepted with an empty domain; "@host" and an address with no "@" are refused.
    const std::string text = ToUtf8Bytes(address);
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0)
        return false;
    user = text.substr(0, at);
    domain = text.substr(at + 1);
    return true;
}

std::string AddressParameters(const std::string& user, const std::string& domain) {
    // Parameter 0 carries the user and parameter 1 the domain. Both the details request and the
    // search by e-mail use this layout.
    return MrimBodyWriter().UL(0).LPS(user).UL(1).LPS(domain).Take();
}

CYolString Decimal(int value) { return CYolString::FromUtf8(std::to_string(value)); }

const CYolString* Field(const std::map<std::string, CYolString>& row, const char* name) {
    auto it = row.find(name);
    return it == row.end() ? nullptr : &it->second;
}

}  // namespace

// `out` is zeroed first, so every false return leaves zeros. For "1985-07-14", first is 4 and
// second is 7; "1985", "07" and "14" give 1985, 7 and 14. A missing second "-", an empty part or a
// non-digit, such as a third "-" inside the day, fails. Only digits are checked, not the range of
// the month or day.
bool ParseZemBirthday(const std::string& text, ZemDate& out) {
    out = ZemDate{};
    const size_t first = text.find('-');
    const size_t second = first == std::string::npos ? first : text.find('-', first + 1);
    if (first == std::string::npos || first == 0 || second == std::string::npos)
        return false;
    uint32_t year = 0, month = 0, day = 0;
    if (!ParseDecimal(std::string_view(text).substr(0, first), year) ||
        !ParseDecimal(std::string_view(text).substr(first + 1, second - first - 1), month) ||
        !ParseDecimal(std::string_view(text).substr(second + 1), day))
        return false;
    out = ZemDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
    return true;
}

// A birthday later in the calendar year than `today` takes one year off. Born in month 6, day 15:
// on month 6, day 14 of the year 30 later, the answer is 29, and from day 15 on it is 30. A
// negative result is clamped to 0.
int ZemAge(const ZemDate& birth, const ZemDate& today) {
    int age = today.year - birth.year;
    if (today.month < birth.month || (today.month == birth.month && today.day < birth.day))
        --age;
    return std::max(age, 0);
}

// `out` is reset first, so a false return or an early return never leaves rows from a previous
// answer.
bool ReadDirectoryAnswer(std::string_view body, MrimDirectoryAnswer& out) {
    out = MrimDirectoryAnswer{};
    MrimBodyReader reader(body);
    uint32_t fields = 0, limit = 0, time = 0;
    if (!reader.UL(out.result))
        return false;
    // Any result other than 1 is a complete, well-formed answer carrying just the code, with no
    // rows. OnAnswer tells the codes apart.
    if (out.result != 1)
        return true;
    // The time is read only to keep the reader in step; nothing uses it.
    if (!reader.UL(fields) || !reader.UL(limit) || !reader.UL(time))
        return false;
    // Every name takes at least its count: a larger number cannot be true.
    if (fields > static_cast<uint32_t>(reader.Remaining()) / 4)
        return false;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < fields; ++i) {
        // Names are decoded from Windows-1251 and kept as UTF-8 bytes, so they compare with the
        // lower-case ASCII names used by Field and kWideFields.
        std::string name = ToUtf8Bytes(From1251Bytes(reader.LPS()));
        // Field names are ASCII; the letters are lowered the same under any locale.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        names.push_back(std::move(name));
    }
    // A row of no fields takes no bytes: the row limit alone would never end it.
    if (reader.Failed() || names.empty())
        return reader.Failed() ? false : true;
    // Rows stop when fewer than 5 bytes remain or when `limit` rows are read; a limit of 0 yields
    // no rows.
    while (reader.Remaining() >= 5 && out.rows.size() < limit) {
        std::map<std::string, CYolString> row;
        for (const std::string& name : names) {
            // `value` points into `body`, which is why every value is decoded into the row at
            // once.
            const std::string_view value = reader.LPS();
            const bool wide = std::any_of(std::begin(kWideFields), std::end(kWideFields),
                                          [&](const char* field) { return name == field; });
            row.emplace(name, wide ? FromUtf16Bytes(value) : From1251Bytes(value));
        }
        // A row cut short is dropped and reading stops; the rows before it are kept and the answer
        // still counts as read.
        if (reader.Failed())
            break;
        out.rows.push_back(std::move(row));
    }
    return true;
}

// An unknown item or an address that cannot be split sends nothing, so no details-ready event
// follows for that contact.
void MrimDirectory::RequestDetails(unsigned int contact) {
    const ZemContact* known = list.FindByItem(contact);
    std::string user, domain;
    if (known == nullptr || !SplitAddress(known->address, user, domain))
        return;
    sink.SendPacket(MrimPacketType::SearchRequest, AddressParameters(user, domain),
                    sink.NextSequence() | kDetailsBits);
}

// The sink's result is passed on so that a failed send can end the search at once.
bool MrimDirectory::SendSearch(const std::string& body) {
    return sink.SendPacket(MrimPacketType::SearchRequest, body, sink.NextSequence() | kSearchBits);
}

void MrimDirectory::StartSearch(int page) {
    // Any other page number keeps the page stored in the query.
    if (page == 0 || page == 1)
        query.page = page;
    if (query.page == 0) {
        std::string user, domain;
        // The user waits for the end of the search whatever stopped it.
        if (!SplitAddress(query.email, user, domain) || !SendSearch(AddressParameters(user, domain)))
            owner.SearchResult(nullptr);
        return;
    }
    // A one-sided age range is completed: 18 to 0 becomes 18-120, and 0 to 30 becomes 1-30. The
    // completed values stay in `query`.
    if (query.ageFrom > 0 && query.ageTo == 0)
        query.ageTo = 120;
    if (query.ageTo > 0 && query.ageFrom == 0)
        query.ageFrom = 1;
    MrimBodyWriter body;
    // The name criteria are parameters 2-4 in UTF-16. Gender is 5 and online-only is 9, also
    // UTF-16; the ages are 7 and 8 and the country is 11, in UTF-8. The region id and `reserved`
    // are never sent.
    const struct {
        uint32_t number;
        const CYolString* text;
    } names[] = {{2, &query.nickname}, {3, &query.firstName}, {4, &query.lastName}};
    for (const auto& name : names)
        if (!name.text->IsEmpty())
            body.UL(name.number).LpsUtf16(*name.text);
    if (query.gender != 0)
        body.UL(5).LpsUtf16(Decimal(query.gender));
    if (query.ageFrom > 0 && query.ageTo > 0)
        body.UL(7).LpsUtf8(Decimal(query.ageFrom)).UL(8).LpsUtf8(Decimal(query.ageTo));
    if (query.countryId != 0)
        body.UL(11).LpsUtf8(Decimal(query.countryId));
    if (query.onlineOnly > 0)
        body.UL(9).LpsUtf16(Decimal(query.onlineOnly));
    // No criterion at all asks for nothing; the search ends with nothing found.
    if (body.Bytes().empty() || !SendSearch(body.Bytes()))
        owner.SearchResult(nullptr);
}

// With the model unavailable the answer is dropped whole; not even a search is ended.
void MrimDirectory::OnAnswer(const MrimDirectoryView& view) {
    if (!model.Available())
        return;
    const uint32_t sequence = view.sequence;
    // Both bits are needed: 0x90000000 carries 0x80000000 and 0x10000000, while 0x70000000 carries
    // 0x10000000 but not 0x80000000, so a search answer reads as not details.
    const bool details = (sequence & 0x80000000u) && (sequence & 0x10000000u);
    const MrimDirectoryAnswer& answer = view.answer;
    if (answer.result != 1) {
        // 0 is nobody found; the other codes are the server's own trouble
        // (its database, too many searches), which the user is told.
        if (details)
            return;
        if (answer.result == kNobodyFound)
            owner.SearchResult(nullptr);
        else
            owner.SearchFailed();
        return;
    }
    for (const auto& row : answer.rows) {
        const CYolString* user = Field(row, "username");
        const CYolString* domain = Field(row, "domain");
        // Rows without a user or a domain cannot name anyone and are skipped; the others join them
        // as "user@domain".
        if (user == nullptr || domain == nullptr)
            continue;
        CYolString address = *user;
        address += u"@";
        address += *domain;
        if (details)
            ApplyDetails(row, address);
        else
            ReportFound(row, address);
    }
    // Details answers have no end marker here; ApplyDetails signals each row on its own.
    if (!details)
        owner.SearchResult(nullptr);
}

// The parse result is not checked: an unreadable birthday stores 0 for year, month and day, and
// year 0 answers age 0.
int MrimDirectory::ApplyBirthday(const CYolString& birthday, const NumberStore& store) {
    ZemDate birth;
    ParseZemBirthday(birthday.ToUtf8(), birth);
    store(kBirthYear, static_cast<unsigned int>(birth.year));
    store(kBirthMonth, static_cast<unsigned int>(birth.month));
    store(kBirthDay, static_cast<unsigned int>(birth.day));
    return birth.year == 0 ? 0 : ZemAge(birth, owner.Today());
}

// Only a contact in the list that has a program item gets values. Fields absent from the row leave
// their earlier values. The ready event fires even when the row had none of the fields.
void MrimDirectory::ApplyDetails(const std::map<std::string, CYolString>& row, const CYolString& address) {
    const ZemContact* contact = list.FindByAddress(address);
    if (contact == nullptr || contact->clItemId == 0)
        return;
    const unsigned int item = contact->clItemId;
    for (const TextKey& key : kTextKeys)
        if (const CYolString* value = Field(row, key.field))
            model.SetValue(item, key.key, *value);
    for (const NumberKey& key : kNumberKeys)
        if (const CYolString* value = Field(row, key.field))
            model.SetNumber(item, key.key, NumberOf(*value));
    if (const CYolString* birthday = Field(row, "birthday"))
        ApplyBirthday(*birthday, [&](const char16_t* key, unsigned int value) { model.SetNumber(item, key, value); });
    owner.ContactDetailsReady(item);
}

void MrimDirectory::ReportFound(const std::map<std::string, CYolString>& row, const CYolString& address) {
    // A contact already in the list keeps what it shows: the search only
    // fills what it lacks.
    PluginFoundContact found(model, address);
    // An id of 0 means no found-contact record could be had, and that row is not reported at all.
    if (found.Id() == 0)
        return;
    Protocols::UserInfo user;
    user.contactId = found.Id();
    user.login = user.email = address;
    const CYolString* status = Field(row, "mrim_status");
    const CYolString* uri = Field(row, "status_uri");
    if (status != nullptr && uri != nullptr)
        user.imageIds = owner.DirectoryStatusIcon(NumberOf(*status), *uri);
    for (const TextKey& key : kTextKeys)
        if (const CYolString* value = Field(row, key.field))
            found.Text(key.key, *value);
    if (const CYolString* nick = Field(row, "nickname")) {
        user.nick = *nick;
        found.Name(*nick);
    }
    if (const CYolString* first = Field(row, "firstname"))
        user.firstName = *first;
    if (const CYolString* last = Field(row, "lastname"))
        user.lastName = *last;
    for (const NumberKey& key : kNumberKeys)
        if (const CYolString* value = Field(row, key.field))
            found.Number(key.key, NumberOf(*value));
    if (const CYolString* sex = Field(row, "sex")) {
        const uint32_t code = NumberOf(*sex);
        // Directory code 1 becomes 2 and code 2 becomes 1; anything else becomes 0. The raw code
        // was stored unchanged above.
        user.gender = code == 1 ? 2 : code == 2 ? 1 : 0;
    }
    if (const CYolString* birthday = Field(row, "birthday"))
        user.age = static_cast<uint16_t>(std::min(
            ApplyBirthday(*birthday, [&](const char16_t* key, unsigned int value) { found.Number(key, value); }), 999));
    // Each usable row is one result; the null that ends the search comes from OnAnswer after the
    // last row.
    owner.SearchResult(&user);
}
