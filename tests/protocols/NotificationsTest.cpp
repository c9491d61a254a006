// What the accounts report and how the manager hands it on: the global
// status, the account events, logon dates, extended status and the
// language change.

#include "CYolClock.h"
#include "ProtocolsTestSupport.h"

namespace ProtocolsTest {
namespace {

// The fixture for these tests: Ruv and Other are installed, the services start, three accounts are
// added on Ruv, and the plug-in's commands and the recorder's broadcasts are then wiped, so each
// test sees only its own traffic.
class Notifications : public ProtocolsFixture {
protected:
    void SetUp() override {
        ProtocolsFixture::SetUp();
        Install("Ruv", {Line(kRuv, "Ruv")});
        Install("Other", {Line(kOther, "Other")});
        // The preferences' language change, which the manager subscribes to
        // when the services start.
        preferencesEvent = services.RegisterEvent(PreferencesGuid, 1);
        // The registration above must come first: the manager subscribes when the services start,
        // so the event has to exist by then or the language test would reach no one.
        StartServices();
        // The ids go into accounts in the order they were added; Step and the order tables refer
        // to them by that index.
        for (int i = 0; i < 3; ++i)
            accounts.push_back(Manager().AddAccount(Guid(kRuv)));
        control = ControlOf("Ruv");
        ASSERT_NE(control, nullptr);
        // Twelve commands, counted over the three accounts together, must have reached the plug-in
        // before Clear, or late ones would turn up in a test's EventsOf counts.
        ASSERT_TRUE(control->WaitForEvents(12));
        // The additions are broadcast without waiting: they must be in
        // before the slate is wiped, or one lands among a test's own.
        ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::AccountAdded, accounts.size()));
        control->Clear();
        recorder.Clear();
    }

    // An event as an account sends it, with arguments of the test's making.
    void Report(const char* protocol, unsigned int account, int event, CEventArg* extra) {
        // The protocol's guid is the sender the manager sees, so a test can report under the wrong
        // protocol; extra goes on as it is, and a caller that wants to keep it adds its own
        // reference first.
        services.SendEvent(Manager().GetEventsClientId(), Guid(protocol), event, new CEventArg_Data<unsigned int>(account),
                           extra, false);
    }

    // The account's status becomes `status` and the account reports it; back
    // once the manager has handed the report on (its own broadcast comes
    // last).
    void ReportStatus(unsigned int account, int status) {
        // Counts only the account's own StatusChanged broadcasts: the global one carries 0 as its
        // argument and is left out, so a global broadcast alone cannot end the wait.
        auto own = [&] {
            size_t n = 0;
            for (const BroadcastRecorder::Item& item : recorder.Of(ProtocolsManagerEvent::StatusChanged))
                n += Value<int>(item.arg) == static_cast<int>(account);
            return n;
        };
        // Counted before the report, so broadcasts from earlier steps that the recorder still
        // holds cannot end the wait below.
        size_t before = own();
        control->SetStatus(account, status);
        // postStatus has the account report the status just set; the helper expects it to return
        // 1.
        ASSERT_EQ(control->postStatus(account, status), 1);
        ASSERT_TRUE(WaitFor([&] { return own() > before; }));
    }

    // Every account offline and the global status back at Offline: one
    // account connects and goes again.
    void AllOffline() {
        // SetStatus alone only changes the plug-in's record and broadcasts nothing, so the
        // manager's global status is still whatever it was.
        for (unsigned int id : accounts)
            control->SetStatus(id, Offline);
        // Going Online and back makes accounts[0] the last connected one to go offline, which
        // brings the global status down to Offline whatever it was before.
        ReportStatus(accounts[0], Online);
        ReportStatus(accounts[0], Offline);
        ASSERT_EQ(Manager().GetGlobalStatus(), Offline);
    }

    // Account ids in the order they were added; Step::account and the order tables index into
    // this.
    std::vector<unsigned int> accounts;
    // The Ruv plug-in's control, shared by all three accounts, since they are all on Ruv.
    TestPlugin::Control* control = nullptr;
    // The preferences' language-change event, which the language test broadcasts itself.
    unsigned int preferencesEvent = 0;
};

// --- global status ---------------------------------------------------------------

