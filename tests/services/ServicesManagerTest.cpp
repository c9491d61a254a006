/*
 * Tests of the services manager: registering services, events clients, events and subscriptions
 * under keys, and delivering events to clients through their queues by post, by synchronous send
 * and by broadcast. Each fixture test works on its own CServicesManagerImpl, whose TearDown stops
 * every queue before the FnClient objects on the test's stack go away. Arguments are Tracked
 * objects counted in the fixture's live counter, so live back at zero shows that the manager
 * released every reference it took, whether the event was delivered, dropped or refused. A
 * synchronous send placed behind posts serves as a barrier, and WaitFor polls for effects that
 * happen on queue threads. BroadcastTest adds three subscribers to one event, and the stress test
 * runs registration churn against broadcasts from several threads.
 */
#include "CEventsQueue.h"
#include "CServicesManagerImpl.h"
#include "EventTestSupport.h"
#include "StallReportSupport.h"
#include "TestSupport.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace Services;

namespace {

// Channel identifier under which the tests register, subscribe and send their events.
constexpr YOL_GUID TestChannel{0x01020304, 0x0506, 0x0708, 1, 2, 3, 4, 5, 6, 7, 8};

// Base fixture for every TEST_F here; BroadcastTest derives from it and keeps its TearDown.
class ServicesManager : public testing::Test {
protected:
    // Queues go before the clients that the tests keep on their stacks.
    void TearDown() override { manager.StopAllQueues(); }

