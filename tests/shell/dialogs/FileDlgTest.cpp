// The file browser run for real over a temporary folder tree: walking into
// folders and picking files, saving under a typed name, what is remembered
// for the next dialog, and what the user is told when a folder cannot be
// opened.

#include "DialogTestSupport.h"

#include "CYolWMUI_FileDlg.h"
#include "CYolWMUI_Menu.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlListView.h"
#include "DialogResources.h"
#include "Shell/ShellMenuBar.h"
#include "TestSupport.h"
#include "UiHelpers.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowInput.h"
#include "WindowSystem/WindowKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace dialog_test;
using UI::CYolWMUI_FileDlg;

namespace {

using FileDlg = Scripted<CYolWMUI_FileDlg>;

// Column `sub` of every row of the file list.
std::vector<std::string> Column(CYolWMUI_FileDlg& d, int sub = 0) {
    // Reads each row's sub-item text with LVM_GETITEMTEXT into a 260-unit buffer. Sub-item 0 is
    // the name. Sub-item 1 is the size text: empty for folders, bytes or "K" for files.
    const HWND list = d.GetDlgItem(UI::kFileListId);
    std::vector<std::string> out;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        char16_t buffer[260];
        LVITEM item;
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = 260;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        out.push_back(CYolString(buffer).ToUtf8());
    }
    return out;
}

std::vector<std::string> PathEntries(CYolWMUI_FileDlg& d) {
    // Returns the path selector's entries in order. The root is "/" and each deeper folder is
    // indented by two more spaces, so "  docs" is one level down.
    const HWND combo = d.GetDlgItem(UI::kPathComboId);
    std::vector<std::string> out;
    for (int i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
        char16_t buffer[260];
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        out.push_back(CYolString(buffer).ToUtf8());
    }
    return out;
}

// Selects row `index` as a tap would.
void Select(CYolWMUI_FileDlg& d, int index) {
    // Both state and mask name selected and focused, so the row gets both. The dialog reacts to
    // this change as to a tap, for example by filling the name field.
    LVITEM state;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(d.GetDlgItem(UI::kFileListId), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(&state));
}

std::string LeftKey(CYolWMUI_FileDlg& d) {
    // Text of menu-bar button 0, the left soft key. F1 triggers it, and it reads "Open" or "Save"
    // depending on mode and selection.
    return CYolString(Platform::MenuBarButtonText(d.Menu(), 0).c_str()).ToUtf8();
}

class FileBrowser : public DialogTest, public TempFolder {
protected:
    // Builds the tree the dialogs browse. Only report.txt (2000 bytes) and readme.txt (5 bytes)
    // have sizes the tests check. .hidden.txt is there to be hidden and shown.
    void SetUp() override {
        DialogTest::SetUp();
        root = Root() + "/home";
        Put("home/docs/report.txt", std::string(2000, 'r'));
        Put("home/docs/sub/deep.txt");
        Put("home/docs/.hidden.txt");
        Put("home/readme.txt", "hello");
        Put("home/picture.png");
        // ProgramState() is shared by every dialog, which is how a later dialog remembers the
        // folder, hidden files and view. It is reset here and in TearDown so no test sees
        // another's choices.
        auto& state = CYolWMUI_FileDlg::ProgramState();
        state = CYolWMUI_FileDlg::TProgramState{};
        state.root = W(root);
    }
    void TearDown() override {
        CYolWMUI_FileDlg::ProgramState() = CYolWMUI_FileDlg::TProgramState{};
        DialogTest::TearDown();
    }
    // The path the last confirmed dialog left in the shared state. It is empty after a reset.
    std::string Chosen() const { return CYolWMUI_FileDlg::ProgramState().path.ToUtf8(); }

    std::string root;
    menu_test::Script steps;
};

