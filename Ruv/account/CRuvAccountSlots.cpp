// The account's contact-list commands, messages and typing: each goes to
// the session feature that owns it.

#include "CRuvAccount.h"

#include "CContactList.h"
#include "RuvPlugin.h"

// Forwards contact-list edits, messages, typing and authorization to the session part that owns
// each. Group and contact edits and authorization go to session.edits, messages and typing to
// session.messages, and the status query to session.list. Every command answers 0 except
// AddContact for a login the edits already hold, which answers AlreadyListed and adds nothing. The
// two privacy methods at the end show a privacy status and mode to the user.
CL::CContactList* CRuvAccount::ContactListService() const {
    return servicesManager ? static_cast<CL::CContactList*>(servicesManager->GetService(ContactListGuid)) : nullptr;
}

int CRuvAccount::AddGroup(const CYolString& name) {
    session.edits.AddGroup(name);
    return 0;
}

int CRuvAccount::RenameGroup(unsigned int group, const CYolString& name) {
    session.edits.RenameGroup(group, name);
    return 0;
}

int CRuvAccount::DeleteGroup(unsigned int group) {
    session.edits.DeleteGroup(group);
    return 0;
}

int CRuvAccount::AddContact(const CYolString& login, const CYolString& name, unsigned int group) {
    // A login already held is refused here, before any add reaches the edits, so no duplicate
    // entry is made.
    if (session.edits.Holds(login))
        return Protocols::AddContactAnswer::AlreadyListed;
    session.edits.AddContact(login, name, group);
    return 0;
}

int CRuvAccount::RenameContact(unsigned int contact, const CYolString& name) {
    session.edits.RenameContact(contact, name);
    return 0;
}

int CRuvAccount::MoveContact(unsigned int contact, unsigned int group) {
    session.edits.MoveContact(contact, group);
    return 0;
}

int CRuvAccount::DeleteContact(unsigned int contact) {
    session.edits.DeleteContact(contact);
    return 0;
}

int CRuvAccount::SendMessage(Protocols::MessageInfo message) {
    // A message that the messages part refuses is reported back as not sent. The method still
    // answers 0.
    if (!session.messages.SendMessage(message))
        ReportMessageNotSent(message);
    return 0;
}

int CRuvAccount::SendTyping(unsigned int contact, bool typing) {
    session.messages.SendTyping(contact, typing);
    return 0;
}

int CRuvAccount::SetAuthorization(unsigned int contact, bool grant) {
    session.edits.SetAuthorization(contact, grant);
    return 0;
}

int CRuvAccount::GetContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out) {
    if (out)
        session.list.BuildContactStatus(contact, *out);
    return 0;
}

// The same value is both asked for and shown, and then the shown status is reported.
void CRuvAccount::PrivacyStatus(int value) {
    status.Ask(static_cast<Protocols::Status>(value));
    status.Show(static_cast<Protocols::Status>(value));
    ReportStatus(status.Shown());
}

void CRuvAccount::ShowPrivacyMode(int image) {
    // Nothing is shown while the status-bar privacy switch is off. The icon goes into slot 1, the
    // same slot that ApplyChangedSettings empties when the switch is turned off.
    if (!settings.showPrivStatusInStatusbar)
        return;
    Protocols::StatusIconInfo info;
    info.index = 1;
    info.icon.Add(RuvPlugin::ImageId(image));
    SendAccountEvent(Protocols::AccountEvent::SetStatusIcon, NewStatusIconEventArg(info));
}
