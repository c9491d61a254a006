// The find-user dialog over a protocols-manager double whose account gives
// two search pages: starting and stopping a search, the result rows, late
// results, and the commands of a result's menu against the real
// contact-list model.

#include "DialogsTestSupport.h"

#include "CContactListImpl.h"
#include "CServicesManagerImpl.h"
#include "CYolMenuInfo.h"
#include "CYolWMUI_FindUserDlg.h"
#include "CYolWMUI_TabPan.h"
#include "Controls/ControlListView.h"
#include "MemoryDatabase.h"
#include "TestSupport.h"
#include "NullProtocolsManager.h"
#include "ProtocolsManagerEvents.h"
#include "WindowSystem/DialogTemplate.h"
#include "WindowSystem/WindowModule.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dialogs_test;
using UI::CYolWMUI_BigDlg;
using UI::CYolWMUI_FindUserDlg;

namespace {

constexpr unsigned int kAccount = 7;
Platform::Module g_criteriaModule{"find-user test pages"};
constexpr int kCriteriaTemplate = 900;
// The id of the only field on each search page: the template registered in SetUp places an edit
// under it, DoDataExchange reads it and the tests type into it.
constexpr int kCriteriaEdit = 1001;

// A search page as a plug-in gives one: one field it copies on save.
class CriteriaPan final : public UI::CYolWMUI_SettingsPan {
public:
    // `saved` is held by reference, so the vector it names has to outlive the page; the fixture's
    // manager owns that vector.
    CriteriaPan(const char* caption, std::vector<std::string>& saved) : caption(caption), saved(saved) {}
    CYolString GetCaption() override { return CYolString::FromUtf8(caption); }
    CYolArray<unsigned int> GetImages() override { return {}; }
    YolTabDlg::TDlgTemplate GetDlgTemplate() override { return {&g_criteriaModule, kCriteriaTemplate}; }
    // On save it appends "caption:text", e.g. "Global:Smith" after typing Smith on the second
    // page, and "By JID:" for an untouched first page; it answers 1 whether saving or loading.
    int DoDataExchange(int save) override {
        if (save)
            saved.push_back(caption + std::string(":") + UI::GetDlgItemString(Handle(), kCriteriaEdit).ToUtf8());
        return 1;
    }

private:
    std::string caption;
    std::vector<std::string>& saved;
};

// Plays the account's side: it builds the search pages, records every search started and every
// contact sent or added, and lets each test choose the status, what a started search answers and
// what an addition answers.
class SearchManager final : public YolTest::NullProtocolsManager {
public:
    // How many of the two captions CreateSearchPanes turns into pages, so it must stay between 0
    // and 2; with 0 the dialog ends before any script runs.
    int pages = 2;
    Status status = Protocols::Offline;
    std::vector<int> searches;
    std::vector<std::string> saved;
    std::vector<std::string> log;

    // Adds one CriteriaPan per page, all sharing `saved`, so a search appends one entry per page
    // in tab order.
    int CreateSearchPanes(unsigned int account, YolTabDlg::CDlgInfo* panes) override {
        EXPECT_EQ(account, kAccount);
        const char* captions[] = {"By JID", "Global"};
        for (int i = 0; i < pages; ++i)
            panes->Add(new CriteriaPan(captions[i], saved));
        return 0;
    }
    // What handing a search to the account answers (negative: it never got there).
    int startResult = 0;

    // Records the page index that was searched, e.g. 1 for the "Global" page, so the tests can
    // check which page each press started.
    int StartSearch(unsigned int, int page) override {
        searches.push_back(page);
        return startResult;
    }
    // The dialog reads the status here to pick its menu (adding is offered only when Online) and
    // its message when a search ends.
    int GetStatus(unsigned int, Status& out) override {
        out = status;
        return 0;
    }
    // One line for each call, so a test can check that a contact made from a stranger is sent
    // exactly once.
    bool SendContact80(unsigned int, unsigned int contact) override {
        log.push_back("contact80 " + std::to_string(contact));
        return true;
    }
    // What the account answers to an addition.
    int addAnswer = Protocols::AddContactAnswer::Taken;

