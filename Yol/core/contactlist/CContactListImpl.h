#pragma once
// CL::CContactListImpl: the one contact-list model of the program. It holds,
// per account, the groups and contacts that the plug-ins report and the
// temporary contacts they make for strangers, and a second tree, independent
// of accounts, of meta groups and meta contacts that joins contacts of
// several accounts into one entry.
//
// Locking. One lock guards every table, index and item. It is never held
// across a synchronous broadcast (GroupRemoved, ContactRemoved,
// MetaContactRemoved) nor across any call into the protocols manager, so
// subscribers and plug-ins may call back into the model; posted broadcasts
// go out with the lock held, so their order is the order of the changes.
// Code that gives the lock up for a moment looks everything up again
// afterwards: nothing found before is trusted across the gap. Maps are walked
// only under the lock; a walk that has to release it takes the lowest
// remaining id each time round instead of keeping a cursor.
//
// Threads. The operations run on the callers' threads (plug-in queues, the
// window); removals, moves, message deliveries, the account notifications of
// the protocols manager and the cache writes run on the model's own queue
// thread ("CL").
//
// Caches. "CL data", "MetaCL data" and "Metagroup data" (CContactListCache.h)
// are written to the settings database and the settings file is saved when
// the lists change: one write per burst of changes, after the outermost
// update bracket closes, on the model's own thread; and once more at
// teardown, each account's list under the text the account last gave (the
// accounts are gone by then).

#include "CAntiSpamFilter.h"
#include "CBlockPool.h"
#include "CContactList.h"
#include "CContactListCache.h"
#include "CEventArg.h"
#include "CEventsClient.h"
#include "CHistoryKeeper.h"
#include "CIdList.h"
#include "CIdSlots.h"
#include "CInlineArray.h"
#include "CLoginIndex.h"
#include "CRecord.h"
#include "CServicesManager.h"
#include "CUnreadMessages.h"
#include "CYolArray.h"
#include "CYolCriticalSection.h"
#include "CYolMap.h"
#include "CYolPair.h"
#include "CYolString.h"
#include "CYolWorkers.h"
#include "ContactListEvents.h"
#include "ProtocolRecords.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
class CProtocolsManager;
}
namespace Database {
class CYolDatabase;
}

namespace CL {

// The model's own request (besides ContactListRequest): writes the caches
// and saves the settings file once after a burst of changes.
inline constexpr int kSaveCachesRequest = 172;
static_assert(kSaveCachesRequest > ContactListRequest::ClearMetaContacts &&
              kSaveCachesRequest != ContactListRequest::MessageNotSent);

// What the model tells the storage server about meta groups and meta
// contacts (the server store's change builders and its batch). Meta contacts
// are named by their persistent number. Every call is made with the model's
// lock held, so calls never overlap and arrive in the order of the changes.
class MServerStoreLink {
public:
    virtual bool IsEnabled() = 0;
    virtual void BeginBatch() = 0;
    virtual int EndBatch(unsigned int requester) = 0;
    virtual int GroupAdded(unsigned int requester, const CYolString& groupName, const CYolString& afterGroup) = 0;
    virtual int GroupRenamed(unsigned int requester, const CYolString& oldName, const CYolString& newName) = 0;
    virtual int GroupDeleted(unsigned int requester, const CYolString& groupName) = 0;
    virtual int MetaAdded(unsigned int requester, unsigned int metaId, const CYolString& metaGroup,
                          const CYolString& metaName) = 0;
    virtual int MetaRenamed(unsigned int requester, unsigned int metaId, const CYolString& newName) = 0;
    virtual int MetaMoved(unsigned int requester, unsigned int metaId, const CYolString& newGroupName) = 0;
    virtual int MetaDeleted(unsigned int requester, unsigned int metaId) = 0;
    virtual int SubAdded(unsigned int requester, unsigned int metaId, const CYolString& metaGroup,
                         unsigned int subPosition, const CYolString& subName, const CYolString& protoName) = 0;
    virtual int SubMoved(unsigned int requester, unsigned int metaId, unsigned int subPosition,
                         unsigned int newPosition, const CYolString& subName, const CYolString& protoName) = 0;
    virtual int SubDeleted(unsigned int requester, unsigned int metaId, unsigned int subPosition,
                           const CYolString& subName, const CYolString& protoName) = 0;

protected:
    ~MServerStoreLink() = default;
};

class CContactListImpl final : public CContactList {
public:
    // --- items -----------------------------------------------------------------------
    struct CLItem {
        virtual ~CLItem() = default;
        unsigned int id = 0;
        // An item holds a few values (a contact its login and alias, a
        // group its name): the first two are kept in the item itself.
        CInlineArray<Database::CRecord, 2> values;
    };
    // A contact's status as the model keeps it: the icon lists packed into
    // one run of numbers inside the contact, so that keeping a status costs
    // no heap block for each list and each icon. Info() gives the record
    // back as it was given, each array with its room and its grow step.
    class StoredStatus {
    public:
        StoredStatus& operator=(const Protocols::ContactStatusInfo& info);
        Protocols::ContactStatusInfo Info() const;
        unsigned int status = Protocols::Offline;

