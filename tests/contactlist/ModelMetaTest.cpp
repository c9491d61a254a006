// Meta groups, meta contacts, merged status and filing contacts into meta
// contacts, with the events and the server-store changes each raises.

#include "CPluginListAdapter.h"
#include "ClTestSupport.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sstream>

namespace ClTest {
namespace {

using MetaTest = AccountsTest;

// A meta contact in meta group "Work" waiting for three contacts, one per
// account, all of login "7".
class WaitingMetaTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        work = model->AddMetaGroup(W("Work"), 0, false);
        meta = model->AddMetaContact(work, 4, W("Seven"), W("7"), W("Ruv1"));
        model->AddMetaSubContact(meta, W("7"), W("Ruv2"));
        model->AddMetaSubContact(meta, W("7"), W("Ruv3"));
        // The broadcasts of the set-up are posted: wait for them before
        // forgetting them, or one lands in the test's first look.
        Events();
        store.calls.clear();
    }
    unsigned int work = 0;
    unsigned int meta = 0;
};

TEST_F(WaitingMetaTest, SubContactsResolveAsTheirContactsArrive) {
    unsigned int a = Contact(kAccountA, 0, "7", 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(a) + " 0:1",
                                                  "MetaContactAdded " + Hex(meta) + " " + Hex(work) + ":1"}));
    unsigned int b = Contact(kAccountB, 0, "7", 5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(b) + " 0:5",
                                                  "MetaContactStatusChanged " + Hex(meta) + " 5"}));
    // The third changes nothing of the merged status: no event.
    unsigned int c = Contact(kAccountC, 0, "7", 2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(c) + " 0:2"}));

    EXPECT_EQ(Subs(meta), (std::vector<unsigned int>{a, b, c}));
    EXPECT_EQ(model->GetMetaContactOf(c), meta);
    EXPECT_EQ(model->GetParentId(meta), work);
    // Resolving is no change the server needs to hear of.
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(WaitingMetaTest, AThirdSubContactThatChangesTheMergedStatusIsAnnounced) {
    Contact(kAccountA, 0, "7", 0);
    Contact(kAccountB, 0, "7", 1);
    Events();
    Contact(kAccountC, 0, "7", 11);
    std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "MetaContactStatusChanged " + Hex(meta) + " 11");
}

TEST_F(WaitingMetaTest, MergedStatusIsTheFirstConnectedSubContactsElseTheFirstResolved) {
    struct Case {
        unsigned int a, b, c;
        unsigned int merged;
    } cases[] = {
        {1, 5, 0, 5},
        {1, 0, 0, 1},
        {0, 3, 5, 3},
        {2, 11, 0, 2},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b) + "," + std::to_string(c.c));
        unsigned int ids[] = {Contact(kAccountA, 0, "7", c.a), Contact(kAccountB, 0, "7", c.b),
                              Contact(kAccountC, 0, "7", c.c)};
        EXPECT_EQ(Merged(meta), c.merged);
        for (unsigned int id : ids)
            model->RemoveContact(id);
        Flush();
        // The meta contact lost all its entries and went with them.
        meta = model->AddMetaContact(work, 4, W("Seven"), W("7"), W("Ruv1"));
        model->AddMetaSubContact(meta, W("7"), W("Ruv2"));
        model->AddMetaSubContact(meta, W("7"), W("Ruv3"));
    }
}

TEST_F(WaitingMetaTest, UnresolvedSubContactsNeitherCountNorAct) {
    // Only the third account's contact is there.
    unsigned int c = Contact(kAccountC, 0, "7", 1);
    EXPECT_EQ(Merged(meta), 1u);
    manager.SetAccountStatus(kAccountC, Protocols::Online);
    MessageInfo message;
    message.text = W("hi");
    EXPECT_TRUE(model->SendMessage(meta, &message, false));
    EXPECT_EQ(message.contactId, c);
    EXPECT_EQ(message.metaContactId, meta);
    EXPECT_EQ(manager.Calls(), (std::vector<std::string>{"SendMessage " + Hex(kAccountC) + " " + Hex(c) + " " +
                                                         Hex(meta) + " hi"}));
}

// Entries that stop waiting (resolved, or removed with their meta
// contact) leave the others waiting: the last one still takes its contact.
TEST_F(WaitingMetaTest, TheLastWaitingSubContactStillResolves) {
    const unsigned int other = model->AddMetaContact(work, 5, W("Eight"), W("8"), W("Ruv1"));
    model->AddMetaSubContact(other, W("7"), W("Ruv2"));
    model->RemoveMetaContact(other);
    Flush();
    const unsigned int a = Contact(kAccountA, 0, "7");
    const unsigned int b = Contact(kAccountB, 0, "7");
    model->RemoveContact(b);
    Flush();
    EXPECT_EQ(model->GetMetaContactOf(a), meta);
    // The entry went with the contact: its namesake gets a meta contact of its own.
    EXPECT_NE(model->GetMetaContactOf(Contact(kAccountB, 0, "7")), meta);
    const unsigned int c = Contact(kAccountC, 0, "7");
    EXPECT_EQ(model->GetMetaContactOf(c), meta);
    EXPECT_EQ(Subs(meta), (std::vector<unsigned int>{a, c}));
}

TEST_F(WaitingMetaTest, ActionsGoThroughTheFirstConnectedSubContact) {
    unsigned int a = Contact(kAccountA, 0, "7", 1);
    unsigned int b = Contact(kAccountB, 0, "7", 2);
    EXPECT_TRUE(model->SendTypingNotification(meta, true));
    EXPECT_TRUE(model->RequestContactDetails(meta));
    EXPECT_TRUE(model->SendFile(meta, W("/tmp/f")));
    EXPECT_TRUE(model->RequestContactDetails(a));
    EXPECT_FALSE(model->RequestContactDetails(work));
    EXPECT_FALSE(model->SendFile(0x80000999, W("/tmp/f")));
    EXPECT_EQ(manager.Calls(), (std::vector<std::string>{
                                   "SendTyping " + Hex(kAccountB) + " " + Hex(b) + " 1",
                                   "RequestContactInfo " + Hex(kAccountB) + " " + Hex(b),
                                   "SendFile " + Hex(kAccountB) + " " + Hex(b) + " /tmp/f",
                                   "RequestContactInfo " + Hex(kAccountA) + " " + Hex(a),
                               }));
}