    // Records the group id, login and name of each addition, which the test compares against the
    // group it created and the alias "Bob".
    int AddContact(unsigned int, unsigned int group, const CYolString& login, const CYolString& name) override {
        log.push_back("add " + std::to_string(group) + " " + login.ToUtf8() + " " + name.ToUtf8());
        return addAnswer;
    }
};

// Records each request as "kind text" in call order, and answers menus with `choice`.
class RecordingFindUserHost final : public UI::MYolWMUI_FindUserHost {
public:
    std::vector<std::string> log;
    // Separators are recorded as -1, so {0, 1, 2, -1, 4, 3} means three commands, a separator,
    // then 4 and 3.
    std::vector<int> menuCommands;  // of the last menu shown
    // What PopupMenu answers; -1 picks nothing unless a test sets a command such as EClear.
    int choice = -1;
    // Counts result images drawn; each row carries image 3 from User, and the test only asks that
    // at least one was drawn.
    unsigned int drawn = 0;

    void ShowWarning(const CYolString& text) override { log.push_back("warning " + text.ToUtf8()); }
    void ShowInformation(const CYolString& text) override { log.push_back("information " + text.ToUtf8()); }
    void OpenChat(unsigned int contact) override { log.push_back("chat " + std::to_string(contact)); }
    void ShowContactDetails(HWND, unsigned int contact) override {
        log.push_back("details " + std::to_string(contact));
    }
    // Accepts with the first group offered, so it relies on the dialog never asking when the
    // account has no group; the test with no group expects a warning instead.
    bool AskAddContact(HWND, unsigned int, const CYolArray<unsigned int>& groups, unsigned int& group,
                       CYolString& login, CYolString& name) override {
        log.push_back("ask " + login.ToUtf8() + " " + name.ToUtf8());
        group = groups[0];
        return true;
    }
    // The previous menu's commands are cleared first, so after several menus the vector holds only
    // the last one.
    int PopupMenu(HWND, const CYolMenuInfo& menu, const RECT&, POINT) override {
        menuCommands.clear();
        for (int i = 0; i < menu.Count(); ++i)
            menuCommands.push_back(menu[i].kind == CYolMenuItemInfo::Separator ? -1 : menu[i].commandId);
        return choice;
    }
    void DrawImage(HDC, unsigned int, POINT) override { ++drawn; }
};

// Every result gets the nick "nick" and image 3; gender and age default to 0, which GenderAgeText
// shows as an empty column.
Protocols::UserInfo User(unsigned int contact, const char* login, unsigned char gender = 0, unsigned short age = 0) {
    Protocols::UserInfo user;
    user.contactId = contact;
    user.login = CYolString::FromUtf8(login);
    user.nick = CYolString::FromUtf8("nick");
    user.imageIds.Add(3);
    user.gender = gender;
    user.age = age;
    return user;
}

class FindUser : public DialogTest {
protected:
    // The page template is registered before any dialog can build a page, and both services are
    // registered before the contact list is built, which is then told that account 7 exists.
    void SetUp() override {
        DialogTest::SetUp();
        DialogTemplate page;
        page.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
        page.cx = 150;
        page.cy = 40;
        page.items = {{WC_EDIT, kCriteriaEdit, 4, 4, 140, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER, u""}};
        RegisterDialogTemplate(&g_criteriaModule, kCriteriaTemplate, page);
        services.RegisterService(DatabaseGuid, static_cast<Database::CYolDatabase*>(&database));
        services.RegisterService(ProtocolsManagerGuid, static_cast<Protocols::CProtocolsManager*>(&manager));
        model = std::make_unique<CL::CContactListImpl>(&services);
        services.SendEvent(model->GetEventsClientId(), ProtocolsManagerGuid,
                           Protocols::ProtocolsManagerEvent::AccountAdded,
                           new Services::CEventArg_Data<unsigned int>(kAccount), nullptr, true);
    }
    // The model is released before the service queues stop, and the base fixture is torn down
    // last.
    void TearDown() override {
        model.reset();
        services.StopAllQueues();
        DialogTest::TearDown();
    }
    // The Scripted dialog lives only for this call, so once Open returns no find-user dialog is
    // open; the late-answer test relies on this. Run answers 2 when the dialog is closed with the
    // right key.
    std::intptr_t Open(const std::function<void(CYolWMUI_FindUserDlg&)>& script) {
        Scripted<CYolWMUI_FindUserDlg> dialog(&services, host, kAccount);
        dialog.script = [&](auto& d) { script(d); };
        return CYolWMUI_FindUserDlg::Run(parent, dialog);
    }
    // Starts a search from the first page and hands the dialog one result.
    static void SearchAndFind(CYolWMUI_FindUserDlg& d, const Protocols::UserInfo& user) {
        // Page 0 is selected before the left key, so the search started is page 0; the result goes
        // through the static entry point, which hands it to the open dialog.
        d.SelectTab(d.TabIdAt(0));
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        CYolWMUI_FindUserDlg::OnSearchResult(&user);
    }
    // Counts the rows the list view really shows, so a test can check that it agrees with
    // ResultCount.
    static int ListCount(CYolWMUI_FindUserDlg& d) { return ListView_GetItemCount(d.ResultList()); }
    static void Close(CYolWMUI_FindUserDlg& d) { SoftKey(d, CYolWMUI_BigDlg::ERight); }

