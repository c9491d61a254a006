// The caches in the settings file: written as soon as the lists change,
// read back when an account comes up, and the meta list parsed from its
// stored bytes.

#include "ClTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <ostream>
#include <thread>
#include <tuple>

namespace ClTest {
namespace {

using Protocols::ProtocolsManagerEvent::AccountAdded;

// "x" (number 3) in meta group "y", one sub-contact: login "1" on the
// account whose "SrvFileName" is "a".
const char* const kGoldenRecordHex = "00 00 00 1C 01 00 04 00 00 00 03 02 00 01 79 03 00 01 78 04 00 00 00 08"
                                     " 01 00 01 31 02 00 01 61";
const char* const kMarkerHex = "4630383842414446414435353435433438464339394332314343344137333533";
constexpr unsigned int kAccountD = 0x10000004;

Bytes Stored(const std::string& settingsPath, const char* key) {
    Database::CYolDatabaseImpl file(nullptr, W(settingsPath));
    unsigned long size = 0;
    if (!file.GetSize(ContactListGuid, W(key), size))
        return {};
    Bytes bytes(size);
    file.GetData(ContactListGuid, W(key), bytes.data(), size);
    return bytes;
}

using CacheTest = AccountsTest;

TEST_F(CacheTest, ChangesReachTheSettingsFileWithoutWaitingForTeardown) {
    unsigned int group = Group(kAccountA, "G");
    Contact(kAccountA, group, "1", 0, "One");
    Flush();

    Bytes list = Stored(SettingsPath(), "CL data");
    ASSERT_FALSE(list.empty());
    CYolArray<CL::CachedListItem> items;
    ASSERT_TRUE(CL::CContactListCache::ParseAccountList(list.data(), list.size(),
                                                        W(FakeProtocolsManager::ProtocolText() + "alice"), items));
    ASSERT_EQ(items.Count(), 1);
    EXPECT_TRUE(items[0].isGroup);
    ASSERT_EQ(items[0].contacts.Count(), 1);
    CYolString alias;
    Database::FindRecord(items[0].contacts[0], W("CL Alias"))->GetString(alias);
    EXPECT_EQ(alias.ToUtf8(), "One");

    CL::MetaListData meta;
    Bytes metaBytes = Stored(SettingsPath(), "MetaCL data");
    ASSERT_TRUE(CL::CContactListCache::ParseMetaList(metaBytes.data(), metaBytes.size(), meta));
    ASSERT_EQ(meta.metaContacts.Count(), 1);
    EXPECT_EQ(meta.metaContacts[0].name.ToUtf8(), "One");
    EXPECT_EQ(meta.metaContacts[0].metaGroupName.ToUtf8(), "G");
}

TEST_F(CacheTest, AnAccountComesBackAsItWasCached) {
    unsigned int group = Group(kAccountA, "G");
    unsigned int contact = Contact(kAccountA, group, "1", 0, "One");
    unsigned char byte = 1;
    model->SetItemByte(contact, W("plug-in's own"), &byte);
    Contact(kAccountA, 0, "2");
    Flush();

    model.reset();
    model = std::make_unique<CL::CContactListImpl>(&services);
    recorder.Subscribe(services);
    services.BroadcastStarted();
    Events();
    manager.SetContactStatus(0x80000001, 5);  // the first contact of the new run
    ManagerEvent(AccountAdded, kAccountA);

    CYolArray<CL::CLItemInfo> items;
    ASSERT_TRUE(model->GetAccountItems(kAccountA, items));
    ASSERT_EQ(items.Count(), 3);
    unsigned int loadedGroup = items[0].parentId;
    unsigned int loaded = items[1].itemId;
    EXPECT_EQ(Text(loadedGroup, "SrvLogName"), "G");
    EXPECT_EQ(Text(loaded, "CL Alias"), "One");
    unsigned char read = 0;
    EXPECT_TRUE(model->GetItemByte(loaded, W("plug-in's own"), &read));
    EXPECT_EQ(Text(items[2].itemId, "SrvLogName"), "2");
    // Every contact's status asked of the account in one go, in list order.
    EXPECT_EQ(manager.StatusBatches(), (std::vector<std::vector<unsigned int>>{{loaded, items[2].itemId}}));

    std::vector<std::string> events = Events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front(), "UpdateBegin -");
    EXPECT_EQ(events[1], "GroupAdded " + Hex(loadedGroup) + " -");
    EXPECT_EQ(events[2], "ContactAdded " + Hex(loaded) + " " + Hex(loadedGroup) + ":5");
    EXPECT_EQ(events.back(), "UpdateEnd -");
}

// The contacts stored under an account's login, "group/login" ("/login"
// outside groups) in file order; "none" when the file holds no readable
// list under that login.
std::vector<std::string> StoredContacts(const std::string& settingsPath, const std::string& login) {
    Bytes list = Stored(settingsPath, "CL data");
    CYolArray<CL::CachedListItem> items;
    if (!CL::CContactListCache::ParseAccountList(list.data(), list.size(),
                                                 W(FakeProtocolsManager::ProtocolText() + login), items))
        return {"none"};
    auto loginOf = [](const CL::CacheValues& values) {
        CYolString text;
        if (const Database::CRecord* value = Database::FindRecord(values, W("SrvLogName")))
            value->GetString(text);
        return text.ToUtf8();
    };
    std::vector<std::string> out;
    for (const CL::CachedListItem& item : items) {
        if (!item.isGroup)
            out.push_back("/" + loginOf(item.values));
        for (const CL::CacheValues& contact : item.contacts)
            out.push_back(loginOf(item.values) + "/" + loginOf(contact));
    }
    return out;
}

// What an account's login did in the second run of the program.
enum class SecondLogin { NeverCompletes, Fails, DeliversAList, IsChangedByTheUser };

struct SavedListCase {
    const char* name;
    SecondLogin login;
    // The stored contacts of each login after the second run's teardown.
    std::map<std::string, std::vector<std::string>> stored;
};

void PrintTo(const SavedListCase& c, std::ostream* out) { *out << c.name; }

// Two runs of the program on one settings file.
class RestartTest : public AccountsTest {
protected:
    // As at core teardown: the accounts are shut down before the model goes.
    void Teardown() {
        manager.StopAccounts();
        model.reset();
        manager.StopAccounts(false);
    }
    // The next run: the stored meta list first, as the protocols manager
    // has it loaded, then the accounts one after the other, each loading
    // its list as it is added.
    void StartAgain() {
        model = std::make_unique<CL::CContactListImpl>(&services);
        recorder.Subscribe(services);
        services.BroadcastStarted();
        model->LoadStoredMetaList();
        for (unsigned int account : {kAccountA, kAccountB})
            ManagerEvent(AccountAdded, account);
        ManagerEvent(Protocols::ProtocolsManagerEvent::AccountsLoaded, 0);
        Events();
    }
};

class SavedListTest : public RestartTest, public testing::WithParamInterface<SavedListCase> {
protected:
    std::vector<unsigned int> ContactsOf(unsigned int account) {
        CYolArray<CL::CLItemInfo> rows;
        model->GetAccountItems(account, rows);
        std::vector<unsigned int> out;
        for (const CL::CLItemInfo& row : rows)
            if (row.itemId != 0)
                out.push_back(row.itemId);
        return out;
    }
};

// The list is stored as the network delivered it; a login that never
// completes or fails leaves it as it is, through every teardown, and so does
// the start-up of the other accounts.
TEST_P(SavedListTest, IsReplacedOnlyByAListTheNetworkDelivered) {
    const std::vector<std::string> saved{"G/1", "G/2", "/3"};
    const std::vector<std::string> other{"H/4"};
    unsigned int group = Group(kAccountA, "G");
    Contact(kAccountA, group, "1");
    Contact(kAccountA, group, "2");
    Contact(kAccountA, 0, "3");
    Contact(kAccountB, Group(kAccountB, "H"), "4");
    Flush();
    Teardown();
    ASSERT_EQ(StoredContacts(SettingsPath(), "alice"), saved);
    ASSERT_EQ(StoredContacts(SettingsPath(), "bob"), other);

    StartAgain();
    const std::vector<unsigned int> shown = ContactsOf(kAccountA);
    ASSERT_EQ(shown.size(), 3u) << "the saved list is shown before any login";
    ASSERT_EQ(ContactsOf(kAccountB).size(), 1u);
    switch (GetParam().login) {
        case SecondLogin::NeverCompletes:
            break;
        case SecondLogin::Fails:
            for (unsigned int contact : shown)
                model->SetContactStatus(contact, Status(0));
            break;
        case SecondLogin::DeliversAList:
            // The server's list drops "2" and brings "5".
            model->RemoveContact(shown[1]);
            Contact(kAccountA, model->GetParentId(shown[0]), "5");
            break;
        case SecondLogin::IsChangedByTheUser: {
            manager.SetLogin(kAccountA, "alice2");
            const unsigned int generation = model->RetireAccountItems(kAccountA);
            ManagerEvent(Protocols::ProtocolsManagerEvent::ClearContacts, kAccountA, generation);
            break;
        }
    }
    Flush();
    Teardown();
    for (const auto& [login, contacts] : GetParam().stored)
        EXPECT_EQ(StoredContacts(SettingsPath(), login), contacts) << login;
    EXPECT_EQ(StoredContacts(SettingsPath(), "bob"), other);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, SavedListTest,
    testing::Values(SavedListCase{"NeverCompletes", SecondLogin::NeverCompletes, {{"alice", {"G/1", "G/2", "/3"}}}},
                    SavedListCase{"Fails", SecondLogin::Fails, {{"alice", {"G/1", "G/2", "/3"}}}},
                    SavedListCase{"DeliversAList", SecondLogin::DeliversAList, {{"alice", {"G/1", "G/5", "/3"}}}},
                    SavedListCase{"IsChangedByTheUser",
                                  SecondLogin::IsChangedByTheUser,
                                  {{"alice", {"none"}}, {"alice2", {}}}}),
    [](const testing::TestParamInfo<SavedListCase>& info) { return info.param.name; });

struct LoginChangeCase {
    const char* name;
    bool restartBefore;  // the program restarted between the join and the change
    bool restartAfter;   // and between the change and the change back
};

void PrintTo(const LoginChangeCase& c, std::ostream* out) { *out << c.name; }

class LoginChangeTest : public RestartTest, public testing::WithParamInterface<LoginChangeCase> {
protected:
    unsigned int MetaGroupNamed(const std::string& name) {
        CYolArray<unsigned int> groups;
        model->GetGroupIds(0, groups);
        for (unsigned int id : groups)
            if (id != 0 && Text(id, "CL Alias") == name)
                return id;
        return 0;
    }
    unsigned int ContactOf(unsigned int account, const std::string& login) {
        CYolArray<CL::CLItemInfo> rows;
        model->GetAccountItems(account, rows);
        for (const CL::CLItemInfo& row : rows)
            if (row.itemId != 0 && Text(row.itemId, "SrvLogName") == login)
                return row.itemId;
        return 0;
    }
    // The logins of the meta contact's entries as the saved list keeps
    // them, resolved or waiting.
    std::vector<std::string> SavedEntries(const std::string& metaName) {
        CL::CContactListImpl::Snapshot snapshot;
        model->TakeSnapshot(snapshot);
        std::vector<std::string> out;
        for (const CL::MetaContactRecord& record : snapshot.metaList.metaContacts)
            if (record.name.ToUtf8() == metaName)
                for (const CL::MetaSubContactEntry& entry : record.subContacts)
                    out.push_back(entry.accountKey.ToUtf8() + ":" + entry.login.ToUtf8());
        return out;
    }
    // The user gives account A another login and OKs: its list goes.
    void ChangeLogin(const std::string& login) {
        manager.SetLogin(kAccountA, login);
        ManagerEvent(Protocols::ProtocolsManagerEvent::ClearContacts, kAccountA, model->RetireAccountItems(kAccountA));
        Flush();
    }
    void Restart() {
        Flush();
        Teardown();
        StartAgain();
    }
};

// A mistyped login loses nothing the user made of the account's list: the
// join of its contact to another account's waits for that contact and takes
// it back under the former login, across restarts too. The meta groups the
// program made for its groups go with their last meta contacts, also when
// read from the saved list; the user's own meta group stays, emptied.
TEST_P(LoginChangeTest, AJoinWaitsForItsContactAndTheMetaGroupsMadeForItsGroupsGo) {
    const unsigned int bob = Contact(kAccountB, Group(kAccountB, "Friends"), "7", 2, "Bob");
    const unsigned int hers = Contact(kAccountA, Group(kAccountA, "Friends"), "7", 0, "Bob");
    model->MoveContactToMetaContact(hers, model->GetMetaContactOf(bob));
    Contact(kAccountA, Group(kAccountA, "Work"), "8", 0, "Carol");
    const unsigned int mine = model->AddMetaGroup(W("Mine"), 0, true);
    model->MoveMetaContact(model->GetMetaContactOf(Contact(kAccountA, Group(kAccountA, "Other"), "9")), mine);
    Flush();
    ASSERT_EQ(Subs(model->GetMetaContactOf(bob)), (std::vector<unsigned int>{bob, hers}));
    ASSERT_NE(MetaGroupNamed("Work"), 0u);
    if (GetParam().restartBefore)
        Restart();

    ChangeLogin("nobody");
    EXPECT_EQ(MetaGroupNamed("Work"), 0u) << "made for A's group Work, gone with it";
    EXPECT_NE(MetaGroupNamed("Mine"), 0u);
    EXPECT_NE(MetaGroupNamed("Friends"), 0u) << "Bob is still in it";
    const unsigned int kept = model->GetMetaContactOf(ContactOf(kAccountB, "7"));
    EXPECT_EQ(Subs(kept), (std::vector<unsigned int>{ContactOf(kAccountB, "7")}));
    EXPECT_EQ(SavedEntries("Bob"), (std::vector<std::string>{"Ruv2:7", "Ruv1:7"})) << "A's entry waits";
    EXPECT_TRUE(SavedEntries("Carol").empty());
    if (GetParam().restartAfter)
        Restart();

    ChangeLogin("alice");
    const unsigned int back = Contact(kAccountA, Group(kAccountA, "Friends"), "7", 0, "Bob");
    const unsigned int carol = Contact(kAccountA, Group(kAccountA, "Work"), "8", 0, "Carol");
    const unsigned int joined = model->GetMetaContactOf(ContactOf(kAccountB, "7"));
    EXPECT_EQ(model->GetMetaContactOf(back), joined) << "rejoined the meta contact it was joined to";
    EXPECT_EQ(Subs(joined), (std::vector<unsigned int>{ContactOf(kAccountB, "7"), back}));
    EXPECT_EQ(model->GetParentId(model->GetMetaContactOf(carol)), MetaGroupNamed("Work")) << "made again";
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, LoginChangeTest,
    testing::Values(LoginChangeCase{"InOneRun", false, false}, LoginChangeCase{"RestartedBefore", true, false},
                    LoginChangeCase{"RestartedAfter", false, true}, LoginChangeCase{"RestartedBoth", true, true}),
    [](const testing::TestParamInfo<LoginChangeCase>& info) { return info.param.name; });

// While the accounts come up one by one, the stored list of one not added
// yet is written back as it was beside the lists the others write; once
// every account is up, a list no account has goes.
TEST_F(CacheTest, TheListOfAnAccountNotUpYetIsWrittenBackAsItWas) {
    Contact(kAccountA, Group(kAccountA, "G"), "1");
    Contact(kAccountB, 0, "2");
    Flush();
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountRemoved, kAccountB);
    model.reset();