// Only the account that carries a message counts: the chosen sub-contact's
// for a meta contact, whatever the global status (account 0) and the other
// accounts say. The account it was shown online on may have gone since.
TEST_F(WaitingMetaTest, AMessageGoesWhileTheAccountThatCarriesItIsConnected) {
    const unsigned int a = Contact(kAccountA, 0, "7", 1);
    const unsigned int b = Contact(kAccountB, 0, "7", 2);
    struct Case {
        const char* what;
        unsigned int id;
        Protocols::Status global, accountA, accountB;
        std::string sent;  // the manager's call, empty when refused
    };
    const std::string viaB = "SendMessage " + Hex(kAccountB) + " " + Hex(b) + " " + Hex(meta) + " hi";
    const std::string viaA = "SendMessage " + Hex(kAccountA) + " " + Hex(a) + " " + Hex(meta) + " hi";
    const Case cases[] = {
        {"meta, before the global status follows", meta, Protocols::Connecting, Protocols::Offline,
         Protocols::Online, viaB},
        {"meta, its chosen account gone", meta, Protocols::Online, Protocols::Online, Protocols::Offline, ""},
        {"contact, its account connected", a, Protocols::Offline, Protocols::Away, Protocols::Offline, viaA},
        {"contact, its account connecting", b, Protocols::Online, Protocols::Online, Protocols::Connecting, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.ClearCalls();
        manager.SetAccountStatus(0, c.global);
        manager.SetAccountStatus(kAccountA, c.accountA);
        manager.SetAccountStatus(kAccountB, c.accountB);
        MessageInfo message;
        message.text = W("hi");
        EXPECT_EQ(model->SendMessage(c.id, &message, false), !c.sent.empty());
        EXPECT_EQ(manager.Calls(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
    }
}

TEST_F(WaitingMetaTest, NothingActsForAMetaContactWithoutResolvedSubContacts) {
    MessageInfo message;
    EXPECT_FALSE(model->SendMessage(meta, &message, false));
    EXPECT_FALSE(model->SendTypingNotification(meta, true));
    EXPECT_FALSE(model->SendMessage(meta, nullptr, false));
    EXPECT_TRUE(manager.Calls().empty());
}

class StatusListTest : public ModelTest {
protected:
    void BeforeModel() override {
        for (unsigned int i = 0; i < 4; ++i) {
            Protocols::StatusInfo info;
            info.status = static_cast<Protocols::Status>(i);
            info.icon.Add(100 + i);
            recorder.statusList.push_back(info);
        }
    }
    void SetUp() override {
        ModelTest::SetUp();
        for (unsigned int account : {kAccountA, kAccountB})
            ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, account);
    }
    unsigned int Icon(unsigned int metaId) {
        ContactStatusInfo out;
        model->GetItemStatus(out, metaId);
        return out.icons.Count() > 0 && out.icons[0].Count() > 0 ? out.icons[0][0] : 0;
    }
};

TEST_F(StatusListTest, MergedStatusOfTwoOrMoreTakesTheStatusListIcon) {
    unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    struct Case {
        unsigned int group;   // meta group of the meta contact
        unsigned int status;  // of the connected sub-contact
        unsigned int icon;
    } cases[] = {
        {work, 2, 102},
        {work, 9, 103},  // past the end: the last entry
        {0, 2, 101},     // the default meta group: entry 1
    };
    unsigned int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string login = "L" + std::to_string(number);
        unsigned int meta = model->AddMetaContact(c.group, number++, W("M"), W(login), W("Ruv1"));
        model->AddMetaSubContact(meta, W(login), W("Ruv2"));
        Contact(kAccountA, 0, login, c.status);
        EXPECT_EQ(Icon(meta), 0u);  // one sub-contact: its own icons
        Contact(kAccountB, 0, login, 0);
        EXPECT_EQ(Icon(meta), c.icon);
    }
}

// --------------------------------------------------------------- filing

TEST_F(MetaTest, AContactOutsideGroupsIsFiledIntoTheDefaultMetaGroup) {
    unsigned int contact = Contact(kAccountA, 0, "1", 2, "One");
    unsigned int meta = model->GetMetaContactOf(contact);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(contact) + " 0:2",
                                                  "MetaContactAdded " + Hex(meta) + " 0:2"}));
    EXPECT_EQ(model->GetParentId(meta), 0u);
    EXPECT_EQ(Text(meta, "CL Alias"), "One");
    EXPECT_EQ(Text(meta, "SrvLogName"), "One");
    // The default meta group is never stored on the server.
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(MetaTest, AGroupedContactIsFiledIntoTheMetaGroupOfItsGroupsName) {
    unsigned int group = Group(kAccountA, "Friends");
    Events();
    unsigned int contact = Contact(kAccountA, group, "1", 0, "One");
    unsigned int meta = model->GetMetaContactOf(contact);
    unsigned int friends = model->GetParentId(meta);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(contact) + " 1:0",
                                                  "MetaGroupAdded " + Hex(friends) + " -",
                                                  "MetaContactAdded " + Hex(meta) + " " + Hex(friends) + ":0"}));
    EXPECT_EQ(Text(friends, "CL Alias"), "Friends");
    EXPECT_EQ(store.calls, (std::vector<std::string>{"GroupAdded Friends after=", "MetaAdded 1 Friends One",
                                                     "SubAdded 1 Friends 0 1 Ruv1"}));
    // A second account's group of the same name (in another letter case)
    // shares the meta group.
    unsigned int other = Contact(kAccountB, Group(kAccountB, "FRIENDS"), "2");
    EXPECT_EQ(model->GetParentId(model->GetMetaContactOf(other)), friends);
}

