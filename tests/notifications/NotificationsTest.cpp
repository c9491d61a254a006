// The bubbles on the shell's notifications: which one shows, when it goes,
// what its soft keys answer, and what blinks.

#include "CYolWMAlert_Notifications.h"
#include "DefaultUiStrings.h"
#include "Shell/NotificationArea.h"
#include "TextDrawingSuppressions.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Alert;

namespace {

class FakeHost final : public MYolWMAlert_NotificationsHost {
public:
    std::vector<bool> led;
    std::vector<std::string> opened;
    int status = 2;
    bool active = false;
    bool dialog = false;
    std::vector<TSmiley> smileys;
    // Texts of the language in force where it has its own; English for the
    // rest.
    std::map<int, CYolString> language;

    bool GetGlobalStatus(int& out) override {
        out = status;
        return true;
    }
    bool IsProgramActive() override { return active; }
    bool DialogInFront() override { return dialog; }
    CYolString ContactName(unsigned int id) override { return CYolString::FromUtf8("Ann<" + std::to_string(id) + ">"); }
    CYolString ContactAccount(unsigned int) override { return CYolString(u"XMPP ann@yol.example"); }
    void BlinkLed(bool on) override { led.push_back(on); }
    void DrawSkinImage(int, HDC dc, int x, int y) override {
        const RECT r{x + 2, y + 2, x + 6, y + 6};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
    }
    bool SmileysReady() override { return true; }
    int SmileyCount() override { return int(smileys.size()); }
    CYolString SmileyPath(int i) override { return CYolString(smileys[size_t(i)].path.c_str()); }
    std::vector<CYolString> SmileyCodes(int i) override {
        std::vector<CYolString> out;
        for (const auto& c : smileys[size_t(i)].codes)
            out.emplace_back(c.c_str());
        return out;
    }
    CYolString UiString(int id) override {
        if (auto it = language.find(id); it != language.end())
            return it->second;
        CYolString text;
        GetDefaultUiString(id, text);
        return text;
    }
    void OpenAddress(const CYolString& address) override { opened.push_back(address.ToUtf8()); }
};

class RecordingObserver final : public UI::MYolWMAlert_NotificationsObserver {
public:
    std::vector<std::string> answers;
    void OnNotificationAnswer(int key, bool accepted) override {
        answers.push_back("note " + std::to_string(key) + (accepted ? " yes" : " no"));
    }
    void OnUpdateAnswer(int version, bool download) override {
        answers.push_back("update " + std::to_string(version) + (download ? " download" : " install"));
    }
    void OnFileAnswer(unsigned int contact, const CYolString& file, bool accepted) override {
        answers.push_back("file " + std::to_string(contact) + " " + file.ToUtf8() + (accepted ? " yes" : " no"));
    }
    void OnAuthAnswer(unsigned int contact, bool accepted) override {
        answers.push_back("auth " + std::to_string(contact) + (accepted ? " yes" : " no"));
    }
};

}  // namespace