    private:
        using IconLists = CYolArray<CYolArray<unsigned int>>;
        // The numbers the lists take packed, and their packing at `at`;
        // Pack answers where the next list begins.
        static int PackedCount(const IconLists& lists);
        static unsigned int* Pack(const IconLists& lists, unsigned int* at);
        // Unpacks the lists that start at `at`; answers where the next begins.
        int Unpack(int at, IconLists& out) const;

        CYolString text;
        // For each of icons and extraIcons: grow step, room, count, then
        // for each icon its grow step, room, count and image ids. An
        // offline status with one icon takes ten. Empty: a status as
        // ContactStatusInfo() makes it.
        CInlineArray<unsigned int, 10> packed;
    };
    struct Contact final : CLItem {
        YOL_CL_POOLED(Contact)
        unsigned int groupId = 0;  // 0 outside groups; always 0 for a temporary contact
        StoredStatus status;
    };
    struct Group final : CLItem {
        CIdList<Contact*> contacts;
    };
    // A sub-contact is matched to a contact by the account's "SrvFileName"
    // and the contact's "SrvLogName", both compared exactly; contact is null
    // until then.
    struct MContactSubContact {
        Contact* contact = nullptr;
        CYolString accountKey;
        CYolString login;
    };
    struct MContact final : CLItem {
        YOL_CL_POOLED(MContact)
        unsigned int metaGroupId = 0;  // 0: the default meta group
        unsigned int number = 0;       // persistent, 1 or more
        // Most meta contacts join a single contact, kept in place.
        CInlineArray<MContactSubContact, 1> subContacts;
    };
    // Who made a meta group. The saved list keeps no mark of it, so one
    // read from there is told by its name (DropMadeMetaGroupIfEmpty).
    enum class MadeBy : unsigned char {
        User,     // made or renamed by the user: stays until deleted
        Filing,   // made by the filing for a group's contacts
        Stored,   // read from the saved list (or the server's copy)
    };
    struct MGroup final : CLItem {
        CIdList<std::unique_ptr<MContact>> contacts;
        // A meta group the program made goes with its last meta contact.
        MadeBy madeBy = MadeBy::User;
    };

    // What the cache writer takes of the model, copied under the lock.
    struct Snapshot {
        CYolArray<CachedAccountList> accounts;  // ascending account id
        MetaListData metaList;
        CYolArray<MetaGroupOpenedLine> openedLines;
    };

    explicit CContactListImpl(Services::CServicesManager* services);
    // Stops the model's queue, writes the caches, frees every item and
    // unregisters from the services manager.
    ~CContactListImpl();
    CContactListImpl(const CContactListImpl&) = delete;
    CContactListImpl& operator=(const CContactListImpl&) = delete;

