#pragma once
// One route table per protocol: each whole frame is parsed once into a typed
// view, and the view goes to the handler whose key it carries. Which routes
// are open depends on where the login is: until the session is established
// only the login's own frames are taken, after it only the session's; a few
// (a server's error, its farewell) are taken in both. Anything else is
// dropped, so a frame a peer sends out of turn never reaches a handler that
// assumes a state the account is not in.

#include <cstddef>

enum class RoutePhase {
    Login,    // taken only while the account is logging in
    Session,  // taken only once the session is established
    Any,      // taken in both
};

template <typename Owner, typename Key, typename View>
struct PluginRoute {
    Key key;
    RoutePhase phase;
    void (*handler)(Owner& owner, const View& view);
};

// Hands the view to the first route with its key that is open in the given
// phase. Returns false when no route took it (the caller drops the frame).
template <typename Owner, typename Key, typename View, std::size_t N>
bool RouteFrame(const PluginRoute<Owner, Key, View> (&table)[N], bool sessionEstablished, const Key& key,
                Owner& owner, const View& view) {
    const RoutePhase now = sessionEstablished ? RoutePhase::Session : RoutePhase::Login;
    for (const PluginRoute<Owner, Key, View>& route : table) {
        if (!(route.key == key))
            continue;
        if (route.phase != RoutePhase::Any && route.phase != now)
            continue;
        route.handler(owner, view);
        return true;
    }
    return false;
}
