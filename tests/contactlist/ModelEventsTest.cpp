// Event scripts: the protocols manager's account notifications, update
// brackets, the queued requests and the broadcasts they raise, in order.

#include "CHistoryController.h"
#include "ClTestSupport.h"
#include "CUnreadMessages.h"

#include <algorithm>
#include <future>
#include <initializer_list>

namespace ClTest {
namespace {

using Protocols::ProtocolsManagerEvent::AccountAdded;
using Protocols::ProtocolsManagerEvent::AccountRemoved;
using Protocols::ProtocolsManagerEvent::AccountsLoaded;
using Protocols::ProtocolsManagerEvent::ClearContacts;

using EventsTest = AccountsTest;

TEST_F(ModelTest, StartUpFillsTheStatusListAndTheManagersLoadMakesTheListReady) {
    // What SetUp's start-up raised was taken; a fresh model shows it again.
    model.reset();
    model = std::make_unique<CL::CContactListImpl>(&services);
    recorder.Subscribe(services);
    services.BroadcastStarted();
    EXPECT_EQ(Events(), (std::vector<std::string>{"FillStatusList -"}));
    ManagerEvent(AccountsLoaded, 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactListReady -"}));
}

TEST_F(EventsTest, NestedBracketsAnnounceOnlyTheOutermostPair) {
    model->BeginUpdate();
    model->BeginUpdate();
    unsigned int group = Group(kAccountA, "G");
    model->EndUpdate();
    model->EndUpdate();
    model->EndUpdate();  // unmatched: ignored
    model->BeginUpdate();
    model->EndUpdate();
    EXPECT_EQ(Events(), (std::vector<std::string>{"UpdateBegin -", "GroupAdded " + Hex(group) + " -", "UpdateEnd -",
                                                  "UpdateBegin -", "UpdateEnd -"}));
    std::string end = "EndBatch " + Hex(model->GetEventsClientId());
    EXPECT_EQ(store.calls, (std::vector<std::string>{"BeginBatch", end, "BeginBatch", end}));
}

// A list delivery raises far more than the model posts in one run.
TEST_F(EventsTest, ABracketsManyBroadcastsArriveWholeAndInOrder) {
    std::vector<std::string> expected{"UpdateBegin -"};
    model->BeginUpdate();
    for (int i = 0; i < 600; ++i)
        expected.push_back("GroupAdded " + Hex(Group(kAccountA, "G" + std::to_string(i))) + " -");
    model->EndUpdate();
    expected.push_back("UpdateEnd -");
    EXPECT_EQ(Events(), expected);
}

// What nobody subscribes to is not raised at all, and the contacts are
// filed all the same; a subscription made later is heard from the next
// change on.
TEST_F(EventsTest, AListAnnouncesOnlyWhatSomebodyListensFor) {
    const unsigned int group = Group(kAccountA, "G");
    Events();
    struct Case {
        const char* what;
        std::function<void()> subscriptions;
        bool contacts;
        bool metaContacts;
    };
    const Case cases[] = {
        {"meta contacts unheard", [&] { recorder.Unsubscribe(services, CL::ContactListEvent::MetaContactAdded); },
         true, false},
        {"contacts unheard too", [&] { recorder.Unsubscribe(services, CL::ContactListEvent::ContactAdded); }, false,
         false},
        {"meta contacts heard again", [&] { recorder.Subscribe(services, CL::ContactListEvent::MetaContactAdded); },
         false, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.subscriptions();
        const std::string tag = std::to_string(round++);
        std::vector<CL::NewContact> contacts;
        for (const std::string& login : {"a" + tag, "b" + tag}) {
            CL::NewContact& added = contacts.emplace_back();
            added.groupId = group;
            added.login = W(login);
            added.alias = W(login);
            added.status = Status(7);
        }
        model->AddContacts(kAccountA, contacts);
        std::vector<std::string> expected;
        for (const CL::NewContact& added : contacts) {
            const unsigned int meta = model->GetMetaContactOf(added.contactId);
            ASSERT_NE(meta, 0u);
            EXPECT_EQ(Text(meta, "CL Alias"), added.login.ToUtf8());
            if (c.contacts)
                expected.push_back("ContactAdded " + Hex(added.contactId) + " " + Hex(group) + ":7");
            if (c.metaContacts)
                expected.push_back("MetaContactAdded " + Hex(meta) + " " + Hex(model->GetParentId(meta)) + ":7");
        }
        std::vector<std::string> seen;
        for (const std::string& line : Events())
            if (line.rfind("ContactAdded ", 0) == 0 || line.rfind("MetaContactAdded ", 0) == 0)
                seen.push_back(line);
        EXPECT_EQ(seen, expected);
    }
}

// Keeps the status argument of every ContactAdded and MetaContactAdded, as
// a listener that reads it later would.
class StatusKeeper final : public Services::CEventsClient {
public:
    // Gone from the manager, and what it kept let go of, however the test
    // ended.
    ~StatusKeeper() {
        if (services != nullptr)
            services->UnregisterEventsClient(key);
        Release(contacts);
        Release(metaContacts);
    }
    void Attach(Services::CServicesManager& to) {
        services = &to;
        key = to.RegisterEventsClient(this, CYolString(u"Status keeper"));
        for (int event : {CL::ContactListEvent::ContactAdded, CL::ContactListEvent::MetaContactAdded})
            to.Subscribe(ContactListGuid, event, key);
    }
    int OnEvent(const YOL_GUID& channel, int event, CEventArg*, CEventArg* extra) override {
        if (channel != ContactListGuid || extra == nullptr)
            return 0;
        extra->AddRef(1);
        std::lock_guard<std::mutex> guard(mutex);
        (event == CL::ContactListEvent::ContactAdded ? contacts : metaContacts).push_back(extra);
        return 0;
    }
    static const ContactStatusInfo& StatusOf(CEventArg* arg) {
        return static_cast<CEventArg_Data<StatusPair>*>(arg)->data.second;
    }
    static void Release(std::vector<CEventArg*>& args) {
        for (CEventArg* arg : args)
            arg->Release();
        args.clear();
    }
    Services::CServicesManager* services = nullptr;
    unsigned int key = 0;
    std::mutex mutex;
    std::vector<CEventArg*> contacts;
    std::vector<CEventArg*> metaContacts;
};

std::string Described(const ContactStatusInfo& status) {
    std::string out = std::to_string(status.status) + " " + status.text.ToUtf8();
    for (const auto* lists : {&status.icons, &status.extraIcons}) {
        out += " [" + std::to_string(lists->Capacity()) + "/" + std::to_string(lists->GrowStep());
        for (const CYolArray<unsigned int>& icon : *lists) {
            out += " (" + std::to_string(icon.Capacity()) + ":";
            for (unsigned int image : icon)
                out += " " + std::to_string(image);
            out += ")";
        }
        out += "]";
    }
    return out;
}

// The contact's announcement and its new meta contact's carry the status
// the list brought, icons and all, whichever of the two a listener lets go
// of first.
TEST_F(EventsTest, AListsStatusesReachBothAnnouncementsAndOutliveEitherOne) {
    StatusKeeper keeper;
    keeper.Attach(services);
    const unsigned int group = Group(kAccountA, "G");
    for (bool contactsFirst : {true, false}) {
        SCOPED_TRACE(contactsFirst ? "contacts let go of first" : "meta contacts let go of first");
        std::vector<CL::NewContact> contacts;
        std::vector<std::string> expected;
        for (unsigned int i = 0; i < 3; ++i) {
            CL::NewContact& added = contacts.emplace_back();
            added.groupId = group;
            added.login = W((contactsFirst ? "a" : "b") + std::to_string(i));
            added.status = Status(2 + i);
            added.status.text = W("out " + std::to_string(i));
            CYolArray<unsigned int> base;
            base.Add(10 + i);
            base.Add(20);
            added.status.icons.Add(std::move(base));
            if (i != 1) {
                CYolArray<unsigned int> extra;
                extra.Add(30 + i);
                added.status.extraIcons.Add(std::move(extra));
            }
            expected.push_back(Described(added.status));
        }
        model->AddContacts(kAccountA, contacts);
        Flush();
        services.SendEvent(keeper.key, ServicesManagerGuid, 0, nullptr, nullptr, true);
        std::lock_guard<std::mutex> guard(keeper.mutex);
        ASSERT_EQ(keeper.contacts.size(), 3u);
        ASSERT_EQ(keeper.metaContacts.size(), 3u);
        std::vector<CEventArg*>& first = contactsFirst ? keeper.contacts : keeper.metaContacts;
        std::vector<CEventArg*>& second = contactsFirst ? keeper.metaContacts : keeper.contacts;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Described(StatusKeeper::StatusOf(first[i])), expected[i]);
        StatusKeeper::Release(first);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Described(StatusKeeper::StatusOf(second[i])), expected[i]);
        StatusKeeper::Release(second);
    }
}

TEST_F(EventsTest, ABatchOpenedIsClosedEvenWhenTheStoreWasSwitchedOffMeanwhile) {
    model->BeginUpdate();
    store.enabled = false;
    model->EndUpdate();
    model->BeginUpdate();
    model->EndUpdate();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"BeginBatch", "EndBatch " + Hex(model->GetEventsClientId())}));
}

