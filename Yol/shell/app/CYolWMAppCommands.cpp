// What a later start of the program may ask of the running one, one line
// each, through the single-instance socket (private to the user):
//
//   raise                   the window comes forward           -> OK
//   state                   -> OK running | OK starting
//   wait-ready [MS]         returns once start-up is done and the contact
//                           list is shown (at most MS ms)       -> OK | ERR timeout
//   wait-online LOGIN [MS]  returns once the contact list shows a contact
//                           of that login online (at most MS ms, 60000 by
//                           default)                            -> OK | ERR timeout
//   rows [meta [ROWS]]      the grouped view's rows, as "kind:text" joined
//                           by " | " (kind c: an online contact, o: an
//                           offline one, -: anything else, a contact's
//                           kind followed by * while its row holds unread
//                           messages; text: what the row shows, the account's login, the group's
//                           caption, the contact's name); with meta, the
//                           rows of the view by meta groups, where a
//                           meta-contact is one row (with ROWS, OK only
//                           when they are that)       -> OK ... | ERR ...
//   account-rows LOGIN [ROWS]  the account's heading and the rows under it
//                           in the view by account, as "rows" writes them
//                           (with ROWS, OK only when they are that)
//                                 -> OK ROWS | ERR ROWS | ERR unknown account
//   selected [ROW|!ROW]     the contact list's chosen row, as "rows" writes
//                           a row (with ROW, OK only when it is that row;
//                           with !ROW, only when it is another one)
//                                  -> OK KIND:TEXT | ERR KIND:TEXT | ERR none
//   screenshot PATH         the screen as the user sees it (every window,
//                           dialogs and the soft-key bar included) as a PNG
//                           file                                -> OK | ERR ...
//   dialog [TITLE]          the window in front when it is neither the main
//                           window nor the splash (and has that title, when
//                           one is given): -> OK its title | ERR none
//   dialog-screenshot PATH  that window alone as it draws itself, as a PNG
//                           file                      -> OK LEFT TOP (its place
//                           on the screen) | ERR none
//   key NAME                presses and releases a key, as the user does, for
//                           the window in front: softkey1 and softkey2 (the
//                           left and the right soft key, F1 and F2), tray (F5,
//                           the notification area's key), enter, escape, up,
//                           down, left, right, back (Backspace), tab, space,
//                           end                -> OK once queued | ERR unknown key
//   input TEXT              types TEXT (the rest of the line) into the
//                           control that has the keys, character by
//                           character as from the keyboard
//                                               -> OK once queued | ERR no text
//   focus                   where the keys go: -> OK dialog (into the window
//                           "dialog" answers) | OK main | OK other | ERR none
//   control [WHAT]          the control that has the keys: its class and its
//                           text, if any (never a password field's), as
//                           "CLASS TEXT" (when WHAT is given, only if it is that)
//                                                     -> OK CLASS TEXT | ERR none
//   in-view [ID]            whether the control that has the keys (when ID
//                           is given, only if its id is that) shows whole:
//                           within the screen and within the client area of
//                           every window it lies in
//                                 -> OK ID | ERR out of view ID | ERR none
//   scrolled ID             how far the page holding the control of that id
//                           in the window in front is scrolled down, in
//                           pixels (0: at its top, or a page that does not
//                           scroll)                    -> OK PIXELS | ERR none
//   tap-control ID          taps the middle of the control of that id in the
//                           window in front, as the stylus does
//                                                -> OK once queued | ERR none
//   item-place ID N         where item N (0 the first) of the list of that id
//                           in the window in front shows on the screen (the
//                           part within the list's width)
//                                 -> OK LEFT TOP RIGHT BOTTOM | ERR none
//   turn                    the screen turns between portrait and
//                           landscape, as the F4 key turns it   -> OK WIDTH HEIGHT
//   softkeys [main|other|bubble[: LEFT | RIGHT]]  the soft-key bar that
//                           shows and the keys press (when it is that one,
//                           if one is named, with those captions, if given):
//                           -> OK main|other|bubble: LEFT | RIGHT (their
//                           captions; main when the bar is the contact
//                           list's, bubble a notification's once it takes
//                           the keys) | ERR none |
//                           ERR the bar and captions it shows instead
//   notification [TEXT]     the text of the notification bubble that shows
//                           (the body as the bubble shows it, lines joined by
//                           " "); with TEXT, only when it is that
//                                           -> OK TEXT | ERR TEXT | ERR none
//   tray [N] [WHAT]         the notification area's items, left to right, as
//                           "kind:text" joined by " | " (kind n: a
//                           notification, text its title, n* while its bubble
//                           shows; i: an icon, text its tip); with WHAT, only
//                           when an item's "kind:text" begins with WHAT; with
//                           N, only when N items do (N items in all without
//                           WHAT)                     -> OK ... | ERR none
//   tray-tap N              taps item N of the notification area (0 the first,
//                           in the order "tray" lists them) where it shows,
//                           as the stylus does     -> OK once queued | ERR none
//   attempted LOGIN [AFTER] the unix time (seconds) of the last connection
//                           attempt of the account of that login, once it
//                           is later than AFTER     -> OK SECONDS | ERR none
//                           (no attempt after AFTER) | ERR unknown account
//   unread-saved            every change to the unread messages is in
//                           their file (a kill loses none of them)
//                                                    -> OK | ERR pending
//   warnings                every text the accounts had shown since the
//                           start (a proxy's, once for all, among them), as
//                           the bubble said it (lines joined by " "):
//                           -> OK COUNT[ | TEXT]...
//   close                   the program ends as by "Quit"       -> OK
//   toggle offline|mode|sound   the main menu's choice that shows or hides
//                           offline contacts, switches the list's mode or
//                           the sound, made as by the user; answered once
//                           it is made                    -> OK | ERR ...
//   set-status, status, status-bar   the status menus and cells
//                           (CYolWMAppStatusCommands.cpp)
//   row-place, tap, hold, wheel, menu   the list's rows where they show,
//                           the pen and the wheel at a point, the pop-up
//                           menu in front (CYolWMAppListCommands.cpp)
//   wait MS COMMAND...      asks COMMAND again at every change the
//                           program sees, and a few times a second, until it
//                           answers OK (at most MS ms)    -> its answer | ERR timeout
//
// Any other line goes to the file-transfers window and the message windows,
// which answer their own commands (the program's list them).
//
// The answers run on the listener's thread; what touches a window is done
// on the UI thread and waited for.