    // A fresh manager for each test, so key numbering starts again from the first key of each
    // kind.
    CServicesManagerImpl manager;
    // Counter given to each Tracked argument; tests expect it back at zero once the manager has
    // let go of every argument.
    std::atomic<int> live{0};
};

// The cases are built in array order, so each call sees the registrations before it. The own
// service holds 0x10000001, so the first registered service gets 0x10000002 and the next
// 0x10000003. Clients, events and subscriptions count from their own bases, and the started event
// has taken 0x30000001 before any event is registered. The subscription names client 0x20000001,
// registered just above it.
TEST_F(ServicesManager, FirstKeysOfEachKind) {
    FnClient client;
    struct Case {
        const char* what;
        unsigned int key;
        unsigned int expected;
    };
    const Case cases[] = {
        {"own service", manager.GetOwnServiceKey(), 0x10000001},
        {"services-started event", manager.GetStartedEventKey(), 0x30000001},
        {"first service", manager.RegisterService(DatabaseGuid, &client), 0x10000002},
        {"first client", manager.RegisterEventsClient(&client, W("first")), 0x20000001},
        {"first event", manager.RegisterEvent(TestChannel, 5), 0x30000002},
        {"first subscription", manager.Subscribe(TestChannel, 5, 0x20000001), 0x40000001},
        {"second service", manager.RegisterService(SkinManagerGuid, &client), 0x10000003},
    };
    // The case name goes into the failure message, so a mismatch says which kind of key went
    // wrong.
    for (const Case& c : cases)
        EXPECT_EQ(c.key, c.expected) << c.what;
}

// Unregistering releases a key, but the counter moves on: the next client gets a + 1 rather than a
// again, and events behave the same.
TEST_F(ServicesManager, KeysAreNeverReused) {
    FnClient client;
    unsigned int a = manager.RegisterEventsClient(&client, W("a"));
    ASSERT_EQ(manager.UnregisterEventsClient(a), 0);
    EXPECT_EQ(manager.RegisterEventsClient(&client, W("b")), a + 1);
    unsigned int e = manager.RegisterEvent(TestChannel, 1);
    ASSERT_EQ(manager.UnregisterEvent(e), 0);
    EXPECT_EQ(manager.RegisterEvent(TestChannel, 1), e + 1);
}

TEST_F(ServicesManager, ServicesAreFoundByIdentifier) {
    int database = 0;
    int skins = 0;
    // ServicesManagerGuid resolves to the manager itself without any registration by the test.
    EXPECT_EQ(manager.GetService(ServicesManagerGuid), static_cast<CServicesManager*>(&manager));
    unsigned int key = manager.RegisterService(DatabaseGuid, &database);
    manager.RegisterService(SkinManagerGuid, &skins);
    EXPECT_TRUE(manager.IsServiceRegistered(DatabaseGuid));
    EXPECT_EQ(manager.GetService(DatabaseGuid), &database);
    EXPECT_EQ(manager.GetService(SkinManagerGuid), &skins);
    EXPECT_FALSE(manager.IsServiceRegistered(ContactListGuid));
    EXPECT_EQ(manager.GetService(ContactListGuid), nullptr);

    // A second registration under a taken identifier leaves the first.
    EXPECT_EQ(manager.RegisterService(DatabaseGuid, &skins), 0u);
    EXPECT_EQ(manager.GetService(DatabaseGuid), &database);

    // The second unregister of the same key gives -2, the unknown-key answer. Removing one service
    // leaves the other findable.
    EXPECT_EQ(manager.UnregisterService(key), 0);
    EXPECT_EQ(manager.UnregisterService(key), -2);
    EXPECT_FALSE(manager.IsServiceRegistered(DatabaseGuid));
    EXPECT_EQ(manager.GetService(SkinManagerGuid), &skins);
}

// Each unregister kind reports a key it does not know as -2. A null client is refused with key 0
// instead of being registered.
TEST_F(ServicesManager, UnknownKeysGiveMinusTwo) {
    EXPECT_EQ(manager.UnregisterService(0x10000099), -2);
    EXPECT_EQ(manager.UnregisterEventsClient(0x20000099), -2);
    EXPECT_EQ(manager.UnregisterEvent(0x30000099), -2);
    EXPECT_EQ(manager.Unsubscribe(0x40000099), -2);
    // Key 0 is the refusal value, as it is for a duplicate service or a subscription to an
    // unregistered event.
    EXPECT_EQ(manager.RegisterEventsClient(nullptr, W("none")), 0u);
}

// A subscription needs the exact pair of channel and event number to be registered. Event 2 on
// TestChannel and event 1 on ContactListGuid are both refused with 0.
TEST_F(ServicesManager, SubscribeToUnregisteredEventFails) {
    FnClient client;
    unsigned int key = manager.RegisterEventsClient(&client, W("c"));
    manager.RegisterEvent(TestChannel, 1);
    EXPECT_EQ(manager.Subscribe(TestChannel, 2, key), 0u);
    EXPECT_EQ(manager.Subscribe(ContactListGuid, 1, key), 0u);
    // Nothing was consumed: the next subscription still gets the first key.
    EXPECT_EQ(manager.Subscribe(TestChannel, 1, key), 0x40000001u);
}

// Arguments created with count 0 go as soon as nobody is left to deliver to.
TEST_F(ServicesManager, UndeliverableArgumentsAreFreed) {
    // Registered but never subscribed, so broadcasting it finds nobody to deliver to.
    unsigned int lonely = manager.RegisterEvent(TestChannel, 1);
    struct Case {
        const char* what;
        std::function<int(CEventArg*, CEventArg*)> call;
        int expected;
    };
    const Case cases[] = {
        {"broadcast without subscribers",
         [&](CEventArg* a, CEventArg* b) { return manager.BroadcastEvent(lonely, a, b, false); }, 0},
        {"waiting broadcast without subscribers",
         [&](CEventArg* a, CEventArg* b) { return manager.BroadcastEvent(lonely, a, b, true); }, 0},
        {"broadcast of unknown event",
         [&](CEventArg* a, CEventArg* b) { return manager.BroadcastEvent(0x30000099, a, b, false); }, -2},
        {"post to unknown client",
         [&](CEventArg* a, CEventArg* b) { return manager.SendEvent(0x20000099, TestChannel, 1, a, b, false); }, -2},
        {"send to unknown client",
         [&](CEventArg* a, CEventArg* b) { return manager.SendEvent(0x20000099, TestChannel, 1, a, b, true); }, -2},
    };
    // Each case gets two fresh arguments at count 0. live back at 0 right after the call shows
    // that both were released, although the result is 0 or -2 and no handler ran.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(new Tracked(live), new Tracked(live)), c.expected) << c.what;
        EXPECT_EQ(live, 0) << c.what;
    }

    // One object given as both arguments of a refused send; live must still end at exactly 0.
    Tracked* both = new Tracked(live);
    EXPECT_EQ(manager.SendEvent(0x20000099, TestChannel, 1, both, both, true), -2);
    EXPECT_EQ(live, 0) << "one object as both arguments";

    // An argument somebody else holds stays.
    Tracked* kept = new Tracked(live);
    // The test's own reference keeps the count at 1. The broadcast adds and drops its reference,
    // so the object survives until the test's Release.
    kept->AddRef(1);
    EXPECT_EQ(manager.BroadcastEvent(lonely, kept, nullptr, false), 0);
    EXPECT_EQ(kept->RefCount(), 1);
    kept->Release();
    EXPECT_EQ(live, 0);
}

// A post returns 1 once it is queued, and a waiting send returns the handler's result, here 6 +
// 100 = 106. Both ran on the client's queue thread, not the test's.
TEST_F(ServicesManager, SendDeliversOnTheClientThread) {
    std::thread::id handlerThread;
    FnClient client([&](const YOL_GUID& channel, int event, CEventArg* arg, CEventArg*) {
        handlerThread = std::this_thread::get_id();
        EXPECT_EQ(channel, TestChannel);
        // The handler receives the very object the sender made, so the cast back reads 77.
        EXPECT_EQ(static_cast<CEventArg_Data<unsigned int>*>(arg)->Get(), 77u);
        return event + 100;
    });
    unsigned int key = manager.RegisterEventsClient(&client, W("c"));
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 5, new CEventArg_Data<unsigned int>(77), nullptr, false), 1);
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 6, new CEventArg_Data<unsigned int>(77), nullptr, true), 106);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

