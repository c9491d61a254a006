// The file-transfers window: rows made and updated from progress reports,
// the status line and bar of the selected row and why a failed one failed,
// cancelling, and dropping finished rows on hide; and the host over the
// core's services, which hands cancel, accept and decline to the contact's
// account.

#include "DialogsTestSupport.h"

#include "CContactListImpl.h"
#include "CServicesManagerImpl.h"
#include "CYolWMUI_FileLoadDlg.h"
#include "CYolWMUI_FileLoadServices.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlProgress.h"
#include "MemoryDatabase.h"
#include "NullProtocolsManager.h"
#include "TestSupport.h"
#include "YolGuids.h"

#include <map>
#include <memory>

using namespace dialogs_test;
using UI::CYolWMUI_FileLoadDlg;

namespace {

// Stands in for the window's host and records what the window asks of it. Cancels and warnings
// become text lines in call order, so tests compare the whole log at once. Logins come from the
// map, and the main window is whatever the fixture sets.
class RecordingHost final : public UI::MYolWMUI_FileLoadHost {
public:
    std::map<unsigned int, std::string> logins;
    std::vector<std::string> log;
    HWND main = nullptr;

    // The map's operator[] inserts an empty login for an id it lacks, so an unknown contact yields
    // an empty name rather than an error.
    CYolString ContactLogin(unsigned int contactId) override { return W(logins[contactId]); }
    void CancelTransfer(unsigned int contactId, const CYolString& fileName) override
    {
        log.push_back("cancel " + std::to_string(contactId) + " " + fileName.ToUtf8());
    }
    void ShowWarning(const CYolString& text) override { log.push_back("warning " + text.ToUtf8()); }
    HWND MainWindow() override { return main; }
};

// Builds one progress report. activate and outgoing default to 0. The tests use state 0 for an
// offer, 1 for running, 2 for completed, 3 for cancelled and 4 for failed.
Protocols::FTProgress Report(unsigned int contact, const char* file, unsigned int state, unsigned int total,
                             unsigned int done, unsigned int activate = 0, unsigned int outgoing = 0)
{
    Protocols::FTProgress p;
    p.contactId = contact;
    p.fileName = W(file);
    p.state = state;
    p.totalSize = total;
    p.doneSize = done;
    p.activate = activate;
    p.outgoing = outgoing;
    return p;
}

// The window is a single instance reached through static calls. SetUp hands it the host before any
// report arrives. TearDown destroys the instance before clearing the host, so every test starts
// with no rows and no window.
class FileLoadWindow : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // These logins give the "bob", "carol" and "dave" prefixes that Lines() shows for contacts
        // 7, 8 and 9.
        host.logins = {{7, "bob"}, {8, "carol"}, {9, "dave"}};
        host.main = parent;
        CYolWMUI_FileLoadDlg::SetHost(&host);
    }
    void TearDown() override
    {
        CYolWMUI_FileLoadDlg::Destroy();
        CYolWMUI_FileLoadDlg::SetHost(nullptr);
        DialogTest::TearDown();
    }

    // Dereferences Instance() without a check, so the tests call it only after a report or a Show
    // call has reached the window.
    static CYolWMUI_FileLoadDlg& Window() { return *CYolWMUI_FileLoadDlg::Instance(); }
    // Control 1201 is the status line, 1200 the progress bar, 1019 the Cancel/Clear button and
    // 1014 the list of rows.
    static std::string Status() { return Text(Window(), 1201); }
    static int Bar() { return static_cast<int>(SendMessage(GetDlgItem(Window(), 1200), PBM_GETPOS, 0, 0)); }
    static bool CancelEnabled() { return IsWindowEnabled(GetDlgItem(Window(), 1019)); }
    // Reads the list's lines in row order. An incoming row reads "login --> file" and an outgoing
    // one "login <-- file", with the file's folder cut off for both slash and backslash paths.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        const HWND list = GetDlgItem(Window(), 1014);
        for (int i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i)
            lines.push_back(UI::GetComboText(list, i).ToUtf8());
        return lines;
    }
    static std::vector<unsigned int> States()
    {
        std::vector<unsigned int> states;
        for (const auto& row : Window().Rows())
            states.push_back(row.state);
        return states;
    }

    RecordingHost host;
};