// A list added whole does what adding its contacts one by one does: the
// same ids answered, values, events and filing, a contact refused by a group
// of another account included, and a saved meta contact resolved.
TEST_F(MetaTest, AListAddedWholeMatchesItsContactsAddedOneByOne) {
    const unsigned int foreign = Group(kAccountC, "C1");
    Events();
    struct Entry {
        int group;  // index into the account's groups; -1 none, -2 the other account's
        const char* login;
        unsigned int status;
    };
    const Entry entries[] = {{0, "a", 2}, {0, "w", 3}, {1, "c", 1}, {-1, "d", 5}, {-2, "x", 2}, {1, "a", 4}};

    // The account's list; the lines it raised with every id named by its
    // place among the ids it made, so that the two accounts compare.
    auto run = [&](unsigned int account, const std::string& key, bool whole) {
        const unsigned int saved = model->AddMetaContact(0, whole ? 91 : 90, W("Saved"), W("w"), W(key));
        const unsigned int groups[] = {Group(account, key + "-1"), Group(account, key + "-2")};
        auto groupOf = [&](const Entry& entry) {
            return entry.group == -2 ? foreign : entry.group < 0 ? 0u : groups[entry.group];
        };
        std::vector<unsigned int> ids;
        if (whole) {
            std::vector<CL::NewContact> list;
            for (const Entry& entry : entries) {
                CL::NewContact& added = list.emplace_back();
                added.groupId = groupOf(entry);
                added.login = W(entry.login);
                added.alias = W(std::string("Alias ") + entry.login);
                added.status = Status(entry.status);
            }
            model->AddContacts(account, list);
            for (const CL::NewContact& added : list)
                ids.push_back(added.contactId);
        } else {
            for (const Entry& entry : entries) {
                const unsigned int id = model->AddContact(account, groupOf(entry));
                if (id != 0) {
                    model->SetItemString(id, W("SrvLogName"), W(entry.login));
                    model->SetItemString(id, W("CL Alias"), W(std::string("Alias ") + entry.login));
                    model->NotifyContactAdded(id, Status(entry.status));
                }
                ids.push_back(id);
            }
        }
        std::vector<std::string> lines = Events();
        std::map<std::string, std::string> names{{Hex(saved), "saved"}, {Hex(foreign), "foreign"}};
        std::vector<unsigned int> known{groups[0], groups[1]};
        for (unsigned int id : ids)
            if (id != 0)
                for (unsigned int related : {id, model->GetMetaContactOf(id)})
                    known.insert(known.end(), {related, model->GetParentId(related)});
        for (unsigned int id : known)
            names.emplace(Hex(id), "#" + std::to_string(names.size()));
        auto name = [&](const std::string& hex) {
            auto found = names.find(hex);
            return found != names.end() ? found->second : "?" + hex;
        };
        std::vector<std::string> shown;
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string event, id, second;
            words >> event >> id >> second;
            const size_t colon = second.find(':');
            second = colon != std::string::npos ? name(second.substr(0, colon)) + second.substr(colon) : second;
            shown.push_back(event + " " + name(id) + " " + second);
        }
        std::vector<std::string> values;
        for (unsigned int id : ids)
            values.push_back(id == 0 ? "refused"
                                     : Text(id, "SrvLogName") + "/" + Text(id, "CL Alias") + " in " +
                                           name(Hex(model->GetParentId(id))) + ", meta " +
                                           name(Hex(model->GetMetaContactOf(id))) + " " +
                                           Text(model->GetMetaContactOf(id), "CL Alias"));
        return std::make_pair(shown, values);
    };

    const auto oneByOne = run(kAccountA, "Ruv1", false);
    const auto whole = run(kAccountB, "Ruv2", true);
    EXPECT_EQ(whole.first, oneByOne.first);
    EXPECT_EQ(whole.second, oneByOne.second);
    EXPECT_EQ(whole.second[4], "refused");
    EXPECT_EQ(whole.second[0], "a/Alias a in #2, meta #5 Alias a");
    EXPECT_EQ(whole.second[1], "w/Alias w in #2, meta saved Saved");
}

// A list taken in whole names each new meta contact by its contact's alias,
// in both of its names, whatever the alias holds, and tells the server store
// each one's own meta group, its groups' contacts listed alternately.
TEST_F(MetaTest, AListsNewMetaContactsAreNamedByTheirContactsAliases) {
    const unsigned int groups[] = {Group(kAccountA, "G"), Group(kAccountA, "H")};
    struct Case {
        int group;
        const char* login;
        const char* alias;
    } cases[] = {
        {0, "100", "Zo\xc3\xab \xe2\x98\x83 \xf0\x9f\x98\x80"}, {1, "200", "200"}, {0, "300", ""}, {1, "400", "Bob"}};
    std::vector<CL::NewContact> list;
    for (const Case& c : cases) {
        CL::NewContact& added = list.emplace_back();
        added.groupId = groups[c.group];
        added.login = W(c.login);
        added.alias = W(c.alias);
    }
    store.calls.clear();
    model->AddContacts(kAccountA, list);
    std::vector<std::string> told;
    for (const std::string& call : store.calls)
        if (call.rfind("MetaAdded ", 0) == 0 || call.rfind("SubAdded ", 0) == 0)
            told.push_back(call);
    std::vector<std::string> expected;
    for (size_t i = 0; i < list.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.login);
        const unsigned int meta = model->GetMetaContactOf(list[i].contactId);
        ASSERT_NE(meta, 0u);
        EXPECT_EQ(Text(list[i].contactId, "SrvLogName"), c.login);
        EXPECT_EQ(Text(meta, "SrvLogName"), c.alias);
        EXPECT_EQ(Text(meta, "CL Alias"), c.alias);
        const std::string number = std::to_string(i + 1), group = c.group == 0 ? "G" : "H";
        expected.push_back("MetaAdded " + number + " " + group + " " + c.alias);
        expected.push_back("SubAdded " + number + " " + group + " 0 " + c.login + " Ruv1");
    }
    EXPECT_EQ(told, expected);
}

// Keeps the whole status of every ContactAdded and MetaContactAdded it is
// subscribed to.
class StatusCatcher final : public Services::CEventsClient {
public:
    StatusCatcher(Services::CServicesManager& services, std::initializer_list<int> events) : services(services) {
        key = services.RegisterEventsClient(this, W("Status catcher"));
        for (int event : events)
            services.Subscribe(ContactListGuid, event, key);
    }
    ~StatusCatcher() { services.UnregisterEventsClient(key); }

    // What came so far for that event, by item id.
    std::map<unsigned int, ContactStatusInfo> Taken(int event) {
        services.SendEvent(key, ServicesManagerGuid, 0, nullptr, nullptr, true);
        std::lock_guard<std::mutex> guard(mutex);
        return seen[event];
    }

    int OnEvent(const YOL_GUID& channel, int event, CEventArg* arg, CEventArg* extra) override {
        if (channel != ContactListGuid || arg == nullptr || extra == nullptr ||
            (event != CL::ContactListEvent::ContactAdded && event != CL::ContactListEvent::MetaContactAdded))
            return 0;
        std::lock_guard<std::mutex> guard(mutex);
        seen[event][static_cast<CEventArg_Data<unsigned int>*>(arg)->data] =
            static_cast<CEventArg_Data<StatusPair>*>(extra)->data.second;
        return 0;
    }

private:
    Services::CServicesManager& services;
    unsigned int key = 0;
    std::mutex mutex;
    std::map<int, std::map<unsigned int, ContactStatusInfo>> seen;
};

