// The model's life, its lock, its broadcasts, update brackets and settings.

#include "CContactListImpl.h"

#include "CContactListImplShared.h"
#include "CProtocolsManager.h"
#include "CYolDatabase.h"
#include "YolGuids.h"

#include <memory>
#include <mutex>
#include <new>

namespace CL {

using namespace Detail;

CContactListImpl::CContactListImpl(Services::CServicesManager* services)
    : services(services), statusList(std::make_shared<StatusListBox>()) {
    metaGroups.Insert(0u, std::make_unique<MGroup>());
    if (services == nullptr)
        return;
    serviceKey = services->RegisterService(ContactListGuid, static_cast<CContactList*>(this));
    clientId = services->RegisterEventsClient(&handler, CYolString(u"CL"));
    for (int event = ContactListEvent::First; event <= ContactListEvent::Last; ++event)
        eventKeys[event] = services->RegisterEvent(ContactListGuid, event);
    startedSubscription = services->Subscribe(ServicesManagerGuid, 1, clientId);
}

CContactListImpl::~CContactListImpl() {
    {
        Locked held(*this);
        stopping = true;
        // An update left open still delivers what it raised.
        PostHeld();
    }
    // Nobody finds the model any more, and its queue thread is stopped
    // (a running request is waited for) before the tables go: a request
    // still queued must not run against freed items.
    if (services != nullptr) {
        services->UnregisterService(serviceKey);
        services->UnregisterEventsClient(clientId);
    }
    SaveCaches(true);
    if (preparing)
        preparing->Wait();
    {
        Locked held(*this);
        contactMeta.Clear();
        metaContactIndex.Clear();
        subIndex.Clear();
        numberUse.Clear();
        metaGroups.Clear();
        tempContacts.Clear();
        items.Clear();
        accounts.Clear();
    }
    if (services != nullptr) {
        for (int event = ContactListEvent::First; event <= ContactListEvent::Last; ++event)
            services->UnregisterEvent(eventKeys[event]);
    }
}

// ------------------------------------------------------------------ lock

void CContactListImpl::Lock() {
    lock.Enter();
    ++lockDepth;
    ++lockTakes;
}

void CContactListImpl::Unlock() {
    --lockDepth;
    lock.Leave();
}

void CContactListImpl::RaiseSync(int event, Services::CEventArg* arg, Services::CEventArg* extra) {
    if (services == nullptr || event < ContactListEvent::First || event > ContactListEvent::Last) {
        Drop(arg);
        Drop(extra);
        return;
    }
    // What was raised before goes first.
    PostHeld();
    // Given up whole, so that a subscriber on another thread can take it
    // while this thread waits for it.
    WithoutLock([&] { services->BroadcastEvent(eventKeys[event], arg, extra, true); });
}

void CContactListImpl::Raise(int event, Services::CEventArg* arg, Services::CEventArg* extra) {
    if (services == nullptr || event < ContactListEvent::First || event > ContactListEvent::Last) {
        Drop(arg);
        Drop(extra);
        return;
    }
    if (updateDepth == 0) {
        Post(event, arg, extra);
        return;
    }
    try {
        heldEvents.push_back(Services::CServicesManager::PostedEvent{eventKeys[event], arg, extra});
    } catch (...) {
        PostHeld();
        Post(event, arg, extra);
        return;
    }
    if (heldEvents.size() >= kHeldChunk)
        PostHeld();
}

bool CContactListImpl::Heard(int event) {
    if (services == nullptr || event < ContactListEvent::First || event > ContactListEvent::Last)
        return false;
    // Read before the answer is asked for: a subscription made meanwhile
    // moves the version past it, and the next call asks again.
    const unsigned long version = services->SubscribersVersion();
    if (version == 0)
        return true;  // a manager that does not tell
    if (heardVersion[event] != version) {
        heard[event] = services->HasSubscribers(eventKeys[event]);
        heardVersion[event] = version;
    }
    return heard[event];
}

void CContactListImpl::Post(int event, Services::CEventArg* arg, Services::CEventArg* extra) {
    services->BroadcastEvent(eventKeys[event], arg, extra, false);
}

void CContactListImpl::PostHeld() {
    if (heldEvents.empty())
        return;
    // Taken out first: an argument let go of on the way (one nobody hears)
    // may raise again.
    std::vector<Services::CServicesManager::PostedEvent> run;
    run.swap(heldEvents);
    // One run, so that a listening queue wakes once for it, not per event.
    services->BroadcastEvents(run.data(), run.size());
    // The buffer is kept for the next run.
    run.clear();
    if (heldEvents.empty())
        heldEvents.swap(run);
}

bool CContactListImpl::PostRequest(int request, Services::CEventArg* arg, Services::CEventArg* extra) {
    if (services == nullptr || clientId == 0) {
        Drop(arg);
        Drop(extra);
        return false;
    }
    return services->SendEvent(clientId, ContactListGuid, request, arg, extra, false) == 1;
}

Protocols::CProtocolsManager* CContactListImpl::ProtocolsManager() const {
    if (services == nullptr)
        return nullptr;
    return static_cast<Protocols::CProtocolsManager*>(services->GetService(ProtocolsManagerGuid));
}

Database::CYolDatabase* CContactListImpl::SettingsDatabase() const {
    if (services == nullptr)
        return nullptr;
    return static_cast<Database::CYolDatabase*>(services->GetService(DatabaseGuid));
}

MServerStoreLink* CContactListImpl::Store() const {
    return serverStore != nullptr && serverStore->IsEnabled() ? serverStore : nullptr;
}

void CContactListImpl::SetServerStore(MServerStoreLink* store) {
    Locked held(*this);
    serverStore = store;
}

Database::CYolDatabase* CContactListImpl::AntispamHost::AntispamDatabase() { return owner.SettingsDatabase(); }

void CContactListImpl::AntispamHost::SendAntispamReply(const Protocols::MessageInfo& reply) {
    unsigned int account = owner.GetItemAccount(reply.contactId);
    // Silent: the question and the confirmation are no messages of the user.
    if (Protocols::CProtocolsManager* manager = owner.ProtocolsManager(); manager != nullptr && account != 0)
        manager->SendMessage(account, reply, true);
}

// ------------------------------------------------------------- brackets

void CContactListImpl::BeginUpdate() {
    Locked held(*this);
    BeginUpdateLocked();
}

void CContactListImpl::EndUpdate() {
    Locked held(*this);
    EndUpdateLocked();
}

void CContactListImpl::BeginUpdateLocked() {
    if (updateDepth++ != 0)
        return;
    Raise(ContactListEvent::UpdateBegin, nullptr);
    if (MServerStoreLink* store = Store()) {
        store->BeginBatch();
        batchOpen = true;
    }
}

void CContactListImpl::EndUpdateLocked() {
    // An EndUpdate without its BeginUpdate would open every later bracket
    // one level deep and never announce it.
    if (updateDepth == 0)
        return;
    if (--updateDepth != 0)
        return;
    PostHeld();
    // A batch that was opened is closed even when the store was switched off
    // meanwhile, or every later change would be collected and never sent.
    if (batchOpen && serverStore != nullptr) {
        batchOpen = false;
        serverStore->EndBatch(clientId);
    }
    Raise(ContactListEvent::UpdateEnd, nullptr);
    if (changed)
        ScheduleSave();
}

// ------------------------------------------------------------ forwarding

int CContactListImpl::CheckAntispam(unsigned int contactId, const Protocols::MessageInfo& message) {
    // The filter guards its lists itself and is called without the model's
    // lock, so sending the replies may come back into the model.
    return antispam.CheckAntispam(contactId, message);
}

bool CContactListImpl::TakeAntispamRequest(unsigned int contactId, Protocols::MessageInfo& request) {
    return antispam.TakeHeldRequest(contactId, request);
}

// On the delivering account's thread, which tells its network the message
// arrived once its record is on disk (WhenKeptOnDisk): the history file must
// hold it by then, and the file of unread messages too, so that it shows as
// unread after a kill. A contact that is not listed is not shown the message (OnRequest)
// and keeps nothing either. A message the history could not take is shown
// all the same, but is not marked unread in the file either: the user sees
// what came, and the history writes it once it can; one its network
// delivers again meanwhile was shown already.
Protocols::Delivery CContactListImpl::ReceiveMessage(unsigned int contactId, const Protocols::MessageInfo& message) {
    bool listed = false;
    {
        Locked held(*this);
        listed = FindListedContact(contactId) != nullptr;
    }
    bool shownBefore = false;
    const Protocols::Delivery delivery =
        listed ? historyKeeper.Keep(contactId, message, &shownBefore) : Protocols::Delivery::Kept;
    if (shownBefore)
        return delivery;
    const bool marks = listed && CHistoryKeeper::Keeps(message.kind) && unread.Opened();
    const std::pair<unsigned int, std::u16string> name{contactId, message.redelivery.ToU16()};
    if (delivery == Protocols::Delivery::KeptBefore) {
        // Kept in an earlier run but never told to its network, so the kill
        // fell before its mark was sure to be on disk: the user cannot have
        // read it unless the unread file held it at the start (then it was
        // shown from there), or a window was handed it in this run. Marked
        // and shown otherwise; the history holds it already.
        if (!marks || name.second.empty())
            return delivery;
        {
            std::lock_guard<std::mutex> hold(handedLock);
            if (handedOver.count(name) != 0)
                return delivery;
        }
        if (!unread.ArrivedAgain(contactId, GetItemKey(contactId), message))
            return delivery;
    } else if (marks && delivery == Protocols::Delivery::Kept) {
        unread.Arrived(contactId, GetItemKey(contactId), message);
    }
    if (!name.second.empty()) {
        std::lock_guard<std::mutex> hold(handedLock);
        handedOver.insert(name);
    }
    PostRequest(ContactListRequest::ReceiveMessage, NewArg(contactId), NewArg(message));
    return delivery;
}

void CContactListImpl::ForgetRedelivery(unsigned int contactId, const CYolString& redelivery) {
    historyKeeper.Forget(contactId, redelivery);
}

// Both the history's record and the message's unread mark are on disk
// before the network hears of it: a kill in between would leave a message
// kept but not marked, which the history then recognises when it comes again
// and the user would never see as new. A mark that could not be written
// holds nothing back (its failure is told to the user): the history has the
// message, and losing the connections for it would only bring it back to a
// disk that takes no marks.
bool CContactListImpl::WhenKeptOnDisk(std::function<void(bool onDisk)> then) {
    struct Both {
        std::mutex lock;
        std::function<void(bool)> then;
        int owed = 2;
        bool onDisk = true;
        void Answer(bool went) {
            std::function<void(bool)> due;
            {
                std::lock_guard<std::mutex> hold(lock);
                onDisk = onDisk && went;
                if (--owed != 0)
                    return;
                due = std::move(then);
            }
            due(onDisk);
        }
    };
    const auto both = std::make_shared<Both>();
    both->then = std::move(then);
    const bool history = historyKeeper.WhenSynced([both](bool onDisk) { both->Answer(onDisk); });
    const bool marks = unread.WhenWritten([both] { both->Answer(true); });
    if (!history && !marks)
        return false;
    if (!history)
        both->Answer(true);
    if (!marks)
        both->Answer(true);
    return true;
}

void CContactListImpl::NotifyMessageAck(unsigned int contactId, unsigned int messageId) {
    PostRequest(ContactListRequest::MessageAck, NewArg(contactId), NewArg(messageId));
}

void CContactListImpl::NotifyMessageNotSent(unsigned int contactId, const Protocols::MessageInfo& message) {
    PostRequest(ContactListRequest::MessageNotSent, NewArg(contactId), NewArg(message));
}

void CContactListImpl::SetContactTyping(unsigned int contactId, bool typing) {
    PostRequest(ContactListRequest::Typing, NewArg(contactId), NewArg(static_cast<unsigned int>(typing)));
}

void CContactListImpl::RemoveGroup(unsigned int groupId) {
    PostRequest(ContactListRequest::RemoveGroup, NewArg(groupId));
}

void CContactListImpl::RemoveContact(unsigned int contactId) {
    PostRequest(ContactListRequest::RemoveContact, NewArg(contactId));
}

bool CContactListImpl::MoveContact(unsigned int contactId, unsigned int groupId) {
    PostRequest(ContactListRequest::MoveContact, NewArg(contactId), NewArg(groupId));
    return true;
}

void CContactListImpl::MoveMetaContact(unsigned int metaContactId, unsigned int metaGroupId) {
    userEdited = true;
    PostRequest(ContactListRequest::MoveMetaContact, NewArg(metaContactId), NewArg(metaGroupId));
}

void CContactListImpl::MoveContactToMetaContact(unsigned int contactId, unsigned int targetId) {
    userEdited = true;
    PostRequest(ContactListRequest::MoveContactToMetaContact, NewArg(contactId), NewArg(targetId));
}

void CContactListImpl::RemoveMetaContact(unsigned int metaContactId) {
    userEdited = true;
    PostRequest(ContactListRequest::RemoveMetaContact, NewArg(metaContactId));
}

void CContactListImpl::PostClearMetaContacts() {
    {
        Locked held(*this);
        ++pendingClears;
    }
    if (!PostRequest(ContactListRequest::ClearMetaContacts, NewArg(true))) {
        Locked held(*this);
        if (pendingClears > 0)
            --pendingClears;
    }
}

bool CContactListImpl::FindActingContact(unsigned int id, unsigned int& contact, unsigned int& account) {
    contact = IsMetaContactId(id) ? ChooseSubContact(id) : id;
    ItemEntry* entry = IsContactId(contact) ? FindGroupOrContact(contact) : nullptr;
    if (entry == nullptr)
        return false;
    account = entry->accountId;
    return true;
}

bool CContactListImpl::SendMessage(unsigned int id, Protocols::MessageInfo* message, bool silent) {
    if (message == nullptr)
        return false;
    unsigned int account = 0;
    {
        Locked held(*this);
        if (IsContactId(id)) {
            message->contactId = id;
            MContact* meta = FindMetaContactOfContact(id);
            message->metaContactId = meta != nullptr ? meta->id : 0;
        } else if (IsMetaContactId(id)) {
            message->metaContactId = id;
            message->contactId = ChooseSubContact(id);
        }
        // A contact that is not (or no longer) in the model has no account
        // to send through.
        unsigned int contact = 0;
        if (message->contactId == 0 || !FindActingContact(message->contactId, contact, account))
            return false;
    }
    // Only the account that carries the message needs to be connected: a
    // meta contact's chat goes as soon as its chosen sub-contact's account
    // is, whatever the other accounts and the global status still say.
    Protocols::CProtocolsManager* manager = ProtocolsManager();
    Protocols::Status status = Protocols::Offline;
    if (manager == nullptr || manager->GetStatus(account, status) != 0 || !Protocols::IsConnectedStatus(status))
        return false;
    // The user's message is in the history before its account has it, so
    // that an answer, however quick, is kept after it; it shows in the chat
    // once the windows hear that it went (or failed to).
    if (!silent)
        historyKeeper.KeepSent(message->contactId, *message);
    if (manager->SendMessage(account, *message, silent))
        return true;
    if (!silent)
        historyKeeper.Arrived(message->contactId, message->messageId, true);
    return false;
}

template <typename Send>
bool CContactListImpl::ActThrough(unsigned int id, Send&& send) {
    unsigned int contact = 0;
    unsigned int account = 0;
    {
        Locked held(*this);
        if (!FindActingContact(id, contact, account))
            return false;
    }
    if (Protocols::CProtocolsManager* manager = ProtocolsManager())
        send(*manager, account, contact);
    return true;
}

bool CContactListImpl::SendTypingNotification(unsigned int id, bool typing) {
    return ActThrough(id, [typing](Protocols::CProtocolsManager& manager, unsigned int account, unsigned int contact) {
        manager.SendTyping(account, contact, typing);
    });
}

bool CContactListImpl::RequestContactDetails(unsigned int id) {
    return ActThrough(id, [](Protocols::CProtocolsManager& manager, unsigned int account, unsigned int contact) {
        manager.RequestContactInfo(account, contact);
    });
}

bool CContactListImpl::SendFile(unsigned int id, const CYolString& path) {
    return ActThrough(id, [&path](Protocols::CProtocolsManager& manager, unsigned int account, unsigned int contact) {
        manager.SendFile(account, contact, path);
    });
}

unsigned int CContactListImpl::GetActingContact(unsigned int id) {
    Locked held(*this);
    unsigned int contact = 0;
    unsigned int account = 0;
    return FindActingContact(id, contact, account) ? contact : 0;
}

// -------------------------------------------------------------- settings

bool CContactListImpl::GetShowBirthdayBalloon() {
    Database::CYolDatabase* db = SettingsDatabase();
    unsigned char value = 1;
    if (db != nullptr)
        db->GetByte(ContactListGuid, CYolString(u"CL_ShowBirthdayBalloon"), value);
    return value != 0;
}

void CContactListImpl::SetShowBirthdayBalloon(bool show) {
    if (Database::CYolDatabase* db = SettingsDatabase())
        db->SetByte(ContactListGuid, CYolString(u"CL_ShowBirthdayBalloon"), static_cast<unsigned char>(show ? 1 : 0));
}

bool CContactListImpl::GetAntispamMsgsFromNIL() { return antispam.GetAntispamMsgsFromNIL(); }
void CContactListImpl::SetAntispamMsgsFromNIL(bool accept) { antispam.SetAntispamMsgsFromNIL(accept); }
bool CContactListImpl::GetAntispamEnable() { return antispam.GetAntispamEnable(); }
void CContactListImpl::SetAntispamEnable(bool enable) { antispam.SetAntispamEnable(enable); }
CYolString CContactListImpl::GetAntispamQuestion() { return antispam.GetAntispamQuestion(); }
void CContactListImpl::SetAntispamQuestion(const CYolString& text) { antispam.SetAntispamQuestion(text); }
CYolString CContactListImpl::GetAntispamAnswer() { return antispam.GetAntispamAnswer(); }
void CContactListImpl::SetAntispamAnswer(const CYolString& text) { antispam.SetAntispamAnswer(text); }
CYolString CContactListImpl::GetAntispamConfirm() { return antispam.GetAntispamConfirm(); }
void CContactListImpl::SetAntispamConfirm(const CYolString& text) { antispam.SetAntispamConfirm(text); }

}  // namespace CL
