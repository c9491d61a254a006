/*
 * Runs the account settings pages over one shared XmppSettingsDraft. The Account, Expert and
 * Advanced pages load from and apply into draft->settings, and CommitSettingsDraft saves those
 * settings and asks the account to reload them. The Account page holds the Expert page so that
 * toggling SSL updates both port fields. With the manual host off, the Expert page copies host and
 * port from the draft's server and port. While draft->online is set, connection controls are
 * greyed, and applying keeps the stored port and login.
 */
#include "JabberSettingsPanes.h"

#include "CJabberAccount.h"
#include "CMD5.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlEdit.h"
#include "JabberPaneTemplates.h"
#include "JabberPlugin.h"
#include "JabberStrings.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowPaint.h"
#include "YolGuids.h"

#include <string>

namespace {

// Texts a record field takes at most.
constexpr int kFieldChars = 255;

// The key the webmail password hash starts with.
constexpr char16_t kWebmailKey[] = u"4KX.207pR.ZMQ=bT|";

// Control ids of the Account template. The three check-box labels are listed too, so they can be
// greyed along with their boxes.
enum AccountControl : int {
    kUserName = 1015, kPassword = 1016, kShowPassword = 1017, kSavePassword = 1018,
    kResource = 1019, kServer = 1020, kPort = 1021, kUseSsl = 1022,
    kShowPasswordLabel = 1007, kSavePasswordLabel = 1008, kUseSslLabel = 1009,
};
// The password edit, the show-password box and its label, handed to the base's password helpers on
// load, on commands and on apply.
constexpr CAccountSetsPan::TPasswordControls kPasswordControls{kPassword, kShowPassword, kShowPasswordLabel};
enum ExpertControl : int {
    kManualHost = 1006, kCompression = 1007, kProxyEnabled = 1010, kHost = 1020, kHostPort = 1021, kProxy = 1022,
    kManualHostLabel = 1008, kCompressionLabel = 1009,
};

constexpr CAccountSetsPan::TLabel kAccountLabels[] = {
    {1001, 16}, {1002, 17}, {1007, 18}, {1008, 19}, {1003, 20}, {1004, 21}, {1005, 22}, {1009, 23},
};
constexpr CAccountSetsPan::TLabel kExpertLabels[] = {
    {1008, 25}, {1004, 26}, {1005, 27}, {1009, 28}, {1012, 29}, {1011, 30},
};
constexpr CAccountSetsPan::TLabel kAdvancedLabels[] = {{1062, 32}, {1064, 33}, {1068, 34}};

// Controls that cannot change while the account is on line. A check box's
// label greys with its box, or the row reads as one the user may still set.
constexpr int kAccountConnectionControls[] = {
    kUserName, kPassword, kShowPassword, kSavePassword, kResource, kServer, kPort, kUseSsl,
    kShowPasswordLabel, kSavePasswordLabel, kUseSslLabel,
};
constexpr int kExpertConnectionControls[] = {kManualHost, kHost, kHostPort, kCompression, kManualHostLabel,
                                             kCompressionLabel};

CYolString PortText(unsigned int port) { return CYolString(port, false, 0); }

// Joins the key, the login, "|" and the password into one UTF-8 string and hashes it with MD5 into
// 16 bytes, so any change to the login or the password changes the hash.
void MailPasswordHash(const CYolString& login, const CYolString& password, uint8_t out[16]) {
    const std::string text = (CYolString(kWebmailKey) + login + CYolString(u"|") + password).ToUtf8();
    CMD5::Hash(text.data(), static_cast<unsigned int>(text.size()), out);
}

}  // namespace

CAccountPan::CAccountPan(CJabberAccount* account, std::shared_ptr<XmppSettingsDraft> draft, CExpertPan* expert)
    : CJabberPan(account, JabberStrAccount, kAccountPaneTemplate), draft(std::move(draft)), expert(expert) {
    Protocols::StatusInfo online;
    // The page shows the online status icon of the draft's protocol kind; when none is found, no
    // images are set here.
    if (JabberPlugin::FindStatus(this->draft->kind, Protocols::Online, online))
        SetImages(online.icon);
}

int CAccountPan::DoDataExchange(int save) {
    if (save == 0) {
        Load();
        return 1;
    }
    return Apply() ? 1 : 0;
}

