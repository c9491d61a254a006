// The control socket's commands of the contact list under the pen and the
// wheel, and of the pop-up menu that opens:
//
//   row-place N TEXT        where the Nth (1: the first) row of the shown
//                           list that shows TEXT (the rest of the line, as
//                           "rows" reads it) is on the screen: its cell (a
//                           contact in a line of several, its share of the
//                           width); OK only when it shows whole where the
//                           list shows, above the status bar
//                           -> OK LEFT TOP RIGHT BOTTOM | ERR part LEFT TOP
//                           RIGHT BOTTOM | ERR out LEFT TOP RIGHT BOTTOM
//                           (scrolled out of sight) | ERR none
//   tap X Y                 the pen taps the screen's point (X, Y)
//                                                      -> OK once queued
//   hold X Y                the pen held still at the point until a menu
//                           opens there, then lifted   -> OK once queued
//   wheel X Y NOTCHES       the mouse wheel turned over the point (X, Y) by
//                           NOTCHES notches, towards the user (down the
//                           list) when positive, away when negative
//                                                      -> OK once queued
//   menu                    the pop-up menu in front: its title (empty when
//                           it has none) and its entries' captions
//                           -> OK TITLE | ENTRY | ENTRY... | ERR none
//
// They run on the listener's thread; the list and the menu are read on the
// UI thread.

#include "CYolWMApp.h"
#include "CYolWMCL_Ctrl.h"
#include "CYolWMUI_Menu.h"
#include "CYol_CLRootItem.h"
#include "ListRowText.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowInput.h"

#include <algorithm>
#include <istream>
#include <string>

namespace UI {

namespace {

// The nth shown row below `item` whose text is `text`, counting down from
// n; rows of closed parents and hidden rows do not show.
CL::CYol_CLItem* NthShownRow(CL::CYol_CLItem* item, const CYolString& text, int& n) {
    if (!item->IsExpanded())
        return nullptr;
    for (CL::CYol_CLItem* child = item->FirstChild(); child != nullptr; child = child->next) {
        if (!child->IsVisible())
            continue;
        if (ListRowText(*child) == text && --n == 0)
            return child;
        if (CL::CYol_CLItem* found = NthShownRow(child, text, n))
            return found;
    }
    return nullptr;
}

// "OK " when the row shows whole in the area, else why not.
const char* HowItShows(const RECT& row, const RECT& area) {
    RECT common{};
    if (!IntersectRect(&common, &row, &area))
        return "ERR out ";
    const bool whole = common.left == row.left && common.top == row.top && common.right == row.right &&
                       common.bottom == row.bottom;
    return whole ? "OK " : "ERR part ";
}

}  // namespace

std::optional<std::string> CYolWMApp::OnListCommand(const std::string& command, std::istream& words) {
    if (command == "row-place") {
        int n = 0;
        std::string text;
        words >> n;
        std::getline(words >> std::ws, text);
        std::string answer = "ERR none";
        if (n < 1 || text.empty() || !views)
            return answer;
        RunOnUiAndWait([&] {
            if (!clCtrl || clCtrl->GetWindow() == nullptr || clCtrl->Root() == nullptr)
                return;
            HWND list = clCtrl->GetWindow();
            RECT place{};
            {
                auto held = views->Lock();
                CL::CYol_CLItem* row = NthShownRow(clCtrl->Root(), CYolString::FromUtf8(text), n);
                if (row == nullptr)
                    return;
                place = clCtrl->RowRect(*row);
            }
            // Where the list shows: its client area, never under the status bar.
            RECT area{};
            GetClientRect(list, &area);
            for (RECT* onScreen : {&place, &area}) {
                POINT corners[2] = {{onScreen->left, onScreen->top}, {onScreen->right, onScreen->bottom}};
                ClientToScreen(list, &corners[0]);
                ClientToScreen(list, &corners[1]);
                *onScreen = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            }
            RECT bar{};
            if (statusBar && GetWindowRect(statusBar->Handle(), &bar))
                area.bottom = std::min(area.bottom, bar.top);
            answer = HowItShows(place, area) + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
                     std::to_string(place.right) + " " + std::to_string(place.bottom);
        });
        return answer;
    }
    if (command == "tap" || command == "hold" || command == "wheel") {
        POINT at{-1, -1};
        int notches = 0;
        words >> at.x >> at.y;
        if (command == "wheel")
            words >> notches;
        if (words.fail() || at.x < 0 || at.y < 0)
            return std::string("ERR no point");
        if (command == "tap")
            Platform::InjectTap(at);
        else if (command == "hold")
            Platform::InjectPress(at, Platform::TapAndHoldLongDelay + 1);
        else
            Platform::InjectWheel(at, -notches * WHEEL_DELTA);
        return std::string("OK");
    }
    if (command == "menu") {
        CYolString title;
        CYolArray<CYolString> entries;
        bool shown = false;
        RunOnUiAndWait([&] { shown = CYolWMUI_Menu::Read(FrontDialog(), title, entries); });
        if (!shown)
            return std::string("ERR none");
        std::string answer = "OK " + title.ToUtf8();
        for (const CYolString& entry : entries)
            answer += " | " + entry.ToUtf8();
        return answer;
    }
    return std::nullopt;
}

}  // namespace UI