    // --- CContactList ----------------------------------------------------------------------
    void BeginUpdate() override;
    void EndUpdate() override;
    unsigned int AddGroup(unsigned int accountId) override;
    void NotifyGroupAdded(unsigned int groupId) override;
    void RemoveGroup(unsigned int groupId) override;
    void NotifyGroupChanged(unsigned int groupId) override;
    unsigned int AddMetaGroup(const CYolString& name, unsigned int neighbourMetaGroupId, bool setOrder) override;
    void NotifyMetaGroupChanged(unsigned int metaGroupId) override;
    void RenameMetaGroup(unsigned int metaGroupId, const CYolString& name) override;
    void RemoveMetaGroup(unsigned int metaGroupId) override;
    bool IsMetaGroup(unsigned int id) override;
    unsigned int AddMetaContact(unsigned int metaGroupId, unsigned int number, const CYolString& name,
                                const CYolString& login, const CYolString& accountKey) override;
    bool AddMetaSubContact(unsigned int metaContactId, const CYolString& login, const CYolString& accountKey) override;
    void GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) override;
    int CountMetaSubEntries(unsigned int metaContactId) override;
    void RenameMetaContact(unsigned int metaContactId, const CYolString& name) override;
    void MoveMetaContact(unsigned int metaContactId, unsigned int metaGroupId) override;
    void MoveContactToMetaContact(unsigned int contactId, unsigned int targetId) override;
    void RemoveMetaContact(unsigned int metaContactId) override;
    bool IsMetaContact(unsigned int id) override;
    unsigned int AddContact(unsigned int accountId, unsigned int groupId) override;
    void NotifyContactAdded(unsigned int contactId, const Protocols::ContactStatusInfo& status) override;
    void RemoveContact(unsigned int contactId) override;
    bool MoveContact(unsigned int contactId, unsigned int groupId) override;
    void SetContactStatus(unsigned int contactId, const Protocols::ContactStatusInfo& status) override;
    void NotifyContactChanged(unsigned int contactId) override;
    int CheckAntispam(unsigned int contactId, const Protocols::MessageInfo& message) override;
    // Kept in the contact's history (HistoryKeeper) before it is queued.
    Protocols::Delivery ReceiveMessage(unsigned int contactId, const Protocols::MessageInfo& message) override;
    void ForgetRedelivery(unsigned int contactId, const CYolString& redelivery) override;
    bool WhenKeptOnDisk(std::function<void(bool onDisk)> then) override;
    void NotifyMessageAck(unsigned int contactId, unsigned int messageId) override;
    void SetContactTyping(unsigned int contactId, bool typing) override;
    CYolString GetItemKey(unsigned int id) override;
    unsigned int FindItemByKey(const CYolString& key) override;
    unsigned int FindOrAddTempContact(unsigned int accountId, const CYolString& login) override;
    void RemoveTempContact(unsigned int contactId) override;
    void RemoveAccountTempContacts(unsigned int accountId) override;
    bool IsTempContact(unsigned int contactId) override;
    unsigned int GetParentId(unsigned int id) override;
    unsigned int GetMetaContactOf(unsigned int contactId) override;
    bool IsMoving(unsigned int id) override { return id != 0 && moving.load() == id; }
    Protocols::ContactStatusInfo& GetItemStatus(Protocols::ContactStatusInfo& out, unsigned int id) override;
    bool SendMessage(unsigned int id, Protocols::MessageInfo* message, bool silent) override;
    bool SendTypingNotification(unsigned int id, bool typing) override;
    bool RequestContactDetails(unsigned int id) override;
    bool SendFile(unsigned int id, const CYolString& path) override;
    unsigned int GetActingContact(unsigned int id) override;
    void SetGroupOpened(unsigned int id, bool opened) override;
    bool IsGroupOpened(unsigned int id) override;
    unsigned int GetItemAccount(unsigned int id) override;
    bool GetItemBlob(unsigned int id, const CYolString& name, void* buffer, unsigned int* size) override;
    bool GetItemString(unsigned int id, const CYolString& name, CYolString& out) override;
    bool GetItemDword(unsigned int id, const CYolString& name, unsigned int* out) override;
    bool GetItemWord(unsigned int id, const CYolString& name, short* out) override;
    bool GetItemByte(unsigned int id, const CYolString& name, unsigned char* out) override;
    void SetItemBlob(unsigned int id, const CYolString& name, const void* data, const unsigned int* size) override;
    void SetItemString(unsigned int id, const CYolString& name, const CYolString& value) override;
    void SetItemDword(unsigned int id, const CYolString& name, const unsigned int* value) override;
    void SetItemWord(unsigned int id, const CYolString& name, const short* value) override;
    void SetItemByte(unsigned int id, const CYolString& name, const unsigned char* value) override;
    bool GetAccountItems(unsigned int accountId, CYolArray<CLItemInfo>& out) override;
    bool GetGroupIds(unsigned int accountId, CYolArray<unsigned int>& out) override;
    void GetMetaItems(CYolArray<CLItemInfo>& out) override;
    bool GetAntispamMsgsFromNIL() override;
    bool GetShowBirthdayBalloon() override;
    void SetShowBirthdayBalloon(bool show) override;
    void NotifyMessageNotSent(unsigned int contactId, const Protocols::MessageInfo& message) override;
    unsigned int RetireAccountItems(unsigned int accountId) override;
    void AddContacts(unsigned int accountId, std::vector<NewContact>& contacts) override;
    void ExpectContacts(unsigned int accountId, size_t count) override;
    bool TakeAntispamRequest(unsigned int contactId, Protocols::MessageInfo& request) override;

    // --- settings of the preferences ---------------------------------------------------
    bool GetAntispamEnable();
    void SetAntispamEnable(bool enable);
    void SetAntispamMsgsFromNIL(bool accept);
    CYolString GetAntispamQuestion();
    void SetAntispamQuestion(const CYolString& text);
    CYolString GetAntispamAnswer();
    void SetAntispamAnswer(const CYolString& text);
    CYolString GetAntispamConfirm();
    void SetAntispamConfirm(const CYolString& text);

    // --- caches --------------------------------------------------------------------------
    // Rebuilds one account's groups and contacts from "CL data"; false when
    // there is nothing stored for it.
    bool LoadAccountList(unsigned int accountId);
    // Writes "CL data" (unless no account is known and none was deleted),
    // "Metagroup data" and "MetaCL data", and saves the settings file when
    // anything changed. Until AccountsLoaded the stored lists of the
    // accounts not added yet are kept as they are.
    void SaveAccountLists();
    // Rebuilds meta groups and meta contacts from a "MetaCL data" byte string
    // (the stored one, or the one the server store downloaded).
    void ParseMetaList(const unsigned char* data, size_t size);
    // Loads the stored "MetaCL data" (what the protocols manager does when
    // the server store gives no list).
    void LoadStoredMetaList();
    // Queues ClearMetaContacts (request 171) with true.
    void PostClearMetaContacts();
    // The lists as the cache writer takes them (also for tests).
    void TakeSnapshot(Snapshot& out);

