/*
 * Builds and fills the file dialog. The constructor places the folder at the program-wide root.
 * OnInitDialog fills the filter combo from the mask and sets up the list's icons, columns and view
 * mode, moves to the requested or last path, and lists it. ListFolder reads folders and files into
 * m_entries, folders first, so an index below m_folderCount is a folder. FillPathCombo mirrors the
 * folder's levels, and Relist does both after each move.
 */
#include "CYolWMUI_FileDlg.h"

#include "Controls/ControlCombo.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlListView.h"
#include "DialogResources.h"
#include "DialogStrings.h"
#include "Shell/ShellScreen.h"
#include "UiHelpers.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowPaint.h"

#include <cstdlib>

namespace UI {

namespace {

constexpr int kOpenString = 282;
constexpr int kSaveString = 288;
constexpr int kMenuString = 279;

struct TColumn {
    int string;
    int width;
    int format;
};
// Columns of the details view in the order ListFolder fills them: name, size (right-aligned),
// date; widths are scaled when inserted.
constexpr TColumn kColumns[] = {
    {297, 120, LVCFMT_LEFT},
    {298, 55, LVCFMT_RIGHT},
    {299, 100, LVCFMT_LEFT},
};

// Image indices of the file list's two icons.
constexpr int kFolderIcon = 0;
constexpr int kFileIcon = 1;

// The program's root, else $HOME, else "/" when HOME is unset or empty.
CYolString RootOf(const CYolWMUI_FileDlg::TProgramState& state)
{
    if (!state.root.IsEmpty())
        return state.root;
    const char* home = std::getenv("HOME");
    return CYolString::FromUtf8(home && *home ? home : "/");
}

// A folder and a sheet of paper, side by side, for the list's image list.
HIMAGELIST MakeFileIcons()
{
    const int w = Platform::ScaleX(16);
    const int h = Platform::ScaleY(16);
    // One bitmap two icons wide is added at once, so it becomes images 0 and 1, the folder and the
    // sheet that kFolderIcon and kFileIcon name.
    HIMAGELIST list = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 2, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP image = CreateCompatibleBitmap(dc, 2 * w, h);
    HBITMAP mask = CreateCompatibleBitmap(dc, 2 * w, h);
    // The mask is drawn first: white for the transparent background, black for the two opaque
    // shapes.
    HGDIOBJ old = SelectObject(dc, mask);
    RECT all{0, 0, 2 * w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT folder{0, h / 4, w, h - h / 8};
    const RECT sheet{w + w / 8, 0, 2 * w - w / 8, h};
    FillRect(dc, &folder, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, image);
    // Black outside the shapes, which the mask hides.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH yellow = CreateSolidBrush(RGB(232, 192, 64));
    FillRect(dc, &folder, yellow);
    DeleteObject(yellow);
    FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    RECT paper{sheet.left + 1, sheet.top + 1, sheet.right - 1, sheet.bottom - 1};
    FillRect(dc, &paper, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, old);
    ImageList_Add(list, image, mask);
    DeleteObject(image);
    DeleteObject(mask);
    DeleteDC(dc);
    return list;
}

} // namespace

// A function-local static: made on first use and shared by every dialog for the rest of the run.
CYolWMUI_FileDlg::TProgramState& CYolWMUI_FileDlg::ProgramState()
{
    static TProgramState state;
    return state;
}

// A null mask becomes empty, which gives no filter patterns and an empty m_filter.
CYolWMUI_FileDlg::CYolWMUI_FileDlg(const char16_t* mask, bool openMode, const CYolString& initialName,
                                   const CYolString& startFolder)
    : m_folder(RootOf(ProgramState())), m_mask(mask ? mask : u""), m_openMode(openMode),
      m_initialName(initialName), m_startFolder(startFolder)
{
}

CYolWMUI_FileDlg::~CYolWMUI_FileDlg()
{
    if (m_icons)
        ImageList_Destroy(m_icons);
}

std::intptr_t CYolWMUI_FileDlg::DoModal(HWND parent)
{
    return CYolWMUI_BigDlg::DoModal(kFileDialogId, GetProgramInstance(), parent);
}

void CYolWMUI_FileDlg::OnInitDialog()
{
    CYolWMUI_BigDlg::OnInitDialog();
    InitFilters();
    InitList();
    // A caller's start folder comes before the last dialog's path; with neither, the folder stays
    // where RootOf put it.
    if (!m_startFolder.IsEmpty())
        m_folder.StartAt(m_startFolder + u"/");
    else if (!ProgramState().path.IsEmpty())
        m_folder.StartAt(ProgramState().path);
    ListFolder();
    FillPathCombo();
    // Open dialogs take a typed name too: the way to a file the list does
    // not reach.
    const HWND name = GetDlgItem(kFileNameEditId);
    SendMessage(name, EM_SETREADONLY, 0, 0);
    if (m_openMode) {
        SetWindowTextString(name, CYolString());
        return;
    }
    // A save dialog with no suggested name shows the first filter pattern for the user to type
    // over; Activate refuses a name still holding * or ?.
    SetWindowTextString(name, m_initialName.IsEmpty() ? m_filter : m_initialName);
    SetFocus(name);
    SetLeftKey(true, true);
}

void CYolWMUI_FileDlg::InitFilters()
{
    const HWND combo = GetDlgItem(kFilterComboId);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // Each pattern ends with ";"; a last part without one is not a pattern.
    int start = 0;
    // For "*.txt;*.log;": end 5 gives "*.txt", start becomes 6, end 11 gives "*.log", start
    // becomes 12, then no ";" remains.
    for (int end = m_mask.Find(start, CYolString(u";")); end >= 0; end = m_mask.Find(start, CYolString(u";"))) {
        const CYolString pattern = m_mask.Substring(start, end - start);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pattern.c_str()));
        if (start == 0)
            m_filter = pattern;
        start = end + 1;
    }
    // Matches m_filter, the first pattern; with no patterns nothing is selected.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
}

