// The account's packet dispatch and the slots it forwards to its parts.

#include "CZemAccount.h"

#include "MrimViews.h"
#include "PluginRoutes.h"
#include "ZemPlugin.h"
#include "ZemStrings.h"

#include <utility>

namespace {

using MrimRoute = PluginRoute<CZemAccount, MrimPacketType, MrimPacket>;

// A route's handler: the packet read once into its view by Read, the view
// handed to Handle, which may take what it keeps out of it; a body that does
// not read is dropped.
template <auto Read, auto Handle>
void Viewed(CZemAccount& account, const MrimPacket& packet) {
    TakeMrimPacket(Read, packet, [&](auto& view) { Handle(account, view); });
}

}  // namespace

void CZemAccount::OnPacket(const MrimPacket& packet) {
    using A = CZemAccount;
    using enum RoutePhase;
    using T = MrimPacketType;
    static const MrimRoute kRoutes[] = {
        // The login's own packets; each acts only in the login's step that
        // waits for it.
        {T::HelloAck, Login, &Viewed<ReadHelloAck, [](A& a, const MrimHelloAckView& v) { a.login.OnHelloAck(v); }>},
        {T::LoginAck, Login, [](A& a, const MrimPacket&) { a.login.OnLoginAck(); }},
        {T::LoginReject, Login,
         &Viewed<ReadLoginReject, [](A& a, const MrimLoginRejectView& v) { a.login.OnLoginReject(v); }>},
        {T::Logout, Session, &Viewed<ReadLogout, [](A& a, const MrimLogoutView& v) { a.login.OnLogout(v); }>},
        {T::ConnectionParams, Session,
         &Viewed<ReadConnectionParams,
                 [](A& a, const MrimConnectionParamsView& v) { a.login.OnConnectionParams(v); }>},
        // Messages.
        {T::IncomingMessage, Session,
         &Viewed<ReadIncomingMessage, [](A& a, const MrimIncomingMessageView& v) { a.messages.OnIncoming(v); }>},
        {T::OfflineMessage, Session,
         &Viewed<ReadOfflineMessage, [](A& a, const MrimOfflineMessageView& v) { a.messages.OnOffline(v); }>},
        {T::MessageStatus, Session,
         &Viewed<ReadMessageStatus, [](A& a, const MrimMessageStatusView& v) { a.messages.OnMessageStatus(v); }>},
        {T::AuthorizeAck, Session,
         &Viewed<ReadAuthorizeAck, [](A& a, const MrimAuthorizeAckView& v) { a.messages.OnAuthorizeAck(v); }>},
        // The contact list.
        {T::UserStatus, Session,
         &Viewed<ReadUserStatus, [](A& a, const MrimUserStatusView& v) { a.contactList.ApplyUserStatus(v); }>},
        {T::ContactList, Session,
         &Viewed<ReadContactList,
                 [](A& a, MrimContactListView& v) {
                     // A refused list keeps the previous tables, which are still shown.
                     a.contactList.Load(std::move(v));
                     a.contactList.Reconcile();
                 }>},
        {T::AddContactAck, Session,
         &Viewed<ReadListAck, [](A& a, const MrimListAckView& v) { a.contactList.OnAddAck(v); }>},
        {T::ModifyContactAck, Session,
         &Viewed<ReadListAck, [](A& a, const MrimListAckView& v) { a.contactList.OnModifyAck(v); }>},
        // The mailbox.
        {T::UserParams, Session,
         &Viewed<ReadUserParams, [](A& a, const MrimUserParamsView& v) { a.mail.OnUserParams(v); }>},
        {T::MailboxStatus, Session,
         &Viewed<ReadMailboxStatus, [](A& a, const MrimMailboxStatusView& v) { a.mail.OnMailboxStatus(v); }>},
        {T::NewMail, Session, &Viewed<ReadNewMail, [](A& a, const MrimNewMailView& v) { a.mail.OnNewMail(v); }>},
        {T::MailSession, Session,
         &Viewed<ReadMailSession, [](A& a, const MrimMailSessionView& v) { a.mail.OnMailSession(v); }>},
        // The directory.
        {T::UserDetails, Session,
         &Viewed<ReadDirectory, [](A& a, const MrimDirectoryView& v) { a.directory.OnAnswer(v); }>},
        // File transfers.
        {T::FileTransfer, Session,
         &Viewed<ParseTransferOffer, [](A& a, const MrimTransferOffer& v) { a.fileTransfer.OnOffer(v); }>},
        {T::FileTransferAck, Session,
         &Viewed<ParseTransferAnswer, [](A& a, const MrimTransferAnswer& v) { a.fileTransfer.OnAnswer(v); }>},
        {T::Proxy, Session, &Viewed<ReadProxy, [](A& a, const MrimProxyAnswer& v) { a.fileTransfer.OnProxy(v); }>},
        {T::ProxyAck, Session,
         &Viewed<ReadProxyAck, [](A& a, const MrimProxyAnswer& v) { a.fileTransfer.OnProxyAck(v); }>},
    };
    RouteFrame(kRoutes, login.State() == LoginState::Established, static_cast<MrimPacketType>(packet.header.type),
               *this, packet);
}

