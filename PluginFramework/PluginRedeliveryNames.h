#pragma once
// PluginRedeliveryNames: the names under which a network that gives its
// messages no id of their own delivers them again (MessageInfo::redelivery):
// what a message carries (its sender, when it was sent, its text), and for
// messages alike within one run of deliveries, the place among them, which
// a run delivered again repeats. So two "ok" a sender left within one
// minute are two messages, and each is known again. Runs on the account's
// queue thread.

#include "CYolString.h"

#include <array>
#include <map>
#include <string_view>

class PluginRedeliveryNames {
public:
    // The name of a message a network gives the id `id`, with which it
    // delivers it again: what the id says, then the id's bytes.
    static CYolString OfId(std::string_view what, std::string_view id);
    // The name of the next message of the run that carries `what`.
    CYolString Next(const CYolString& what);
    // A new run begins: the server hands its messages over from the first.
    void Restart() { seen.clear(); }

private:
    std::map<std::array<unsigned char, 20>, unsigned int> seen;  // by the SHA-1 of what they carry
};
