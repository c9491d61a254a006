/*
 * Builds a fresh model for each test on a services manager of the fixture's own. SetUp opens the
 * database, registers the fake as the protocols service with five of its event ids, and adds three
 * accounts. It then creates the model, gives it the recording store, attaches the recorder and
 * broadcasts start. Tests drive the model directly or through ManagerEvent, then read the outcome
 * with Events, which flushes the model's and the recorder's queues before taking the recorded
 * lines. AccountsTest goes further by announcing each account, so its tests start with all three
 * known and the recorder and store empty.
 */
#pragma once
// What the contact-list model's tests share: a protocols manager that knows
// a few accounts and records what the model asks of it, a server store that
// records the changes it is told, a subscriber that records every
// ContactListEvent in a readable line, and a fixture that puts the model on
// a services manager of its own with a settings file in a temporary folder.

#include "CContactListImpl.h"
#include "ClFakeProtocolsManager.h"
#include "CProtocolsManager.h"
#include "CServicesManagerImpl.h"
#include "CYolDatabaseImpl.h"
#include "ContactListEvents.h"
#include "ProtocolsManagerEvents.h"
#include "TestSupport.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ClTest {

using Services::CEventArg;
using Services::CEventArg_Data;
using Protocols::ContactStatusInfo;
using Protocols::MessageInfo;
using StatusPair = CYolPair<unsigned int, ContactStatusInfo>;

// Sets only the status field; every other field of ContactStatusInfo keeps its default.
inline ContactStatusInfo Status(unsigned int value) {
    ContactStatusInfo status;
    status.status = value;
    return status;
}

// ------------------------------------------------------------------ server store

class RecordingStore final : public CL::MServerStoreLink {
public:
    // Read on every IsEnabled call, so a test may change it between calls.
    bool enabled = true;
    std::vector<std::string> calls;  // touched under the model's lock only

    bool IsEnabled() override { return enabled; }
    void BeginBatch() override { calls.push_back("BeginBatch"); }
    // The requester is written in hexadecimal, like the ids in EventRecorder's lines, while the
    // other records below write their numbers in decimal.
    int EndBatch(unsigned int requester) override {
        calls.push_back("EndBatch " + Hex(requester));
        return 1;
    }
    int GroupAdded(unsigned int, const CYolString& name, const CYolString& after) override {
        return Add("GroupAdded " + name.ToUtf8() + " after=" + after.ToUtf8());
    }
    int GroupRenamed(unsigned int, const CYolString& oldName, const CYolString& newName) override {
        return Add("GroupRenamed " + oldName.ToUtf8() + " " + newName.ToUtf8());
    }
    int GroupDeleted(unsigned int, const CYolString& name) override { return Add("GroupDeleted " + name.ToUtf8()); }
    int MetaAdded(unsigned int, unsigned int number, const CYolString& group, const CYolString& name) override {
        return Add("MetaAdded " + std::to_string(number) + " " + group.ToUtf8() + " " + name.ToUtf8());
    }
    int MetaRenamed(unsigned int, unsigned int number, const CYolString& name) override {
        return Add("MetaRenamed " + std::to_string(number) + " " + name.ToUtf8());
    }
    int MetaMoved(unsigned int, unsigned int number, const CYolString& group) override {
        return Add("MetaMoved " + std::to_string(number) + " " + group.ToUtf8());
    }
    int MetaDeleted(unsigned int, unsigned int number) override { return Add("MetaDeleted " + std::to_string(number)); }
    // One line per call, e.g. number 3 into group "Work" at position 0 gives "SubAdded 3 Work 0
    // <login> <key>".
    int SubAdded(unsigned int, unsigned int number, const CYolString& group, unsigned int position,
                 const CYolString& login, const CYolString& key) override {
        return Add("SubAdded " + std::to_string(number) + " " + group.ToUtf8() + " " + std::to_string(position) + " " +
                   login.ToUtf8() + " " + key.ToUtf8());
    }
    int SubMoved(unsigned int, unsigned int number, unsigned int from, unsigned int to, const CYolString& login,
                 const CYolString& key) override {
        return Add("SubMoved " + std::to_string(number) + " " + std::to_string(from) + " " + std::to_string(to) + " " +
                   login.ToUtf8() + " " + key.ToUtf8());
    }
    int SubDeleted(unsigned int, unsigned int number, unsigned int position, const CYolString& login,
                   const CYolString& key) override {
        return Add("SubDeleted " + std::to_string(number) + " " + std::to_string(position) + " " + login.ToUtf8() +
                   " " + key.ToUtf8());
    }

private:
    // Shared tail of the change records: it stores the line and answers 1, the same answer
    // EndBatch gives.
    int Add(std::string line) {
        calls.push_back(std::move(line));
        return 1;
    }
};