void ExpectSameStatus(const ContactStatusInfo& got, const ContactStatusInfo& want) {
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.text, want.text);
    for (const auto& [gotLists, wantLists] : {std::pair{&got.icons, &want.icons}, {&got.extraIcons, &want.extraIcons}}) {
        EXPECT_EQ(gotLists->Count(), wantLists->Count());
        EXPECT_EQ(gotLists->Capacity(), wantLists->Capacity());
        EXPECT_EQ(gotLists->GrowStep(), wantLists->GrowStep());
        for (int i = 0; i < gotLists->Count() && i < wantLists->Count(); ++i) {
            const CYolArray<unsigned int>& a = (*gotLists)[i];
            const CYolArray<unsigned int>& b = (*wantLists)[i];
            EXPECT_EQ(a.Capacity(), b.Capacity()) << i;
            EXPECT_EQ(a.GrowStep(), b.GrowStep()) << i;
            EXPECT_EQ(std::vector<unsigned int>(a.begin(), a.end()), std::vector<unsigned int>(b.begin(), b.end())) << i;
        }
    }
}

// A list's contact that gets a meta contact of its own (a new one, or a
// saved one it is the first to resolve) announces that meta contact with
// the contact's status exactly as given: icon lists with their room and
// grow steps, the text; the same as the model keeps for the meta contact,
// whether or not ContactAdded is heard too.
TEST_F(MetaTest, AListsMetaContactsAnnounceTheirContactsStatusAsGiven) {
    auto given = [](unsigned int n) {
        ContactStatusInfo status;
        status.status = n % 4;
        status.text = W("note " + std::to_string(n));
        status.icons.SetGrowStep(3);
        CYolArray<unsigned int> icon;
        icon.SetGrowStep(4);
        icon.Reserve(5);
        icon.Add(100 + n);
        icon.Add(7);
        status.icons.Add(icon);
        status.icons.Add(CYolArray<unsigned int>());
        status.extraIcons.Reserve(2 + n % 2);
        if (n % 2 != 0)
            status.extraIcons.Add(CYolArray<unsigned int>(1, n));
        return status;
    };
    const unsigned int group = Group(kAccountA, "G");
    for (const bool contactAddedHeard : {true, false}) {
        SCOPED_TRACE(contactAddedHeard ? "ContactAdded heard" : "ContactAdded not heard");
        const std::string tag = contactAddedHeard ? "h" : "n";
        const unsigned int saved = model->AddMetaContact(0, 0, W("Saved"), W("s" + tag), W("Ruv1"));
        if (!contactAddedHeard)
            recorder.Unsubscribe(services, CL::ContactListEvent::ContactAdded);
        StatusCatcher catcher(services, contactAddedHeard ? std::initializer_list<int>{CL::ContactListEvent::ContactAdded,
                                                                                       CL::ContactListEvent::MetaContactAdded}
                                                          : std::initializer_list<int>{CL::ContactListEvent::MetaContactAdded});
        std::vector<CL::NewContact> list;
        std::vector<ContactStatusInfo> statuses;
        for (unsigned int n = 0; n < 4; ++n) {
            CL::NewContact& added = list.emplace_back();
            added.groupId = n % 2 != 0 ? group : 0;
            added.login = W((n == 2 ? "s" : "l" + std::to_string(n)) + tag);
            added.alias = W("Alias " + std::to_string(n));
            added.status = given(n);
            statuses.push_back(added.status);
        }
        model->AddContacts(kAccountA, list);
        Events();
        const auto metaAdded = catcher.Taken(CL::ContactListEvent::MetaContactAdded);
        const auto contactAdded = catcher.Taken(CL::ContactListEvent::ContactAdded);
        EXPECT_EQ(metaAdded.size(), list.size());
        EXPECT_EQ(contactAdded.size(), contactAddedHeard ? list.size() : 0u);
        for (size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            const unsigned int meta = model->GetMetaContactOf(list[i].contactId);
            ASSERT_NE(meta, 0u);
            EXPECT_EQ(meta == saved, i == 2);
            ASSERT_EQ(metaAdded.count(meta), 1u);
            ExpectSameStatus(metaAdded.at(meta), statuses[i]);
            if (contactAddedHeard)
                ExpectSameStatus(contactAdded.at(list[i].contactId), statuses[i]);
            ContactStatusInfo kept;
            ExpectSameStatus(model->GetItemStatus(kept, meta), statuses[i]);
        }
        if (!contactAddedHeard)
            recorder.Subscribe(services, CL::ContactListEvent::ContactAdded);
    }
}