// The unit follows the total, and the done size is printed in that same unit. 10239 bytes stays in
// b, while 10240 becomes 10.00 Kb, and 5242880 of 20971520 prints as 5.00 / 20.00 Mb at 25
// percent. The percent is capped at 100, and a zero total gives 0.
TEST_F(FileLoadWindow, SizesAndBarFollowTheTotal)
{
    const struct {
        unsigned int done, total;
        const char* text;
        int percent;
    } cases[] = {
        {2000, 5000, "2000 / 5000 b", 40},
        {10240, 20480, "10.00 / 20.00 Kb", 50},
        // Precision 0 prints no digit for a total of 0.
        {7, 0, "7 /  b", 0},
        {5242880, 20971520, "5.00 / 20.00 Mb", 25},
        {10239, 10239, "10239 / 10239 b", 100},
        {0, 10485760, "0.00 / 10.00 Mb", 0},
        // A plug-in that reports more than it announced keeps the bar full.
        {9000, 3000, "9000 / 3000 b", 100},
        {4294967295u, 4294967295u, "4096.00 / 4096.00 Mb", 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CYolWMUI_FileLoadDlg::SizeText(c.done, c.total).ToUtf8(), c.text);
        EXPECT_EQ(CYolWMUI_FileLoadDlg::ProgressPercent(c.done, c.total), c.percent) << c.text;
    }
}

TEST_F(FileLoadWindow, FirstProgressReportMakesARowAndShowsIt)
{
    // The first report makes the window, shows it and selects its row. The second report, with
    // activate 0, adds a row but leaves the selection where it was.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/home/me/in/photo.jpg", 1, 5000, 2000));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "C:\\out\\notes.txt", 1, 20480, 10240, 0, 1));
    ASSERT_NE(CYolWMUI_FileLoadDlg::Instance(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bob --> photo.jpg", "carol <-- notes.txt"}));
    // The only row was selected; the second one, not activated, was not.
    EXPECT_EQ(Window().Selected(), 0);
    EXPECT_EQ(Status(), "2000 / 5000 b");
    EXPECT_EQ(Bar(), 40);
    EXPECT_TRUE(CancelEnabled());
    EXPECT_EQ(SoftKeyText(Window(), UI::CYolWMUI_BigDlg::ERight), "Hide");
    SaveGallery(Window(), "file_transfers");

    // Activation brings a row forward.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "C:\\out\\notes.txt", 1, 20480, 15360, 1, 1));
    EXPECT_EQ(Window().Selected(), 1);
    EXPECT_EQ(Status(), "15.00 / 20.00 Kb");
    EXPECT_EQ(Bar(), 75);
}

TEST_F(FileLoadWindow, ReportsForUnknownOrFinishedTransfersAreIgnored)
{
    // An offer (0), a completion or a cancel (2, 3) of a transfer without a
    // row makes none.
    for (unsigned int state : {0u, 2u, 3u})
        CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "a.bin", state, 100, 10));
    // No row was made, so the window stays hidden even though it now exists.
    EXPECT_EQ(Window().Rows().Count(), 0);
    EXPECT_FALSE(IsWindowVisible(Window()));

    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "a.bin", 1, 100, 10));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "a.bin", 2, 100, 100));
    EXPECT_EQ(Status(), "Loading completed");
    // Once the transfer has ended, the button turns from Cancel to Clear.
    EXPECT_EQ(Text(Window(), 1019), "Clear");
    // A late progress report cannot revive the finished row.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "a.bin", 1, 100, 50));
    EXPECT_EQ(States(), std::vector<unsigned int>{CYolWMUI_FileLoadDlg::ECompleted});
    EXPECT_EQ(Bar(), 100);
}

