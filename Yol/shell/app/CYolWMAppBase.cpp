/*
 * Runs the program's main window from start to quit. InitInstance turns a scheduled wake-up start
 * away, claims the single instance, registers the class and creates the window. The window's
 * WM_CREATE reaches OnWmCreate through WndProc, which stores the object in the window's user data;
 * OnWmCreate builds the menu bar and asks for power notifications. RunMessageLoop then pumps
 * messages, reading power notifications as it goes, while Dispatch hands each message to a virtual
 * hook of the derived application. A later start's "raise" arrives on the listener's thread and is
 * only posted, so that BringForward runs on the UI thread.
 */
#include "CYolWMAppBase.h"

#include "Backends/Backend.h"
#include "Controls/Control.h"
#include "Drawing/Gdi.h"
#include "Shell/Power.h"
#include "Shell/ShellMenuBar.h"
#include "Shell/ShellScreen.h"
#include "Shell/SingleInstance.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Messages.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"

#include <cstdio>

namespace UI {

namespace {

inline constexpr char16_t kWakeUpEvent[] = u"YOL-PDA-WAKEUP";

// Splits a packed value into 16-bit halves: a WM_SIZE lParam of 0x01E000F0 gives low 240 (width)
// and high 480 (height).
int LowWord(WPARAM value) { return static_cast<int>(value & 0xFFFF); }
int HighWord(WPARAM value) { return static_cast<int>((value >> 16) & 0xFFFF); }

}  // namespace

CYolWMAppBase::CYolWMAppBase(TYolWMStartRecord* startRecord) : start(startRecord) {}

// The listener stops first, so that no later start's command is answered while the object is torn
// down; the class is unregistered only if this object registered it.
CYolWMAppBase::~CYolWMAppBase() {
    StopInstanceListener();
    if (classRegistered)
        UnregisterClass(start->className, start->instance);
}

// Runs on the listener's thread, so it posts instead of touching the window. It answers "OK" even
// before the window exists, when nothing is posted.
std::string CYolWMAppBase::OnInstanceCommand(const std::string& line) {
    if (line != "raise")
        return "ERR unknown command";
    HWND main = window;
    if (main != nullptr)
        PostMessage(main, kMsgBringForward, 0, 0);
    return "OK";
}

void CYolWMAppBase::StopInstanceListener() { instance.reset(); }

void CYolWMAppBase::BringForward() {
    if (window == nullptr)
        return;
    // A dialog in front (one the splash owns too) stays there with the keys:
    // the main window must not come up over the question it waits for.
    const HWND front = GetActiveWindow();
    // Gives the foreground to a visible active window (a dialog waiting for an answer) if there is
    // one, otherwise to the main window.
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(front != nullptr && IsWindowVisible(front) ? front : window);
    Platform::CurrentBackend().BringToFront();
}

void CYolWMAppBase::WaitForWakeUp() {
    // The device is held in unattended mode only for the wait. If the event cannot be created, the
    // wait is skipped.
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 1);
    if (auto wakeUp = Platform::NamedEvent::Create(kWakeUpEvent))
        wakeUp->Wait(kWakeUpWaitMs);
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 0);
}

bool CYolWMAppBase::ClaimSingleInstance() {
    // Within one process the window itself tells; between processes the
    // data folder's socket does.
    if (HWND other = FindWindow(start->className, start->title)) {
        SetForegroundWindow(other);
        return false;
    }
    // An empty key means no socket at all, and the start goes on as the only copy.
    if (start->instanceKey.empty())
        return true;
    instance = std::make_unique<Platform::SingleInstance>(start->instanceKey);
    Platform::SingleInstance::Result result =
        instance->Acquire([this](const std::string& line) { return OnInstanceCommand(line); });
    // The other copy holds the socket. This start drops its own handle and asks that copy to raise
    // itself, waiting at most the read timeout; only a reply of exactly "OK" counts as raised.
    if (result == Platform::SingleInstance::Result::Running) {
        instance.reset();
        const bool raised =
            Platform::SingleInstance::Ask(start->instanceKey, "raise", Platform::SingleInstance::kReadTimeoutMs) ==
            "OK";
        TellAlreadyRunning(raised);
        return false;
    }
    // Without a private runtime folder the program still runs, alone as far
    // as it can tell.
    if (result == Platform::SingleInstance::Result::Failed)
        instance.reset();
    return true;
}

// A start that ends at once says why on its standard error, for the user
// who started it from a terminal; one line, naming the folder as the
// program's data folder, which is what tells one running copy from another.
void CYolWMAppBase::TellAlreadyRunning(bool raised) const {
    std::string folder = start->instanceKey;
    // Drops one trailing slash unless the folder is the root: "/data/yol/" prints as "/data/yol",
    // while "/" stays "/".
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (raised)
        std::fprintf(stderr, "yol: Yol is already running for the data folder %s; its window was brought forward\n",
                     folder.c_str());
    else
        std::fprintf(stderr,
                     "yol: Yol is already running for the data folder %s, but it did not answer, so its window was "
                     "not brought forward\n",
                     folder.c_str());
}