    model = std::make_unique<CL::CContactListImpl>(&services);
    recorder.Subscribe(services);
    services.BroadcastStarted();
    ManagerEvent(AccountAdded, kAccountC);
    Contact(kAccountC, 0, "3");
    Flush();
    EXPECT_EQ(StoredContacts(SettingsPath(), "alice"), (std::vector<std::string>{"G/1"}));
    EXPECT_EQ(StoredContacts(SettingsPath(), "bob"), (std::vector<std::string>{"none"})) << "deleted";
    EXPECT_EQ(StoredContacts(SettingsPath(), "carol"), (std::vector<std::string>{"/3"}));

    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountsLoaded, 0);
    Contact(kAccountC, 0, "4");
    Flush();
    EXPECT_EQ(StoredContacts(SettingsPath(), "alice"), (std::vector<std::string>{"none"}));
    EXPECT_EQ(StoredContacts(SettingsPath(), "carol"), (std::vector<std::string>{"/3", "/4"}));
}

TEST_F(CacheTest, DeletingTheLastAccountTakesItsListOutOfTheFile) {
    unsigned int group = Group(kAccountA, "G");
    Contact(kAccountA, group, "1", 0, "One");
    Flush();
    ASSERT_FALSE(Stored(SettingsPath(), "CL data").empty());

    for (unsigned int account : {kAccountA, kAccountB, kAccountC})
        ManagerEvent(Protocols::ProtocolsManagerEvent::AccountRemoved, account);
    Flush();
    EXPECT_TRUE(Stored(SettingsPath(), "CL data").empty());
    model.reset();  // the last save on the way out keeps it so
    EXPECT_TRUE(Stored(SettingsPath(), "CL data").empty());
}