// Any exception from the handler, here std::bad_alloc, reaches the waiting sender as -1, and the
// argument is still released.
TEST_F(ServicesManager, HandlerExceptionReachesSenderAsMinusOne) {
    FnClient client([](const YOL_GUID&, int, CEventArg*, CEventArg*) -> int { throw std::bad_alloc(); });
    unsigned int key = manager.RegisterEventsClient(&client, W("c"));
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 1, new Tracked(live), nullptr, true), -1);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 1, nullptr, nullptr, true), -1);
}

// The handler for event 1 sends event 2 to its own client while inside is true. Queued, that send
// would wait on the thread that is running the handler, so it must run nested, which
// innerRanInside records.
TEST_F(ServicesManager, SendToOwnClientFromHandlerRunsNested) {
    unsigned int key = 0;
    int inner = 0;
    bool innerRanInside = false;
    bool inside = false;
    FnClient client;
    client.fn = [&](const YOL_GUID&, int event, CEventArg*, CEventArg*) {
        if (event == 2) {
            innerRanInside = inside;
            return 8;
        }
        inside = true;
        inner = manager.SendEvent(key, TestChannel, 2, nullptr, nullptr, true);
        inside = false;
        return 0;
    };
    key = manager.RegisterEventsClient(&client, W("c"));
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 1, nullptr, nullptr, true), 0);
    EXPECT_EQ(inner, 8);
    EXPECT_TRUE(innerRanInside);
}

// Several threads interleave posts and synchronous sends to one client: the
// client sees each sender's events in the order that sender made them.
TEST_F(ServicesManager, EventsOfEachSenderArriveInOrder) {
    // Sender s numbers its events s * 400 + i, so the handler recovers the sender with / and the
    // sequence with %. Every third event (i % 3 == 0) is sent waiting and the rest are posted.
    const int senders = 4;
    const int perSender = 400;
    std::mutex m;
    std::vector<std::vector<int>> seen(senders);
    // Handlers run on the client's queue thread, so seen is guarded by m.
    FnClient client([&](const YOL_GUID&, int event, CEventArg*, CEventArg*) {
        std::lock_guard<std::mutex> g(m);
        seen[event / perSender].push_back(event % perSender);
        return 0;
    });
    unsigned int key = manager.RegisterEventsClient(&client, W("fifo"));
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            for (int i = 0; i < perSender; ++i)
                manager.SendEvent(key, TestChannel, s * perSender + i, nullptr, nullptr, i % 3 == 0);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 0, nullptr, nullptr, true), 0);  // after every post
    std::lock_guard<std::mutex> g(m);
    for (int s = 0; s < senders; ++s) {
        // Sender 0 has one extra entry, because the final barrier send with event 0 lands at index
        // 400 of its list.
        ASSERT_EQ(seen[s].size(), size_t(s == 0 ? perSender + 1 : perSender));
        for (int i = 0; i < perSender; ++i)
            ASSERT_EQ(seen[s][i], i) << "sender " << s;
    }
}

// Three FnClients record into calls under m. results lets a test pick each subscriber's answer,
// and liveDuringCall records the live count whenever a non-null argument arrives.
class BroadcastTest : public ServicesManager {
protected:
    // Three subscribers; each records its call and answers results[i].
    void SetUp() override {
        event = manager.RegisterEvent(TestChannel, 9);
        for (int i = 0; i < 3; ++i) {
            // Each handler captures this and its index; the lock guards the vectors that the queue
            // threads append to.
            clients[i].fn = [this, i](const YOL_GUID&, int, CEventArg* arg, CEventArg*) {
                std::lock_guard<std::mutex> g(m);
                calls.push_back(i);
                if (arg != nullptr)
                    liveDuringCall.push_back(live.load());
                return results[i];
            };
            keys[i] = manager.RegisterEventsClient(&clients[i], W("sub"));
        }
        // Subscribed out of key order: the walk follows subscription order.
        for (int i : {2, 0, 1})
            manager.Subscribe(TestChannel, 9, keys[i]);
    }

    unsigned int event = 0;
    FnClient clients[3];
    unsigned int keys[3] = {};
    // All zero by default, so a broadcast walks every subscriber unless a test sets a nonzero
    // answer.
    int results[3] = {0, 0, 0};
    std::mutex m;
    std::vector<int> calls;
    std::vector<int> liveDuringCall;
};

