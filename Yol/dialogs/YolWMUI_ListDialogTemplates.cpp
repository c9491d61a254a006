/*
 * Builds and registers two dialog templates, each one list control that covers the whole 150 by
 * 160 dialog-unit area: the move-contact tree, with a hint line added beneath it, and the
 * find-result pane, an owner-drawn single-selection report list meant to sit inside another
 * dialog. Registration runs at most once per process, so callers may ask for the templates before
 * every use.
 */
#include "YolWMUI_ListDialogTemplates.h"

#include "Controls/ControlListView.h"
#include "Controls/ControlStatic.h"
#include "Controls/ControlTreeView.h"
#include "WindowSystem/DialogTemplate.h"
#include "WindowSystem/Window.h"
#include "YolWMUI_Dialogs.h"

#include <mutex>

namespace UI {

namespace {

// The control's rectangle equals the dialog's own cx and cy, so the list fills it; the caller's
// list style is added to visible and tab stop.
DialogTemplate OneList(std::uint32_t style, const char16_t* cls, int id, std::uint32_t listStyle)
{
    DialogTemplate t;
    t.style = style | DS_SETFONT;
    t.cx = 150;
    t.cy = 160;
    t.fontFace = u"Tahoma";
    t.pointSize = 8;
    t.items = {{cls, id, 0, 0, 150, 160, WS_VISIBLE | WS_TABSTOP | listStyle, u""}};
    return t;
}

// The tree, and below it the line that shows once OK was refused; the
// dialog lays both out.
DialogTemplate MetaTree()
{
    DialogTemplate t = OneList(WS_POPUP, WC_TREEVIEW, kMetaTreeId,
                               TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    t.items.push_back({WC_STATIC, kMetaHintId, 4, 140, 142, 16, SS_LEFT | SS_NOPREFIX, u""});
    return t;
}

void Register()
{
    HINSTANCE module = GetYolDialogsInstance();
    RegisterDialogTemplate(module, kMoveContactDlgTemplate, MetaTree());
    RegisterDialogTemplate(module, kFindResultPaneTemplate,
                           OneList(WS_CHILD | DS_CONTROL, WC_LISTVIEW, kResultListId,
                                   LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED));
}

} // namespace

void EnsureYolListDialogTemplates()
{
    static std::once_flag once;
    // call_once lets concurrent first callers register exactly once; later calls return at once.
    std::call_once(once, Register);
}

} // namespace UI
