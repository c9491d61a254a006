// The command family: every interface slot that becomes an AccountCommand,
// driven from one table of event number, arguments and mode.

#include "CYolMenuInfo.h"
#include "ProtocolsTestSupport.h"

#include <algorithm>
#include <future>

namespace ProtocolsTest {
namespace {

// The tests tell the kinds apart only by return value. An R2 row returns the int the call gives
// back. R1 and R3 rows return a bool through AsInt, so success reads as 1; the two are checked the
// same way here.
enum class Result { R1, R2, R3 };

// The contact, group and plain values all differ. A row's check that reads kContact where kGroup
// belongs, or the reverse, therefore fails rather than passing by chance.
constexpr unsigned int kContact = 0x80000011;
constexpr unsigned int kGroup = 0x00000022;
constexpr unsigned int kValue = 7;
// The answer the account gives to every command: a waited-for R2 slot hands
// it back, a posted one answers 0 once queued.
constexpr int kAnswer = 5;

// The row checks compare pointer arguments by address. That is why these objects live at namespace
// scope: their addresses stay fixed for every row and every test.
CYolMenuInfo menu;
CYolArray<unsigned int> idList;
ContactStatusInfo contactStatus;
int paneListStandIn;
// The pane rows compare this pointer only by address, against the event arguments.
auto* const panes = reinterpret_cast<YolTabDlg::CDlgInfo*>(&paneListStandIn);
void* objectOut = nullptr;

// One row per manager slot. slot names the SCOPED_TRACE, event is the command the account must
// receive, wait says whether the call blocks until the handler returns, kind picks how the return
// is checked, call invokes the slot for an account id, and check inspects the event's two
// arguments.
struct CommandRow {
    const char* slot;
    int event;
    bool wait;
    Result kind;
    std::function<int(CProtocolsManager&, unsigned int account)> call;
    std::function<void(CEventArg* a, CEventArg* b)> check;
};

// Turns a bool-returning slot into the shared int signature of CommandRow::call: true gives 1,
// false gives 0.
int AsInt(bool value) {
    return value ? 1 : 0;
}

// messageId 42 and the text "hello" are what the SendMessage row and
// MessagesAreAnnouncedUnlessSilent read back from the events.
MessageInfo Message() {
    MessageInfo m;
    m.contactId = kContact;
    m.messageId = 42;
    m.text = Text("hello");
    return m;
}

// The function-local static builds the table once, on first use. Both table-driven tests walk the
// same rows in the same order.
const std::vector<CommandRow>& Rows() {
    static const std::vector<CommandRow> rows = {
        {"ReloadAccountSettings", AccountCommand::ReloadSettings, false, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.ReloadAccountSettings(a); },
         [](CEventArg* a, CEventArg* b) {
             // ReloadAccountSettings carries no arguments, so both event slots must arrive null.
             EXPECT_EQ(a, nullptr);
             EXPECT_EQ(b, nullptr);
         }},
        {"SendNotify84", AccountCommand::Notify84, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.SendNotify84(a, kValue); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kValue);
             EXPECT_EQ(b, nullptr);
         }},
        {"SendStringList", AccountCommand::StringList, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) {
             CYolArray<CYolString> list;
             list.Add(Text("one"));
             list.Add(Text("two"));
             return m.SendStringList(a, list);
         },
         [](CEventArg* a, CEventArg*) {
             // ASSERT_EQ inside this lambda returns only from the lambda. When the count is wrong,
             // list[1] is never read, and the outer loop still goes on to the next row.
             const auto& list = Value<CYolArray<CYolString>>(a);
             ASSERT_EQ(list.Count(), 2);
             EXPECT_EQ(list[1].ToUtf8(), "two");
         }},
        {"SendContactIdList", AccountCommand::ContactIdList, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SendContactIdList(a, &idList)); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<CYolArray<unsigned int>*>(a), &idList); }},
        {"GetContactStatus", AccountCommand::GetContactStatus, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.GetContactStatus(a, kContact, &contactStatus)); },
         [](CEventArg* a, CEventArg* b) {
             // The out-pointer arrives as the caller's own address, so whatever the handler writes
             // lands in the caller's object.
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<ContactStatusInfo*>(b), &contactStatus);
         }},
        {"SendMenu60", AccountCommand::Menu60, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SendMenu60(a, &menu)); },
         [](CEventArg* a, CEventArg* b) {
             // SendMenu60 leaves the first slot empty and puts the menu in the second. SendMenu61
             // and the contact menus fill the first slot with a value or contact.
             EXPECT_EQ(a, nullptr);
             EXPECT_EQ(Value<CYolMenuInfo*>(b), &menu);
         }},
        {"SendMenu61", AccountCommand::Menu61, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SendMenu61(a, kValue, &menu)); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kValue);
             EXPECT_EQ(Value<CYolMenuInfo*>(b), &menu);
         }},
        {"GetContactMenu", AccountCommand::GetContactMenu, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.GetContactMenu(a, kContact, &menu)); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<CYolMenuInfo*>(b), &menu);
         }},
        {"GetContactQuickMenu", AccountCommand::GetContactQuickMenu, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.GetContactQuickMenu(a, kContact, &menu)); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<CYolMenuInfo*>(b), &menu);
         }},
        {"AddGroup", AccountCommand::AddGroup, false, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.AddGroup(a, Text("Friends"))); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<CYolString>(a).ToUtf8(), "Friends");
             EXPECT_EQ(b, nullptr);
         }},
        {"RenameGroup", AccountCommand::RenameGroup, true, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.RenameGroup(a, kGroup, Text("Work"))); },
         [](CEventArg* a, CEventArg* b) {
             // RenameGroup carries the group id first and the new name second, in the call's own
             // argument order.
             EXPECT_EQ(Value<unsigned int>(a), kGroup);
             EXPECT_EQ(Value<CYolString>(b).ToUtf8(), "Work");
         }},
        {"DeleteGroup", AccountCommand::DeleteGroup, false, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.DeleteGroup(a, kGroup)); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<unsigned int>(a), kGroup); }},
        {"AddContact", AccountCommand::AddContact, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.AddContact(a, kGroup, Text("555"), Text("Ann")); },
         [](CEventArg* a, CEventArg* b) {
             // AddContact packs the two strings into one StringPair in the first slot and moves
             // the group id to the second. The call takes the group id first, so this order
             // differs from the call's.
             EXPECT_EQ(Value<StringPair>(a).first.ToUtf8(), "555");
             EXPECT_EQ(Value<StringPair>(a).second.ToUtf8(), "Ann");
             EXPECT_EQ(Value<unsigned int>(b), kGroup);
         }},
        {"RenameContact", AccountCommand::RenameContact, false, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.RenameContact(a, kContact, Text("Bob"))); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<CYolString>(b).ToUtf8(), "Bob");
         }},
        {"MoveContact", AccountCommand::MoveContact, false, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.MoveContact(a, kContact, kGroup)); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<unsigned int>(b), kGroup);
         }},
        {"DeleteContact", AccountCommand::DeleteContact, false, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.DeleteContact(a, kContact)); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<unsigned int>(a), kContact); }},
        {"SendContact80", AccountCommand::Contact80, false, Result::R1,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SendContact80(a, kContact)); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<unsigned int>(a), kContact); }},
        {"RequestContactInfo", AccountCommand::RequestContactInfo, false, Result::R3,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.RequestContactInfo(a, kContact)); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<unsigned int>(a), kContact); }},
        {"SendMessage", AccountCommand::SendMessage, false, Result::R3,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SendMessage(a, Message(), true)); },
         [](CEventArg* a, CEventArg* b) {
             // The silent flag passed as true to SendMessage is not carried in the event: only the
             // MessageInfo arrives, and the second slot stays null.
             EXPECT_EQ(Value<MessageInfo>(a).messageId, 42u);
             EXPECT_EQ(Value<MessageInfo>(a).text.ToUtf8(), "hello");
             EXPECT_EQ(b, nullptr);
         }},
        {"SendTyping", AccountCommand::SendTyping, false, Result::R3,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SendTyping(a, kContact, true)); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             // The typing flag travels as a bool value in the second slot. SetAuthorization below
             // does the same with false.
             EXPECT_TRUE(Value<bool>(b));
         }},
        {"SetAuthorization", AccountCommand::SetAuthorization, false, Result::R3,
         [](CProtocolsManager& m, unsigned int a) { return AsInt(m.SetAuthorization(a, kContact, false)); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_FALSE(Value<bool>(b));
         }},
        {"CreateOwnDetailsPanes", AccountCommand::CreateOwnDetailsPanes, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.CreateOwnDetailsPanes(a, panes); },
         [](CEventArg* a, CEventArg* b) {
             // The pane rows place the pane list differently. Own details puts it first; contact
             // details puts the contact first and the panes second; search leaves the first slot
             // null and puts the panes second.
             EXPECT_EQ(Value<YolTabDlg::CDlgInfo*>(a), panes);
             EXPECT_EQ(b, nullptr);
         }},
        {"CreateContactDetailsPanes", AccountCommand::CreateContactDetailsPanes, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.CreateContactDetailsPanes(a, kContact, panes); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<YolTabDlg::CDlgInfo*>(b), panes);
         }},
        {"StartSearch", AccountCommand::StartSearch, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.StartSearch(a, 3); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<unsigned int>(a), 3u); }},
        {"CreateSearchPanes", AccountCommand::CreateSearchPanes, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.CreateSearchPanes(a, panes); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(a, nullptr);
             EXPECT_EQ(Value<YolTabDlg::CDlgInfo*>(b), panes);
         }},
        {"SetStatus", AccountCommand::SetStatus, false, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.SetStatus(a, Away); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<Status>(a), Away);
             EXPECT_EQ(b, nullptr);
         }},
        {"GetStatusInfo", AccountCommand::GetStatusInfo, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) {
             // out is local to this lambda. The check can only confirm that some non-null
             // StatusInfo pointer was sent, not which one.
             StatusInfo out;
             return m.GetStatusInfo(a, Occupied, out);
         },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<Status>(a), Occupied);
             EXPECT_NE(Value<StatusInfo*>(b), nullptr);
         }},
        {"GetAccountMenu", AccountCommand::GetAccountMenu, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.GetAccountMenu(a, 1, &menu); },
         [](CEventArg* a, CEventArg* b) {
             // GetAccountMenu swaps its order: the call takes (account, 1, &menu), but the event
             // carries the menu first and the index 1 second.
             EXPECT_EQ(Value<CYolMenuInfo*>(a), &menu);
             EXPECT_EQ(Value<unsigned int>(b), 1u);
         }},
        {"CreateSettingsPanes", AccountCommand::CreateSettingsPanes, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.CreateSettingsPanes(a, panes); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<YolTabDlg::CDlgInfo*>(a), panes); }},
        {"GetAccountObject", AccountCommand::GetAccountObject, true, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.GetAccountObject(a, &objectOut); },
         [](CEventArg* a, CEventArg*) { EXPECT_EQ(Value<void**>(a), &objectOut); }},
        {"AcceptFile", AccountCommand::AcceptFile, false, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.AcceptFile(a, kContact, Text("a.txt"), Text("/tmp/in")); },
         [](CEventArg* a, CEventArg* b) {
             // AcceptFile pairs the file name and the target path into one StringPair in the
             // second slot. SendFile and RefuseFile send a single CYolString there instead.
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<StringPair>(b).first.ToUtf8(), "a.txt");
             EXPECT_EQ(Value<StringPair>(b).second.ToUtf8(), "/tmp/in");
         }},
        {"SendFile", AccountCommand::SendFile, false, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.SendFile(a, kContact, Text("/tmp/out.bin")); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<CYolString>(b).ToUtf8(), "/tmp/out.bin");
         }},
        {"RefuseFile", AccountCommand::RefuseFile, false, Result::R2,
         [](CProtocolsManager& m, unsigned int a) { return m.RefuseFile(a, kContact, Text("a.txt")); },
         [](CEventArg* a, CEventArg* b) {
             EXPECT_EQ(Value<unsigned int>(a), kContact);
             EXPECT_EQ(Value<CYolString>(b).ToUtf8(), "a.txt");
         }},
    };
    return rows;
}