class Notifications : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        prefs.DontShowIfActive = false;
        ntf = std::make_unique<CYolWMAlert_Notifications>(prefs, host, &observer);
    }
    void TearDown() override {
        ntf.reset();
        WindowTest::TearDown();
    }
    void Wait(uint64_t ms) {
        clock.Advance(ms);
        Platform::PumpMessages();
    }
    // The shell's notification of the one on screen, if the shell holds it.
    std::optional<Platform::ShellNotification> Bubble() {
        if (ntf->OnScreen() < 0)
            return std::nullopt;
        const std::uint32_t id = ntf->Pending()[size_t(ntf->OnScreen())].shellId;
        for (const auto& n : Platform::GetShellNotifications())
            if (n.clsid == NotificationsClassGuid && n.id == id)
                return n;
        return std::nullopt;
    }
    std::u16string Title() { return Bubble() ? Bubble()->title : u"(none)"; }
    // The user presses soft key `index` of the bubble.
    void Press(int index) {
        const auto n = Bubble();
        ASSERT_TRUE(n.has_value());
        PostMessage(n->sink, WM_COMMAND, n->keys[index].command, LPARAM(n->id));
        Platform::PumpMessages();
    }
    int KindOnScreen() { return ntf->OnScreen() < 0 ? -1 : ntf->Pending()[size_t(ntf->OnScreen())].kind; }
    // The titles of the marks in the notification area, in their order.
    static std::vector<std::u16string> Marks() {
        std::vector<std::u16string> titles;
        for (const Platform::TrayItem& item : Platform::GetTrayItems())
            if (item.notification)
                titles.push_back(item.text);
        return titles;
    }
    // The bubble that shows on the screen, whichever shows it: its title
    // and its body.
    static std::u16string ShownTitle() {
        for (const Platform::ShellNotification& n : Platform::GetShellNotifications())
            if (n.bubble)
                return n.title;
        return u"(none)";
    }
    static std::u16string ShownBody() {
        for (const Platform::ShellNotification& n : Platform::GetShellNotifications())
            if (n.bubble)
                return n.html;
        return u"(none)";
    }
    static void PressAreaKey() {
        Platform::InjectKey(VK_F5);
        Platform::PumpMessages();
    }

    UI::TYolWMPrefs prefs;
    FakeHost host;
    RecordingObserver observer;
    std::unique_ptr<CYolWMAlert_Notifications> ntf;
};

TEST_F(Notifications, ATextShowsFirstAndTheMessageFollowsWhenItsTimeIsUp) {
    ntf->ShowMessage(u"Disk full", false);
    ntf->ShowIncomingMessage(77, 5, 1, u"hello");
    EXPECT_EQ(Title(), u"Warning");
    Wait(6999);
    EXPECT_EQ(KindOnScreen(), KindText);
    Wait(1);
    EXPECT_EQ(KindOnScreen(), KindMessage);
    EXPECT_EQ(Title(), u"Ann<1>");
    EXPECT_EQ(Bubble()->html, u"hello");
}

TEST_F(Notifications, AMessageShowsFirstAndATextWaitsUntilItIsPutAside) {
    ntf->ShowIncomingMessage(77, 5, 1, u"hello");
    ntf->ShowMessage(u"Disk full", true);
    EXPECT_EQ(KindOnScreen(), KindMessage);
    Wait(7000);
    EXPECT_EQ(KindOnScreen(), KindText) << "the unanswered message stepped aside";
    EXPECT_EQ(ntf->Pending()[0].kind, KindMessageAside);
    Press(0);
    EXPECT_EQ(KindOnScreen(), KindMessageAside) << "back, now nothing more important waits";
    EXPECT_TRUE(Bubble()->flags & SHNF_STRAIGHTTOTRAY);
    Wait(60000);
    EXPECT_EQ(KindOnScreen(), KindMessageAside) << "no hide timer";
    Press(0);
    EXPECT_EQ(observer.answers, std::vector<std::string>{"note 77 yes"});
    EXPECT_TRUE(ntf->Pending().empty());
    EXPECT_FALSE(Bubble().has_value());
}

TEST_F(Notifications, SoftKeysAnswerByKind) {
    struct Case {
        std::function<void(CYolWMAlert_Notifications&)> show;
        int key;
        std::vector<std::string> answers;
        std::vector<std::string> opened;
    } cases[] = {
        {[](auto& n) { n.ShowFileRequest(4, u"a.txt", 2560); }, 0, {"file 4 a.txt yes"}, {}},
        {[](auto& n) { n.ShowFileRequest(4, u"a.txt", 2560); }, 1, {"file 4 a.txt no"}, {}},
        {[](auto& n) { n.ShowAuthRequest(5, u"hi"); }, 0, {"auth 5 yes"}, {}},
        {[](auto& n) { n.ShowAuthRequest(5, u"hi"); }, 1, {"auth 5 no"}, {}},
        {[](auto& n) { n.ShowNewVersion(2200, true); }, 0, {"update 2200 download"}, {}},
        {[](auto& n) { n.ShowNewVersion(2200, false); }, 0, {"update 2200 install"}, {}},
        {[](auto& n) { n.ShowNewVersion(2200, true); }, 1, {"note 2200 no"}, {}},
        {[](auto& n) { n.ShowEmail(u"New mail", u"https://mail.example/"); }, 0, {}, {"https://mail.example/"}},
        {[](auto& n) { n.ShowEmail(u"New mail", u"https://mail.example/"); }, 1, {}, {}},
        {[](auto& n) { n.ShowIncomingMessage(9, 5, 1, u"x"); }, 1, {"note 9 no"}, {}},
    };
    for (const Case& c : cases) {
        observer.answers.clear();
        host.opened.clear();
        c.show(*ntf);
        Press(c.key);
        EXPECT_EQ(observer.answers, c.answers);
        EXPECT_EQ(host.opened, c.opened);
        EXPECT_TRUE(ntf->Pending().empty());
        EXPECT_FALSE(Bubble().has_value());
    }
}

