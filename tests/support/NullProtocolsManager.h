/*
 * Answers every call of the protocols manager interface at once and never writes any of its
 * out-parameters, so a caller sees no protocol, no account and no stored value. Counts, keys and
 * most results come back 0, lookups return nullptr, and getters and setters return false. The two
 * exceptions, GetLogonDate and AddContact, are noted where they stand. Derived doubles replace
 * single methods; every other call goes on reporting nothing, which is what the code under test
 * meets on paths a double does not care about.
 */
#pragma once
// A protocols manager that knows no protocol and no account and does
// nothing: every request answers that it did nothing (0, false, an empty
// record; a logon date is never stored). The doubles of the tests derive from
// it and override only what their code under test asks. Needs nothing of
// GoogleTest, so benchmarks use it too.

#include "CProtocolsManager.h"

namespace YolTest {

// The class is not final and its methods stay overridable, so a double overrides only what its
// test needs. The aliases let those doubles name the Protocols types without their namespace.
class NullProtocolsManager : public Protocols::CProtocolsManager {
public:
    using ContactStatusInfo = Protocols::ContactStatusInfo;
    using MessageInfo = Protocols::MessageInfo;
    using ProtocolEntry = Protocols::ProtocolEntry;
    using ProtocolRecord = Protocols::ProtocolRecord;
    using Status = Protocols::Status;
    using StatusInfo = Protocols::StatusInfo;

    int DiscoverProtocols() override { return 0; }
    // A protocol count of zero and a null FindProtocol agree, so no caller can reach a protocol
    // entry through this manager.
    int GetProtocolCount() override { return 0; }
    const ProtocolEntry* FindProtocol(const YOL_GUID&) override { return nullptr; }
    // The record, like every other reference out-parameter here, is left exactly as the caller
    // passed it.
    void GetProtocolInfo(ProtocolRecord&, int) override {}
    unsigned int GetBaseAccount() override { return 0; }
    void SetBaseAccountLogin(const CYolString&, const CYolString&) override {}
    void ResetAccounts() override {}
    unsigned int GetXStatusId() override { return 0; }
    void SetXStatus(unsigned int, const CYolString&, const CYolString&) override {}
    void GetXStatusText(unsigned int, CYolString&, CYolString&) override {}
    // A new account gets key 0 and GetAccountCount stays 0, so nothing is added.
    unsigned int AddAccount(const YOL_GUID&) override { return 0; }
    int DeleteAccount(unsigned int) override { return 0; }
    int ReloadAccountSettings(unsigned int) override { return 0; }
    int SendNotify84(unsigned int, unsigned int) override { return 0; }
    // The string list is taken by value and dropped unread.
    int SendStringList(unsigned int, CYolArray<CYolString>) override { return 0; }
    int GetAccountCount() override { return 0; }
    int NotifyAccountChanged(unsigned int, unsigned int) override { return 0; }
    unsigned int GetAccountId(unsigned int) override { return 0; }
    void GetAccountLogin(CYolString&, unsigned int, bool) override {}
    void GetAccountProtocolInfo(ProtocolRecord&, unsigned int) override {}

    // Each getter fails and leaves its out-parameter unset, so the caller's own default survives.
    // Each setter also fails and keeps nothing, so a read after a write still fails.
    bool GetAccountValueSize(unsigned int, const CYolString&, unsigned int&) override { return false; }
    bool GetAccountBlob(unsigned int, const CYolString&, void*, unsigned int&) override { return false; }
    bool GetAccountString(unsigned int, const CYolString&, CYolString&, bool) override { return false; }
    bool GetAccountDword(unsigned int, const CYolString&, unsigned int&) override { return false; }
    bool GetAccountWord(unsigned int, const CYolString&, unsigned short&) override { return false; }
    bool GetAccountByte(unsigned int, const CYolString&, unsigned char&) override { return false; }
    bool GetAccountBool(unsigned int, const CYolString&, bool&) override { return false; }
    bool SetAccountBlob(unsigned int, const CYolString&, const void*, const unsigned int&) override { return false; }
    bool SetAccountString(unsigned int, const CYolString&, const CYolString&, bool) override { return false; }
    bool SetAccountDword(unsigned int, const CYolString&, const unsigned int&) override { return false; }
    bool SetAccountWord(unsigned int, const CYolString&, const unsigned short&) override { return false; }
    bool SetAccountByte(unsigned int, const CYolString&, const unsigned char&) override { return false; }
    bool SetAccountBool(unsigned int, const CYolString&, const bool&) override { return false; }