// A waiting broadcast with all answers zero visits the subscribers in the order 2, 0, 1 and
// returns 0.
TEST_F(BroadcastTest, WalksSubscribersInSubscriptionOrder) {
    EXPECT_EQ(manager.BroadcastEvent(event, nullptr, nullptr, true), 0);
    EXPECT_EQ(calls, (std::vector<int>{2, 0, 1}));
}

// results[0] is client 0's answer, and client 0 is reached second in the walk 2, 0, 1. Its 5 ends
// the walk before client 1 and becomes the broadcast's result. The test holds an extra reference
// to each argument, so both counts come back to 1 and the test's own releases free them.
TEST_F(BroadcastTest, NonzeroResultStopsWalkAndGivesReferencesBack) {
    results[0] = 5;  // the second subscriber
    Tracked* arg = new Tracked(live);
    Tracked* extra = new Tracked(live);
    arg->AddRef(1);
    extra->AddRef(1);
    EXPECT_EQ(manager.BroadcastEvent(event, arg, extra, true), 5);
    EXPECT_EQ(calls, (std::vector<int>{2, 0}));
    EXPECT_EQ(arg->RefCount(), 1);
    EXPECT_EQ(extra->RefCount(), 1);
    arg->Release();
    extra->Release();
    EXPECT_EQ(live, 0);
}

// The argument starts at count 0 and is held by the broadcast until every delivery is done. Each
// handler sees live at 1, and live drops to 0 only afterwards, whether the broadcast waits or
// posts; for posts, WaitFor gives the queue threads time to finish.
TEST_F(BroadcastTest, ArgumentOutlivesEveryDelivery) {
    for (bool wait : {true, false}) {
        calls.clear();
        liveDuringCall.clear();
        EXPECT_EQ(manager.BroadcastEvent(event, new Tracked(live), nullptr, wait), 0);
        ASSERT_TRUE(WaitFor([&] { return live == 0; }));
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(calls.size(), 3u);
        EXPECT_EQ(liveDuringCall, (std::vector<int>{1, 1, 1})) << "wait " << wait;
    }
}

// A run of posted broadcasts reaches every subscriber of each event, in the
// run's order, although the listening queues are woken only once the run is
// posted; an unknown event of the run is dropped and its argument freed. A
// later run from the same thread reaches the subscribers as they are then,
// nothing of the run before it.
TEST_F(ServicesManager, RunOfBroadcastsArrivesWholeAndInOrder) {
    // Client 0 subscribes to event 9 only, and client 1 to both 9 and 10. firstOfClient0 keeps
    // client 0's subscription so that round 1 can remove it.
    const unsigned int first = manager.RegisterEvent(TestChannel, 9);
    const unsigned int second = manager.RegisterEvent(TestChannel, 10);
    std::mutex m;
    std::map<int, std::vector<std::pair<int, CEventArg*>>> seen;  // client -> (event, argument)
    FnClient clients[2];
    unsigned int firstOfClient0 = 0;
    for (int i = 0; i < 2; ++i) {
        clients[i].fn = [&, i](const YOL_GUID&, int event, CEventArg* arg, CEventArg*) {
            std::lock_guard<std::mutex> g(m);
            seen[i].emplace_back(event, arg);
            return 0;
        };
        const unsigned int key = manager.RegisterEventsClient(&clients[i], W("run"));
        const unsigned int subscription = manager.Subscribe(TestChannel, 9, key);
        if (i == 0)
            firstOfClient0 = subscription;
        if (i == 1)
            manager.Subscribe(TestChannel, 10, key);
    }
    // Built up across both rounds, like seen, which is never cleared.
    std::vector<std::pair<int, CEventArg*>> wanted[2];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            ASSERT_EQ(manager.Unsubscribe(firstOfClient0), 0);
        }
        // Round 0 takes i from 0 to 299 and round 1 from 1. Multiples of 3 go to the second event,
        // other multiples of 7 to an unknown key, and the rest to the first: for example, 21 goes
        // to second, 14 to unknown and 5 to first.
        std::vector<CServicesManager::PostedEvent> run;
        for (int i = round; i < 300; ++i)
            run.push_back({i % 3 == 0 ? second : i % 7 == 0 ? 0x30000099u : first, new Tracked(live), nullptr});
        // Called through the CServicesManager interface, which declares PostedEvent.
        static_cast<CServicesManager&>(manager).BroadcastEvents(run.data(), run.size());

        // live at 0 means every argument of the run was delivered or dropped, so the seen lists
        // are complete.
        ASSERT_TRUE(WaitFor([&] { return live == 0; })) << live << " arguments still held";
        // After round 1, client 0 has only round 0's event-9 entries, since its subscription was
        // removed, while client 1 has both rounds. Arguments are compared by pointer, so each
        // delivery must carry the very object from its run entry.
        for (const CServicesManager::PostedEvent& posted : run) {
            if (posted.eventKey == first) {
                if (round == 0)
                    wanted[0].emplace_back(9, posted.arg);
                wanted[1].emplace_back(9, posted.arg);
            } else if (posted.eventKey == second) {
                wanted[1].emplace_back(10, posted.arg);
            }
        }
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(seen[0], wanted[0]);
        EXPECT_EQ(seen[1], wanted[1]);
    }
}

