#pragma once
// What the session targets share: one account of a plug-in, wired to the
// real contact-list model and settings held in memory (a settings file
// synced to disk held a target to tens of inputs a second), driven on the
// fuzzer's own thread (an inline services manager in place of the queue
// threads) over a recording sockets service, from its first connect on.
//
// A session input is a run of steps, each a kind byte and an argument byte:
//   kind % 8 in 0..2  the next `argument` bytes arrive on the account's
//                     newest socket as one read;
//   kind % 8 == 3     the same on its oldest live socket: the server's
//                     connection while a transfer's socket is newer;
//   kind % 8 == 4     the result of a send comes back: on the newest socket
//                     for an even argument, on the oldest live one for an
//                     odd one; success for an argument below 2, else the
//                     error -(argument / 2);
//   kind % 8 == 5     a client action the argument chooses: accept or
//                     refuse the newest file offer, send a message to or
//                     offer a file to a contact the argument picks;
//   kind % 8 == 6     the clock moves on `argument` seconds (a reconnection
//                     wait may come due), then one of the timers the account
//                     asked for comes due;
//   kind % 8 == 7     the newest socket closes (its argument is the code).
// Every connect the account asks for succeeds at once, so a redirect or a
// second server is reached without a step of its own. The process runs on a
// manual clock, which only the timer steps move.

#include "CContactListImpl.h"
#include "CEventArg.h"
#include "CEventArgFactoryImpl.h"
#include "CEventsClient.h"
#include "CYolClock.h"
#include "FuzzSupport.h"
#include "InlineServicesManager.h"
#include "MemoryDatabase.h"
#include "NullProtocolsManager.h"
#include "ProtocolsManagerEvents.h"
#include "RecordingSockets.h"
#include "YolGuids.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

struct SessionStep {
    enum Kind { Data, ServerData, SendResult, Action, Timer, Close };
    Kind kind = Data;
    uint8_t argument = 0;
    std::string_view bytes;  // Data, ServerData
};

// The steps of an input, in order.
class SessionSteps {
public:
    explicit SessionSteps(std::string_view input) : rest(input) {}
    bool Next(SessionStep& step)
    {
        if (rest.size() < 2)
            return false;
        const uint8_t kind = static_cast<uint8_t>(rest[0]) % 8;
        step.argument = static_cast<uint8_t>(rest[1]);
        rest.remove_prefix(2);
        step.bytes = {};
        step.kind = kind < 3 ? SessionStep::Data
                    : kind == 3 ? SessionStep::ServerData
                    : kind == 4 ? SessionStep::SendResult
                    : kind == 5 ? SessionStep::Action
                    : kind == 6 ? SessionStep::Timer
                                : SessionStep::Close;
        if (step.kind == SessionStep::Data || step.kind == SessionStep::ServerData) {
            step.bytes = rest.substr(0, step.argument);
            rest.remove_prefix(step.bytes.size());
        }
        return true;
    }

private:
    std::string_view rest;
};

// The protocols manager's side: the account's string and number settings,
// the timers it keeps asking for and the file transfers it reports.
class SessionManager final : public YolTest::NullProtocolsManager, public Services::CEventsClient {
public:
    int OnEvent(const YOL_GUID&, int event, Services::CEventArg*, Services::CEventArg* extra) override
    {
        namespace E = Protocols::AccountEvent;
        if (extra == nullptr)
            return 1;
        if (event == E::SetTimer)
            timers.push_back(Data<Protocols::TimerRequest>(extra));
        else if (event == E::KillTimer)
            Forget(Data<Protocols::TimerInfo>(extra));
        else if (event == E::FileTransferProgress)
            transfers.push_back(Data<Protocols::FTProgress>(extra));
        return 1;
    }

    bool GetAccountString(unsigned int, const CYolString& key, CYolString& value, bool) override
    {
        const auto it = strings.find(key.ToUtf8());
        if (it == strings.end())
            return false;
        value = CYolString::FromUtf8(it->second);
        return true;
    }
    bool GetAccountDword(unsigned int, const CYolString& key, unsigned int& value) override
    {
        const auto it = numbers.find(key.ToUtf8());
        if (it == numbers.end())
            return false;
        value = it->second;
        return true;
    }
    bool GetAccountByte(unsigned int, const CYolString& key, unsigned char& value) override
    {
        const auto it = numbers.find(key.ToUtf8());
        if (it == numbers.end())
            return false;
        value = static_cast<unsigned char>(it->second);
        return true;
    }
    bool SetAccountString(unsigned int, const CYolString& key, const CYolString& value, bool) override
    {
        strings[key.ToUtf8()] = value.ToUtf8();
        return true;
    }
    bool SetAccountDword(unsigned int, const CYolString& key, const unsigned int& value) override
    {
        numbers[key.ToUtf8()] = value;
        return true;
    }
    int GetAccountCount() override { return 1; }
    unsigned int GetAccountId(unsigned int index) override { return index == 0 ? accountId : 0; }
    void GetAccountLogin(CYolString& out, unsigned int account, bool) override
    {
        out = account == accountId ? CYolString::FromUtf8(strings["SrvLogName"]) : CYolString();
    }

