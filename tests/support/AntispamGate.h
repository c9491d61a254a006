#pragma once
// The program's anti-spam check behind a plug-in suite's list double: the
// real filter, over settings in memory, asking "Name our bird?" and taking
// "Plumo" for the answer; what it sends back (each reply goes to the
// stranger's temporary contact) is kept for the test to take.

#include "AntispamCheck.h"
#include "CAntiSpamFilter.h"
#include "MemoryDatabase.h"

#include <string>
#include <utility>
#include <vector>

class AntispamGate final : private CL::MAntiSpamHost {
public:
    AntispamGate() {
        filter.SetAntispamQuestion(CYolString(u"Name our bird?"));
        filter.SetAntispamAnswer(CYolString(u"Plumo"));
        filter.SetAntispamConfirm(CYolString(u"Thanks!"));
    }

    // The double's `check` asks this filter from now on.
    void Serve(AntispamCheck& check) {
        check.passes = [this](unsigned int contact, const Protocols::MessageInfo& message) {
            return filter.CheckAntispam(contact, message) == CL::CAntiSpamFilter::Deliver;
        };
        check.takeHeld = [this](unsigned int contact, Protocols::MessageInfo& request) {
            return filter.TakeHeldRequest(contact, request);
        };
    }
    // The replies sent since the last take, in order.
    std::vector<Protocols::MessageInfo> TakeReplies() { return std::exchange(replies, {}); }

private:
    Database::CYolDatabase* AntispamDatabase() override { return &settings; }
    void SendAntispamReply(const Protocols::MessageInfo& reply) override { replies.push_back(reply); }

    MemoryDatabase settings;
    CL::CAntiSpamFilter filter{*this};
    std::vector<Protocols::MessageInfo> replies;
};