// The walk skips both the subscription to a never-registered key and the unregistered client 0,
// leaving 2 then 1, and the argument is still freed.
TEST_F(BroadcastTest, GoneSubscriberIsSkipped) {
    // Subscriptions may name clients that never registered.
    manager.Subscribe(TestChannel, 9, 0x20000099);
    manager.UnregisterEventsClient(keys[0]);
    EXPECT_EQ(manager.BroadcastEvent(event, new Tracked(live), nullptr, true), 0);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(live, 0);
}

// A waiting broadcast whose first handler unregisters the next subscriber:
// that one is skipped, and the one after it still gets the event.
TEST_F(BroadcastTest, SubscriberUnregisteredDuringTheWalkIsSkipped) {
    // Client 2 comes first in the walk. It unregisters client 0, the next target, while the
    // waiting broadcast is still under way.
    clients[2].fn = [this](const YOL_GUID&, int, CEventArg*, CEventArg*) {
        manager.UnregisterEventsClient(keys[0]);
        std::lock_guard<std::mutex> g(m);
        calls.push_back(2);
        return 0;
    };
    EXPECT_EQ(manager.BroadcastEvent(event, new Tracked(live), nullptr, true), 0);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(live, 0);
}

// A subscriber found stopping part-way through a walk (it unregistered after
// the broadcast began) is skipped, posted or sent, and the walk goes on.
TEST(BroadcastWalk, StoppingTargetIsSkippedAndTheWalkGoesOn) {
    using Delivery = CServicesManagerImpl::Delivery;
    // Walk is driven directly over a list of targets in each delivery mode. The queue at index 1
    // is stopped before the walk begins.
    for (Delivery how : {Delivery::Post, Delivery::Send, Delivery::SendToAll}) {
        SCOPED_TRACE(static_cast<int>(how));
        std::atomic<int> live{0};
        std::atomic<int> handled[3] = {0, 0, 0};
        FnClient clients[3];
        std::vector<CServicesManagerImpl::Target> targets;
        for (int i = 0; i < 3; ++i) {
            clients[i].fn = [&handled, i](const YOL_GUID&, int, CEventArg*, CEventArg*) { return ++handled[i], 0; };
            auto queue = CEventsQueue::Create(W("walk"));
            queue->Resume();
            targets.push_back({&clients[i], queue});
        }
        targets[1].queue->Stop();

        Tracked* arg = new Tracked(live);
        // Count 3 for three targets. live at 0 afterwards shows that the walk released the stopped
        // target's share as well as the two that were delivered.
        arg->AddRef(3);
        EXPECT_EQ(CServicesManagerImpl::Walk(targets, TestChannel, 9, arg, nullptr, how), 0);
        for (const auto& target : targets)
            target.queue->SendEventSync(nullptr, TestChannel, 0, nullptr, nullptr);  // behind any post
        // Each live target handles the event exactly once and the stopped one never does, in all
        // three modes.
        EXPECT_EQ(handled[0], 1);
        EXPECT_EQ(handled[1], 0);
        EXPECT_EQ(handled[2], 1);
        EXPECT_EQ(live, 0);
    }
}

// Subscriptions for a never-registered client are accepted. Its unregister answers -2 yet removes
// both of them, so Unsubscribe no longer knows either.
TEST_F(BroadcastTest, UnregisterOfUnknownClientStillRemovesItsSubscriptions) {
    unsigned int ghost = 0x20000099;
    unsigned int first = manager.Subscribe(TestChannel, 9, ghost);
    unsigned int second = manager.Subscribe(TestChannel, 9, ghost);
    EXPECT_EQ(manager.UnregisterEventsClient(ghost), -2);
    EXPECT_EQ(manager.Unsubscribe(first), -2);
    EXPECT_EQ(manager.Unsubscribe(second), -2);
}

// Client 1's extra subscription is removed, so client 1 is called once and the walk is still 2, 0,
// 1.
TEST_F(BroadcastTest, UnsubscribedClientGetsNothing) {
    unsigned int extra = manager.Subscribe(TestChannel, 9, keys[1]);
    EXPECT_EQ(manager.Unsubscribe(extra), 0);
    EXPECT_EQ(manager.BroadcastEvent(event, nullptr, nullptr, true), 0);
    EXPECT_EQ(calls, (std::vector<int>{2, 0, 1}));
}