TEST_F(FileLoadWindow, ANewTransferOfAFinishedRowsFileTakesTheRowOver)
{
    // An offer we sent is listed at once, and its refusal ends the row.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "/tmp/a.bin", 1, 300, 0, 1, 1));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "b.bin", 1, 100, 10));
    // State 3 on an outgoing row ends it as terminated.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "/tmp/a.bin", 3, 0, 0, 0, 1));
    EXPECT_EQ(Status(), "Loading terminated");
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "b.bin", 1, 100, 20, 1));
    ASSERT_EQ(Window().Selected(), 1);

    // Sent again before the window was hidden: the row runs again, in front.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "/tmp/a.bin", 1, 300, 0, 1, 1));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"carol <-- a.bin", "bob --> b.bin"}));
    EXPECT_EQ(States(), (std::vector<unsigned int>{CYolWMUI_FileLoadDlg::ERunning, CYolWMUI_FileLoadDlg::ERunning}));
    EXPECT_EQ(Window().Selected(), 0);
    EXPECT_EQ(UI::GetComboSelection(GetDlgItem(Window(), 1014)), 0);
    EXPECT_EQ(Status(), "0 / 300 b");
    EXPECT_TRUE(CancelEnabled());
    EXPECT_TRUE(IsWindowVisible(Window()));
}

TEST_F(FileLoadWindow, EndStatesMapToRowStates)
{
    const struct {
        unsigned int reported;
        unsigned int row;
        const char* status;
    } cases[] = {
        {0, CYolWMUI_FileLoadDlg::ERunning, "50 / 100 b"},
        {1, CYolWMUI_FileLoadDlg::ERunning, "50 / 100 b"},
        {2, CYolWMUI_FileLoadDlg::ECompleted, "Loading completed"},
        {3, CYolWMUI_FileLoadDlg::ETerminated, "Loading terminated"},
        {4, CYolWMUI_FileLoadDlg::EFailed, "Loading terminated"},
        // A state no plug-in should send: the transfer is not running.
        {99, CYolWMUI_FileLoadDlg::EFailed, "Loading terminated"},
    };
    // Destroys the window on each pass so that every case starts from one fresh running row with
    // contact 9 and file "x".
    for (const auto& c : cases) {
        CYolWMUI_FileLoadDlg::Destroy();
        CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(9, "x", 1, 100, 10));
        // Reports 0 and 1 keep the row running at 50 of 100. Report 2 completes it, 3 terminates
        // it, and 4 or any unknown state marks it failed.
        CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(9, "x", c.reported, 100, 50));
        EXPECT_EQ(States(), std::vector<unsigned int>{c.row}) << c.reported;
        EXPECT_EQ(Status(), c.status) << c.reported;
    }
}

// A failed transfer whose report says why shows it below the button until
// a new transfer of the file takes the row over; picking another row shows
// that one's.
TEST_F(FileLoadWindow, AFailedTransferShowsWhyItFailed)
{
    const std::string why = "127.0.0.1:5190: HTTP proxy server error 403";
    // Two rows: the outgoing a.bin is activated and selected, while b.bin stays unselected.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/tmp/a.bin", 1, 100, 10, 1, 1));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "b.bin", 1, 100, 10));
    EXPECT_EQ(Window().ReasonText().ToUtf8(), "");
    Protocols::FTProgress failed = Report(7, "/tmp/a.bin", 4, 100, 10, 0, 1);
    failed.text = W(why);
    // The return value tells whether the report changed the row. The first failure does, so it
    // returns true.
    EXPECT_TRUE(CYolWMUI_FileLoadDlg::HandleTransferEvent(failed)) << "the failure is news, to be told";
    EXPECT_EQ(Status(), "Loading terminated");
    EXPECT_EQ(Window().ReasonText().ToUtf8(), why);
    failed.text = W("the account is not connected");
    // A second failure report for a row already failed returns false and keeps the first reason.
    EXPECT_FALSE(CYolWMUI_FileLoadDlg::HandleTransferEvent(failed)) << "a late report of the same end is not";
    EXPECT_EQ(Window().ReasonText().ToUtf8(), why);
    SaveGallery(Window(), "file_transfers_failed");

    const HWND list = GetDlgItem(Window(), 1014);
    SetFocus(list);
    // Moving the list's selection to b.bin shows that row's empty reason. Moving back shows the
    // failure's reason again.
    Key(VK_DOWN);
    EXPECT_EQ(Window().ReasonText().ToUtf8(), "");
    Key(VK_UP);
    EXPECT_EQ(Window().ReasonText().ToUtf8(), why);
    // A new running report for the failed file takes the row over and clears its reason.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/tmp/a.bin", 1, 100, 0, 1, 1));
    EXPECT_EQ(Status(), "0 / 100 b");
    EXPECT_EQ(Window().ReasonText().ToUtf8(), "");
}