    // --- wiring ---------------------------------------------------------------------------
    // Not owned; null detaches. The core sets it once, before the services
    // start.
    void SetServerStore(MServerStoreLink* store);
    // What keeps received messages in their history files; the application
    // attaches its history to it.
    CHistoryKeeper& HistoryKeeper() { return historyKeeper; }
    // What keeps received messages unread until the user reads them; the
    // application opens its file and tells it what is shown and read.
    CUnreadMessages& Unread() { return unread; }

    unsigned int GetEventsClientId() const { return clientId; }
    unsigned int GetServiceKey() const { return serviceKey; }

private:
    class CEventHandler final : public Services::CEventsClient {
    public:
        explicit CEventHandler(CContactListImpl& owner) : owner(owner) {}
        int OnEvent(const YOL_GUID& channel, int event, Services::CEventArg* arg, Services::CEventArg* extra) override;

    private:
        CContactListImpl& owner;
    };

    // What the anti-spam filter asks of the model.
    class AntispamHost final : public MAntiSpamHost {
    public:
        explicit AntispamHost(CContactListImpl& owner) : owner(owner) {}
        Database::CYolDatabase* AntispamDatabase() override;
        void SendAntispamReply(const Protocols::MessageInfo& reply) override;

    private:
        CContactListImpl& owner;
    };

    struct ItemEntry {
        unsigned int accountId = 0;
        std::unique_ptr<CLItem> item;
        // The account's clear generation when the item was made; below the
        // account's current one the item is retired (see RetireAccountItems).
        unsigned int generation = 0;
        // An empty slot of the table (see CIdSlots).
        bool IsEmpty() const { return item == nullptr; }
    };
    struct AccountEntry {
        // Its groups and its contacts outside groups.
        CYolMap<unsigned int, bool> topLevel;
        // Raised by every RetireAccountItems; new items are stamped with it.
        unsigned int generation = 0;
        // The account's text (protocol GUID and login) as it last gave it:
        // the name its list is filed under. At teardown the accounts are
        // shut down before the model and can no longer give it.
        CYolString text;
    };
    // A clear of everything an account holds, whatever its generation.
    static constexpr unsigned int kClearEverything = ~0u;
    // The status list the application fills in place (FillStatusList),
    // shared with the argument that carries it.
    struct StatusListBox;
    class StatusListArg;
    // A meta contact's sub-contacts by their strings: the meta contacts
    // with entries of those strings, each with the number of its entries.
    // Nearly always one meta contact: it is held in place, any others beside.
    // The account key is held as its place among the keys met so far
    // (accounts are few), so a look-up hashes and compares the login alone.
    class SubHolders {
    public:
        void Add(unsigned int metaId);
        // One entry of the meta contact fewer.
        void Remove(unsigned int metaId);
        bool IsEmpty() const { return first.count == 0; }
        template <typename Fn>
        void ForEach(Fn&& fn) const {
            if (first.count > 0)
                fn(first.metaId);
            for (const Held& held : more)
                fn(held.metaId);
        }

    private:
        struct Held {
            unsigned int metaId = 0;
            int count = 0;
        };
        Held first;  // count 0 only when there is none at all
        std::vector<Held> more;
    };
    // How many meta contacts use each persistent number. The numbers the
    // model gives out are small and dense and are counted in an array; any
    // other a stored list brings goes to a map.
    class NumberUse {
    public:
        // A number the dense counts have room for is counted here; others
        // grow them or go to the sparse counts.
        void Use(unsigned int number) {
            if (number < dense.size())
                ++dense[number];
            else
                UseOutside(number);
        }
        // True when no meta contact uses the number any more.
        bool Release(unsigned int number);
        // The dense counts never reach past kDense.
        bool InUse(unsigned int number) const {
            if (number < dense.size())
                return dense[number] > 0;
            return number >= kDense && sparse.count(number) != 0;
        }
        // Counts every number below `below` in place, so that a list of
        // thousands of new meta contacts grows the counts once.
        void Reserve(unsigned int below);
        void Clear();

    private:
        void UseOutside(unsigned int number);
        static constexpr unsigned int kDense = 1u << 18;
        std::vector<int> dense;
        std::map<unsigned int, int> sparse;
    };

    // Holds the model's lock for a scope.
    class Locked {
    public:
        explicit Locked(CContactListImpl& model) : model(model) { model.Lock(); }
        ~Locked() { model.Unlock(); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        CContactListImpl& model;
    };

