#pragma once
// CZemAccount: one MRIM account. The program drives it only through the
// account interface of the plug-in framework (commands and socket events,
// all arriving on the account's own queue thread); the account talks to its
// server only through the sockets service.
//
// It owns and wires its parts: the connection (socket, packet assembler,
// redirect text), the login, the copy of the contact list, the typing table,
// the messages, the mailbox, the menus, the directory (details and search),
// the reconnection wait, and the account's settings and status. It is the
// packet sink of its parts and the owner the login, the mailbox, the menus
// and the directory ask for what touches the connection or the program.
//
// Threads: everything here runs on the account's queue thread. The
// reconnection wait, the timers (keep-alive, link watch, typing expiry), the menus'
// entries and the search pages only post to it. The sequence counter is atomic all the same, so that a packet built
// anywhere never shares a number with another.

#include "CAccount.h"
#include "CLinkWatch.h"
#include "CTransferSlots.h"
#include "CYolString.h"
#include "CZemContactList.h"
#include "MrimConnection.h"
#include "MrimDirectory.h"
#include "MrimLogin.h"
#include "MrimMail.h"
#include "MrimMessages.h"
#include "MrimPacketSink.h"
#include "ProtocolRecords.h"
#include "CPluginListAdapter.h"
#include "YolGuids.h"
#include "ZemMenus.h"
#include "ZemFileTransfer.h"
#include "ZemTyping.h"
#include "ZemOwnDetailsPane.h"

#include <atomic>
#include <memory>
#include <cstdint>

namespace CL {
class CContactList;
}
namespace Sockets {
class CSocketsManager;
}

struct ZemSettings {
    CYolString login;
    CYolString password;
    CYolString server;
    unsigned int port = 2042;
    unsigned char emailNotify = 1;
    unsigned char hideEmailBtn = 0;
    bool loaded = false;

    static constexpr const char16_t* kDefaultServer = u"mrim.mail.ru";
    static constexpr unsigned int kDefaultPort = 2042;
};

class CYolMenuInfo;

class CZemAccount : public Protocols::CAccount,
                    public MrimPacketSink,
                    private MMrimLoginOwner,
                    private MMrimMailOwner,
                    private MMrimConnectionReader,
                    private MZemMenusOwner,
                    private MMrimDirectoryOwner,
                    private MZemTransferPorts {
public:
    CZemAccount(Services::CServicesManager* servicesManager, unsigned int accountId, unsigned int managerClientId);
    ~CZemAccount() override;

    // The account's own event that starts the session connection outside
    // the socket call-back that read the redirect.
    static constexpr int kRedirectEvent = 161;
    // New search criteria (a ZemSearchQuery), posted by the search pages
    // from the program's window thread before they start a search.
    static constexpr int kSearchQueryEvent = 163;
    bool SendPacket(MrimPacketType type, std::string_view body, uint32_t sequence = 0) override;
    uint32_t NextSequence() override { return sequence.fetch_add(1); }


    static unsigned int OnPingTimer(void* account);
    // Bounds of the keep-alive period the server names, in seconds.
    static constexpr unsigned int kShortestKeepAliveSeconds = 5;
    static constexpr unsigned int kLongestKeepAliveSeconds = 3600;
    static unsigned int OnTypingTimer(void* account);

    CYolString GetProtocolName() override { return CYolString(u"Zem"); }

protected:
    int OnInit() override;
    int OnReady() override;
    int OnShutdown() override;
    int GetLogin(CYolString* out) override;
    int SetStatus(Protocols::Status status) override;
    int GetStatus() override { return status.Shown(); }
    void GiveUpSignOn() override;
    bool ServerBytesWaiting() const override { return connection.HasBacklog(); }
    int GetIntendedStatus() override { return status.Intended(); }
    int GetStatusInfo(Protocols::Status status, Protocols::StatusInfo* out) override;
    int GetContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out) override;
    int GetAccountMenu(unsigned int kind, CYolMenuInfo* menu) override;
    int GetContactMenu(unsigned int contact, CYolMenuInfo* menu) override;
    int GetContactQuickMenu(unsigned int contact, CYolMenuInfo* menu) override;
    int AddGroup(const CYolString& name) override;
    int RenameGroup(unsigned int group, const CYolString& name) override;
    int DeleteGroup(unsigned int group) override;
    int AddContact(const CYolString& login, const CYolString& name, unsigned int group) override;
    int RenameContact(unsigned int contact, const CYolString& name) override;
    int MoveContact(unsigned int contact, unsigned int group) override;
    int DeleteContact(unsigned int contact) override;
    int RequestContactInfo(unsigned int contact) override;
    int StartSearch(int page) override;
    int CreateSettingsPanes(YolTabDlg::CDlgInfo* panes) override;
    int CreateOwnDetailsPanes(YolTabDlg::CDlgInfo* panes) override;
    int CreateContactDetailsPanes(unsigned int contact, YolTabDlg::CDlgInfo* panes) override;
    int CreateSearchPanes(YolTabDlg::CDlgInfo* panes) override;
    int SendMessage(Protocols::MessageInfo message) override;
    int SendTyping(unsigned int contact, bool typing) override;
    int SetAuthorization(unsigned int contact, bool grant) override;
    int SetLanguage(const CYolString& language) override;
    int ReloadSettings() override;
    int OnSocketConnected(Sockets::CYolSocket* socket, int code) override;
    int OnSocketData(Sockets::CYolSocket* socket, int byteCount) override;
    int OnSocketClosed(Sockets::CYolSocket* socket, int code) override;
    int OnSocketError(Sockets::CYolSocket* socket, const CYolString& text) override;
    int OnOtherEvent(const YOL_GUID& channel, int event, Services::CEventArg* first,
                     Services::CEventArg* second) override;