void CAccountPan::Load() {
    const XmppAccountSettings& s = draft->settings;
    SetLabels(kAccountLabels, std::size(kAccountLabels));
    SetItemText(kUserName, s.userName);
    // A password counts as saved when it is held as text or stored hashed, so Save password starts
    // ticked in either case.
    const bool stored = !s.password.IsEmpty() || s.passwordHashed != 0;
    SetChecked(kSavePassword, stored);
    LoadPassword(kPasswordControls, stored);
    SetItemText(kResource, s.resource);
    SetItemText(kServer, s.server);
    SetItemText(kPort, PortText(s.port));
    SetChecked(kUseSsl, s.useSsl);
    // The controls are disabled after their values are set, so a connected account still shows
    // what it is using.
    if (draft->online)
        for (int id : kAccountConnectionControls)
            EnableItem(id, false);
}

void CAccountPan::OnCommand(unsigned short code, unsigned short id, HWND control) {
    // The password helpers handle their own controls first; any command they do not take falls
    // through.
    if (OnPasswordCommand(kPasswordControls, code, id))
        return;
    if (id == kUseSsl && code == BN_CLICKED) {
        // Ticking SSL proposes port 5223 and unticking it proposes 5222. The Expert page's host
        // port gets the same text, so both fields stay in step.
        const CYolString port = PortText(IsChecked(kUseSsl) ? 5223 : 5222);
        SetItemText(kPort, port);
        if (expert != nullptr)
            expert->SetPortText(port);
    } else {
        CJabberPan::OnCommand(code, id, control);
    }
}

bool CAccountPan::Apply() {
    XmppAccountSettings& s = draft->settings;
    // Port and server start from the stored values, and these stand unchanged when the account is
    // online.
    unsigned int port = s.port;
    // A connected account's fields are locked and keep what they showed.
    if (!draft->online && !ReadNumber(kPort, 1, 65535, PaneString(JabberStrPortRange), port))
        return false;
    CYolString server = s.server;
    if (!draft->online && !ReadLogin(s.userName, server))
        return false;
    CYolString typed;
    // Only a password that TypedPassword reports as changed replaces the stored one. With Save
    // password ticked and no change, the old text, hashed flag and mail hash are all kept.
    const bool changed = TypedPassword(kPasswordControls, kFieldChars, typed);
    if (IsChecked(kSavePassword)) {
        if (changed) {
            s.password = typed;
            s.passwordHashed = 0;
            // The login at this moment: the new user name, the server not yet.
            MailPasswordHash(s.Login(), typed, s.mailPasswordHash);
        }
    } else {
        // Unticking Save password drops the stored password, whatever was typed.
        s.password = CYolString();
        s.passwordHashed = 0;
    }
    // The resource is read even while online, unlike the port and login.
    s.resource = GetItemText(kResource, kFieldChars);
    s.server = server;
    s.port = port;
    s.useSsl = IsChecked(kUseSsl);
    return true;
}

bool CAccountPan::ReadLogin(CYolString& userName, CYolString& server) {
    const LoginFields read = ReadLoginFields(GetItemText(kUserName, kFieldChars), GetItemText(kServer, kFieldChars));
    // Both values are taken only when ReadLoginFields refuses nothing.
    if (read.refusal == LoginFieldsRefusal::None) {
        userName = read.userName;
        server = read.server;
        return true;
    }
    // Any refusal not matched below shows the stray-@ text.
    int text = JabberStrStrayAt;
    if (read.refusal == LoginFieldsRefusal::NoName)
        text = JabberStrNoAccountName;
    else if (read.refusal == LoginFieldsRefusal::NoServer)
        text = JabberStrNoServer;
    else if (read.refusal == LoginFieldsRefusal::OtherServer)
        text = JabberStrOtherServer;
    TellUser(PaneString(text));
    // Focus goes to the field the refusal points at, either server or user name.
    if (HWND field = GetDlgItem(read.inServer ? kServer : kUserName))
        SetFocus(field);
    return false;
}

CExpertPan::CExpertPan(CJabberAccount* account, std::shared_ptr<XmppSettingsDraft> draft)
    : CJabberPan(account, JabberStrExpert, kExpertPaneTemplate, u"yol_cmn_connect.png"), draft(std::move(draft)) {}

// Called by the Account page when SSL is toggled.
void CExpertPan::SetPortText(const CYolString& text) { SetItemText(kHostPort, text); }

