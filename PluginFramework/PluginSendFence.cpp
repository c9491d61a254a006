/*
 * Makes sends wait for the list's syncs. Raise counts each sync still pending. Answers arrive on
 * the sync's thread into a queue shared under a lock, and the account is woken when that queue
 * goes from empty to one. Release takes the whole queue and advances passed. It then either lets
 * the held bytes go or, if any sync failed, drops them and loses the connections.
 */
#include "PluginSendFence.h"

#include "PluginConnectionSocket.h"

#include <algorithm>

PluginSendFence::PluginSendFence(Wake wake, Lose lose)
    : answers(std::make_shared<Answers>()), lose(std::move(lose)) {
    answers->wake = std::move(wake);
}

// Connections that outlive the fence are unhooked first. Clearing wake under the lock keeps a late
// answer from queuing or waking anything.
PluginSendFence::~PluginSendFence() {
    for (PluginConnectionSocket* connection : connections)
        connection->fence = nullptr;
    std::lock_guard<std::mutex> hold(answers->lock);
    answers->wake = nullptr;
}

void PluginSendFence::Raise(const WhenOnDisk& whenOnDisk) {
    // The answer may outlive the account: it finds the fence gone then.
    std::weak_ptr<Answers> shared = answers;
    const bool waiting = whenOnDisk([shared](bool onDisk) {
        const std::shared_ptr<Answers> held = shared.lock();
        if (!held)
            return;
        std::lock_guard<std::mutex> hold(held->lock);
        if (!held->wake)
            return;
        held->onDisk.push_back(onDisk);
        // One wake for answers that come faster than the account takes them.
        if (held->onDisk.size() == 1)
            held->wake();
    });
    // Only a sync still pending counts: a keep already on disk leaves Mark equal to Passed, so
    // nothing waits.
    if (waiting)
        ++raised;
}

void PluginSendFence::Release() {
    std::deque<bool> taken;
    {
        std::lock_guard<std::mutex> hold(answers->lock);
        taken.swap(answers->onDisk);
    }
    if (taken.empty())
        return;
    // Passed grows by the number of answers taken. For example, from 1 with two answers it becomes
    // 3, and that count is handed to each connection's SendHeld.
    passed += taken.size();
    if (std::find(taken.begin(), taken.end(), false) == taken.end()) {
        for (PluginConnectionSocket* connection : connections)
            connection->SendHeld(passed);
        return;
    }
    // Losing one may drop or join others: the list is walked as it was.
    const std::vector<PluginConnectionSocket*> lost = connections;
    for (PluginConnectionSocket* connection : lost) {
        connection->DropHeld();
        if (connection->IsOpen() && lose)
            lose(connection->socket);
    }
}

void PluginSendFence::Join(PluginConnectionSocket& connection) {
    if (std::find(connections.begin(), connections.end(), &connection) == connections.end())
        connections.push_back(&connection);
}

void PluginSendFence::Leave(PluginConnectionSocket& connection) {
    connections.erase(std::remove(connections.begin(), connections.end(), &connection), connections.end());
}