TEST_F(Notifications, BodiesAreEscapedHtml) {
    ntf->ShowFileRequest(4, u"<b>.txt", 2560);
    EXPECT_EQ(Bubble()->html, u"Received file '&lt;b&gt;.txt' (size: 2.5 Kb)?");
    Press(1);
    prefs.SignOn = true;
    ntf->ShowContactStatus(3);
    EXPECT_EQ(Bubble()->html, u"<center><B>[ Ann&lt;3&gt; ]</B></center><center><font color=\"#000088\"><B>Online"
                              u"</B></font></center><br><center>XMPP ann@yol.example</center>");
    EXPECT_EQ(Bubble()->keys[0].command, WPARAM(CYolWMAlert_Notifications::SingleKey));
    EXPECT_TRUE(Bubble()->keys[1].title.empty());
}

TEST_F(Notifications, TurnedOffMessagesMakeNoBubbleButStillBlinkTheLed) {
    prefs.TurnOff = true;
    ntf->ShowIncomingMessage(1, 5, 1, u"hello");
    EXPECT_FALSE(Bubble().has_value());
    Wait(500);
    EXPECT_EQ(host.led, std::vector<bool>{true});
    Wait(6500);
    EXPECT_EQ(host.led, (std::vector<bool>{true, false})) << "until the hide timer ends";
    EXPECT_EQ(ntf->Pending()[0].kind, KindMessageAside);
}

TEST_F(Notifications, TheIconBlinksBetweenItselfAndNothing) {
    ntf->ShowIncomingMessage(1, 5, 1, u"hello");
    const HICON own = Bubble()->icon;
    ASSERT_NE(own, nullptr);
    Wait(500);
    EXPECT_NE(Bubble()->icon, own);
    Wait(500);
    EXPECT_EQ(Bubble()->icon, own);
}

TEST_F(Notifications, MessagesWhileOccupiedGoStraightToTheTray) {
    prefs.DontShowIfOccupied = true;
    host.status = 13;
    ntf->ShowIncomingMessage(1, 5, 1, u"hello");
    EXPECT_TRUE(Bubble()->flags & SHNF_STRAIGHTTOTRAY);
    Press(1);
    host.status = 14;
    ntf->ShowIncomingMessage(1, 5, 1, u"hello");
    EXPECT_FALSE(Bubble()->flags & SHNF_STRAIGHTTOTRAY);
}