struct Step {
    int account;  // index into the accounts
    int status;
    // StatusChanged broadcasts this step makes, in order: (account index or
    // -1 for the global status, status).
    std::vector<std::pair<int, int>> broadcasts;
    int global;  // the global status afterwards
};

// what names the sequence in the failure trace; steps are run in order from the all-offline start.
struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

// Read the third sequence as an example: account 0 going Online raises the global status, so its
// broadcast (-1, Online) comes before the account's own; account 1 going Occupied disagrees, so
// only its own report goes out; account 0 going Offline while account 1 stays Occupied leaves the
// global status at Online.
const Sequence kSequences[] = {
    {"the first to connect raises it, and it follows the accounts while they agree",
     {{0, Connecting, {{-1, Connecting}, {0, Connecting}}, Connecting},
      {1, Online, {{-1, Online}, {1, Online}}, Online},
      {0, Online, {{-1, Online}, {0, Online}}, Online}}},
    {"accounts that disagree leave it where it is until they agree again",
     {{0, Online, {{-1, Online}, {0, Online}}, Online},
      {1, Away, {{1, Away}}, Online},
      {0, Away, {{-1, Away}, {0, Away}}, Away}}},
    {"one going offline while another stays connected leaves it",
     {{0, Online, {{-1, Online}, {0, Online}}, Online},
      {1, Occupied, {{1, Occupied}}, Online},
      {0, Offline, {{0, Offline}}, Online}}},
    {"the last connected going offline brings it down before its own report",
     {{0, Online, {{-1, Online}, {0, Online}}, Online},
      {0, Offline, {{-1, Offline}, {0, Offline}}, Offline}}},
    {"falling to the highest status left once none stays connected",
     {{0, Connecting, {{-1, Connecting}, {0, Connecting}}, Connecting},
      {1, Online, {{-1, Online}, {1, Online}}, Online},
      {1, Offline, {{-1, Connecting}, {1, Offline}}, Connecting},
      {0, Offline, {{-1, Offline}, {0, Offline}}, Offline}}},
    {"from connecting it falls only when every account is offline",
     {{0, Connecting, {{-1, Connecting}, {0, Connecting}}, Connecting},
      {1, Connecting, {{1, Connecting}}, Connecting},
      {0, Offline, {{0, Offline}}, Connecting},
      {1, Offline, {{-1, Offline}, {1, Offline}}, Offline}}},
};

TEST_F(Notifications, GlobalStatusFollowsTheAccountsStatusSequences) {
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.what);
        // Every sequence starts from the same state, so what an earlier sequence left connected
        // cannot change the broadcasts the next one expects.
        ASSERT_NO_FATAL_FAILURE(AllOffline());

        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            // Cleared each step, so seen holds only this step's broadcasts and ReportStatus starts
            // counting from zero.
            recorder.Clear();
            ReportStatus(accounts[step.account], step.status);
            std::vector<std::pair<int, int>> seen;
            for (const BroadcastRecorder::Item& item : recorder.Of(ProtocolsManagerEvent::StatusChanged)) {
                // An account broadcast carries the account's id; the global broadcast carries 0.
                int who = Value<int>(item.arg);
                int index = -1;
                // Maps the id back to its index so the broadcasts can be compared with the table,
                // which is written in indices.
                for (size_t a = 0; a < accounts.size(); ++a)
                    if (static_cast<int>(accounts[a]) == who)
                        index = static_cast<int>(a);
                seen.emplace_back(who == 0 ? -1 : index, Value<StatusInfo>(item.extra).status);
            }
            EXPECT_EQ(seen, step.broadcasts);
            Status global = Offline;
            // Account 0 is the global status; global starts at Offline, so an unfilled value reads
            // as Offline.
            Manager().GetStatus(0, global);
            EXPECT_EQ(global, step.global);
        }
    }
}

