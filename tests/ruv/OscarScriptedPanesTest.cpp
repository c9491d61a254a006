// The OSCAR account's pages inside the program's dialogs, with the account
// signed on to the scripted OSCAR server's meta service over loopback: a
// contact's details fill its pages once they arrive, and details that come
// after the dialog closed are kept for the next time it opens; a page's one
// changed field goes out as one change; a search from the pages brings its
// hit into the dialog's results and opens the hit's details, and carries
// what the search pages hold; a refused sign-on is put right on the
// account-settings pages; and a user found whom the list does not hold is
// written to from the result's menu (the server's "answer" scenario, whose
// directory users answer every text), each text reaching the server
// addressed to that user and each answer the same contact.

#include "RuvPanesSupport.h"

#include "CYolWMUI_DetailsDlg.h"
#include "CYolWMUI_FindUserDlg.h"
#include "Controls/ControlButton.h"
#include "MissingPeer.h"
#include "FindUserHostSupport.h"
#include "PeerProcess.h"
#include "ProsodyFixture.h"
#include "RuvMetaPackets.h"
#include "RuvPaneTemplates.h"
#include "RuvTestSupport.h"
#include "SecretFieldSupport.h"
#include "WindowSystem/WindowFocus.h"

#include <functional>
#include <optional>

