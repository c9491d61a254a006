/*
 * Runs the message window as a tab dialog whose tabs each hold a chat pane. It acts as the
 * observer of those panes and of the bottom toolbar, and reports to its owner. Incoming lines go
 * through AddMessage or AddMessages into a pane's history and then to Arrived, which marks the tab
 * seen when it is in view and otherwise keeps the contact's lines as unread and flashes the tab;
 * Seen and CloseTab empty that map. A second map holds the tabs showing the typing picture, with
 * the icons to restore and a deadline that a single timer checks. The fonts in the shared settings
 * are made here and reach the panes through a pointer to those settings, so after a settings
 * change CreateFonts runs and every pane then applies the new fonts.
 */
#include "CYolWMMW_Controller.h"

#include "CYolWMMW_Host.h"
#include "CYolWMMW_SelectSmileDlg.h"
#include "CYolWMSmile_Anim.h"
#include "CYolWMSmile_Set.h"
#include "DialogResources.h"
#include "DialogStrings.h"
#include "CYolClock.h"
#include "SkinColors.h"
#include "SkinImages.h"
#include "VolumeKeyHook.h"

#include "Shell/Shell.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/WindowFocus.h"

#include <cstdlib>

namespace MW {

namespace {

constexpr int kTitleText = 138;
constexpr int kBottomBand = 25;

// One row per history part kind: the settings member holding its font and the skin colour index it
// uses.
struct PartRow {
    int kind;
    HFONT TYolWMMWSettings::*font;
    int colour;
};

// Fonts and skin colours of the history's parts; anything else is text.
const PartRow kParts[] = {
    {1, &TYolWMMWSettings::headFont, 12}, {2, &TYolWMMWSettings::headFont, 14},
    {3, &TYolWMMWSettings::head2Font, 12}, {4, &TYolWMMWSettings::head2Font, 14},
    {5, &TYolWMMWSettings::headFont, 16}, {6, &TYolWMMWSettings::head2Font, 16},
    {7, &TYolWMMWSettings::textFont, 13}, {8, &TYolWMMWSettings::textFont, 15},
    {9, &TYolWMMWSettings::linkFont, 17},
};

HFONT MakeFont(LOGFONTW font, bool underline) {
    const int height = std::abs(font.lfHeight);
    // The height is scaled from 96 dpi to the screen's and rounded: 12 at 144 dpi gives (1728 +
    // 48) / 96 = 18. The sign of lfHeight is kept.
    const int scaled = (height * Platform::GetScreen().dpiY + 48) / 96;
    font.lfHeight = font.lfHeight < 0 ? -scaled : scaled;
    if (underline)
        font.lfUnderline = 1;
    return CreateFontIndirect(&font);
}

void Replace(HFONT& slot, HFONT made) {
    // The old font is deleted before the new one takes its place, so calling CreateFonts again
    // does not leave the previous fonts behind.
    if (slot != nullptr)
        DeleteObject(slot);
    slot = made;
}

} // namespace

CYolWMMW_Controller* CYolWMMW_Controller::Create(UI::MYolWMMW_Observer* owner, HWND parent) {
    auto* controller = new CYolWMMW_Controller(owner);
    // On failure the controller is deleted here, and the caller gets null.
    if (!controller->CYolWMUI_Dlg::Create(UI::kCommonDialogId, UI::GetProgramInstance(), parent)) {
        delete controller;
        return nullptr;
    }
    // The dialog shows itself once made; the window waits for its first chat.
    ShowWindow(*controller, SW_HIDE);
    return controller;
}

CYolWMMW_Controller::CYolWMMW_Controller(UI::MYolWMMW_Observer* observer) : owner(observer) {}

CYolWMMW_Controller::~CYolWMMW_Controller() {
    if (m_hWnd != nullptr) {
        // Clearing the volume-key window returns the one before it. That window is put back unless
        // it was this one, so another window's hold on the keys survives.
        HWND previous = SetVolumeKeyWindow(nullptr);
        if (previous != m_hWnd)
            SetVolumeKeyWindow(previous);
    }
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
        ShowWindow(m_hWnd, SW_HIDE);
    Smile::CYolWMSmile_Anim::Pause();
    // The owner is cleared before the tabs go, so callbacks that check owner tell it nothing
    // during teardown.
    owner = nullptr;
    RemoveAllTabs();
    delete toolbar;
    toolbar = nullptr;
}

void CYolWMMW_Controller::OnInitDialog() {
    UI::CYolWMUI_TabDlg::OnInitDialog();
    // The fonts are made before any tab exists to use them.
    CreateFonts();
    UI::SetWindowString(m_hWnd, kTitleText);
    ShowWindow(m_hWnd, SW_HIDE);
    if (BandShown())
        CreateToolbar();
    OnScreenSizeChanged();
    // The volume keys come to this window only when the volumeForScroll setting asks for it.
    if (settings.volumeForScroll)
        SetVolumeKeyWindow(m_hWnd);
}

// With smileys switched off the smilies bar has nothing to hold: the band
// stays only for the send button, when that is on.
bool CYolWMMW_Controller::BandShown() const {
    return settings.showTB && (Smile::CYolWMSmile_Set::Current() != nullptr || settings.showTBSend);
}

// The band as the settings and the smiley set stand now.
void CYolWMMW_Controller::ApplyBand() {
    // The band is dropped, laid out again or created, whichever the current settings and smiley
    // set require; the tabs and sizes are then redone.
    if (!BandShown()) {
        delete toolbar;
        toolbar = nullptr;
    } else if (toolbar != nullptr) {
        toolbar->Layout();
    } else {
        CreateToolbar();
    }
    Relayout();
    OnScreenSizeChanged();
}

void CYolWMMW_Controller::CreateToolbar() {
    RECT client;
    GetClientRect(m_hWnd, &client);
    // The band takes BandHeight at the bottom of the client area.
    const RECT band{client.left, client.bottom - BandHeight(), client.right, client.bottom};
    toolbar = CYolWMMW_Toolbar::Create(m_hWnd, band, &settings, this);
}

void CYolWMMW_Controller::CreateFonts() {
    Replace(settings.headFont, MakeFont(settings.headLogFont, false));
    Replace(settings.head2Font, MakeFont(settings.head2LogFont, false));
    Replace(settings.textFont, MakeFont(settings.textLogFont, false));
    Replace(settings.linkFont, MakeFont(settings.textLogFont, true));
    Replace(settings.editFont, MakeFont(settings.editLogFont, false));
}

// --- tabs --------------------------------------------------------------------------------------

void CYolWMMW_Controller::OpenTab(unsigned int tab, const CYolString& title, const CYolArray<unsigned int>& icons) {
    // Each pane gets a pointer to this controller's settings and reports to it. The new tab is
    // selected and focused at once.
    CYolWMMW_DlgCtrl* pane = CYolWMMW_DlgCtrl::Create(m_hWnd, &settings, this);
    AddTab(static_cast<int>(tab), pane, title, icons);
    UI::CYolWMUI_TabDlg::SelectTab(static_cast<int>(tab));
    FocusCurrent();
    Redraw(EPaintFull);
}

void CYolWMMW_Controller::SelectTab(unsigned int tab) {
    UI::CYolWMUI_TabDlg::SelectTab(static_cast<int>(tab));
    FocusCurrent();
    Redraw(EPaintFull);
}

CYolWMMW_DlgCtrl* CYolWMMW_Controller::Pane(unsigned int tab) const {
    // Null for a tab id that does not exist.
    if (!HasTab(static_cast<int>(tab)))
        return nullptr;
    return static_cast<CYolWMMW_DlgCtrl*>(GetTab(static_cast<int>(tab))->pan);
}

CYolWMMW_DlgCtrl* CYolWMMW_Controller::CurrentPane() const {
    const int current = GetCurTabId();
    // GetCurTabId answers -1 when no tab is current; -1 still counts when a tab actually has that
    // id.
    return current == -1 && !HasTab(-1) ? nullptr : Pane(static_cast<unsigned int>(current));
}

void CYolWMMW_Controller::FocusCurrent() {
    if (CYolWMMW_DlgCtrl* pane = CurrentPane())
        SetFocus(*pane);
}

const CYolArray<TYolWMMWMsg>* CYolWMMW_Controller::UnreadLines(unsigned int tab) const {
    auto found = unread.find(tab);
    // Null when no lines wait for this tab.
    return found != unread.end() ? &found->second : nullptr;
}

void CYolWMMW_Controller::Seen(unsigned int tab) {
    // Seeing a tab drops its unread lines, stops its flashing and tells the owner.
    unread.erase(tab);
    StopFlashTab(static_cast<int>(tab));
    if (owner != nullptr)
        owner->OnTabActivated(this, tab);
}

void CYolWMMW_Controller::Arrived(unsigned int tab, const TYolWMMWMsg* first, const CYolArray<TYolWMMWMsg>& lines) {
    // A null first line means there is nothing new.
    if (first == nullptr)
        return;
    // A tab in view in a visible window is seen at once, and nothing is kept as unread.
    if (IsVisible() && HasTab(static_cast<int>(tab)) && CurrentTab() == tab) {
        Seen(tab);
        return;
    }
    // The user's own lines are no news: they neither wait as unread (a chat
    // sent to while hidden would hold every one of them) nor flash the tab.
    const TYolWMMWMsg* news = nullptr;
    CYolArray<TYolWMMWMsg>& kept = unread[tab];
    for (int i = 0; i < lines.Count(); ++i) {
        if (lines[i].direction == TYolWMMWMsg::EOutgoing)
            continue;
        // A burst into a chat out of sight is kept line by line: grown by a
        // fixed step, each growth would move every line kept so far.
        if (kept.Count() == kept.Capacity())
            kept.SetGrowStep(kept.Count() > 10 ? kept.Count() : 10);
        kept.Add(lines[i]);
        if (news == nullptr)
            news = &lines[i];
    }
    // The tab flashes with the icon of the first line from the contact.
    if (news != nullptr)
        FlashTab(static_cast<int>(tab), static_cast<int>(news->iconId));
}

void CYolWMMW_Controller::AddMessage(unsigned int tab, const TYolWMMWMsg& message) {
    CYolWMMW_DlgCtrl* pane = Pane(tab);
    if (pane == nullptr)
        return;
    pane->History()->AddMessage(message);
    // A line from the contact ends the contact's typing picture at once, without waiting for the
    // timer.
    if (message.direction == TYolWMMWMsg::EIncoming)
        EndTyping(tab);
    CYolArray<TYolWMMWMsg> line;
    line.Add(message);
    Arrived(tab, &message, line);
}

void CYolWMMW_Controller::AddMessages(unsigned int tab, const CYolArray<TYolWMMWMsg>& messages) {
    CYolWMMW_DlgCtrl* pane = Pane(tab);
    if (pane == nullptr)
        return;
    pane->History()->AddMessages(messages, false);
    // An empty batch passes null, and Arrived then does nothing.
    Arrived(tab, messages.Count() > 0 ? &messages[0] : nullptr, messages);
}

void CYolWMMW_Controller::UpdateMsgIcon(unsigned int tab, unsigned int messageId, unsigned int iconId) {
    if (CYolWMMW_DlgCtrl* pane = Pane(tab))
        pane->History()->UpdateMsgIcon(messageId, iconId);
}

void CYolWMMW_Controller::OfferAgain(unsigned int tab, unsigned int messageId, unsigned int iconId,
                                     const CYolString& text) {
    if (CYolWMMW_DlgCtrl* pane = Pane(tab))
        pane->OfferAgain(messageId, iconId, text);
}

// The typing picture alone stands for "typing": it is shown for a while and
// then the icons from before come back, since a contact's client may never
// say that it stopped.
void CYolWMMW_Controller::SetTabIcons(unsigned int tab, const CYolArray<unsigned int>& icons) {
    // Only a single icon that is the typing picture counts as typing. Any other set of icons ends
    // the typing entry, and its deadline with it.
    const bool typingNow = icons.Count() == 1 && icons[0] == static_cast<unsigned int>(Skins::SKIN_IMG_MW_CONTACT_TYPING);
    if (!typingNow) {
        typing.erase(tab);
    } else if (HasTab(static_cast<int>(tab))) {
        // try_emplace keeps the icons from before the first typing picture. A repeat only moves
        // the deadline, so the resting icons are never the typing picture itself.
        auto [entry, fresh] = typing.try_emplace(tab);
        if (fresh)
            entry->second.resting = GetTab(static_cast<int>(tab))->images;
        entry->second.until = CYolClock::Current().TickCount64() + kTypingShownFor;
        SetTimer(m_hWnd, kTypingTimerId, kTypingCheckPeriod, nullptr);
    }
    SetTabImages(static_cast<int>(tab), icons);
}

void CYolWMMW_Controller::EndTyping(unsigned int tab) {
    auto found = typing.find(tab);
    if (found == typing.end())
        return;
    // The resting icons are copied before the entry is erased, since erasing destroys them.
    CYolArray<unsigned int> resting = found->second.resting;
    typing.erase(found);
    SetTabImages(static_cast<int>(tab), resting);
}

void CYolWMMW_Controller::OnTimer(int id, TIMERPROC proc) {
    if (id != kTypingTimerId) {
        UI::CYolWMUI_TabDlg::OnTimer(id, proc);
        return;
    }
    const std::uint64_t now = CYolClock::Current().TickCount64();
    // Tabs whose time is over are collected first, because EndTyping erases from the map being
    // walked.
    std::vector<unsigned int> over;
    for (const auto& [tab, entry] : typing)
        if (now >= entry.until)
            over.push_back(tab);
    for (unsigned int tab : over)
        EndTyping(tab);
    // The timer stops once no tab shows the typing picture.
    if (typing.empty())
        KillTimer(m_hWnd, kTypingTimerId);
}

void CYolWMMW_Controller::SetTabTitle(unsigned int tab, const CYolString& title) {
    SetTabCaption(static_cast<int>(tab), title);
}

// A tab going with lines the user never saw hands them back; a pause in
// typing is told first, so the contact does not see us typing forever.
void CYolWMMW_Controller::CloseTab(unsigned int tab) {
    // The pause is told while the pane still exists. The unread lines are taken before the tab is
    // removed and handed to the owner only after it has gone.
    if (CYolWMMW_DlgCtrl* pane = Pane(tab))
        pane->StopTyping();
    CYolArray<TYolWMMWMsg> lines;
    if (auto found = unread.find(tab); found != unread.end()) {
        lines = found->second;
        unread.erase(found);
    }
    typing.erase(tab);
    RemoveTab(static_cast<int>(tab));
    if (lines.Count() > 0 && owner != nullptr)
        owner->OnTabClosedUnread(this, tab, lines);
}

void CYolWMMW_Controller::CloseAllTabs() {
    Show(false);
    // The window is hidden first. Index 0 is closed each time, because CloseTab removes it from
    // the list.
    while (TabCount() > 0)
        CloseTab(static_cast<unsigned int>(TabIdAt(0)));
}

void CYolWMMW_Controller::Show(bool show) {
    if (show == IsVisible())
        return;
    if (show) {
        // Showing is refused when there is no tab or no current tab.
        if (TabCount() == 0 || GetCurTabId() == -1)
            return;
        Smile::CYolWMSmile_Anim::Resume();
        // The band is rebuilt only when whether it exists no longer matches BandShown.
        if ((toolbar != nullptr) != BandShown())
            ApplyBand();
        ShowWindow(m_hWnd, SW_SHOW);
        SetForegroundWindow(m_hWnd);
        if (toolbar != nullptr && toolbar->SmiliesBar() != nullptr && toolbar->SmiliesBar()->NeedsFill())
            toolbar->SmiliesBar()->Fill();
        FocusCurrent();
        // Come in front, its activation sees the current tab; kept behind
        // (a modal dialog holds the front) the tab is in view all the same.
        if (GetActiveWindow() != m_hWnd)
            Seen(CurrentTab());
    } else {
        ShowWindow(m_hWnd, SW_HIDE);
        Smile::CYolWMSmile_Anim::Pause();
    }
}

void CYolWMMW_Controller::Send() {
    CYolWMMW_DlgCtrl* pane = CurrentPane();
    CYolString text;
    if (pane == nullptr || !pane->GetText(text) || owner == nullptr)
        return;
    // TextSent runs only when the owner answers nonzero, so a message it refuses stays in the
    // editor.
    if (owner->OnSendMessage(this, CurrentTab(), text) != 0)
        pane->TextSent(text);
}

void CYolWMMW_Controller::ReloadSmiles() {
    for (int i = 0; i < TabCount(); ++i)
        if (CYolWMMW_DlgCtrl* pane = Pane(static_cast<unsigned int>(TabIdAt(i))))
            pane->History()->ReloadSmiles();
}

void CYolWMMW_Controller::SelectSmile() {
    const int smile = CYolWMMW_SelectSmileDlg::Run(m_hWnd, settings.dlgCompactMode);
    // A negative answer means nothing was chosen. A chosen smiley also goes to the smilies bar's
    // recent list.
    if (smile < 0)
        return;
    if (CYolWMMW_DlgCtrl* pane = CurrentPane())
        pane->InsertSmile(smile);
    if (toolbar != nullptr && toolbar->SmiliesBar() != nullptr)
        toolbar->SmiliesBar()->AddRecent(smile);
}

void CYolWMMW_Controller::ShowHistory(CYolWMMW_Controller* controller, HWND parent, unsigned int contact) {
    CYolWMMW_HistoryDlg dialog(contact, controller);
    dialog.DoModal(parent);
}

// --- the window --------------------------------------------------------------------------------

int CYolWMMW_Controller::OnMessage(unsigned int msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEWHEEL) {
        // Over the tabs or the smilies bar, the chat in view scrolls.
        if (CYolWMMW_DlgCtrl* pane = CurrentPane(); pane != nullptr && pane->IsVisible())
            SendMessage(*pane, WM_MOUSEWHEEL, wParam, lParam);
        // The wheel is always consumed here and never reaches the base dialog.
        return 0;
    }
    if (msg == WM_VSCROLL) {
        if (CYolWMMW_DlgCtrl* pane = CurrentPane(); pane != nullptr && pane->IsVisible())
            SendMessage(*pane, WM_VSCROLL, wParam, lParam);
    } else if (msg == kSmilesLoaded) {
        if ((toolbar != nullptr) != BandShown())
            ApplyBand();
        if (toolbar != nullptr && toolbar->SmiliesBar() != nullptr)
            toolbar->SmiliesBar()->Fill();
        ReloadSmiles();
    }
    return UI::CYolWMUI_TabDlg::OnMessage(msg, wParam, lParam);
}