// The user chose Online in the global menu, then Away for the first
// account alone. After a restart the accounts connect in either order, the
// second perhaps only once the first is up: the global status shows the
// choice, not whichever account came first.
TEST_F(Notifications, TheGlobalStatusShowsTheChoiceWhicheverAccountConnectsFirst) {
    // The user's global choice is Online, and the plug-in answers every account's
    // GetIntendedStatus with Online, even the account that then reports Away.
    Manager().SetStatus(0, Online);
    control->SetAnswer(AccountCommand::GetIntendedStatus, Online);
    const struct {
        const char* order;
        std::vector<std::pair<int, int>> reports;  // (account index, status)
    } orders[] = {
        {"the away one first, the other connecting once it is up",
         {{0, Connecting}, {0, Away}, {1, Connecting}, {1, Online}}},
        {"the online one first", {{1, Connecting}, {1, Online}, {0, Connecting}, {0, Away}}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.order);
        ASSERT_NO_FATAL_FAILURE(AllOffline());
        for (const auto& [account, status] : order.reports) {
            ReportStatus(accounts[size_t(account)], status);
            // Checked only once an account is connected: while it is still Connecting the global
            // status may show Connecting.
            if (IsConnectedStatus(status))
                EXPECT_EQ(Manager().GetGlobalStatus(), Online) << "after account " << account << " reported " << status;
        }
    }
}

TEST_F(Notifications, TheGlobalReportCarriesTheGlobalListsEntry) {
    control->SetStatus(accounts[0], Away);
    // The first account to connect raises the global status, so this one report gives two
    // broadcasts: the global one first, then the account's.
    control->postStatus(accounts[0], Away);
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::StatusChanged, 2));
    BroadcastRecorder::Item global = recorder.Of(ProtocolsManagerEvent::StatusChanged)[0];
    EXPECT_EQ(Value<int>(global.arg), 0);
    EXPECT_EQ(Value<StatusInfo>(global.extra).status, Away);
    // The global broadcast's name comes from the manager's own status list, not from the account's
    // record, which is named "status".
    EXPECT_EQ(Value<StatusInfo>(global.extra).name.ToUtf8(), "Away");
    // The account's own report is the account's record, in a copy.
    BroadcastRecorder::Item own = recorder.Of(ProtocolsManagerEvent::StatusChanged)[1];
    EXPECT_EQ(Value<StatusInfo>(own.extra).name.ToUtf8(), "status");

    StatusInfo entry;
    // Online is in the global list, so the entry is filled with its name.
    EXPECT_EQ(Manager().GetStatusInfo(0, Online, entry), 0);
    EXPECT_EQ(entry.name.ToUtf8(), "Online");
    StatusInfo untouched(Evil, Text("unchanged"));
    // Evil is not in the global list: the call still returns 0, but the caller's entry keeps what
    // it had.
    EXPECT_EQ(Manager().GetStatusInfo(0, Evil, untouched), 0);
    EXPECT_EQ(untouched.name.ToUtf8(), "unchanged");
}

// --- account events ----------------------------------------------------------------

