// The plug-in exports and the account registry behind them, through a real
// plug-in library loaded the way the program loads one.

#include "CaughtReports.h"
#include "PluginExports.h"
#include "PluginTestSupport.h"
#include "StallReportSupport.h"
#include "TestProto/TestProtoProbe.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

using Services::CEventArg;
using Services::CEventArg_Data;
namespace C = Protocols::AccountCommand;

namespace {

size_t ThisThread() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

// The library, loaded fresh for each test so that its counters start at 0.
class PluginExportsTest : public ::testing::Test {
protected:
    // RTLD_NOW makes a missing symbol fail here rather than at first call, and RTLD_LOCAL keeps
    // the library's symbols out of the global scope. If the ASSERT fails, library stays null and
    // TearDown returns at once.
    void SetUp() override {
        library = dlopen(TEST_PROTO_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        // Each export and test hook is looked up by name. A missing one is a non-fatal failure, so
        // the remaining binds still run and that pointer is left null.
        getInfo = Bind<Protocols::GetProtocolInfoFuncPtr>(Protocols::GetProtocolInfoFuncName);
        create = Bind<Protocols::CreateAccountFuncPtr>(Protocols::CreateAccountFuncName);
        destroy = Bind<Protocols::DestroyAccountFuncPtr>(Protocols::DestroyAccountFuncName);
        read = Bind<TestProtoReadFunc>("TestProto_Read");
        openGate = Bind<TestProtoVoidFunc>("TestProto_OpenGate");
        statusMenu = Bind<TestProtoStatusMenuFunc>("TestProto_StatusMenu");
    }

    // As the program does before it unloads a library: every account the
    // library made is destroyed first (keys already gone are ignored).
    void TearDown() override {
        if (library == nullptr)
            return;
        // keys holds every key NewAccount returned. That includes 0 from failed creations and keys
        // a test already destroyed, and destroy is expected to ignore both.
        for (unsigned int key : keys)
            destroy(key);
        // The result is ignored here. Only the last test asserts that the library actually left
        // the process.
        Unload();
    }

    // dlsym answers a void*, which is cast to the function pointer type the caller names.
    template <typename F>
    F Bind(const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    // True when the library really left the process.
    bool Unload() {
        // dlclose drops this handle's reference. RTLD_NOLOAD then asks whether the library is
        // still mapped, without loading it again. A non-null answer means something still holds
        // it, so the reference that check just took is given back before reporting false.
        dlclose(library);
        library = nullptr;
        void* still = dlopen(TEST_PROTO_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (still != nullptr) {
            dlclose(still);
            return false;
        }
        return true;
    }

    // A snapshot of the library's counters, zero-filled and then written by TestProto_Read. Tests
    // call it again to see later changes.
    TestProtoProbe Probe() {
        TestProtoProbe probe{};
        read(&probe);
        return probe;
    }

    // The key is recorded even when it is 0, so TearDown destroys every account a test made.
    unsigned int NewAccount(unsigned int accountId, const YOL_GUID& protocol = TestProtoGuid) {
        unsigned int key = create(protocol, &rig.services, accountId, rig.managerKey);
        keys.push_back(key);
        return key;
    }

    // Commands go to the account's key on the ProtocolsManagerGuid channel. With wait the
    // handler's result comes back. Without it, the tests below expect 1 for an event that was
    // queued.
    int Send(unsigned int key, int event, CEventArg* a = nullptr, CEventArg* b = nullptr, bool wait = true) {
        return rig.services.SendEvent(key, ProtocolsManagerGuid, event, a, b, wait);
    }

    // Members are destroyed after TearDown has run. So the rig stops its queues and its recording
    // manager releases any arguments it kept only after the library is unloaded.
    PluginRig rig;
    void* library = nullptr;
    std::vector<unsigned int> keys;
    Protocols::GetProtocolInfoFuncPtr getInfo = nullptr;
    Protocols::CreateAccountFuncPtr create = nullptr;
    Protocols::DestroyAccountFuncPtr destroy = nullptr;
    TestProtoReadFunc read = nullptr;
    TestProtoVoidFunc openGate = nullptr;
    TestProtoStatusMenuFunc statusMenu = nullptr;
};

// The internal registry and the status-menu callback are named by their mangled symbols. dlsym
// must find neither, so they stay out of the library's exported symbols.
TEST_F(PluginExportsTest, OnlyTheThreeExportsAndTheTestHooksAreVisible) {
    for (const char* hidden : {"_ZN9Protocols15AccountRegistryEv", "_ZN9Protocols18StatusMenuCallbackEjPv"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
}

// The pre-filled entry checks that getInfo appends rather than replaces. The library adds two
// flavours: the full one with no login suffixes, and the lite one with one suffix.
TEST_F(PluginExportsTest, GetProtocolInfoAppendsEachFlavourAndKeepsWhatWasThere) {
    CYolArray<Protocols::ProtocolInfo> protocols;
    Protocols::ProtocolInfo earlier;
    earlier.name = W("Earlier");
    protocols.Add(earlier);

    getInfo(&rig.services, protocols);

    ASSERT_EQ(protocols.Count(), 3);
    EXPECT_EQ(protocols[0].name, W("Earlier"));
    EXPECT_EQ(protocols[1].id, TestProtoGuid);
    EXPECT_EQ(protocols[1].displayName, W("Test protocol"));
    EXPECT_EQ(protocols[1].loginSuffixes.Count(), 0);
    EXPECT_EQ(protocols[2].id, TestProtoLiteGuid);
    ASSERT_EQ(protocols[2].loginSuffixes.Count(), 1);
    EXPECT_EQ(protocols[2].loginSuffixes[0], W("@lite.example"));
}

// An exception stops at the export, and is told with what was being done.
TEST_F(PluginExportsTest, AnAccountThatCannotBeMadeIsToldAndAnswersNoKey) {
    // The throwing protocol's create fails, so the key is 0 and nothing is registered. One report
    // line names the account id in decimal: 0x10000003 is 268435459.
    CaughtReports reports;
    EXPECT_EQ(NewAccount(0x10000003, TestProtoThrowingGuid), 0u);
    EXPECT_EQ(Probe().registered, 0u);
    EXPECT_EQ(reports.Lines(), std::vector<std::string>{
                                   "creating the plug-in account 268435459: no account of that protocol today"});
}

TEST_F(PluginExportsTest, CreateAnswersTheAccountsEventsClientKey) {
    // The two flavours each get a distinct non-zero key, and both accounts count as registered.
    unsigned int full = NewAccount(0x10000001);
    unsigned int lite = NewAccount(0x10000002, TestProtoLiteGuid);
    ASSERT_NE(full, 0u);
    ASSERT_NE(lite, 0u);
    EXPECT_NE(full, lite);
    EXPECT_EQ(Probe().registered, 2u);

    // The key is what the manager addresses commands to.
    EXPECT_EQ(Send(full, C::SetStatus, Arg(Protocols::Online)), 0);
    EXPECT_EQ(Send(full, C::GetStatus), Protocols::Online);
    EXPECT_EQ(Send(lite, C::GetStatus), Protocols::Offline);
    void* first = nullptr;
    void* second = nullptr;
    // GetAccountObject writes the account's object through the pointer passed as the argument.
    Send(full, C::GetAccountObject, Arg(&first));
    Send(lite, C::GetAccountObject, Arg(&second));
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // These keys are destroyed here, so TearDown destroys them a second time and that must be
    // ignored.
    destroy(full);
    destroy(lite);
    EXPECT_EQ(Probe().liveAccounts, 0);
}

TEST_F(PluginExportsTest, CreateForAProtocolTheLibraryDoesNotServeMakesNothing) {
    // The library does not serve RuvProtocolGuid, so create answers 0 and neither counter moves.
    EXPECT_EQ(NewAccount(0x10000001, RuvProtocolGuid), 0u);
    EXPECT_EQ(Probe().liveAccounts, 0);
    EXPECT_EQ(Probe().registered, 0u);
}

TEST_F(PluginExportsTest, DestroyRemovesOnlyThatAccountAndIgnoresUnknownKeys) {
    unsigned int kept = NewAccount(0x10000001);
    unsigned int gone = NewAccount(0x10000002);

    // Once destroyed, the key reaches no account, and a waited send answers -2.
    destroy(gone);
    EXPECT_EQ(Probe().liveAccounts, 1);
    EXPECT_EQ(Send(gone, C::GetStatus), -2);
    // A repeated key, key 0 and a key larger than any handed out must all leave the kept account
    // alone.
    destroy(gone);
    destroy(0);
    destroy(kept + gone + 1000);
    EXPECT_EQ(Probe().liveAccounts, 1);
    EXPECT_EQ(Probe().registered, 1u);
    EXPECT_EQ(Send(kept, C::SetStatus, Arg(Protocols::Away)), 0);
    EXPECT_EQ(Send(kept, C::GetStatus), Protocols::Away);

    destroy(kept);
    EXPECT_EQ(Probe().liveAccounts, 0);
    EXPECT_EQ(Probe().registered, 0u);
}

// The second account shows that the callback picks by account id. Init runs first, on the
// account's own thread, and the probe records that thread as initThread.
TEST_F(PluginExportsTest, StatusMenuCallbackChangesTheStatusOnTheAccountsOwnThread) {
    unsigned int key = NewAccount(0x10000001);
    NewAccount(0x10000002);
    Send(key, C::Init);

    // The callback takes an account id, not an events key.
    statusMenu(0x10000009, Protocols::Occupied);  // no such account: nothing happens
    statusMenu(0x10000001, Protocols::Away);

    // The callback works asynchronously, so the test polls until exactly one SetStatus has run;
    // the unknown id added none.
    ASSERT_TRUE(WaitUntil([&] { return Probe().setStatusCalls == 1; }));
    TestProtoProbe probe = Probe();
    EXPECT_EQ(probe.lastStatus, Protocols::Away);
    // The status was set on the thread that ran Init, not on the test's thread.
    EXPECT_EQ(probe.lastStatusThread, probe.initThread);
    EXPECT_NE(probe.lastStatusThread, ThisThread());
    EXPECT_EQ(Send(key, C::GetStatus), Protocols::Away);
}

TEST_F(PluginExportsTest, StatusMenuCallbackForADestroyedAccountDoesNothing) {
    unsigned int key = NewAccount(0x10000001);
    // After destroy, account id 0x10000001 is no longer found by the callback.
    destroy(key);
    statusMenu(0x10000001, Protocols::Away);
    EXPECT_EQ(Probe().setStatusCalls, 0);
}

// The handler of the first event is held at a gate while more events queue
// up behind it and the manager destroys the account from another thread.
TEST_F(PluginExportsTest, DestroyDropsQueuedEventsAndWaitsForTheRunningOne) {
    // StallReports captures the reports the stopping queue makes. Notify84 with the gate value
    // holds its handler until openGate. It is sent without waiting, so 1 means it was queued.
    StallReports stalls;
    unsigned int key = NewAccount(0x10000001);
    ASSERT_EQ(Send(key, C::Notify84, Arg(TestProtoGateValue), nullptr, false), 1);
    // Waiting until the handler has started ensures the next 20 events queue behind it instead of
    // running.
    ASSERT_TRUE(WaitUntil([&] { return Probe().handled == 1; }));
    for (int n = 0; n < 20; ++n)
        ASSERT_EQ(Send(key, C::SetStatus, Arg(Protocols::Online), nullptr, false), 1);

    std::atomic<bool> destroyed{false};
    // destroy blocks until the gated handler returns, so it must run on its own thread.
    std::thread manager([&] {
        destroy(key);
        destroyed = true;
    });
    // Past the stop's report deadline the destruction still waits for the
    // gated handler. The account's queue carries no name of its own.
    EXPECT_TRUE(stalls.PastDeadline(""));
    EXPECT_FALSE(destroyed);
    // Releasing the gate lets the handler finish, so destroy can return.
    openGate();
    manager.join();

    TestProtoProbe probe = Probe();
    // Only the gated event ran. The 20 queued SetStatus events were dropped, and no handler ran
    // once the account was dying.
    EXPECT_EQ(probe.handled, 1);
    EXPECT_EQ(probe.setStatusCalls, 0);
    EXPECT_EQ(probe.handledWhileDying, 0);
    EXPECT_EQ(probe.liveAccounts, 0);
}

TEST_F(PluginExportsTest, EventsSentDuringDestructionNeverReachTheAccount) {
    unsigned int key = NewAccount(0x10000001);
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    // Sends without waiting until told to stop. Any answer other than 1 counts as a refusal.
    std::thread sender([&] {
        while (!stop) {
            if (Send(key, C::SetStatus, Arg(Protocols::Online), nullptr, false) != 1)
                ++refused;
        }
    });
    // This makes sure events were reaching the account before it is destroyed.
    ASSERT_TRUE(WaitUntil([&] { return Probe().setStatusCalls > 0; }));
    destroy(key);
    // A refusal proves the key was closed before the sender is stopped.
    ASSERT_TRUE(WaitUntil([&] { return refused > 0; }));
    stop = true;
    sender.join();

    TestProtoProbe probe = Probe();
    EXPECT_EQ(probe.handledWhileDying, 0);
    EXPECT_EQ(probe.liveAccounts, 0);
}

// An argument the account sent is still held by the program when the
// library goes: releasing it afterwards must not need the library's code.
TEST_F(PluginExportsTest, ArgumentsAnAccountSentOutliveItsLibrary) {
    unsigned int key = NewAccount(0x10000001);
    // The account answers RequestContactInfo 77 by sending ShowText to the manager, with its
    // account id and the text "info 77".
    ASSERT_EQ(Send(key, C::RequestContactInfo, Arg(77u)), 0);
    ASSERT_TRUE(rig.manager.WaitFor(1));
    ReceivedEvent shown = rig.manager.Events()[0];
    EXPECT_EQ(shown.channel, TestProtoGuid);
    EXPECT_EQ(shown.event, Protocols::AccountEvent::ShowText);
    EXPECT_EQ(shown.accountId, 0x10000001u);
    EXPECT_EQ(shown.text, W("info 77"));
    // The manager took a reference on both of the event's arguments.
    ASSERT_EQ(rig.manager.kept.size(), 2u);

    // Destroy and unload must both succeed while the arguments are still held. ReleaseKept then
    // frees them with the library's code no longer mapped.
    destroy(key);
    ASSERT_TRUE(Unload());
    rig.manager.ReleaseKept();
}

}  // namespace
