#pragma once
// A services manager without queue threads, for rigs that must run a
// client through thousands of sessions a second (the fuzz targets): every
// event is handled on the caller's thread. A synchronous send runs the
// handler at once, nested, as the real manager does for a client sending to
// itself; a posted event waits in one queue, in the order it came, until
// the outermost delivery returns (or Drain is called), so a handler that
// posts to itself still finishes before its post is handled. Arguments are
// counted as the real manager counts them: one reference per delivery,
// given back once its handler has returned.
//
// One thread only: nothing here locks.

#include "CEventArg.h"
#include "CEventsClient.h"
#include "CServicesManager.h"
#include "CYolString.h"
#include "YOL_GUID.h"
#include "YolGuids.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace YolTest {

class InlineServicesManager final : public Services::CServicesManager {
public:
    InlineServicesManager() {
        RegisterService(ServicesManagerGuid, static_cast<Services::CServicesManager*>(this));
        startedEvent = RegisterEvent(ServicesManagerGuid, 1);
    }
    ~InlineServicesManager() { StopAllQueues(); }
    InlineServicesManager(const InlineServicesManager&) = delete;
    InlineServicesManager& operator=(const InlineServicesManager&) = delete;

    unsigned int RegisterService(const YOL_GUID& id, void* service) override {
        for (const Service& known : services)
            if (known.id == id)
                return 0;
        services.push_back({nextServiceKey, id, service});
        return nextServiceKey++;
    }
    int UnregisterService(unsigned int key) override {
        for (auto it = services.begin(); it != services.end(); ++it)
            if (it->key == key) {
                services.erase(it);
                return 0;
            }
        return -2;
    }
    bool IsServiceRegistered(const YOL_GUID& id) override { return GetService(id) != nullptr; }
    void* GetService(const YOL_GUID& id) override {
        for (const Service& known : services)
            if (known.id == id)
                return known.service;
        return nullptr;
    }

    unsigned int RegisterEventsClient(Services::CEventsClient* client, const CYolString&) override {
        if (client == nullptr)
            return 0;
        clients[nextClientKey] = client;
        return nextClientKey++;
    }
    int UnregisterEventsClient(unsigned int key) override {
        if (clients.erase(key) == 0)
            return -2;
        for (Event& event : events)
            for (auto it = event.subscribers.begin(); it != event.subscribers.end();)
                it = it->second == key ? event.subscribers.erase(it) : std::next(it);
        // What was queued for the client is dropped with its references.
        for (auto it = queue.begin() + static_cast<std::ptrdiff_t>(head); it != queue.end();) {
            if (it->client != key) {
                ++it;
                continue;
            }
            GiveBack(it->arg, it->extra);
            it = queue.erase(it);
        }
        return 0;
    }
    int SendEvent(unsigned int clientKey, const YOL_GUID& channel, int event, Services::CEventArg* arg,
                  Services::CEventArg* extra, bool wait) override {
        if (clients.count(clientKey) == 0) {
            Settle(arg, extra, 0);
            return -2;
        }
        Settle(arg, extra, 1);
        if (wait)
            return Deliver({clientKey, channel, event, arg, extra});
        queue.push_back({clientKey, channel, event, arg, extra});
        DrainUnlessNested();
        return 1;
    }

    unsigned int RegisterEvent(const YOL_GUID& channel, int event) override {
        events.push_back({nextEventKey, channel, event, {}});
        return nextEventKey++;
    }
    int UnregisterEvent(unsigned int key) override {
        for (auto it = events.begin(); it != events.end(); ++it)
            if (it->key == key) {
                events.erase(it);
                return 0;
            }
        return -2;
    }
    int BroadcastEvent(unsigned int eventKey, Services::CEventArg* arg, Services::CEventArg* extra,
                       bool wait) override {
        const Event* found = nullptr;
        for (const Event& event : events)
            if (event.key == eventKey)
                found = &event;
        if (found == nullptr) {
            Settle(arg, extra, 0);
            return -2;
        }
        // A snapshot: handlers may subscribe and unsubscribe meanwhile.
        const YOL_GUID channel = found->channel;
        const int number = found->event;
        std::vector<unsigned int> targets;
        for (const auto& [subscription, client] : found->subscribers)
            targets.push_back(client);
        Settle(arg, extra, static_cast<long>(targets.size()));
        int result = 0;
        size_t at = 0;
        for (; at < targets.size(); ++at) {
            if (!wait) {
                queue.push_back({targets[at], channel, number, arg, extra});
                continue;
            }
            result = Deliver({targets[at], channel, number, arg, extra});
            if (result != 0) {
                ++at;
                break;
            }
        }
        // The references of subscribers the walk did not reach go back.
        for (; at < targets.size(); ++at)
            GiveBack(arg, extra);
        DrainUnlessNested();
        return result;
    }
    unsigned int Subscribe(const YOL_GUID& channel, int event, unsigned int clientKey) override {
        for (Event& known : events)
            if (known.channel == channel && known.event == event) {
                known.subscribers.emplace(nextSubscriptionKey, clientKey);
                return nextSubscriptionKey++;
            }
        return 0;
    }
    int Unsubscribe(unsigned int subscriptionKey) override {
        for (Event& event : events)
            if (event.subscribers.erase(subscriptionKey) != 0)
                return 0;
        return -2;
    }

