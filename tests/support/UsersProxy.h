#pragma once
// The proxy a test sets as the user sets one in Preferences: a real proxy
// of RealProxies.h, started, and the connection settings that name it.

#include "CSocketsManager.h"
#include "RealProxies.h"

#include <memory>
#include <string>

namespace YolTest {

// A proxy the user set in Preferences: the program, started, and the
// connection settings that name it.
struct UsersProxy {
    std::unique_ptr<RealPeer> peer;
    Sockets::ConnectionSettings settings;
};

// "socks5" (dante) or "http" (tinyproxy, with `http`'s options).
inline UsersProxy StartUsersProxy(const std::string& kind, const TinyproxyOptions& http = {}) {
    UsersProxy proxy;
    const bool socks = kind == "socks5";
    proxy.peer = socks ? Dante() : Tinyproxy(http);
    proxy.settings.proxyType = socks ? Sockets::ProxyType::Socks5 : Sockets::ProxyType::Http;
    proxy.settings.proxyHost = CYolString(u"127.0.0.1");
    proxy.settings.proxyPort = proxy.peer->port;
    return proxy;
}

}  // namespace YolTest