bool CYolWMAppBase::InitInstance(const CYolString& commandLine) {
    // A command line containing AppRunAtTime only waits for the wake-up signal and then ends the
    // program.
    if (commandLine.Find(0, CYolString(u"AppRunAtTime")) >= 0) {
        WaitForWakeUp();
        return false;
    }
    INITCOMMONCONTROLSEX controls;
    controls.dwICC = ICC_TREEVIEW_CLASSES | ICC_DATE_CLASSES;
    if (!InitCommonControlsEx(&controls))
        return false;
    if (!ClaimSingleInstance())
        return false;

    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &CYolWMAppBase::WndProc;
    wc.hInstance = start->instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = start->className;
    if (RegisterClass(&wc) == 0)
        return false;
    // Set only after registration succeeds, so that the destructor unregisters exactly what was
    // registered.
    classRegistered = true;
    RegisterMenuBarResource(start->instance, kMainMenuBarId, {{kLeftSoftKey, u""}, {kRightSoftKey, u""}});

    // `this` travels as the creation parameter. WM_CREATE, and with it OnWmCreate, runs inside
    // this call, so window and menuBar are already set when it returns.
    if (CreateWindowEx(0, start->className, start->title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, nullptr, nullptr, start->instance, this) == nullptr)
        return false;
    // The window is shortened by the menu bar's height: a window 320 high with a bar 26 high
    // becomes 294, with its top left unchanged.
    if (menuBar != nullptr) {
        RECT bar{};
        RECT own{};
        GetWindowRect(menuBar, &bar);
        GetWindowRect(window, &own);
        SetWindowPos(window, nullptr, own.left, own.top, own.right - own.left,
                     own.bottom - own.top - (bar.bottom - bar.top), SWP_NOZORDER | SWP_NOREDRAW);
    }
    OnCreate();
    ShowWindow(window, start->showCommand);
    return true;
}

int CYolWMAppBase::RunMessageLoop() {
    HWND main = window;
    MSG msg;
    int got = 0;
    // GetMessage answers 0 for WM_QUIT and -1 on error; either one ends the loop.
    while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0) {
        // One notification per window message, as the device delivers them.
        if (std::optional<std::u16string> state = Platform::ReadPowerNotification(main))
            OnPowerState(CYolString(state->c_str()));
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    Platform::StopPowerNotifications(main);
    // WM_QUIT's code comes from wParam; a failed GetMessage ends the program with 1.
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
}

void CYolWMAppBase::OnWmCreate(HWND hwnd) {
    window = hwnd;
    // From the window's birth, so that no notification between start-up and
    // the loop is lost; the loop reads them.
    Platform::RequestPowerNotifications(hwnd);
    activation = SHACTIVATEINFO{};
    SHMENUBARINFO info;
    info.hwndParent = hwnd;
    info.dwFlags = SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
    info.nToolBarId = kMainMenuBarId;
    info.hInstRes = start->instance;
    if (SHCreateMenuBar(&info)) {
        menuBar = info.hwndMB;
        SHEnableSoftkey(menuBar, 0, true, false);
        SHEnableSoftkey(menuBar, 1, true, false);
        Platform::SetMenuBarButtonText(menuBar, kLeftSoftKey, u"");
        Platform::SetMenuBarButtonText(menuBar, kRightSoftKey, u"");
    }
    OnCreated();
}

LRESULT CYolWMAppBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto* app = static_cast<CYolWMAppBase*>(create->lpCreateParams);
        // Messages that arrive before WM_CREATE find no pointer in the user data and go to
        // DefWindowProc below.
        SetWindowLong(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(app));
        app->OnWmCreate(hwnd);
        return 0;
    }
    auto* app = reinterpret_cast<CYolWMAppBase*>(GetWindowLong(hwnd, GWL_USERDATA));
    if (app == nullptr)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return app->Dispatch(msg, wParam, lParam);
}

LRESULT CYolWMAppBase::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window;
    switch (msg) {
        // OnDestroyed runs while `window` still holds the handle. It is cleared only after that,
        // and then the quit message ends RunMessageLoop.
        case WM_DESTROY:
            Platform::StopPowerNotifications(hwnd);
            if (menuBar != nullptr)
                DestroyWindow(menuBar);
            menuBar = nullptr;
            OnDestroyed();
            window = nullptr;
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            OnSize(LowWord(static_cast<WPARAM>(lParam)), HighWord(static_cast<WPARAM>(lParam)));
            break;
        case WM_ACTIVATE:
            SHHandleWMActivate(hwnd, wParam, lParam, &activation, 0);
            OnActivate(wParam, lParam);
            break;
        case WM_SETFOCUS:
            OnSetFocus();
            break;
        case WM_CLOSE:
            OnClose();
            break;
        case WM_SETTINGCHANGE:
            SHHandleWMSettingChange(hwnd, wParam, lParam, &activation);
            // The shell helper sees every setting change, but the derived hook hears only about
            // input panel changes and resets.
            if (wParam == SPI_SETSIPINFO || wParam == SETTINGCHANGE_RESET)
                OnSettingChange(wParam, lParam);
            break;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            // The menu bar is shown again whenever the window is placed at the top of the z-order.
            if (pos != nullptr && (pos->flags & SWP_NOZORDER) == 0 && pos->hwndInsertAfter == nullptr &&
                menuBar != nullptr)
                ShowWindow(menuBar, SW_SHOW);
            break;
        }
        case WM_COMMAND:
            OnCommand(LowWord(wParam), HighWord(wParam), reinterpret_cast<HWND>(lParam));
            break;
        case kMsgBringForward:
            BringForward();
            return 0;
        default:
            // A nonzero answer, the base class default, lets the message fall through to
            // DefWindowProc.
            if (OnMessage(msg, wParam, lParam) == 0)
                return 0;
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace UI
