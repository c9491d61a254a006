/*
 * Builds and runs one chat tab. OnInitDialog makes the history view, a subclassed multiline editor
 * and a send button, and ApplyEditFont, LayoutEditor and LayoutPane then size them: the editor
 * grows up from the bottom with its line count, and the history keeps the rest. Editor changes
 * arrive as EN_CHANGE in OnCommand, which starts or ends the typing notices through Typing,
 * TypingStopped and a one-shot timer, and relays out when the line count changes. Sending goes out
 * through the observer's OnSend, and TextSent, OfferAgain and SendAgain keep the editor, the
 * history's unsent lines and the put-back text in step. SetTextQuietly wraps the window's own
 * edits in quietChange so that they never count as typing.
 */
#include "CYolWMMW_DlgCtrl.h"

#include "CYolClock.h"
#include "CYolWMSmile_Set.h"
#include "MYolWMUI_Skin.h"
#include "SkinColors.h"
#include "SkinImages.h"
#include "TYolWMMWSettings.h"
#include "UiHelpers.h"

#include "Controls/Control.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlScrollBar.h"
#include "Drawing/Text.h"
#include "WindowSystem/WindowPaint.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/WindowFocus.h"

#include <algorithm>

namespace MW {

namespace {

constexpr std::uint32_t kEditorStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                       ES_WANTRETURN | ES_NOHIDESEL;
constexpr int kEditorId = 1000;
// A setting of the handheld's edit control, sent once at creation; the
// edit control here has nothing it stands for and ignores it.
constexpr UINT kEditorCreationSetting = 0x00DE;
// The send button's and the editor's most lines as the settings dialog
// allows them.
constexpr int kMostLines = 5;

// Measures a font's line pitch as cell height plus external leading. The previous object is
// selected back before the DC is released, so the font does not stay selected in it.
int FontLineHeight(HWND window, HGDIOBJ font) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return tm.tmHeight + tm.tmExternalLeading;
}

} // namespace

// If the window cannot be built, the new pane is deleted here, so a caller never holds a pane
// without a window.
CYolWMMW_DlgCtrl* CYolWMMW_DlgCtrl::Create(HWND parent, TYolWMMWSettings* settings, MDlgCtrlObserver* observer) {
    auto* pane = new CYolWMMW_DlgCtrl(settings, observer);
    if (!pane->CreateEmpty(parent)) {
        delete pane;
        return nullptr;
    }
    return pane;
}

CYolWMMW_DlgCtrl::CYolWMMW_DlgCtrl(TYolWMMWSettings* sets, MDlgCtrlObserver* owner)
    : settings(sets), observer(owner) {}

CYolWMMW_DlgCtrl::~CYolWMMW_DlgCtrl() {
    // The typing timer belongs to the pane's window, so it is killed only while that window still
    // exists.
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
        KillTimer(m_hWnd, kTypingTimerId);
    if (editor != nullptr && IsWindow(editor)) {
        // The editor's user data points at this pane, so it is zeroed before the editor is
        // destroyed along with the pane.
        SetWindowLong(editor, GWL_USERDATA, 0);
        DestroyWindow(editor);
    }
    delete sendButton;
    delete history;
}

void CYolWMMW_DlgCtrl::OnInitDialog() {
    UI::CYolWMUI_TabPan::OnInitDialog();
    const int width = GetClientWidth();
    const int height = GetClientHeight();
    // The history first fills the whole client area; LayoutPane later shortens it to end where the
    // editor begins.
    history = CYolWMMW_HistCtrl::Create(m_hWnd, RECT{0, 0, width, height}, this);
    const int button = Platform::ScaleX(kButtonWidth);
    // The editor starts just below the client area with no height. ApplyEditFont's call to
    // LayoutEditor gives it a real height, and LayoutPane moves it up into view.
    editor = CreateWindowEx(0, WC_EDIT, u"", kEditorStyle, 0, height, width - button, 0, m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditorId)), nullptr, nullptr);
    if (editor != nullptr) {
        SetWindowLong(editor, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLong(editor, GWL_WNDPROC));
        // Only the first editor's procedure is kept, so the subclass of every later editor
        // forwards to that same procedure.
        if (s_editProc == nullptr)
            s_editProc = own;
        SetWindowLong(editor, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CYolWMMW_DlgCtrl::EditProc));
        SendMessage(editor, kEditorCreationSetting, 0, 1);
    }
    // The button starts with no height at the bottom right; LayoutPane sizes it, or hides it when
    // showSB is off.
    sendButton = UI::CYolWMUI_Button::CreateButton(m_hWnd, RECT{width - button, height, width, height},
                                                   Skins::SKIN_IMG_CL_MSG_SEND);
    ApplyEditFont();
}