// Whether an event would reach anybody follows every way its subscribers
// change, and each change moves the version a sender's cached answer is
// checked against.
TEST_F(ServicesManager, HasSubscribersFollowsEveryChangeOfTheSubscribers) {
    // Each step changes the subscribers of event 9 and must move SubscribersVersion, while event
    // 10 never has subscribers. A subscription for key + 1, a client not yet registered, still
    // counts, and unregistering the event clears it.
    FnClient client;
    const unsigned int key = manager.RegisterEventsClient(&client, W("listener"));
    const unsigned int heard = manager.RegisterEvent(TestChannel, 9);
    const unsigned int other = manager.RegisterEvent(TestChannel, 10);
    unsigned int subscription = 0;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool heardAfter;
    };
    const Step steps[] = {
        {"subscribed", [&] { subscription = manager.Subscribe(TestChannel, 9, key); }, true},
        {"unsubscribed", [&] { manager.Unsubscribe(subscription); }, false},
        {"subscribed again", [&] { manager.Subscribe(TestChannel, 9, key); }, true},
        {"client unregistered", [&] { manager.UnregisterEventsClient(key); }, false},
        {"subscribed by a client yet to come", [&] { manager.Subscribe(TestChannel, 9, key + 1); }, true},
        {"event unregistered", [&] { manager.UnregisterEvent(heard); }, false},
    };
    EXPECT_FALSE(manager.HasSubscribers(heard));
    for (const Step& step : steps) {
        const unsigned long before = manager.SubscribersVersion();
        step.change();
        EXPECT_NE(manager.SubscribersVersion(), before) << step.what;
        EXPECT_EQ(manager.HasSubscribers(heard), step.heardAfter) << step.what;
        EXPECT_FALSE(manager.HasSubscribers(other)) << step.what;
    }
    // An unknown event key has no subscribers.
    EXPECT_FALSE(manager.HasSubscribers(0x30000999));
}

// Client b subscribes first, so it is called first. BroadcastStarted delivers event 1 on
// ServicesManagerGuid with no arguments, and calls is complete when it returns.
TEST_F(ServicesManager, StartedEventReachesSubscribersBeforeReturning) {
    std::vector<std::pair<int, bool>> calls;
    std::mutex m;
    FnClient a([&](const YOL_GUID& channel, int event, CEventArg* arg, CEventArg* extra) {
        std::lock_guard<std::mutex> g(m);
        calls.push_back({0, channel == ServicesManagerGuid && event == 1 && !arg && !extra});
        return 3;  // results are ignored
    });
    FnClient b([&](const YOL_GUID& channel, int event, CEventArg*, CEventArg*) {
        std::lock_guard<std::mutex> g(m);
        calls.push_back({1, channel == ServicesManagerGuid && event == 1});
        return 0;
    });
    unsigned int ka = manager.RegisterEventsClient(&a, W("a"));
    unsigned int kb = manager.RegisterEventsClient(&b, W("b"));
    manager.Subscribe(ServicesManagerGuid, 1, kb);
    manager.Subscribe(ServicesManagerGuid, 1, ka);
    manager.BroadcastStarted();
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {0, true}}));
}

// An unregister drops what waits in the client's queue at once and then
// waits for the running handler, but only the caller waits: the manager
// stays usable meanwhile.
TEST_F(ServicesManager, UnregisterWaitsForHandlerWithoutBlockingOthers) {
    // stalls lets the test check, by the client's name, that the unregister is still waiting on
    // slow's handler.
    StallReports stalls;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> handled{0};
    FnClient slow([&](const YOL_GUID&, int, CEventArg*, CEventArg*) {
        if (++handled == 1) {
            entered.set_value();
            released.wait();
        }
        return 0;
    });
    FnClient other([](const YOL_GUID&, int event, CEventArg*, CEventArg*) { return event; });
    unsigned int slowKey = manager.RegisterEventsClient(&slow, W("slow"));
    unsigned int otherKey = manager.RegisterEventsClient(&other, W("other"));
    manager.SendEvent(slowKey, TestChannel, 1, nullptr, nullptr, false);
    entered.get_future().wait();
    // Queued behind the running handler. The unregister must drop it and free both arguments
    // without running it, which is why handled stays at 1.
    EXPECT_EQ(manager.SendEvent(slowKey, TestChannel, 2, new Tracked(live), new Tracked(live), false), 1);

    auto unregister = std::async(std::launch::async, [&] { return manager.UnregisterEventsClient(slowKey); });
    EXPECT_TRUE(WaitFor([&] { return live == 0; }));
    // While the unregister waits, slowKey is already unknown, but other clients and new
    // registrations still work.
    EXPECT_EQ(manager.SendEvent(slowKey, TestChannel, 3, nullptr, nullptr, true), -2);
    EXPECT_EQ(manager.SendEvent(otherKey, TestChannel, 4, nullptr, nullptr, true), 4);
    FnClient late;
    EXPECT_NE(manager.RegisterEventsClient(&late, W("late")), 0u);
    ASSERT_TRUE(stalls.PastDeadline("slow"));  // the unregister is still waiting

    release.set_value();
    EXPECT_EQ(unregister.get(), 0);
    EXPECT_EQ(handled, 1);
}

