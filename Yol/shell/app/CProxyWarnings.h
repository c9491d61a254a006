#pragma once
// UI::CProxyWarnings: which of the accounts' connect failures are their
// proxy's, and which of those the user is told of. The sockets service tells
// of each connection that could not reach its proxy, with the text the
// connection's owner gets; the accounts then tell that text, each once until
// it gets in or is asked to connect again. A dead proxy fails every account,
// so one warning serves them all: a proxy's failure is shown once, and again
// only once a connection got through since (an account came online), or
// when an account it covers tells it once more (the user asked that account
// to connect again, or changed its settings). On the application's queue
// thread only.

#include "CSocketsManager.h"
#include "CYolString.h"

#include <map>
#include <set>
#include <string>

namespace UI {

class CProxyWarnings {
public:
    enum class Verdict {
        Account,  // not a proxy's failure: the account's own warning
        Show,     // the proxy's warning, shown now
        Covered,  // the proxy's, and the warning shown covers it
    };

    // The sockets service's word that a connection could not reach its proxy.
    void Unreachable(const Sockets::ProxyFailure& failure);
    // An account tells `text`; for a proxy's failure `failure` is filled.
    Verdict Told(unsigned int account, const CYolString& text, Sockets::ProxyFailure& failure);
    // An account came online: the network, proxy included, works again.
    void Connected();

private:
    // The failures told of, by their texts.
    std::map<std::u16string, Sockets::ProxyFailure> failures;
    // The warnings that stand, by proxy, with the accounts they cover.
    std::map<std::u16string, std::set<unsigned int>> shown;
};

}  // namespace UI
