// "unread.yol" read back on arbitrary bytes (either version): no section or
// text runs past its length or its bounds, and what was read packs into
// bytes that keep every contact and its count, the newest of its texts, and
// pack into the same bytes again once read.

#include "FuzzSupport.h"
#include "CUnreadMessages.h"

#include <cstdint>
#include <vector>

using CL::CUnreadMessages;

namespace {

bool SameText(const CUnreadMessages::Text& a, const CUnreadMessages::Text& b) {
    return a.kind == b.kind && a.flags == b.flags && a.time == b.time && a.text == b.text;
}

// `packed` holds each of `read`'s contacts, its count and the newest of its
// texts (the newest of all perhaps cut short).
bool Kept(const std::vector<CUnreadMessages::Contact>& read, const std::vector<CUnreadMessages::Contact>& packed) {
    if (read.size() != packed.size())
        return false;
    for (size_t i = 0; i < read.size(); ++i) {
        const auto& a = read[i].texts;
        const auto& b = packed[i].texts;
        if (read[i].key != packed[i].key || read[i].count != packed[i].count || b.empty() || b.size() > a.size())
            return false;
        for (size_t n = 0; n + 1 < b.size(); ++n)
            if (!SameText(a[a.size() - b.size() + n], b[n]))
                return false;
        if (a.back().text.Substring(0, b.back().text.Length()) != b.back().text)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ExactCopy input(data, size);
    const std::vector<CUnreadMessages::Contact> read = CUnreadMessages::Parse(input.Bytes(), size);
    Fuzz::Check(read.size() <= CUnreadMessages::kMaxContacts);
    size_t texts = 0;
    for (const CUnreadMessages::Contact& contact : read) {
        Fuzz::Check(!contact.key.IsEmpty() && contact.key.Length() <= CUnreadMessages::kMaxKeyUnits &&
                    !contact.texts.empty() && contact.texts.size() <= contact.count);
        for (const CUnreadMessages::Text& text : contact.texts)
            Fuzz::Check(text.text.Length() <= CUnreadMessages::kMaxTextUnits);
        texts += contact.texts.size();
    }
    Fuzz::Check(texts <= CUnreadMessages::kMaxMessages);

    const std::vector<unsigned char> packed = CUnreadMessages::Pack(read);
    Fuzz::Check(packed.size() <= CUnreadMessages::kMaxFileBytes);
    const std::vector<CUnreadMessages::Contact> back = CUnreadMessages::Parse(packed.data(), packed.size());
    Fuzz::Check(Kept(read, back));
    Fuzz::Check(CUnreadMessages::Pack(back) == packed);
    return 0;
}