TEST_F(CacheTest, AnAccountWithNothingCachedStartsEmpty) {
    manager.AddAccount(kAccountD, "dave", "a");
    ManagerEvent(AccountAdded, kAccountD);
    CYolArray<CL::CLItemInfo> items;
    EXPECT_TRUE(model->GetAccountItems(kAccountD, items));
    EXPECT_EQ(items.Count(), 0);
    EXPECT_FALSE(model->LoadAccountList(kAccountD));
}

TEST_F(CacheTest, StoredMetaRecordBecomesAMetaContactThatResolvesAndIsWrittenBackByteForByte) {
    Bytes stored = Concat({::Hex(kGoldenRecordHex), ::Hex(kMarkerHex), ::Hex("79 0D 0A")});
    model->ParseMetaList(stored.data(), stored.size());
    unsigned int meta = model->FindItemByKey(W("|3"));
    ASSERT_NE(meta, 0u);
    unsigned int y = model->GetParentId(meta);
    EXPECT_EQ(Text(y, "CL Alias"), "y");
    EXPECT_EQ(Text(meta, "CL Alias"), "x");
    EXPECT_TRUE(Subs(meta).empty());
    Events();

    manager.AddAccount(kAccountD, "dave", "a");
    ManagerEvent(AccountAdded, kAccountD);
    unsigned int contact = Contact(kAccountD, 0, "1", 2);
    EXPECT_EQ(model->GetMetaContactOf(contact), meta);
    EXPECT_EQ(Events(), (std::vector<std::string>{"ContactAdded " + Hex(contact) + " 0:2",
                                                  "MetaContactAdded " + Hex(meta) + " " + Hex(y) + ":2"}));

    Flush();
    EXPECT_EQ(Stored(SettingsPath(), "MetaCL data"), stored);
}

