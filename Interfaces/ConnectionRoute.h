#pragma once
// Sockets::SameRoute: whether two connection settings make connections go
// the same way. Preferences' Connection page asks it before it has the
// accounts read their settings again, and each plug-in connection asks it
// of the settings it was made with against the service's settings now.

#include "CSocketsManager.h"

namespace Sockets {

// Whether connections made with `a` and with `b` go the same way: through
// the same network and, when a proxy is set, the same proxy with the same
// login. Host, port and secure are each connection's own and are not
// compared; nor is what the proxy type does not use (a proxy's fields with
// none set, the login with no authentication, the password on SOCKS 4, which
// sends the user name alone). A proxy host in other letters is the same host.
inline bool SameRoute(const ConnectionSettings& a, const ConnectionSettings& b) {
    if (a.accessPoint != b.accessPoint || a.proxyType != b.proxyType)
        return false;
    if (a.proxyType == ProxyType::None)
        return true;
    if (a.proxyHost.Compare(b.proxyHost) != 0 || a.proxyPort != b.proxyPort || (a.proxyAuth != 0) != (b.proxyAuth != 0))
        return false;
    if (a.proxyAuth == 0)
        return true;
    return a.proxyLogin == b.proxyLogin && (a.proxyType == ProxyType::Socks4 || a.proxyPassword == b.proxyPassword);
}

}  // namespace Sockets
