// "unread.yol" read back on arbitrary bytes: no record runs past its length
// or its bounds, and what was read packs into bytes that read back the same
// and pack into the same bytes again.

#include "FuzzSupport.h"
#include "CUnreadMessages.h"

#include <cstdint>
#include <vector>

using CL::CUnreadMessages;

namespace {

bool SameMessages(const std::vector<CUnreadMessages::Stored>& a, const std::vector<CUnreadMessages::Stored>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        CYolTime at = a[i].message.time;
        CYolTime bt = b[i].message.time;
        if (a[i].key != b[i].key || a[i].message.kind != b[i].message.kind ||
            a[i].message.flags != b[i].message.flags || at.GetUnixTime() != bt.GetUnixTime() ||
            a[i].message.text != b[i].message.text)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ExactCopy input(data, size);
    const std::vector<CUnreadMessages::Stored> read = CUnreadMessages::Parse(input.Bytes(), size);
    Fuzz::Check(read.size() <= CUnreadMessages::kMaxMessages);
    for (const CUnreadMessages::Stored& stored : read)
        Fuzz::Check(!stored.key.IsEmpty() && stored.key.Length() <= CUnreadMessages::kMaxKeyUnits &&
                    stored.message.text.Length() <= CUnreadMessages::kMaxTextUnits);

    const std::vector<unsigned char> packed = CUnreadMessages::Pack(read);
    Fuzz::Check(packed.size() <= CUnreadMessages::kMaxFileBytes);
    const std::vector<CUnreadMessages::Stored> back = CUnreadMessages::Parse(packed.data(), packed.size());
    Fuzz::Check(SameMessages(read, back));
    Fuzz::Check(CUnreadMessages::Pack(back) == packed);
    return 0;
}
