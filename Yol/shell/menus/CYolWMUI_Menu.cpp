#include "CYolWMUI_Menu.h"

#include "CYolClock.h"
#include "CYolWMUI_MenuFont.h"
#include "MYolWMUI_Skin.h"
#include "Shell/Shell.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <string_view>

namespace UI {

namespace {

// A tap is a pen-up this soon after its pen-down, and the soft key that
// opened a menu is released within this time without closing it.
constexpr std::uint32_t kTapMs = 500;
constexpr std::uint32_t kFullScreenOn = 0x22;
constexpr std::uint32_t kFullScreenOff = 0x11;
// Marks the pen-up a sub-menu hands its parent for a tap outside it: the
// parent takes it as a tap of its own though its pen never went down.
constexpr WPARAM kForwardedTap = 0x4000;

bool g_wideItems = false;
bool g_classRegistered = false;

std::uint32_t Now()
{
    return CYolClock::Current().TickCount();
}

bool EnsureWindowClass(WNDPROC proc)
{
    if (g_classRegistered)
        return true;
    WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = CYolWMUI_Menu::kClassName;
    g_classRegistered = RegisterClass(&wc) != 0;
    return g_classRegistered;
}

} // namespace

void CYolWMUI_Menu::Popup(TResult& result, const CYolMenuInfo& menu, const RECT& bounds, const POINT& anchor,
                          TAlign align, HWND owner, bool fullScreen, bool forwardTaps)
{
    result = TResult();
    if (menu.Count() == 0)
        return;
    result = Run(LayOut(menu, bounds, anchor, align), owner, fullScreen, forwardTaps, -1, nullptr);
}

std::unique_ptr<CYolWMUI_Menu::CYolWMUI_MenuData> CYolWMUI_Menu::LayOut(const CYolMenuInfo& menu, const RECT& bounds,
                                                                        const POINT& anchor, TAlign align)
{
    auto data = std::make_unique<CYolWMUI_MenuData>();
    const CMenuFont font;
    data->Build(menu, bounds, anchor, align, g_wideItems,
                [&font](const CYolString& text, bool) { return font.Width(text); });
    return data;
}

CYolWMUI_Menu::TResult CYolWMUI_Menu::Run(std::unique_ptr<CYolWMUI_MenuData> data, HWND owner, bool fullScreen,
                                          bool forwardTaps, int current, CYolWMUI_Menu* parent)
{
    CYolWMUI_Menu window(std::move(data), owner, fullScreen, forwardTaps, parent);
    window.m_current = current;
    return window.DoModal();
}

void CYolWMUI_Menu::PopupAtRightBottom(TResult& result, const CYolMenuInfo& menu, HWND window, bool fullScreen)
{
    RECT r{0, 0, 0, 0};
    GetWindowRect(window, &r);
    Popup(result, menu, r, POINT{r.right, r.bottom}, EBottomRight, window, fullScreen, false);
}

void CYolWMUI_Menu::PopupAtLeftBottom(TResult& result, const CYolMenuInfo& menu, HWND window, bool fullScreen)
{
    RECT r{0, 0, 0, 0};
    GetWindowRect(window, &r);
    Popup(result, menu, r, POINT{r.left, r.bottom}, EBottomLeft, window, fullScreen, false);
}

void CYolWMUI_Menu::SetWideItems(bool wide)
{
    g_wideItems = wide;
}

bool CYolWMUI_Menu::Read(HWND window, CYolString& title, CYolArray<CYolString>& entries)
{
    char16_t kind[64] = {};
    if (window == nullptr || GetClassName(window, kind, 64) == 0 || std::u16string_view(kind) != kClassName)
        return false;
    const auto* menu =
        dynamic_cast<const CYolWMUI_Menu*>(reinterpret_cast<CYolWMUI_WndBase*>(GetWindowLong(window, GWL_USERDATA)));
    if (menu == nullptr || menu->m_data == nullptr)
        return false;
    title = menu->m_data->HasTitle() ? menu->m_data->title.caption : CYolString();
    entries.Clear();
    for (const CYolWMUI_MenuData::TItem& item : menu->m_data->items)
        entries.Add(item.caption);
    return true;
}

CYolWMUI_Menu::CYolWMUI_Menu(std::unique_ptr<CYolWMUI_MenuData> data, HWND owner, bool fullScreen,
                             bool forwardTaps, CYolWMUI_Menu* parent)
    : m_data(std::move(data)), m_owner(owner), m_fullScreen(fullScreen), m_forwardTaps(forwardTaps),
      m_parent(parent)
{
}

CYolWMUI_Menu::~CYolWMUI_Menu() = default;

CYolWMUI_Menu::TResult CYolWMUI_Menu::DoModal()
{
    if (!EnsureWindowClass(&CYolWMUI_WndBase::WindowProc))
        return TResult();
    const RECT& r = m_data->windowRect;
    m_creationTick = Now();
    const HWND hwnd = CreateWindowEx(0x80, kClassName, u"", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                     r.bottom - r.top, m_owner, nullptr, nullptr, static_cast<CYolWMUI_WndBase*>(this));
    if (hwnd == nullptr)
        return TResult();
    NameAfterCurrent();
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    SetCapture(hwnd);
    MSG msg;
    while (m_hWnd != nullptr) {
        const int got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the menu goes, and the outer loop
            // still sees the quit.
            Close(false);
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return m_haveStored ? m_stored : ResultOf(m_current);
}

CYolWMUI_Menu::TResult CYolWMUI_Menu::ResultOf(int index) const
{
    if (index < 0 || index >= m_data->Count())
        return TResult();
    const CYolWMUI_MenuData::TItem& item = m_data->items[index];
    if (item.style & (CYolWMUI_MenuData::EInactive | CYolWMUI_MenuData::ESubMenu))
        return TResult();
    return TResult{item.callback, item.commandId, item.context, item.menuContext};
}

void CYolWMUI_Menu::Close(bool choosing)
{
    if (!choosing)
        m_current = -1;
    if (m_hWnd != nullptr)
        DestroyWindow(m_hWnd);
}

void CYolWMUI_Menu::Dismiss()
{
    // The sub-menu goes first, so that its parent is not handed the
    // activation back; each parent then finds its window gone when the
    // sub-menu's loop returns to it.
    for (CYolWMUI_Menu* menu = this; menu != nullptr; menu = menu->m_parent)
        menu->Close(false);
    // What closed them (a turn of the screen, a window that came forward)
    // may have come between two of the loop's messages: it is woken to see
    // its window gone.
    PostMessage(nullptr, WM_NULL, 0, 0);
}

void CYolWMUI_Menu::Choose(int index, bool byKey)
{
    m_current = index;
    const unsigned int style = m_data->items[index].style;
    if (style & CYolWMUI_MenuData::EInactive)
        return;
    if (!(style & CYolWMUI_MenuData::ESubMenu)) {
        Close(true);
        return;
    }
    Redraw(EPaintFull);
    const TResult chosen = PopupSubMenu(index, byKey);
    if (chosen.IsChoice()) {
        m_stored = chosen;
        m_haveStored = true;
        Close(true);
    }
}

CYolWMUI_Menu::TResult CYolWMUI_Menu::PopupSubMenu(int index, bool byKey)
{
    TResult result;
    if (index < 0 || index >= m_data->Count() || m_data->items[index].subMenu == nullptr ||
        m_data->items[index].subMenu->Count() == 0)
        return result;
    KeepCurrentColumnVisible();
    const CYolWMUI_MenuData::TItem& item = m_data->items[index];
    POINT at{item.x + m_scroll, item.y};
    ClientToScreen(m_hWnd, &at);
    RECT parent{0, 0, 0, 0};
    GetWindowRect(m_hWnd, &parent);
    std::unique_ptr<CYolWMUI_MenuData> data = LayOut(*item.subMenu, m_data->bounds, at, ETopLeft);
    data->PlaceBeside(parent, at.y);
    const int first = byKey ? data->FirstUsable() : -1;
    const HWND self = m_hWnd;
    m_subMenuOpen = true;
    ReleaseCapture();
    result = Run(std::move(data), self, m_fullScreen, true, first, this);
    m_subMenuOpen = false;
    if (m_hWnd != nullptr) {
        SetActiveWindow(m_hWnd);
        SetFocus(m_hWnd);
        SetCapture(m_hWnd);
        Redraw(EPaintFull);
    }
    return result;
}

void CYolWMUI_Menu::MoveCurrent(int index)
{
    m_current = index;
    NameAfterCurrent();
    KeepCurrentColumnVisible();
    Redraw(EPaintFull);
}

void CYolWMUI_Menu::NameAfterCurrent()
{
    // The window reads as the entry the keys are on.
    if (m_hWnd && m_current >= 0 && m_current < m_data->Count())
        SetWindowText(m_hWnd, m_data->items[m_current].caption.c_str());
}

bool CYolWMUI_Menu::IsClosingKey(unsigned key)
{
    // Escape, the back key and either soft key.
    static constexpr unsigned kClosing[] = {VK_ESCAPE, VK_BACK, VK_F1, VK_F2};
    return std::find(std::begin(kClosing), std::end(kClosing), key) != std::end(kClosing);
}

void CYolWMUI_Menu::OnKeyDown(int key)
{
    if (static_cast<unsigned>(key) < m_pressedHere.size())
        m_pressedHere.set(static_cast<unsigned>(key));
    const int n = m_data->Count();
    const int rows = m_data->rows;
    const bool haveCurrent = m_current >= 0 && m_current < n;
    switch (static_cast<unsigned>(key)) {
    case VK_RETURN:
        if (haveCurrent)
            Choose(m_current, true);
        break;
    case VK_LEFT:
        if (haveCurrent && m_current >= rows)
            MoveCurrent(m_current - rows);
        else
            Close(false);
        break;
    case VK_UP:
        if (n > 0)
            MoveCurrent(m_current <= 0 ? n - 1 : m_current - 1);
        break;
    case VK_DOWN:
        if (n > 0)
            MoveCurrent(!haveCurrent || m_current == n - 1 ? 0 : m_current + 1);
        break;
    case VK_RIGHT:
        if (!haveCurrent)
            break;
        if (m_data->items[m_current].style & CYolWMUI_MenuData::ESubMenu)
            Choose(m_current, true);
        else if (m_data->ColumnOf(m_current) == m_data->columns - 1)
            MoveCurrent(m_current == n - 1 ? 0 : n - 1);
        else
            MoveCurrent(std::min(m_current + rows, n - 1));
        break;
    default:
        break;
    }
}

void CYolWMUI_Menu::OnKeyUp(int key)
{
    // The soft key that opened the menu comes up here without having gone
    // down here: released at once, it leaves the menu open. Any closing key
    // pressed while the menu is open closes it, however soon.
    const unsigned k = static_cast<unsigned>(key);
    const bool pressedHere = k < m_pressedHere.size() && m_pressedHere.test(k);
    if (IsClosingKey(k) && (pressedHere || Now() - m_creationTick > kTapMs))
        Close(false);
}

bool CYolWMUI_Menu::IsInside(POINT point) const
{
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    return PtInRect(&client, point);
}

int CYolWMUI_Menu::HitTest(POINT point) const
{
    const SIZE cell = m_data->itemSize;
    for (int i = 0; i < m_data->Count(); ++i) {
        const CYolWMUI_MenuData::TItem& item = m_data->items[i];
        const RECT r{item.x + m_scroll, item.y, item.x + m_scroll + cell.cx, item.y + cell.cy};
        if (PtInRect(&r, point))
            return i;
    }
    return -1;
}

void CYolWMUI_Menu::ForwardTap(POINT point)
{
    if (!m_forwardTaps || m_owner == nullptr)
        return;
    ClientToScreen(m_hWnd, &point);
    ScreenToClient(m_owner, &point);
    PostMessage(m_owner, WM_LBUTTONUP, kForwardedTap, MAKELPARAM(point.x, point.y));
}

void CYolWMUI_Menu::OnLButtonDown(int, POINT point)
{
    if (!IsInside(point)) {
        ForwardTap(point);
        Close(false);
        return;
    }
    m_current = HitTest(point);
    m_penDown = true;
    m_penDownTick = Now();
    m_penDownX = point.x;
    m_lastPenX = point.x;
    Redraw(EPaintFull);
}

void CYolWMUI_Menu::OnMouseMove(int, POINT point)
{
    if (m_lastPenX == -1)
        return;
    ScrollBy(point.x - m_lastPenX);
    m_lastPenX = point.x;
    const int hit = HitTest(point);
    if (hit >= 0)
        m_current = hit;
    Redraw(EPaintFull);
}

void CYolWMUI_Menu::OnLButtonUp(int keys, POINT point)
{
    const bool forwarded = (static_cast<WPARAM>(keys) & kForwardedTap) != 0;
    // The pen that went down before the menu opened (the long press that
    // asked for it) comes up here: lifted over an entry the menu now shows
    // under it, it chooses nothing.
    if (!m_penDown && !forwarded)
        return;
    m_penDown = false;
    const bool tap = forwarded ||
                     (Now() - m_penDownTick < kTapMs && std::abs(point.x - m_penDownX) < Platform::ScaleX(10));
    if (!tap && m_lastPenX != -1)
        ScrollBy(point.x - m_lastPenX);
    m_penDownTick = 0;
    m_penDownX = -1;
    m_lastPenX = -1;
    if (!tap) {
        Redraw(EPaintFull);
        return;
    }
    if (!IsInside(point)) {
        ForwardTap(point);
        Close(false);
        return;
    }
    const int hit = HitTest(point);
    if (hit >= 0)
        Choose(hit, false);
}

void CYolWMUI_Menu::ScrollBy(int dx)
{
    const int spare = m_data->menuSize.cx - GetClientWidth();
    if (spare <= 0)
        return;
    m_scroll = std::clamp(m_scroll + dx, -spare, 0);
}

void CYolWMUI_Menu::KeepCurrentColumnVisible()
{
    const int clientWidth = GetClientWidth();
    const int spare = m_data->menuSize.cx - clientWidth;
    if (spare <= 0 || m_current < 0)
        return;
    const int visible = clientWidth - 2 * m_data->gapX;
    const int w = m_data->itemSize.cx;
    const int x = m_data->ColumnOf(m_current) * (w + m_data->gapX);
    const int centred = (visible - w) / 2;
    // Centred, unless too few columns follow to fill the rest: then the last
    // column ends at the right edge.
    m_scroll = x < centred ? 0 : std::clamp(centred - x, -spare, 0);
}

int CYolWMUI_Menu::OnMessage(unsigned int msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ACTIVATE:
        if (m_fullScreen)
            SHFullScreen(m_hWnd, LOWORD(wParam) != WA_INACTIVE ? kFullScreenOn : kFullScreenOff);
        // Left running behind the window that came forward, the menu would
        // come back in front when that one goes, without the pen.
        if (LOWORD(wParam) == WA_INACTIVE && !m_subMenuOpen)
            Dismiss();
        break;
    case WM_CAPTURECHANGED:
        // Without the pen a tap outside would reach the window under it.
        if (!m_subMenuOpen && reinterpret_cast<HWND>(lParam) != m_hWnd)
            Dismiss();
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SETTINGCHANGE_RESET)
            Dismiss();
        break;
    default:
        break;
    }
    return 1;
}

} // namespace UI