// Every test starts with one running account of the installed "Ruv" plugin and a handle on that
// plugin's control.
class Commands : public ProtocolsFixture {
protected:
    void SetUp() override {
        ProtocolsFixture::SetUp();
        Install("Ruv", {Line(kRuv, "Ruv")});
        StartServices();
        account = Manager().AddAccount(Guid(kRuv));
        ASSERT_NE(account, 0u);
        control = ControlOf("Ruv");
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->WaitForEvents(4));  // the start commands
        // The start events are cleared here, so each test's event counts and indexes cover only
        // what the test itself sends.
        control->Clear();
    }

    // Id returned by AddAccount. SetUp asserts it is non-zero; several tests use account + 1 as an
    // id that is not known.
    unsigned int account = 0;
    TestPlugin::Control* control = nullptr;
};

// Each command is sent while the account's handler is held: a waited-for
// command cannot return before the handler is let go, a posted one returns
// at once.
TEST_F(Commands, EveryCommandSlotSendsItsEventWithItsArgumentsAndMode) {
    for (const CommandRow& row : Rows()) {
        SCOPED_TRACE(row.slot);
        control->Clear();
        // Answer 0 is what lets bool slots report success:
        // AWaitedForCommandReportsTheAccountsRefusal shows 1 read as false and 0 as true. R2 rows
        // answer kAnswer instead, so a returned 5 proves the account's answer came back.
        control->SetAnswer(row.event, row.kind == Result::R2 ? kAnswer : 0);
        // While held, the handler has received the event but does not return. This is what tells a
        // blocking call apart from a posted one.
        control->Hold(true);
        // The call runs on its own thread so this thread can watch whether it blocks. Capturing
        // row by reference holds because result.get() finishes before the iteration ends.
        std::future<int> result = std::async(std::launch::async, [&] { return row.call(Manager(), account); });
        if (!control->WaitForEvents(1)) {
            // The hold is released before FAIL returns. Otherwise the std::async future's
            // destructor would wait forever on the blocked call.
            control->Hold(false);
            FAIL() << "the account got nothing";
        }
        if (row.wait) {
            // A waited-for call must still be pending after 50 ms of holding. A posted one must
            // finish while the handler is still held.
            EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "not waited for";
        } else {
            EXPECT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "not posted";
        }
        control->Hold(false);
        int answer = result.get();

        std::vector<TestPlugin::Received> events = control->Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].accountId, account);
        EXPECT_EQ(events[0].channel, ProtocolsManagerGuid);
        EXPECT_EQ(events[0].event, row.event);
        row.check(events[0].arg, events[0].extra);
        // Worked cases: SendNotify84 (waited, R2) expects 5; SetStatus (posted, R2) expects 0, the
        // queued answer; RenameGroup (R1) expects 1 from AsInt(true).
        int expected = row.kind == Result::R2 ? (row.wait ? kAnswer : 0) : 1;
        EXPECT_EQ(answer, expected);
    }
}