#include "AppServices.h"
#include "Backends/Backend.h"
#include "CUnreadMessages.h"
#include "CYolWMApp.h"
#include "CYolWMCL_Ctrl.h"
#include "CYol_CLItemKinds.h"
#include "CYol_CLRootItem.h"
#include "CYolTime.h"
#include "Controls/Control.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlListView.h"
#include "Controls/ControlScrollBar.h"
#include "MainMenuCommands.h"
#include "UiHelpers.h"
#include "Drawing/GdiSurface.h"
#include "ListRowText.h"
#include "Shell/NotificationArea.h"
#include "Shell/ShellMenuBar.h"
#include "Shell/ShellNotification.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Messages.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowInput.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <utility>

namespace UI {

namespace {

constexpr int kDefaultWaitMs = 60000;
constexpr int kLongestWaitMs = 600000;
constexpr std::chrono::milliseconds kLookAgain{200};

// The main menu's toggles by the name "toggle" takes.
constexpr std::pair<const char*, int> kToggles[] = {
    {"offline", MainMenuCmd::ToggleOffline}, {"mode", MainMenuCmd::ToggleMode}, {"sound", MainMenuCmd::ToggleSound}};

// The keys "key" presses, by the names it takes.
constexpr std::pair<const char*, unsigned> kKeys[] = {
    {"softkey1", VK_F1}, {"softkey2", VK_F2}, {"tray", VK_F5},      {"enter", VK_RETURN}, {"escape", VK_ESCAPE},
    {"up", VK_UP},       {"down", VK_DOWN},   {"left", VK_LEFT},   {"right", VK_RIGHT},  {"back", VK_BACK},
    {"tab", VK_TAB},     {"space", VK_SPACE}, {"end", VK_END}};

// The first contact row below `item` that is online and of that login.
bool FindOnline(CL::CYol_CLItem* item, CL::CContactList& model, const CYolString& login) {
    for (CL::CYol_CLItem* child = item->FirstChild(); child != nullptr; child = child->next) {
        if (auto* contact = dynamic_cast<CL::CYol_CLContactItem*>(child)) {
            CYolString own;
            if (contact->IsOnline() && model.GetItemString(contact->modelId, CYolString(u"SrvLogName"), own) &&
                own == login)
                return true;
        }
        if (FindOnline(child, model, login))
            return true;
    }
    return false;
}

// A picture is taken of what the user sees: the windows waiting to be
// painted (a dialog just opened) paint first. Bounded, for a window that
// asks to be painted again each time it is.
void PaintPending() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessage(&msg);
}

// The notification area's item as "tray" reads it.
std::string TrayItemText(const Platform::TrayItem& item) {
    const char* kind = item.notification ? (item.bubble ? "n*:" : "n:") : "i:";
    return kind + CYolString(item.text.c_str()).ToUtf8();
}

// The control of that id that shows anywhere below `window` (on the shown
// page of a tabbed dialog too); null when none shows.
HWND ShownControl(HWND window, int id) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        if (GetDlgCtrlID(child) == id)
            return child;
        if (HWND deeper = ShownControl(child, id))
            return deeper;
    }
    return nullptr;
}