    // --- CContactListImpl.cpp: lock, services, broadcasts, brackets -------------
    void Lock();
    void Unlock();
    Protocols::CProtocolsManager* ProtocolsManager() const;
    Database::CYolDatabase* SettingsDatabase() const;
    MServerStoreLink* Store() const;  // null unless attached and enabled; lock held
    // Posted broadcast; lock held. The arguments are handed over. Inside an
    // update it is held back and posted with the others raised there, in
    // order, when the update ends or a chunk is full.
    void Raise(int event, Services::CEventArg* arg, Services::CEventArg* extra = nullptr);
    void Post(int event, Services::CEventArg* arg, Services::CEventArg* extra);
    // Posts what the update held back so far; lock held.
    void PostHeld();
    // Whether anybody subscribes to the event now, so that an event nobody
    // hears costs nothing to raise (its arguments are not even made); lock
    // held. Asked of the manager again only when its subscriptions changed.
    bool Heard(int event);
    // Runs fn with the lock given up whole, however deep this thread holds
    // it; taken back as deep afterwards.
    template <typename Fn>
    void WithoutLock(Fn&& fn) {
        int depth = lockDepth;
        lockDepth = 0;
        for (int i = 0; i < depth; ++i)
            lock.Leave();
        fn();
        for (int i = 0; i < depth; ++i)
            lock.Enter();
        lockDepth = depth;
        ++lockTakes;
    }
    // Synchronous broadcast; releases the lock around it (lock held on entry
    // and on return).
    void RaiseSync(int event, Services::CEventArg* arg, Services::CEventArg* extra = nullptr);
    bool PostRequest(int request, Services::CEventArg* arg, Services::CEventArg* extra = nullptr);
    // The contact that acts for an item (a meta contact's chosen
    // sub-contact) and its account; false when none does. Lock held.
    bool FindActingContact(unsigned int id, unsigned int& contact, unsigned int& account);
    // Runs send(manager, account, contact) for the acting contact, without
    // the lock; false when no contact acts.
    template <typename Send>
    bool ActThrough(unsigned int id, Send&& send);
    void BeginUpdateLocked();
    void EndUpdateLocked();

    // --- CContactListImplCache.cpp: writing and reading the caches -------------
    // The lists changed: their caches are written once the burst is over
    // (lock held).
    void MarkChanged();
    void ScheduleSave();
    // Writes what changed (everything when final); lock not held.
    void SaveCaches(bool final);
    void ApplyMetaList(const MetaListData& list, const CYolString& openedText);

    // --- CContactListImplItems.cpp: tables, values, enumerations (lock held) ----
    ItemEntry* FindGroupOrContact(unsigned int id);
    CLItem* FindItem(unsigned int id);
    Contact* FindListedContact(unsigned int id);
    Group* FindGroup(unsigned int id, unsigned int* accountId = nullptr);
    ItemEntry* FindContactByLogin(unsigned int accountId, const CYolString& login, bool withTemporary);
    std::vector<unsigned int> TempContactsOf(unsigned int accountId);
    // A gone account's strangers can answer the anti-spam question no more:
    // the requests it holds back from them go (lock not held).
    void ForgetAccountHeldRequests(unsigned int accountId);
    // A group or listed contact made before its account's latest
    // RetireAccountItems: it waits for its removal and the account no longer
    // sees it.
    bool IsRetired(const ItemEntry& entry);
    // As above, with the entry's account already at hand.
    static bool IsRetired(const ItemEntry& entry, const AccountEntry* account);
    bool IsRetiredItem(unsigned int id);  // groups and listed contacts
    unsigned int AddGroupLocked(unsigned int accountId);
    // The new contact's id, 0 when refused; `made` answers the contact.
    unsigned int AddContactLocked(unsigned int accountId, unsigned int groupId, Contact** made = nullptr);
    // Room in the contact tables for `count` more contacts.
    void ReserveContactsLocked(size_t count);
    void SetValues(unsigned int id, const CYolArray<Database::CRecord>& values);
    static CYolString ValueString(const CLItem& item, const char16_t* name);
    static bool ValueByte(const CLItem& item, const char16_t* name, unsigned char& out);
    static bool ValueDword(const CLItem& item, const char16_t* name, unsigned int& out);
    // The item's value of that name, made empty when missing; null when the
    // name cannot be stored.
    static Database::CRecord* ValueRecord(CLItem& item, const CYolString& name);
    static Database::CRecord* ValueRecord(CLItem& item, const char16_t* name);
    // The item's first value of that name (a CYolString or a character
    // pointer, compared where it stands), or null.
    template <typename Name>
    static const Database::CRecord* FindValue(const CLItem& item, const Name& name) {
        for (const Database::CRecord& record : item.values)
            if (record.GetName() == name)
                return &record;
        return nullptr;
    }
    // The same for a character pointer; the names the model sets on every
    // item are compared as the strings it made for them, length first.
    static const Database::CRecord* FindValue(const CLItem& item, const char16_t* name);
    static void SetValueString(CLItem& item, const char16_t* name, const CYolString& value);
    // The item's login and alias values, as the two SetValueString calls
    // set them. For an item that had no values yet, the alias record made
    // (until the item's values change); null otherwise.
    static const Database::CRecord* SetNames(CLItem& item, const CYolString& login, const CYolString& alias);
    // A new item's login and alias both the text `encoded` holds, its bytes
    // copied rather than encoded again.
    static void SetNames(CLItem& item, const Database::CRecord& encoded);
    static void SetValueDword(CLItem& item, const char16_t* name, unsigned int value);
    static void SetValueByte(CLItem& item, const char16_t* name, unsigned char value);
    // Writes a value of `size` bytes through `write`; a change of the lists.
    template <typename Write>
    void WriteValue(unsigned int id, const CYolString& name, Write&& write);
    // Takes a contact out of the tables and frees it (lock held; any meta
    // contact still holding it lets go first).
    void DestroyContact(unsigned int contactId);
    // The account gave this text (lock held): its former one, if another,
    // is forgotten.
    void NoteAccountText(AccountEntry& account, const CYolString& text);
    // The account's "SrvFileName" (asked of the protocols manager; lock not held).
    CYolString AccountKeyOf(unsigned int accountId);
    CYolString AccountTextOf(unsigned int accountId);
    // Gives an account the protocols manager lists its entry now if the
    // manager's AccountAdded is still on the model's queue: the account may
    // sign on and give its list first, and its groups and its clear must not
    // be refused for that (lock not held).
    void EnterAccount(unsigned int accountId);