TEST_F(Commands, AnUnknownAccountGetsNothing) {
    for (const CommandRow& row : Rows()) {
        SCOPED_TRACE(row.slot);
        // account + 1 was never added. R2 slots answer -2 for it, and bool slots answer false,
        // read as 0.
        int unknown = row.call(Manager(), account + 1);
        EXPECT_EQ(unknown, row.kind == Result::R2 ? -2 : 0);
        // Account 0 of SetStatus is the global status, which does go to the
        // accounts.
        if (row.kind == Result::R2 && row.event != AccountCommand::SetStatus) {
            EXPECT_EQ(row.call(Manager(), 0), 0) << "account 0 answers 0 at once";
        }
    }
    // Neither the unknown id nor account 0 may reach the plugin for any row.
    EXPECT_TRUE(control->Events().empty());
}

TEST_F(Commands, AWaitedForCommandReportsTheAccountsRefusal) {
    // The account's answer decides the bool: 1 is a refusal and gives false, 0 gives true.
    control->SetAnswer(AccountCommand::RenameGroup, 1);
    EXPECT_FALSE(Manager().RenameGroup(account, kGroup, Text("x")));
    control->SetAnswer(AccountCommand::RenameGroup, 0);
    EXPECT_TRUE(Manager().RenameGroup(account, kGroup, Text("x")));
}