// A list long enough to be filed in several holds of the lock, its groups
// interleaved: each group's meta group is made once, on its first contact,
// and every contact of every hold is filed under its own group's.
TEST_F(MetaTest, AListFiledInSeveralHoldsKeepsEachGroupsMetaGroup) {
    const unsigned int groups[] = {Group(kAccountA, "G"), Group(kAccountA, "H")};
    Events();
    std::vector<CL::NewContact> list;
    for (int n = 0; n < 1300; ++n) {
        CL::NewContact& added = list.emplace_back();
        // Runs of one group, then the other, then none, of changing length.
        const int pick = (n / (1 + n % 7)) % 3;
        added.groupId = pick < 2 ? groups[pick] : 0;
        added.login = W("u" + std::to_string(n));
        added.alias = W("A" + std::to_string(n));
    }
    model->AddContacts(kAccountA, list);
    int metaGroupsAdded = 0;
    for (const std::string& line : Events())
        metaGroupsAdded += line.rfind("MetaGroupAdded ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(metaGroupsAdded, 2);
    for (const CL::NewContact& added : list) {
        ASSERT_NE(added.contactId, 0u);
        const unsigned int meta = model->GetMetaContactOf(added.contactId);
        ASSERT_NE(meta, 0u);
        const unsigned int metaGroup = model->GetParentId(meta);
        const std::string groupName = added.groupId != 0 ? Text(added.groupId, "SrvLogName") : "";
        ASSERT_EQ(metaGroup != 0 ? Text(metaGroup, "CL Alias") : "", groupName) << added.login.ToUtf8();
        ASSERT_EQ(model->GetParentId(added.contactId), added.groupId);
    }
}

TEST_F(MetaTest, NewMetaContactsTakeTheSmallestFreeNumber) {
    unsigned int group = Group(kAccountA, "G");
    unsigned int c1 = Contact(kAccountA, group, "1");
    unsigned int c2 = Contact(kAccountA, group, "2");
    Contact(kAccountA, group, "3");
    EXPECT_EQ(model->GetItemKey(model->GetMetaContactOf(c2)).ToUtf8(), "|2");
    model->RemoveContact(c2);  // its meta contact goes with it
    Flush();
    unsigned int c4 = Contact(kAccountA, group, "4");
    EXPECT_EQ(model->GetItemKey(model->GetMetaContactOf(c4)).ToUtf8(), "|2");
    EXPECT_EQ(model->GetItemKey(model->GetMetaContactOf(c1)).ToUtf8(), "|1");
}

TEST_F(MetaTest, ASecondContactOfTheSameLoginDoesNotTakeTheFirstsPlace) {
    unsigned int g1 = Group(kAccountA, "G1");
    unsigned int g2 = Group(kAccountA, "G2");
    unsigned int first = Contact(kAccountA, g1, "1");
    unsigned int second = Contact(kAccountA, g2, "1");
    unsigned int metaFirst = model->GetMetaContactOf(first);
    unsigned int metaSecond = model->GetMetaContactOf(second);
    EXPECT_NE(metaFirst, 0u);
    EXPECT_NE(metaSecond, 0u);
    EXPECT_NE(metaFirst, metaSecond);
    EXPECT_EQ(Subs(metaFirst), (std::vector<unsigned int>{first}));
}

TEST_F(MetaTest, StrangersAreNotFiled) {
    unsigned int stranger = model->FindOrAddTempContact(kAccountA, W("9"));
    model->NotifyContactAdded(stranger, Status(2));
    EXPECT_EQ(model->GetMetaContactOf(stranger), 0u);
    model->SetContactStatus(stranger, Status(3));
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(stranger) + " 0:2",
                                                  "ContactStatusChanged " + Hex(stranger) + " 3"}));
}

TEST_F(MetaTest, StatusChangesReachTheMetaContact) {
    unsigned int contact = Contact(kAccountA, 0, "1", 0);
    unsigned int meta = model->GetMetaContactOf(contact);
    Events();
    model->SetContactStatus(contact, Status(13));
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactStatusChanged " + Hex(contact) + " 13",
                                                  "MetaContactStatusChanged " + Hex(meta) + " 13"}));
    EXPECT_EQ(Merged(meta), 13u);
}

TEST_F(MetaTest, RemovingTheLastSubContactOfTheDefaultMetaGroupHidesButKeepsIt) {
    unsigned int contact = Contact(kAccountA, 0, "1");
    unsigned int meta = model->GetMetaContactOf(contact);
    Events();
    model->RemoveContact(contact);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactRemoved " + Hex(meta) + " 0",
                                                  "ContactRemoved " + Hex(contact) + " 0"}));
    EXPECT_EQ(model->FindItemByKey(W("|1")), meta);
    EXPECT_TRUE(Subs(meta).empty());
}

TEST_F(MetaTest, RemovingTheLastSubContactElsewhereDestroysTheMetaContact) {
    unsigned int contact = Contact(kAccountA, Group(kAccountA, "G"), "1");
    unsigned int meta = model->GetMetaContactOf(contact);
    model->RemoveContact(contact);
    Flush();
    EXPECT_EQ(model->FindItemByKey(W("|1")), 0u);
    EXPECT_EQ(model->GetParentId(meta), 0u);
}

TEST_F(WaitingMetaTest, RemovingOneOfTwoSubContactsChangesTheMergedStatus) {
    unsigned int a = Contact(kAccountA, 0, "7", 1);
    unsigned int b = Contact(kAccountB, 0, "7", 5);
    Events();
    model->RemoveContact(b);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactStatusChanged " + Hex(meta) + " 1",
                                                  "ContactRemoved " + Hex(b) + " 0"}));
    EXPECT_EQ(Subs(meta), (std::vector<unsigned int>{a}));
}

// ------------------------------------------------------------ meta groups

TEST_F(MetaTest, MetaGroupNamesAreUniqueIgnoringCase) {
    unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    EXPECT_EQ(model->AddMetaGroup(W("WORK"), 0, true), 0u);
    EXPECT_EQ(model->AddMetaGroup(CYolString(), 0, true), 0u);  // the default one's
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaGroupAdded " + Hex(work) + " -"}));
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(MetaTest, NewMetaGroupsArePlacedInTheWindowsOrder) {
    unsigned int a = model->AddMetaGroup(W("A"), 0, true);
    unsigned int b = model->AddMetaGroup(W("B"), 0, true);
    unsigned int c = model->AddMetaGroup(W("C"), b, true);  // before B
    auto index = [&](unsigned int id) {
        unsigned int value = 0;
        EXPECT_TRUE(model->GetItemDword(id, W("CLCtrl group index"), &value));
        return value;
    };
    EXPECT_EQ(index(a), 1u);
    EXPECT_EQ(index(c), 2u);
    EXPECT_EQ(index(b), 3u);
    EXPECT_EQ(store.calls,
              (std::vector<std::string>{"GroupAdded A after=", "GroupAdded B after=A", "GroupAdded C after=A"}));
}

TEST_F(MetaTest, RenamingAMetaGroupTellsTheServerItsOldName) {
    unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    model->AddMetaGroup(W("Home"), 0, false);
    Events();
    model->RenameMetaGroup(work, W("Office"));
    model->RenameMetaGroup(work, W("Home"));  // taken
    model->RenameMetaGroup(0, W("Default"));  // the default one keeps its empty name
    EXPECT_EQ(Text(work, "CL Alias"), "Office");
    EXPECT_EQ(Text(work, "SrvLogName"), "Office");
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaGroupChanged " + Hex(work) + " -"}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"GroupRenamed Work Office"}));
}

TEST_F(MetaTest, RemovingAMetaGroupRemovesItsMetaContactsWithoutAskingTheAccounts) {
    unsigned int group = Group(kAccountA, "G");
    unsigned int contact = Contact(kAccountA, group, "1");
    unsigned int meta = model->GetMetaContactOf(contact);
    unsigned int metaGroup = model->GetParentId(meta);
    Events();
    store.calls.clear();
    model->RemoveMetaGroup(metaGroup);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactRemoved " + Hex(meta) + " " + Hex(metaGroup),
                                                  "MetaGroupRemoved " + Hex(metaGroup) + " -"}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"GroupDeleted G"}));
    EXPECT_TRUE(manager.Calls().empty());
    EXPECT_EQ(model->GetMetaContactOf(contact), 0u);
    // The default meta group is never removed.
    model->RemoveMetaGroup(0);
    CYolArray<CL::CLItemInfo> items;
    model->GetMetaItems(items);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items[0].parentId, 0u);
}