int CExpertPan::DoDataExchange(int save) {
    XmppAccountSettings& s = draft->settings;
    if (save == 0) {
        SetLabels(kExpertLabels, std::size(kExpertLabels));
        SetChecked(kManualHost, s.manualHost);
        SetItemText(kHost, s.host);
        SetItemText(kHostPort, PortText(s.hostPort));
        EnableItem(kHost, s.manualHost);
        EnableItem(kHostPort, s.manualHost);
        SetChecked(kCompression, s.compression);
        SetChecked(kProxyEnabled, s.fileTransferProxyEnabled);
        SetItemText(kProxy, s.fileTransferProxy);
        EnableItem(kProxy, s.fileTransferProxyEnabled);
        if (draft->online)
            for (int id : kExpertConnectionControls)
                EnableItem(id, false);
        return 1;
    }
    // The host port is checked against 1 to 65535 only when a manual host is set and the account
    // is offline; otherwise the stored value is kept.
    const bool manual = IsChecked(kManualHost);
    unsigned int hostPort = s.hostPort;
    if (manual && !draft->online && !ReadNumber(kHostPort, 1, 65535, PaneString(JabberStrPortRange), hostPort))
        return 0;
    s.manualHost = manual;
    if (manual) {
        s.host = GetItemText(kHost, kFieldChars);
        s.hostPort = hostPort;
    } else {
        // Without a manual host, host and port follow the draft's server and port as they stand
        // when this page applies. For example, with SSL ticked on the Account page, 5223 becomes
        // the host port.
        s.host = s.server;
        s.hostPort = s.port;
    }
    s.compression = IsChecked(kCompression);
    s.fileTransferProxyEnabled = IsChecked(kProxyEnabled);
    s.fileTransferProxy = GetItemText(kProxy, kFieldChars);
    // Only a draft with a non-zero kind is committed from this page, whereas the Advanced page
    // commits regardless.
    if (draft->kind != 0)
        CommitSettingsDraft(*this, *draft);
    return 1;
}

void CExpertPan::OnCommand(unsigned short code, unsigned short id, HWND control) {
    // The host fields, and likewise the proxy field, are enabled only while their box is ticked,
    // both on load and on each click.
    if (code == BN_CLICKED && id == kManualHost) {
        EnableItem(kHost, IsChecked(kManualHost));
        EnableItem(kHostPort, IsChecked(kManualHost));
    } else if (code == BN_CLICKED && id == kProxyEnabled) {
        EnableItem(kProxy, IsChecked(kProxyEnabled));
    } else {
        CJabberPan::OnCommand(code, id, control);
    }
}

CAdvancedPan::CAdvancedPan(CJabberAccount* account, std::shared_ptr<XmppSettingsDraft> draft)
    : CJabberPan(account, JabberStrAdvanced, kAdvancedPaneTemplate, u"proto_optadvanced.png"),
      draft(std::move(draft)) {}

int CAdvancedPan::DoDataExchange(int save) {
    XmppAccountSettings& s = draft->settings;
    // Pairs each check box with the setting it mirrors, so one loop both loads and saves.
    const struct {
        int control;
        bool XmppAccountSettings::*field;
    } checks[] = {{1061, &XmppAccountSettings::emailNotify},
                  {1063, &XmppAccountSettings::showEmailButton},
                  {1067, &XmppAccountSettings::showClientIcons}};
    if (save == 0)
        SetLabels(kAdvancedLabels, std::size(kAdvancedLabels));
    for (const auto& c : checks) {
        if (save == 0)
            SetChecked(c.control, s.*c.field);
        else
            s.*c.field = IsChecked(c.control);
    }
    if (save != 0)
        CommitSettingsDraft(*this, *draft);
    return 1;
}

void CommitSettingsDraft(CAccountSetsPan& pane, XmppSettingsDraft& draft) {
    // The settings are saved under the pane's account id and the draft's kind before the post, so
    // the reload the account performs reads the new values.
    draft.settings.Save(pane.ServicesManager(), pane.AccountId(), draft.kind);
    // The account compares what it reads with what its session signed on
    // with: another address empties the roster, once the old session is
    // gone (the account may have signed on while the pages were open).
    if (Protocols::CAccount* account = pane.Account())
        account->PostToSelf(ProtocolsManagerGuid, Protocols::AccountCommand::ReloadSettings);
}
