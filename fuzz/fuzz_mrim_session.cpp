// A whole MRIM session on untrusted bytes, from the redirect server's first
// byte: the redirect text, then on the session server the hello ack, the
// login's answer or reject text, the connection parameters, the contact
// list, statuses, messages, the mailbox (user parameters, new mail, mailbox
// status, the mail session), the directory, file transfers, the logout
// notice, through the account's own socket handler. The input's action
// steps send a message, accept or refuse the newest file offer and offer a
// file; its timer steps fire the keep-alive, the typing expiry and the
// sign-on time-out. The steps are those of AccountSessionRig.h.

#include "AccountSessionRig.h"
#include "CZemAccount.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::RunSession<CZemAccount>(
        "fuzz_mrim_session",
        [](Services::CServicesManager& services, unsigned int id, unsigned int manager) {
            return new CZemAccount(&services, id, manager);
        },
        "alice@mail.ru", std::string_view(reinterpret_cast<const char*>(data), size), "bob@mail.ru");
    return 0;
}