// --- text ------------------------------------------------------------------------------------

bool CYolWMMW_DlgCtrl::GetText(CYolString& text) const {
    CYolString all;
    GetWindowTextString(editor, all);
    if (all.IsEmpty())
        return false;
    // Example: "hi\r\n" gives "hi". A lone "\r\n" gives an empty string and still returns true,
    // because only an editor with no text at all returns false.
    if (all.Length() >= 2 && all.At(all.Length() - 2) == u'\r' && all.At(all.Length() - 1) == u'\n')
        all = all.Substring(0, all.Length() - 2);
    text = all;
    return true;
}

void CYolWMMW_DlgCtrl::ClearText() {
    SetWindowText(editor, u"");
    // The count is reset by hand and the layout redone, so the editor drops back to one line at
    // once.
    lineCount = 1;
    LayoutEditor();
}

void CYolWMMW_DlgCtrl::TextSent(const CYolString& text) {
    // During SendAgain the line is already known. Otherwise the newest history line whose unsent
    // text equals the sent text is used, found by scanning from the end. A msgId of 0 means no
    // line.
    unsigned int line = sendingAgain;
    if (line == 0 && history != nullptr) {
        const auto& icons = history->Icons();
        for (int i = icons.Count() - 1; i >= 0 && line == 0; --i)
            if (icons[i]->unsent == text)
                line = icons[i]->msgId;
    }
    if (line != 0)
        Withdraw(line);
    // A sent text equal to the put-back text is no longer kept aside, so SendAgain will not
    // restore it later.
    if (putBack == text) {
        putBackFor = 0;
        putBack = CYolString();
    }
    ClearText();
}

void CYolWMMW_DlgCtrl::Withdraw(unsigned int msgId) {
    if (history == nullptr)
        return;
    // Only the first line with this id that still offers text is cleared. Its icon is kept; only
    // the offered text goes.
    for (const CYolWMMW_HistCtrl::CMsgIcon* icon : history->Icons())
        if (icon->msgId == msgId && !icon->unsent.IsEmpty()) {
            history->MarkUnsent(msgId, icon->iconId, CYolString());
            return;
        }
}