TEST_F(Commands, MessagesAreAnnouncedUnlessSilent) {
    recorder.Clear();
    // Both sends reach the account, but only the non-silent one is broadcast. The unknown account
    // gets neither, which is why the plugin waits for exactly 2 events.
    EXPECT_TRUE(Manager().SendMessage(account, Message(), false));
    EXPECT_TRUE(Manager().SendMessage(account, Message(), true));
    EXPECT_FALSE(Manager().SendMessage(account + 1, Message(), false));
    ASSERT_TRUE(control->WaitForEvents(2));
    ASSERT_TRUE(recorder.WaitForCount(ProtocolsManagerEvent::MessageSent, 1));
    std::vector<BroadcastRecorder::Item> sent = recorder.Of(ProtocolsManagerEvent::MessageSent);
    ASSERT_EQ(sent.size(), 1u);
    // The MessageSent broadcast carries the account id first and the message second.
    EXPECT_EQ(Value<unsigned int>(sent[0].arg), account);
    EXPECT_EQ(Value<MessageInfo>(sent[0].extra).text.ToUtf8(), "hello");
    // The account and the application each got a copy of their own.
    EXPECT_NE(control->Events()[0].arg, sent[0].extra);
}

TEST_F(Commands, StatusQueriesAskTheAccount) {
    control->SetStatus(account, Away);
    Status status = Online;
    // GetStatus returns 0 and writes the status the account reports, here Away. For an unknown
    // account it also returns 0 but leaves status as it was.
    EXPECT_EQ(Manager().GetStatus(account, status), 0);
    EXPECT_EQ(status, Away);
    status = Online;
    EXPECT_EQ(Manager().GetStatus(account + 1, status), 0);
    EXPECT_EQ(status, Online);

    // The status to restore is the account's own answer to its own query.
    control->SetAnswer(AccountCommand::GetIntendedStatus, Occupied);
    EXPECT_EQ(Manager().GetIntendedStatus(account, status), 0);
    EXPECT_EQ(status, Occupied);
    // Account 0 and an unknown id both leave status untouched, so it keeps the Online set just
    // before.
    for (unsigned int unknown : {0u, account + 1}) {
        status = Online;
        EXPECT_EQ(Manager().GetIntendedStatus(unknown, status), 0);
        EXPECT_EQ(status, Online);
    }

    StatusInfo info;
    // The handler fills info; status must echo the requested Occupied.
    EXPECT_EQ(Manager().GetStatusInfo(account, Occupied, info), 0);
    EXPECT_EQ(info.status, Occupied);
    EXPECT_EQ(info.name.ToUtf8(), "S13");

    void* object = nullptr;
    EXPECT_EQ(Manager().GetAccountObject(account, &object), 0);
    EXPECT_NE(object, nullptr);
}

