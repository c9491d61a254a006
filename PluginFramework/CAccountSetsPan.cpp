/*
 * Base of an account's settings page shown in one of the program's dialogs. The constructor holds
 * the account and the destructor releases it, so the page never outlives the object it edits.
 * Colours come from the skin service when it is there. Each label set through SetItemString, and
 * each combo entry added through AddComboString, is remembered with its string id, so a
 * language-change message can translate the page again. Helpers read numbers and passwords from
 * controls; a stored password stays masked and cannot be revealed until the user types over it,
 * and the last "Show password" choice is shared by all pages of the plug-in.
 */
#include "CAccountSetsPan.h"

#include "CSkinManager.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlCombo.h"
#include "PluginHelpers.h"
#include "PluginLanguage.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowPaint.h"
#include "YolGuids.h"
#include "YolSecretField.h"

#include <atomic>
#include <vector>

CAccountSetsPan::CAccountSetsPan(Protocols::CAccount* account)
    : account(account),
      services(account != nullptr ? account->GetServicesManager() : nullptr),
      accountId(account != nullptr ? account->GetAccountId() : 0) {
    // Paired with ReleasePane in the destructor: a Destroy in between only stops the account's
    // events, and the last release deletes it.
    if (account != nullptr)
        account->HoldForPane();
}

CAccountSetsPan::~CAccountSetsPan() {
    // The window is detached and destroyed by the base afterwards, so no
    // message reaches the page once the account may be gone.
    Protocols::UnwatchLanguage(watched);
    if (account != nullptr)
        account->ReleasePane();
}

// Without a services manager or skin service the base class's brush is used.
HBRUSH CAccountSetsPan::GetBkBrush() {
    // The core registers the skin service before any account exists.
    auto* skins = services != nullptr ? static_cast<Skins::CSkinManager*>(services->GetService(SkinManagerGuid))
                                      : nullptr;
    return skins != nullptr ? skins->GetBkBrush() : UI::CYolWMUI_SettingsPan::GetBkBrush();
}

COLORREF CAccountSetsPan::GetTextColor() {
    auto* skins = services != nullptr ? static_cast<Skins::CSkinManager*>(services->GetService(SkinManagerGuid))
                                      : nullptr;
    return skins != nullptr ? skins->GetTextColor() : UI::CYolWMUI_SettingsPan::GetTextColor();
}

CYolArray<unsigned int> CAccountSetsPan::GetImages() { return CYolArray<unsigned int>(); }

YolTabDlg::TDlgTemplate CAccountSetsPan::PluginTemplate(unsigned int id) {
    return YolTabDlg::TDlgTemplate{Protocols::GetPluginModule(), id};
}

void CAccountSetsPan::OnCreate() {
    // The handle is kept in watched so the destructor unwatches exactly the window registered
    // here.
    watched = m_hWnd;
    Protocols::WatchLanguage(watched);
    UI::CYolWMUI_SettingsPan::OnCreate();
}

int CAccountSetsPan::OnMessage(unsigned int msg, WPARAM wParam, LPARAM lParam) {
    // Only the language-change message is taken here; every other message goes to the base class.
    if (msg != UI::kLanguageChangedMessage)
        return UI::CYolWMUI_SettingsPan::OnMessage(msg, wParam, lParam);
    OnLanguageChanged();
    return 0;
}

void CAccountSetsPan::OnLanguageChanged() {
    // Setting a text runs the page's own handlers, which may set texts
    // themselves: walk copies.
    const std::map<int, int> now = remembered;
    for (const auto& [control, stringId] : now)
        SetDlgItemText(m_hWnd, control, PaneString(stringId).c_str());
    UI::RelabelComboEntries(comboLabels, [this](int stringId) { return PaneString(stringId); });
    // The dialog around the page is told as well, so it can translate its own texts; a page that
    // is its own top-level window does not post to itself.
    const HWND dialog = GetTopLevelWindow(m_hWnd);
    if (dialog != nullptr && dialog != m_hWnd)
        PostMessage(dialog, UI::kLanguageChangedMessage, 0, 0);
}

void CAccountSetsPan::SetLabels(const TLabel* labels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        SetItemString(labels[i].control, labels[i].stringId);
}

void CAccountSetsPan::SetItemString(int control, int stringId) {
    SetDlgItemText(m_hWnd, control, PaneString(stringId).c_str());
    // Remembered so that a language change sets the text again in the new language.
    remembered[control] = stringId;
}