// bob's two contacts joined, then one split off into a meta contact of its
// own that the user renamed: the next run shows both as they were left.
TEST_F(CacheTest, AMetaContactSplitOffAndRenamedComesBackAfterARestart) {
    const unsigned int a = Contact(kAccountA, Group(kAccountA, "Friends"), "1", 2, "Bob");
    const unsigned int b = Contact(kAccountB, Group(kAccountB, "Friends"), "2", 0, "Bob");
    model->MoveContactToMetaContact(b, model->GetMetaContactOf(a));
    model->MoveContactToMetaContact(a, 0);
    Flush();
    model->RenameMetaContact(model->GetMetaContactOf(a), W("Robert"));
    Flush();
    const Bytes saved = Stored(SettingsPath(), "MetaCL data");

    model.reset();
    model = std::make_unique<CL::CContactListImpl>(&services);
    recorder.Subscribe(services);
    services.BroadcastStarted();
    Events();
    model->ParseMetaList(saved.data(), saved.size());
    for (unsigned int account : {kAccountA, kAccountB})
        ManagerEvent(AccountAdded, account);
    for (const auto& [key, name, login] : {std::tuple{"|1", "Bob", "2"}, std::tuple{"|2", "Robert", "1"}}) {
        SCOPED_TRACE(key);
        const unsigned int meta = model->FindItemByKey(W(key));
        ASSERT_NE(meta, 0u);
        EXPECT_EQ(Text(meta, "CL Alias"), name);
        EXPECT_EQ(Text(model->GetParentId(meta), "CL Alias"), "Friends");
        const std::vector<unsigned int> subs = Subs(meta);
        ASSERT_EQ(subs.size(), 1u);
        EXPECT_EQ(Text(subs[0], "SrvLogName"), login);
    }
}