    // Members are destroyed in reverse order: host, model, services, then manager and database, so
    // the two objects registered with the services outlive them.
    MemoryDatabase database;
    SearchManager manager;
    Services::CServicesManagerImpl services;
    std::unique_ptr<CL::CContactListImpl> model;
    RecordingFindUserHost host;
};

// Gender 2 reads "M", 1 reads "F" and any other value nothing; an age is shown only from 1 to 999,
// e.g. (0, 1000) gives "" and (0, 999) gives "999", and the two parts are joined by " - " only
// when both are present.
TEST(FindUserText, GenderAndAgeColumn) {
    const struct {
        unsigned int gender, age;
        const char* text;
    } cases[] = {{2, 25, "M - 25"}, {1, 0, "F"}, {0, 1000, ""}, {0, 999, "999"}, {1, 1, "F - 1"}, {3, 5, "5"}};
    for (const auto& c : cases)
        EXPECT_EQ(CYolWMUI_FindUserDlg::GenderAgeText(c.gender, c.age).ToUtf8(), c.text) << c.gender << c.age;
}

TEST_F(FindUser, TheResultPageFollowsTheAccountsPagesAndNoPagesCloseTheDialog) {
    EXPECT_EQ(Open([&](auto& d) {
                  // Two account pages plus the result page make three tabs.
                  ASSERT_EQ(d.TabCount(), 3);
                  EXPECT_EQ(d.GetTab(d.ResultTabId())->caption.ToUtf8(), "Result");
                  EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Search");
                  EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ERight), "Close");
                  SaveGallery(d, "find_user");
                  Close(d);
              }),
              2);
    // With no pages the dialog closes before the script runs, yet still answers 2.
    manager.pages = 0;
    bool ran = false;
    EXPECT_EQ(Open([&](auto&) { ran = true; }), 2);
    EXPECT_FALSE(ran);
}

TEST_F(FindUser, SearchNeedsAPageFirstThenRepeatsTheLastOne) {
    Open([&](auto& d) {
        // Pressing Search while the result page is shown before any page was searched warns and
        // sends nothing.
        d.SelectTab(d.ResultTabId());
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        EXPECT_FALSE(d.IsBusy());
        EXPECT_EQ(host.log, std::vector<std::string>{"warning Please, click need tab for search and try again"});
        EXPECT_TRUE(manager.searches.empty());

        // The second page searches as index 1, and starting a search switches to the result page
        // and turns the left key into "Stop".
        d.SelectTab(d.TabIdAt(1));
        TypeInto(d.GetTab(d.TabIdAt(1))->pan->Handle(), kCriteriaEdit, u"Smith");
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        EXPECT_TRUE(d.IsBusy());
        EXPECT_EQ(manager.searches, std::vector<int>{1});
        EXPECT_EQ(d.GetCurTabId(), d.ResultTabId());
        EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Stop");
        // Both pages save their fields, not only the selected one.
        EXPECT_EQ(manager.saved, (std::vector<std::string>{"By JID:", "Global:Smith"}));

        // "Stop": the plug-in is not asked, its later results are dropped.
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        // After Stop the left key reads "Search" again, and a result that arrives later adds no
        // row.
        EXPECT_FALSE(d.IsBusy());
        EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Search");
        const Protocols::UserInfo late = User(5, "late@example.org");
        CYolWMUI_FindUserDlg::OnSearchResult(&late);
        EXPECT_EQ(d.ResultCount(), 0);

        // On the result page the last page searches again.
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        // A press on the result page repeats the last searched page, index 1, rather than warning
        // again.
        EXPECT_EQ(manager.searches, (std::vector<int>{1, 1}));
        Close(d);
    });
}

