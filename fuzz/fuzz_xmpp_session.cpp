// A whole XMPP session on untrusted bytes, from the server's first byte:
// the stream header and features, SASL (success, failure, challenges),
// compression, the legacy login's fields, the bind and session results,
// then whatever a logged-in account is sent, through the account's own
// socket handler. The input's action steps accept or refuse the newest file
// offer, send a message and offer a file, so the transfers' stream-host
// lists, in-band streams and the answers to the account's own offers are
// reached; its timer steps fire the keep-alive and the sign-on time-out.
// The account offers its bytestream proxy, so an offer it makes can go
// through the proxy as well as in-band; the SOCKS5 replies come on the
// transfer's socket while the proxy's and the peer's answers come on the
// server's, and send results pace both streams. The steps are those of
// AccountSessionRig.h.

#include "AccountSessionRig.h"
#include "CJabberAccount.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::RunSession<CJabberAccount>(
        "fuzz_xmpp_session",
        [](Services::CServicesManager& services, unsigned int id, unsigned int manager) {
            auto* account = new CJabberAccount(&services, id, manager, JabberKindXmpp);
            account->SetProtocolId(*GetJabberFlavour(JabberKindXmpp).protocol);
            return account;
        },
        "alice@example.org", std::string_view(reinterpret_cast<const char*>(data), size), "bob@example.org",
        [](Fuzz::SessionManager& manager) {
            manager.numbers["SrvSetsProxyEnabled"] = 1;
            manager.strings["SrvSetsBytestreamProxy"] = "proxy.example.org";
        });
    return 0;
}