void CYolWMMW_Controller::OnChar(char16_t character, long data) {
    CYolWMMW_DlgCtrl* pane = CurrentPane();
    // Tab characters are dropped. Others go to the current pane, which passes them on to its
    // editor.
    if (character == u'\t' || pane == nullptr)
        return;
    SendMessage(*pane, WM_CHAR, character, data);
}

void CYolWMMW_Controller::OnClose() { Show(false); }

void CYolWMMW_Controller::OnCommandButton() { Show(false); }

void CYolWMMW_Controller::OnScreenSizeChanged() {
    if (MessageWindowFullScreen()) {
        RECT at;
        GetWindowRect(m_hWnd, &at);
        // In full-screen mode the window is put at the screen's top-left corner before the base
        // class lays out the tabs.
        MoveWindow(m_hWnd, 0, 0, at.right, at.bottom, true);
    }
    UI::CYolWMUI_TabDlg::OnScreenSizeChanged();
    if (toolbar != nullptr) {
        RECT client;
        GetClientRect(m_hWnd, &client);
        toolbar->MoveAndResize(client.left, client.bottom - GetBottomBarHeight(), client.right - client.left,
                               GetBottomBarHeight());
    }
}

int CYolWMMW_Controller::BandHeight() {
    // 25 pixels at 96 dpi, rounded: at 144 dpi, (3600 + 48) / 96 = 38.
    return (Platform::GetScreen().dpiY * kBottomBand + 48) / 96;
}