TEST_F(Notifications, AccountEventsAreHandedOnAsCopiesOfTheirOwn) {
    // Each original gets distinct values, so the checks below can tell that the broadcast copy
    // kept them.
    UserInfo user;
    user.contactId = 9;
    user.nick = Text("nick");
    NotificationInfo note(Text("title"), CYolFormatString(Text("body")));
    CYolArray<unsigned int> icon;
    icon.Add(4);
    StatusIconInfo iconInfo;
    iconInfo.index = 2;
    iconInfo.icon.Add(6);
    TimerRequest timer;
    // A pointer field passes through as the same address; the KillTimer row compares it with
    // &timer.
    timer.info.context = &timer;
    timer.requestId = 77;
    FTProgress progress;
    progress.fileName = Text("f.bin");
    progress.doneSize = 10;

    struct Row {
        int event;
        int broadcast;
        CEventArg* extra;
        std::function<void(CEventArg*)> check;
    };
    // Each row pairs an account event with the broadcast it becomes and a check on that
    // broadcast's argument; the OwnDetailsReady row sends no argument and expects none.
    const Row rows[] = {
        {AccountEvent::ClearContacts, ProtocolsManagerEvent::ClearContacts, new CEventArg_Data<unsigned int>(7),
         [](CEventArg* b) { EXPECT_EQ(Value<unsigned int>(b), 7u); }},
        {AccountEvent::OwnDetailsReady, ProtocolsManagerEvent::OwnDetailsReady, nullptr,
         [](CEventArg* b) { EXPECT_EQ(b, nullptr); }},
        {AccountEvent::ContactDetailsReady, ProtocolsManagerEvent::ContactDetailsReady,
         new CEventArg_Data<unsigned int>(0x80000005), [](CEventArg* b) { EXPECT_EQ(Value<unsigned int>(b), 0x80000005u); }},
        {AccountEvent::ShowText, ProtocolsManagerEvent::ShowText, new CEventArg_Data<CYolString>(Text("text")),
         [](CEventArg* b) { EXPECT_EQ(Value<CYolString>(b).ToUtf8(), "text"); }},
        {AccountEvent::Notification, ProtocolsManagerEvent::Notification, new CEventArg_Data<NotificationInfo>(note),
         [](CEventArg* b) { EXPECT_EQ(Value<NotificationInfo>(b).text.GetLocalized().ToUtf8(), "body"); }},
        {AccountEvent::SearchResult, ProtocolsManagerEvent::SearchResult, new CEventArg_Data<UserInfo>(user),
         [](CEventArg* b) { EXPECT_EQ(Value<UserInfo>(b).nick.ToUtf8(), "nick"); }},
        {AccountEvent::AddStatusIcon, ProtocolsManagerEvent::AddStatusIcon,
         new CEventArg_Data<CYolArray<unsigned int>>(icon), [](CEventArg* b) {
             EXPECT_EQ(Value<CYolArray<unsigned int>>(b)[0], 4u);
         }},
        {AccountEvent::SetStatusIcon, ProtocolsManagerEvent::SetStatusIcon, new CEventArg_Data<StatusIconInfo>(iconInfo),
         [](CEventArg* b) {
             EXPECT_EQ(Value<StatusIconInfo>(b).index, 2);
             EXPECT_EQ(Value<StatusIconInfo>(b).icon[0], 6u);
         }},
        {AccountEvent::RemoveStatusIcon, ProtocolsManagerEvent::RemoveStatusIcon, new CEventArg_Data<int>(3),
         [](CEventArg* b) { EXPECT_EQ(Value<int>(b), 3); }},
        {AccountEvent::SetTimer, ProtocolsManagerEvent::SetTimer, new CEventArg_Data<TimerRequest>(timer),
         [&](CEventArg* b) { EXPECT_EQ(Value<TimerRequest>(b).requestId, 77u); }},
        {AccountEvent::KillTimer, ProtocolsManagerEvent::KillTimer, new CEventArg_Data<TimerInfo>(timer.info),
         [&](CEventArg* b) { EXPECT_EQ(Value<TimerInfo>(b).context, &timer); }},
        {AccountEvent::OpenUrl, ProtocolsManagerEvent::OpenUrl, new CEventArg_Data<CYolString>(Text("https://x")),
         [](CEventArg* b) { EXPECT_EQ(Value<CYolString>(b).ToUtf8(), "https://x"); }},
        {AccountEvent::FileTransferProgress, ProtocolsManagerEvent::FileTransferProgress,
         new CEventArg_Data<FTProgress>(progress), [](CEventArg* b) {
             EXPECT_EQ(Value<FTProgress>(b).fileName.ToUtf8(), "f.bin");
             EXPECT_EQ(Value<FTProgress>(b).doneSize, 10u);
         }},
        {AccountEvent::AuthorizationAnswered, ProtocolsManagerEvent::AuthorizationAnswered,
         new CEventArg_Data<unsigned int>(0x1001), [](CEventArg* b) { EXPECT_EQ(Value<unsigned int>(b), 0x1001u); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        recorder.Clear();
        CEventArg* sent = row.extra;
        if (sent != nullptr)
            sent->AddRef(1);  // kept, to tell the copy from the original
        // Every row reports as accounts[1], so the check below shows the account id is handed on
        // as the broadcast's own argument.
        Report(kRuv, accounts[1], row.event, row.extra);
        ASSERT_TRUE(recorder.WaitForCount(row.broadcast, 1));
        BroadcastRecorder::Item item = recorder.Of(row.broadcast)[0];
        EXPECT_EQ(Value<unsigned int>(item.arg), accounts[1]);
        row.check(item.extra);
        if (sent != nullptr) {
            // A different object than the one sent, so the broadcast holds a copy; Release then
            // drops the reference taken above.
            EXPECT_NE(item.extra, sent);
            sent->Release();
        }
    }
}

TEST_F(Notifications, EventsNotFromTheAccountsOwnProtocolAreDropped) {
    // Other is installed, but accounts[0] belongs to Ruv, so this report comes from the wrong
    // protocol.
    Report(kOther, accounts[0], AccountEvent::ShowText, new CEventArg_Data<CYolString>(Text("wrong channel")));
    // An id the manager never gave out.
    Report(kRuv, 0x0BAD, AccountEvent::ShowText, new CEventArg_Data<CYolString>(Text("unknown account")));
    // 110 is used here as a number that is not one of the account events.
    Report(kRuv, accounts[0], 110, new CEventArg_Data<CYolString>(Text("unused number")));
    Report(kRuv, accounts[0], AccountEvent::KillTimer, nullptr);  // would read as "every timer"
    // A status report without an argument.
    Report(kRuv, accounts[0], AccountEvent::StatusChanged, nullptr);
    Report(kRuv, accounts[0], AccountEvent::ShowText, new CEventArg_Data<CYolString>(Text("right")));
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::ShowText, 1));
    // The manager handles its events in order: everything before "right" is done.
    std::vector<BroadcastRecorder::Item> items = recorder.Items();
    // Only one broadcast in all: none of the five reports before it produced anything.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Value<CYolString>(items[0].extra).ToUtf8(), "right");
}