// A row's kind as "rows" writes it: - for a heading, c or o for an online
// or offline contact, followed by * while the contact has unread messages.
std::string RowKind(const CL::CYol_CLItem& row) {
    auto* contact = dynamic_cast<const CL::CYol_CLContactItem*>(&row);
    if (contact == nullptr)
        return "-";
    return std::string(contact->IsOnline() ? "c" : "o") + (contact->pending.Count() > 0 ? "*" : "");
}

void DescribeRows(CL::CYol_CLItem* item, std::string& out) {
    for (CL::CYol_CLItem* child = item->FirstChild(); child != nullptr; child = child->next) {
        out += " | " + RowKind(*child) + ":" + ListRowText(*child).ToUtf8();
        DescribeRows(child, out);
    }
}

}  // namespace

void CYolWMApp::NotifyCommandWaiters() {
    {
        std::lock_guard<std::mutex> hold(commandLock);
        ++changes;
    }
    commandWake.notify_all();
}

void CYolWMApp::ReleaseCommandWaiters() {
    {
        std::lock_guard<std::mutex> hold(commandLock);
        commandsReleased = true;
        uiJobs.clear();
    }
    commandWake.notify_all();
}

HWND CYolWMApp::FrontDialog() const {
    HWND active = GetActiveWindow();
    HWND splash = ports.splashTray != nullptr ? ports.splashTray->SplashWindow() : nullptr;
    return active != nullptr && active != GetWindow() && active != splash ? active : nullptr;
}

bool CYolWMApp::ContactShownOnline(const CYolString& login) {
    CL::CContactList* model = ModelOf(services);
    if (model == nullptr || !views)
        return false;
    auto held = views->Lock();
    return FindOnline(views->grouped, *model, login);
}

std::optional<unsigned int> CYolWMApp::AccountNamed(const std::string& name) {
    if (name == "global")
        return 0u;
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    const int count = manager != nullptr ? manager->GetAccountCount() : 0;
    for (int i = 0; i < count; ++i) {
        const unsigned int account = manager->GetAccountId(static_cast<unsigned int>(i));
        CYolString login;
        manager->GetAccountLogin(login, account, false);
        if (login.ToUtf8() == name)
            return account;
    }
    return std::nullopt;
}

// Runs `job` on the UI thread and waits for it; false when there is no
// window yet (the socket listens before it is made) or it went first.
bool CYolWMApp::RunOnUiAndWait(std::function<void()> job) { return RunAndWait(&CYolWMApp::OnUi, std::move(job)); }

bool CYolWMApp::RunOnViewsAndWait(std::function<void()> job) {
    return RunAndWait(&CYolWMApp::OnViews, std::move(job));
}

bool CYolWMApp::RunAndWait(bool (CYolWMApp::*queue)(std::function<void()>), std::function<void()> job) {
    auto done = std::make_shared<bool>(false);
    const bool queued = (this->*queue)([this, job = std::move(job), done] {
        job();
        {
            std::lock_guard<std::mutex> hold(commandLock);
            *done = true;
        }
        commandWake.notify_all();
    });
    if (!queued)
        return false;
    std::unique_lock<std::mutex> hold(commandLock);
    commandWake.wait(hold, [&] { return *done || commandsReleased; });
    return *done;
}