// A meta group the filing made for a group's contacts goes with its last
// meta contact, whichever way it leaves (its contact removed, as when an
// account's login changes; joined to another meta contact; moved to another
// meta group; deleted), and the server's copy with it. A meta group the user
// made stays empty, as does a made one the user renamed.
TEST_F(MetaTest, AMetaGroupMadeForAGroupGoesWithItsLastMetaContact) {
    const unsigned int own = model->AddMetaGroup(W("Own"), 0, true);
    const unsigned int keep = Contact(kAccountB, 0, "9");
    const unsigned int keepMeta = model->GetMetaContactOf(keep);
    struct Case {
        const char* how;
        std::function<void(unsigned int contact, unsigned int meta)> leave;
    };
    const Case cases[] = {
        {"its contact removed", [&](unsigned int contact, unsigned int) { model->RemoveContact(contact); }},
        {"joined to another", [&](unsigned int contact, unsigned int) {
             model->MoveContactToMetaContact(contact, keepMeta);
         }},
        {"moved to the user's meta group", [&](unsigned int, unsigned int meta) { model->MoveMetaContact(meta, own); }},
        {"deleted", [&](unsigned int, unsigned int meta) { model->RemoveMetaContact(meta); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string name = "General" + std::to_string(++n);
        const unsigned int group = Group(kAccountA, name);
        const unsigned int first = Contact(kAccountA, group, "1" + std::to_string(n));
        const unsigned int second = Contact(kAccountA, group, "2" + std::to_string(n));
        const unsigned int made = model->GetParentId(model->GetMetaContactOf(first));
        ASSERT_NE(made, 0u);
        c.leave(first, model->GetMetaContactOf(first));
        Flush();
        EXPECT_EQ(Text(made, "CL Alias"), name) << "one meta contact is still in it";
        Events();
        store.calls.clear();
        c.leave(second, model->GetMetaContactOf(second));
        Flush();
        EXPECT_EQ(Text(made, "CL Alias"), "") << "gone with its last meta contact";
        const std::vector<std::string> events = Events();
        EXPECT_NE(std::find(events.begin(), events.end(), "MetaGroupRemoved " + Hex(made) + " -"), events.end());
        const std::vector<std::string> calls = store.calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "GroupDeleted " + name), calls.end());
    }

    // The user's own meta group, and a made one the user named, stay empty.
    const unsigned int mine = model->AddMetaGroup(W("Mine"), 0, true);
    const unsigned int moved = Contact(kAccountA, Group(kAccountA, "Elsewhere"), "30");
    model->MoveMetaContact(model->GetMetaContactOf(moved), mine);
    const unsigned int work = Contact(kAccountA, Group(kAccountA, "Work"), "31");
    const unsigned int named = model->GetParentId(model->GetMetaContactOf(work));
    model->RenameMetaGroup(named, W("Job"));
    Flush();
    model->RemoveContact(moved);
    model->RemoveContact(work);
    Flush();
    EXPECT_EQ(Text(mine, "CL Alias"), "Mine");
    EXPECT_EQ(Text(named, "CL Alias"), "Job");
}

// ---------------------------------------------------------- meta contacts

TEST_F(WaitingMetaTest, RemovingAMetaContactAsksItsAccountsToDeleteTheContacts) {
    unsigned int a = Contact(kAccountA, 0, "7");
    unsigned int b = Contact(kAccountB, 0, "7");
    Events();
    model->RemoveMetaContact(meta);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactRemoved " + Hex(meta) + " " + Hex(work)}));
    EXPECT_EQ(manager.Calls(), (std::vector<std::string>{"DeleteContact " + Hex(kAccountA) + " " + Hex(a),
                                                         "DeleteContact " + Hex(kAccountB) + " " + Hex(b)}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"MetaDeleted 4"}));
    EXPECT_EQ(model->GetMetaContactOf(a), 0u);
    // The contacts stay until their plug-ins report them gone.
    EXPECT_EQ(model->GetItemAccount(a), kAccountA);
}

TEST_F(WaitingMetaTest, RenamingAMetaContact) {
    model->RenameMetaContact(meta, W("Sieben"));
    EXPECT_EQ(Text(meta, "CL Alias"), "Sieben");
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactChanged " + Hex(meta) + " -"}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"MetaRenamed 4 Sieben"}));
}

TEST_F(WaitingMetaTest, MovingAMetaContactBetweenMetaGroups) {
    Contact(kAccountA, 0, "7", 2);
    unsigned int home = model->AddMetaGroup(W("Home"), 0, false);
    Events();
    model->MoveMetaContact(meta, home);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactRemoved " + Hex(meta) + " " + Hex(work),
                                                  "MetaContactAdded " + Hex(meta) + " " + Hex(home) + ":2"}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"MetaMoved 4 Home"}));
    EXPECT_EQ(model->GetParentId(meta), home);

    // Into the default meta group, which the server does not hold, and out
    // of it again: the server gets the whole meta contact.
    store.calls.clear();
    model->MoveMetaContact(meta, 0);
    Flush();
    model->MoveMetaContact(meta, work);
    Flush();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"MetaDeleted 4", "MetaAdded 4 Work Seven",
                                                     "SubAdded 4 Work 0 7 Ruv1", "SubAdded 4 Work 1 7 Ruv2",
                                                     "SubAdded 4 Work 2 7 Ruv3"}));
}

// The meta group a meta contact left no longer counts it, so the one left
// there can still be removed (a stranger granted into a group, then another
// one deleted, did this).
TEST_F(WaitingMetaTest, AMetaGroupAMetaContactMovedOutOfCanStillBeEmptied) {
    const unsigned int other = model->AddMetaContact(work, 5, W("Eight"), W("8"), W("Ruv1"));
    const unsigned int home = model->AddMetaGroup(W("Home"), 0, false);
    model->MoveMetaContact(meta, home);
    model->RemoveMetaContact(other);
    Flush();
    EXPECT_EQ(model->GetParentId(other), 0u) << "gone";
    EXPECT_EQ(model->GetParentId(meta), home);
}