    // The timer that `choice` picks among those still asked for, taken.
    bool TakeTimer(uint8_t choice, Protocols::TimerRequest& out)
    {
        if (timers.empty())
            return false;
        const size_t at = choice % timers.size();
        out = timers[at];
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }

    unsigned int accountId = 0;
    std::map<std::string, std::string> strings;
    std::map<std::string, unsigned int> numbers;
    std::vector<Protocols::TimerRequest> timers;
    std::vector<Protocols::FTProgress> transfers;

private:
    template <typename T>
    static const T& Data(Services::CEventArg* arg)
    {
        return static_cast<Services::CEventArg_Data<T>*>(arg)->data;
    }
    void Forget(const Protocols::TimerInfo& info)
    {
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->info == info) {
                timers.erase(it);
                return;
            }
    }
};

// What the inputs of a process share, made once: the services, the
// contact-list model, the settings, the recording sockets and the manager's
// side. Making and tearing these down for every input cost more than many
// sessions; Reset puts back what one input's account left in them.
class SessionWorld {
public:
    static constexpr unsigned int kAccountId = 0x20000001;

    explicit SessionWorld(const char* folderName)
        : folder(ScratchFolder(folderName))
    {
        services.RegisterService(DatabaseGuid, static_cast<Database::CYolDatabase*>(&database));
        services.RegisterService(Protocols::EventArgFactoryGuid, static_cast<Protocols::CEventArgFactory*>(&factory));
        services.RegisterService(SocketsManagerGuid, static_cast<Sockets::CSocketsManager*>(&sockets));
        services.RegisterService(ProtocolsManagerGuid, static_cast<Protocols::CProtocolsManager*>(&manager));
        // The broadcasts the contact-list model listens to.
        for (int event : {1, 3, 4, 6})
            services.RegisterEvent(ProtocolsManagerGuid, event);
        manager.accountId = kAccountId;
        managerKey = services.RegisterEventsClient(&manager, CYolString(u"Protocols manager"));
        contactList = std::make_unique<CL::CContactListImpl>(&services);
        services.BroadcastStarted();
    }
    ~SessionWorld()
    {
        contactList.reset();
        services.StopAllQueues();
        EmptyFolder(folder, "offered.bin");
    }
    SessionWorld(const SessionWorld&) = delete;
    SessionWorld& operator=(const SessionWorld&) = delete;

    // The world of this process. Every so many inputs it is made afresh, so
    // what the model only counts up (its item ids) cannot run out in a long
    // run.
    static SessionWorld& Next(const char* folderName)
    {
        static std::unique_ptr<SessionWorld> world;
        static unsigned int served = 0;
        if (world == nullptr || ++served % 100000 == 0)
            world = nullptr, world = std::make_unique<SessionWorld>(folderName);
        return *world;
    }

    // Tells the model of the account, which then keeps its items.
    void AccountAdded() { Announce(Protocols::ProtocolsManagerEvent::AccountAdded); }
    // After the account is gone: its items, settings, timers, transfers and
    // sockets go, so the next input starts where this one did.
    void Reset(bool received)
    {
        // The final save a closing model makes, with the list the session
        // left, as when the model went with every input.
        contactList->SaveAccountLists();
        Announce(Protocols::ProtocolsManagerEvent::AccountRemoved);
        contactList->RemoveAccountTempContacts(kAccountId);
        // The meta contacts the account's contacts were filed into outlive
        // it: left, they pile up over a run, so the model grows (and slows)
        // input by input and each input meets what earlier ones left.
        contactList->PostClearMetaContacts();
        services.Drain();
        database.Clear();
        manager.strings.clear();
        manager.numbers.clear();
        manager.timers.clear();
        manager.transfers.clear();
        {
            std::lock_guard guard(sockets.lock);
            sockets.connects.clear();
            sockets.live.clear();
            // A fresh queue of reads: the old one's blocks go with it, so
            // no input ends holding more of the heap than it found (the
            // fuzzer rescans the whole heap for leaks after such an input).
            std::deque<std::string>().swap(sockets.chunks);
            sockets.sent.clear();
        }
        if (received)
            EmptyFolder(folder, "offered.bin");
    }

