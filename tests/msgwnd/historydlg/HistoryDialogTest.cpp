// The history dialog over a contact's history file in a temporary folder:
// what it loads, its menu, deleting only after the question, saving as a
// UTF-8 file byte for byte, a failed save that leaves nothing behind and
// says so, finding text, and its picture.

#include "DialogsTestSupport.h"
#include "HistoryTestSupport.h"
#include "MenuTestSupport.h"

#include "CHistoryController.h"
#include "CYolTimeZone.h"
#include "CYolWMMW_HistoryDlg.h"
#include "Shell/Shell.h"
#include "Controls/ControlButton.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace dialogs_test;
using MW::CYolWMMW_HistoryDlg;

namespace {

// Tests use this only as the account that GetItemAccount returns for kAlice.
constexpr unsigned int kAccount = 0x10000001;
constexpr unsigned int kAlice = 0x80000001;

// A context with one contact: GetItemAccount gives kAccount for kAlice and 0 for any other id.
// GetItemString fails for other ids. Every other query gets a fixed answer, and the damage and
// not-kept reports are dropped.
class OneContact final : public CHistoryContext {
public:
    unsigned int GetItemAccount(unsigned int id) override { return id == kAlice ? kAccount : 0; }
    bool GetItemString(unsigned int id, const CYolString& name, CYolString& out) override
    {
        if (id != kAlice)
            return false;
        // The "SrvLogName" key gets "alice" and every other key gets "Alice". The loaded
        // paragraphs and the saved file show incoming messages under "Alice".
        out = name == CYolString(u"SrvLogName") ? CYolString(u"alice") : CYolString(u"Alice");
        return true;
    }
    unsigned int GetParentId(unsigned int) override { return 1; }
    void GetMetaSubContacts(unsigned int, CYolArray<unsigned int>&) override {}
    CYolString GetAccountProtocolName(unsigned int) override { return CYolString(u"P"); }
    CYolString GetAccountLogin(unsigned int) override { return CYolString(u"me"); }
    unsigned char GetPreferenceByte(const CYolString&) override { return 1; }
    // The name outgoing messages (direction 1) carry in the saved file, as " Me (...): ...".
    CYolString GetOwnName() override { return CYolString(u"Me"); }
    void TellDamagedHistory(unsigned int, const CYolString&) override {}
    void TellNotKept(const CYolString&, int) override {}
};

// Passes font and colour requests to history_test::Owner and hands out that owner's settings
// record. Tests change settings such as showTime through side.owner before the dialog opens.
class ControllerSide final : public CYolWMMW_HistoryDlg::MHistDlgObserver {
public:
    void GetPartFont(RTE::TPartFont& part, int kind) override { owner.GetPartFont(part, kind); }
    void GetColors(COLORREF& text, COLORREF& background) override { owner.GetColors(text, background); }
    MW::TYolWMMWSettings* GetSettings() override { return &owner.settings; }
    history_test::Owner owner;
};

// Installed as the dialog's host in SetUp. Each warning is kept as UTF-8 in order, so a failed
// save or a search that finds nothing can be compared with an exact list.
class Warnings final : public MW::MYolWMMW_HistoryDlgHost {
public:
    void ShowWarning(const CYolString& text) override { shown.push_back(text.ToUtf8()); }
    std::vector<std::string> shown;
};

// The dialog with its menus and file browser answered by the test.
class Answered : public CYolWMMW_HistoryDlg {
public:
    using CYolWMMW_HistoryDlg::CYolWMMW_HistoryDlg;