TEST_F(FindUser, ResultsComeAsRowsUntilTheEndMarker) {
    Open([&](auto& d) {
        d.SelectTab(d.TabIdAt(0));
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        const Protocols::UserInfo bob = User(11, "bob@example.org", 2, 25);
        const Protocols::UserInfo carol = User(12, "carol@example.org", 1);
        CYolWMUI_FindUserDlg::OnSearchResult(&bob);
        CYolWMUI_FindUserDlg::OnSearchResult(&carol);
        ASSERT_EQ(d.ResultCount(), 2);
        EXPECT_EQ(ListCount(d), 2);
        EXPECT_EQ(d.Result(0).texts[0].ToUtf8(), "bob@example.org");
        // Column 5 holds GenderAgeText(2, 25), i.e. "M - 25"; carol's gender 1 with age 0 gives
        // "F".
        EXPECT_EQ(d.Result(0).texts[5].ToUtf8(), "M - 25");
        EXPECT_EQ(d.Result(1).texts[5].ToUtf8(), "F");
        // The first row is selected once results arrive.
        EXPECT_EQ(ListView_GetNextItem(d.ResultList(), -1, LVNI_SELECTED), 0);
        SaveGallery(d, "find_user_results");
        EXPECT_GT(host.drawn, 0u);
        // A null result is the end marker: the dialog stops being busy and ignores anything that
        // arrives later.
        CYolWMUI_FindUserDlg::OnSearchResult(nullptr);
        EXPECT_FALSE(d.IsBusy());
        const Protocols::UserInfo late = User(13, "dave@example.org");
        CYolWMUI_FindUserDlg::OnSearchResult(&late);
        EXPECT_EQ(d.ResultCount(), 2);
        Close(d);
    });
    // With the dialog gone, a late answer finds nothing to go to.
    const Protocols::UserInfo late = User(14, "erin@example.org");
    // The static entry point finds no open dialog, so the answer is dropped.
    CYolWMUI_FindUserDlg::OnSearchResult(&late);
    EXPECT_EQ(CYolWMUI_FindUserDlg::Open(), nullptr);
}

// However a search ends, the user reads how: nobody found, the plug-in's
// why when it failed, or that the account is not connected; rows alone say
// enough.
TEST_F(FindUser, EverySearchEndsInWords) {
    const std::string failure = "This server has no user directory to search";
    const struct {
        Protocols::Status status;
        int found;
        const char* failure;
        std::vector<std::string> said;
    } cases[] = {
        {Protocols::Online, 0, nullptr, {"information Nothing found"}},
        {Protocols::Online, 0, "", {"information Nothing found"}},
        {Protocols::Online, 2, nullptr, {}},
        {Protocols::Online, 0, failure.c_str(), {"warning " + failure}},
        {Protocols::Online, 1, failure.c_str(), {"warning " + failure}},
        {Protocols::Offline, 0, nullptr, {"warning The account is not connected: connect it and search again"}},
    };
    // The status and the host's log are reset for each case, so each dialog is judged only by what
    // it said.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.found) + " " + (c.failure ? c.failure : "-"));
        manager.status = c.status;
        host.log.clear();
        Open([&](auto& d) {
            d.SelectTab(d.TabIdAt(0));
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
            for (int i = 0; i < c.found; ++i) {
                const Protocols::UserInfo user = User(20 + i, "bob@example.org");
                CYolWMUI_FindUserDlg::OnSearchResult(&user);
            }
            // "Clear" empties the page, not what the search found.
            d.ClearResults();
            // A failure case passes a result carrying the failure text as its end marker; an empty
            // failure text still ends in "Nothing found".
            Protocols::UserInfo end;
            end.failure = CYolString::FromUtf8(c.failure ? c.failure : "");
            CYolWMUI_FindUserDlg::OnSearchResult(c.failure ? &end : nullptr);
            EXPECT_FALSE(d.IsBusy());
            EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Search");
            Close(d);
        });
        // The found rows were cleared before the end, yet a search that found two says nothing, so
        // the message depends on what was found, not on the rows left on the page.
        EXPECT_EQ(host.log, c.said);
    }
}