// Cancel works on the selected row only. It calls the host at once with the contact and the full
// path, and marks the row terminated without waiting for the plug-in.
TEST_F(FileLoadWindow, CancelStopsTheSelectedTransferAtOnce)
{
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/tmp/a.bin", 1, 5000, 100));
    const HWND button = GetDlgItem(Window(), 1019);
    EXPECT_EQ(Text(Window(), 1019), "Cancel");
    RECT r;
    GetClientRect(button, &r);
    // Taps the middle of the button, the way a user's tap reaches it.
    Tap(button, r.right / 2, r.bottom / 2);
    EXPECT_EQ(host.log, std::vector<std::string>{"cancel 7 /tmp/a.bin"});
    EXPECT_EQ(States(), std::vector<unsigned int>{CYolWMUI_FileLoadDlg::ETerminated});
    EXPECT_EQ(Status(), "Loading terminated");
    EXPECT_EQ(Text(Window(), 1019), "Clear");
    // The plug-in's own report of the cancel, or of the failure the cancel
    // made of it, changes nothing more: the user stopped it.
    for (unsigned int state : {3u, 4u})
        EXPECT_FALSE(CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/tmp/a.bin", state, 5000, 100)));
    EXPECT_EQ(host.log.size(), 1u);
    EXPECT_EQ(States(), std::vector<unsigned int>{CYolWMUI_FileLoadDlg::ETerminated});
}

TEST_F(FileLoadWindow, HidingDropsCompletedAndCancelledRowsKeepingTheSelectedOne)
{
    for (const char* file : {"r0", "r1", "r2", "r3"})
        CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, file, 1, 100, 10));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "r1", 2, 100, 100));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "r2", 3, 100, 10));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "r3", 1, 100, 60, 1));
    ASSERT_EQ(Window().Selected(), 3);

    // The right soft key, "Hide", hides the window and drops the completed and cancelled rows. The
    // selected row then moves from index 3 to index 1, and the list's selection follows it.
    SoftKey(Window(), UI::CYolWMUI_BigDlg::ERight);
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bob --> r0", "bob --> r3"}));
    EXPECT_EQ(Window().Selected(), 1);
    EXPECT_EQ(UI::GetComboSelection(GetDlgItem(Window(), 1014)), 1);
    EXPECT_EQ(Status(), "60 / 100 b");
}

// A failed transfer stays with why it failed, however often the window is
// hidden, until the user clears its row; one that failed before it was
// listed is listed so, without coming forward.
TEST_F(FileLoadWindow, AFailedRowStaysWithItsReasonUntilTheUserClearsIt)
{
    // A failure report with a reason for a.bin, which first runs as an activated outgoing row.
    Protocols::FTProgress failed = Report(7, "/tmp/a.bin", 4, 100, 10, 0, 1);
    failed.text = W("10.0.0.1:4000: no answer");
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/tmp/a.bin", 1, 100, 10, 1, 1));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(failed);
    // A failure for b.bin, which has no row yet, adds a failed row but leaves the selection on
    // a.bin.
    Protocols::FTProgress notOffered = Report(8, "/tmp/b.bin", 4, 50, 0, 0, 1);
    CYolWMUI_FileLoadDlg::HandleTransferEvent(notOffered);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bob <-- a.bin", "carol <-- b.bin"}));
    EXPECT_EQ(Window().Selected(), 0);
    // Hiding and showing twice keeps both failed rows, unlike the completed or cancelled rows in
    // the test above.
    for (int i = 0; i < 2; ++i) {
        CYolWMUI_FileLoadDlg::Show(false);
        CYolWMUI_FileLoadDlg::Show(true);
    }
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bob <-- a.bin", "carol <-- b.bin"}));
    EXPECT_EQ(Status(), "Loading terminated");
    EXPECT_EQ(Window().ReasonText().ToUtf8(), "10.0.0.1:4000: no answer");

    const HWND button = GetDlgItem(Window(), 1019);
    EXPECT_EQ(Text(Window(), 1019), "Clear");
    RECT r;
    GetClientRect(button, &r);
    // Clear removes the selected failed row, and the selection falls on the remaining one.
    Tap(button, r.right / 2, r.bottom / 2);
    EXPECT_EQ(Lines(), std::vector<std::string>{"carol <-- b.bin"});
    EXPECT_EQ(Window().Selected(), 0);
    EXPECT_EQ(Status(), "Loading terminated");
    // Clearing the last row turns the button back to a disabled Cancel. No cancel reaches the
    // host.
    Tap(button, r.right / 2, r.bottom / 2);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(CancelEnabled());
    EXPECT_EQ(Text(Window(), 1019), "Cancel");
    EXPECT_TRUE(host.log.empty());
    CYolWMUI_FileLoadDlg::Show(false);
    // With no rows left, Show warns through the host instead of showing the window.
    CYolWMUI_FileLoadDlg::Show(true);
    EXPECT_EQ(host.log, std::vector<std::string>{"warning No file transfers"});
}