// The handler for event 1 unregisters its own client from its queue thread. That unregister cannot
// wait for the handler that is making it; it returns 0, and the thread ends afterwards. Event 2,
// queued behind it, is dropped with its argument, and the subscription goes too.
TEST_F(ServicesManager, HandlerUnregisteringItsOwnClient) {
    int before = CEventsQueue::LiveThreads();
    unsigned int key = 0;
    int unregisterResult = 1;
    std::atomic<int> handled{0};
    FnClient client;
    client.fn = [&](const YOL_GUID&, int event, CEventArg*, CEventArg*) {
        ++handled;
        if (event == 1)
            unregisterResult = manager.UnregisterEventsClient(key);
        return 0;
    };
    key = manager.RegisterEventsClient(&client, W("self"));
    unsigned int event = manager.RegisterEvent(TestChannel, 3);
    unsigned int subscription = manager.Subscribe(TestChannel, 3, key);
    EXPECT_EQ(CEventsQueue::LiveThreads(), before + 1);

    manager.SendEvent(key, TestChannel, 1, nullptr, nullptr, false);
    manager.SendEvent(key, TestChannel, 2, new Tracked(live), nullptr, false);
    EXPECT_TRUE(WaitFor([&] { return CEventsQueue::LiveThreads() == before; }));
    EXPECT_EQ(unregisterResult, 0);
    EXPECT_EQ(manager.SendEvent(key, TestChannel, 1, new Tracked(live), nullptr, true), -2);
    EXPECT_EQ(manager.Unsubscribe(subscription), -2);
    EXPECT_EQ(manager.BroadcastEvent(event, nullptr, nullptr, true), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(live, 0);
}

// While its client is being unregistered, the running handler sends to that
// client, waiting and posted: the sends find it gone and the unregister
// completes once the handler returns.
TEST_F(ServicesManager, HandlerSendingToItsOwnStoppingClientDoesNotDeadlock) {
    // sent and posted start at 0, so -2 shows the inner sends were answered as unknown.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    unsigned int key = 0;
    int sent = 0;
    int posted = 0;
    FnClient client([&](const YOL_GUID&, int event, CEventArg*, CEventArg*) {
        if (event != 1)
            return 0;
        entered.set_value();
        released.wait();
        sent = manager.SendEvent(key, TestChannel, 2, new Tracked(live), nullptr, true);
        posted = manager.SendEvent(key, TestChannel, 3, new Tracked(live), nullptr, false);
        return 0;
    });
    key = manager.RegisterEventsClient(&client, W("self send"));
    manager.SendEvent(key, TestChannel, 1, nullptr, nullptr, false);
    entered.get_future().wait();

    auto unregister = std::async(std::launch::async, [&] { return manager.UnregisterEventsClient(key); });
    // Posts to key return -2 once the unregister has begun, so the handler is released only after
    // its client is seen as gone.
    ASSERT_TRUE(WaitFor([&] { return manager.SendEvent(key, TestChannel, 4, nullptr, nullptr, false) == -2; }));
    release.set_value();
    EXPECT_EQ(unregister.get(), 0);
    EXPECT_EQ(sent, -2);
    EXPECT_EQ(posted, -2);
    EXPECT_EQ(live, 0);
}

// StopAllQueues ends both clients' threads and empties the maps. Afterwards the client, the event
// and even ServicesManagerGuid are no longer found, and arguments of refused calls are freed.
TEST_F(ServicesManager, StopAllQueuesEndsThreadsAndEmptiesMaps) {
    int before = CEventsQueue::LiveThreads();
    FnClient a, b;
    unsigned int ka = manager.RegisterEventsClient(&a, W("a"));
    manager.RegisterEventsClient(&b, W("b"));
    unsigned int event = manager.RegisterEvent(TestChannel, 1);
    manager.Subscribe(TestChannel, 1, ka);
    EXPECT_EQ(CEventsQueue::LiveThreads(), before + 2);

    manager.StopAllQueues();
    EXPECT_EQ(CEventsQueue::LiveThreads(), before);
    EXPECT_EQ(manager.SendEvent(ka, TestChannel, 1, new Tracked(live), nullptr, true), -2);
    EXPECT_EQ(manager.BroadcastEvent(event, new Tracked(live), nullptr, true), -2);
    EXPECT_EQ(manager.GetService(ServicesManagerGuid), nullptr);
    EXPECT_EQ(live, 0);
}

// Destroying the manager while a posted event is pending stops its queue: no thread remains and
// the argument is freed.
TEST_F(ServicesManager, DestructorStopsRemainingQueues) {
    int before = CEventsQueue::LiveThreads();
    FnClient client;
    {
        CServicesManagerImpl local;
        unsigned int key = local.RegisterEventsClient(&client, W("left"));
        local.SendEvent(key, TestChannel, 1, new Tracked(live), nullptr, false);
    }
    EXPECT_EQ(CEventsQueue::LiveThreads(), before);
    EXPECT_EQ(live, 0);
}

// Instance returns the same manager every time, found under ServicesManagerGuid as itself.
TEST(ServicesManagerInstance, IsOneProcessWideManager) {
    CServicesManagerImpl& a = CServicesManagerImpl::Instance();
    EXPECT_EQ(&a, &CServicesManagerImpl::Instance());
    EXPECT_EQ(a.GetService(ServicesManagerGuid), static_cast<CServicesManager*>(&a));
}

// Clients come and go, subscribe and unsubscribe while other threads
// broadcast (posted and waiting) and send to them. Afterwards every argument
// must be gone and every queue thread ended; the sanitizers watch the rest.
TEST_F(ServicesManager, StressRegistrationChurnDuringBroadcasts) {
    // Six workers run 1500 rounds each over eight client slots. Each round picks a slot and one of
    // six actions, and each worker's seed makes its choices repeat from run to run.
    const int workers = 6;
    const int rounds = 1500;
    const int slots = 8;
    int before = CEventsQueue::LiveThreads();

    unsigned int events[2] = {manager.RegisterEvent(TestChannel, 1), manager.RegisterEvent(TestChannel, 2)};
    // The current key of each slot. Workers read it while churn replaces it, so a call may carry a
    // key already unregistered.
    std::atomic<unsigned int> slotKey[slots];
    std::atomic<unsigned int> handled{0};
    FnClient clients[slots];
    for (int i = 0; i < slots; ++i) {
        // Even slots that get event 2 with an argument post to the next slot from inside the
        // handler, so queue threads call into the manager while it is being changed.
        clients[i].fn = [&, i](const YOL_GUID&, int event, CEventArg* arg, CEventArg*) {
            ++handled;
            // Some handlers call back into the manager.
            if (arg != nullptr && event == 2 && i % 2 == 0)
                manager.SendEvent(slotKey[(i + 1) % slots].load(), TestChannel, 2, nullptr, nullptr, false);
            return 0;
        };
        slotKey[i] = manager.RegisterEventsClient(&clients[i], W("stress"));
        manager.Subscribe(TestChannel, 1 + i % 2, slotKey[i]);
    }
    std::mutex churnLock[slots];  // one re-registration of a slot at a time

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::mt19937 rng(w + 1);
            for (int r = 0; r < rounds; ++r) {
                int slot = int(rng() % slots);
                // Cases 0 and 1 broadcast posted and waiting; case 2 sends event 2, posted or
                // waiting at random; case 3 subscribes and sometimes unsubscribes; case 4
                // re-registers the slot on every tenth round; the rest send a waiting event 1.
                switch (rng() % 6) {
                case 0:
                    manager.BroadcastEvent(events[rng() % 2], new Tracked(live), new Tracked(live), false);
                    break;
                case 1:
                    manager.BroadcastEvent(events[rng() % 2], new Tracked(live), nullptr, true);
                    break;
                case 2:
                    manager.SendEvent(slotKey[slot].load(), TestChannel, 2, new Tracked(live), nullptr, rng() % 2);
                    break;
                case 3: {
                    unsigned int s = manager.Subscribe(TestChannel, 1 + int(rng() % 2), slotKey[slot].load());
                    if (rng() % 2)
                        manager.Unsubscribe(s);
                    break;
                }
                case 4:
                    if (r % 10 == 0) {
                        std::lock_guard<std::mutex> g(churnLock[slot]);
                        manager.UnregisterEventsClient(slotKey[slot].load());
                        unsigned int key = manager.RegisterEventsClient(&clients[slot], W("stress"));
                        manager.Subscribe(TestChannel, 1 + slot % 2, key);
                        // The new key is published only after its subscription, so other workers
                        // may meanwhile send to the old key, which is now unknown.
                        slotKey[slot] = key;
                    }
                    break;
                default:
                    manager.SendEvent(slotKey[slot].load(), TestChannel, 1, nullptr, nullptr, true);
                    break;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();

    // Posted events may still be queued after the workers join, so the queues are stopped before
    // threads and live are counted.
    manager.StopAllQueues();
    EXPECT_EQ(CEventsQueue::LiveThreads(), before);
    EXPECT_EQ(live, 0);
    EXPECT_GT(handled, 0u);
}

} // namespace
