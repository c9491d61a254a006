// The account slots that only look things up or forward: the features own
// the work, the account hands them its slots and its stanzas.

#include "CJabberAccount.h"
#include "JabberPlugin.h"
#include "XmppStanzas.h"

int CJabberAccount::GetLogin(CYolString* out) {
    if (out)
        *out = GetOwnBareJid();
    return 0;
}

int CJabberAccount::GetStatusInfo(Protocols::Status wanted, Protocols::StatusInfo* out) {
    if (out)
        JabberPlugin::FindStatus(kind, wanted, *out);
    return 0;
}

int CJabberAccount::GetContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out) {
    BuildContactStatus(contact, out);
    return 0;
}

int CJabberAccount::SetLanguage(const CYolString& language) {
    JabberPlugin::ChangeLanguage(language);
    JabberPlugin::RebuildStatusList(kind);
    return 0;
}

void CJabberAccount::PublishStatusIcons() {
    Protocols::StatusInfo info;
    if (JabberPlugin::FindStatus(kind, status.Shown(), info))
        SendAccountEvent(Protocols::AccountEvent::AddStatusIcon, NewUIntArrayEventArg(info.icon));
    if (kind == JabberKindYol && settings.showEmailButton) {
        CYolArray<unsigned int> mailbox;
        mailbox.Add(JabberPlugin::ImageId(JabberImgMailbox));
        SendAccountEvent(Protocols::AccountEvent::AddStatusIcon, NewUIntArrayEventArg(mailbox));
    }
}

// --- the own addresses -------------------------------------------------------------------

CYolString CJabberAccount::GetOwnBareJid() const {
    if (settings.userName.IsEmpty())
        return CYolString();
    return settings.userName + u"@" + settings.server;
}

bool CJabberAccount::IsOwnBareJid(const CYolString& jid) const {
    if (JidHasResource(jid))
        return false;
    CYolString own = GetOwnBareJid();
    return (!own.IsEmpty() && SameJid(jid, own)) || (!login.BoundJid().IsEmpty() && SameJid(jid, BareJidCopy(login.BoundJid())));
}

bool CJabberAccount::IsOwnServer(const CYolString& jid) const {
    return !settings.server.IsEmpty() && SameJid(BareJidCopy(jid), settings.server);
}

unsigned int CJabberAccount::ContactIdOf(const CYolString& jid) {
    const ContactRecord* entry = contacts.FindContact(ContactKindRoster, jid);
    return entry != nullptr ? entry->contactId : 0;
}

// --- roster ------------------------------------------------------------------------------

// A roster the server refuses leaves the stored list as it was; the
// session is still online, and the cell says so: without the presence that
// follows, contacts would see the account offline all the same.
void CJabberAccount::OnRosterResult(const XmlNode& iq) {
    rosterRequest = -1;
    roster.OnResult(IqStanza(iq));
    presence.RosterArrived();
    ApplyStatus(status.Asked());
}

int CJabberAccount::AddContact(const CYolString& login, const CYolString& name, unsigned int group) {
    if (roster.Holds(login))
        return Protocols::AddContactAnswer::AlreadyListed;
    // A contact the user adds is one whose presence the user wants: it is
    // asked at once, so that it shows online once it accepts.
    if (roster.AddContact(login, name, group) && status.SignedIn())
        presence.SendSubscriptionTo(BareJidCopy(login), "subscribe");
    return 0;
}

int CJabberAccount::DeleteContact(unsigned int contact) {
    roster.DeleteContact(contact);
    return 0;
}

int CJabberAccount::RenameContact(unsigned int contact, const CYolString& name) {
    roster.RenameContact(contact, name);
    return 0;
}

int CJabberAccount::MoveContact(unsigned int contact, unsigned int group) {
    roster.MoveContact(contact, group);
    return 0;
}

int CJabberAccount::RenameGroup(unsigned int group, const CYolString& name) {
    roster.RenameGroup(group, name);
    return 0;
}

int CJabberAccount::DeleteGroup(unsigned int group) {
    roster.DeleteGroup(group);
    return 0;
}

// --- presence ----------------------------------------------------------------------------

void CJabberAccount::ApplyStatus(Protocols::Status wanted) {
    if (!status.SignedIn())
        return;
    presence.Apply(wanted);
    status.Show(wanted);
}

void CJabberAccount::OnPresence(const XmlNode& stanza) {
    const PresenceStanza view(stanza);
    if (const XmlNode* notice = view.Part(PresencePart::MailNotify)) {
        // Mail notices come from the own server; one from a contact would be
        // a fake that the user could follow to a page of the sender's making.
        if (view.IsPresence() && view.Head().HasFrom() && IsOwnServer(*view.Head().from))
            mail.OnNotice(*notice);
        return;
    }
    presence.OnPresence(view);
}

void CJabberAccount::BuildContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out) {
    if (out != nullptr)
        presence.BuildContactStatus(contact, *out);
}

int CJabberAccount::SetXStatus(unsigned int id, const CYolString& title, const CYolString& description) {
    presence.SetXStatus(id, title, description);
    if (status.SignedIn())
        presence.Send(status.Asked(), true);
    return 0;
}

void CJabberAccount::SendSubscription(unsigned int contact, const char* type) {
    if (status.SignedIn())
        presence.SendSubscription(contact, type);
}

int CJabberAccount::SetAuthorization(unsigned int contact, bool grant) {
    // A stranger the user accepts is one the user wants in the list: filed
    // on the roster and asked for its presence as a contact the user adds,
    // it shows online once it accepts in turn.
    const bool filed = grant && status.SignedIn() && roster.FileStranger(contact);
    SendSubscription(contact, grant ? "subscribed" : "unsubscribed");
    if (filed)
        SendSubscription(contact, "subscribe");
    return 0;
}

int CJabberAccount::RequestContactInfo(unsigned int contact) {
    presence.ShowStatusText(contact);
    if (status.SignedIn())
        vcard.RequestOnce(contact);
    return 0;
}

// --- messages ----------------------------------------------------------------------------

void CJabberAccount::OnMessage(const XmlNode& stanza) {
    // In-band file data is never chat text, whatever becomes of it.
    if (!transfers.OnIbbMessage(stanza))
        messages.OnMessage(MessageStanza(stanza));
}

int CJabberAccount::SendTyping(unsigned int contact, bool typing) {
    messages.SendChatState(contact, typing);
    return 0;
}

int CJabberAccount::SendMessage(Protocols::MessageInfo message) {
    if (message.kind == Protocols::MessageKind::Text && !messages.Send(message))
        ReportMessageNotSent(message);
    return 0;
}