// Account A: groups G1 (contacts 1, 2) and G2 (contact 3), contact 4 outside
// groups; every contact is in a meta contact of its own.
class AccountRemovalTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        g1 = Group(kAccountA, "G1");
        g2 = Group(kAccountA, "G2");
        c1 = Contact(kAccountA, g1, "1");
        c2 = Contact(kAccountA, g1, "2");
        c3 = Contact(kAccountA, g2, "3");
        c4 = Contact(kAccountA, 0, "4");
        for (unsigned int c : {c1, c2, c3, c4})
            meta.push_back(model->GetMetaContactOf(c));
        mg1 = model->GetParentId(meta[0]);
        mg2 = model->GetParentId(meta[2]);
        Events();
    }
    // The meta groups the filing made for G1 and G2 go with their last meta
    // contacts; G1's stays while a meta contact of another login holds it.
    std::vector<std::string> RemovalEvents(bool g1MetaGroupGoes = true) {
        std::vector<std::string> events{
            "UpdateBegin -",
            "MetaContactRemoved " + Hex(meta[0]) + " " + Hex(mg1),
            "ContactRemoved " + Hex(c1) + " -",
            "MetaContactRemoved " + Hex(meta[1]) + " " + Hex(mg1),
        };
        if (g1MetaGroupGoes)
            events.push_back("MetaGroupRemoved " + Hex(mg1) + " -");
        for (const std::string& event : std::initializer_list<std::string>{
                 "ContactRemoved " + Hex(c2) + " -",
                 "GroupRemoved " + Hex(g1) + " -",
                 "MetaContactRemoved " + Hex(meta[2]) + " " + Hex(mg2),
                 "MetaGroupRemoved " + Hex(mg2) + " -",
                 "ContactRemoved " + Hex(c3) + " -",
                 "GroupRemoved " + Hex(g2) + " -",
                 "MetaContactRemoved " + Hex(meta[3]) + " 0",
                 "ContactRemoved " + Hex(c4) + " 0",
                 "UpdateEnd -",
             })
            events.push_back(event);
        return events;
    }
    unsigned int g1 = 0, g2 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0, mg1 = 0, mg2 = 0;
    std::vector<unsigned int> meta;
};

