#pragma once
// XmppAccountSeed: a data folder's settings file holding one XMPP
// account that goes online at start, pointed at a server on a given address
// and port without TLS, and the interface language already chosen. The core writes the file itself, so it is exactly
// what the program reads. Used where a data folder is made for a server
// on this machine (the demo, the program's tests); not thread-safe: it sets
// the process's data folder while it writes. The XMPP plug-in is loaded
// from the process's program folder (CYolPath::AppDir).

#include <string>

struct XmppAccountSeed {
    std::string jid;
    std::string password;
    std::string host = "127.0.0.1";
    unsigned int port = 5222;
    std::string language = "English";

    // Writes the settings file into the data folder `folder`, which must
    // exist.
    void WriteInto(const std::string& folder) const;
};