// The tabs take the room of a band that is not there.
int CYolWMMW_Controller::GetBottomBarHeight() {
    return toolbar != nullptr ? BandHeight() : 0;
}

void CYolWMMW_Controller::OnActivate(unsigned short state, int minimized, HWND other) {
    UI::CYolWMUI_TabDlg::OnActivate(state, minimized, other);
    // Becoming active marks the current tab seen.
    if (state == WA_ACTIVE && GetCurTabId() != -1 && HasTab(GetCurTabId()))
        Seen(CurrentTab());
    if (MessageWindowFullScreen())
        SHFullScreen(m_hWnd, state != 0 ? SHFS_HIDETASKBAR | SHFS_HIDESTARTICON : SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON);
}

// A tab that becomes current in a hidden window (the one before it closed)
// is not seen yet: showing the window sees it.
void CYolWMMW_Controller::OnTabChanged() {
    const int current = GetCurTabId();
    if (!HasTab(current))
        return;
    if (IsVisible())
        Seen(static_cast<unsigned int>(current));
    // The owner hears of every selection, whether the window is visible or hidden.
    if (owner != nullptr)
        owner->OnTabSelected(this, static_cast<unsigned int>(current));
}

void CYolWMMW_Controller::OnTabDblClick() {
    if (HasTab(GetCurTabId()))
        CloseTab(CurrentTab());
}