TEST_F(AccountRemovalTest, AccountRemovedRemovesEveryItemInOneBracket) {
    unsigned int other = Contact(kAccountB, 0, "B");
    Events();
    ManagerEvent(AccountRemoved, kAccountA);
    EXPECT_EQ(Events(), RemovalEvents());
    CYolArray<CL::CLItemInfo> items;
    EXPECT_FALSE(model->GetAccountItems(kAccountA, items));
    EXPECT_EQ(model->AddGroup(kAccountA), 0u);
    EXPECT_EQ(model->GetItemAccount(other), kAccountB);
}

TEST_F(AccountRemovalTest, ClearContactsRemovesTheSameButKeepsTheAccount) {
    ManagerEvent(ClearContacts, kAccountA);
    EXPECT_EQ(Events(), RemovalEvents());
    CYolArray<CL::CLItemInfo> items;
    EXPECT_TRUE(model->GetAccountItems(kAccountA, items));
    EXPECT_EQ(items.Count(), 0);
    EXPECT_NE(model->AddGroup(kAccountA), 0u);
}

std::vector<std::pair<unsigned int, unsigned int>> Rows(CL::CContactListImpl& model, unsigned int account) {
    CYolArray<CL::CLItemInfo> items;
    EXPECT_TRUE(model.GetAccountItems(account, items));
    std::vector<std::pair<unsigned int, unsigned int>> out;
    for (const CL::CLItemInfo& row : items)
        out.emplace_back(row.parentId, row.itemId);
    return out;
}

// A new login's list may reach the model before the clear of the old one:
// the clear still takes exactly the old list.
TEST_F(AccountRemovalTest, WhatTheAccountAddsAfterRetiringItsListOutlivesTheClear) {
    const CYolString oldKey = model->GetItemKey(c1);
    const unsigned int generation = model->RetireAccountItems(kAccountA);
    ASSERT_NE(generation, 0u);
    // From here on the account sees none of the old items and cannot use them.
    EXPECT_TRUE(Rows(*model, kAccountA).empty());
    CYolArray<unsigned int> groups;
    EXPECT_TRUE(model->GetGroupIds(kAccountA, groups));
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_EQ(model->FindItemByKey(oldKey), 0u);
    EXPECT_EQ(model->AddContact(kAccountA, g1), 0u);

    // The new login brings a group of an old name and a contact of an old login.
    unsigned int group = Group(kAccountA, "G1");
    unsigned int n1 = Contact(kAccountA, group, "1");
    unsigned int n5 = Contact(kAccountA, 0, "5");
    model->MoveContact(n5, g2);
    EXPECT_EQ(model->FindItemByKey(oldKey), n1);
    CL::CContactListImpl::Snapshot snapshot;
    model->TakeSnapshot(snapshot);
    ASSERT_GE(snapshot.accounts.Count(), 1);
    ASSERT_EQ(snapshot.accounts[0].items.Count(), 2);
    EXPECT_EQ(snapshot.accounts[0].items[0].contacts.Count(), 1);
    Events();

    ManagerEvent(ClearContacts, kAccountA, generation);
    EXPECT_EQ(Events(), RemovalEvents(false));
    using Row = std::pair<unsigned int, unsigned int>;
    EXPECT_EQ(Rows(*model, kAccountA), (std::vector<Row>{{group, 0}, {group, n1}, {0, n5}}));
    EXPECT_EQ(model->GetItemAccount(c1), 0u);
    EXPECT_EQ(model->GetMetaContactOf(c1), 0u);
    EXPECT_NE(model->GetMetaContactOf(n1), 0u);
}

