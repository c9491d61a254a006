/*
 * A full-screen dialog with the shell's two-soft-key menu bar and a done or cancel button in the
 * title bar. OnInitDialog sizes the dialog and builds the menu bar, then SetSoftKeys fills its
 * captions from the virtual GetSoftKeyCap. Activation, settings and language messages go to
 * virtual hooks. OK, Cancel and the title bar's button end in OnCommandButton or EndDialog, and
 * soft-key commands go to OnSoftKey.
 */
#include "CYolWMUI_Dlg.h"

#include "WindowSystem/Dialog.h"
#include "Shell/ShellMenuBar.h"

namespace UI {

namespace {

// The title bar's button for each TCommandButton.
constexpr std::uint32_t kButtonFlags[] = {SHIDIF_CANCELBUTTON, SHIDIF_DONEBUTTON, 0};

} // namespace

// Copies the menu bar's handle, so both objects name the same window rather than each owning one.
CYolWMUI_BigDlg::CYolWMUI_BigDlg(const CYolWMUI_BigDlg& other)
    : CYolWMUI_Dlg(other), m_hMenuBar(other.m_hMenuBar), m_activateInfo(other.m_activateInfo)
{
}

CYolWMUI_BigDlg& CYolWMUI_BigDlg::operator=(const CYolWMUI_BigDlg& other)
{
    CYolWMUI_Dlg::operator=(other);
    m_hMenuBar = other.m_hMenuBar;
    m_activateInfo = other.m_activateInfo;
    return *this;
}

int CYolWMUI_BigDlg::GetSoftKeyId(HWND menuBar, TSoftKey key)
{
    // The key's enum value (ELeft 0, ERight 1) is the button's position on the bar.
    return Platform::MenuBarButtonCommand(menuBar, static_cast<int>(key));
}

void CYolWMUI_BigDlg::SetSoftKeyCap(HWND menuBar, int commandId, const char16_t* caption)
{
    Platform::SetMenuBarButtonText(menuBar, commandId, caption);
}

void CYolWMUI_BigDlg::SetSoftKeys()
{
    for (TSoftKey key : {ELeft, ERight}) {
        const int command = GetSoftKeyId(m_hMenuBar, key);
        if (command == -1)
            continue;
        CYolString caption;
        // A zero answer or an empty caption both blank the key with u""; caption lives until the
        // call returns, so its c_str stays valid.
        SetSoftKeyCap(m_hMenuBar, command, GetSoftKeyCap(key, caption) && !caption.IsEmpty() ? caption.c_str() : u"");
    }
}

void CYolWMUI_BigDlg::OnInitDialog()
{
    const TCommandButton button = GetCommandButton();
    SHINITDLGINFO init;
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = m_hWnd;
    // The command button indexes kButtonFlags: ECancelButton 0 gives the cancel button,
    // EDoneButton 1 the done button, ENoButton 2 none; an out-of-range value also gives none.
    init.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN |
                   ((button >= ECancelButton && button <= ENoButton) ? kButtonFlags[button] : 0);
    SHInitDialog(&init);

    SHMENUBARINFO bar;
    bar.hwndParent = m_hWnd;
    bar.nToolBarId = kSoftKeysMenuId;
    bar.hInstRes = GetYolCommonInstance();
    m_hMenuBar = SHCreateMenuBar(&bar) ? bar.hwndMB : nullptr;
    SetSoftKeys();
}

int CYolWMUI_BigDlg::OnMessage(unsigned int msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ACTIVATE:
        // The shell keeps its activation record in m_activateInfo, shared with the settings-change
        // handling below.
        SHHandleWMActivate(m_hWnd, wParam, lParam, &m_activateInfo, 0);
        OnActivate(static_cast<unsigned short>(LOWORD(wParam)), static_cast<int>(HIWORD(wParam)),
                   reinterpret_cast<HWND>(lParam));
        return 1;
    case WM_SETTINGCHANGE:
        SHHandleWMSettingChange(m_hWnd, wParam, lParam, &m_activateInfo);
        // Only a reset or an input-panel change is taken as a change of screen size.
        if (wParam == SETTINGCHANGE_RESET || wParam == SPI_SETSIPINFO)
            OnScreenSizeChanged();
        return 0;
    case kLanguageChangedMessage:
        OnLanguageChanged();
        return 0;
    case WM_COMMAND:
        // Only the title bar's button comes here (CYolWMUI_WndBase::Dispatch):
        // it does the same in every dialog, whatever the dialog makes of Enter
        // or Escape.
        if (HIWORD(wParam) == Platform::kCommandButtonCode) {
            OnCommandButton();
            return 0;
        }
        return CYolWMUI_Dlg::OnMessage(msg, wParam, lParam);
    default:
        return CYolWMUI_Dlg::OnMessage(msg, wParam, lParam);
    }
}

void CYolWMUI_BigDlg::OnCommand(unsigned short code, unsigned short id, HWND control)
{
    switch (id) {
    case IDOK:
        // When the title bar shows done, OK goes through OnCommandButton so an override applies;
        // otherwise EndDialog(1) saves first.
        if (GetCommandButton() == EDoneButton)
            OnCommandButton();
        else
            EndDialog(1);
        break;
    case IDCANCEL:
        // Cancel ends with 2 through the platform call directly, skipping the data exchange the
        // member EndDialog does for 1.
        if (GetCommandButton() == ECancelButton)
            OnCommandButton();
        else
            ::EndDialog(m_hWnd, 2);
        break;
    case kLeftSoftKeyCommand:
        OnSoftKey(ELeft);
        break;
    case kRightSoftKeyCommand:
        OnSoftKey(ERight);
        break;
    default:
        CYolWMUI_Dlg::OnCommand(code, id, control);
        break;
    }
}

void CYolWMUI_BigDlg::OnScreenSizeChanged() {}
void CYolWMUI_BigDlg::OnActivate(unsigned short, int, HWND) {}
// The defaults answer 0, which leaves both soft keys blank, and choose the done button.
int CYolWMUI_BigDlg::GetSoftKeyCap(TSoftKey, CYolString&) { return 0; }
void CYolWMUI_BigDlg::OnSoftKey(TSoftKey) {}
CYolWMUI_BigDlg::TCommandButton CYolWMUI_BigDlg::GetCommandButton() { return EDoneButton; }

void CYolWMUI_BigDlg::OnCommandButton()
{
    // The member EndDialog saves first and keeps the dialog open when DoDataExchange(1) refuses.
    EndDialog(1);
}

void CYolWMUI_BigDlg::OnLanguageChanged()
{
    // Captions are taken again because GetSoftKeyCap reads them in the new language.
    SetSoftKeys();
}

} // namespace UI
