#include "CProxyWarnings.h"

namespace UI {

void CProxyWarnings::Unreachable(const Sockets::ProxyFailure& failure) { failures[failure.text.ToU16()] = failure; }

CProxyWarnings::Verdict CProxyWarnings::Told(unsigned int account, const CYolString& text,
                                             Sockets::ProxyFailure& failure) {
    const auto found = failures.find(text.ToU16());
    if (found == failures.end())
        return Verdict::Account;
    failure = found->second;
    std::set<unsigned int>& covered = shown[failure.proxy.ToU16()];
    // An account tells a failure once until something made it news again:
    // told twice under one warning, it is news for the user too.
    if (!covered.empty() && covered.insert(account).second)
        return Verdict::Covered;
    covered = {account};
    return Verdict::Show;
}

void CProxyWarnings::Connected() { shown.clear(); }

}  // namespace UI