TEST_F(AccountRemovalTest, EachClearTakesOnlyWhatWasRetiredBeforeIt) {
    const unsigned int first = model->RetireAccountItems(kAccountA);
    unsigned int between = Contact(kAccountA, 0, "between");
    const unsigned int second = model->RetireAccountItems(kAccountA);
    unsigned int after = Contact(kAccountA, 0, "after");
    EXPECT_GT(second, first);
    EXPECT_EQ(model->RetireAccountItems(0x10000099), 0u);

    ManagerEvent(ClearContacts, kAccountA, first);
    EXPECT_EQ(model->GetItemAccount(c4), 0u);
    EXPECT_EQ(model->GetItemAccount(between), kAccountA);
    ManagerEvent(ClearContacts, kAccountA, second);
    EXPECT_EQ(model->GetItemAccount(between), 0u);
    EXPECT_EQ(Rows(*model, kAccountA), (std::vector<std::pair<unsigned int, unsigned int>>{{0, after}}));
    // A clear without a generation takes everything there is.
    ManagerEvent(ClearContacts, kAccountA);
    EXPECT_TRUE(Rows(*model, kAccountA).empty());
}

TEST_F(AccountRemovalTest, AMetaContactSharedWithAnotherAccountStaysWithItsOtherContact) {
    unsigned int shared = Contact(kAccountB, 0, "x");
    unsigned int sharedMeta = model->GetMetaContactOf(shared);
    model->MoveContactToMetaContact(c4, sharedMeta);
    Flush();
    Events();
    ManagerEvent(AccountRemoved, kAccountA);
    std::vector<std::string> events = Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3], "MetaContactStatusChanged " + Hex(sharedMeta) + " 0");
    EXPECT_EQ(events[events.size() - 2], "ContactRemoved " + Hex(c4) + " 0");
    EXPECT_EQ(Subs(sharedMeta), (std::vector<unsigned int>{shared}));
}

TEST_F(AccountRemovalTest, UnknownAccountsAreIgnoredAndAKnownOneKeepsItsEntry) {
    ManagerEvent(AccountRemoved, 0x10000099);
    ManagerEvent(ClearContacts, 0x10000099);
    ManagerEvent(AccountAdded, kAccountA);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(model->GetParentId(c1), g1);
}

// An account may sign on and give its list before the model's queue has
// taken the manager's AccountAdded (the queue lags under load). Its clear,
// groups and contacts are taken all the same; the late announcement neither
// loses them nor loads a stored list over them.
TEST_F(ModelTest, AListGivenBeforeItsAccountIsAnnouncedIsKept) {
    CYolArray<CL::CLItemInfo> rows;
    EXPECT_TRUE(model->GetAccountItems(kAccountA, rows));  // an empty list, not "no such account"
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_NE(model->RetireAccountItems(kAccountA), 0u);
    unsigned int group = Group(kAccountA, "Friends");
    ASSERT_NE(group, 0u);
    unsigned int contact = Contact(kAccountA, group, "42");
    ManagerEvent(ClearContacts, kAccountA, 1);
    ManagerEvent(AccountAdded, kAccountA);

    ASSERT_TRUE(model->GetAccountItems(kAccountA, rows));
    std::vector<std::pair<unsigned int, unsigned int>> listed;
    for (const CL::CLItemInfo& row : rows)
        listed.emplace_back(row.parentId, row.itemId);
    EXPECT_EQ(listed, (std::vector<std::pair<unsigned int, unsigned int>>{{group, 0}, {group, contact}}));
    // An account the manager does not list still gets no group.
    EXPECT_EQ(model->AddGroup(0x10000099), 0u);
}

TEST_F(AccountRemovalTest, SubscribersMayCallBackWhileASynchronousRemovalWaits) {
    std::vector<std::string> seen;
    recorder.onEvent = [&](int event, unsigned int id) {
        if (event == CL::ContactListEvent::ContactRemoved || event == CL::ContactListEvent::GroupRemoved)
            seen.push_back(Text(id, "SrvLogName"));
    };
    model->RemoveGroup(g1);
    Flush();
    recorder.onEvent = nullptr;
    // Each item is still there, whole, while its removal is announced.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "G1"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "MetaContactRemoved " + Hex(meta[0]) + " " + Hex(mg1),
                            "ContactRemoved " + Hex(c1) + " -",
                            "MetaContactRemoved " + Hex(meta[1]) + " " + Hex(mg1),
                            "MetaGroupRemoved " + Hex(mg1) + " -",
                            "ContactRemoved " + Hex(c2) + " -",
                            "GroupRemoved " + Hex(g1) + " -",
                        }));
    EXPECT_EQ(model->GetItemAccount(c1), 0u);
    EXPECT_EQ(model->GetItemAccount(g1), 0u);
}

// ------------------------------------------------------------------- moves