TEST_F(ModelTest, AnEmptyModelWritesTheMarkerAloneAndLeavesTheStoredListAsItWas) {
    const unsigned char kept[] = {1, 2, 3};
    unsigned long size = sizeof kept;
    database->SetData(ContactListGuid, W("CL data"), kept, size);
    model->SaveAccountLists();
    EXPECT_EQ(Stored(SettingsPath(), "MetaCL data"), ::Hex(kMarkerHex));
    EXPECT_EQ(Stored(SettingsPath(), "CL data"), (Bytes{1, 2, 3}));
}

class OpenedGroupsTest : public ModelTest {
protected:
    void BeforeModel() override { database->SetString(ContactListGuid, W("Metagroup data"), W("y\t1\n")); }
};

TEST_F(OpenedGroupsTest, ExpandedMetaGroupsAreKeptBesideTheMetaList) {
    Bytes stored = Concat({::Hex(kMarkerHex), ::Hex("79 0D 0A 7A 0D 0A")});
    model->ParseMetaList(stored.data(), stored.size());
    CYolArray<unsigned int> groups;
    model->GetGroupIds(0, groups);
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_TRUE(model->IsGroupOpened(groups[0]));
    EXPECT_FALSE(model->IsGroupOpened(groups[1]));

    model->SetGroupOpened(0, true);
    model->SetGroupOpened(groups[1], false);
    Flush();
    Database::CYolDatabaseImpl file(nullptr, W(SettingsPath()));
    CYolString text;
    ASSERT_TRUE(file.GetString(ContactListGuid, W("Metagroup data"), text));
    EXPECT_EQ(text.ToUtf8(), "\t1\ny\t1\nz\t0\n");
}