    const std::string folder;
    YolTest::InlineServicesManager services;
    Protocols::CEventArgFactoryImpl factory;
    YolTest::RecordingSockets sockets;
    SessionManager manager;
    MemoryDatabase database;
    std::unique_ptr<CL::CContactListImpl> contactList;
    unsigned int managerKey = 0;

private:
    void Announce(int event)
    {
        services.SendEvent(contactList->GetEventsClientId(), ProtocolsManagerGuid, event,
                           new Services::CEventArg_Data<unsigned int>(kAccountId), nullptr, true);
    }
};

// One account of type Account, made by `make(services, accountId,
// managerKey)`, in the process's world (SessionWorld), for one input.
template <typename Account>
class AccountSessionRig {
public:
    static constexpr unsigned int kAccountId = SessionWorld::kAccountId;

    template <typename Make>
    AccountSessionRig(const char* folderName, Make make)
        : world((Clock(), SessionWorld::Next(folderName))),
          folder(world.folder),
          services(world.services),
          sockets(world.sockets),
          manager(world.manager),
          contactList(world.contactList)
    {
        account = make(services, kAccountId, world.managerKey);
        // The model keeps items only for accounts the manager announced.
        world.AccountAdded();
    }
    ~AccountSessionRig()
    {
        if (initialised)
            Command(Protocols::AccountCommand::Shutdown);
        account->Destroy();
        world.Reset(received);
    }
    AccountSessionRig(const AccountSessionRig&) = delete;
    AccountSessionRig& operator=(const AccountSessionRig&) = delete;

    int Command(int event, Services::CEventArg* first = nullptr, Services::CEventArg* second = nullptr)
    {
        const int result = services.SendEvent(account->GetClientId(), ProtocolsManagerGuid, event, first, second, true);
        AnswerConnects();
        return result;
    }
    // Init and a status that starts the connection.
    void Start(Protocols::Status status)
    {
        initialised = true;
        Command(Protocols::AccountCommand::Init);
        Command(Protocols::AccountCommand::SetStatus, new Services::CEventArg_Data<Protocols::Status>(status));
    }

    // Runs the input's steps; `peer` is the login a message or a file goes
    // to while the account has no contact of its own.
    void Run(std::string_view input, std::string_view peer)
    {
        SessionSteps steps(input);
        SessionStep step;
        while (steps.Next(step)) {
            switch (step.kind) {
            case SessionStep::Data:
                Receive(step.bytes);
                break;
            case SessionStep::ServerData:
                Receive(step.bytes, OldestLive());
                break;
            case SessionStep::SendResult:
                SocketEvent(step.argument % 2 == 0 ? Newest() : OldestLive(), Sockets::SocketEvent::SendError,
                            -(step.argument / 2));
                break;
            case SessionStep::Action:
                Act(step.argument, peer);
                break;
            case SessionStep::Timer: {
                services.AsHandler([&step] { Clock().Advance(uint64_t{step.argument} * 1000); });
                Protocols::TimerRequest request;
                if (manager.TakeTimer(step.argument, request))
                    services.SendEvent(account->GetClientId(), Protocols::TimerServiceGuid,
                                       Protocols::TimerEvent::Fire,
                                       new Services::CEventArg_Data<Protocols::TimerRequest>(request), nullptr, true);
                break;
            }
            case SessionStep::Close:
                SocketEvent(Newest(), Sockets::SocketEvent::Closed, step.argument);
                break;
            }
            AnswerConnects();
            Trace();
        }
    }
    // Bytes arriving on the newest socket as one read.
    void Receive(std::string_view bytes) { Receive(bytes, Newest()); }
    void Receive(std::string_view bytes, Sockets::CYolSocket* socket)
    {
        sockets.Queue(std::string(bytes));
        SocketEvent(socket, Sockets::SocketEvent::DataAvailable, static_cast<int>(bytes.size()));
        AnswerConnects();
    }

