#pragma once
// CPluginListAdapter: PluginListModel over the program's contact list,
// found through the services manager at every call (null: nothing
// happens). Runs on the account's queue thread, AddContacts on a list
// filer's thread as well.

#include "CContactList.h"
#include "PluginListPorts.h"
#include "PluginSendFence.h"
#include "ValueNames.h"

#include <functional>

class CPluginListAdapter final : public PluginListModel {
public:
    // A message kept raises `fence`, when given, until its record is on disk.
    CPluginListAdapter(unsigned int accountId, std::function<CL::CContactList*()> lookup,
                       PluginSendFence* fence = nullptr)
        : accountId(accountId), lookup(std::move(lookup)), fence(fence) {}

    bool Available() override { return lookup() != nullptr; }
    bool ReadAccountItems(std::vector<PluginListedItem>& items) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    unsigned int CreateGroup(const CYolString& name) override;
    void RenameGroup(unsigned int group, const CYolString& name) override;
    void RemoveGroup(unsigned int group) override;
    unsigned int FindGroup(const CYolString& name) override;
    // Without reading every contact's values.
    unsigned int FirstGroup() override;
    unsigned int AddContact(unsigned int group, const CYolString& name, const CYolString& alias) override;
    void ShowContact(unsigned int contact, const Protocols::ContactStatusInfo& status) override;
    void AddContacts(std::vector<CL::NewContact>& contacts) override;
    // The program's list takes its lock at every call.
    bool FilesFromAnyThread() override { return true; }
    void ExpectContacts(size_t count) override;
    void RemoveContact(unsigned int contact) override;
    void MoveContact(unsigned int contact, unsigned int group) override;
    unsigned int ParentOf(unsigned int item) override;
    CYolString Key(unsigned int item) override { return Value(item, ValueName::SrvLogName); }
    CYolString Alias(unsigned int contact) override { return Value(contact, ValueName::Alias); }
    void SetAlias(unsigned int contact, const CYolString& alias) override;
    unsigned char Flag(unsigned int item, const char16_t* name) override;
    bool ReadFlag(unsigned int item, const char16_t* name, unsigned char& value) override;
    void SetFlag(unsigned int item, const char16_t* name, unsigned char value) override;
    void SetValue(unsigned int item, const char16_t* name, const CYolString& value) override;
    void SetWord(unsigned int item, const char16_t* name, unsigned short value) override;
    void SetNumber(unsigned int item, const char16_t* name, unsigned int value) override;
    CYolString Value(unsigned int item, const char16_t* name) override;
    bool ReadNumber(unsigned int item, const char16_t* name, unsigned int& value) override;
    void SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) override;
    void SetTyping(unsigned int contact, bool typing) override;
    bool ShowsBirthdays() override;
    bool AcceptsStrangers() override;
    unsigned int TemporaryContact(const CYolString& login, const CYolString& name) override;
    bool IsTemporary(unsigned int contact) override;
    void RemoveTemporary(unsigned int contact) override;
    bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) override;
    bool TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) override;
    // NotKept when the program's list has gone: the message is kept nowhere.
    Protocols::Delivery ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) override;
    void ForgetRedelivery(unsigned int contact, const CYolString& redelivery) override;
    void MessageAcknowledged(unsigned int contact, unsigned int messageId) override;
    void MessageNotSent(const Protocols::MessageInfo& message) override;

private:
    // A typed value read with the list's getter `get`: `value` takes it only
    // when the item keeps one.
    template <typename T>
    bool ReadKept(unsigned int item, const char16_t* name, T& value,
                  bool (CL::CContactList::*get)(unsigned int, const CYolString&, T*)) {
        bool kept = false;
        Run([&](CL::CContactList& list) {
            T stored{};
            kept = (list.*get)(item, CYolString(name), &stored);
            if (kept)
                value = stored;
        });
        return kept;
    }
    // The list, and whether there is one: `Run(f)` calls f(list) only then.
    template <typename F>
    void Run(F&& f) {
        if (CL::CContactList* list = lookup())
            f(*list);
    }

    unsigned int accountId;
    std::function<CL::CContactList*()> lookup;
    PluginSendFence* fence;
};