void CYolWMMW_DlgCtrl::InsertText(const CYolString& text) {
    SendMessage(editor, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CYolWMMW_DlgCtrl::SetTextQuietly(const CYolString& text) {
    // The flag is raised while the text is set, so the EN_CHANGE that follows reaches OnCommand as
    // a quiet change, and the caret then sits at the end.
    quietChange = true;
    SetWindowText(editor, text.c_str());
    const int end = GetWindowTextLength(editor);
    SendMessage(editor, EM_SETSEL, static_cast<WPARAM>(end), end);
    quietChange = false;
}

void CYolWMMW_DlgCtrl::OfferAgain(unsigned int msgId, unsigned int icon, const CYolString& text) {
    if (history != nullptr)
        history->MarkUnsent(msgId, icon, text);
    CYolString draft;
    // An empty text changes nothing, and neither does an editor that already holds a draft. Only
    // an empty editor takes the text, and putBackFor and putBack remember it so it can be told
    // apart from the user's own writing.
    if (text.IsEmpty() || GetText(draft))
        return;
    SetTextQuietly(text);
    putBackFor = msgId;
    putBack = text;
}

// The line's text goes as if it had been typed; what the user was writing
// meanwhile waits aside and comes back to the editor afterwards, unless it
// is the text this line put back there untouched, which has gone now.
void CYolWMMW_DlgCtrl::SendAgain(unsigned int msgId, const CYolString& text) {
    if (observer == nullptr || text.IsEmpty())
        return;
    CYolString draft;
    GetWindowTextString(editor, draft);
    // ownDraft is false only when the editor still holds exactly the text this same message put
    // back, that is, nothing the user wrote.
    const bool ownDraft = !(putBackFor == msgId && draft == putBack);
    SetTextQuietly(text);
    // Set while OnSend runs, so the TextSent that the controller's Send calls withdraws this line
    // without searching for it by text.
    sendingAgain = msgId;
    observer->OnSend(this);
    sendingAgain = 0;
    CYolString left;
    // The editor is empty after OnSend only if TextSent cleared it, meaning the text went. In
    // every other case the draft comes back.
    const bool went = !GetText(left);
    if (went && !ownDraft)
        return;
    // An empty draft uses ClearText rather than SetTextQuietly, so the line count and the editor's
    // height reset as well.
    if (draft.IsEmpty())
        ClearText();
    else
        SetTextQuietly(draft);
}

void CYolWMMW_DlgCtrl::InsertSmile(int smile) {
    const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
    const Smile::CYolWMSmile* found = set != nullptr ? set->Get(smile) : nullptr;
    // Only a smiley's first code is inserted. An unknown index, or no current set, inserts
    // nothing.
    if (found != nullptr && found->Codes().Count() > 0)
        InsertText(found->Codes()[0]);
}

// --- typing ------------------------------------------------------------------------------------

void CYolWMMW_DlgCtrl::Typing() {
    const std::uint64_t now = CYolClock::Current().TickCount64();
    // Example with kTypingRepeat at 5000: changes at 0, 2000 and 5000 ms tell typing at 0 and at
    // 5000 only.
    if (!typing || now - typingTold >= kTypingRepeat) {
        typingTold = now;
        if (observer != nullptr)
            observer->OnTyping(this, 0);
    }
    typing = true;
    // Every change restarts the same timer, so the pause is told kTypingPause after the last
    // change.
    SetTimer(m_hWnd, kTypingTimerId, kTypingPause, nullptr);
}

// Only a pause after typing is told: focus moving about the window alone
// sends the contact nothing.
void CYolWMMW_DlgCtrl::TypingStopped() {
    KillTimer(m_hWnd, kTypingTimerId);
    // The timer is killed even when no typing was told, and a pause is reported only after typing
    // was told.
    if (!typing)
        return;
    typing = false;
    if (observer != nullptr)
        observer->OnTyping(this, 1);
}

void CYolWMMW_DlgCtrl::StopTyping() { TypingStopped(); }

void CYolWMMW_DlgCtrl::OnTimer(int id, TIMERPROC) {
    if (id == kTypingTimerId)
        TypingStopped();
}

void CYolWMMW_DlgCtrl::OnCommand(unsigned short code, unsigned short, HWND control) {
    if (control == editor && code == EN_CHANGE) {
        // Emptying the editor, which a send also does through ClearText, tells the pause at once.
        if (GetWindowTextLength(editor) == 0)
            TypingStopped();
        else if (!quietChange)
            Typing();
        // Layout is redone only when the editor's line count differs from the one last laid out.
        const int lines = static_cast<int>(SendMessage(editor, EM_GETLINECOUNT, 0, 0));
        if (lines != lineCount) {
            lineCount = lines;
            LayoutEditor();
        }
    } else if (sendButton != nullptr && control == *sendButton && observer != nullptr) {
        observer->OnSend(this);
    }
}

// --- layout ------------------------------------------------------------------------------------

void CYolWMMW_DlgCtrl::ApplySettings(int paneId) {
    if (paneId == 0 && history != nullptr)
        history->Relayout();
    else if (paneId == 1)
        ApplyEditFont();
}

void CYolWMMW_DlgCtrl::ApplyEditFont() {
    HFONT font = settings != nullptr ? settings->editFont : nullptr;
    if (editor == nullptr)
        return;
    // With no edit font, the line height comes from the system font, and it is at least 1.
    // WM_SETFONT is still sent with the possibly null font.
    lineHeight = std::max(1, FontLineHeight(editor, font != nullptr ? font : GetStockObject(SYSTEM_FONT)));
    SendMessage(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    // The setting is clamped to 1 through kMostLines: 8 gives 5 and 0 gives 1.
    maxLines = settings != nullptr ? std::clamp(static_cast<int>(settings->maxLine), 1, kMostLines) : 1;
    LayoutEditor();
}

int CYolWMMW_DlgCtrl::ButtonWidth() const {
    return settings != nullptr && settings->showSB ? Platform::ScaleX(kButtonWidth) : 0;
}

void CYolWMMW_DlgCtrl::LayoutEditor() {
    if (editor == nullptr)
        return;
    const int systemLine = FontLineHeight(editor, GetStockObject(SYSTEM_FONT));
    // Example with 1-pixel borders, lineHeight 16 and a system line of 16: pad is 2 + 8 = 10, so
    // three shown lines make a height of 58.
    const int pad = 2 * GetSystemMetrics(SM_CYBORDER) + std::min(lineHeight, systemLine) / 2;
    const int full = pad + lineCount * lineHeight;
    int shown = std::min(lineCount, maxLines);
    scrolls = maxLines < lineCount;
    int height = pad + shown * lineHeight;
    const int room = GetClientHeight() - Platform::ScaleY(kHistoryMinimum);
    bool taken = false;
    // Lines are dropped one at a time, down to one, until the history keeps its scaled minimum.
    // The lower maxLines then stays until ApplyEditFont or OnWindowPosChanged reads the setting
    // again.
    while (height > room && shown > 1) {
        height -= lineHeight;
        --shown;
        taken = true;
    }
    if (taken) {
        maxLines = shown;
        scrolls = true;
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    // The range is the full text height and the page the shown height; both are zero when every
    // line is shown.
    info.nMax = scrolls ? full : 0;
    info.nPage = scrolls ? static_cast<UINT>(height) : 0;
    SetScrollInfo(editor, SB_VERT, &info, true);
    // The pane is laid out again only when the editor's height actually changed.
    if (height != editHeight) {
        editHeight = height;
        LayoutPane();
    }
}

void CYolWMMW_DlgCtrl::LayoutPane() {
    const int width = GetClientWidth();
    const int height = GetClientHeight();
    const int button = Platform::ScaleX(kButtonWidth);
    const bool showButton = settings != nullptr && settings->showSB;
    const int top = height - editHeight;
    if (history != nullptr)
        history->MoveAndResize(0, 0, width, top + Platform::ScaleY(1));
    if (editor != nullptr)
        MoveWindow(editor, 0, top, width - (showButton ? button - Platform::ScaleX(1) : 0), editHeight, true);
    if (sendButton != nullptr) {
        sendButton->MoveAndResize(width - button, top, button, editHeight);
        // The button is always moved, but shown only with showSB, and SW_SHOWNA does not activate
        // it.
        ShowWindow(*sendButton, showButton ? SW_SHOWNA : SW_HIDE);
    }
}

void CYolWMMW_DlgCtrl::OnWindowPosChanged(WINDOWPOS* pos) {
    // Only size changes matter here.
    if ((pos->flags & SWP_NOSIZE) != 0 || editor == nullptr)
        return;
    RECT at;
    GetWindowRect(editor, &at);
    // When the width changed, the line count is read again because it can differ at the new width.
    if (at.right - at.left != GetClientWidth() - ButtonWidth()) {
        MoveWindow(editor, 0, GetClientHeight() - editHeight, GetClientWidth() - ButtonWidth(), editHeight, true);
        lineCount = static_cast<int>(SendMessage(editor, EM_GETLINECOUNT, 0, 0));
    }
    // maxLines is reread from the setting, so lines that LayoutEditor took away in a small pane
    // come back when the pane grows.
    maxLines = settings != nullptr ? std::clamp(static_cast<int>(settings->maxLine), 1, kMostLines) : 1;
    LayoutEditor();
    LayoutPane();
}

// --- focus and colours -------------------------------------------------------------------------

// The pane's controls in tab order: history, editor, send button; past
// either end the focus leaves the pane.
void CYolWMMW_DlgCtrl::NextControl(bool backwards) {
    const HWND focus = GetFocus();
    const bool buttonShown = sendButton != nullptr && settings != nullptr && settings->showSB;
    const HWND last = buttonShown ? static_cast<HWND>(*sendButton) : editor;
    // With no history there is no first control, so going backwards stays inside the pane.
    const bool atFirst = history != nullptr && focus == *history;
    if ((backwards && atFirst) || (!backwards && focus == last)) {
        // Past either end, the focus moves to the parent's next or previous tab item after this
        // pane.
        if (HWND beyond = GetNextDlgTabItem(Parent(), m_hWnd, backwards))
            SetFocus(beyond);
        return;
    }
    if (HWND next = GetNextDlgTabItem(m_hWnd, focus, backwards))
        SetFocus(next);
}

int CYolWMMW_DlgCtrl::OnMessage(unsigned int msg, WPARAM wParam, LPARAM lParam) {
    // With lParam 0, wParam nonzero asks for the previous control.
    if (msg == WM_NEXTDLGCTL && lParam == 0) {
        NextControl(wParam != 0);
        return 0;
    }
    // Scroll bar messages sent to the pane go on to the history.
    if (msg == WM_VSCROLL && history != nullptr) {
        SendMessage(*history, WM_VSCROLL, wParam, lParam);
        return 0;
    }
    // The wheel anywhere in the tab that nothing under it took (an editor
    // that does not scroll, the send button) scrolls the history.
    if (msg == WM_MOUSEWHEEL && history != nullptr) {
        Platform::ScrollWithWheel(*history, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    }
    return UI::CYolWMUI_TabPan::OnMessage(msg, wParam, lParam);
}

void CYolWMMW_DlgCtrl::OnSetFocus(HWND) {
    // Focus given to the pane passes straight to the editor.
    if (editor != nullptr)
        SetFocus(editor);
}

void CYolWMMW_DlgCtrl::MenuDismissed() {
    if (editor != nullptr)
        SetFocus(editor);
}

void CYolWMMW_DlgCtrl::OnChar(char16_t character, long data) {
    if (editor == nullptr)
        return;
    // A key that reaches the pane moves the focus to the editor and is passed on, so it is not
    // lost.
    SetFocus(editor);
    SendMessage(editor, WM_CHAR, character, data);
}

HBRUSH CYolWMMW_DlgCtrl::OnCtlColor(HDC hdc, HWND control) {
    if (control != editor)
        return nullptr;
    RECT at;
    GetWindowRect(editor, &at);
    // The editor's screen position offsets the brush origin, which lines the skin brush up with
    // screen coordinates; the text is drawn transparently over it.
    SetBrushOrgEx(hdc, -at.left, -at.top, nullptr);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, Skins::GetSkinColor(Skins::SKIN_CLR_MW_EDIT_TEXT));
    return UI::ShellSkin().GetBkBrush();
}

void CYolWMMW_DlgCtrl::GetPartFont(RTE::TPartFont& part, int kind) {
    // With no observer, nothing is written to the caller's part.
    if (observer != nullptr)
        observer->GetPartFont(part, kind);
}

void CYolWMMW_DlgCtrl::GetColors(COLORREF& selectedText, COLORREF& selectionBackground) {
    if (observer != nullptr)
        observer->GetColors(selectedText, selectionBackground);
}

} // namespace MW
