// The account's settings pages, and what the account does when the pages
// have stored changed settings.

#include "CRuvAccount.h"

#include "RuvPlugin.h"
#include "RuvPrivacy.h"
#include "RuvSettingsPanes.h"

#include <new>

namespace {

// Builds the settings dialog and applies changed settings to a running account.
// CreateSettingsPanes gives the account, connection and additional pages one shared draft that
// starts as a copy of the current settings. NewPage turns a failed allocation into a skipped page.
// ApplyChangedSettings compares the settings with an earlier copy and redoes only what changed:
// client identification and status icons, the privacy icon in the status bar, and the typing
// capability. It also reconciles the keep-alive timer on every call.
template <typename Page>
Page* NewPage(CRuvAccount* account, RuvPane pane, const std::shared_ptr<RuvSettingsDraft>& draft) {
    try {
        return new Page(account, pane, draft);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

int CRuvAccount::CreateSettingsPanes(YolTabDlg::CDlgInfo* panes) {
    if (panes == nullptr)
        return 0;
    // If the draft cannot be allocated, no settings page is added. Every path answers 0.
    std::shared_ptr<RuvSettingsDraft> draft;
    try {
        draft = std::make_shared<RuvSettingsDraft>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    draft->settings = settings;
    if (auto* page = NewPage<CRuvAccountPan>(this, RuvPane::Account, draft))
        panes->Add(page);
    if (auto* page = NewPage<CRuvConnectionPan>(this, RuvPane::Connection, draft))
        panes->Add(page);
    if (auto* page = NewPage<CRuvAdditionalPan>(this, RuvPane::Additional, draft))
        panes->Add(page);
    return 0;
}

void CRuvAccount::ApplyChangedSettings(const CRuvSettings& before) {
    if (settings.showClientsIcons != before.showClientsIcons) {
        // Each contact's remembered client name and picture are cleared so that they are
        // identified afresh. Contacts with status 0 are not identified again and stay cleared.
        for (CRuvListItem& item : session.list.Items()) {
            item.presence.clientName = CYolString();
            item.presence.clientPicture = -1;
            if (item.presence.status != 0)
                IdentifyClientOf(item);
        }
    }
    // This runs after the identification above, so the redrawn status can use the newly cleared
    // client data. It redraws every contact when either icon switch changed.
    if (settings.showStandardIcon != before.showStandardIcon || settings.showClientsIcons != before.showClientsIcons)
        for (const CRuvListItem& item : session.list.Items())
            session.list.ShowStatus(item);
    if (settings.showPrivStatusInStatusbar != before.showPrivStatusInStatusbar) {
        if (settings.showPrivStatusInStatusbar) {
            ShowPrivacyMode(RuvPrivacy::ModeImage(session.privacy.Mode()));
        } else {
            // The privacy icon leaves its own place in the status bar.
            Protocols::StatusIconInfo info;
            info.index = 1;
            SendAccountEvent(Protocols::AccountEvent::SetStatusIcon, NewStatusIconEventArg(info));
        }
    }
    // The capabilities are resent only while signed in, because there is no session to tell
    // otherwise.
    if (settings.typingNotification != before.typingNotification && status.SignedIn())
        ownStatus.SendCapabilities();
    // The keep-alive switch reaches a session under way, not only the next.
    if (status.SignedIn()) {
        // The keep-alive byte is read from the store, not from the compared settings, so this
        // check runs on every call while signed in. A stored 0 stops the timer; any other value
        // starts it unless it is already running.
        if (Store().GetKeepAlive() == 0)
            StopTimer(&CRuvAccount::KeepAliveTimer, this);
        else if (!IsTimerRunning(&CRuvAccount::KeepAliveTimer, this))
            StartTimer(kKeepAliveMs, &CRuvAccount::KeepAliveTimer, this);
    }
}
