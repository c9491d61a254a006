// A user-directory reply from any sender, read into found users, and the
// same bytes as an address typed for the search by address. Beyond memory
// safety: every user read has a login, and an address taken for a user's
// has a name before its "@" and no blank before its resource.

#include "XmlStreamParser.h"
#include "XmppSearch.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void Take(XmlNode* element, void* target) { *static_cast<XmlNode*>(target) = std::move(*element); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmlNode iq;
    XmlStreamParser parser;
    parser.SetCallback(2, XmlStreamParser::End, Take, &iq);
    parser.Feed("<stream:stream xmlns='jabber:client'>" + std::string(reinterpret_cast<const char*>(data), size));
    for (const Protocols::UserInfo& user : ReadSearchResults(iq))
        if (user.login.IsEmpty())
            std::abort();
    const CYolString typed = CYolString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    if (IsUserJid(typed)) {
        const std::u16string bare = BareJidCopy(typed).ToU16();
        const size_t at = bare.find(u'@');
        if (at == 0 || at == std::u16string::npos || at + 1 == bare.size() || bare.find(u' ') != std::u16string::npos)
            std::abort();
    }
    return 0;
}
