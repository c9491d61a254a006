// The account's packet dispatch and the slots it forwards to its parts.

#include "CZemAccount.h"

#include "ZemPlugin.h"
#include "ZemStrings.h"

namespace {


}  // namespace

// Every packet goes to the login first. A true result from the login ends the packet there.
// Otherwise the packet reaches Dispatch only once the login state is Established, and packets that
// arrive earlier are dropped.
void CZemAccount::OnPacket(const MrimPacket& packet) {
    if (login.OnPacket(packet))
        return;
    // Only an established session carries the account's own packets.
    if (login.State() == LoginState::Established)
        Dispatch(packet);
}

// Looks the packet's type up in a fixed route table and calls the first matching handler. Types
// missing from the table are ignored without any report.
void CZemAccount::Dispatch(const MrimPacket& packet) {
    using Handler = void (*)(CZemAccount&, const MrimPacket&);
    // The table is built once and shared by all calls. Each lambda captures nothing, so it
    // converts to the plain function pointer that Handler holds.
    static const struct {
        MrimPacketType type;
        Handler handler;
    } kRoutes[] = {
        {MrimPacketType::IncomingMessage, [](CZemAccount& a, const MrimPacket& p) { a.messages.OnIncoming(p); }},
        {MrimPacketType::OfflineMessage, [](CZemAccount& a, const MrimPacket& p) { a.messages.OnOffline(p); }},
        {MrimPacketType::MessageStatus, [](CZemAccount& a, const MrimPacket& p) { a.messages.OnMessageStatus(p); }},
        {MrimPacketType::AuthorizeAck, [](CZemAccount& a, const MrimPacket& p) { a.messages.OnAuthorizeAck(p); }},
        {MrimPacketType::UserStatus, [](CZemAccount& a, const MrimPacket& p) { a.contactList.ApplyUserStatus(p.body); }},
        {MrimPacketType::ContactList,
         [](CZemAccount& a, const MrimPacket& p) {
             // A refused list keeps the previous tables, which are still shown.
             a.contactList.Load(p.body);
             // Runs after Load, so it works from whatever tables Load left.
             a.contactList.Reconcile();
         }},
        {MrimPacketType::AddContactAck,
         [](CZemAccount& a, const MrimPacket& p) { a.contactList.OnAddAck(p.header.sequence, p.body); }},
        {MrimPacketType::ModifyContactAck,
         [](CZemAccount& a, const MrimPacket& p) { a.contactList.OnModifyAck(p.header.sequence, p.body); }},
        {MrimPacketType::UserParams, [](CZemAccount& a, const MrimPacket& p) { a.mail.OnUserParams(p); }},
        {MrimPacketType::MailboxStatus, [](CZemAccount& a, const MrimPacket& p) { a.mail.OnMailboxStatus(p); }},
        {MrimPacketType::NewMail, [](CZemAccount& a, const MrimPacket& p) { a.mail.OnNewMail(p); }},
        {MrimPacketType::MailSession, [](CZemAccount& a, const MrimPacket& p) { a.mail.OnMailSession(p); }},
        {MrimPacketType::UserDetails, [](CZemAccount& a, const MrimPacket& p) { a.directory.OnAnswer(p); }},
        {MrimPacketType::FileTransfer, [](CZemAccount& a, const MrimPacket& p) { a.fileTransfer.OnOffer(p); }},
        {MrimPacketType::FileTransferAck, [](CZemAccount& a, const MrimPacket& p) { a.fileTransfer.OnAnswer(p); }},
        {MrimPacketType::Proxy, [](CZemAccount& a, const MrimPacket& p) { a.fileTransfer.OnProxy(p); }},
        {MrimPacketType::ProxyAck, [](CZemAccount& a, const MrimPacket& p) { a.fileTransfer.OnProxyAck(p); }},
    };
    for (const auto& route : kRoutes) {
        // The comparison is on wire values, so if two entries share a wire value, only the earlier
        // one can ever run.
        if (packet.header.type == Wire(route.type)) {
            route.handler(*this, packet);
            // Stops at the first match, so each packet reaches at most one handler.
            return;
        }
    }
}

// An empty body means the contact-list builder found nothing to change, so nothing is sent and the
// reserved sequence number goes unused.
void CZemAccount::SendListChange(MrimPacketType type, uint32_t reserved, const std::string& body) {
    if (!body.empty())
        SendPacket(type, body, reserved);
}

// The list-change commands share one pattern. First a sequence number is reserved, then the
// contact list builds the body with that number, so the server's ack can be matched by header
// sequence in OnAddAck or OnModifyAck. The result is always 0, whether or not anything was sent.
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
        const uint32_t number = NextSequence();
        SendListChange(MrimPacketType::ModifyContact, number, contactList.RemoveGroup(number, group));
    }
    return 0;
}

int CZemAccount::AddContact(const CYolString& address, const CYolString& name, unsigned int group) {
    // Nothing is sent for an empty address or name, for group 0, or while the account is not
    // signed in.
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

// A failed send is reported to the program as a message not sent. The call still returns 0.
int CZemAccount::SendMessage(Protocols::MessageInfo message) {
    if (!messages.SendText(message))
        ReportMessageNotSent(message);
    return 0;
}

// Only the start of typing goes to the server. A false typingNow sends nothing.
int CZemAccount::SendTyping(unsigned int contact, bool typingNow) {
    if (typingNow)
        messages.SendTyping(contact);
    return 0;
}

// Only a grant sends anything; a refusal sends nothing to the server.
int CZemAccount::SetAuthorization(unsigned int contact, bool grant) {
    if (grant)
        messages.SendAuthorize(contact);
    return 0;
}