// A file sent from a chat brings the window over the chat; hidden again, it
// leaves the keys to the chat, not to the main window under it.
TEST_F(FileLoadWindow, HidingGivesTheKeysBackToTheWindowItCameOver)
{
    ui_test::Recorder chatLog;
    // A visible popup stands in for the chat that is in front when the report comes.
    const HWND chat = Make(chatLog, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600});
    SetForegroundWindow(chat);
    // An activated report brings the window to the foreground. Hiding it returns the foreground to
    // the window it came over.
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "/tmp/a.bin", 1, 100, 0, 1, 1));
    ASSERT_EQ(GetForegroundWindow(), static_cast<HWND>(Window()));
    SoftKey(Window(), UI::CYolWMUI_BigDlg::ERight);
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_EQ(GetForegroundWindow(), chat);

    // Shown from the main window's menu, it hands the keys back there.
    SetForegroundWindow(parent);
    // Shown from the main window, it records the main window as the one to return the keys to.
    CYolWMUI_FileLoadDlg::Show(true);
    ASSERT_EQ(GetForegroundWindow(), static_cast<HWND>(Window()));
    CYolWMUI_FileLoadDlg::Show(false);
    EXPECT_EQ(GetForegroundWindow(), parent);
    DestroyWindow(chat);
}

// A report that arrives while the user is in a menu or dialog lists and
// selects its row but leaves the window where it was, the keys with the user.
TEST_F(FileLoadWindow, AHeldReportUpdatesTheRowsWithoutComingForward)
{
    ui_test::Recorder menuLog;
    const HWND menu = Make(menuLog, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetForegroundWindow(menu);
    const struct {
        const char* name;
        Protocols::FTProgress report;
    } reports[] = {
        {"the first row", Report(7, "a.bin", 1, 100, 0, 1, 1)},
        {"a row that comes forward", Report(8, "b.bin", 1, 100, 0, 1, 1)},
        {"progress that comes forward", Report(7, "a.bin", 1, 100, 40, 1, 1)},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        // The second argument false holds the report back from showing the window. The rows and
        // the selection still change, while the window stays hidden and the menu keeps the
        // foreground.
        CYolWMUI_FileLoadDlg::HandleTransferEvent(r.report, false);
        EXPECT_FALSE(IsWindowVisible(Window()));
        EXPECT_EQ(GetForegroundWindow(), menu);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bob <-- a.bin", "carol <-- b.bin"}));
    EXPECT_EQ(Window().Selected(), 0);
    // The held progress report for a.bin still updates the status to 40 / 100 b.
    EXPECT_EQ(Status(), "40 / 100 b");
    DestroyWindow(menu);
}

TEST_F(FileLoadWindow, PickingARowInTheListShowsItsProgress)
{
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "one", 1, 100, 10));
    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(8, "two", 1, 1000, 900));
    const HWND list = GetDlgItem(Window(), 1014);
    SetFocus(list);
    // A down key in the list selects the second row, and the status and bar switch to its 900 of
    // 1000, at 90 percent.
    Key(VK_DOWN);
    EXPECT_EQ(Window().Selected(), 1);
    EXPECT_EQ(Status(), "900 / 1000 b");
    EXPECT_EQ(Bar(), 90);
}