// Many contacts' statuses are asked in one event; an account that does not
// answer it (0) is asked contact by contact; an unknown one not at all.
TEST_F(Commands, ContactStatusesAreAskedInOneEventOrOneByOne) {
    CYolArray<unsigned int> contacts;
    contacts.Add(kContact);
    contacts.Add(kContact + 1);
    // Answer 1 gives one batched event. Answer 0 gives the batched event plus one GetContactStatus
    // per contact: 1 + 2 = 3 events, with out still holding 2 entries.
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        control->Clear();
        control->SetAnswer(AccountCommand::GetContactStatuses, answer);
        CYolArray<ContactStatusInfo> out;
        EXPECT_TRUE(Manager().GetContactStatuses(account, contacts, out));
        EXPECT_EQ(out.Count(), 2);
        std::vector<TestPlugin::Received> events = control->Events();
        ASSERT_EQ(events.size(), answer == 1 ? 1u : 3u);
        EXPECT_EQ(events[0].event, AccountCommand::GetContactStatuses);
        // The batched event carries the caller's own arrays by address, so the account writes
        // straight into out.
        EXPECT_EQ(Value<const CYolArray<unsigned int>*>(events[0].arg), &contacts);
        EXPECT_EQ(Value<CYolArray<ContactStatusInfo>*>(events[0].extra), &out);
        for (size_t i = 1; i < events.size(); ++i) {
            EXPECT_EQ(events[i].event, AccountCommand::GetContactStatus);
            // Event i (1 or 2) belongs to contact i - 1, and its output pointer is that contact's
            // slot in out.
            EXPECT_EQ(Value<unsigned int>(events[i].arg), contacts[static_cast<int>(i - 1)]);
            EXPECT_EQ(Value<ContactStatusInfo*>(events[i].extra), &out[static_cast<int>(i - 1)]);
        }
    }
    control->Clear();
    CYolArray<ContactStatusInfo> out;
    // An unknown account returns false and sends nothing, not even the batched event.
    EXPECT_FALSE(Manager().GetContactStatuses(account + 1, contacts, out));
    EXPECT_TRUE(control->Events().empty());
}

