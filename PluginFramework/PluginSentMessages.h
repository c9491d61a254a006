#pragma once
// PluginSentMessages: the user's messages an account wrote to its
// connection and its server has not yet said it took. A message is on the
// server only once the server answered something written after it (its
// acknowledgement of the message, an answer to a request written behind
// it, the contact's receipt it passed on); it is then acknowledged to the
// contact list, once, however many of those answers come. One still
// waiting when the connection ends, whatever ended it, is handed back to
// the contact list as not sent, text and all, so that the user can send it
// again: the connection may have lost it, and nothing says it did not. It
// goes back marked as written, for it may have reached the server too.
// A message written in pieces is on the server once every piece is.
//
// Runs on the account's queue thread.

#include "PluginListPorts.h"
#include "ProtocolRecords.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class PluginSentMessages {
public:
    explicit PluginSentMessages(PluginListModel& list) : list(list) {}
    PluginSentMessages(const PluginSentMessages&) = delete;
    PluginSentMessages& operator=(const PluginSentMessages&) = delete;

    // The message went to the connection whole, in the pieces named (by
    // default one, 0); it waits for the server.
    void Wrote(const Protocols::MessageInfo& message, std::vector<uint32_t> pieces = {0});
    // The server took that piece of message `messageId`; the message is
    // acknowledged with its last piece. False when nothing waited for it
    // (taken before, or written on a connection that ended).
    bool Took(unsigned int messageId, uint32_t piece = 0);
    // The connection ended: every message still waiting is handed back as
    // not sent, in the order they were written.
    void ConnectionEnded();
    size_t Count() const { return waiting.size(); }

private:
    struct Waiting {
        uint64_t written = 0;
        Protocols::MessageInfo message;
        std::vector<uint32_t> pieces;
    };

    PluginListModel& list;
    // By message id, which each network's answers name.
    std::map<unsigned int, Waiting> waiting;
    uint64_t writes = 0;
};