namespace {

using namespace RuvPanesTest;
using UI::CYolWMUI_BigDlg;
using XmppPeers::HaveProgram;
using XmppPeers::kPython;
using XmppTest::AccountEventRecord;
namespace E = Protocols::AccountEvent;


class OscarScriptedPanes : public ::testing::Test {
protected:
    void SetUp() override {
        Serve({});
        if (server)
            SignOn();
    }
    // Starts the server's `scenario` with `extra` arguments, and points the
    // account at it as `login` with `password`.
    void Serve(const std::vector<std::string>& extra, const std::string& login = "100200",
               const std::string& password = "secret", const std::string& scenario = "meta") {
        if (!HaveProgram(kPython))
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
        CRuvDictionaries::LoadFrom(CYolString::FromUtf8(YOL_ASSETS_DIR "/Ruv/"));
        windows.Start();
        a.manager.pagesServices = &a.services;
        a.manager.pagesClient = a.account->GetClientId();
        std::vector<std::string> args{kPython,   std::string(YOL_PEERS_DIR) + "/oscar_server.py",
                                      scenario,  "--user",
                                      "100200",  "--password",
                                      "secret",  "--control"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<PeerProcess>(args, log.PathOf("server.log"), true, true);
        std::optional<std::string> port = server->NextLine(10000);
        ASSERT_TRUE(port && port->rfind("PORT ", 0) == 0) << Log();
        loginPort = static_cast<unsigned int>(std::stoul(port->substr(5)));
        a.Setup(login, password, loginPort);
    }
    void SignOn() {
        a.SetStatus(Protocols::Online);
        ASSERT_EQ(Report(), "SIGNED ON") << Log();
        ASSERT_TRUE(a.WaitForStatus(Protocols::Online)) << Log();
        ASSERT_EQ(Report(), "STORED DELETED") << Log();
    }
    void TearDown() override {
        if (server) {
            a.SetStatus(Protocols::Offline);
            EXPECT_EQ(Report(), "DONE") << Log();
        }
        windows.Stop();
        CRuvDictionaries::Clear();
    }

    std::string Report(int timeoutMs = 30000) { return server->NextLine(timeoutMs).value_or("(nothing)"); }
    std::string Log() { return ReadText(log.PathOf("server.log")); }
    // Waits for the account's event of that number; the events passed on
    // the way are kept for later waits.
    std::optional<AccountEventRecord> WaitForEvent(int event) {
        std::optional<AccountEventRecord> found;
        a.Eventually([&] {
            for (auto& e : a.manager.TakeEvents())
                seen.push_back(std::move(e));
            for (auto it = seen.begin(); it != seen.end(); ++it) {
                if (it->event == event) {
                    found = *it;
                    seen.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // The contact-details dialog of `contact`, with the script run in it.
    std::intptr_t OpenDetails(HWND owner, unsigned int contact,
                              const std::function<void(UI::CYolWMUI_ContactDetailsDlg&)>& script) {
        dialogs_test::Scripted<UI::CYolWMUI_ContactDetailsDlg> dialog(&a.services, contact);
        dialog.script = [&](auto& d) { script(d); };
        return UI::CYolWMUI_ContactDetailsDlg::Run(owner, dialog);
    }
    // Starts the search of the page shown and hands the account's results
    // to the dialog as the program does, up to the end of the search.
    void Search(UI::CYolWMUI_FindUserDlg& d, const std::string& reported) {
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
        EXPECT_EQ(Report(), reported) << Log();
        for (;;) {
            std::optional<AccountEventRecord> result = WaitForEvent(E::SearchResult);
            ASSERT_TRUE(result) << Log();
            UI::CYolWMUI_FindUserDlg::OnSearchResult(result->hasSecond ? &result->user : nullptr);
            if (!result->hasSecond || result->user.contactId == 0)
                break;
        }
        EXPECT_FALSE(d.IsBusy());
    }

    TempFolder log;
    std::unique_ptr<PeerProcess> server;
    unsigned int loginPort = 0;
    std::vector<AccountEventRecord> seen;
    // The windows are made after the account, and go after it: the
    // account's threads read the windows' clock until the account is gone.
    std::unique_ptr<dialogs_test::DialogWindows> windowsHolder;
    LiveRuvAccount a;
    dialogs_test::DialogWindows& windows = *(windowsHolder = std::make_unique<dialogs_test::DialogWindows>());
};

TEST_F(OscarScriptedPanes, AContactsPagesShowItsDetailsOnceTheyArrive) {
    const unsigned int bob = a.ContactOf("100300");
    ASSERT_NE(bob, 0u);
    dialogs_test::Scripted<UI::CYolWMUI_ContactDetailsDlg> dialog(&a.services, bob);
    dialog.script = [&](auto& d) {
        EXPECT_EQ(Report(), "INFO 100300") << Log();
        ASSERT_TRUE(WaitForEvent(E::ContactDetailsReady)) << Log();
        // What the program does on that event.
        UI::CYolWMUI_ContactDetailsDlg::Refresh(bob);
        Platform::PumpMessages();
        EXPECT_EQ(Text(Page(d, 0), F(1)), "Боб");
        EXPECT_EQ(Text(Page(d, 0), F(4)), "bob@example.org");
        EXPECT_EQ(Text(Page(d, 3), F(0)), "Рога и копыта");
        EXPECT_EQ(Text(Page(d, 5), F(0)), "Male");
        EXPECT_EQ(Text(Page(d, 8), F(0)), "Привет всем");
        d.SelectTab(d.TabIdAt(0));
        windows.SaveGallery(d, "ruv_contact_from_server");
        SendMessage(d.Handle(), WM_COMMAND, IDCANCEL, 0);
    };
    UI::CYolWMUI_ContactDetailsDlg::Run(windows.Parent(), dialog);
}

TEST_F(OscarScriptedPanes, OnlyTheChangedFieldOfTheOwnPagesGoesOut) {
    dialogs_test::Scripted<UI::CYolWMUI_UserDetailsDlg> dialog(&a.services, LiveRuvAccount::kAccountId);
    dialog.script = [&](auto& d) {
        EXPECT_EQ(Report(), "INFO 100200") << Log();
        ASSERT_TRUE(WaitForEvent(E::OwnDetailsReady)) << Log();
        UI::CYolWMUI_UserDetailsDlg::Refresh(LiveRuvAccount::kAccountId);
        Platform::PumpMessages();
        SetText(Page(d, 0), F(1), "Newnick");
        SendMessage(d.Handle(), WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(UI::CYolWMUI_UserDetailsDlg::Run(windows.Parent(), dialog), 1);
    EXPECT_EQ(Report(), "SAVED 0154") << Log();
    // Confirming again without a change sends nothing: the server sees the
    // dialog's details request and then, at the end, only the sign-off
    // (TearDown reads "DONE" as its next line).
    dialogs_test::Scripted<UI::CYolWMUI_UserDetailsDlg> again(&a.services, LiveRuvAccount::kAccountId);
    again.script = [&](auto& d) { SendMessage(d.Handle(), WM_COMMAND, IDOK, 0); };
    EXPECT_EQ(UI::CYolWMUI_UserDetailsDlg::Run(windows.Parent(), again), 1);
    EXPECT_EQ(Report(), "INFO 100200") << Log();
}

TEST_F(OscarScriptedPanes, ASearchFromThePagesBringsItsHitIntoTheResults) {
    dialogs_test::DetailsHost host;
    dialogs_test::Scripted<UI::CYolWMUI_FindUserDlg> dialog(&a.services, host, LiveRuvAccount::kAccountId);
    dialog.script = [&](auto& d) {
        SetText(Page(d, 0), 1107, "100400");
        d.SelectTab(d.TabIdAt(0));
        Search(d, "SEARCH number 1");
        ASSERT_EQ(d.ResultCount(), 1);
        EXPECT_EQ(d.Result(0).texts[0].ToUtf8(), "100400");
        EXPECT_EQ(d.Result(0).texts[1].ToUtf8(), "Alice");
        windows.SaveGallery(d, "ruv_search_result");
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    };
    UI::CYolWMUI_FindUserDlg::Run(windows.Parent(), dialog);
}

TEST_F(OscarScriptedPanes, DetailsThatComeAfterTheDialogClosedAreKeptForItsNextOpening) {
    const unsigned int bob = a.ContactOf("100300");
    ASSERT_NE(bob, 0u);
    // The server keeps its answer until the dialog is gone.
    ASSERT_TRUE(server->WriteLine("hold"));
    ASSERT_EQ(Report(), "OK hold") << Log();
    OpenDetails(windows.Parent(), bob, [&](auto& d) {
        EXPECT_EQ(Report(), "INFO 100300") << Log();
        EXPECT_EQ(Text(Page(d, 0), F(1)), "");
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
    ASSERT_EQ(UI::CYolWMUI_ContactDetailsDlg::Open(), nullptr);
    ASSERT_TRUE(server->WriteLine("release"));
    ASSERT_EQ(Report(), "OK release") << Log();
    std::optional<AccountEventRecord> ready = WaitForEvent(E::ContactDetailsReady);
    ASSERT_TRUE(ready) << Log();
    EXPECT_EQ(ready->number, bob);
    // What the program does on that event: no dialog is open to show it.
    UI::CYolWMUI_ContactDetailsDlg::Refresh(bob);
    Platform::PumpMessages();
    EXPECT_EQ(UI::CYolWMUI_ContactDetailsDlg::Open(), nullptr);
    EXPECT_EQ(a.ItemString(bob, "Ruv: nick name").ToUtf8(), "Боб");

    // Opened again, the pages show what was kept before the new request is
    // answered.
    OpenDetails(windows.Parent(), bob, [&](auto& d) {
        EXPECT_EQ(Text(Page(d, 0), F(1)), "Боб");
        EXPECT_EQ(Text(Page(d, 0), F(4)), "bob@example.org");
        EXPECT_EQ(Text(Page(d, 8), F(0)), "Привет всем");
        EXPECT_EQ(Report(), "INFO 100300") << Log();
        ASSERT_TRUE(WaitForEvent(E::ContactDetailsReady)) << Log();
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(OscarScriptedPanes, AHitOfASearchFromThePagesOpensWithTheServersDetails) {
    dialogs_test::DetailsHost host;
    bool opened = false;
    host.details = [&](HWND owner, unsigned int contact) {
        opened = true;
        OpenDetails(owner, contact, [&](auto& d) {
            EXPECT_EQ(Report(), "INFO 100400") << Log();
            std::optional<AccountEventRecord> ready = WaitForEvent(E::ContactDetailsReady);
            ASSERT_TRUE(ready) << Log();
            EXPECT_EQ(ready->number, contact);
            UI::CYolWMUI_ContactDetailsDlg::Refresh(contact);
            Platform::PumpMessages();
            const struct {
                int page;
                int id;
                const char* text;
            } shown[] = {{0, F(1), "Alice"}, {0, F(2), "Alice"}, {0, F(3), "Jones"},
                         {0, F(4), "alice@example.org"}, {1, F(0), "Russia"}, {1, F(1), "Москва"}, {5, F(0), "Female"}};
            for (const auto& s : shown)
                EXPECT_EQ(Text(Page(d, s.page), s.id), s.text) << s.page << "/" << s.id;
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
    };
    dialogs_test::Scripted<UI::CYolWMUI_FindUserDlg> dialog(&a.services, host, LiveRuvAccount::kAccountId);
    dialog.script = [&](auto& d) {
        d.SelectTab(d.TabIdAt(1));
        SetText(Page(d, 1), 1109, "alice@example.org");
        Search(d, "SEARCH email 1");
        ASSERT_EQ(d.ResultCount(), 1);
        EXPECT_EQ(d.Result(0).texts[0].ToUtf8(), "100400");
        d.RunResultCommand(UI::CYolWMUI_FindUserDlg::EDetails, 0);
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    };
    UI::CYolWMUI_FindUserDlg::Run(windows.Parent(), dialog);
    EXPECT_TRUE(opened);
}

// The search pages inside the find-user dialog, signed on: what each page
// writes into the search the account sends, read by the server, the page
// shown choosing the kind of search, the age rows, and the refused number.
class OscarScriptedSearchPages : public OscarScriptedPanes {
protected:
    enum : int { kByNumber = 0, kByEmail, kGlobal1, kGlobal2 };

    void SetUp() override {
        Serve({"--criteria"});
        if (server)
            SignOn();
    }
    void Open(const std::function<void(UI::CYolWMUI_FindUserDlg&)>& script) {
        dialogs_test::Scripted<UI::CYolWMUI_FindUserDlg> dialog(&a.services, host, LiveRuvAccount::kAccountId);
        dialog.script = [&](auto& d) { script(d); };
        UI::CYolWMUI_FindUserDlg::Run(windows.Parent(), dialog);
    }
    // Starts the search from the page at `index`: the criteria the server
    // read ("CRITERIA <kind> <hex>"), after which the results reach the
    // dialog up to the search's end.
    std::string SearchFrom(UI::CYolWMUI_FindUserDlg& d, int index) {
        d.SelectTab(d.TabIdAt(index));
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
        const std::string criteria = Report();
        const std::string searched = Report();
        EXPECT_EQ(searched.rfind("SEARCH ", 0), 0u) << searched << Log();
        EndOfSearch();
        return criteria;
    }
    // Hands the account's results to the dialog as the program does, up to
    // the search's end; the number of hits.
    int EndOfSearch() {
        int hits = 0;
        for (;;) {
            std::optional<AccountEventRecord> result = WaitForEvent(E::SearchResult);
            EXPECT_TRUE(result) << Log();
            if (!result)
                return hits;
            UI::CYolWMUI_FindUserDlg::OnSearchResult(result->hasSecond ? &result->user : nullptr);
            if (!result->hasSecond || result->user.contactId == 0)
                return hits;
            ++hits;
        }
    }

    // The criteria lines the server reports for each kind of search.
    static std::string Criteria(const char* kind, const CFlapPacket& packet) {
        // The criteria follow the FLAP and SNAC headers, the meta TLV's
        // header and the meta request's own fields up to its subtype.
        return std::string("CRITERIA ") + kind + " " + RuvTest::Hex(packet.Serialize().substr(32));
    }
    static std::string ByNumber(uint32_t number) { return Criteria("number", CSearchByNumberPacket(1, 0, 0, 0, number)); }
    static std::string ByEmail(const char* email) {
        return Criteria("email", CSearchByEmailPacket(1, 0, 0, 0, CYolString::FromUtf8(email)));
    }
    static std::string WhitePages(const TSearchRequest& r) { return Criteria("white", CWhitePagesSearchPacket(1, 0, 0, 0, r)); }

    dialogs_test::DetailsHost host;
};

TEST_F(OscarScriptedSearchPages, EveryPageWritesItsFieldsAndThePageShownChoosesTheSearch) {
    TSearchRequest r;
    r.number = 100200;
    r.email = CYolString(u"ann@example.org");
    r.nickname = CYolString(u"ann");
    r.firstName = CYolString(u"Анна");
    r.lastName = CYolString(u"Smith");
    r.gender = 1;
    r.ageFrom = 60;
    r.ageTo = 231;
    r.maritalStatus = 20;
    r.country = 7;
    r.language = 36;
    r.occupation = 5;
    r.interestsCategory = 112;
    r.city = CYolString(u"Moscow");
    r.keywords = CYolString(u"chess");
    r.onlineOnly = true;
    Open([&](auto& d) {
        ASSERT_EQ(d.TabCount(), 5);
        const char* captions[] = {"By Ruv#", "By Email", "Global 1", "Global 2"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Caption(d, i), captions[i]);
        const struct {
            int page;
            int id;
            const char* text;
        } labels[] = {{kByNumber, 1106, "Search by Ruv#:"}, {kByEmail, 1108, "Search by Email:"},
                      {kGlobal1, 1110, "Global search:"},   {kGlobal1, 1111, "Nickname"},
                      {kGlobal1, 1121, "Marital status"},    {kGlobal2, 1119, "Country"},
                      {kGlobal2, 1121, "Language"},          {kGlobal2, 1129, "Keywords"},
                      {kGlobal2, 1132, "Online only"}};
        for (const auto& l : labels)
            EXPECT_EQ(Text(Page(d, l.page), l.id), l.text) << l.id;
        SetText(Page(d, kByNumber), 1107, "100200");
        SetText(Page(d, kByEmail), 1109, "ann@example.org");
        HWND g1 = Page(d, kGlobal1);
        SetText(g1, 1112, "ann");
        SetText(g1, 1114, "Анна");
        SetText(g1, 1116, "Smith");
        Select(g1, 1118, "Female");
        Select(g1, 1120, "60 ...");
        Select(g1, 1122, "Married");
        HWND g2 = Page(d, kGlobal2);
        Select(g2, 1120, "Russia");
        Select(g2, 1122, "Russian");
        Select(g2, 1126, "Computers");
        Select(g2, 1128, "Music");
        SetText(g2, 1124, "Moscow");
        SetText(g2, 1130, "chess");
        SendMessage(GetDlgItem(g2, 1131), BM_CLICK, 0, 0);
        for (int i = 0; i < 4; ++i) {
            d.SelectTab(d.TabIdAt(i));
            windows.SaveGallery(d, std::string("ruv_search_") + std::to_string(i));
        }
        EXPECT_EQ(SearchFrom(d, kGlobal2), WhitePages(r)) << Log();
        EXPECT_EQ(SearchFrom(d, kByNumber), ByNumber(100200)) << Log();
        EXPECT_EQ(SearchFrom(d, kByEmail), ByEmail("ann@example.org")) << Log();
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

TEST_F(OscarScriptedSearchPages, EachPageStartsItsKindWithItsAgeRowsAndEmptyEntries) {
    const struct {
        int page;
        const char* age;  // "": the empty first row
        const char* kind;
        unsigned char from, to;
    } cases[] = {
        {kByNumber, "13-17", "number", 13, 17},
        {kByEmail, "30-39", "email", 30, 39},
        {kGlobal1, "", "white", 0, 0},
        {kGlobal2, "50-59", "white", 50, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Open([&](auto& d) {
            // The kind shows in the search that goes; the number and e-mail
            // pages need something to search for.
            SetText(Page(d, kByNumber), 1107, "100400");
            SetText(Page(d, kByEmail), 1109, "alice@example.org");
            HWND g1 = Page(d, kGlobal1);
            if (*c.age != '\0')
                Select(g1, 1120, c.age);
            else
                SendMessage(GetDlgItem(g1, 1120), CB_SETCURSEL, 0, 0);
            // The empty first entries of the lists.
            SendMessage(GetDlgItem(g1, 1118), CB_SETCURSEL, 0, 0);
            SendMessage(GetDlgItem(Page(d, kGlobal2), 1120), CB_SETCURSEL, 0, 0);
            // Filling again adds no row twice.
            d.DoDataExchange(0);
            EXPECT_EQ(Count(g1, 1120), 8);
            EXPECT_EQ(Count(g1, 1118), static_cast<LRESULT>(CRuvDictionaries::Count(RuvDictionary::Genders) + 1));
            const std::string criteria = SearchFrom(d, c.page);
            EXPECT_EQ(criteria.substr(0, criteria.find(' ', 9)), std::string("CRITERIA ") + c.kind) << criteria;
            // The white pages carry the age rows, and no gender or country.
            TSearchRequest r;
            r.number = 100400;
            r.email = CYolString(u"alice@example.org");
            r.ageFrom = c.from;
            r.ageTo = c.to;
            EXPECT_EQ(SearchFrom(d, kGlobal1), WhitePages(r)) << Log();
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
    }
}

TEST_F(OscarScriptedSearchPages, ANumberThatIsNotOneIsRefusedOnItsField) {
    const std::string notANumber = "The Ruv# must be a number";
    const std::string tooLong = "The Ruv# is too long: the largest is 4294967295";
    const struct {
        std::string typed;
        bool refused;
        unsigned int number;  // 0: nothing to search for, nothing goes
        std::string told;
    } cases[] = {{"12ab", true, 0, notANumber},
                 {"99999999999", true, 0, tooLong},
                 {"4294967296", true, 0, tooLong},
                 {std::string(30, '7'), true, 0, tooLong},
                 {std::string(30, '7') + "x", true, 0, notANumber},
                 {"-1", true, 0, notANumber},
                 {"", false, 0, ""},
                 {"4294967295", false, 4294967295u, ""},
                 {"000000000000100400", false, 100400u, ""}};
    for (const auto& c : cases) {
        Open([&](auto& d) {
            HWND page = Page(d, kByNumber);
            SetText(page, 1107, c.typed);
            d.SelectTab(d.TabIdAt(kByNumber));
            windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
            EXPECT_EQ(d.IsBusy(), !c.refused) << c.typed;
            if (c.refused) {
                HWND focus = GetFocus();
                EXPECT_TRUE(focus == GetDlgItem(page, 1107) || IsChild(GetDlgItem(page, 1107), focus)) << c.typed;
            } else {
                // A search that goes is the server's next line; one that
                // cannot ends at once, and the next case's line shows that
                // nothing went.
                if (c.number != 0) {
                    EXPECT_EQ(Report(), ByNumber(c.number)) << c.typed << Log();
                }
                EndOfSearch();
            }
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        });
        // Once the account's and the manager's queues took what the page posted.
        a.DrainList();
        std::vector<AccountEventRecord> told;
        for (AccountEventRecord& e : seen)
            if (e.event == E::ShowText)
                told.push_back(e);
        for (auto& e : a.manager.TakeEvents())
            if (e.event == E::ShowText)
                told.push_back(e);
        seen.clear();
        ASSERT_EQ(told.size(), c.refused ? 1u : 0u) << c.typed;
        if (c.refused) {
            EXPECT_EQ(told[0].text.ToUtf8(), c.told);
        }
        if (c.number != 0) {
            EXPECT_EQ(Report().rfind("SEARCH number ", 0), 0u) << Log();
        }
    }
}

// Offline, a search ends at once with its empty result.
TEST_F(OscarScriptedSearchPages, OfflineASearchEndsAtOnce) {
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
    server.reset();
    a.manager.TakeEvents();
    Open([&](auto& d) {
        SetText(Page(d, kByNumber), 1107, "100400");
        d.SelectTab(d.TabIdAt(kByNumber));
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
        EXPECT_EQ(EndOfSearch(), 0);
        EXPECT_FALSE(d.IsBusy());
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    });
}

// The server refuses the first sign-on, as a login the user mistyped.
class OscarScriptedSettingsPanes : public OscarScriptedPanes {
protected:
    void SetUp() override { Serve({"--refused", "100999"}, "100999", "wrong"); }
};

TEST_F(OscarScriptedSettingsPanes, ARefusedSignOnIsPutRightOnTheAccountPages) {
    a.SetStatus(Protocols::Online);
    EXPECT_TRUE(a.WaitForText("Mismatch UIN or password, re-enter")) << Log();
    ASSERT_EQ(Report(), "REFUSED 100999") << Log();
    ASSERT_TRUE(a.WaitForStatus(Protocols::Offline)) << Log();

    dialogs_test::Scripted<SettingsDialog> dialog(a);
    dialog.script = [&](auto& d) {
        HWND account = Page(d, 0);
        HWND connection = Page(d, 1);
        EXPECT_EQ(Text(account, 1015), "100999");
        EXPECT_EQ(Text(connection, 1001), "127.0.0.1");
        EXPECT_EQ(Text(connection, 1002), std::to_string(loginPort));
        SetText(account, 1015, "100200");
        dialogs_test::TapAndType(GetDlgItem(account, 1016), u"secret");
        SetText(connection, 1001, "127.0.0.1");
        SetText(connection, 1002, std::to_string(loginPort));
        windows.SoftKey(d, CYolWMUI_BigDlg::ELeft);
    };
    ASSERT_EQ(dialog.Run(windows.Parent()), 1);
    // The pages' reload has reached the account before it signs on again.
    a.DrainList();

    SignOn();
    ASSERT_TRUE(a.Eventually([&] { return a.Contacts() == std::vector<std::string>{"Friends/100300 '100300'"}; }))
        << ::testing::PrintToString(a.Contacts());
}

class OscarScriptedStrangerChat : public OscarScriptedPanes {
protected:
    void SetUp() override {
        Serve({"--peer", "100300"}, "100200", "secret", "answer");
        if (!server)
            return;
        a.SetStatus(Protocols::Online);
        ASSERT_EQ(Until("SIGNED ON"), "SIGNED ON") << Log();
        ASSERT_TRUE(a.WaitForStatus(Protocols::Online)) << Log();
        // What bob is shown of the user, once signed on.
        ASSERT_EQ(Until("SHOWN"), "SHOWN 0000") << Log();
    }
    // The scenario runs on until its input ends: the server is not asked
    // to end it.
    void TearDown() override {
        if (server)
            a.SetStatus(Protocols::Offline);
        windows.Stop();
        CRuvDictionaries::Clear();
    }
    // The server's next report that starts with `prefix`; "" when it failed
    // or fell silent first.
    std::string Until(const std::string& prefix) {
        for (std::string line = Report(); line != "(nothing)"; line = Report()) {
            if (line.rfind(prefix, 0) == 0)
                return line;
            if (line.rfind("FAIL", 0) == 0)
                break;
        }
        return {};
    }
};

TEST_F(OscarScriptedStrangerChat, AUserFoundIsWrittenToAndAnswersIntoTheSameChat) {
    dialogs_test::DetailsHost host;
    unsigned int chat = 0;
    dialogs_test::Scripted<UI::CYolWMUI_FindUserDlg> dialog(&a.services, host, LiveRuvAccount::kAccountId);
    dialog.script = [&](auto& d) {
        SetText(Page(d, 0), 1107, "100400");
        d.SelectTab(d.TabIdAt(0));
        Search(d, "SEARCH number 1");
        chat = dialogs_test::SendMessageFromTheOnlyResult(d);
        windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
    };
    UI::CYolWMUI_FindUserDlg::Run(windows.Parent(), dialog);
    ASSERT_NE(chat, 0u) << Log();
    a.DrainList();
    EXPECT_FALSE(a.contactList->IsTempContact(chat));
    EXPECT_EQ(a.contactList->GetParentId(chat), 0u) << "outside groups";

    const std::string id = std::to_string(chat);
    for (const char* text : {"hello", "are you there?"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(dialogs_test::SendAsTheChat(*a.contactList, chat, text, 50));
        EXPECT_EQ(Until("STRANGER"), "STRANGER 100400 " + ToHex(text)) << Log();
        EXPECT_EQ(a.log.WaitFor("message "), "message " + id + " 0 You wrote: " + text);
    }
    EXPECT_EQ(a.log.WaitFor("notsent", 0), "");
    EXPECT_EQ(a.ContactOf("100400"), chat) << "no second contact";
}

}  // namespace