// -------------------------------------------------------------------- subscriber

// Records every ContactListEvent as one line: the event's name, its first
// argument in hexadecimal, then its second argument ("-" when missing):
//   "ContactAdded 80000001 1:2"   (group 1, status 2)
//   "ContactRemoved 80000001 -"
class EventRecorder final : public Services::CEventsClient {
public:
    // Called on the recorder's thread while it handles an event, before the
    // event is recorded; synchronous events wait for it.
    std::function<void(int event, unsigned int id)> onEvent;
    // The entries handed to FillStatusList.
    std::vector<Protocols::StatusInfo> statusList;

    // The key must come from RegisterEventsClient before Subscribe runs, since every subscription
    // is made under it.
    void Attach(Services::CServicesManager& services) {
        key = services.RegisterEventsClient(this, CYolString(u"Recorder"));
        Subscribe(services);
    }
    // Again, to the broadcasts of a model made anew.
    void Subscribe(Services::CServicesManager& services) {
        // Each event's slot in the map is overwritten, so subscribing again after a model is
        // rebuilt still keeps one key per event.
        for (int event = CL::ContactListEvent::First; event <= CL::ContactListEvent::Last; ++event)
            subscriptions[event] = services.Subscribe(ContactListGuid, event, key);
    }
    void Unsubscribe(Services::CServicesManager& services, int event) { services.Unsubscribe(subscriptions[event]); }
    void Subscribe(Services::CServicesManager& services, int event) {
        subscriptions[event] = services.Subscribe(ContactListGuid, event, key);
    }
    unsigned int Key() const { return key; }

    // Swapping under the lock hands back everything recorded so far and leaves the list empty; a
    // line pushed concurrently lands in the next Take.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    // Any other channel, or an event number outside First..Last, is ignored with 0 and neither
    // calls onEvent nor records a line.
    int OnEvent(const YOL_GUID& channel, int event, CEventArg* arg, CEventArg* extra) override {
        if (channel != ContactListGuid || event < CL::ContactListEvent::First || event > CL::ContactListEvent::Last)
            return 0;
        // For this event the first argument is a pointer to the array being filled, not an id, so
        // the configured entries are appended to it before anything is recorded.
        if (event == CL::ContactListEvent::FillStatusList) {
            auto* list = static_cast<CEventArg_Data<CYolArray<Protocols::StatusInfo>*>*>(arg)->data;
            for (const Protocols::StatusInfo& info : statusList)
                list->Add(info);
        }
        // The id handed to onEvent is 0 when there is no first argument or the event is
        // FillStatusList.
        unsigned int id = arg != nullptr && event != CL::ContactListEvent::FillStatusList
                              ? static_cast<CEventArg_Data<unsigned int>*>(arg)->data
                              : 0;
        if (onEvent)
            onEvent(event, id);
        std::string line = Name(event);
        // Without an id field, FillStatusList with no second argument records as "FillStatusList
        // -".
        if (arg != nullptr && event != CL::ContactListEvent::FillStatusList)
            line += " " + Hex(id);
        line += " " + Second(event, extra);
        // Only the push is locked, so onEvent runs outside the lock, and Take on the test thread
        // can interleave with handling.
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(line);
        return 0;
    }