// A server that never answers: the search ends after the wait, each result
// having started the wait again, and says so; a search the user stopped
// says nothing, and the server's late answers are dropped.
TEST_F(FindUser, ASearchWithoutAnAnswerEndsAfterTheWaitAndSaysSo) {
    manager.status = Protocols::Online;
    // The wait the dialog allows without an answer; the clock is advanced by hand, and
    // PumpMessages lets the dialog act on its timer.
    const unsigned int wait = CYolWMUI_FindUserDlg::kNoAnswerMs;
    Open([&](auto& d) {
        d.SelectTab(d.TabIdAt(0));
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        // One millisecond short of the wait, the search is still running.
        clock.Advance(wait - 1);
        Platform::PumpMessages();
        EXPECT_TRUE(d.IsBusy());
        const Protocols::UserInfo bob = User(11, "bob@example.org");
        // The result restarts the wait: another wait-1 later, 2*wait-2 after the start, the dialog
        // is still busy.
        CYolWMUI_FindUserDlg::OnSearchResult(&bob);
        clock.Advance(wait - 1);
        Platform::PumpMessages();
        EXPECT_TRUE(d.IsBusy());
        EXPECT_TRUE(host.log.empty());

        // The last millisecond brings it to exactly one full wait after the last result, which
        // ends the search with a warning.
        clock.Advance(1);
        Platform::PumpMessages();
        EXPECT_FALSE(d.IsBusy());
        EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Search");
        EXPECT_EQ(host.log, std::vector<std::string>{"warning The server did not answer: the search has stopped"});
        const Protocols::UserInfo late = User(12, "carol@example.org");
        CYolWMUI_FindUserDlg::OnSearchResult(&late);
        CYolWMUI_FindUserDlg::OnSearchResult(nullptr);
        // The result and end marker that arrive after the timeout are dropped, and the one row
        // from bob stays.
        EXPECT_EQ(d.ResultCount(), 1);

        host.log.clear();
        // The first press starts a search and the second stops it; a full wait then passes with
        // nothing said.
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        SoftKey(d, CYolWMUI_BigDlg::ELeft);
        clock.Advance(wait);
        Platform::PumpMessages();
        EXPECT_FALSE(d.IsBusy());
        EXPECT_TRUE(host.log.empty());
        Close(d);
    });
    // Only the two starts reached the account, both on page 0; the stop is not a search.
    EXPECT_EQ(manager.searches, (std::vector<int>{0, 0}));
}

// However a search ends, the left key reads "Search" at once, and its next
// press starts the next search rather than stopping one that is over.
TEST_F(FindUser, HoweverASearchEndsTheLeftKeySearchesAgain) {
    manager.status = Protocols::Online;
    const struct {
        const char* how;
        int startResult;
        std::function<void(CYolManualClock&)> end;
        const char* said;
    } cases[] = {
        {"by the wait", 0,
         [](CYolManualClock& clock) {
             clock.Advance(CYolWMUI_FindUserDlg::kNoAnswerMs);
             Platform::PumpMessages();
         },
         "warning The server did not answer: the search has stopped"},
        {"by the server's refusal", 0,
         [](CYolManualClock&) {
             Protocols::UserInfo end;
             end.failure = CYolString(u"The server refused the search");
             CYolWMUI_FindUserDlg::OnSearchResult(&end);
         },
         "warning The server refused the search"},
        {"by the last result", 0,
         [](CYolManualClock&) {
             const Protocols::UserInfo bob = User(11, "bob@example.org");
             CYolWMUI_FindUserDlg::OnSearchResult(&bob);
             CYolWMUI_FindUserDlg::OnSearchResult(nullptr);
         },
         nullptr},
        {"by the plug-in's failure to send", 0, [](CYolManualClock&) { CYolWMUI_FindUserDlg::OnSearchResult(nullptr); },
         "information Nothing found"},
        {"by a search the account never got", -2, [](CYolManualClock&) {},
         "warning The search could not be sent: try again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        manager.startResult = c.startResult;
        manager.searches.clear();
        host.log.clear();
        Open([&](auto& d) {
            d.SelectTab(d.TabIdAt(0));
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
            c.end(clock);
            EXPECT_FALSE(d.IsBusy());
            EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Search");
            EXPECT_EQ(host.log, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});

            // Reset so that the next press reaches the account and the search runs.
            manager.startResult = 0;
            SoftKey(d, CYolWMUI_BigDlg::ELeft);
            EXPECT_TRUE(d.IsBusy());
            EXPECT_EQ(SoftKeyText(d, CYolWMUI_BigDlg::ELeft), "Stop");
            // The second press started a new search on the same page rather than stopping one.
            EXPECT_EQ(manager.searches, (std::vector<int>{0, 0}));
            Close(d);
        });
    }
}