TEST_F(FileBrowser, OpenModeWalksIntoAFolderAndPicksAFile) {
    FileDlg dlg(u"*.txt;", true, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        // The "*.txt" filter hides picture.png. Folders come before files, and folders get no size
        // text.
        EXPECT_EQ(Column(d), (std::vector<std::string>{"docs", "readme.txt"}));
        EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"", "5"}));
        EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/"}));
        EXPECT_FALSE(IsWindowEnabled(d.GetDlgItem(UI::kUpButtonId))) << "nothing above the root";
        EXPECT_EQ(LeftKey(d), "Open");
        EXPECT_EQ(CYolString(Platform::MenuBarButtonText(d.Menu(), 1).c_str()).ToUtf8(), "Menu");
        // Right after listing, the first row (docs) is selected, so the left key enters it instead
        // of closing.
        Platform::InjectKey(VK_F1);  // the folder, selected first
        // This step is queued to run after the key has been handled. steps.Pending() == 0 at the
        // end proves that it ran.
        steps.Then([&] {
            EXPECT_EQ(Column(d), (std::vector<std::string>{"sub", "report.txt"}));
            // 2000 bytes is more than 1024, so the size is shown in kilobytes: 2000 / 1024 =
            // 1.953, which prints as "1.95K".
            EXPECT_EQ(Column(d, 1)[1], "1.95K");
            EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/", "  docs"}));
            EXPECT_TRUE(IsWindowEnabled(d.GetDlgItem(UI::kUpButtonId)));
            Select(d, 1);
            EXPECT_EQ(Text(d.GetDlgItem(UI::kFileNameEditId)), "report.txt");
            Platform::InjectKey(VK_F1);
        });
    };
    // DoModal answers 1 when a file is chosen and 2 when the dialog is cancelled, as the other
    // tests show.
    EXPECT_EQ(dlg.DoModal(owner), 1);
    EXPECT_EQ(steps.Pending(), 0u);
    EXPECT_EQ(Chosen(), root + "/docs/report.txt");
}

// What an open dialog makes of a typed name: a file in the shown folder
// (listed or hidden), a folder there (entered), a whole path to a file
// anywhere ("~/" for the home folder); typed into the field, or set there.
TEST_F(FileBrowser, OpenModeTakesATypedNameOrAWholePathToAFile) {
    const std::string outside = Put("elsewhere/notes.bin", "x");
    Put("home/.profile");
    // HOME is pointed at the browsed root so that "~/" means that root. The old value, or its
    // absence, is restored after the loop.
    const char* oldHome = std::getenv("HOME");
    const std::optional<std::string> keptHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    setenv("HOME", root.c_str(), 1);
    const struct {
        std::string typed;
        std::string chosen;
    } cases[] = {
        {"readme.txt", root + "/readme.txt"},
        {".profile", root + "/.profile"},
        {"docs", ""},  // entered, then its report.txt
        {outside, outside},
        {"~/docs/report.txt", root + "/docs/report.txt"},
    };
    for (const auto& c : cases) {
        // The remembered path is cleared for each case, so Chosen() reflects only this dialog.
        CYolWMUI_FileDlg::ProgramState().path = CYolString();
        FileDlg dlg(u"*.txt;", true, CYolString());
        dlg.script = [&](CYolWMUI_FileDlg& d) {
            const HWND name = d.GetDlgItem(UI::kFileNameEditId);
            EXPECT_FALSE(GetWindowLong(name, GWL_STYLE) & ES_READONLY);
            // Selecting the folder row empties the name field, so the typed text is the whole
            // name.
            Select(d, 0);  // the folder "docs": the field is empty
            SetFocus(name);
            Platform::InjectText(W(c.typed).ToU16());
            Platform::InjectKey(VK_RETURN);
            // A case with a chosen path closes on Enter. Only the folder case stays open, and its
            // queued step picks report.txt at row 1 of docs.
            if (!c.chosen.empty())
                return;
            steps.Then([&] {
                EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/", "  docs"})) << c.typed;
                Select(d, 1);
                Platform::InjectKey(VK_F1);
            });
        };
        EXPECT_EQ(dlg.DoModal(owner), 1) << c.typed;
        EXPECT_EQ(Chosen(), c.chosen.empty() ? root + "/docs/report.txt" : c.chosen);
    }
    EXPECT_EQ(steps.Pending(), 0u);
    if (keptHome)
        setenv("HOME", keptHome->c_str(), 1);
    else
        unsetenv("HOME");
}