// An authorization request left until its bubble goes waits in the
// notification area; the user opens it there, by a tap on its mark or by the
// area's key, and accepts it with its left soft key.
TEST_F(Notifications, AnAuthorizationRequestPutAsideIsAnsweredFromTheNotificationArea) {
    const struct {
        const char* how;
        std::function<void(const Platform::TrayItem&)> open;
    } ways[] = {
        {"a tap on its mark",
         [](const Platform::TrayItem& mark) {
             const RECT& r = mark.place;
             Platform::InjectTap(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
         }},
        {"the area's key", [](const Platform::TrayItem&) { Platform::InjectKey(VK_F5); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        observer.answers.clear();
        ntf->ShowAuthRequest(5, u"hi");
        Wait(7000);
        ASSERT_EQ(KindOnScreen(), KindAuthAside);
        EXPECT_EQ(Platform::GetNotificationBubble(), nullptr) << "put aside, no bubble";
        std::vector<Platform::TrayItem> marks;
        for (const Platform::TrayItem& item : Platform::GetTrayItems())
            if (item.notification)
                marks.push_back(item);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].text, u"Ann<5>");

        way.open(marks[0]);
        Platform::PumpMessages();
        ASSERT_NE(Platform::GetNotificationBubble(), nullptr);
        EXPECT_EQ(Bubble()->keys[0].title, u"Accept");
        EXPECT_EQ(Bubble()->keys[1].title, u"Decline");
        Platform::InjectKey(VK_F1);
        Platform::PumpMessages();
        EXPECT_EQ(observer.answers, std::vector<std::string>{"auth 5 yes"});
        EXPECT_TRUE(ntf->Pending().empty());
        EXPECT_TRUE(Platform::GetTrayItems().empty());
    }
}

// A language chosen while bubbles wait in the area gives their keys its
// captions: the bubble a mark shows again, the one that shows, and those
// posted later.
TEST_F(Notifications, TheKeysTakeTheCaptionsOfALanguageChosenWhileTheyWait) {
    ntf->ShowIncomingMessage(11, 5, 1, u"hello");
    ntf->ShowAuthRequest(5, u"hi");
    Wait(7000);
    Wait(7000);
    ASSERT_EQ(Marks().size(), 2u);
    host.language = {{282, CYolString::FromUtf8("Открыть")},
                     {283, CYolString::FromUtf8("Скрыть")},
                     {58, CYolString::FromUtf8("Принять")},
                     {59, CYolString::FromUtf8("Отклонить")},
                     {276, CYolString::FromUtf8("ОК")}};
    const std::map<std::u16string, std::u16string> russian = {
        {u"Ann<1>", CYolString::FromUtf8("Открыть | Скрыть").ToU16()},
        {u"Ann<5>", CYolString::FromUtf8("Принять | Отклонить").ToU16()},
        {u"Warning", CYolString::FromUtf8("ОК | ").ToU16()}};
    const auto keysOf = [](const Platform::ShellNotification& n) {
        return n.keys[0].title + u" | " + n.keys[1].title;
    };
    ntf->Relabel();
    PressAreaKey();
    ASSERT_TRUE(Bubble().has_value());
    EXPECT_EQ(keysOf(*Bubble()), russian.at(Bubble()->title)) << "shown again from its mark";

    ntf->ShowMessage(u"Disk full", false);
    std::map<std::u16string, std::u16string> keys;
    for (const Platform::ShellNotification& n : Platform::GetShellNotifications())
        keys[n.title] = keysOf(n);
    EXPECT_EQ(keys, russian);
}

// Three messages left until their bubbles go wait with a mark each; the
// area's key shows their bubbles in turn, the one answered there is the one
// answered, and a mark goes with what it stands for.
TEST_F(Notifications, EachOnePutAsideKeepsItsMarkUntilItIsAnsweredOrItsContactRead) {
    for (unsigned int contact : {1u, 2u, 3u})
        ntf->ShowIncomingMessage(int(10 + contact), 5, contact, u"hello");
    // Each one's seven seconds start when it shows.
    for (int shown = 0; shown < 3; ++shown)
        Wait(7000);
    ASSERT_EQ(KindOnScreen(), KindMessageAside);
    auto shown = [this] { return ShownTitle(); };
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<1>", u"Ann<2>", u"Ann<3>"}));
    EXPECT_EQ(shown(), u"(none)");
    for (const char16_t* next : {u"Ann<1>", u"Ann<2>", u"Ann<3>", u"(none)"}) {
        Platform::InjectKey(VK_F5);
        Platform::PumpMessages();
        EXPECT_EQ(shown(), next);
    }

    for (int press = 0; press < 2; ++press) {
        Platform::InjectKey(VK_F5);
        Platform::PumpMessages();
    }
    ASSERT_EQ(shown(), u"Ann<2>");
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(observer.answers, std::vector<std::string>{"note 12 yes"});
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<1>", u"Ann<3>"}));

    ntf->RemoveContact(3);
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Ann<1>"});
    ntf->RemoveContact(1);
    EXPECT_TRUE(Marks().empty());
    EXPECT_TRUE(ntf->Pending().empty());
    EXPECT_EQ(observer.answers.size(), 1u);
}

// A request answered some other way than from its bubble (the contact's own
// menu, its deletion) goes with its bubble or its mark, and leaves whatever
// else waits, the same contact's message among it.
TEST_F(Notifications, ARequestAnsweredElsewhereTakesItsBubbleOrMarkAndNothingElse) {
    ntf->ShowAuthRequest(3, u"");
    ASSERT_EQ(Title(), u"Ann<3>");
    ntf->RemoveAuthRequest(3);
    EXPECT_EQ(Title(), u"(none)");
    EXPECT_TRUE(ntf->Pending().empty());

    ntf->ShowIncomingMessage(11, 5, 1, u"hello");
    ntf->ShowAuthRequest(1, u"");
    ntf->ShowAuthRequest(2, u"");
    // Each one's seven seconds start when it shows.
    for (int shown = 0; shown < 3; ++shown)
        Wait(7000);
    ASSERT_EQ(KindOnScreen(), KindAuthAside);
    ASSERT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<1>", u"Ann<1>", u"Ann<2>"}));
    ntf->RemoveAuthRequest(1);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<1>", u"Ann<2>"}));
    ntf->RemoveAuthRequest(2);
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Ann<1>"});
    ASSERT_EQ(ntf->Pending().size(), 1u);
    EXPECT_EQ(ntf->Pending()[0].kind, KindMessageAside);
    EXPECT_TRUE(observer.answers.empty());
}

TEST_F(Notifications, ASecondAuthorizationRequestReplacesTheFirst) {
    ntf->ShowAuthRequest(5, u"first");
    ntf->ShowAuthRequest(5, u"second");
    ASSERT_EQ(ntf->Pending().size(), 1u);
    EXPECT_EQ(Bubble()->html, u"Authorization request<br>second");
    EXPECT_TRUE(observer.answers.empty());
}

TEST_F(Notifications, RemoveContactTakesExactlyItsOwn) {
    ntf->ShowIncomingMessage(1, 5, 7, u"one");
    ntf->ShowIncomingMessage(2, 5, 7, u"two");
    ntf->ShowIncomingMessage(3, 5, 8, u"other");
    ntf->ShowMessage(u"text", true);
    ntf->RemoveContact(7);
    ASSERT_EQ(ntf->Pending().size(), 2u);
    EXPECT_EQ(ntf->Pending()[0].key, 3);
    EXPECT_EQ(ntf->Pending()[1].kind, KindText);
    EXPECT_TRUE(observer.answers.empty());
}

TEST_F(Notifications, MessageBodiesGetAtMostFiveSmileys) {
    host.smileys = {{u"/s/smile.gif", {u":)"}}};
    ntf->ShowIncomingMessage(1, 5, 1, u":) :) :) :) :) :) :)");
    const std::u16string html = Bubble()->html;
    size_t images = 0;
    for (size_t at = html.find(u"<img"); at != html.npos; at = html.find(u"<img", at + 1))
        ++images;
    EXPECT_EQ(images, 5u);
}

// With the program in front an incoming message is not to pop up: each of a
// burst goes to its mark as it comes, the clock standing still, and the
// area's key shows their bubbles one after the other.
TEST_F(Notifications, ABurstWithTheProgramInFrontGivesEveryMarkAtOnce) {
    prefs.DontShowIfActive = true;
    host.active = true;
    for (int i = 1; i <= 10; ++i)
        ntf->ShowIncomingMessage(100 + i, 5, 1, CYolString::FromUtf8("message " + std::to_string(i)));
    Platform::PumpMessages();
    EXPECT_EQ(Marks(), std::vector<std::u16string>(10, u"Ann<1>"));
    EXPECT_EQ(Platform::GetNotificationBubble(), nullptr);
    for (const auto& n : ntf->Pending())
        EXPECT_EQ(n.kind, KindMessageAside);

    for (int i = 1; i <= 10; ++i) {
        PressAreaKey();
        EXPECT_EQ(ShownBody(), CYolString::FromUtf8("message " + std::to_string(i)).ToU16());
    }
    PressAreaKey();
    EXPECT_EQ(ShownBody(), u"(none)");

    // Answered from its bubble, one goes and the rest wait on.
    for (int i = 1; i <= 4; ++i)
        PressAreaKey();
    Platform::InjectKey(VK_F2);
    Platform::PumpMessages();
    EXPECT_EQ(observer.answers, std::vector<std::string>{"note 104 no"});
    EXPECT_EQ(Marks().size(), 9u);
}

// A bubble that waits for its answer holds back only bubbles: what is not to
// pop up goes to its mark beside it.
TEST_F(Notifications, WhatIsNotToPopUpDoesNotWaitForTheBubbleThatShows) {
    prefs.DontShowIfActive = true;
    host.active = true;
    ntf->ShowFileRequest(4, u"a.txt", 2560);
    ntf->ShowIncomingMessage(11, 5, 1, u"one");
    ntf->ShowIncomingMessage(12, 5, 2, u"two");
    EXPECT_EQ(KindOnScreen(), KindFile);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<4>", u"Ann<1>", u"Ann<2>"}));
    EXPECT_EQ(ShownBody(), u"Received file 'a.txt' (size: 2.5 Kb)?");
}

// A warning of what happened on its own does not pop up over a dialog,
// whose OK or Cancel the user may be pressing as it comes: it waits by its
// mark, however long, and pops up once no dialog is in front. What the
// dialog itself says (a search that found nobody) pops up over it.
TEST_F(Notifications, AWarningWaitsByItsMarkWhileADialogIsInFront) {
    host.dialog = true;
    ntf->ShowWarning(u"Zem alice@mail.ru: Invalid login");
    EXPECT_EQ(ShownTitle(), u"(none)");
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Warning"});
    Wait(60000);
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Warning"}) << "no time of its own runs out";
    ntf->ShowMessage(u"Nothing found", true);
    EXPECT_EQ(ShownTitle(), u"Information");
    Press(0);
    EXPECT_EQ(ShownTitle(), u"(none)");

    host.dialog = false;
    Wait(CYolWMAlert_Notifications::kDialogCheckMs);
    EXPECT_EQ(ShownTitle(), u"Warning");
    EXPECT_EQ(ShownBody(), u"Zem alice@mail.ru: Invalid login");
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Warning"});
    Wait(6999);
    EXPECT_EQ(ShownTitle(), u"Warning") << "a bubble's whole time";
    Press(0);
    EXPECT_EQ(ShownTitle(), u"(none)");
    EXPECT_TRUE(Marks().empty());
    EXPECT_TRUE(ntf->Pending().empty());

    ntf->ShowWarning(u"Ruv 100200: The server does not answer");
    EXPECT_EQ(ShownTitle(), u"Warning") << "no dialog: at once";
}

// A warning whose bubble's time runs out unanswered (the user was away) is
// put aside by its mark as a message is, however long, until the user
// opens it there and answers it; a text the user asked for goes with its
// time, and so does a warning answered while it shows. With tray messages
// off a warning goes to that place at once.
TEST_F(Notifications, AWarningNobodyAnsweredWaitsByItsMarkUntilItIsSeen) {
    ntf->ShowWarning(u"Zem alice@mail.ru: Account being used on another computer");
    ntf->ShowMessage(u"Nothing found", true);
    Wait(7000);
    EXPECT_EQ(ShownTitle(), u"Information");
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Warning", u"Information"}));
    Wait(7000);
    EXPECT_EQ(ShownTitle(), u"(none)");
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Warning"});
    ntf->ShowWarning(u"Messages are not being kept in the history");
    Wait(7000);
    Wait(60 * 60 * 1000);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Warning", u"Warning"})) << "no time of its own runs out";
    ASSERT_EQ(ntf->Pending().size(), 2u);
    EXPECT_EQ(ntf->Pending()[0].kind, KindWarningAside);

    PressAreaKey();
    EXPECT_EQ(ShownBody(), u"Zem alice@mail.ru: Account being used on another computer");
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(Marks(), std::vector<std::u16string>{u"Warning"});
    EXPECT_TRUE(observer.answers.empty());

    prefs.ShowMsg = false;
    ntf->ShowWarning(u"Ruv 100200: Your account used on another computer");
    EXPECT_EQ(ShownTitle(), u"(none)");
    Wait(60000);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Warning", u"Warning"}));
}

// With tray messages off only a new version and a file offer pop up: every
// other kind goes to its mark at once, a request or message to wait there
// for its answer, a text, e-mail or status for its own time, each on its
// own clock.
TEST_F(Notifications, WithTrayMessagesOffEveryOneNotToPopUpGoesToItsMarkAtOnce) {
    prefs.ShowMsg = false;
    prefs.SignOn = true;
    ntf->ShowFileRequest(4, u"a.txt", 2560);
    ntf->ShowMessage(u"Disk full", false);
    ntf->ShowEmail(u"New mail", u"https://mail.example/");
    ntf->ShowContactStatus(3);
    ntf->ShowAuthRequest(5, u"hi");
    ntf->ShowIncomingMessage(9, 5, 6, u"hello");
    EXPECT_EQ(KindOnScreen(), KindFile);
    EXPECT_EQ(Marks(),
              (std::vector<std::u16string>{u"Ann<4>", u"Warning", u"Email", u"Status", u"Ann<5>", u"Ann<6>"}));

    Wait(7000);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<4>", u"Email", u"Ann<5>", u"Ann<6>"}));
    Press(1);
    EXPECT_EQ(observer.answers, std::vector<std::string>{"file 4 a.txt no"});
    // The e-mail's mark opens its bubble, whose Open takes it away before
    // its time is up.
    PressAreaKey();
    EXPECT_EQ(ShownBody(), u"New mail");
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://mail.example/"});
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<5>", u"Ann<6>"}));
    Wait(60000);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"Ann<5>", u"Ann<6>"})) << "these wait for their answers";
    EXPECT_EQ(observer.answers.size(), 1u);
}

