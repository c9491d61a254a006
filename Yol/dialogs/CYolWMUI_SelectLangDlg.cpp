/*
 * Runs the first-start language chooser. Ask shows the modal dialog and returns the chosen name
 * when it ends with 1, and an empty string otherwise. ServePreferences installs Ask as the
 * preferences' language asker and looks up the parent window only when the question is actually
 * asked. OnInitDialog lists the languages and preselects the first, and DoDataExchange reads the
 * combo's selection on save.
 */
#include "CYolWMUI_SelectLangDlg.h"

#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "TYolWMPrefs.h"

namespace UI {

namespace {

constexpr int kListId = 1195;
constexpr unsigned short kOkId = 1;

} // namespace

std::intptr_t CYolWMUI_SelectLangDlg::DoModal(HWND parent)
{
    return CYolWMUI_Dlg::DoModal(kSelectLangDlgTemplate, GetYolDialogsInstance(), parent);
}

CYolString CYolWMUI_SelectLangDlg::Ask(HWND parent)
{
    CYolWMUI_SelectLangDlg dialog;
    // Any result other than 1 gives an empty name.
    return dialog.DoModal(parent) == 1 ? dialog.language : CYolString();
}

void CYolWMUI_SelectLangDlg::ServePreferences(std::function<HWND()> parent)
{
    // The parent function is called only when the question comes; an empty function gives a null
    // parent.
    TYolWMPrefs::SetLanguageAsker([parent = std::move(parent)] { return Ask(parent ? parent() : nullptr); });
}

void CYolWMUI_SelectLangDlg::OnInitDialog()
{
    const HWND list = GetDlgItem(kListId);
    SendMessage(list, CB_RESETCONTENT, 0, 0);
    CYolArray<CYolString> names;
    TYolWMPrefs::ListLanguages(names);
    for (const CYolString& name : names)
        SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (names.Count() > 0)
        SendMessage(list, CB_SETCURSEL, 0, 0);
}

int CYolWMUI_SelectLangDlg::DoDataExchange(int save)
{
    if (save) {
        const HWND list = GetDlgItem(kListId);
        language = GetComboText(list, GetComboSelection(list));
    }
    return 1;
}

void CYolWMUI_SelectLangDlg::OnCommand(unsigned short code, unsigned short id, HWND control)
{
    // OK ends the dialog with 1, the result Ask takes as a choice, and all other commands go to
    // the base dialog.
    if (id == kOkId && code == BN_CLICKED) {
        EndDialog(1);
        return;
    }
    CYolWMUI_Dlg::OnCommand(code, id, control);
}

} // namespace UI