    // Menu answers, used front first, one per ChooseFromMenu call. Once the queue is empty, every
    // further menu gets -1, which shuts it with nothing chosen.
    std::deque<int> choices;
    // Captions of every menu shown, in the order they appeared, with "-" standing for a separator.
    std::vector<std::vector<std::string>> menus;
    // An empty path makes ChooseSavePath report that no file was picked.
    std::string savePath;

protected:
    int ChooseFromMenu(const CYolMenuInfo& menu) override
    {
        // The captions are recorded before the answer is taken, so menus with no queued answer can
        // still be checked.
        std::vector<std::string> captions;
        for (const CYolMenuItemInfo& item : menu)
            captions.push_back(item.kind == CYolMenuItemInfo::Separator ? "-" : item.caption.GetLocalized().ToUtf8());
        menus.push_back(captions);
        if (choices.empty())
            return -1;
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    bool ChooseSavePath(CYolString& path) override
    {
        path = CYolString::FromUtf8(savePath);
        // The path is filled in either way, but only a non-empty one counts as chosen.
        return !savePath.empty();
    }
};

std::string ReadAll(const std::string& path)
{
    // Opened in binary mode, so "\r\n" and the byte order mark come back byte for byte, with no
    // newline translation.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Dialog = Scripted<Answered>;

// Each test gets a fresh temporary folder, and the controller keeps its history files under
// Root()/History.
class HistoryDialog : public DialogTest, public TempFolder {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Fixes the zone, so the times in the saved file do not depend on the machine running the
        // tests. TearDown puts it back.
        CYolTimeZone::Use("UTC");
        // The host is static. TearDown clears it before this fixture's Warnings is destroyed, so
        // no later dialog reports into a dead object.
        CYolWMMW_HistoryDlg::SetHost(&warnings);
        history = std::make_unique<CHistoryController>(context, CYolString::FromUtf8(Root() + "/History"));
    }
    void TearDown() override
    {
        CYolWMMW_HistoryDlg::SetHost(nullptr);
        CYolTimeZone::Use(nullptr);
        DialogTest::TearDown();
    }
    void Append(unsigned char direction, unsigned int time, const char* text)
    {
        // Arguments are the contact, 1, the direction (0 incoming from Alice, 1 outgoing from Me),
        // 0, seconds, and the text. A result other than 0 fails the test, but it returns only from
        // this helper.
        ASSERT_EQ(history->AppendHistoryMessage(kAlice, 1, direction, 0, time, CYolString::FromUtf8(text)), 0);
    }
    // Runs the dialog; `script` runs once it is up, then it closes.
    void Run(Scripted<Answered>& dialog, const std::function<void(Answered&)>& script)
    {
        // Copied just before the run, so a case that set the fixture's savePath reaches
        // ChooseSavePath.
        dialog.savePath = savePath;
        // After the test's script, a dialog still open is ended with 2. The check on DoModal
        // therefore also holds when the script returns early on a failed ASSERT.
        dialog.script = [&](auto& d) {
            script(d);
            if (IsWindow(d.Handle()))
                EndDialog(d.Handle(), 2);
        };
        EXPECT_EQ(dialog.DoModal(parent), 2);
    }
    // The file the controller writes for kAlice. The delete test checks whether it still exists.
    std::string HistoryFile() const { return history->HistoryFilePath(kAlice).ToUtf8(); }
    // The find bar opened by the left soft key, the text typed in its field.
    void TypeInFindBar(Answered& d, const std::u16string& text)
    {
        SoftKey(d, UI::CYolWMUI_BigDlg::ELeft);
        // The field must have focus before the text is injected, or the keys would go to the
        // history view.
        EXPECT_EQ(GetFocus(), d.GetDlgItem(1056));
        Platform::InjectText(text);
    }

    // Declared before history, so the controller that keeps a reference to it is destroyed first.
    OneContact context;
    std::unique_ptr<CHistoryController> history;
    ControllerSide side;
    Warnings warnings;
    std::string savePath;
};

} // namespace

TEST_F(HistoryDialog, LoadsEveryMessageAsPlainText)
{
    Append(0, 1000000000, "see http://x.org :)");
    Append(1, 1000000060, "ok");
    // A smiley pack holding ":)" is present, yet the view below counts no smileys. The history
    // keeps ":)" as text.
    history_test::SmilePack pack(*this, {":)"});
    Dialog dialog(kAlice, &side, history.get());
    Run(dialog, [&](Answered& d) {
        // Two appended messages give two paragraphs, one per message.
        ASSERT_EQ(d.View()->ParaCount(), 2);
        EXPECT_EQ(history_test::Runs(*d.View()->Document()[0]),
                  "# 1' Alice: ' 7'see http://x.org :)'");
        EXPECT_EQ(d.View()->Smileys().Count(), 0);
        EXPECT_EQ(SoftKeyText(d, UI::CYolWMUI_BigDlg::ELeft), "Find >");
        EXPECT_EQ(SoftKeyText(d, UI::CYolWMUI_BigDlg::ERight), "Menu");
        SoftKey(d, UI::CYolWMUI_BigDlg::ERight);
        // With no queued choice, the right key shows one menu, which closes with -1, and nothing
        // else opens.
        ASSERT_EQ(d.menus.size(), 1u);
        EXPECT_EQ(d.menus[0], (std::vector<std::string>{"Total: 2", "-", "Refresh", "Delete", "Save as...", "-",
                                                        "Close"}));
    });
}

TEST_F(HistoryDialog, DeletesOnlyWhenTheQuestionIsAnsweredYes)
{
    struct Case {
        const char* what;
        std::deque<int> choices;
        bool deleted;
    };
    // Only EDelete leaves the question to a -1 answer, EKeepHistory declines it, and
    // EConfirmDelete alone empties the view and removes the file.
    const Case cases[] = {
        {"question left unanswered", {CYolWMMW_HistoryDlg::EDelete}, false},
        {"kept", {CYolWMMW_HistoryDlg::EDelete, CYolWMMW_HistoryDlg::EKeepHistory}, false},
        {"confirmed", {CYolWMMW_HistoryDlg::EDelete, CYolWMMW_HistoryDlg::EConfirmDelete}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The controller is shared across cases, so the folder is wiped and each case starts from
        // exactly one message.
        std::filesystem::remove_all(Root() + "/History");
        Append(0, 1000000000, "hello");
        Dialog dialog(kAlice, &side, history.get());
        dialog.choices = c.choices;
        Run(dialog, [&](Answered& d) {
            SoftKey(d, UI::CYolWMUI_BigDlg::ERight);
            // The main menu, then the question with "Delete" and "Cancel".
            ASSERT_EQ(d.menus.size(), 2u);
            EXPECT_EQ(d.menus[1], (std::vector<std::string>{"Delete", "Cancel"}));
            EXPECT_EQ(d.View()->IsEmpty(), c.deleted);
            EXPECT_EQ(std::filesystem::exists(HistoryFile()), !c.deleted);
            // Refresh reloads from the file. A deleted history stays empty instead of the view
            // merely being cleared.
            d.choices = {CYolWMMW_HistoryDlg::ERefresh};
            d.menus.clear();
            SoftKey(d, UI::CYolWMUI_BigDlg::ERight);
            EXPECT_EQ(d.View()->ParaCount(), c.deleted ? 0 : 1);
            // The queue is now empty, so this menu just closes, and its first caption reports the
            // count after the refresh.
            SoftKey(d, UI::CYolWMUI_BigDlg::ERight);
            EXPECT_EQ(d.menus.back()[0], c.deleted ? "Total: 0" : "Total: 1");
        });
    }
}

TEST_F(HistoryDialog, SavesTheHistoryAsUtf8WithAByteOrderMark)
{
    Append(0, 1000000000, "Привет");
    // The "\r\n" inside the text is written unchanged. Messages are parted by an empty line, and
    // nothing follows the last one.
    Append(1, 1000000060, "a\r\nb");
    savePath = Root() + "/out.txt";
    // With showTime on, each saved line carries the message's time in parentheses. The second
    // message is 60 seconds later, so its time reads one minute later.
    side.owner.settings.showTime = true;
    Dialog dialog(kAlice, &side, history.get());
    dialog.choices = {CYolWMMW_HistoryDlg::ESaveAs};
    Run(dialog, [&](Answered& d) { SoftKey(d, UI::CYolWMUI_BigDlg::ERight); });
    // The byte order mark comes first. The Cyrillic text follows in UTF-8.
    EXPECT_EQ(ReadAll(savePath), "\xEF\xBB\xBF"
                                 " Alice (Sun Sep  9 01:46:40 2001): Привет\r\n\r\n"
                                 " Me (Sun Sep  9 01:47:40 2001): a\r\nb");
    EXPECT_TRUE(warnings.shown.empty());
}

TEST_F(HistoryDialog, AnEmptyHistorySavesTheMarkAlone)
{
    // Nothing is appended, so no history file exists, and the save still writes the mark alone.
    savePath = Root() + "/empty.txt";
    Dialog dialog(kAlice, &side, history.get());
    dialog.choices = {CYolWMMW_HistoryDlg::ESaveAs};
    Run(dialog, [&](Answered& d) { SoftKey(d, UI::CYolWMUI_BigDlg::ERight); });
    EXPECT_EQ(ReadAll(savePath), "\xEF\xBB\xBF");
}

TEST_F(HistoryDialog, AFailedSaveIsReportedAndLeavesNothing)
{
    Append(0, 1000000000, "hello");
    struct Case {
        const char* what;
        std::string path;
        std::string folder;
    };
    // Made once before the loop. The target is then a folder, so writing a file there has to fail.
    std::filesystem::create_directories(Root() + "/taken/out.txt");
    const Case cases[] = {
        {"a folder that is not there", Root() + "/missing/out.txt", Root()},
        {"a folder in the file's place", Root() + "/taken/out.txt", Root() + "/taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so exactly one warning per failed save is checked.
        warnings.shown.clear();
        savePath = c.path;
        Dialog dialog(kAlice, &side, history.get());
        dialog.choices = {CYolWMMW_HistoryDlg::ESaveAs};
        Run(dialog, [&](Answered& d) { SoftKey(d, UI::CYolWMUI_BigDlg::ERight); });
        ASSERT_EQ(warnings.shown.size(), 1u);
        // The warning must name the path that failed.
        EXPECT_NE(warnings.shown[0].find(c.path), std::string::npos);
        // No leftover file with ".yol-" in its name may stay in the folder the file would have
        // gone to.
        for (const auto& entry : std::filesystem::directory_iterator(c.folder))
            EXPECT_EQ(entry.path().filename().string().find(".yol-"), std::string::npos) << entry.path();
        EXPECT_FALSE(std::filesystem::is_regular_file(c.path));
    }
}

TEST_F(HistoryDialog, TheFindBarSitsAboveTheViewAndFindsText)
{
    Append(0, 1000000000, "alpha beta");
    Append(1, 1000000060, "gamma? no, delta");
    // Records the id of each icon drawn. It is installed before the dialog opens and removed after
    // Run.
    menu_test::SolidSkin skin;
    UI::SetShellSkin(&skin);
    Dialog dialog(kAlice, &side, history.get());
    Run(dialog, [&](Answered& d) {
        const HWND view = d.View()->Handle();
        // The field stays hidden until the left soft key opens the bar.
        EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(1056)));
        SoftKey(d, UI::CYolWMUI_BigDlg::ELeft);
        EXPECT_TRUE(d.FindBarShown());
        EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(1056)));
        // The left key's caption flips from "Find >" to "Find <" while the bar is shown.
        EXPECT_EQ(SoftKeyText(d, UI::CYolWMUI_BigDlg::ELeft), "Find <");
        EXPECT_EQ(Text(d, 1066), "Find text:");
        RECT box{};
        RECT shown{};
        GetWindowRect(d.GetDlgItem(1065), &box);
        GetWindowRect(view, &shown);
        // One pixel of the screen's density below the match-case box.
        EXPECT_EQ(shown.top, box.bottom + UI::ScaleY(1));
        SaveGallery(d, "history");
        std::vector<int> icons;
        for (const auto& drawn : skin.drawn)
            icons.push_back(drawn.id);
        EXPECT_NE(std::find(icons.begin(), icons.end(), 27), icons.end()) << "the incoming message's icon";
        // The history does not say whether the user's message was
        // delivered: neither the arrow of one being sent nor of one
        // delivered.
        EXPECT_EQ(std::find(icons.begin(), icons.end(), 28), icons.end()) << "the outgoing message shows as sending";
        EXPECT_EQ(std::find(icons.begin(), icons.end(), 29), icons.end()) << "the outgoing message shows as delivered";

        UI::SetDlgItemString(d, 1056, CYolString(u"beta"));
        // The command 1019 searches for the field's text. A hit selects it in the view and warns
        // nothing, while a miss below gives exactly one warning.
        SendMessage(d, WM_COMMAND, MAKEWPARAM(1019, BN_CLICKED), 0);
        EXPECT_TRUE(d.View()->HasSelection());
        EXPECT_TRUE(warnings.shown.empty());
        UI::SetDlgItemString(d, 1056, CYolString(u"epsilon"));
        SendMessage(d, WM_COMMAND, MAKEWPARAM(1019, BN_CLICKED), 0);
        EXPECT_EQ(warnings.shown, (std::vector<std::string>{"The specified text was not found"}));

        // Pressing the left key again hides the bar, and the view moves up above where the box had
        // been.
        SoftKey(d, UI::CYolWMUI_BigDlg::ELeft);
        GetWindowRect(view, &shown);
        EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(1056)));
        EXPECT_LT(shown.top, box.top);
    });
    UI::SetShellSkin(nullptr);
}