    // --- CContactListImplMeta.cpp: meta groups, meta contacts, filing (lock held) ---
    // --- CContactListImplMetaRequests.cpp: the queued meta changes (lock held) ----
    MGroup* FindMetaGroup(unsigned int id);
    MGroup* FindMetaGroupByName(const CYolString& name);
    MContact* FindMetaContact(unsigned int id);
    MContact* FindMetaContactOfContact(unsigned int contactId);
    // The first meta contact, in the meta tree's order, with an entry of
    // these strings still waiting for its contact.
    MContact* FindMetaContactBySub(const CYolString& accountKey, const CYolString& login);
    MContact* FindMetaContactByNumber(unsigned int number);
    unsigned int NextMetaNumber();
    unsigned int AddMetaGroupLocked(const CYolString& name, unsigned int neighbourId, bool setOrder);
    unsigned int AddMetaContactLocked(unsigned int metaGroupId, unsigned int number, const CYolString& name,
                                      const CYolString& login, const CYolString& accountKey);
    // Places a new meta group in the window's order; answers the name of the
    // meta group it stands after (empty when first).
    CYolString PlaceMetaGroup(MGroup& added, unsigned int neighbourId);
    Protocols::ContactStatusInfo GetMergedStatus(const MContact& meta) const;
    unsigned int ChooseSubContact(unsigned int metaContactId);
    static int CountResolved(const MContact& meta);
    static bool SameStatus(const Protocols::ContactStatusInfo& a, const Protocols::ContactStatusInfo& b);
    void AddSubEntry(MContact& meta, const MContactSubContact& entry);
    void AddSubEntry(MContact& meta, MContactSubContact&& entry);
    // The same, the entry made in place.
    void AddSubEntry(MContact& meta, Contact* contact, const CYolString& accountKey, const CYolString& login);
    // Enters a sub-contact entry just added to the meta contact into the
    // indexes.
    void IndexSubEntry(MContact& meta, const MContactSubContact& added);
    void RemoveSubEntry(MContact& meta, int index);
    void Resolve(MContact& meta, int index, Contact* contact);
    // The entry lets go of its contact and waits for one of its strings again.
    void Unresolve(MContact& meta, int index);
    // contactMeta: the contact is now held by that meta contact.
    void HoldContact(unsigned int contactId, unsigned int metaId);
    // What runs of contacts filed one after another share: each group's
    // meta group, found by name once, and kept from run to run while no
    // other thread takes the lock in between.
    struct FilingRun {
        struct Found {
            unsigned int groupId;
            MGroup* metaGroup;
            CYolString metaGroupName;  // its login value, read once
        };
        std::vector<Found> metaGroupOf;
        size_t last = 0;  // the entry the latest look-up answered
        // lockTakes when the run gave the lock up: the next run keeps what
        // was found only when nobody took the lock in between.
        unsigned int releasedAt = 0;
        // How many of the list's contacts each group has, for the first
        // groups met; spent once the group's meta group has room for them.
        std::vector<std::pair<unsigned int, size_t>> expected;
        // Called with the lock just taken again for the next run.
        void Resume(unsigned int takes);
        // The name of a meta group the run found; null for another.
        const CYolString* NameOf(const MGroup& metaGroup) const;
    };
    // The status a contact was just given, for the announcement of the meta
    // contact filed for it: one the caller lets go (moved from), or one the
    // contact's own announcement carries and shares. Taken once.
    struct StatusInHand {
        Protocols::ContactStatusInfo* own = nullptr;
        std::shared_ptr<const Protocols::ContactStatusInfo> shared;
    };
    // The argument MetaContactAdded carries for a meta contact announced
    // with one resolved sub-contact: its parent and the status in hand, or
    // (none in hand) the meta contact's merged status.
    Services::CEventArg* MetaAddedArg(unsigned int parentId, StatusInHand* status, const MContact& meta) const;
    // Files a contact that was just added into a meta contact. login and
    // alias are its values when the caller has them at hand; status, the
    // status it was just given: a meta contact announced with the contact
    // as its one resolved sub-contact takes it rather than reading the kept
    // one back. aliasValue, when given with alias, is the contact's alias
    // record.
    void FileContact(Contact& contact, const CYolString& accountKey, FilingRun* run = nullptr,
                     const CYolString* login = nullptr, const CYolString* alias = nullptr,
                     StatusInHand* status = nullptr, const Database::CRecord* aliasValue = nullptr);
    // The meta group a new meta contact for a contact of that group goes to,
    // made when missing; null when none can be.
    MGroup* MetaGroupForGroup(unsigned int groupId, FilingRun* run);
    // A new meta contact in the meta group for the contact; the meta contact.
    // encodedName, when given, is a record holding `name` as stored;
    // groupName, the meta group's name when the caller has it at hand;
    // status, as FileContact's.
    MContact* FileIntoNewMetaContact(Contact& contact, MGroup& group, const CYolString& accountKey,
                                     const CYolString& login, const CYolString& name,
                                     const Database::CRecord* encodedName = nullptr,
                                     const CYolString* groupName = nullptr,
                                     StatusInHand* status = nullptr);
    // Why a contact leaves the list. One whose account's login changed may
    // come back under that login: the join the user made of it waits for it
    // (a meta contact of one entry is made again as the filing made it).
    enum class Leaving : unsigned char { ForGood, LoginChanged };
    // The contact leaves the meta contact holding it (may release the lock).
    void LeaveMetaContact(unsigned int contactId, Leaving why = Leaving::ForGood);
    // Takes a meta contact out of its meta group and frees it.
    void DestroyMetaContact(unsigned int metaContactId);
    // Request 168's steps; askAccounts false for a meta group's removal.
    void RemoveMetaContactNow(unsigned int metaContactId, bool askAccounts);
    void RemoveMetaGroupNow(unsigned int metaGroupId);
    void DropMadeMetaGroupIfEmpty(unsigned int metaGroupId);
    // Whether a group of some account bears the meta group's name: the
    // meta group the filing finds for that group's contacts.
    bool NamedAfterAGroup(const MGroup& metaGroup);
    // The meta group that holds the meta contact; 0 for none.
    unsigned int MetaGroupOfMetaContact(unsigned int metaContactId);
    void ClearMetaContactsNow(bool withEvents);
    void MoveMetaContactNow(unsigned int metaContactId, unsigned int metaGroupId);
    void MoveContactToMetaContactNow(unsigned int contactId, unsigned int targetId);

