/*
 * Handles input on the history view. Activated links go to a replaceable opener, or to the browser
 * launcher when none is set. Keys the view does not use are passed on to its parent window. The
 * context menu's rows depend on the line under the pointer and on whether text is selected.
 * SetLinkOpener and SetFullScreenMenus set state that every view in the process shares, and it is
 * read again each time a link opens or a menu pops up.
 */
#include "CYolWMMW_HistCtrl.h"

#include "CYolBrowserLauncher.h"
#include "CYolMenuInfo.h"
#include "CYolWMUI_Menu.h"
#include "DialogStrings.h"
#include "SkinImages.h"
#include "WebLinks.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace MW {

namespace {

// Kept in a function-local static so it is built on first use. An empty opener means the browser
// launcher is used.
CYolWMMW_HistCtrl::LinkOpener& Opener()
{
    static CYolWMMW_HistCtrl::LinkOpener opener;
    return opener;
}

bool g_fullScreenMenus = false;

constexpr int kSendAgainText = 319;

struct TMenuRow {
    int caption;
    int image;
    int command;
    bool needsSelection;
};

// Menu rows in the order shown. A row that needs a selection appears only when text is selected;
// the others appear only when the view has a paragraph.
constexpr TMenuRow kMenuRows[] = {
    {143, Skins::SKIN_IMG_CL_COPY, CYolWMMW_HistCtrl::ECopy, true},
    {145, Skins::SKIN_IMG_MW_QUOTE, CYolWMMW_HistCtrl::EQuote, true},
    {146, Skins::SKIN_IMG_MW_QUOTE, CYolWMMW_HistCtrl::EQuoteLast, false},
    {148, Skins::SKIN_IMG_MW_CLEAR, CYolWMMW_HistCtrl::EClear, false},
};

} // namespace

void CYolWMMW_HistCtrl::SetLinkOpener(LinkOpener opener)
{
    Opener() = std::move(opener);
}

void CYolWMMW_HistCtrl::SetFullScreenMenus(bool fullScreen)
{
    g_fullScreenMenus = fullScreen;
}

int CYolWMMW_HistCtrl::OnLinkActivated(const char16_t* text, int length)
{
    // A negative length is clamped to zero before it becomes a size_t, so the view never spans
    // past the text.
    const CYolString address = WebLinkAddress(std::u16string_view(text, static_cast<std::size_t>(std::max(length, 0))));
    if (Opener())
        Opener()(address);
    else
        CYolBrowserLauncher::Launch(address);
    return 1;
}

void CYolWMMW_HistCtrl::OnChar(char16_t character, long data)
{
    // Tab is dropped: neither the view nor the parent gets it.
    if (character == u'\t')
        return;
    // Enter is handled by the view only when it has a paragraph. In an empty view, Enter, like
    // every other character, goes to the parent as WM_CHAR with the same data.
    if (character == u'\r' && !IsEmpty()) {
        RTE::CYolWMRTE_Ctrl::OnChar(character, data);
        return;
    }
    SendMessage(GetParent(m_hWnd), WM_CHAR, character, data);
}

void CYolWMMW_HistCtrl::OnContextMenu(POINT point)
{
    const bool selection = HasSelection();
    const bool paragraphs = !IsEmpty();
    CYolMenuInfo menu;
    // Copied: the menu runs its own loop, in which lines may come and go.
    unsigned int unsentId = 0;
    CYolString unsentText;
    // The send-again row comes first, and only over a line that UnsentAt reports.
    if (const CMsgIcon* unsent = UnsentAt(point)) {
        unsentId = unsent->msgId;
        unsentText = unsent->unsent;
        menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, Skins::SKIN_IMG_CL_MSG_SEND,
                                  CYolFormatString(UI::DialogString(kSendAgainText)), kSendAgainCommand, nullptr,
                                  nullptr, false));
    }
    // For example, a non-empty view with no selection gets only the EQuoteLast and EClear rows; an
    // empty view with no selection gets none of these rows.
    for (const TMenuRow& row : kMenuRows) {
        if (row.needsSelection ? selection : paragraphs)
            menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, row.image, CYolFormatString(UI::DialogString(row.caption)),
                                      row.command, nullptr, nullptr, false));
    }
    // With nothing to offer, no menu appears and MenuDismissed is not called.
    if (menu.Count() == 0)
        return;
    RECT bounds{};
    // The menu is bounded by the parent's screen rectangle, so the point is converted to screen
    // coordinates as well.
    GetWindowRect(GetParent(m_hWnd), &bounds);
    ClientToScreen(m_hWnd, &point);
    UI::CYolWMUI_Menu::TResult chosen;
    UI::CYolWMUI_Menu::Popup(chosen, menu, bounds, point, UI::CYolWMUI_Menu::ETopLeft, m_hWnd, g_fullScreenMenus,
                             false);
    // The copied id and text are used here because the line may be gone by now. Only a negative
    // command, meaning nothing was chosen, reaches MenuDismissed.
    if (chosen.commandId == kSendAgainCommand) {
        if (m_observer != nullptr)
            m_observer->SendAgain(unsentId, unsentText);
    } else if (chosen.commandId >= 0) {
        EditCommand(chosen.commandId);
    } else if (m_observer != nullptr) {
        m_observer->MenuDismissed();
    }
}

} // namespace MW
