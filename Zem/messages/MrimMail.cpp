/*
 * Keeps the mailbox's unread count and turns the server's mail packets into icon changes and
 * notifications. A web link needs a one-time session key: RequestSession sends GetMailSession,
 * counts one more awaited answer and stores its purpose and text, and OnMailSession uses the next
 * good key for that purpose. Known and Know tie the count the user was told of to the mail login
 * now set, so a new login starts from 0. The icon is added once and then only changed until
 * SessionEnded or SetIconHidden takes it away.
 */
#include "MrimMail.h"

namespace {

// The network's web login, which takes the one-time key and goes on to the
// page named after it.
constexpr const char16_t* kWebAuth = u"https://win.mail.ru";
constexpr const char16_t* kInboxPage = u"https://touch.mail.ru/messages/inbox";
constexpr const char16_t* kUserInfoPage = u"https://win.mail.ru/cgi-bin/userinfo?zem=1";

// Turns a count into the text of a notification parameter, e.g. 3 gives "3".
CYolString Decimal(unsigned int value) { return CYolString::FromUtf8(std::to_string(value)); }

}  // namespace

CYolString MrimMail::InboxAddress() const { return SignedIn(kInboxPage); }

CYolString MrimMail::OwnDetailsAddress() const { return SignedIn(kUserInfoPage); }

// Joins the web login, the owner's mail login, the key last received and the target page, so it is
// only meaningful after OnMailSession stored a key.
CYolString MrimMail::SignedIn(const char16_t* page) const {
    CYolString address(kWebAuth);
    address += u"/cgi-bin/auth?Login=";
    address += owner.MailLogin();
    address += u"&agent=";
    address += sessionKey;
    address += u"&page=";
    address += page;
    return address;
}

// The old key is cleared before the request goes out. Purpose and text are overwritten by each
// call, so every key still awaited acts on the latest ones.
void MrimMail::RequestSession(Purpose wanted, const CYolFormatString& text) {
    sessionKey = CYolString();
    sink.SendPacket(MrimPacketType::GetMailSession, {});
    ++awaited;
    purpose = wanted;
    pending = text;
}

// Leaves awaited, purpose and the stored key as they are.
void MrimMail::RequestUnusedSession() { sink.SendPacket(MrimPacketType::GetMailSession, {}); }

// A count kept for another login reads as 0: with 5 known for one login and another login now set,
// any count reported is growth.
unsigned int MrimMail::Known() const { return knownLogin == owner.MailLogin() ? known : 0; }

void MrimMail::Know(unsigned int count) {
    known = count;
    knownLogin = owner.MailLogin();
}

// The growth test reads Known before Know replaces it. With 2 known, a report of 5 notifies with
// n=5; a second report of 5 does not; a report of 3 lowers the known count, so a later 4 notifies
// again.
void MrimMail::OnUserParams(const MrimUserParamsView& view) {
    params = view.params;
    auto found = params.find("MESSAGES.UNREAD");
    if (found != params.end()) {
        const unsigned int count = found->second.Uint(false);
        const bool grown = count > Known();
        Know(count);
        if (count != 0) {
            if (owner.EmailNotify() && grown) {
                CYolFormatString text(owner.MailText(kNoticeUnread));
                text.AddParam(CYolString(u"account"), owner.MailLogin());
                text.AddParam(CYolString(u"n"), Decimal(count));
                RequestSession(Purpose::Notification, text);
            }
            unread = count;
        }
    }
    if (owner.HideEmailButton())
        return;
    // The first report adds the icon; later ones only switch it between empty and full.
    if (iconShown) {
        owner.ChangeMailIcon(unread != 0);
    } else {
        owner.AddMailIcon(unread != 0);
        iconShown = true;
    }
}

void MrimMail::OnMailboxStatus(const MrimMailboxStatusView& view) {
    const uint32_t count = view.unread;
    const unsigned int old = unread;
    unread = count;
    // Keeps the known count in step, so the next sign-on report is compared with it.
    Know(count);
    // The icon changes only between empty and full, and only while shown:
    // an icon that was never added cannot be changed.
    if (owner.HideEmailButton() || !iconShown || (old == 0) == (count == 0))
        return;
    owner.ChangeMailIcon(count != 0);
}

void MrimMail::OnNewMail(const MrimNewMailView& view) {
    if (owner.EmailNotify()) {
        CYolFormatString text(owner.MailText(kNoticeNewMail));
        text.AddParam(CYolString(u"account"), owner.MailLogin());
        text.AddParam(CYolString(u"name"), view.sender);
        text.AddParam(CYolString(u"subject"), view.subject);
        RequestSession(Purpose::Notification, text);
    }
    if (unread == 0 && !owner.HideEmailButton() && iconShown)
        owner.ChangeMailIcon(true);
    ++unread;
    Know(Known() + 1);
}

void MrimMail::OnMailSession(const MrimMailSessionView& view) {
    // Keys are alike: as many keys act as requests with a purpose wait (a
    // failed answer leaves its purpose waiting), and any further one
    // answered a request nobody waits for.
    if (view.result != 1 || awaited == 0)
        return;
    --awaited;
    // The key is stored before the owner is told, so InboxAddress and OwnDetailsAddress read it.
    sessionKey = view.key;
    switch (purpose) {
        case Purpose::OwnDetails: owner.OwnDetailsReady(); break;
        case Purpose::Notification: owner.Notify(InboxAddress(), pending); break;
        case Purpose::OpenInbox: owner.OpenUrl(InboxAddress()); break;
    }
}

void MrimMail::SetIconHidden(bool hide) {
    if (!owner.LoggedIn())
        return;
    if (hide && iconShown)
        owner.RemoveMailIcon();
    else if (!hide && !iconShown)
        owner.AddMailIcon(unread != 0);
    // The flag follows the setting even when the icon was already in the state asked for.
    iconShown = !hide;
}

void MrimMail::SessionEnded() {
    // Keys still on their way are dropped; the unread and known counts stay.
    awaited = 0;
    if (iconShown)
        owner.RemoveMailIcon();
    iconShown = false;
}