TEST_F(Notifications, ALibrarysArgumentsNeverOutliveIt) {
    // The text argument is the plug-in's own object; what the recorder keeps
    // must not be, since the library goes away with its last account.
    Manager().DeleteAccount(accounts[1]);
    Manager().DeleteAccount(accounts[2]);
    ASSERT_TRUE(WaitFor([&] { return Manager().GetAccountCount() == 1; }));
    // postText sends a string made inside the plug-in, so the object lives in the library that is
    // unloaded below.
    ASSERT_EQ(control->postText(accounts[0], AccountEvent::ShowText, Text("from the plug-in")), 1);
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::ShowText, 1));
    Manager().DeleteAccount(accounts[0]);
    // Deleting the last account unloads Ruv; from here on, reading an object made by the plug-in
    // would reach freed code.
    ASSERT_TRUE(WaitFor([&] { return !IsLoaded("Ruv"); }));
    BroadcastRecorder::Item kept = recorder.Of(ProtocolsManagerEvent::ShowText)[0];
    // Still readable after the unload, which holds only because the recorder kept the manager's
    // copy.
    EXPECT_EQ(Value<CYolString>(kept.extra).ToUtf8(), "from the plug-in");
    recorder.Clear();  // frees the arguments: the manager's code, still loaded
}

// --- logon date and extended status --------------------------------------------------

TEST_F(Notifications, ConnectingStoresTheLogonDate) {
    // The manager reads time through CYolClock, so installing this clock fixes the date it stores;
    // the second argument is the Unix time read back below.
    CYolManualClock clock(0, 1700000000);
    CYolClock::Install(&clock);
    CYolTime when;
    // A nonzero return means the account has no logon date yet.
    EXPECT_EQ(Manager().GetLogonDate(accounts[0], when), 1);

    control->postStatus(accounts[0], Connecting);
    // Two broadcasts: the first account to connect raises the global status as well as reporting
    // its own.
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::StatusChanged, 2));
    unsigned int stored = 0;
    EXPECT_TRUE(Manager().GetAccountDword(accounts[0], Text("Logon date"), stored));
    EXPECT_EQ(stored, 1700000000u);
    EXPECT_EQ(Manager().GetLogonDate(accounts[0], when), 0);
    EXPECT_EQ(when.GetUnixTime(), 1700000000u);

    // Time moves on, but going from Connecting to Online is not a new logon, so the stored date
    // stays the first one.
    clock.Advance(60000);
    control->postStatus(accounts[0], Online);
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::StatusChanged, 4));
    EXPECT_TRUE(Manager().GetAccountDword(accounts[0], Text("Logon date"), stored));
    EXPECT_EQ(stored, 1700000000u);
    // Removes the manual clock so that later tests run on the real one.
    CYolClock::Install(nullptr);
}