    // --- CContactListImplEvents.cpp: the queue thread's work -------------------------
    // (the removals and moves are entered with the lock held)
    int OnEvent(const YOL_GUID& channel, int event, Services::CEventArg* arg, Services::CEventArg* extra);
    void OnServicesStarted();
    void OnAccountAdded(unsigned int accountId);
    // Removes the account's groups and contacts stamped below `below`
    // (kClearEverything: all of them), and with removeEntry the account.
    void OnAccountCleared(unsigned int accountId, unsigned int below, bool removeEntry);
    // The account's groups and contacts stamped below `below`, lowest id
    // first, and the ids of its top level whose item is gone.
    std::vector<unsigned int> ItemsToClear(unsigned int accountId, unsigned int below);
    void OnRequest(int request, Services::CEventArg* arg, Services::CEventArg* extra);
    // Raises a message event for a listed contact, the record's meta contact
    // filled in; a temporary or unknown contact gets nothing (false).
    bool RaiseMessage(int event, unsigned int contactId, Services::CEventArg* message);
    void RemoveGroupNow(unsigned int groupId, Leaving why = Leaving::ForGood);
    void RemoveContactNow(unsigned int contactId, Leaving why = Leaving::ForGood);
    void MoveContactNow(unsigned int contactId, unsigned int groupId);

    Services::CServicesManager* services;
    CEventHandler handler{*this};
    unsigned int serviceKey = 0;
    unsigned int clientId = 0;
    unsigned int eventKeys[ContactListEvent::Last + 1] = {};
    // Heard's answers, each with the manager's subscribers version it holds
    // for (0: not asked yet).
    bool heard[ContactListEvent::Last + 1] = {};
    unsigned long heardVersion[ContactListEvent::Last + 1] = {};
    unsigned int startedSubscription = 0;
    unsigned int managerSubscriptions[4] = {};