TEST_F(Commands, LoginsAreAskedOfTheAccountWhichMayCallBackIn) {
    // The account answers by reading its own setting from the manager inside
    // its handler: the manager holds no lock while it waits.
    Manager().SetAccountString(account, Text("SrvLogName"), Text("12345"), false);
    CYolString login;
    Manager().GetAccountLogin(login, account, false);
    EXPECT_EQ(login.ToUtf8(), "12345");
    // With true, the login comes back prefixed with kRuv; with false it comes back bare.
    Manager().GetAccountLogin(login, account, true);
    EXPECT_EQ(login.ToUtf8(), std::string(kRuv) + "12345");
    Manager().GetAccountLogin(login, account + 1, true);
    // The unknown account also clears the out string, which still held the earlier prefixed login.
    EXPECT_TRUE(login.IsEmpty());
}

TEST_F(Commands, Menu64GoesToEveryAccountWithItsOwnId) {
    unsigned int second = Manager().AddAccount(Guid(kRuv));
    // The second account's own four start events must arrive before Clear, or they would mix into
    // the count below.
    ASSERT_TRUE(control->WaitForEvents(4));
    control->Clear();
    control->SetAnswer(AccountCommand::Menu64, 1);
    // Any account answering 1 makes the broadcast return false. Only an answer of 0 from each
    // account makes it true.
    EXPECT_FALSE(Manager().BroadcastMenu64(&menu));
    control->SetAnswer(AccountCommand::Menu64, 0);
    EXPECT_TRUE(Manager().BroadcastMenu64(&menu));
    std::vector<TestPlugin::Received> events = control->Events();
    // Two broadcasts to two accounts make 4 events. The refused first broadcast still reached both
    // accounts, so a refusal does not stop the rest.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].accountId, account);
    // Each account gets its own id as the argument, in the order the accounts were added, and the
    // caller's menu as the second slot.
    EXPECT_EQ(Value<unsigned int>(events[0].arg), account);
    EXPECT_EQ(events[1].accountId, second);
    EXPECT_EQ(Value<unsigned int>(events[1].arg), second);
    EXPECT_EQ(Value<CYolMenuInfo*>(events[1].extra), &menu);
}

// --- the global status --------------------------------------------------------------

class GlobalSetStatus : public Commands {
protected:
    // The base SetUp already cleared the first account's events. Here only the second account's
    // start events are awaited, and each test clears before it begins.
    void SetUp() override {
        Commands::SetUp();
        second = Manager().AddAccount(Guid(kRuv));
        ASSERT_TRUE(control->WaitForEvents(4));
    }

