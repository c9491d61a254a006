#pragma once
// XmppAccountSeed: a data folder's settings file holding one XMPP
// account (see ProgramSeed in AccountSeed.h, which writes it).

#include "AccountSeed.h"

#include <string>

struct XmppAccountSeed {
    std::string jid;
    std::string password;
    std::string host = "127.0.0.1";
    unsigned int port = 5222;
    std::string language = "English";

    // Writes the settings file into `folder`, which must exist.
    void WriteInto(const std::string& folder) const {
        ProgramSeed{{{SeedNetwork::Xmpp, jid, password, host, port}}, {}, language}.WriteInto(folder);
    }
};