TEST_F(EventsTest, MovingAContactBetweenGroupsOfItsAccount) {
    unsigned int g1 = Group(kAccountA, "G1");
    unsigned int g2 = Group(kAccountA, "G2");
    unsigned int contact = Contact(kAccountA, g1, "1", 2);
    unsigned int meta = model->GetMetaContactOf(contact);
    Events();
    EXPECT_TRUE(model->MoveContact(contact, g2));
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactRemoved " + Hex(contact) + " " + Hex(g1),
                                                  "ContactAdded " + Hex(contact) + " " + Hex(g2) + ":2"}));
    EXPECT_EQ(model->GetParentId(contact), g2);
    // Between groups the meta contact stays where it is.
    EXPECT_EQ(model->GetMetaContactOf(contact), meta);
    CYolArray<CL::CLItemInfo> items;
    model->GetAccountItems(kAccountA, items);
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items[2].parentId, g2);
    EXPECT_EQ(items[2].itemId, contact);
}

TEST_F(EventsTest, MovesAcrossAccountsOrOutOfGroupsMoveNothing) {
    unsigned int groupA = Group(kAccountA, "A");
    unsigned int groupB = Group(kAccountB, "B");
    unsigned int grouped = Contact(kAccountA, groupA, "1");
    unsigned int outside = Contact(kAccountA, 0, "2");
    Events();
    model->MoveContact(grouped, groupB);
    model->MoveContact(outside, groupB);
    model->MoveContact(grouped, 0);
    model->MoveContact(grouped, 0x3FFFFFF0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(model->GetParentId(grouped), groupA);
    EXPECT_EQ(model->GetParentId(outside), 0u);
}

TEST_F(EventsTest, AContactMovedIntoAGroupTakesItsMetaContactAlongAndAsksItsStatusAgain) {
    unsigned int outside = Contact(kAccountA, 0, "1", 0);
    unsigned int meta = model->GetMetaContactOf(outside);
    unsigned int group = Group(kAccountA, "Team");
    Events();
    manager.SetContactStatus(outside, 12);
    model->MoveContact(outside, group);
    std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 5u);
    unsigned int team = model->GetParentId(meta);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "ContactRemoved " + Hex(outside) + " -",
                          "MetaGroupAdded " + Hex(team) + " -",
                          "ContactAdded " + Hex(outside) + " " + Hex(group) + ":12",
                          "MetaContactRemoved " + Hex(meta) + " 0",
                          "MetaContactAdded " + Hex(meta) + " " + Hex(team) + ":12",
                      }));
    EXPECT_EQ(Text(team, "CL Alias"), "Team");
}

// Its account may set its status while the move asks for it (a presence
// that came just then): the answer given before that set is older, and is
// asked again rather than shown over it.
TEST_F(EventsTest, AStatusSetWhileAMoveAsksForItIsNotUndoneByTheAnswerBuiltBefore) {
    unsigned int outside = Contact(kAccountA, 0, "1", 0);
    unsigned int group = Group(kAccountA, "Team");
    Events();
    int asks = 0;
    manager.onGetContactStatus = [&] {
        // The first answer is built before the presence, which lands before
        // the answer reaches the move; the account knows it by the second.
        if (++asks == 1) {
            Protocols::ContactStatusInfo online;
            online.status = 12;
            model->SetContactStatus(outside, online);
        } else {
            manager.SetContactStatus(outside, 12);
        }
    };
    model->MoveContact(outside, group);
    const std::vector<std::string> events = Events();
    manager.onGetContactStatus = nullptr;
    EXPECT_EQ(asks, 2);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::count(events.begin(), events.end(), "ContactAdded " + Hex(outside) + " " + Hex(group) + ":12"), 1)
        << testing::PrintToString(events);
    Protocols::ContactStatusInfo shown;
    EXPECT_EQ(model->GetItemStatus(shown, outside).status, 12u);
}

// ---------------------------------------------------------------- messages

TEST_F(EventsTest, MessagesCarryTheirMetaContactAndComeOnlyForListedContacts) {
    unsigned int contact = Contact(kAccountA, 0, "1");
    unsigned int meta = model->GetMetaContactOf(contact);
    unsigned int stranger = model->FindOrAddTempContact(kAccountA, W("x"));
    Events();
    MessageInfo message;
    message.text = W("hello");
    model->ReceiveMessage(contact, message);
    model->ReceiveMessage(stranger, message);
    model->NotifyMessageAck(contact, 0x55);
    model->NotifyMessageAck(stranger, 0x56);
    model->SetContactTyping(contact, true);
    model->SetContactTyping(contact, false);
    // A message that never went comes back whole, for the user to send again.
    MessageInfo unsent;
    unsent.text = W("draft\r\nline two");
    model->NotifyMessageNotSent(contact, unsent);
    model->NotifyMessageNotSent(stranger, unsent);
    model->NotifyMessageNotSent(0x80000999, unsent);
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "MessageReceived " + Hex(contact) + " " + Hex(meta) + ":hello",
                            "MessageAcknowledged " + Hex(contact) + " 55",
                            "ContactTyping " + Hex(contact) + " true",
                            "ContactTyping " + Hex(contact) + " false",
                            "MessageNotSent " + Hex(contact) + " " + Hex(meta) + ":draft\r\nline two",
                        }));
}