std::string CYolWMApp::WaitForAnswer(const std::string& asked, int ms) {
    if (asked.empty() || asked.rfind("wait ", 0) == 0)
        return "ERR nothing to wait for";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> hold(commandLock);
    for (;;) {
        unsigned long long seen = changes;
        hold.unlock();
        std::string answer = OnInstanceCommand(asked);
        hold.lock();
        if (answer.rfind("OK", 0) == 0)
            return answer;
        // Some states change without an event the program hears (a
        // notification bubble going, the soft keys passing to another
        // window): those are looked at again a few times a second.
        const auto next = std::min(deadline, std::chrono::steady_clock::now() + kLookAgain);
        commandWake.wait_until(hold, next, [&] { return changes != seen || commandsReleased; });
        if (commandsReleased)
            return "ERR closing";
        if (std::chrono::steady_clock::now() >= deadline && changes == seen)
            return "ERR timeout";
    }
}

std::string CYolWMApp::OnInstanceCommand(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "raise")
        return CYolWMAppBase::OnInstanceCommand(line);
    if (command == "state")
        return running.load() ? "OK running" : "OK starting";
    if (command == "wait-ready") {
        int ms = kDefaultWaitMs;
        words >> ms;
        ms = std::clamp(ms, 0, kLongestWaitMs);
        std::unique_lock<std::mutex> hold(commandLock);
        if (!commandWake.wait_for(hold, std::chrono::milliseconds(ms),
                                  [&] { return running.load() || commandsReleased; }))
            return "ERR timeout";
        return running.load() ? "OK" : "ERR closing";
    }
    if (command == "rows") {
        std::string which, wanted;
        words >> which;
        if (!which.empty() && which != "meta")
            return "ERR unknown view";
        std::getline(words >> std::ws, wanted);
        // The answer holds every change handed to the views before it.
        std::string rows;
        if (views)
            RunOnViewsAndWait([&] {
                auto held = views->Lock();
                DescribeRows(which == "meta" ? static_cast<CL::CYol_CLItem*>(views->groupedMeta) : views->grouped,
                             rows);
            });
        // Each row comes with its " | " before it.
        return (wanted.empty() || rows.compare(std::min<size_t>(rows.size(), 3), std::string::npos, wanted) == 0
                    ? "OK"
                    : "ERR") +
               rows;
    }
    if (command == "account-rows") {
        std::string login, wanted;
        words >> login;
        std::getline(words >> std::ws, wanted);
        std::string rows;
        if (views)
            RunOnViewsAndWait([&] {
                auto held = views->Lock();
                for (CL::CYol_CLItem* row = views->grouped->FirstChild(); row != nullptr; row = row->next) {
                    auto* account = dynamic_cast<CL::CYol_CLAccountItem*>(row);
                    if (account != nullptr && account->login.ToUtf8() == login) {
                        rows = "-:" + login;
                        DescribeRows(row, rows);
                        return;
                    }
                }
            });
        if (rows.empty())
            return "ERR unknown account";
        return (wanted.empty() || wanted == rows ? "OK " : "ERR ") + rows;
    }
    if (command == "selected") {
        std::string wanted, row;
        std::getline(words >> std::ws, wanted);
        if (views && clCtrl)
            RunOnViewsAndWait([&] {
                auto held = views->Lock();
                if (const CL::CYol_CLItem* chosen = clCtrl->Selected())
                    row = RowKind(*chosen) + ":" + ListRowText(*chosen).ToUtf8();
            });
        if (row.empty())
            return "ERR none";
        const bool other = !wanted.empty() && wanted[0] == '!';
        const bool matches = wanted.empty() || (other ? row != wanted.substr(1) : row == wanted);
        return (matches ? "OK " : "ERR ") + row;
    }
    if (command == "notification") {
        std::string wanted;
        std::getline(words >> std::ws, wanted);
        std::string text;
        bool shown = false;
        RunOnUiAndWait([&] {
            for (const Platform::ShellNotification& n : Platform::GetShellNotifications())
                if (n.bubble) {
                    shown = true;
                    text = CYolString(Platform::HtmlToText(n.html).c_str()).ToUtf8();
                }
        });
        if (!shown)
            return "ERR none";
        for (char& c : text)
            if (c == '\r' || c == '\n')
                c = ' ';
        return (wanted.empty() || text == wanted ? "OK " : "ERR ") + text;
    }
    if (command == "tray") {
        std::string wanted;
        std::getline(words >> std::ws, wanted);
        // A count first: an item's text begins with its kind, never a digit.
        int count = -1;
        if (!wanted.empty() && std::isdigit(static_cast<unsigned char>(wanted[0]))) {
            std::istringstream counted(wanted);
            counted >> count;
            std::getline(counted >> std::ws, wanted);
        }
        std::string items;
        int matching = 0;
        RunOnUiAndWait([&] {
            for (const Platform::TrayItem& item : Platform::GetTrayItems()) {
                const std::string text = TrayItemText(item);
                matching += text.rfind(wanted, 0) == 0 ? 1 : 0;
                items += " | " + text;
            }
        });
        const bool found = count >= 0 ? matching == count : wanted.empty() || matching > 0;
        return found ? "OK" + items : "ERR none";
    }
    if (command == "tray-tap") {
        int index = -1;
        words >> index;
        std::vector<Platform::TrayItem> items;
        RunOnUiAndWait([&] { items = Platform::GetTrayItems(); });
        if (index < 0 || index >= static_cast<int>(items.size()))
            return "ERR none";
        const RECT& place = items[static_cast<size_t>(index)].place;
        Platform::InjectTap(POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
        return "OK";
    }
    if (command == "unread-saved") {
        const CL::CUnreadMessages* unread = Unread();
        return unread == nullptr || unread->Written() ? "OK" : "ERR pending";
    }
    if (command == "warnings") {
        std::lock_guard<std::mutex> hold(commandLock);
        std::string answer = "OK " + std::to_string(accountWarnings.size());
        for (std::string text : accountWarnings) {
            std::erase(text, '\r');
            std::replace(text.begin(), text.end(), '\n', ' ');
            answer += " | " + text;
        }
        return answer;
    }
    if (command == "attempted") {
        std::string login;
        unsigned long long after = 0;
        words >> login >> after;
        Protocols::CProtocolsManager* manager = ManagerOf(services);
        const std::optional<unsigned int> account = AccountNamed(login);
        if (manager == nullptr || account.value_or(0) == 0)
            return "ERR unknown account";
        CYolTime last;
        if (manager->GetLogonDate(*account, last) != 0)
            return "ERR none";
        const unsigned long long seconds = last.GetUnixTime();
        return seconds > after ? "OK " + std::to_string(seconds) : "ERR none";
    }
    if (command == "close") {
        Post(WM_CLOSE, 0, 0);
        return "OK";
    }
    if (command == "toggle") {
        std::string which;
        words >> which;
        for (const auto& [name, id] : kToggles)
            if (which == name)
                return RunOnUiAndWait([this, id = id] { OnMainMenuChoice(id); }) ? "OK" : "ERR not made";
        return "ERR unknown toggle";
    }
    if (command == "screenshot") {
        std::string path;
        std::getline(words >> std::ws, path);
        if (path.empty())
            return "ERR no path";
        bool saved = false;
        if (!RunOnUiAndWait(
                [&] {
                    if (clCtrl)
                        clCtrl->FlushRepaint();
                    PaintPending();
                    saved = Platform::SaveSurfacePng(Platform::CurrentBackend().Compose(), path.c_str());
                }) ||
            !saved)
            return "ERR not saved";
        return "OK";
    }
    if (command == "dialog") {
        std::string wanted;
        std::getline(words >> std::ws, wanted);
        std::string title;
        bool front = false;
        if (!RunOnUiAndWait([&] {
                HWND dialog = FrontDialog();
                front = dialog != nullptr;
                char16_t text[256] = {};
                if (front && GetWindowText(dialog, text, 256) > 0)
                    title = CYolString(text).ToUtf8();
            }))
            return "ERR none";
        return front && (wanted.empty() || wanted == title) ? "OK " + title : "ERR none";
    }
    if (command == "dialog-screenshot") {
        std::string path;
        std::getline(words >> std::ws, path);
        if (path.empty())
            return "ERR no path";
        RECT place{};
        bool saved = false;
        if (!RunOnUiAndWait([&] {
                PaintPending();
                HWND dialog = FrontDialog();
                saved = dialog != nullptr && GetWindowRect(dialog, &place) &&
                        Platform::SaveWindowPng(dialog, path.c_str());
            }) ||
            !saved)
            return "ERR none";
        return "OK " + std::to_string(place.left) + " " + std::to_string(place.top);
    }
    if (command == "key") {
        std::string name;
        words >> name;
        for (const auto& [known, vk] : kKeys)
            if (name == known) {
                Platform::InjectKey(vk);
                return "OK";
            }
        return "ERR unknown key";
    }
    if (command == "input") {
        std::string text;
        std::getline(words >> std::ws, text);
        if (text.empty())
            return "ERR no text";
        Platform::InjectText(CYolString::FromUtf8(text).ToU16());
        return "OK";
    }
    if (command == "focus") {
        std::string where;
        RunOnUiAndWait([&] {
            HWND focus = ::GetFocus();
            if (focus == nullptr)
                return;
            HWND top = GetTopLevelWindow(focus);
            where = top == GetWindow() ? "main" : top != nullptr && top == FrontDialog() ? "dialog" : "other";
        });
        return where.empty() ? "ERR none" : "OK " + where;
    }
    if (command == "control") {
        std::string wanted;
        std::getline(words >> std::ws, wanted);
        std::string shown;
        RunOnUiAndWait([&] {
            HWND focus = ::GetFocus();
            if (focus == nullptr)
                return;
            char16_t kind[64] = {};
            GetClassName(focus, kind, 64);
            shown = CYolString(kind).ToUtf8();
            if (CYolString(kind) == CYolString(WC_EDIT) && (GetWindowLong(focus, GWL_STYLE) & ES_PASSWORD))
                return;
            CYolString text;
            GetWindowTextString(focus, text);
            if (!text.IsEmpty())
                shown += " " + text.ToUtf8();
        });
        if (shown.empty() || (!wanted.empty() && wanted != shown))
            return "ERR none";
        return "OK " + shown;
    }
    if (command == "in-view") {
        std::string wanted;
        words >> wanted;
        std::string answer = "ERR none";
        RunOnUiAndWait([&] {
            HWND focus = ::GetFocus();
            const std::string id = focus != nullptr ? std::to_string(GetDlgCtrlID(focus)) : std::string();
            if (focus == nullptr || (!wanted.empty() && wanted != id))
                return;
            RECT shown{};
            GetWindowRect(focus, &shown);
            const Platform::ScreenInfo screen = Platform::GetScreen();
            bool whole = shown.left >= 0 && shown.top >= 0 && shown.right <= screen.width && shown.bottom <= screen.height;
            for (HWND outer = ::GetParent(focus);
                 whole && outer != nullptr && (GetWindowLong(focus, GWL_STYLE) & WS_CHILD);
                 focus = outer, outer = ::GetParent(outer)) {
                RECT client{};
                GetClientRect(outer, &client);
                POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
                ClientToScreen(outer, &corners[0]);
                ClientToScreen(outer, &corners[1]);
                whole = shown.left >= corners[0].x && shown.top >= corners[0].y && shown.right <= corners[1].x &&
                        shown.bottom <= corners[1].y;
            }
            answer = (whole ? "OK " : "ERR out of view ") + id;
        });
        return answer;
    }
    if (command == "scrolled") {
        int id = 0;
        words >> id;
        std::string answer = "ERR none";
        RunOnUiAndWait([&] {
            HWND control = ShownControl(GetActiveWindow(), id);
            if (control == nullptr)
                return;
            int pos = 0;
            for (HWND page = ::GetParent(control); page != nullptr && (GetWindowLong(control, GWL_STYLE) & WS_CHILD);
                 control = page, page = ::GetParent(page))
                if (GetWindowLong(page, GWL_STYLE) & WS_VSCROLL) {
                    pos = GetScrollPos(page, SB_VERT);
                    break;
                }
            answer = "OK " + std::to_string(pos);
        });
        return answer;
    }
    if (command == "tap-control") {
        int id = 0;
        words >> id;
        RECT place{};
        bool shown = false;
        RunOnUiAndWait([&] {
            HWND control = ShownControl(GetActiveWindow(), id);
            shown = control != nullptr && GetWindowRect(control, &place);
        });
        if (!shown)
            return "ERR none";
        Platform::InjectTap(POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
        return "OK";
    }
    if (command == "item-place") {
        int id = 0;
        int item = -1;
        words >> id >> item;
        RECT place{};
        bool shown = false;
        RunOnUiAndWait([&] {
            HWND list = ShownControl(GetActiveWindow(), id);
            RECT client{};
            if (list == nullptr || item < 0 || !ListView_GetItemRect(list, item, &place, LVIR_BOUNDS) ||
                !GetClientRect(list, &client))
                return;
            // The part that shows: columns past the list's width are
            // scrolled out of sight.
            place.left = std::max(place.left, client.left);
            place.right = std::min(place.right, client.right);
            POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
            ClientToScreen(list, &corners[0]);
            ClientToScreen(list, &corners[1]);
            place = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            shown = true;
        });
        if (!shown)
            return "ERR none";
        return "OK " + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
               std::to_string(place.right) + " " + std::to_string(place.bottom);
    }
    if (command == "turn") {
        Platform::ScreenInfo turned;
        if (!RunOnUiAndWait([&] {
                Platform::CurrentBackend().Turn();
                turned = Platform::GetScreen();
            }))
            return "ERR not turned";
        return "OK " + std::to_string(turned.width) + " " + std::to_string(turned.height);
    }
    if (command == "softkeys") {
        // "main" names the bar; "main: Menu | Contact" names it with its captions.
        std::string wanted;
        std::string captions;
        words >> wanted;
        std::getline(words >> std::ws, captions);
        if (!wanted.empty() && wanted.back() == ':')
            wanted.pop_back();
        std::string shown;
        if (!RunOnUiAndWait([&] {
                // A notification bubble takes the soft keys while it shows,
                // from a moment after it came.
                if (Platform::BubbleTakesKeys()) {
                    shown = "bubble:";
                    for (const Platform::ShellNotification& n : Platform::GetShellNotifications())
                        for (int i = 0; n.bubble && i < 2 && !n.keys[i].title.empty(); ++i)
                            shown += (i == 0 ? " " : " | ") + CYolString(n.keys[i].title.c_str()).ToUtf8();
                    return;
                }
                HWND bar = Platform::ShownMenuBar();
                if (bar == nullptr)
                    return;
                shown = Platform::MenuBarOwner(bar) == GetWindow() ? "main:" : "other:";
                for (int i = 0; i < Platform::MenuBarButtonCount(bar); ++i)
                    shown += (i == 0 ? " " : " | ") + CYolString(Platform::MenuBarButtonText(bar, i).c_str()).ToUtf8();
            }) ||
            shown.empty() || (!wanted.empty() && shown.rfind(wanted + ":", 0) != 0) ||
            (!captions.empty() && shown != wanted + ": " + captions))
            return "ERR none";
        if (!captions.empty() && shown != wanted + ": " + captions)
            return "ERR " + shown;
        return "OK " + shown;
    }
    if (command == "wait-online") {
        std::string login;
        int ms = kDefaultWaitMs;
        words >> login >> ms;
        ms = std::clamp(ms, 0, kLongestWaitMs);
        CYolString wanted = CYolString::FromUtf8(login);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock<std::mutex> hold(commandLock);
        for (;;) {
            unsigned long long seen = changes;
            hold.unlock();
            bool online = ContactShownOnline(wanted);
            hold.lock();
            if (online)
                return "OK";
            if (!commandWake.wait_until(hold, deadline, [&] { return changes != seen || commandsReleased; }))
                return "ERR timeout";
            if (commandsReleased)
                return "ERR closing";
        }
    }
    if (std::optional<std::string> answer = OnStatusCommand(command, words))
        return *answer;
    if (std::optional<std::string> answer = OnListCommand(command, words))
        return *answer;
    if (command == "wait") {
        int ms = kDefaultWaitMs;
        words >> ms;
        std::string asked;
        std::getline(words >> std::ws, asked);
        return WaitForAnswer(asked, std::clamp(ms, 0, kLongestWaitMs));
    }
    // Only once the windows are up: before that no job reaches the UI thread
    // and the listener would wait for nothing.
    if (running.load() && uiWindow.load() != nullptr) {
        std::string answer;
        if (RunOnUiAndWait([&] {
                if (ports.fileTransfers != nullptr)
                    answer = ports.fileTransfers->Command(line);
                if (answer.empty() && ports.messageWindows != nullptr)
                    answer = ports.messageWindows->Command(line);
            }) &&
            !answer.empty())
            return answer;
    }
    return "ERR unknown command";
}

}  // namespace UI