void CYolWMUI_FileDlg::InitList()
{
    const HWND list = GetDlgItem(kFileListId);
    if (!m_icons)
        m_icons = MakeFileIcons();
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_icons));
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Three columns, one for each entry of kColumns.
    for (int i = 0; i < 3; ++i) {
        CYolString caption = DialogString(kColumns[i].string);
        LVCOLUMN column;
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = kColumns[i].format;
        column.cx = Platform::ScaleX(kColumns[i].width);
        column.pszText = const_cast<char16_t*>(caption.c_str());
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    ApplyViewMode();
}

void CYolWMUI_FileDlg::ApplyViewMode()
{
    const HWND list = GetDlgItem(kFileListId);
    // Clears every view bit before setting one, so a mode change never leaves two views set.
    const auto style = static_cast<std::uint32_t>(GetWindowLong(list, GWL_STYLE)) & ~LVS_TYPEMASK;
    SetWindowLong(list, GWL_STYLE, style | (ProgramState().viewMode == 1 ? LVS_REPORT : LVS_LIST));
    InvalidateRect(list, nullptr, true);
}

void CYolWMUI_FileDlg::ListFolder()
{
    const HWND list = GetDlgItem(kFileListId);
    // Reset before the rows go, so no index points into the previous folder's entries.
    m_folderCount = 0;
    m_selected = -1;
    if (m_openMode)
        SetWindowTextString(GetDlgItem(kFileNameEditId), CYolString());
    // The status line is emptied, so a report about the last folder does not stay.
    ForgetWindowString(GetDlgItem(kFileStatusId));
    SetDlgItemText(m_hWnd, kFileStatusId, u"");
    ListView_DeleteAllItems(list);
    CYolArray<CYolWMUI_FileFolder::TEntry> folders;
    CYolArray<CYolWMUI_FileFolder::TEntry> files;
    // An unreadable folder is reported, yet whatever entries came back are still listed.
    if (m_folder.List(m_filter, ProgramState().showAllFiles, folders, files) == CYolWMUI_FileFolder::EUnreadable)
        Report(kFolderUnreadableString);
    // Folders first, then files: Activate and OnSelectionChanged treat indices below m_folderCount
    // as folders.
    m_entries = folders;
    for (int i = 0; i < files.Count(); ++i)
        m_entries.Add(files[i]);
    for (int i = 0; i < m_entries.Count(); ++i) {
        const CYolWMUI_FileFolder::TEntry& entry = m_entries[i];
        const CYolString texts[] = {entry.name, entry.folder ? CYolString() : CYolWMUI_FileFolder::FormatSize(entry.size),
                                    CYolWMUI_FileFolder::FormatDate(entry.modified)};
        LVITEM item;
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char16_t*>(texts[0].c_str());
        item.iImage = entry.folder ? kFolderIcon : kFileIcon;
        // lParam holds the row's index into m_entries.
        item.lParam = i;
        ListView_InsertItem(list, &item);
        for (int sub = 1; sub < 3; ++sub) {
            LVITEM text;
            text.iSubItem = sub;
            text.pszText = const_cast<char16_t*>(texts[sub].c_str());
            SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text));
        }
    }
    // Set before row 0 is selected below, so OnSelectionChanged can tell a folder row from a file
    // row.
    m_folderCount = folders.Count();
    if (m_entries.Count() > 0) {
        LVITEM state;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        // SendMessage delivers the selection notice before returning, so m_listing marks it as the
        // listing's own, which a save dialog's typed name survives.
        m_listing = true;
        SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        m_listing = false;
    }
}

void CYolWMUI_FileDlg::FillPathCombo()
{
    const HWND combo = GetDlgItem(kPathComboId);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // Entry 0 is "/" and each level adds two spaces, so combo position i is level i, the position
    // CutToLevel takes.
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"/"));
    const CYolArray<CYolString> levels = m_folder.Levels();
    CYolString indent;
    for (int i = 0; i < levels.Count(); ++i) {
        indent += u"  ";
        const CYolString entry = indent + levels[i];
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    // Two levels give "/", "  a", "    b", and position 2, the current folder, is selected.
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(levels.Count()), 0);
    // The up button is off when the path has no level below "/".
    EnableWindow(GetDlgItem(kUpButtonId), levels.Count() > 0);
}

void CYolWMUI_FileDlg::Relist()
{
    ListFolder();
    FillPathCombo();
}

void CYolWMUI_FileDlg::Report(int stringId)
{
    SetWindowString(GetDlgItem(kFileStatusId), stringId);
}

CYolString CYolWMUI_FileDlg::ItemName(int index) const
{
    // Out of range, e.g. -1 with nothing selected, the name is empty.
    return index >= 0 && index < m_entries.Count() ? m_entries[index].name : CYolString();
}

int CYolWMUI_FileDlg::GetSoftKeyCap(TSoftKey key, CYolString& caption)
{
    // The right key always opens the menu; the left reads Save or Open after m_leftSaves.
    caption = DialogString(key == ERight ? kMenuString : (m_leftSaves ? kSaveString : kOpenString));
    return 1;
}

void CYolWMUI_FileDlg::SetLeftKey(bool saves, bool nameActive)
{
    m_nameActive = nameActive;
    // m_nameActive is always stored, but soft keys are redrawn only when the left caption changes.
    if (m_leftSaves == saves)
        return;
    m_leftSaves = saves;
    SetSoftKeys();
}

} // namespace UI