// The history as the program keeps it, its names answered by the model.
class ModelHistoryContext final : public CHistoryContext {
public:
    explicit ModelHistoryContext(CL::CContactListImpl& model) : model(model) {}
    unsigned int GetItemAccount(unsigned int id) override { return model.GetItemAccount(id); }
    bool GetItemString(unsigned int id, const CYolString& name, CYolString& out) override {
        return model.GetItemString(id, name, out);
    }
    unsigned int GetParentId(unsigned int id) override { return model.GetParentId(id); }
    void GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) override {
        model.GetMetaSubContacts(metaContactId, out);
    }
    CYolString GetAccountProtocolName(unsigned int) override { return W("Ruv"); }
    CYolString GetAccountLogin(unsigned int accountId) override { return W(Hex(accountId)); }
    unsigned char GetPreferenceByte(const CYolString&) override { return 1; }
    CYolString GetOwnName() override { return W("me"); }
    void TellDamagedHistory(unsigned int, const CYolString&) override {}
    void TellNotKept(const CYolString&, int) override {}

private:
    CL::CContactListImpl& model;
};

// The history the model keeps, in a folder of its own, while it stands.
// How many messages the windows were handed.
long Received(const std::vector<std::string>& events) {
    return std::count_if(events.begin(), events.end(),
                         [](const std::string& line) { return line.rfind("MessageReceived", 0) == 0; });
}

class KeptHistory {
public:
    explicit KeptHistory(CL::CContactListImpl& model) : model(model) { model.HistoryKeeper().Attach(&history); }
    ~KeptHistory() { model.HistoryKeeper().Attach(nullptr); }
    KeptHistory(const KeptHistory&) = delete;
    KeptHistory& operator=(const KeptHistory&) = delete;

    // The contact's history, "I: " before what the user sent.
    std::vector<std::string> Lines(unsigned int contact) const {
        CYolArray<CHistoryController::CHistoryMessageRecord> records;
        history.LoadContactHistory(contact, 0, records);
        std::vector<std::string> lines;
        for (const auto& record : records)
            lines.push_back((record.direction == 1 ? "I: " : "") + record.text.ToUtf8());
        return lines;
    }

    CL::CContactListImpl& model;
    TempFolder files;
    ModelHistoryContext context{model};
    CHistoryController history{context, W(files.Root())};
};

// A message is in its contact's history file by the time ReceiveMessage
// returns, since the account tells its network right after that the
// message arrived; a stranger's (a temporary contact's) is not kept, as it
// is not shown. A kept message stays on its way until a window hears of it;
// one whose contact went before the model raised it reaches no window, so
// it is on its way no more.
TEST_F(EventsTest, AMessageIsInItsContactsHistoryWhenReceiveMessageReturns) {
    KeptHistory kept(*model);
    const CHistoryController& history = kept.history;
    const unsigned int contact = Contact(kAccountA, 0, "1");
    const unsigned int gone = Contact(kAccountA, 0, "2");
    const unsigned int stranger = model->FindOrAddTempContact(kAccountA, W("x"));
    const CYolString goneFile = history.HistoryFilePath(gone);
    Events();
    MessageInfo message;
    message.messageId = 7;
    message.text = W("hello");
    model->ReceiveMessage(contact, message);
    EXPECT_EQ(kept.Lines(contact), std::vector<std::string>{"hello"});
    model->ReceiveMessage(stranger, message);
    EXPECT_TRUE(kept.Lines(stranger).empty());

    // The model's thread stops while it tells of the removal, the contact
    // still listed: a message comes in meanwhile.
    std::promise<void> removing, removed;
    std::shared_future<void> release = removed.get_future().share();
    recorder.onEvent = [&](int event, unsigned int id) {
        if (event == CL::ContactListEvent::ContactRemoved && id == gone) {
            removing.set_value();
            release.wait();
        }
    };
    model->RemoveContact(gone);
    removing.get_future().wait();
    message.messageId = 8;
    message.text = W("late");
    model->ReceiveMessage(gone, message);
    EXPECT_EQ(kept.Lines(gone), std::vector<std::string>{"late"});
    EXPECT_TRUE(model->HistoryKeeper().OnItsWay(goneFile, 1));
    removed.set_value();
    const std::vector<std::string> events = Events();
    recorder.onEvent = nullptr;
    EXPECT_EQ(Received(events), 1) << testing::PrintToString(events);
    EXPECT_FALSE(model->HistoryKeeper().OnItsWay(goneFile, 1));
    EXPECT_TRUE(model->HistoryKeeper().OnItsWay(history.HistoryFilePath(contact), 1));
}