void CZemAccount::SendListChange(MrimPacketType type, uint32_t reserved, const std::string& body) {
    if (!body.empty())
        SendPacket(type, body, reserved);
}

int CZemAccount::AddGroup(const CYolString& name) {
    if (status.SignedIn() && !name.IsEmpty()) {
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::AddContact, number, contactList.AddGroup(number, name));
    }
    return 0;
}

int CZemAccount::RenameGroup(unsigned int group, const CYolString& name) {
    if (status.SignedIn()) {
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::ModifyContact, number, contactList.RenameGroup(number, group, name));
    }
    return 0;
}

int CZemAccount::DeleteGroup(unsigned int group) {
    if (status.SignedIn()) {
        // The server removes no group that still holds contacts: they go
        // first, each on its own request, and the server has taken them by
        // the time the group's request comes.
        for (unsigned int contact : contactList.ContactsOfGroup(group))
            DeleteContact(contact);
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::ModifyContact, number, contactList.RemoveGroup(number, group));
    }
    return 0;
}

int CZemAccount::AddContact(const CYolString& address, const CYolString& name, unsigned int group) {
    if (contactList.Holds(address))
        return Protocols::AddContactAnswer::AlreadyListed;
    if (status.SignedIn() && !address.IsEmpty() && !name.IsEmpty() && group != 0) {
        const uint32_t number = NextSequence();
        SendListChange(
            MrimPacketType::AddContact, number,
            contactList.AddContact(number, address, name, group, ZemPlugin::UiString(ZemStrDefaultAuthReason)));
    }
    return 0;
}

int CZemAccount::RenameContact(unsigned int contact, const CYolString& name) {
    if (status.SignedIn()) {
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::ModifyContact, number, contactList.RenameContact(number, contact, name));
    }
    return 0;
}

int CZemAccount::MoveContact(unsigned int contact, unsigned int group) {
    if (status.SignedIn()) {
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::ModifyContact, number, contactList.MoveContact(number, contact, group));
    }
    return 0;
}

int CZemAccount::DeleteContact(unsigned int contact) {
    if (status.SignedIn()) {
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::ModifyContact, number, contactList.RemoveContact(number, contact));
    }
    return 0;
}

int CZemAccount::SendMessage(Protocols::MessageInfo message) {
    if (!messages.SendText(message))
        ReportMessageNotSent(message);
    return 0;
}

int CZemAccount::SendTyping(unsigned int contact, bool typingNow) {
    if (typingNow)
        messages.SendTyping(contact);
    return 0;
}

int CZemAccount::SetAuthorization(unsigned int contact, bool grant) {
    if (!grant)
        return 0;
    messages.SendAuthorize(contact);
    // A stranger the user accepts is one the user wants in the list: added
    // as a contact the user adds, it is asked for its authorization too and
    // shows its status once it gives it.
    if (status.SignedIn()) {
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::AddContact, number,
                       contactList.AddStranger(number, contact, ZemPlugin::UiString(ZemStrDefaultAuthReason)));
    }
    return 0;
}