// Nothing else is opened: the dialog stays and says why, with the name
// ready to be typed again.
TEST_F(FileBrowser, OpenModeRefusesATypedNameThatIsNoReadableFile) {
    Put("elsewhere/notes.bin", "x");
    // A link inside the root that points to a file outside it. Typing its name must be refused,
    // and it must not be listed.
    std::filesystem::create_symlink(PathOf("elsewhere/notes.bin"), root + "/out.txt");
    FileDlg dlg(u"*;", true, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        const HWND name = d.GetDlgItem(UI::kFileNameEditId);
        // In order: a missing file, the outward link, a relative path climbing out, a pattern, an
        // absolute path to a folder, and an absolute path to a missing file. An absolute path to a
        // real file elsewhere was accepted in the test above.
        const std::vector<std::string> refused = {"missing.txt",  "out.txt",           "../elsewhere/notes.bin",
                                                  "*.txt",        PathOf("elsewhere"), PathOf("elsewhere/missing.bin")};
        for (const std::string& typed : refused) {
            SetWindowText(name, W(typed).ToU16().c_str());
            // The focus is moved away first, so the test can check that refusing puts it back on
            // the name field.
            SetFocus(d.GetDlgItem(UI::kFileListId));
            d.Activate();
            EXPECT_TRUE(IsWindow(d)) << typed;
            EXPECT_EQ(GetFocus(), name) << typed;
            EXPECT_EQ(Text(d.GetDlgItem(UI::kFileStatusId)), "This file cannot be opened") << typed;
        }
        // Nor is the link out of the root listed.
        EXPECT_EQ(Column(d), (std::vector<std::string>{"docs", "picture.png", "readme.txt"}));
        d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
    };
    EXPECT_EQ(dlg.DoModal(owner), 2);
    EXPECT_EQ(Chosen(), "");
}