    // Tells every subscriber the services have started, as the real manager.
    void BroadcastStarted() {
        for (const Event& event : events)
            if (event.key == startedEvent) {
                std::vector<unsigned int> targets;
                for (const auto& [subscription, client] : event.subscribers)
                    targets.push_back(client);
                for (unsigned int client : targets)
                    Deliver({client, ServicesManagerGuid, 1, nullptr, nullptr});
                return;
            }
    }
    // Runs `work` as a handler would: what it posts waits until it returns
    // (a clock observer that posts while holding its own lock needs that).
    template <typename Work>
    void AsHandler(Work work) {
        ++depth;
        work();
        --depth;
        DrainUnlessNested();
    }
    // Handles every posted event, those the handlers post meanwhile included.
    void Drain() {
        if (draining)
            return;
        draining = true;
        while (head < queue.size()) {
            const Posted next = queue[head++];
            Deliver(next);
        }
        queue.clear();
        head = 0;
        draining = false;
    }
    // Drops what is still queued and forgets every client.
    void StopAllQueues() {
        for (size_t at = head; at < queue.size(); ++at)
            GiveBack(queue[at].arg, queue[at].extra);
        queue.clear();
        head = 0;
        clients.clear();
        for (Event& event : events)
            event.subscribers.clear();
    }

private:
    struct Service {
        unsigned int key;
        YOL_GUID id;
        void* service;
    };
    struct Event {
        unsigned int key;
        YOL_GUID channel;
        int event;
        std::map<unsigned int, unsigned int> subscribers;  // subscription key -> client key
    };
    struct Posted {
        unsigned int client;
        YOL_GUID channel;
        int event;
        Services::CEventArg* arg;
        Services::CEventArg* extra;
    };

    static void Settle(Services::CEventArg* arg, Services::CEventArg* extra, long n) {
        if (arg != nullptr && arg == extra) {
            arg->AddRef(2 * n);
            return;
        }
        if (arg != nullptr)
            arg->AddRef(n);
        if (extra != nullptr)
            extra->AddRef(n);
    }
    static void GiveBack(Services::CEventArg* arg, Services::CEventArg* extra) {
        if (arg != nullptr)
            arg->Release();
        if (extra != nullptr)
            extra->Release();
    }

    // Runs the handler (0 for a client gone meanwhile, -1 when it threw) and
    // gives the delivery's references back.
    int Deliver(const Posted& e) {
        int result = 0;
        const auto client = clients.find(e.client);
        if (client != clients.end()) {
            ++depth;
            try {
                result = client->second->OnEvent(e.channel, e.event, e.arg, e.extra);
            } catch (...) {
                result = -1;
            }
            --depth;
        }
        GiveBack(e.arg, e.extra);
        DrainUnlessNested();
        return result;
    }
    void DrainUnlessNested() {
        if (depth == 0)
            Drain();
    }

    std::vector<Service> services;
    std::map<unsigned int, Services::CEventsClient*> clients;
    std::vector<Event> events;
    // Read from `head` on, and emptied (keeping its storage) once drained: a
    // deque frees and takes blocks as its ends move, so a process that runs
    // many short sessions (a fuzz target) would see its heap grow or shrink
    // by a block at random, which its leak check takes for a leak and
    // rescans the whole heap over.
    std::vector<Posted> queue;
    size_t head = 0;
    unsigned int nextServiceKey = 0x10000001;
    unsigned int nextClientKey = 0x20000001;
    unsigned int nextEventKey = 0x30000001;
    unsigned int nextSubscriptionKey = 0x40000001;
    unsigned int startedEvent = 0;
    int depth = 0;
    bool draining = false;
};

}  // namespace YolTest