private:
    // --- login owner ---
    const CYolString& LoginName() const override { return settings.login; }
    const CYolString& LoginPassword() const override { return settings.password; }
    int LoginStatus() const override { return status.Asked(); }
    bool OpenSession(const CYolString& host, unsigned int port) override;
    void StartKeepAlive(unsigned int seconds) override;
    void LoginAccepted(int signedInWith) override;
    void LoginRefused(const CYolString& reason) override;
    void LoggedOut(bool otherComputer) override;
    void RedirectFailed(bool named) override;

    // --- mailbox owner ---
    bool LoggedIn() const override { return status.SignedIn(); }
    const CYolString& MailLogin() const override { return settings.login; }
    bool EmailNotify() const override { return settings.emailNotify != 0; }
    bool HideEmailButton() const override { return settings.hideEmailBtn != 0; }
    CYolString MailText(int id) const override;
    void AddMailIcon(bool full) override;
    void ChangeMailIcon(bool full) override;
    void RemoveMailIcon() override;
    void Notify(const CYolString& title, const CYolFormatString& text) override;
    void OpenUrl(const CYolString& address) override;
    void OwnDetailsReady() override;

    // --- menus owner ---
    bool MenuLoggedIn() const override { return status.SignedIn(); }
    Protocols::Status MenuMarkedStatus() const override { return status.Marked(); }
    const CYolString& MenuLogin() const override { return settings.login; }
    unsigned int MenuUnreadMail() const override { return mail.Unread(); }
    bool MenuListAvailable() override { return ContactListService() != nullptr; }
    bool MenuContactKnown(unsigned int contact) const override { return contactList.FindByItem(contact) != nullptr; }
    bool MenuAuthorizationPending(unsigned int contact) const override;
    unsigned char MenuListFlag(unsigned int contact, const char16_t* name) override {
        return model.Flag(contact, name);
    }
    void MenuSetStatus(Protocols::Status value) override { SetStatus(value); }
    void MenuOpenInbox() override { mail.RequestSession(MrimMail::Purpose::OpenInbox); }
    void MenuWakeup(unsigned int contact) override { messages.SendWakeup(contact); }
    void MenuRequestAuthorization(unsigned int contact, const CYolString& reason) override;
    void MenuChangeList(unsigned int contact, uint32_t mask, bool set) override;

    // --- directory owner ---
    void ContactDetailsReady(unsigned int item) override;
    void SearchResult(const Protocols::UserInfo* user) override;
    void SearchFailed() override;
    CYolArray<unsigned int> DirectoryStatusIcon(uint32_t wire, const CYolString& uri) override;
    ZemDate Today() override;

    // --- transfer ports ---
    CYolString OwnAddress() override { return settings.login; }

    // --- connection reader ---
    void OnRedirect(bool valid, const CYolString& host, unsigned int port) override;
    void OnPacket(const MrimPacket& packet) override;

    int Connect(Protocols::Status wanted);
    void Disconnect();
    // The connection broke under a wanted status: disconnect and try again
    // after the reconnection delay.
    void LoseConnection();
    // The same, saying why (text `stringId`) once for the whole outage.
    void LoseConnectionSaying(int stringId);
    // The own-details pages' button follows the shown status.
    void StatusReported(Protocols::Status) override;
    // Tells the own-details pages what their button opens now.
    void PublishOwnDetailsLink();
    // The account's settings as stored, over what `into` holds.
    void ReadSettings(ZemSettings& into) const;
    void SaveSettings();
    static SettingsChange ChangeBetween(const ZemSettings& before, const ZemSettings& after);
    // Sends a list change built with a reserved sequence (nothing when the
    // builder found nothing to change).
    void SendListChange(MrimPacketType type, uint32_t reserved, const std::string& body);
    Sockets::CSocketsManager* SocketsService() const;
    CL::CContactList* ContactListService() const;

    ZemSettings settings;
    std::atomic<uint32_t> sequence{1};
    CYolString redirectHost;
    unsigned int redirectPort = 0;
    bool redirectValid = false;
    bool joined = false;

    MrimConnection connection{*this, [this] { return SocketsService(); }};
    // A session whose server went silent is asked for a mail key, which the
    // server answers; one silent on past that is lost.
    CLinkWatch linkWatch{*this, {[this] { mail.RequestUnusedSession(); }, [this] { LoseConnection(); }}};
    MrimLogin login{*this, *this};
    CPluginListAdapter model{accountId, [this] { return ContactListService(); }, &sendFence};
    CZemContactList contactList{model, [this](const CYolString& text) { ShowText(text); }};
    ZemTyping typing;
    MrimMessages messages;
    MrimMail mail{*this, *this};
    ZemMenus menus{*this, servicesManager};
    MrimDirectory directory{*this, contactList, model, *this};
    // The file commands and the transfers' sockets; they outlive the
    // transfers. An offer answers whether it went out.
    CTransferSlots transferSlots{*this, [this] { return SocketsService(); },
                                 [this]() -> MTransferList& { return fileTransfer; },
                                 [this] { return status.SignedIn(); },
                                 CTransferSlots::SendAnswer::OfferSent};
    ZemFileTransfer fileTransfer{*this, contactList, *this, transferSlots};
    // Shared with the own-details pages, which outlive neither it nor us.
    std::shared_ptr<ZemOwnDetailsLink> ownDetailsLink = std::make_shared<ZemOwnDetailsLink>();
};