TEST_F(WaitingMetaTest, MovingAMetaContactNobodySeesRaisesNothing) {
    unsigned int home = model->AddMetaGroup(W("Home"), 0, false);
    Events();
    model->MoveMetaContact(meta, home);
    model->MoveMetaContact(meta, home);        // already there
    model->MoveMetaContact(meta, 0x40000999);  // no such meta group
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(model->GetParentId(meta), home);
}

TEST_F(WaitingMetaTest, MovingAContactBetweenMetaContacts) {
    unsigned int a = Contact(kAccountA, 0, "7", 1);
    unsigned int b = Contact(kAccountB, 0, "7", 2);
    unsigned int other = Contact(kAccountC, Group(kAccountC, "Work"), "8", 3);
    unsigned int otherMeta = model->GetMetaContactOf(other);
    unsigned int otherNumber = 1;  // the first free number
    Events();
    store.calls.clear();

    model->MoveContactToMetaContact(a, otherMeta);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactStatusChanged " + Hex(meta) + " 2",
                                                  "MetaContactStatusChanged " + Hex(otherMeta) + " 3"}));
    EXPECT_EQ(store.calls,
              (std::vector<std::string>{"SubDeleted 4 0 7 Ruv1", "SubMoved 4 0 1 7 Ruv2", "SubMoved 4 1 2 7 Ruv3",
                                        "SubAdded " + std::to_string(otherNumber) + " Work 1 7 Ruv1"}));
    EXPECT_EQ(Subs(otherMeta), (std::vector<unsigned int>{other, a}));
    EXPECT_EQ(Subs(meta), (std::vector<unsigned int>{b}));
    EXPECT_EQ(model->GetMetaContactOf(a), otherMeta);
}

TEST_F(MetaTest, MovingTheLastContactOutDestroysTheMetaContactOnBothSides) {
    unsigned int group = Group(kAccountA, "G");
    unsigned int a = Contact(kAccountA, group, "1");
    unsigned int b = Contact(kAccountA, group, "2");
    unsigned int metaA = model->GetMetaContactOf(a);
    unsigned int metaB = model->GetMetaContactOf(b);
    unsigned int metaGroup = model->GetParentId(metaA);
    Events();
    store.calls.clear();
    model->MoveContactToMetaContact(a, metaB);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactRemoved " + Hex(metaA) + " " + Hex(metaGroup),
                                                  "MetaContactStatusChanged " + Hex(metaB) + " 0"}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"SubDeleted 1 0 1 Ruv1", "MetaDeleted 1", "SubAdded 2 G 1 1 Ruv1"}));
    EXPECT_EQ(model->FindItemByKey(W("|1")), 0u);
}

TEST_F(MetaTest, MovingAContactToAMetaGroupMakesItAMetaContactOfItsOwn) {
    unsigned int a = Contact(kAccountA, 0, "1", 0, "Ann");
    unsigned int b = Contact(kAccountA, 0, "2");
    model->MoveContactToMetaContact(b, model->GetMetaContactOf(a));
    Flush();
    unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    Events();
    store.calls.clear();
    model->MoveContactToMetaContact(a, work);
    Flush();
    unsigned int fresh = model->GetMetaContactOf(a);
    // Number 2 is still held: an emptied meta contact of the default meta
    // group stays.
    EXPECT_EQ(model->GetParentId(fresh), work);
    EXPECT_EQ(Text(fresh, "CL Alias"), "Ann");
    EXPECT_EQ(store.calls, (std::vector<std::string>{"MetaAdded 3 Work Ann", "SubAdded 3 Work 0 1 Ruv1"}));
    // To where it already is: nothing.
    model->MoveContactToMetaContact(a, fresh);
    Flush();
    EXPECT_EQ(model->GetMetaContactOf(a), fresh);
}

// bob's contacts on two accounts, each in its account's "Friends", are one
// meta contact, as the user joined them.
class JoinedMetaTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        a = Contact(kAccountA, Group(kAccountA, "Friends"), "1", 2, "Bob");
        b = Contact(kAccountB, Group(kAccountB, "Friends"), "2", 0, "Bob");
        joined = model->GetMetaContactOf(a);
        friends = model->GetParentId(joined);
        model->MoveContactToMetaContact(b, joined);
        Events();
        store.calls.clear();
    }
    unsigned int a = 0, b = 0;
    unsigned int joined = 0;   // number 1
    unsigned int friends = 0;  // the meta group
};

TEST_F(JoinedMetaTest, ANewMetaContactForOneOfThemStandsBesideTheOthersAndJoinsBack) {
    model->MoveContactToMetaContact(a, 0);
    const std::vector<std::string> events = Events();
    const unsigned int fresh = model->GetMetaContactOf(a);
    // Its own status, in its group's meta group, where the server has it:
    // number 2 went with b's first meta contact.
    EXPECT_EQ(events, (std::vector<std::string>{"MetaContactStatusChanged " + Hex(joined) + " 0",
                                                "MetaContactAdded " + Hex(fresh) + " " + Hex(friends) + ":2"}));
    EXPECT_EQ(model->GetParentId(fresh), friends);
    EXPECT_EQ(Merged(fresh), 2u);
    EXPECT_EQ(Text(fresh, "CL Alias"), "Bob");
    EXPECT_EQ(Subs(joined), (std::vector<unsigned int>{b}));
    EXPECT_EQ(store.calls, (std::vector<std::string>{"SubDeleted 1 0 1 Ruv1", "SubMoved 1 0 1 2 Ruv2",
                                                     "MetaAdded 2 Friends Bob", "SubAdded 2 Friends 0 1 Ruv1"}));
    // Among the meta contacts a contact can be moved to.
    CYolArray<CL::CLItemInfo> items;
    model->GetMetaItems(items);
    std::vector<std::pair<unsigned int, unsigned int>> listed;
    for (const CL::CLItemInfo& item : items)
        listed.emplace_back(item.parentId, item.itemId);
    EXPECT_EQ(listed, (std::vector<std::pair<unsigned int, unsigned int>>{
                          {0, 0}, {friends, 0}, {friends, joined}, {friends, fresh}}));

    // Renamed like any other, and joined back: it goes, on both sides.
    model->RenameMetaContact(fresh, W("Robert"));
    Events();
    store.calls.clear();
    model->MoveContactToMetaContact(a, joined);
    EXPECT_EQ(Events(), (std::vector<std::string>{"MetaContactRemoved " + Hex(fresh) + " " + Hex(friends),
                                                  "MetaContactStatusChanged " + Hex(joined) + " 2"}));
    EXPECT_EQ(Subs(joined), (std::vector<unsigned int>{b, a}));
    EXPECT_EQ(model->FindItemByKey(W("|2")), 0u);
    EXPECT_EQ(store.calls,
              (std::vector<std::string>{"SubDeleted 2 0 1 Ruv1", "MetaDeleted 2", "SubAdded 1 Friends 1 1 Ruv1"}));
}