TEST_F(CacheTest, AClearAskedForBeforeAMetaListArrivesNeverWipesTheList) {
    unsigned int old = model->AddMetaGroup(W("Old"), 0, false);
    // Keep the model's thread busy inside a request, without its lock, until
    // the list has been parsed on this thread.
    unsigned int outside = Contact(kAccountA, 0, "1");
    unsigned int group = Group(kAccountA, "G");
    std::mutex mutex;
    std::condition_variable wake;
    bool busy = false, release = false;
    manager.onGetContactStatus = [&] {
        std::unique_lock<std::mutex> guard(mutex);
        busy = true;
        wake.notify_all();
        wake.wait(guard, [&] { return release; });
    };
    model->MoveContact(outside, group);
    {
        std::unique_lock<std::mutex> guard(mutex);
        wake.wait(guard, [&] { return busy; });
    }
    model->PostClearMetaContacts();
    Bytes stored = Concat({::Hex(kGoldenRecordHex), ::Hex(kMarkerHex), ::Hex("79 0D 0A")});
    model->ParseMetaList(stored.data(), stored.size());
    {
        std::lock_guard<std::mutex> guard(mutex);
        release = true;
    }
    wake.notify_all();
    Flush();
    manager.onGetContactStatus = nullptr;

    EXPECT_NE(model->FindItemByKey(W("|3")), 0u);
    CYolArray<unsigned int> groups;
    model->GetGroupIds(0, groups);
    for (unsigned int id : groups)
        EXPECT_NE(id, old);
}

}  // namespace
}  // namespace ClTest