// A message the history holds already, delivered again, is not shown again.
TEST_F(EventsTest, AMessageDeliveredAgainIsShownOnceAndTheAccountToldSo) {
    KeptHistory kept(*model);
    const unsigned int contact = Contact(kAccountA, 0, "1");
    Events();
    MessageInfo message;
    message.kind = Protocols::MessageKind::Offline;
    message.text = W("while you were away");
    message.redelivery = W("offline 0001");
    EXPECT_EQ(model->ReceiveMessage(contact, message), Protocols::Delivery::Kept);
    EXPECT_EQ(model->ReceiveMessage(contact, message), Protocols::Delivery::KeptBefore);
    const std::vector<std::string> events = Events();
    EXPECT_EQ(Received(events), 1) << testing::PrintToString(events);
    EXPECT_EQ(kept.Lines(contact), std::vector<std::string>{"while you were away"});
}

// A message the history cannot take (here its folder cannot be made) is
// shown all the same, but marked unread nowhere that outlives the program:
// its network, not told it arrived, delivers it again, and then it is not
// shown a second time. One that is kept is marked unread on disk as it
// arrives.
TEST_F(EventsTest, AMessageTheHistoryCannotTakeIsShownButNotKeptUnread) {
    KeptHistory kept(*model);
    const std::string unreadFile = kept.files.PathOf("unread.yol");
    model->Unread().Open(W(unreadFile), {});
    const unsigned int contact = Contact(kAccountA, 0, "1");
    Events();
    MessageInfo message;
    message.text = W("kept");
    EXPECT_EQ(model->ReceiveMessage(contact, message), Protocols::Delivery::Kept);
    {
        const std::string blocked = kept.files.Put("blocked", "a file, not a folder");
        CHistoryController unwritable(kept.context, W(blocked + "/History"));
        model->HistoryKeeper().Attach(&unwritable);
        message.text = W("not kept");
        EXPECT_EQ(model->ReceiveMessage(contact, message), Protocols::Delivery::NotKept);
        MessageInfo stored;
        stored.kind = Protocols::MessageKind::Offline;
        stored.text = W("stored, not kept");
        stored.redelivery = W("offline 0002");
        EXPECT_EQ(model->ReceiveMessage(contact, stored), Protocols::Delivery::NotKept);
        EXPECT_EQ(model->ReceiveMessage(contact, stored), Protocols::Delivery::NotKept) << "delivered again";
        model->HistoryKeeper().Attach(&kept.history);
    }
    const std::vector<std::string> events = Events();
    EXPECT_EQ(Received(events), 3) << testing::PrintToString(events);
    model->Unread().Flush();
    CL::CUnreadMessages again;
    again.Open(W(unreadFile), {});
    const std::vector<MessageInfo> unread = again.Restore([&](const CYolString&) { return contact; }).messages;
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].text.ToUtf8(), "kept");
}

// The network hears a message arrived only once both its record and its
// unread mark are on disk: the mark's write, held back for a burst, comes
// well after the history's sync, and a kill in between would leave a kept
// message that nothing marks unread.
TEST_F(EventsTest, WhatTheAccountSaysWaitsForTheUnreadMarkToo) {
    KeptHistory kept(*model);
    const std::string unreadFile = kept.files.PathOf("unread.yol");
    model->Unread().Open(W(unreadFile), {});
    const unsigned int contact = Contact(kAccountA, 0, "1");
    MessageInfo message;
    message.text = W("marked first");
    ASSERT_EQ(model->ReceiveMessage(contact, message), Protocols::Delivery::Kept);
    std::promise<std::vector<std::string>> told;
    ASSERT_TRUE(model->WhenKeptOnDisk([&](bool onDisk) {
        EXPECT_TRUE(onDisk);
        CL::CUnreadMessages onFile;
        onFile.Open(W(unreadFile), {});
        std::vector<std::string> texts;
        for (const MessageInfo& unread : onFile.Restore([&](const CYolString&) { return contact; }).messages)
            texts.push_back(unread.text.ToUtf8());
        told.set_value(texts);
    }));
    EXPECT_EQ(told.get_future().get(), std::vector<std::string>{"marked first"});
    EXPECT_EQ(kept.Lines(contact), std::vector<std::string>{"marked first"});
    // Both on disk: nothing to wait for.
    model->Unread().Flush();
    model->HistoryKeeper().Flush();
    EXPECT_FALSE(model->WhenKeptOnDisk([](bool) { ADD_FAILURE() << "nothing was owed"; }));
}