// A new meta contact goes where a new contact of its group would be filed.
TEST_F(JoinedMetaTest, ANewMetaContactGoesToTheMetaGroupNamedLikeItsGroup) {
    // The meta group renamed meanwhile: one of the group's name is made.
    model->RenameMetaGroup(friends, W("Pals"));
    Events();
    store.calls.clear();
    model->MoveContactToMetaContact(b, 0);
    const std::vector<std::string> events = Events();
    const unsigned int fresh = model->GetMetaContactOf(b);
    const unsigned int made = model->GetParentId(fresh);
    EXPECT_EQ(events, (std::vector<std::string>{"MetaContactStatusChanged " + Hex(joined) + " 2",
                                                "MetaGroupAdded " + Hex(made) + " -",
                                                "MetaContactAdded " + Hex(fresh) + " " + Hex(made) + ":0"}));
    EXPECT_NE(made, friends);
    EXPECT_EQ(Text(made, "CL Alias"), "Friends");
    EXPECT_EQ(store.calls, (std::vector<std::string>{"SubDeleted 1 1 2 Ruv2", "GroupAdded Friends after=Pals",
                                                     "MetaAdded 2 Friends Bob", "SubAdded 2 Friends 0 2 Ruv2"}));

    // A contact outside groups is filed into the default meta group, as it
    // is when it is added: it is on no list, and the server keeps none of
    // that meta group.
    const unsigned int outside = Contact(kAccountC, 0, "3", 2);
    model->MoveContactToMetaContact(outside, joined);
    Events();
    store.calls.clear();
    model->MoveContactToMetaContact(outside, 0);
    Flush();
    EXPECT_EQ(model->GetParentId(model->GetMetaContactOf(outside)), 0u);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"SubDeleted 1 1 3 Ruv3"}));
}

TEST_F(MetaTest, ClearingMetaContactsWithEventsRemovesEveryMetaGroupButTheDefaultOne) {
    unsigned int outside = Contact(kAccountA, 0, "1");
    unsigned int g1 = model->GetParentId(model->GetMetaContactOf(Contact(kAccountA, Group(kAccountA, "G1"), "2")));
    unsigned int g2 = model->AddMetaGroup(W("G2"), 0, false);
    unsigned int defaultMeta = model->GetMetaContactOf(outside);
    Events();
    store.calls.clear();
    model->PostClearMetaContacts();
    std::vector<std::string> events = Events();
    EXPECT_EQ(events, (std::vector<std::string>{"MetaContactRemoved " + Hex(defaultMeta) + " 0",
                                                "MetaContactRemoved C0000002 " + Hex(g1),
                                                "MetaGroupRemoved " + Hex(g1) + " -",
                                                "MetaGroupRemoved " + Hex(g2) + " -"}));
    EXPECT_TRUE(store.calls.empty());
    CYolArray<CL::CLItemInfo> items;
    model->GetMetaItems(items);
    ASSERT_EQ(items.Count(), 1);
    // Contacts outside groups still find the default meta group.
    unsigned int later = Contact(kAccountB, 0, "3");
    EXPECT_EQ(model->GetParentId(model->GetMetaContactOf(later)), 0u);
}

// Renamed by its account (added under the name the user typed), a contact
// renames the meta-contact that holds it alone under the name it took from
// it; one the user named otherwise, or one that joins two contacts, keeps
// its name.
TEST_F(MetaTest, AContactRenamedByItsAccountRenamesTheMetaContactThatTookItsName) {
    CPluginListAdapter account(kAccountA, [&]() -> CL::CContactList* { return model.get(); });
    const unsigned int erin = Contact(kAccountA, 0, "erin@localhost");
    const unsigned int erinMeta = model->GetMetaContactOf(erin);
    ASSERT_NE(erinMeta, 0u);
    EXPECT_EQ(Text(erinMeta, "CL Alias"), "erin@localhost");
    account.SetAlias(erin, W("erin"));
    EXPECT_EQ(Text(erin, "CL Alias"), "erin");
    EXPECT_EQ(Text(erinMeta, "CL Alias"), "erin");
    EXPECT_EQ(Text(erinMeta, "SrvLogName"), "erin");

    model->RenameMetaContact(erinMeta, W("Erin E."));
    account.SetAlias(erin, W("Erin"));
    EXPECT_EQ(Text(erinMeta, "CL Alias"), "Erin E.");

    const unsigned int bob = Contact(kAccountA, 0, "bob");
    const unsigned int bobMeta = model->GetMetaContactOf(bob);
    const unsigned int bobB = Contact(kAccountB, 0, "bob");
    Events();
    model->MoveContactToMetaContact(bobB, bobMeta);
    Events();
    ASSERT_EQ(Subs(bobMeta), (std::vector<unsigned int>{bob, bobB}));
    account.SetAlias(bob, W("Bobby"));
    EXPECT_EQ(Text(bobMeta, "CL Alias"), "bob");

    // Joining a second that its account has not listed yet (as after a
    // start, before every account signed in): kept.
    const unsigned int work = model->AddMetaGroup(W("Work"), 0, false);
    const unsigned int seven = model->AddMetaContact(work, 4, W("Seven"), W("7"), W("Ruv1"));
    model->AddMetaSubContact(seven, W("7"), W("Ruv2"));
    const unsigned int first = Contact(kAccountA, 0, "7", 0, "Seven");
    Events();
    ASSERT_EQ(Subs(seven), (std::vector<unsigned int>{first}));
    account.SetAlias(first, W("Sieben"));
    EXPECT_EQ(Text(seven, "CL Alias"), "Seven");
}

}  // namespace
}  // namespace ClTest