    bool SendContactIdList(unsigned int, CYolArray<unsigned int>*) override { return false; }
    bool GetContactStatus(unsigned int, unsigned int, ContactStatusInfo*) override { return false; }
    bool SendMenu60(unsigned int, CYolMenuInfo*) override { return false; }
    bool SendMenu61(unsigned int, unsigned int, CYolMenuInfo*) override { return false; }
    bool GetContactMenu(unsigned int, unsigned int, CYolMenuInfo*) override { return false; }
    bool GetContactQuickMenu(unsigned int, unsigned int, CYolMenuInfo*) override { return false; }
    bool BroadcastMenu64(CYolMenuInfo*) override { return false; }
    bool AddGroup(unsigned int, const CYolString&) override { return false; }
    bool RenameGroup(unsigned int, unsigned int, const CYolString&) override { return false; }
    bool DeleteGroup(unsigned int, unsigned int) override { return false; }
    // Returns -2 here, unlike the neighbouring calls that return 0 or false.
    int AddContact(unsigned int, unsigned int, const CYolString&, const CYolString&) override { return -2; }
    bool RenameContact(unsigned int, unsigned int, const CYolString&) override { return false; }
    bool MoveContact(unsigned int, unsigned int, unsigned int) override { return false; }
    bool DeleteContact(unsigned int, unsigned int) override { return false; }
    bool SendContact80(unsigned int, unsigned int) override { return false; }
    bool RequestContactInfo(unsigned int, unsigned int) override { return false; }
    bool SendMessage(unsigned int, const MessageInfo&, bool) override { return false; }
    bool SendTyping(unsigned int, unsigned int, bool) override { return false; }
    bool SetAuthorization(unsigned int, unsigned int, bool) override { return false; }
    int CreateOwnDetailsPanes(unsigned int, YolTabDlg::CDlgInfo*) override { return 0; }
    int CreateContactDetailsPanes(unsigned int, unsigned int, YolTabDlg::CDlgInfo*) override { return 0; }
    int StartSearch(unsigned int, int) override { return 0; }
    int CreateSearchPanes(unsigned int, YolTabDlg::CDlgInfo*) override { return 0; }
    int SetStatus(unsigned int, Status) override { return 0; }
    // Returns 0 while the Status is left as the caller set it.
    int GetStatus(unsigned int, Status&) override { return 0; }
    int GetIntendedStatus(unsigned int, Status&) override { return 0; }
    int GetStatusInfo(unsigned int, Status, StatusInfo&) override { return 0; }
    // Returns 1, not 0, and leaves the CYolTime untouched.
    int GetLogonDate(unsigned int, CYolTime&) override { return 1; }
    int GetAccountMenu(unsigned int, unsigned int, CYolMenuInfo*) override { return 0; }
    int CreateSettingsPanes(unsigned int, YolTabDlg::CDlgInfo*) override { return 0; }
    // The void** target is not written, so the caller's pointer keeps whatever it held.
    int GetAccountObject(unsigned int, void**) override { return 0; }
    int AcceptFile(unsigned int, unsigned int, const CYolString&, const CYolString&) override { return 0; }
    int SendFile(unsigned int, unsigned int, const CYolString&) override { return 0; }
    int RefuseFile(unsigned int, unsigned int, const CYolString&) override { return 0; }

protected:
    // Because the destructor is protected, a NullProtocolsManager cannot be made as a local or
    // member object on its own, nor deleted as a NullProtocolsManager; only the doubles derived
    // from it can be.
    ~NullProtocolsManager() = default;
};

}  // namespace YolTest