    CYolCriticalSection lock;
    int lockDepth = 0;  // how deep the holding thread has taken it
    // Counts the times the lock was taken (or taken back). Read under the
    // lock, it tells a thread that gave the lock up and took it again
    // whether anybody else held it meanwhile: unchanged but for its own
    // taking, nothing can have changed.
    unsigned int lockTakes = 0;
    int updateDepth = 0;
    // Broadcasts raised inside an update and not posted yet, already in the
    // form the services manager takes them. Posted in runs, a subscriber's
    // queue takes many of them per wake-up of its thread rather than one.
    // A wake-up is a system call, dear on a virtual machine: a list of
    // 20,000 (two announcements each) wakes each subscriber about 40 times.
    static constexpr size_t kHeldChunk = 1024;
    std::vector<Services::CServicesManager::PostedEvent> heldEvents;
    // The pages of a list's contacts, had on a worker of their own while the
    // list is filed (ExpectContacts); waited for by the destructor.
    std::shared_ptr<CYolWorkers::Task> preparing;

    // Program-wide id counters, one per kind; never reset.
    unsigned int nextGroupId = FirstIdOf(ItemKind::Group);
    unsigned int nextMetaGroupId = FirstIdOf(ItemKind::MGroup);
    unsigned int nextContactId = FirstIdOf(ItemKind::Contact);
    unsigned int nextMetaContactId = FirstIdOf(ItemKind::MContact);

    CYolMap<unsigned int, AccountEntry> accounts;
    CIdSlots<ItemEntry> items{ItemKind::Contact};     // groups and listed contacts
    CYolMap<unsigned int, ItemEntry> tempContacts;    // temporary contacts
    CYolMap<unsigned int, std::unique_ptr<MGroup>> metaGroups;  // the default one (id 0) included

    // Indexes over the meta tree, kept in step with it so that filing,
    // status changes and look-ups do not walk every meta contact.
    CIdSlots<MContact*> metaContactIndex{ItemKind::MContact};  // meta contact id -> meta contact
    CIdSlots<unsigned int> contactMeta{ItemKind::Contact};     // contact id -> meta contact resolving it
    CLoginIndex<SubHolders> subIndex;
    // Sub-contact entries still waiting for their contact, in every meta
    // contact; kept by AddSubEntry, Resolve and RemoveSubEntry.
    size_t waitingSubs = 0;
    // The account keys sub-contacts were entered with, in the order met;
    // never shrinks.
    std::vector<CYolString> subAccounts;
    // The key's place in subAccounts; -1 when it is not there and `add` is
    // false.
    int SubAccountOf(const CYolString& accountKey, bool add);
    NumberUse numberUse;
    unsigned int lowestFreeNumber = 1;     // no number below it is free

    std::shared_ptr<StatusListBox> statusList;

    MServerStoreLink* serverStore = nullptr;
    CHistoryKeeper historyKeeper;
    CUnreadMessages unread;
    // The names (MessageInfo::redelivery) of the messages handed to the
    // windows in this run, by contact.
    std::mutex handedLock;
    std::set<std::pair<unsigned int, std::u16string>> handedOver;
    AntispamHost antispamHost{*this};
    CAntiSpamFilter antispam{antispamHost};

    std::atomic<bool> savePending{false};
    // The user edited the meta-contact list since the caches were last
    // written: a failure to write them is told as the user's (SaveFor).
    std::atomic<bool> userEdited{false};
    bool changed = false;       // lists changed since the caches were last written
    // The texts whose stored lists go with the next write: those of
    // accounts deleted since the model started, and the former texts of
    // accounts whose login changed. Until every account is up, every other
    // stored list of an account that is not up yet is written back as it was.
    std::set<std::string> forgottenTexts;
    // Accounts whose AccountRemoved the model carried out (until announced
    // again): an item call of theirs that comes late makes no new entry.
    std::set<unsigned int> removedAccounts;
    bool accountsUp = false;    // AccountsLoaded came: every account of this run was added
    bool batchOpen = false;     // the store's batch was opened by the outermost bracket
    // ClearMetaContacts requests posted and not yet carried out, and those
    // that a meta list parsed meanwhile already carried out.
    int pendingClears = 0;
    int clearsDoneEarly = 0;
    bool stopping = false;      // teardown began: nothing more is queued
    std::mutex saveLock;        // one cache write at a time; taken before the model's lock
    // The item whose move raises its removal now (IsMoving); read by the
    // subscribers that the removal reaches on their own threads.
    std::atomic<unsigned int> moving{0};
    // The contact whose status a move out of no group asks its plug-in for
    // without the lock, and whether a status was set for it meanwhile.
    // Lock held.
    struct StatusAsk {
        unsigned int contact = 0;
        bool setMeanwhile = false;
    };
    StatusAsk statusAsked;
    // How often a move asks before it keeps the status set last.
    static constexpr int kStatusAsks = 4;
};

}  // namespace CL