    // Positions in the table are the event numbers, e.g. 8 gives "ContactAdded"; OnEvent calls
    // this only after bounding the event by First and Last.
    static std::string Name(int event) {
        static const char* const names[] = {
            "",
            "ContactListReady",
            "FillStatusList",
            "UpdateBegin",
            "UpdateEnd",
            "GroupAdded",
            "GroupRemoved",
            "GroupChanged",
            "ContactAdded",
            "ContactRemoved",
            "ContactStatusChanged",
            "ContactChanged",
            "MessageReceived",
            "MessageAcknowledged",
            "ContactTyping",
            "MetaGroupAdded",
            "MetaGroupChanged",
            "MetaGroupRemoved",
            "MetaContactAdded",
            "MetaContactRemoved",
            "MetaContactStatusChanged",
            "MetaContactChanged",
            "MessageNotSent",
        };
        return names[event];
    }

private:
    // Formats the second argument by the type each event carries. For example, a MessageReceived
    // whose meta id is 0x80000001 and whose text is "hi" gives "80000001:hi". Events not listed
    // are read as an unsigned int and written in hexadecimal.
    static std::string Second(int event, CEventArg* extra) {
        using namespace CL::ContactListEvent;
        if (extra == nullptr)
            return "-";
        switch (event) {
            case ContactAdded:
            case MetaContactAdded: {
                const StatusPair& pair = static_cast<CEventArg_Data<StatusPair>*>(extra)->data;
                return Hex(pair.first) + ":" + std::to_string(pair.second.status);
            }
            case ContactStatusChanged:
            case MetaContactStatusChanged:
                return std::to_string(static_cast<CEventArg_Data<ContactStatusInfo>*>(extra)->data.status);
            case MessageReceived:
            case MessageNotSent: {
                const MessageInfo& message = static_cast<CEventArg_Data<MessageInfo>*>(extra)->data;
                return Hex(message.metaContactId) + ":" + message.text.ToUtf8();
            }
            case ContactTyping:
                return static_cast<CEventArg_Data<bool>*>(extra)->data ? "true" : "false";
            default:
                return Hex(static_cast<CEventArg_Data<unsigned int>*>(extra)->data);
        }
    }

    // Zero until Attach registers the recorder.
    unsigned int key = 0;
    std::map<int, unsigned int> subscriptions;  // event -> subscription key
    std::mutex mutex;
    std::vector<std::string> lines;
};

// ------------------------------------------------------------------------ fixture

inline constexpr unsigned int kAccountA = 0x10000001;
inline constexpr unsigned int kAccountB = 0x10000002;
inline constexpr unsigned int kAccountC = 0x10000003;

class ModelTest : public TempFolderTest {
protected:
    void SetUp() override {
        // The settings file sits in the test's temporary folder, and the database is made before
        // the model on the same services manager.
        database = std::make_unique<Database::CYolDatabaseImpl>(&services, W(SettingsPath()));
        // The fake is registered under the protocols-manager guid through its CProtocolsManager
        // base.
        services.RegisterService(ProtocolsManagerGuid, static_cast<Protocols::CProtocolsManager*>(&manager));
        // Only these five event ids are registered; ManagerEvent looks each one up here by its
        // number.
        for (int event : {1, 3, 4, 6, 7})
            managerEvents[event] = services.RegisterEvent(ProtocolsManagerGuid, event);
        manager.AddAccount(kAccountA, "alice", "Ruv1");
        manager.AddAccount(kAccountB, "bob", "Ruv2");
        manager.AddAccount(kAccountC, "carol", "Ruv3");
        // Runs with the three accounts already in the fake but before the model exists.
        BeforeModel();
        model = std::make_unique<CL::CContactListImpl>(&services);
        model->SetServerStore(&store);
        recorder.Attach(services);
        // After the start broadcast is flushed, its events are taken and dropped, so a test's
        // Events holds only what the test caused.
        services.BroadcastStarted();
        Flush();
        recorder.Take();
    }

    // The model is destroyed before the queues stop.
    void TearDown() override {
        model.reset();
        services.StopAllQueues();
    }