TEST_F(FileBrowser, TheUpButtonAndThePathSelectorGoBackUp) {
    // Starting from a remembered file opens the folder holding it, with one path entry per level.
    CYolWMUI_FileDlg::ProgramState().path = W(root + "/docs/sub/deep.txt");
    FileDlg dlg(u"*;", true, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/", "  docs", "    sub"}));
        EXPECT_EQ(Column(d), (std::vector<std::string>{"deep.txt"}));
        SendMessage(d, WM_COMMAND, MAKEWPARAM(UI::kUpButtonId, BN_CLICKED),
                    reinterpret_cast<LPARAM>(d.GetDlgItem(UI::kUpButtonId)));
        EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/", "  docs"}));
        const HWND combo = d.GetDlgItem(UI::kPathComboId);
        // Choosing entry 0 and sending CBN_SELCHANGE, as a tap on the selector would, goes back to
        // the root in one step.
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(UI::kPathComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/"}));
        EXPECT_EQ(Column(d), (std::vector<std::string>{"docs", "picture.png", "readme.txt"}));
        d.OnMenuChoice(CYolWMUI_FileDlg::EMenuUp);
        EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/"})) << "nothing above the root";
        d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
    };
    EXPECT_EQ(dlg.DoModal(owner), 2);
    EXPECT_EQ(Chosen(), root + "/docs/sub/deep.txt") << "a cancelled dialog keeps the last choice";
}

TEST_F(FileBrowser, HiddenFilesAndTheViewModeStayForLaterDialogs) {
    CYolWMUI_FileDlg::ProgramState().path = W(root + "/docs/report.txt");
    {
        FileDlg dlg(u"*.txt;", true, CYolString());
        dlg.script = [&](CYolWMUI_FileDlg& d) {
            EXPECT_EQ(Column(d), (std::vector<std::string>{"sub", "report.txt"})) << "starts where it ended";
            // showAllFiles adds .hidden.txt. It sorts before report.txt because '.' comes before
            // 'r', and the folder sub still comes first.
            d.OnMenuChoice(CYolWMUI_FileDlg::EMenuShowAll);
            EXPECT_EQ(Column(d), (std::vector<std::string>{"sub", ".hidden.txt", "report.txt"}));
            // The details view is left in place when this dialog is cancelled. The next dialog
            // must open with LVS_REPORT.
            d.OnMenuChoice(CYolWMUI_FileDlg::EMenuDetailsView);
            d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
        };
        EXPECT_EQ(dlg.DoModal(owner), 2);
    }
    FileDlg again(u"*.txt;", true, CYolString());
    again.script = [&](CYolWMUI_FileDlg& d) {
        EXPECT_EQ(Column(d), (std::vector<std::string>{"sub", ".hidden.txt", "report.txt"}));
        const auto style = static_cast<std::uint32_t>(GetWindowLong(d.GetDlgItem(UI::kFileListId), GWL_STYLE));
        EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
        // Switching back to the list view stores viewMode 0 in the shared state, which is checked
        // after this dialog closes.
        d.OnMenuChoice(CYolWMUI_FileDlg::EMenuListView);
        d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
    };
    EXPECT_EQ(again.DoModal(owner), 2);
    EXPECT_TRUE(CYolWMUI_FileDlg::ProgramState().showAllFiles);
    EXPECT_EQ(CYolWMUI_FileDlg::ProgramState().viewMode, 0);
}

TEST_F(FileBrowser, ARememberedFolderThatWasDeletedListsTheRoot) {
    CYolWMUI_FileDlg::ProgramState().path = W(root + "/docs/sub/deep.txt");
    // The folder of the remembered path is gone, so the dialog has to open at the root instead.
    std::filesystem::remove_all(root + "/docs/sub");
    FileDlg dlg(u"*.txt;", true, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/"}));
        EXPECT_EQ(Column(d), (std::vector<std::string>{"docs", "readme.txt"}));
        d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
    };
    EXPECT_EQ(dlg.DoModal(owner), 2);
}

TEST_F(FileBrowser, AFolderThatCannotBeOpenedIsReported) {
    FileDlg dlg(u"*.txt;", true, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        EXPECT_EQ(Text(d.GetDlgItem(UI::kFileStatusId)), "");
        // docs is deleted after it was listed, so the stale row is still shown and selected when
        // F1 tries to enter it.
        std::filesystem::remove_all(root + "/docs");
        Platform::InjectKey(VK_F1);  // "docs", still listed and selected
        steps.Then([&] {
            EXPECT_EQ(Text(d.GetDlgItem(UI::kFileStatusId)), "This folder cannot be opened");
            EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/"}));
            EXPECT_EQ(Column(d), (std::vector<std::string>{"readme.txt"}));
            // Refresh lists the folder again and empties the status text.
            d.OnMenuChoice(CYolWMUI_FileDlg::EMenuRefresh);
            EXPECT_EQ(Text(d.GetDlgItem(UI::kFileStatusId)), "") << "a fresh listing clears the report";
            d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
        });
    };
    EXPECT_EQ(dlg.DoModal(owner), 2);
    EXPECT_EQ(steps.Pending(), 0u);
}

TEST_F(FileBrowser, SavingATypedNameAddsTheFiltersExtension) {
    // In save mode the third argument is the starting name. The filter string holds two patterns,
    // and the selector offers them in order.
    FileDlg dlg(u"*.txt;*.log;", false, W("notes"));
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        const HWND name = d.GetDlgItem(UI::kFileNameEditId);
        EXPECT_EQ(Text(name), "notes");
        EXPECT_EQ(GetFocus(), name);
        EXPECT_EQ(LeftKey(d), "Save");
        const HWND filter = d.GetDlgItem(UI::kFilterComboId);
        // Index 1 is "*.log". Sending CBN_SELCHANGE makes the dialog take up the new filter, so
        // the saved name becomes notes.log.
        SendMessage(filter, CB_SETCURSEL, 1, 0);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(UI::kFilterComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(filter));
        EXPECT_EQ(d.Filter(), u"*.log");
        Platform::InjectKey(VK_F1);
    };
    EXPECT_EQ(dlg.DoModal(owner), 1);
    EXPECT_EQ(Chosen(), root + "/notes.log");
}