// A kill fell after two stored messages were kept and before their network
// heard of them; the mark of one reached the unread file, the other's did
// not. Delivered again after the start, the history knows both: the one the
// file held is shown from there, and the other is marked unread and shown,
// once however often it comes.
TEST_F(EventsTest, AMessageKeptButNeverToldIsUnreadWhenItComesAgainAfterAStart) {
    KeptHistory kept(*model);
    const std::string unreadFile = kept.files.PathOf("unread.yol");
    const unsigned int contact = Contact(kAccountA, 0, "1");
    const auto stored = [](const std::string& text, const std::string& name) {
        MessageInfo message;
        message.kind = Protocols::MessageKind::Offline;
        message.time = CYolTime(1700000000u);
        message.text = W(text);
        message.redelivery = W(name);
        return message;
    };
    const MessageInfo marked = stored("marked", "offline 0001");
    const MessageInfo unmarked = stored("not marked", "offline 0002");
    {
        CHistoryKeeper before;
        before.Attach(&kept.history);
        ASSERT_EQ(before.Keep(contact, marked), Protocols::Delivery::Kept);
        ASSERT_EQ(before.Keep(contact, unmarked), Protocols::Delivery::Kept);
        before.Attach(nullptr);
        CL::CUnreadMessages marks;
        marks.Open(W(unreadFile), {});
        marks.Arrived(contact, model->GetItemKey(contact), marked);
    }
    model->HistoryKeeper().Attach(nullptr);
    model->HistoryKeeper().Attach(&kept.history);
    model->Unread().Open(W(unreadFile), {});
    Events();
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(model->ReceiveMessage(contact, unmarked), Protocols::Delivery::KeptBefore);
        EXPECT_EQ(model->ReceiveMessage(contact, marked), Protocols::Delivery::KeptBefore);
    }
    const std::vector<std::string> events = Events();
    EXPECT_EQ(Received(events), 1) << testing::PrintToString(events);
    EXPECT_EQ(kept.Lines(contact), (std::vector<std::string>{"marked", "not marked"})) << "not kept again";
    model->Unread().Flush();
    CL::CUnreadMessages again;
    again.Open(W(unreadFile), {});
    std::vector<std::string> unread;
    for (const MessageInfo& message : again.Restore([&](const CYolString&) { return contact; }).messages)
        unread.push_back(message.text.ToUtf8());
    EXPECT_EQ(unread, (std::vector<std::string>{"marked", "not marked"}));
}

// The user's message is in the history before its account has it: an
// answer that comes back at once (here, before the account's SendMessage
// returns) is kept after it. One that could not go is kept all the same,
// and shown as not sent, as the caller hears it did not go.
TEST_F(EventsTest, TheUsersMessageIsKeptBeforeItsAccountHasItAndSoBeforeTheAnswer) {
    KeptHistory kept(*model);
    manager.SetAccountStatus(kAccountA, Protocols::Online);
    const unsigned int contact = Contact(kAccountA, 0, "1");
    bool goes = true;
    manager.onSendMessage = [&](const MessageInfo& sent) {
        MessageInfo answer;
        answer.text = W("echo: " + sent.text.ToUtf8());
        model->ReceiveMessage(contact, answer);
        return goes;
    };
    MessageInfo message;
    message.messageId = 1;
    message.text = W("order 1");
    EXPECT_TRUE(model->SendMessage(contact, &message, false));
    goes = false;
    message.messageId = 2;
    message.text = W("order 2");
    EXPECT_FALSE(model->SendMessage(contact, &message, false));
    message.text = W("the anti-spam question");
    EXPECT_FALSE(model->SendMessage(contact, &message, true));

    EXPECT_EQ(kept.Lines(contact), (std::vector<std::string>{"I: order 1", "echo: order 1", "I: order 2",
                                                            "echo: order 2", "echo: the anti-spam question"}))
        << "a silent message is no message of the user's";
    // A chat opening before the windows hear that the first went shows it
    // once, when they do; the second will never reach them.
    const CYolString file = kept.history.HistoryFilePath(contact);
    EXPECT_TRUE(model->HistoryKeeper().OnItsWay(file, 1));
    EXPECT_FALSE(model->HistoryKeeper().OnItsWay(file, 3));
}

TEST_F(EventsTest, SendMessageToAContactFillsInItsMetaContact) {
    manager.SetAccountStatus(kAccountB, Protocols::Online);
    unsigned int contact = Contact(kAccountB, 0, "1");
    unsigned int meta = model->GetMetaContactOf(contact);
    MessageInfo message;
    message.text = W("hi");
    EXPECT_TRUE(model->SendMessage(contact, &message, true));
    EXPECT_EQ(message.metaContactId, meta);
    EXPECT_FALSE(model->SendMessage(0x80000999, &message, false));
    EXPECT_EQ(manager.Calls(), (std::vector<std::string>{"SendMessage " + Hex(kAccountB) + " " + Hex(contact) + " " +
                                                         Hex(meta) + " hi silent"}));
}

TEST_F(EventsTest, NotificationsOfKnownItems) {
    unsigned int group = Group(kAccountA, "G");
    unsigned int contact = Contact(kAccountA, group, "1");
    unsigned int metaGroup = model->GetParentId(model->GetMetaContactOf(contact));
    Events();
    model->NotifyGroupChanged(group);
    model->NotifyContactChanged(contact);
    model->NotifyMetaGroupChanged(metaGroup);
    model->NotifyMetaGroupChanged(0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"GroupChanged " + Hex(group) + " -",
                                                  "ContactChanged " + Hex(contact) + " -",
                                                  "MetaGroupChanged " + Hex(metaGroup) + " -",
                                                  "MetaGroupChanged 0 -"}));
}

}  // namespace
}  // namespace ClTest
