/*
 * Tracks written messages by id, each with the pieces still unacknowledged and a write sequence
 * number. Took strikes pieces until none remain and then acknowledges the message to the list.
 * ConnectionEnded hands back the rest in write order.
 */
#include "PluginSentMessages.h"

#include <algorithm>

void PluginSentMessages::Wrote(const Protocols::MessageInfo& message, std::vector<uint32_t> pieces) {
    // Writing the same id again replaces its entry, with a fresh sequence number and a fresh piece
    // list.
    waiting[message.messageId] = Waiting{++writes, message, std::move(pieces)};
}

bool PluginSentMessages::Took(unsigned int messageId, uint32_t piece) {
    auto found = waiting.find(messageId);
    if (found == waiting.end())
        return false;
    std::vector<uint32_t>& pieces = found->second.pieces;
    const auto taken = std::find(pieces.begin(), pieces.end(), piece);
    if (taken == pieces.end())
        return false;
    pieces.erase(taken);
    if (!pieces.empty())
        return true;
    const Protocols::MessageInfo message = found->second.message;
    waiting.erase(found);
    list.MessageAcknowledged(message.contactId, message.messageId);
    return true;
}

void PluginSentMessages::ConnectionEnded() {
    // Taken first: a report may reach code that writes again.
    std::map<unsigned int, Waiting> lost;
    lost.swap(waiting);
    std::vector<const Waiting*> inOrder;
    for (const auto& entry : lost)
        inOrder.push_back(&entry.second);
    // The map is ordered by id rather than by write, so the entries are re-sorted by their
    // sequence number.
    std::sort(inOrder.begin(), inOrder.end(),
              [](const Waiting* a, const Waiting* b) { return a->written < b->written; });
    for (const Waiting* message : inOrder) {
        Protocols::MessageInfo handedBack = message->message;
        handedBack.written = true;
        list.MessageNotSent(handedBack);
    }
}