// --- the parts' observers ----------------------------------------------------------------------

// The smileys were switched on or off, or another pack chosen: the set in
// force is the new one by now.
void CYolWMMW_Controller::OnPrefsChanged(int group) {
    if (group == 19) {
        if (toolbar != nullptr && toolbar->SmiliesBar() != nullptr)
            toolbar->SmiliesBar()->Reset();
        if ((toolbar != nullptr) != BandShown())
            ApplyBand();
        return;
    }
    // Any other group is ignored.
    if (group != 21)
        return;
    SetSoftKeys();
    settings.LoadDefaultReplies();
}

void CYolWMMW_Controller::OnSend(CYolWMMW_DlgCtrl* pane) {
    Send();
    // After a send the focus goes back to the pane that asked for it.
    SetFocus(*pane);
}

int CYolWMMW_Controller::OnTyping(CYolWMMW_DlgCtrl* pane, int state) {
    const int tab = GetTabIdByPan(pane);
    // With typing notices switched off, or no owner or tab, nothing is sent and 0 is returned.
    if (!settings.typingNotify || owner == nullptr || !HasTab(tab))
        return 0;
    return owner->OnTypingNotify(this, static_cast<unsigned int>(tab), state);
}

void CYolWMMW_Controller::GetPartFont(RTE::TPartFont& part, int kind) {
    // Kinds not in the table use kParts[6], the text font with colour 13.
    const PartRow* row = &kParts[6];
    for (const PartRow& candidate : kParts)
        if (candidate.kind == kind)
            row = &candidate;
    part.font = settings.*(row->font);
    part.color = Skins::GetSkinColor(row->colour);
}