TEST_F(FindUser, ClearDuringASearchStartsTheRowsAgainFromTheTop) {
    Open([&](auto& d) {
        SearchAndFind(d, User(11, "bob@example.org"));
        // PopupMenu answers EClear, so the menu opened below clears the rows.
        host.choice = CYolWMUI_FindUserDlg::EClear;
        d.OnResultContextMenu(POINT{0, 0});
        EXPECT_EQ(d.ResultCount(), 0);
        EXPECT_EQ(ListCount(d), 0);
        const Protocols::UserInfo carol = User(12, "carol@example.org");
        CYolWMUI_FindUserDlg::OnSearchResult(&carol);
        ASSERT_EQ(d.ResultCount(), 1);
        // Once the rows are cleared, later results of the same search fill the page from row 0
        // again.
        EXPECT_EQ(d.Result(0).contactId, 12u);
        Close(d);
    });
}

TEST_F(FindUser, TheMenuOffersAddingOnlyWhileTheAccountIsConnected) {
    const struct {
        Protocols::Status status;
        bool onRow;
        std::vector<int> commands;
    } cases[] = {
        {Protocols::Offline, true, {0, 1, 2, 3}},
        {Protocols::Online, true, {0, 1, 2, -1, 4, 3}},
        {Protocols::Online, false, {3}},
    };
    for (const auto& c : cases) {
        manager.status = c.status;
        Open([&](auto& d) {
            SearchAndFind(d, User(11, "bob@example.org"));
            RECT row{};
            ListView_GetItemRect(d.ResultList(), 0, &row, LVIR_BOUNDS);
            // Either the middle of row 0 or 200 pixels below it, and then converted to screen
            // coordinates before being handed to the dialog.
            POINT at{row.left + 4, c.onRow ? (row.top + row.bottom) / 2 : row.bottom + 200};
            ClientToScreen(d.ResultList(), &at);
            d.OnResultContextMenu(at);
            EXPECT_EQ(host.menuCommands, c.commands) << c.status << c.onRow;
            Close(d);
        });
    }
}

TEST_F(FindUser, ChattingWithAStrangerMakesItAContactOfTheAccountFirst) {
    // A temporary contact stands for a stranger the search finds; its alias should carry over to
    // the contact made from it.
    const unsigned int stranger = model->FindOrAddTempContact(kAccount, W("bob@example.org"));
    model->SetItemString(stranger, W("CL Alias"), W("Bob"));
    Open([&](auto& d) {
        SearchAndFind(d, User(stranger, "bob@example.org"));
        d.RunResultCommand(CYolWMUI_FindUserDlg::ESendMessage, 0);
        // Sending a message replaces the row's contact with a new, permanent one that keeps the
        // login and alias.
        const unsigned int added = d.Result(0).contactId;
        EXPECT_NE(added, stranger);
        EXPECT_FALSE(model->IsTempContact(added));
        CYolString login, alias;
        model->GetItemString(added, W("SrvLogName"), login);
        model->GetItemString(added, W("CL Alias"), alias);
        EXPECT_EQ(login.ToUtf8(), "bob@example.org");
        EXPECT_EQ(alias.ToUtf8(), "Bob");
        EXPECT_EQ(manager.log, std::vector<std::string>{"contact80 " + std::to_string(added)});
        EXPECT_EQ(host.log, std::vector<std::string>{"chat " + std::to_string(added)});
        // A contact already in the list is chatted with as it is; an index
        // that is no row does nothing.
        d.RunResultCommand(CYolWMUI_FindUserDlg::ESendMessage, 0);
        d.RunResultCommand(CYolWMUI_FindUserDlg::EDetails, 5);
        d.RunResultCommand(CYolWMUI_FindUserDlg::EDetails, -1);
        EXPECT_EQ(host.log.size(), 2u);
        EXPECT_EQ(manager.log.size(), 1u);
        Close(d);
    });
}

