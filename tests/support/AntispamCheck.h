#pragma once
// The anti-spam check a plug-in suite's list double asks in place of its
// fixed answer, when a test gives one (AntispamGate::Serve gives the
// program's own): whether a stranger's message passes, and the held request
// a right answer released.

#include "ProtocolRecords.h"

#include <functional>

struct AntispamCheck {
    std::function<bool(unsigned int contact, const Protocols::MessageInfo& message)> passes;
    std::function<bool(unsigned int contact, Protocols::MessageInfo& request)> takeHeld;
};