// Selected text takes the window's background colour over the selection
// colour.
void CYolWMMW_Controller::GetColors(COLORREF& selectedText, COLORREF& selectionBackground) {
    selectedText = Skins::GetSkinColor(Skins::SKIN_CLR_MW_BACKGROUND);
    selectionBackground = Skins::GetSkinColor(Skins::SKIN_CLR_MW_SELECTION);
}

void CYolWMMW_Controller::OnSmileSelected(CYolWMMW_Toolbar*, int smile) {
    if (CYolWMMW_DlgCtrl* pane = CurrentPane())
        pane->InsertSmile(smile);
    FocusCurrent();
    Redraw(EPaintFull);
}

void CYolWMMW_Controller::OnSmilesButton(CYolWMMW_Toolbar*) {
    SelectSmile();
    FocusCurrent();
    Redraw(EPaintFull);
}

void CYolWMMW_Controller::OnSendButton(CYolWMMW_Toolbar*) {
    Send();
    FocusCurrent();
    Redraw(EPaintFull);
}

void CYolWMMW_Controller::OnSettingsChanged(int paneId, int) {
    // For 0 and 1 the fonts are remade first, and each pane then applies them; 2 redoes the band
    // and 4 the soft keys. Any other value changes nothing.
    if (paneId == 0 || paneId == 1) {
        CreateFonts();
        for (int i = 0; i < TabCount(); ++i)
            if (CYolWMMW_DlgCtrl* pane = Pane(static_cast<unsigned int>(TabIdAt(i))))
                pane->ApplySettings(paneId);
    } else if (paneId == 2) {
        ApplyBand();
    } else if (paneId == 4) {
        SetSoftKeys();
    }
}

} // namespace MW