// Bubbles that pop up wait their turn, and none is lost; once the program
// comes to the front, those still waiting are not to pop up any more and
// go to their marks at once, while the bubble that shows keeps its time.
TEST_F(Notifications, WaitingBubblesGoToTheirMarksOnceTheProgramIsInFront) {
    prefs.DontShowIfActive = true;
    for (unsigned int contact : {1u, 2u, 3u, 4u})
        ntf->ShowIncomingMessage(int(10 + contact), 5, contact, u"hello");
    EXPECT_EQ(Title(), u"Ann<1>");
    Wait(7000);
    EXPECT_EQ(Title(), u"Ann<2>");
    EXPECT_FALSE(Bubble()->flags & SHNF_STRAIGHTTOTRAY);

    host.active = true;
    ntf->ShowIncomingMessage(15, 5, 5, u"hello");
    EXPECT_EQ(KindOnScreen(), KindMessage);
    EXPECT_EQ(Title(), u"Ann<2>");
    auto sorted = [](std::vector<std::u16string> titles) {
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    const std::vector<std::u16string> all{u"Ann<1>", u"Ann<2>", u"Ann<3>", u"Ann<4>", u"Ann<5>"};
    EXPECT_EQ(sorted(Marks()), all);

    Wait(7000);
    for (const auto& n : ntf->Pending())
        EXPECT_EQ(n.kind, KindMessageAside);
    std::vector<std::u16string> stepped;
    for (size_t i = 0; i < all.size(); ++i) {
        PressAreaKey();
        stepped.push_back(ShownTitle());
    }
    EXPECT_EQ(sorted(stepped), all);
}
