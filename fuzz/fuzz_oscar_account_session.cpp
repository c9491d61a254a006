// A whole OSCAR session on untrusted bytes, from the login server's first
// byte: the greeting, the key and the login reply that names the session
// server, then on that server the families, versions and rate classes, the
// list, the own information, and whatever a running session is sent (the
// frames of fuzz_oscar_session, now in their real order), through the
// account's own socket handler. The input's action steps send a message,
// accept or refuse the newest file offer and offer a file; its timer steps
// fire the keep-alive and the sign-on time-out. The steps are those of
// AccountSessionRig.h.

#include "AccountSessionRig.h"
#include "CRuvAccount.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::RunSession<CRuvAccount>(
        "fuzz_oscar_account_session",
        [](Services::CServicesManager& services, unsigned int id, unsigned int manager) {
            return new CRuvAccount(&services, id, manager);
        },
        "100200", std::string_view(reinterpret_cast<const char*>(data), size), "100300");
    return 0;
}