int CAccountSetsPan::AddComboString(int control, int stringId) {
    const HWND combo = GetDlgItem(control);
    if (combo == nullptr)
        return CB_ERR;
    const CYolString text = PaneString(stringId);
    const LRESULT at =
        SendMessage(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (at < 0)
        return CB_ERR;
    const int index = static_cast<int>(at);
    // An entry for the same combo and index is replaced, so adding a string again at that index
    // keeps one label record.
    std::erase_if(comboLabels,
                  [&](const UI::TComboLabel& entry) { return entry.combo == combo && entry.index == index; });
    comboLabels.push_back({combo, index, stringId, text});
    return index;
}

CYolString CAccountSetsPan::GetItemText(int control, int maxChars) const {
    if (maxChars <= 0)
        return CYolString();
    // One char more than maxChars for the terminator; longer text comes back cut to maxChars
    // characters.
    std::vector<char16_t> buffer(static_cast<std::size_t>(maxChars) + 1, u'\0');
    const int length = GetDlgItemText(m_hWnd, control, buffer.data(), maxChars + 1);
    return length > 0 ? CYolString(buffer.data(), length) : CYolString();
}

void CAccountSetsPan::SetItemText(int control, const CYolString& text) {
    // Forgotten, so a later language change does not overwrite text set directly.
    remembered.erase(control);
    SetDlgItemText(m_hWnd, control, text.c_str());
}

bool CAccountSetsPan::IsChecked(int control) const { return IsDlgButtonChecked(m_hWnd, control) == BST_CHECKED; }

void CAccountSetsPan::SetChecked(int control, bool checked) {
    CheckDlgButton(m_hWnd, control, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CAccountSetsPan::EnableItem(int control, bool enable) {
    if (HWND item = GetDlgItem(control))
        EnableWindow(item, enable);
}

// Empty text or any non-digit gives no number. Once the value passes max it stops growing, so it
// cannot overflow. With max 65535 and text "700000", the value grows 7, 70, 700, 7000, 70000 and
// then stays at 70000, still above max.
std::optional<unsigned long long> CAccountSetsPan::NumberIn(const CYolString& text, unsigned int max) {
    if (text.IsEmpty())
        return std::nullopt;
    unsigned long long value = 0;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text.At(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (value <= max)
            value = value * 10 + static_cast<unsigned int>(c - u'0');
    }
    return value;
}

bool CAccountSetsPan::ReadNumber(int control, unsigned int min, unsigned int max, const CYolString& message,
                                 unsigned int& out, const CYolString& tooLong) {
    // The whole text is read, so that letters after many digits still make
    // no number; a value past `max` stops growing.
    const std::optional<unsigned long long> value = NumberIn(GetItemText(control, kNumberChars), max);
    // Both bounds are inclusive; only then is out written.
    if (value && *value >= min && *value <= max) {
        out = static_cast<unsigned int>(*value);
        return true;
    }
    // tooLong is shown only for all-digit text above max when tooLong is non-empty. With min 1 and
    // max 65535, "0" or "12a" get message and "99999" gets tooLong.
    TellUser(value && *value > max && !tooLong.IsEmpty() ? tooLong : message);
    // Focus goes to the control at fault, so the user can correct it.
    if (HWND item = GetDlgItem(control))
        SetFocus(item);
    return false;
}

void CAccountSetsPan::TellUser(const CYolString& text) {
    // Without an account the text is dropped.
    if (account != nullptr)
        account->ShowText(text);
}

namespace {

// The last "Show password" choice of this plug-in's pages.
std::atomic<bool> g_showPassword{false};

}  // namespace

// With a stored password the edit shows the mask, and the show box is unticked and locked.
// Otherwise the edit is emptied and the box is unlocked and ticked as the last choice was.
void CAccountSetsPan::LoadPassword(const TPasswordControls& controls, bool stored) {
    if (stored) {
        // Nothing may read as showing the password while the mask stands
        // for it.
        SetChecked(controls.showPassword, false);
        ShowPasswordText(controls.password, false);
        UI::ShowStoredSecret(GetDlgItem(controls.password), true);
        EnableShowPassword(controls, false);
        return;
    }
    const bool plain = g_showPassword.load();
    SetItemText(controls.password, CYolString());
    EnableShowPassword(controls, true);
    SetChecked(controls.showPassword, plain);
    ShowPasswordText(controls.password, plain);
}

bool CAccountSetsPan::OnPasswordCommand(const TPasswordControls& controls, unsigned short code,
                                        unsigned short id) {
    // Answers true when it handled the command, so the caller's own handling can stop.
    if (id == controls.showPassword && code == BN_CLICKED) {
        ShowPasswordText(controls.password, IsChecked(controls.showPassword));
        // Through the edit and back, so that it draws its text anew.
        HWND had = GetFocus();
        SetFocus(GetDlgItem(controls.password));
        SetFocus(had);
        return true;
    }
    if (id == controls.password && code == EN_CHANGE) {
        // With the mask gone the edit holds only what the user typed, which
        // may be shown.
        if (!UI::ShowsStoredSecret(GetDlgItem(controls.password)))
            EnableShowPassword(controls, true);
        return true;
    }
    return false;
}

bool CAccountSetsPan::TypedPassword(const TPasswordControls& controls, int maxChars, CYolString& typed) {
    // The choice is kept for the next page even when no password is read. A false answer means the
    // mask still stands, so the stored password holds and typed is left untouched.
    g_showPassword = IsChecked(controls.showPassword);
    if (UI::ShowsStoredSecret(GetDlgItem(controls.password)))
        return false;
    typed = GetItemText(controls.password, maxChars);
    return true;
}

// The label greys with its box, so a locked box never reads as one the user
// may still tick.
void CAccountSetsPan::EnableShowPassword(const TPasswordControls& controls, bool enable) {
    EnableItem(controls.showPassword, enable);
    EnableItem(controls.showPasswordLabel, enable);
}

void CAccountSetsPan::ShowPasswordText(int password, bool plain) {
    if (HWND edit = GetDlgItem(password)) {
        // A password char of 0 shows the text plainly; '*' masks it. The edit is then invalidated
        // so it redraws.
        SendMessage(edit, EM_SETPASSWORDCHAR, plain ? 0 : u'*', 0);
        InvalidateRect(edit, nullptr, true);
    }
}