    // Between the database and the model (tests that preload settings).
    virtual void BeforeModel() {}

    std::string SettingsPath() const { return PathOf("settings.yol"); }

    // Waits until the model's queue has carried out everything posted so
    // far (including what those requests posted in turn) and the recorder
    // has seen every broadcast that came of it.
    void Flush() {
        // Each synchronous send returns only after the model has handled everything queued before
        // it. Three rounds therefore also cover requests posted by requests, up to two levels
        // deep; the last send then does the same for the recorder's queue.
        for (int round = 0; round < 3; ++round)
            services.SendEvent(model->GetEventsClientId(), ContactListGuid, 0, nullptr, nullptr, true);
        services.SendEvent(recorder.Key(), ServicesManagerGuid, 0, nullptr, nullptr, true);
    }

    std::vector<std::string> Events() {
        Flush();
        return recorder.Take();
    }

    // A protocols-manager broadcast as the manager sends it: AccountRemoved
    // waits, the others are posted. `second`: the unsigned int second
    // argument, 0 for none.
    void ManagerEvent(int event, unsigned int account, unsigned int second = 0) {
        // Only AccountRemoved is sent waiting; the others are posted, and Flush below brings their
        // effects in before returning.
        bool wait = event == Protocols::ProtocolsManagerEvent::AccountRemoved;
        // A second argument of 0 is sent as no second argument at all.
        CEventArg* extra = second != 0 ? new CEventArg_Data<unsigned int>(second) : nullptr;
        services.BroadcastEvent(managerEvents[event], new CEventArg_Data<unsigned int>(account), extra, wait);
        Flush();
    }

    // The name is set before NotifyGroupAdded runs.
    unsigned int Group(unsigned int account, const std::string& name) {
        unsigned int id = model->AddGroup(account);
        model->SetItemString(id, W("SrvLogName"), W(name));
        model->NotifyGroupAdded(id);
        return id;
    }

    // With no alias given, "CL Alias" is set to the login.
    unsigned int Contact(unsigned int account, unsigned int group, const std::string& login, unsigned int status = 0,
                         const std::string& alias = "") {
        unsigned int id = model->AddContact(account, group);
        model->SetItemString(id, W("SrvLogName"), W(login));
        model->SetItemString(id, W("CL Alias"), W(alias.empty() ? login : alias));
        // The status given here is the one the contact is announced with.
        model->NotifyContactAdded(id, Status(status));
        return id;
    }

    // Reads one named string of an item and returns it as UTF-8.
    std::string Text(unsigned int id, const char* name) {
        CYolString out;
        model->GetItemString(id, W(name), out);
        return out.ToUtf8();
    }

    // Only the status field of the meta contact's status info is returned.
    unsigned int Merged(unsigned int metaId) {
        ContactStatusInfo out;
        return model->GetItemStatus(out, metaId).status;
    }

    // Copies the meta contact's sub-contact ids, in the order GetMetaSubContacts gives them, into
    // a vector for comparison.
    std::vector<unsigned int> Subs(unsigned int metaId) {
        CYolArray<unsigned int> ids;
        model->GetMetaSubContacts(metaId, ids);
        return std::vector<unsigned int>(ids.begin(), ids.end());
    }

    Services::CServicesManagerImpl services;
    std::unique_ptr<Database::CYolDatabaseImpl> database;
    FakeProtocolsManager manager;
    RecordingStore store;
    EventRecorder recorder;
    std::map<int, unsigned int> managerEvents;
    std::unique_ptr<CL::CContactListImpl> model;
};

// A fixture whose three accounts are already known to the model.
class AccountsTest : public ModelTest {
protected:
    // Each account is announced as the manager would and flushed one by one. The recorder and
    // store are then emptied, though the fake manager's own call list is left as it is.
    void SetUp() override {
        ModelTest::SetUp();
        for (unsigned int account : {kAccountA, kAccountB, kAccountC})
            ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, account);
        recorder.Take();
        store.calls.clear();
    }
};

}  // namespace ClTest
