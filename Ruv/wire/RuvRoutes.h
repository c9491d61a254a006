#pragma once
// The one route table of an OSCAR account's connection. Each whole frame is
// read once into its view (RuvFrame) and goes to the route its channel and
// SNAC name; the handlers read fields, never a header. Until the session is
// established (the login and the start-up up to the client-ready) only the
// login's frames are taken; after it only the session's. The server's
// farewell and pause, the own information, the list and the services' first
// answers, which may come on either side of the activation, are taken in
// both. Anything else is dropped.

#include "RuvFrame.h"

#include <string_view>

class RuvBuddyIcons;
class RuvFileTransfer;
class RuvLogin;
class RuvMetaService;
class RuvSession;

// The parts a frame can go to. The account wires them all; a part left out
// (a test of the others) takes nothing.
struct RuvFrameTargets {
    RuvLogin* login = nullptr;
    RuvSession* session = nullptr;
    RuvFileTransfer* transfers = nullptr;
    RuvBuddyIcons* icons = nullptr;
    RuvMetaService* meta = nullptr;
};

// What a frame is routed by: its channel and, on channel 2, its SNAC.
struct RuvRouteKey {
    uint8_t channel = 0;
    RuvSnacId snac;
    constexpr bool operator==(const RuvRouteKey&) const = default;
};

// Hands the frame to its route; false when it was dropped (unreadable,
// without a route, or out of its phase).
bool RouteRuvFrame(const RuvFrameTargets& targets, bool sessionEstablished, std::string_view frame);