// The stranger found wrote, was let through and is a contact of the account
// now (its temporary contact went): the row follows it, and the chat is
// with that contact, none made twice. A stranger whose temporary contact
// went while it stayed a stranger gets a contact made as any stranger does.
TEST_F(FindUser, AResultWhoseStrangerBecameAContactChatsWithThatContact) {
    const unsigned int found = model->FindOrAddTempContact(kAccount, W("erin@example.org"));
    const unsigned int gone = model->FindOrAddTempContact(kAccount, W("dave@example.org"));
    Open([&](auto& d) {
        SearchAndFind(d, User(found, "erin@example.org"));
        const Protocols::UserInfo dave = User(gone, "dave@example.org");
        CYolWMUI_FindUserDlg::OnSearchResult(&dave);
        CYolWMUI_FindUserDlg::OnSearchResult(nullptr);
        // Both temporary contacts go; only erin gets a permanent contact whose login matches, so
        // row 0 must find it by login.
        model->RemoveTempContact(found);
        model->RemoveTempContact(gone);
        const unsigned int erin = model->AddContact(kAccount, 0);
        model->SetItemString(erin, W("SrvLogName"), W("erin@example.org"));

        // Row 0 switches to erin's contact without any SendContact80, and the details that follow
        // are asked for that contact too.
        d.RunResultCommand(CYolWMUI_FindUserDlg::ESendMessage, 0);
        EXPECT_EQ(d.Result(0).contactId, erin);
        d.RunResultCommand(CYolWMUI_FindUserDlg::EDetails, 0);
        // Row 1 has no contact with its login, so a new one is made and sent once.
        d.RunResultCommand(CYolWMUI_FindUserDlg::ESendMessage, 1);
        const unsigned int made = d.Result(1).contactId;
        EXPECT_FALSE(model->IsTempContact(made));
        CYolString login;
        model->GetItemString(made, W("SrvLogName"), login);
        EXPECT_EQ(login.ToUtf8(), "dave@example.org");
        EXPECT_EQ(host.log, (std::vector<std::string>{"chat " + std::to_string(erin), "details " + std::to_string(erin),
                                                      "chat " + std::to_string(made)}));
        EXPECT_EQ(manager.log, std::vector<std::string>{"contact80 " + std::to_string(made)});
        Close(d);
    });
}

TEST_F(FindUser, AddingNeedsAGroupAndAddsWhatTheDialogConfirmed) {
    const unsigned int stranger = model->FindOrAddTempContact(kAccount, W("bob@example.org"));
    model->SetItemString(stranger, W("CL Alias"), W("Bob"));
    Open([&](auto& d) {
        SearchAndFind(d, User(stranger, "bob@example.org"));
        // With no group in the account the dialog warns and never asks the host.
        d.RunResultCommand(CYolWMUI_FindUserDlg::EAddContact, 0);
        EXPECT_EQ(host.log,
                  std::vector<std::string>{"warning Before adding a contact, please create at least one group"});
        Close(d);
    });
    // AddGroup answers 0 on failure, hence the check.
    const unsigned int group = model->AddGroup(kAccount);
    ASSERT_NE(group, 0u);
    host.log.clear();
    Open([&](auto& d) {
        SearchAndFind(d, User(stranger, "bob@example.org"));
        d.RunResultCommand(CYolWMUI_FindUserDlg::EAddContact, 0);
        Close(d);
    });
    // The name offered is the temporary contact's alias "Bob", not the result's nick.
    EXPECT_EQ(host.log, std::vector<std::string>{"ask bob@example.org Bob"});
    EXPECT_EQ(manager.log, std::vector<std::string>{"add " + std::to_string(group) + " bob@example.org Bob"});
    // A result the account's list holds already: the account says so, and
    // so does the dialog.
    manager.addAnswer = Protocols::AddContactAnswer::AlreadyListed;
    host.log.clear();
    Open([&](auto& d) {
        SearchAndFind(d, User(stranger, "bob@example.org"));
        d.RunResultCommand(CYolWMUI_FindUserDlg::EAddContact, 0);
        Close(d);
    });
    EXPECT_EQ(host.log, (std::vector<std::string>{"ask bob@example.org Bob",
                                                  "warning This contact is already in the account's list"}));
}

} // namespace