// The find bar opens with the caret in its field; Enter there finds, as
// "->" does, and leaves the dialog open; closed, the bar leaves the keys
// to the history.
TEST_F(HistoryDialog, EnterInTheFindFieldFindsAndKeepsTheDialog)
{
    Append(0, 1000000000, "alpha beta");
    // Steps queued with Then check what each injected key did. Pending() being 0 at the end shows
    // that every step ran.
    menu_test::Script steps;
    Dialog dialog(kAlice, &side, history.get());
    dialog.script = [&](Answered& d) {
        TypeInFindBar(d, u"beta");
        Platform::InjectKey(VK_RETURN);
        steps.Then([&] {
            EXPECT_TRUE(dialog.View()->HasSelection());
            EXPECT_TRUE(warnings.shown.empty());
            // Changes the search, so the second Enter misses and warns.
            UI::SetDlgItemString(dialog, 1056, CYolString(u"epsilon"));
        });
        Platform::InjectKey(VK_RETURN);
        steps.Then([&] {
            EXPECT_EQ(warnings.shown, (std::vector<std::string>{"The specified text was not found"}));
            // Closing the bar puts focus back on the view, so the Escape that follows reaches the
            // dialog and ends it with 2.
            SoftKey(dialog, UI::CYolWMUI_BigDlg::ELeft);
            EXPECT_EQ(GetFocus(), dialog.View()->Handle());
        });
        Platform::InjectKey(VK_ESCAPE);
    };
    EXPECT_EQ(dialog.DoModal(parent), 2) << "Escape, not Enter, closed it";
    EXPECT_EQ(steps.Pending(), 0u);
}

// The title bar's button (F3) closes the dialog as it closes every other,
// the keys in the find field too, where Enter finds.
TEST_F(HistoryDialog, TheTitleBarButtonClosesItFromTheFindField)
{
    Append(0, 1000000000, "alpha beta");
    Dialog dialog(kAlice, &side, history.get());
    dialog.script = [&](Answered& d) {
        TypeInFindBar(d, u"beta");
        EXPECT_EQ(GetFocus(), d.GetDlgItem(1056));
        EXPECT_TRUE(Platform::PressCommandButton());
        // Behind it: a dialog still open is closed the other way.
        PostMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(dialog.DoModal(parent), 1);
    // No warning means the button closed the dialog and no search ran.
    EXPECT_TRUE(warnings.shown.empty());
}