TEST_F(Notifications, ExtendedStatusIsStoredAndSentToEveryAccount) {
    // The title and description are stored under keys carrying the id as two digits, as read below
    // for 5.
    Manager().SetXStatus(5, Text("Coffee"), Text("Back soon"));
    EXPECT_EQ(Manager().GetXStatusId(), 5u);
    CYolString title, description;
    EXPECT_TRUE(database->GetString(ProtocolsManagerGuid, Text("XStatusTitle05"), title));
    EXPECT_TRUE(database->GetString(ProtocolsManagerGuid, Text("XStatusDesc05"), description));
    EXPECT_EQ(title.ToUtf8(), "Coffee");
    Manager().GetXStatusText(5, title, description);
    EXPECT_EQ(description.ToUtf8(), "Back soon");

    // Id 0 clears the extended status: its texts are not stored, yet each account is still sent
    // them, as the checks at the end show.
    Manager().SetXStatus(0, Text("not kept"), Text("not kept either"));
    EXPECT_EQ(Manager().GetXStatusId(), 0u);
    Manager().GetXStatusText(0, title, description);
    EXPECT_TRUE(title.IsEmpty());
    EXPECT_TRUE(description.IsEmpty());
    // An id that was never set reads back empty.
    Manager().GetXStatusText(12, title, description);
    EXPECT_TRUE(title.IsEmpty());

    // Six commands: each of the three accounts receives both SetXStatus calls, in the order they
    // were made.
    ASSERT_TRUE(control->WaitForEvents(6));
    for (unsigned int id : accounts) {
        std::vector<TestPlugin::Received> events = control->EventsOf(id);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].event, AccountCommand::SetXStatus);
        EXPECT_EQ(Value<unsigned int>(events[0].arg), 5u);
        EXPECT_EQ(Value<StringPair>(events[0].extra).first.ToUtf8(), "Coffee");
        EXPECT_EQ(events[1].event, AccountCommand::SetXStatus);
        EXPECT_EQ(Value<unsigned int>(events[1].arg), 0u);
        EXPECT_EQ(Value<StringPair>(events[1].extra).second.ToUtf8(), "not kept either");
    }
}

TEST_F(Notifications, ALanguageChangeRefillsTheListAndTellsEveryAccount) {
    // The list the test puts in the recorder becomes the manager's new list: the names read back
    // below come from it.
    recorder.statusList = {StatusInfo(Offline, Text("Aus")), StatusInfo(Online, Text("An"))};
    services.BroadcastEvent(preferencesEvent, new CEventArg_Data<CYolString>(Text("Deutsch")), nullptr, true);

    // One SetLanguage command for each of the three accounts, each carrying the new language's
    // name.
    ASSERT_TRUE(control->WaitForEvents(3));
    for (const TestPlugin::Received& r : control->Events()) {
        EXPECT_EQ(r.event, AccountCommand::SetLanguage);
        EXPECT_EQ(Value<CYolString>(r.arg).ToUtf8(), "Deutsch");
    }
    // The global status is still Offline from setup, and it is broadcast again under its name from
    // the new list.
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::StatusChanged, 1));
    EXPECT_EQ(recorder.Of(ProtocolsManagerEvent::StatusList).size(), 1u);
    BroadcastRecorder::Item global = recorder.Of(ProtocolsManagerEvent::StatusChanged)[0];
    EXPECT_EQ(Value<int>(global.arg), 0);
    EXPECT_EQ(Value<StatusInfo>(global.extra).name.ToUtf8(), "Aus");
    StatusInfo entry;
    Manager().GetStatusInfo(0, Online, entry);
    EXPECT_EQ(entry.name.ToUtf8(), "An");
    // Away is missing from the new list, so the old list's entry for it is gone and the caller's
    // entry keeps its own name.
    StatusInfo gone(Away, Text("unchanged"));
    Manager().GetStatusInfo(0, Away, gone);
    EXPECT_EQ(gone.name.ToUtf8(), "unchanged");
}

}  // namespace
}  // namespace ProtocolsTest