TEST_F(FileLoadWindow, ShowWithoutRowsWarnsAndStaysHidden)
{
    // Show with no rows keeps the window hidden, warns once, and leaves the bar and button
    // disabled.
    CYolWMUI_FileLoadDlg::Show(true);
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_EQ(host.log, std::vector<std::string>{"warning No file transfers"});
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Window(), 1200)));
    EXPECT_FALSE(CancelEnabled());

    CYolWMUI_FileLoadDlg::HandleTransferEvent(Report(7, "f", 1, 10, 1));
    CYolWMUI_FileLoadDlg::Show(false);
    // Once a row exists, hiding and showing adds no second warning.
    CYolWMUI_FileLoadDlg::Show(true);
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_EQ(host.log.size(), 1u);
}

// The protocols manager's file commands as the services host sends them.
class FileCommands final : public YolTest::NullProtocolsManager {
public:
    // Each call on the manager is recorded as one text line in call order, and each returns 0.
    std::vector<std::string> log;
    int AcceptFile(unsigned int account, unsigned int contact, const CYolString& fileName,
                   const CYolString& targetPath) override
    {
        log.push_back("accept " + std::to_string(account) + " " + std::to_string(contact) + " " +
                      fileName.ToUtf8() + " " + targetPath.ToUtf8());
        return 0;
    }
    int RefuseFile(unsigned int account, unsigned int contact, const CYolString& fileName) override
    {
        log.push_back("refuse " + std::to_string(account) + " " + std::to_string(contact) + " " +
                      fileName.ToUtf8());
        return 0;
    }
};

// Wires the real services host to a contact list over an in-memory database and the recording
// manager. The host reaches both through the services manager, looked up by GUID.
class FileLoadServices : public ::testing::Test {
protected:
    ~FileLoadServices() override
    {
        // The contact list is released before the services' queues are stopped, and the host, the
        // last member declared, is destroyed first.
        model.reset();
        services.StopAllQueues();
    }
    void SetUp() override
    {
        // Each service is registered as a pointer to the interface it is looked up by.
        services.RegisterService(DatabaseGuid, static_cast<Database::CYolDatabase*>(&database));
        services.RegisterService(ProtocolsManagerGuid, static_cast<Protocols::CProtocolsManager*>(&manager));
        model = std::make_unique<CL::CContactListImpl>(&services);
        // The contact belongs to account 3, and its SrvLogName is the login that the host reports.
        contact = model->AddContact(kAccount, 0);
        model->SetItemString(contact, W("SrvLogName"), W("bob@example.org"));
    }

    static constexpr unsigned int kAccount = 3;
    MemoryDatabase database;
    FileCommands manager;
    Services::CServicesManagerImpl services;
    std::unique_ptr<CL::CContactListImpl> model;
    unsigned int contact = 0;
    std::vector<std::string> warnings;
    // The host gets no window, and its warnings go to the callback, which collects them in order.
    UI::CYolWMUI_FileLoadServices host{services, nullptr,
                                       [this](const CYolString& text) { warnings.push_back(text.ToUtf8()); }};
};

TEST_F(FileLoadServices, ActionsReachTheContactsAccount)
{
    EXPECT_EQ(host.ContactLogin(contact).ToUtf8(), "bob@example.org");
    EXPECT_TRUE(host.AcceptOffer(contact, W("a.txt"), W("/home/me/a.txt")));
    EXPECT_TRUE(host.DeclineOffer(contact, W("b.txt")));
    // The expected log shows that a cancel reaches the manager as a refusal of the file, with the
    // account and contact taken from the contact list.
    host.CancelTransfer(contact, W("c.txt"));
    const std::string id = std::to_string(contact);
    EXPECT_EQ(manager.log, (std::vector<std::string>{"accept 3 " + id + " a.txt /home/me/a.txt",
                                                     "refuse 3 " + id + " b.txt", "refuse 3 " + id + " c.txt"}));
    host.ShowWarning(W("No file transfers"));
    EXPECT_EQ(warnings, std::vector<std::string>{"No file transfers"});
}

TEST_F(FileLoadServices, UnknownContactReachesNoAccount)
{
    // An id that is not in the contact list resolves to no account. Accept and decline return
    // false, nothing reaches the manager, and the login comes back empty.
    EXPECT_FALSE(host.AcceptOffer(contact + 100, W("a.txt"), W("/tmp/a.txt")));
    EXPECT_FALSE(host.DeclineOffer(contact + 100, W("a.txt")));
    EXPECT_EQ(host.ContactLogin(contact + 100).ToUtf8(), "");
    EXPECT_TRUE(manager.log.empty());
}

} // namespace
