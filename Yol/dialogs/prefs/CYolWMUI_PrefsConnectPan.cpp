/*
 * Edits the proxy part of the sockets manager's connection settings: type, host, port,
 * authentication, login and password. Loading and saving each fetch the settings afresh, so fields
 * this pane does not show are kept as they were. ApplyRules enables the host, port and login
 * controls from the chosen type and the authentication box, and runs after loading and on each
 * change of either. When a save changes the route, every account rereads its settings.
 */
#include "CYolWMUI_PrefsConnectPan.h"

#include "CProtocolsManager.h"
#include "CSocketsManager.h"
#include "ConnectionRoute.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlEdit.h"
#include "PrefsDialogTemplates.h"
#include "SkinImages.h"
#include "WindowSystem/WindowFocus.h"
#include "YolSecretField.h"
#include "YolWMUI_Dialogs.h"

namespace UI {

namespace {

constexpr int kTypeCombo = 1008;
constexpr int kHostEdit = 1009;
constexpr int kPortEdit = 1010;
constexpr int kAuthBox = 1011;
constexpr int kLoginEdit = 1012;
constexpr int kPasswordEdit = 1013;
// In proxy-type order: the entry's index is the type.
constexpr const char16_t* kTypes[] = {u"NONE", u"HTTP(S)", u"SOCKS 4", u"SOCKS 5"};
constexpr int kTypeCount = 4;

} // namespace

CYolWMUI_PrefsDlg::CConnectPan::CConnectPan(CYolWMUI_PrefsDlg& owner)
    : CPrefsPan(owner, 69, Skins::SKIN_IMG_CMN_CONNECT, kConnectPanTemplate)
{
}

// Text longer than kMaxText is cut to its first 255 characters.
CYolString CYolWMUI_PrefsDlg::CConnectPan::BoundedText(int id) const
{
    const CYolString text = GetDlgItemString(m_hWnd, id);
    return text.Length() > kMaxText ? text.Substring(0, kMaxText) : text;
}

int CYolWMUI_PrefsDlg::CConnectPan::DoDataExchange(int save)
{
    Sockets::CSocketsManager* sockets = Host().SocketsManager();
    Sockets::ConnectionSettings settings;
    if (sockets)
        sockets->GetSettings(settings);
    if (!save) {
        SetLabels({{1078, 124}, {1079, 125}, {1080, 126}, {1095, 127}, {1081, 128}, {1082, 129}});
        const HWND types = GetDlgItem(kTypeCombo);
        SendMessage(types, CB_RESETCONTENT, 0, 0);
        for (const char16_t* type : kTypes)
            SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
        // A stored type outside the list leaves the combo with no selection (-1).
        SendMessage(types, CB_SETCURSEL,
                    settings.proxyType < kTypeCount ? settings.proxyType : static_cast<WPARAM>(-1), 0);
        SendMessage(GetDlgItem(kHostEdit), EM_LIMITTEXT, kMaxText, 0);
        SendMessage(GetDlgItem(kLoginEdit), EM_LIMITTEXT, kMaxText, 0);
        SendMessage(GetDlgItem(kPasswordEdit), EM_LIMITTEXT, kMaxText, 0);
        SetDlgItemString(m_hWnd, kHostEdit, settings.proxyHost);
        SetDlgItemInt(m_hWnd, kPortEdit, settings.proxyPort, false);
        SetChecked(kAuthBox, settings.proxyAuth != 0);
        SetDlgItemString(m_hWnd, kLoginEdit, settings.proxyLogin);
        // The stored password is never put in the edit; only whether one exists is shown.
        UI::ShowStoredSecret(GetDlgItem(kPasswordEdit), !settings.proxyPassword.IsEmpty());
        ClearError();
        ApplyRules();
        return 1;
    }
    if (!sockets)
        return 1;
    // A type the list does not show stays as it is.
    const int type = SelectedIndex(kTypeCombo);
    if (type >= 0)
        settings.proxyType = static_cast<unsigned int>(type);
    settings.proxyHost = BoundedText(kHostEdit);
    unsigned int port = 0;
    // An invalid, out-of-range or disabled port keeps the stored port.
    if (IsWindowEnabled(GetDlgItem(kPortEdit)) && ReadNumber(kPortEdit, 0, kMaxPort, port))
        settings.proxyPort = port;
    settings.proxyAuth = IsChecked(kAuthBox) ? 1 : 0;
    settings.proxyLogin = BoundedText(kLoginEdit);
    // The password is replaced only once the user has typed over the stored-secret display.
    if (!UI::ShowsStoredSecret(GetDlgItem(kPasswordEdit)))
        settings.proxyPassword = BoundedText(kPasswordEdit);
    // The settings are read again here because the local copy already holds the edited fields.
    Sockets::ConnectionSettings before;
    sockets->GetSettings(before);
    sockets->SetSettings(settings);
    if (!Sockets::SameRoute(before, settings))
        RouteChanged();
    return 1;
}

// Each account reads its settings again, as after OK on its own pages: one
// whose connection went the old way signs off and on again through the new
// one, and an offline one takes it at its next sign-on.
void CYolWMUI_PrefsDlg::CConnectPan::RouteChanged()
{
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    if (!manager)
        return;
    const int count = manager->GetAccountCount();
    for (int index = 0; index < count; ++index)
        manager->ReloadAccountSettings(manager->GetAccountId(static_cast<unsigned int>(index)));
}

// The port is read only while the user can edit it.
bool CYolWMUI_PrefsDlg::CConnectPan::Validate()
{
    ClearError();
    unsigned int port = 0;
    // Disabled means no proxy is chosen, and the port cannot block OK.
    return !IsWindowEnabled(GetDlgItem(kPortEdit)) || ReadNumber(kPortEdit, 0, kMaxPort, port);
}

void CYolWMUI_PrefsDlg::CConnectPan::ApplyRules()
{
    const int type = SelectedIndex(kTypeCombo);
    // With no type selected the controls keep their current enabled state.
    if (type < 0)
        return;
    const bool proxy = type != 0;
    // 1095 is the authentication box's label, enabled along with it.
    Enable({kHostEdit, kPortEdit, kAuthBox, 1095}, proxy);
    // Login and password need both a proxy and the authentication box checked.
    Enable({kLoginEdit, kPasswordEdit}, proxy && IsChecked(kAuthBox));
}

void CYolWMUI_PrefsDlg::CConnectPan::OnCommand(unsigned short code, unsigned short id, HWND control)
{
    // Only a confirmed type choice or a click on the authentication box changes the rules.
    if ((id == kTypeCombo && code == CBN_SELENDOK) || (id == kAuthBox && code == BN_CLICKED))
        ApplyRules();
    else
        CPrefsPan::OnCommand(code, id, control);
}

} // namespace UI