    // The accounts that got AccountCommand::SetStatus, with the status.
    std::vector<std::pair<unsigned int, int>> Sent(size_t expected) {
        // Blocks until at least expected SetStatus events have arrived. Events of other kinds are
        // ignored in the count.
        control->WaitUntil([&](const std::vector<TestPlugin::Received>& r, const auto&) {
            size_t n = 0;
            for (const TestPlugin::Received& e : r)
                n += e.event == AccountCommand::SetStatus;
            return n >= expected;
        });
        // Each account records on its own thread: compare in account order.
        std::vector<std::pair<unsigned int, int>> sent;
        for (const TestPlugin::Received& e : control->Events())
            if (e.event == AccountCommand::SetStatus)
                sent.emplace_back(e.accountId, Value<Status>(e.arg));
        // Sorting on (account id, status) gives a fixed order that matches the expected list,
        // which is built first account first.
        std::sort(sent.begin(), sent.end());
        return sent;
    }

    unsigned int second = 0;
};

// A login under way is on its way to a status: a global choice made
// meanwhile is the one it signs in with, or the account would come up out
// of step with the others.
TEST_F(GlobalSetStatus, GoesToTheAccountsConnectedOrConnectingOrToAllWhenNoneIsConnected) {
    // first and second are the statuses the two accounts report before the global choice. wanted
    // is the global status. receivers lists who must get it.
    struct Case {
        const char* what;
        int first;
        int second;
        Status wanted;
        std::vector<int> receivers;  // 0 the first account, 1 the second
    };
    // An account that is Online makes the choice go to the Online and Connecting ones only: Online
    // + Offline sends to account 0 alone. With no account Online, every account gets it, so
    // Connecting + Offline sends to both.
    const Case cases[] = {
        {"one online, one offline", Online, Offline, Away, {0}},
        {"one connecting, one online", Connecting, Online, Occupied, {0, 1}},
        {"one connecting, one offline", Connecting, Offline, Away, {0, 1}},
        {"both offline", Offline, Offline, Online, {0, 1}},
        {"both connecting", Connecting, Connecting, Online, {0, 1}},
        {"offline stops a connecting account too", Connecting, Online, Offline, {0, 1}},
        {"offline with both offline", Offline, Offline, Offline, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control->Clear();
        // These set the statuses each account reports to the manager when it decides the
        // receivers.
        control->SetStatus(account, c.first);
        control->SetStatus(second, c.second);
        // Account 0 means the global status. The call returns 0 while the accounts receive
        // SetStatus on their own threads.
        EXPECT_EQ(Manager().SetStatus(0, c.wanted), 0);
        std::vector<std::pair<unsigned int, int>> expected;
        for (int index : c.receivers)
            expected.emplace_back(index == 0 ? account : second, c.wanted);
        EXPECT_EQ(Sent(expected.size()), expected);
    }
}

TEST_F(GlobalSetStatus, TheGlobalMenuOffersTheListWithoutConnecting) {
    control->Clear();
    CYolMenuInfo global;
    // Menu 0 for account 0 is the global status menu: its title and four items are built without
    // sending anything to the accounts.
    EXPECT_EQ(Manager().GetAccountMenu(0, 0, &global), 0);
    EXPECT_EQ(global.title.GetLocalized().ToUtf8(), "Status");
    std::vector<std::string> captions;
    for (int i = 0; i < global.Count(); ++i)
        captions.push_back(global[i].caption.GetLocalized().ToUtf8());
    EXPECT_EQ(captions, (std::vector<std::string>{"Offline", "Online", "Away", "Occupied"}));
    EXPECT_TRUE(global[0].marked);  // the global status is offline
    EXPECT_FALSE(global[1].marked);

    // Picking "Away" sets the global status through the item's call-back.
    control->SetStatus(account, Online);
    // Invoking item 2 ("Away") goes through the same global SetStatus. With the first account
    // online, the outcome matches the one-online row of the table above.
    ASSERT_TRUE(global[2].Invoke(0));
    EXPECT_EQ(Sent(1), (std::vector<std::pair<unsigned int, int>>{{account, Away}}));

    CYolMenuInfo other;
    // Any other menu index for account 0 returns 0 with an empty menu.
    EXPECT_EQ(Manager().GetAccountMenu(0, 1, &other), 0);
    EXPECT_EQ(other.Count(), 0);
}

}  // namespace
}  // namespace ProtocolsTest