    // The contact `choice` picks among the account's in the contact list;
    // with none, a temporary contact of `login`.
    unsigned int PickContact(uint8_t choice, std::string_view login)
    {
        CYolArray<CL::CLItemInfo> rows;
        contactList->GetAccountItems(kAccountId, rows);
        std::vector<unsigned int> contacts;
        for (const CL::CLItemInfo& row : rows)
            if (row.itemId != 0)
                contacts.push_back(row.itemId);
        if (contacts.empty())
            return contactList->FindOrAddTempContact(kAccountId, CYolString::FromUtf8(std::string(login)));
        return contacts[choice % contacts.size()];
    }
    // Sends `text` to the contact.
    void SendMessageTo(unsigned int contact, const char16_t* text, unsigned int messageId)
    {
        Protocols::MessageInfo message;
        message.contactId = contact;
        message.messageId = messageId;
        message.text = CYolString(text);
        Command(Protocols::AccountCommand::SendMessage, new Services::CEventArg_Data<Protocols::MessageInfo>(message));
    }
    // Accepts, or refuses, the file the newest report of an incoming transfer
    // names.
    void AnswerOffer(bool accept)
    {
        for (auto it = manager.transfers.rbegin(); it != manager.transfers.rend(); ++it) {
            if (it->outgoing != 0)
                continue;
            const unsigned int contact = it->contactId;
            const CYolString name = it->fileName;
            received = received || accept;
            if (accept)
                Command(Protocols::AccountCommand::AcceptFile, new Services::CEventArg_Data<unsigned int>(contact),
                        new Services::CEventArg_Data<Protocols::StringPair>(
                            Protocols::StringPair(name, CYolString::FromUtf8(folder + "/received.bin"))));
            else
                Command(Protocols::AccountCommand::RefuseFile, new Services::CEventArg_Data<unsigned int>(contact),
                        new Services::CEventArg_Data<CYolString>(name));
            return;
        }
    }
    // Offers the contact a small file.
    void OfferFile(unsigned int contact)
    {
        const std::string path = folder + "/offered.bin";
        static const bool made = [&path] {
            FILE* out = std::fopen(path.c_str(), "wb");
            if (out == nullptr)
                std::abort();
            std::fwrite(std::string(3000, 'x').data(), 1, 3000, out);
            std::fclose(out);
            return true;
        }();
        (void)made;
        Command(Protocols::AccountCommand::SendFile, new Services::CEventArg_Data<unsigned int>(contact),
                new Services::CEventArg_Data<CYolString>(CYolString::FromUtf8(path)));
    }

    std::string TakeSent() { return sockets.TakeSent(); }

    SessionWorld& world;
    const std::string& folder;
    YolTest::InlineServicesManager& services;
    YolTest::RecordingSockets& sockets;
    SessionManager& manager;
    const std::unique_ptr<CL::CContactListImpl>& contactList;
    Account* account = nullptr;

private:
    static CYolManualClock& Clock()
    {
        static CYolManualClock clock{1000, 1700000000};
        static CYolClock* const previous = CYolClock::Install(&clock);
        (void)previous;
        return clock;
    }
    void Act(uint8_t action, std::string_view peer)
    {
        switch (action % 4) {
        case 0: AnswerOffer(true); break;
        case 1: AnswerOffer(false); break;
        case 2: SendMessageTo(PickContact(action / 4, peer), u"hello", action); break;
        default: OfferFile(PickContact(action / 4, peer)); break;
        }
    }
    // With YOL_FUZZ_TRACE set, what the account sent after each step goes
    // to the standard error: the way to see the ids a seed must answer.
    void Trace()
    {
        static const bool wanted = std::getenv("YOL_FUZZ_TRACE") != nullptr;
        if (!wanted)
            return;
        const std::string sent = sockets.TakeSent();
        if (sent.empty())
            return;
        std::string shown;
        for (const char c : sent) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            shown += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, c) : std::string(escaped);
        }
        std::fprintf(stderr, "sent: %s\n", shown.c_str());
    }
    Sockets::CYolSocket* Newest()
    {
        return sockets.connects.empty() ? nullptr : sockets.connects.back().socket;
    }
    // The first socket connected that is not destroyed yet (the newest
    // when none is left).
    Sockets::CYolSocket* OldestLive()
    {
        {
            std::lock_guard guard(sockets.lock);
            for (const auto& connect : sockets.connects)
                if (sockets.live.count(connect.socket) != 0)
                    return connect.socket;
        }
        return Newest();
    }
    void SocketEvent(Sockets::CYolSocket* socket, int event, int value)
    {
        services.SendEvent(account->GetClientId(), SocketsManagerGuid, event,
                           new Services::CEventArg_Data<Sockets::CYolSocket*>(socket),
                           new Services::CEventArg_Data<int>(value), true);
    }
    // Every connect asked for since the last look succeeds.
    void AnswerConnects()
    {
        while (answered < sockets.connects.size()) {
            Sockets::CYolSocket* socket = sockets.connects[answered++].socket;
            SocketEvent(socket, Sockets::SocketEvent::ConnectResult, 0);
        }
    }

    size_t answered = 0;
    bool initialised = false;
    bool received = false;  // a file may have been written to the folder
};

// One session of `input`: the account `make` makes, with this login and a
// password, asked to go online before the first step; messages and files go
// to `peer` while the account has no contact of its own.
// `configure`, when given, adds the account's further settings.
template <typename Account, typename Make>
void RunSession(const char* folderName, Make make, const char* login, std::string_view input, std::string_view peer,
                const std::function<void(SessionManager&)>& configure = {})
{
    AccountSessionRig<Account> rig(folderName, make);
    rig.manager.strings["SrvLogName"] = login;
    rig.manager.strings["SrvLogPass"] = "secret";
    if (configure)
        configure(rig.manager);
    rig.Start(Protocols::Online);
    rig.Run(input, peer);
}

} // namespace Fuzz
