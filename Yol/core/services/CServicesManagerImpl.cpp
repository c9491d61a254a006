#include "CServicesManagerImpl.h"

#include "CaughtExceptions.h"

#include "YolGuids.h"

#include <utility>
#include <vector>

namespace Services {

namespace {

// Adds n references to each argument the caller handed over (n may be
// negative); with n == 0 this frees an argument that nobody else holds. One
// object passed as both arguments is counted twice, as each delivery gives
// back both.
inline void Settle(CEventArg* arg, CEventArg* extra, long n) {
    if (arg != nullptr && arg == extra) {
        arg->AddRef(2 * n);
        return;
    }
    if (arg != nullptr)
        arg->AddRef(n);
    if (extra != nullptr)
        extra->AddRef(n);
}

using Subscribers = std::vector<std::pair<unsigned int, unsigned int>>;  // subscription key, client key

// Notes a queue to be woken after a run of posts; false when it could not be
// noted, and must be woken with its event.
bool NoteAsleep(std::vector<std::shared_ptr<CEventsQueue>>& asleep, const std::shared_ptr<CEventsQueue>& queue) {
    for (const std::shared_ptr<CEventsQueue>& noted : asleep)
        if (noted == queue)
            return true;
    try {
        asleep.push_back(queue);
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

CServicesManagerImpl& CServicesManagerImpl::Instance() {
    static CServicesManagerImpl manager;
    return manager;
}

CServicesManagerImpl::CServicesManagerImpl() {
    ownServiceKey = RegisterService(ServicesManagerGuid, static_cast<CServicesManager*>(this));
    startedEventKey = RegisterEvent(ServicesManagerGuid, 1);
}

CServicesManagerImpl::~CServicesManagerImpl() {
    StopAllQueues();
}

// --- services ---------------------------------------------------------------

unsigned int CServicesManagerImpl::RegisterService(const YOL_GUID& id, void* service) {
    try {
        std::lock_guard<std::mutex> guard(servicesLock);
        unsigned int key = nextServiceKey;
        // A second registration under a taken identifier would get a key that
        // names nothing; it fails instead and the first one stays.
        if (!services.Insert(id, ServiceInfo{key, id, service}).second)
            return 0;
        ++nextServiceKey;
        return key;
    } catch (...) {
        YolCaught::Report("registering a service");
        return 0;
    }
}

int CServicesManagerImpl::UnregisterService(unsigned int key) {
    std::lock_guard<std::mutex> guard(servicesLock);
    const YOL_GUID* found = nullptr;
    for (auto [id, info] : services) {
        if (info.key == key) {
            found = &id;
            break;
        }
    }
    if (found == nullptr)
        return -2;
    YOL_GUID id = *found;
    services.Erase(id);
    return 0;
}

bool CServicesManagerImpl::IsServiceRegistered(const YOL_GUID& id) {
    std::lock_guard<std::mutex> guard(servicesLock);
    return services.Contains(id);
}

void* CServicesManagerImpl::GetService(const YOL_GUID& id) {
    std::lock_guard<std::mutex> guard(servicesLock);
    const ServiceInfo* info = services.Find(id);
    return info != nullptr ? info->service : nullptr;
}

// --- events clients -----------------------------------------------------------

unsigned int CServicesManagerImpl::RegisterEventsClient(CEventsClient* client, const CYolString& name) {
    if (client == nullptr)
        return 0;
    try {
        // A queue that does not make it into the map is stopped and joined
        // by its destructor on the way out.
        std::shared_ptr<CEventsQueue> queue = CEventsQueue::Create(name);
        unsigned int key;
        {
            std::lock_guard<std::mutex> guard(clientsLock);
            key = nextClientKey;
            clients.Insert(key, ClientInfo{client, queue, name});
            ++nextClientKey;
        }
        queue->Resume();
        return key;
    } catch (...) {
        YolCaught::Report("registering the events client", name);
        return 0;
    }
}

int CServicesManagerImpl::UnregisterEventsClient(unsigned int key) {
    {
        std::lock_guard<std::mutex> guard(eventsLock);
        // Erasing invalidates the walk, so each removal starts it again.
        for (auto [eventKey, info] : events) {
            for (;;) {
                unsigned int gone = 0;  // subscription keys are never 0
                for (auto [subscription, clientKey] : info.subscribers) {
                    if (clientKey == key) {
                        gone = subscription;
                        break;
                    }
                }
                if (gone == 0)
                    break;
                info.subscribers.Erase(gone);
            }
        }
        SubscribersChanged();
    }

    std::shared_ptr<CEventsQueue> queue;
    {
        std::lock_guard<std::mutex> guard(clientsLock);
        ClientInfo* info = clients.Find(key);
        if (info == nullptr)
            return -2;
        queue = std::move(info->queue);
        clients.Erase(key);
    }
    // Outside the lock: the stop waits for a running handler, and nobody
    // else should wait behind it.
    queue->Stop();
    return 0;
}

CServicesManagerImpl::Target CServicesManagerImpl::FindClient(unsigned int clientKey) {
    std::lock_guard<std::mutex> guard(clientsLock);
    Target target;
    if (const ClientInfo* info = clients.Find(clientKey)) {
        target.client = info->client;
        target.queue = info->queue;
    }
    return target;
}

int CServicesManagerImpl::SendEvent(unsigned int clientKey, const YOL_GUID& channel, int event, CEventArg* arg,
                                    CEventArg* extra, bool wait) {
    Target target = FindClient(clientKey);
    if (!target.queue) {
        Settle(arg, extra, 0);
        return -2;
    }
    // The delivery's own reference; the queue gives it back in every case.
    Settle(arg, extra, 1);
    if (wait)
        return target.queue->SendEventSync(target.client, channel, event, arg, extra);
    return target.queue->PostEvent(target.client, channel, event, arg, extra) > 0 ? 1 : 0;
}

// --- events -------------------------------------------------------------------

unsigned int CServicesManagerImpl::RegisterEvent(const YOL_GUID& channel, int event) {
    try {
        std::lock_guard<std::mutex> guard(eventsLock);
        unsigned int key = nextEventKey;
        events.Insert(key, EventInfo{channel, event, {}});
        ++nextEventKey;
        return key;
    } catch (...) {
        YolCaught::Report("registering event", CYolString(), event);
        return 0;
    }
}

int CServicesManagerImpl::UnregisterEvent(unsigned int key) {
    std::lock_guard<std::mutex> guard(eventsLock);
    if (!events.Erase(key))
        return -2;
    SubscribersChanged();
    return 0;
}

unsigned int CServicesManagerImpl::Subscribe(const YOL_GUID& channel, int event, unsigned int clientKey) {
    try {
        std::lock_guard<std::mutex> guard(eventsLock);
        for (auto [eventKey, info] : events) {
            if (info.channel != channel || info.event != event)
                continue;
            unsigned int key = nextSubscriptionKey;
            info.subscribers.Insert(key, clientKey);
            ++nextSubscriptionKey;
            SubscribersChanged();
            return key;
        }
        return 0;
    } catch (...) {
        YolCaught::Report("subscribing a client to event", CYolString(), event);
        return 0;
    }
}

int CServicesManagerImpl::Unsubscribe(unsigned int subscriptionKey) {
    std::lock_guard<std::mutex> guard(eventsLock);
    bool found = false;
    for (auto [eventKey, info] : events)
        found = info.subscribers.Erase(subscriptionKey) || found;
    if (!found)
        return -2;
    SubscribersChanged();
    return 0;
}

bool CServicesManagerImpl::HasSubscribers(unsigned int eventKey) {
    std::lock_guard<std::mutex> guard(eventsLock);
    const EventInfo* info = events.Find(eventKey);
    return info != nullptr && info->subscribers.Count() > 0;
}

int CServicesManagerImpl::BroadcastEvent(unsigned int eventKey, CEventArg* arg, CEventArg* extra, bool wait) {
    return Broadcast(eventKey, arg, extra, wait ? Delivery::Send : Delivery::Post);
}

namespace {

// One event key of a run: its subscribers as the run found them, and for
// each of them its queue's place among the run's shares.
struct Route {
    unsigned int eventKey = 0;
    bool found = false;
    YOL_GUID channel{};
    int event = 0;
    std::vector<CServicesManagerImpl::Target> targets;
    std::vector<size_t> shareOf;
};

// What one queue takes of a run.
struct Share {
    std::shared_ptr<CEventsQueue> queue;
    std::vector<CEventsQueue::Posted> events;
};

// The working room of BroadcastEvents, kept by each posting thread from one
// run to the next. A sign-on posts its thousands of events in runs of a few
// hundred, and the room of each run (kilobytes for each queue's share) was
// taken and given back every time, each large block making the heap gather
// up its small free blocks. Its parts are used from the front; nothing of a
// run's queues or arguments stays in it after the run.
class RunRoom {
public:
    std::vector<size_t> routeOf;
    std::vector<size_t> sizes;

    size_t RouteCount() const { return routeCount; }
    Route& RouteAt(size_t at) { return routes[at]; }
    Route& AddRoute() {
        if (routeCount == routes.size())
            routes.emplace_back();
        Route& route = routes[routeCount++];
        route.eventKey = 0;
        route.found = false;
        route.channel = YOL_GUID{};
        route.event = 0;
        return route;
    }

    size_t ShareCount() const { return shareCount; }
    Share& ShareAt(size_t at) { return shares[at]; }
    // A new share starts with no events counted in `sizes`.
    Share& AddShare(const std::shared_ptr<CEventsQueue>& queue) {
        sizes.reserve(shareCount + 1);
        if (shareCount == shares.size())
            shares.emplace_back();
        sizes.push_back(0);
        Share& share = shares[shareCount++];
        share.queue = queue;
        return share;
    }

    // Lets go of the run's queues (a reference kept here would keep an
    // unregistered client's queue alive) and of rooms grown past the usual
    // run by a rare long one.
    void EndRun() {
        for (size_t i = 0; i < routeCount; ++i) {
            routes[i].targets.clear();
            routes[i].shareOf.clear();
        }
        for (size_t i = 0; i < shareCount; ++i) {
            shares[i].queue.reset();
            Trim(shares[i].events);
        }
        routeCount = shareCount = 0;
        Trim(routeOf);
        sizes.clear();
    }

private:
    static constexpr size_t kKeptEvents = 4096;
    template <typename T>
    static void Trim(std::vector<T>& kept) {
        kept.clear();
        if (kept.capacity() > kKeptEvents)
            std::vector<T>().swap(kept);
    }

    std::vector<Route> routes;
    size_t routeCount = 0;
    std::vector<Share> shares;
    size_t shareCount = 0;
};

// This thread's room, for the time of one run.
class RoomInUse {
public:
    // A run started while another is under way on this thread (from the
    // destructor of an argument that nobody listens for) works in a room
    // of its own.
    RoomInUse() : room(kept.busy ? &own : &kept.room) { kept.busy = true; }
    ~RoomInUse() {
        room->EndRun();
        if (room == &kept.room)
            kept.busy = false;
    }
    RoomInUse(const RoomInUse&) = delete;
    RoomInUse& operator=(const RoomInUse&) = delete;
    RunRoom& operator*() const { return *room; }
    RunRoom* operator->() const { return room; }

private:
    struct Kept {
        RunRoom room;
        bool busy = false;
    };
    static thread_local Kept kept;
    RunRoom own;
    RunRoom* room;
};

thread_local RoomInUse::Kept RoomInUse::kept;

} // namespace

void CServicesManagerImpl::BroadcastEvents(const PostedEvent* events, size_t count) {
    // A run names few event keys: each one's subscribers are found once, and
    // each queue takes its share of the run under one hold of its lock.
    RoomInUse room;
    try {
        room->routeOf.resize(count);
        size_t* routeOf = room->routeOf.data();
        for (size_t i = 0; i < count; ++i) {
            const unsigned int key = events[i].eventKey;
            size_t route = 0;
            while (route < room->RouteCount() && room->RouteAt(route).eventKey != key)
                ++route;
            if (route == room->RouteCount()) {
                Route& added = room->AddRoute();
                added.eventKey = key;
                added.found = FindTargets(added.eventKey, added.channel, added.event, added.targets);
                added.shareOf.reserve(added.targets.size());
                for (const Target& target : added.targets) {
                    size_t share = 0;
                    while (share < room->ShareCount() && room->ShareAt(share).queue != target.queue)
                        ++share;
                    if (share == room->ShareCount())
                        room->AddShare(target.queue);
                    added.shareOf.push_back(share);
                }
            }
            routeOf[i] = route;
            for (size_t share : room->RouteAt(route).shareOf)
                ++room->sizes[share];
        }
        // Sized before any reference is taken, so that nothing below throws.
        for (size_t share = 0; share < room->ShareCount(); ++share)
            room->ShareAt(share).events.reserve(room->sizes[share]);
    } catch (...) {
        // Without the room for a run, each event goes on its own.
        std::vector<std::shared_ptr<CEventsQueue>> asleep;
        for (size_t i = 0; i < count; ++i)
            Broadcast(events[i].eventKey, events[i].arg, events[i].extra, Delivery::Post, &asleep);
        for (const std::shared_ptr<CEventsQueue>& queue : asleep)
            queue->Wake();
        return;
    }
    const size_t* routeOf = room->routeOf.data();
    for (size_t i = 0; i < count; ++i) {
        const Route& route = room->RouteAt(routeOf[i]);
        const PostedEvent& e = events[i];
        const size_t targets = route.targets.size();
        // One reference per target, as a single broadcast takes them.
        Settle(e.arg, e.extra, route.found ? static_cast<long>(targets) : 0);
        for (size_t t = 0; t < targets; ++t) {
            room->ShareAt(route.shareOf[t])
                .events.push_back(
                    CEventsQueue::Posted{route.targets[t].client, route.channel, route.event, e.arg, e.extra});
        }
    }
    for (size_t share = 0; share < room->ShareCount(); ++share)
        room->ShareAt(share).queue->PostEvents(room->ShareAt(share).events.data(), room->ShareAt(share).events.size());
}

bool CServicesManagerImpl::FindTargets(unsigned int eventKey, YOL_GUID& channel, int& event,
                                       std::vector<Target>& targets) {
    Subscribers subscribers;
    {
        std::lock_guard<std::mutex> guard(eventsLock);
        EventInfo* info = events.Find(eventKey);
        if (info == nullptr)
            return false;
        channel = info->channel;
        event = info->event;
        subscribers.reserve(info->subscribers.Count());
        for (auto [subscription, clientKey] : info->subscribers)
            subscribers.emplace_back(subscription, clientKey);
    }
    std::lock_guard<std::mutex> guard(clientsLock);
    targets.reserve(subscribers.size());
    for (const auto& [subscription, clientKey] : subscribers) {
        if (const ClientInfo* info = clients.Find(clientKey))
            targets.push_back(Target{info->client, info->queue});
    }
    return true;
}

void CServicesManagerImpl::BroadcastStarted() {
    Broadcast(startedEventKey, nullptr, nullptr, Delivery::SendToAll);
}

int CServicesManagerImpl::Broadcast(unsigned int eventKey, CEventArg* arg, CEventArg* extra, Delivery how,
                                    std::vector<std::shared_ptr<CEventsQueue>>* asleep) {
    YOL_GUID channel;
    int event = 0;
    std::vector<Target> targets;
    try {
        if (!FindTargets(eventKey, channel, event, targets)) {
            Settle(arg, extra, 0);
            return -2;
        }
    } catch (...) {
        YolCaught::Report("finding the subscribers of event", CYolString(), event);
        Settle(arg, extra, 0);
        return -1;
    }

    // One reference per target up front, so that no delivery can free the
    // arguments while later ones are still to come.
    Settle(arg, extra, static_cast<long>(targets.size()));
    return Walk(targets, channel, event, arg, extra, how, asleep);
}

int CServicesManagerImpl::Walk(const std::vector<Target>& targets, const YOL_GUID& channel, int event,
                               CEventArg* arg, CEventArg* extra, Delivery how,
                               std::vector<std::shared_ptr<CEventsQueue>>* asleep) {
    long pending = static_cast<long>(targets.size());
    int result = 0;
    for (const Target& target : targets) {
        --pending;
        if (how == Delivery::Post) {
            // A stopping queue drops the event (and its references) and the
            // walk goes on; only a queue that could not take it ends the walk.
            const bool wakeNow = asleep == nullptr || !NoteAsleep(*asleep, target.queue);
            result = target.queue->PostEvent(target.client, channel, event, arg, extra, wakeNow) < 0 ? -3 : 0;
        } else {
            result = target.queue->SendEventSync(target.client, channel, event, arg, extra);
            if (how == Delivery::SendToAll)
                result = 0;
        }
        if (result != 0)
            break;
    }
    if (pending > 0)
        Settle(arg, extra, -pending);
    return result;
}

void CServicesManagerImpl::StopAllQueues() {
    CYolMap<unsigned int, ClientInfo> stopping;
    {
        std::lock_guard<std::mutex> guard(clientsLock);
        stopping = std::move(clients);
    }
    for (auto [key, info] : stopping)
        info.queue->Stop();
    stopping.Clear();

    CYolMap<YOL_GUID, ServiceInfo> oldServices;
    {
        std::lock_guard<std::mutex> guard(servicesLock);
        oldServices = std::move(services);
    }
    CYolMap<unsigned int, EventInfo> oldEvents;
    {
        std::lock_guard<std::mutex> guard(eventsLock);
        oldEvents = std::move(events);
        SubscribersChanged();
    }
}

} // namespace Services