TEST_F(FileBrowser, SavingRefusesNamesThatLeaveTheFolderOrArePatterns) {
    // The remembered file sits in the root, so the dialog opens there and a plain name is saved
    // beside it.
    CYolWMUI_FileDlg::ProgramState().path = W(root + "/readme.txt");
    FileDlg dlg(u"*.txt;", false, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        const HWND name = d.GetDlgItem(UI::kFileNameEditId);
        EXPECT_EQ(Text(name), "*.txt") << "without a name the field starts with the filter";
        // Each refused name either is a pattern or contains a separator or "..". The dialog stays
        // open and the focus returns to the field.
        for (const char16_t* typed : {u"*.txt", u"../evil", u"a/b", u".."}) {
            SetWindowText(name, typed);
            SetFocus(d.GetDlgItem(UI::kFileListId));
            d.Activate();
            EXPECT_TRUE(IsWindow(d));
            EXPECT_EQ(GetFocus(), name) << CYolString(typed).ToUtf8();
        }
        // Enter in the field saves as the left key does, never under the
        // last dialog's path.
        SetWindowText(name, u"notes.txt");
        SetFocus(name);
        Platform::InjectKey(VK_RETURN);
    };
    EXPECT_EQ(dlg.DoModal(owner), 1);
    EXPECT_EQ(Chosen(), root + "/notes.txt");
}

TEST_F(FileBrowser, InSaveModeAChosenFolderIsOpenedAndTheNameFieldSavesAgain) {
    FileDlg dlg(u"*.txt;", false, W("draft"));
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        EXPECT_EQ(LeftKey(d), "Save") << "the first row, selected by the listing, leaves the name to save under";
        // Row 0 was already selected by the listing. Selecting row 1 first makes the return to the
        // folder row a real change.
        Select(d, 1);
        Select(d, 0);
        // With a folder row selected, the left key turns into "Open" and the name field no longer
        // counts as the name to save.
        EXPECT_EQ(LeftKey(d), "Open");
        EXPECT_FALSE(d.NameActive());
        Platform::InjectKey(VK_F1);
        steps.Then([&] {
            EXPECT_EQ(PathEntries(d), (std::vector<std::string>{"/", "  docs"}));
            EXPECT_EQ(LeftKey(d), "Save");
            Select(d, 1);  // a file: its name is the one to save under
            EXPECT_EQ(LeftKey(d), "Save");
            EXPECT_EQ(Text(d.GetDlgItem(UI::kFileNameEditId)), "report.txt");
            // The name is typed without an extension, so saving adds the ".txt" of the filter.
            SetWindowText(d.GetDlgItem(UI::kFileNameEditId), u"draft");
            Platform::InjectKey(VK_F1);
        });
    };
    EXPECT_EQ(dlg.DoModal(owner), 1);
    EXPECT_EQ(Chosen(), root + "/docs/draft.txt");
}

TEST_F(FileBrowser, TheRightKeyOpensTheMenuOverTheDialog) {
    FileDlg dlg(u"*.txt;", true, CYolString());
    dlg.script = [&](CYolWMUI_FileDlg& d) {
        // F2 is the right soft key, which opens the dialog's menu.
        Platform::InjectKey(VK_F2);
        steps.Then([&] {
            const HWND menu = FindWindow(UI::CYolWMUI_Menu::kClassName, nullptr);
            ASSERT_NE(menu, nullptr);
            RECT m;
            RECT own;
            GetWindowRect(menu, &m);
            GetWindowRect(d, &own);
            // The menu opens over the dialog with its right edge on the dialog's right edge.
            EXPECT_EQ(m.right, own.right);
            // The test clock is moved forward so that Escape is not ignored in the menu's first
            // moment.
            clock.Advance(1000);  // a menu ignores keys in its first moment
            Platform::InjectKey(VK_ESCAPE);
            steps.Then([&] {
                EXPECT_TRUE(IsWindow(d));
                d.OnMenuChoice(CYolWMUI_FileDlg::EMenuCancel);
            });
        });
    };
    EXPECT_EQ(dlg.DoModal(owner), 2);
    EXPECT_EQ(steps.Pending(), 0u);
}

} // namespace
