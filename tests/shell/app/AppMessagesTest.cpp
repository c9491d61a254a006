// The main window's private messages, one table row each: what the
// application asks of the message windows, the notifications, the alerts,
// the dialogs and the update when the queue thread hands an event over.

#include "AccountEvents.h"
#include "AppTestPluginSupport.h"
#include "CYol_CLRootItem.h"
#include "CHistoryController.h"
#include "CContactList.h"
#include "CEventArg.h"
#include "ContactListEvents.h"
#include "FileSizeLimit.h"
#include "ProtocolsManagerEvents.h"
#include "YolGuids.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using namespace AppTest;
using Services::CEventArg_Data;
namespace Msg = UI::AppMsg;

constexpr unsigned int kContact = 0x1001;

Protocols::MessageInfo Message(unsigned int kind, int flags, const char* text) {
    Protocols::MessageInfo m;
    m.contactId = kContact;
    m.messageId = 77;
    m.kind = static_cast<Protocols::MessageKind>(kind);
    m.flags = flags;
    m.text = CYolString::FromUtf8(text);
    m.extra = CYolString(u"extra");
    return m;
}

Protocols::FTProgress Transfer(unsigned int state, const char* path) {
    Protocols::FTProgress p;
    p.contactId = kContact;
    p.fileName = CYolString::FromUtf8(path);
    p.state = state;
    p.totalSize = 1234;
    return p;
}

class AppMessages : public AppFixture {
protected:
    // The calls one message makes, with the chat tab open or not and in
    // front or not.
    std::vector<std::string> CallsOf(UINT msg, WPARAM wParam, LPARAM lParam, bool tabOpen, bool inFront = false) {
        ports.calls.clear();
        ports.openTabs.clear();
        if (tabOpen)
            ports.openTabs.insert(kContact);
        ports.tabInFront = inFront ? kContact : 0;
        SendToApp(msg, wParam, lParam);
        return ports.calls;
    }

    template <typename T>
    static WPARAM W(CEventArg_Data<T>& arg) { return reinterpret_cast<WPARAM>(&arg); }
    template <typename T>
    static LPARAM L(CEventArg_Data<T>& arg) { return reinterpret_cast<LPARAM>(&arg); }
};

using Calls = std::vector<std::string>;

TEST_F(AppMessages, IncomingMessagesByKindAndChatState) {
    Start();
    CEventArg_Data<unsigned int> contact(kContact);
    struct Case {
        const char* name;
        Protocols::MessageInfo message;
        bool tabOpen;
        bool inFront;
        Calls expected;
    };
    const Case cases[] = {
        {"plain, no tab: kept and notified", Message(0, -1, "hi"), false, false,
         {"RaiseAlert 0", "ShowIncomingMessage 77 27 4097 hi"}},
        {"plain, tab open behind: shown and notified", Message(0, 5, "hi"), true, false,
         {"AddMessage 4097 0 5 |hi", "RaiseAlert 0", "ShowIncomingMessage 77 5 4097 hi"}},
        {"plain, tab in front: alert only", Message(0, -1, "hi"), true, true,
         {"AddMessage 4097 0 27 |hi", "RaiseAlert 0"}},
        {"kind 1 without flags gets icon 30", Message(1, -1, "x"), true, true, {"AddMessage 4097 0 30 |x", "RaiseAlert 0"}},
        {"authorization request", Message(3, -1, "let me in"), false, false,
         {"RaiseAlert 0", "ShowAuthRequest 4097 let me in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEventArg_Data<Protocols::MessageInfo> message(c.message);
        EXPECT_EQ(CallsOf(Msg::MessageReceived, W(contact), L(message), c.tabOpen, c.inFront), c.expected);
    }
    // Only the message that found no tab waits for the chat.
    ASSERT_EQ(app->PendingMessages().size(), 1u);
    EXPECT_EQ(app->PendingMessages()[0].tab, kContact);
    EXPECT_EQ(app->PendingMessages()[0].line.iconId, 27u);
}

// The contact's row marks each unread message with the icon its chat line
// shows, which its first one blinks in place of the status icon; a message
// without an icon of its own (flags -1) must not leave the row blinking
// nothing.
TEST_F(AppMessages, AnUnreadMessageBlinksInItsRowWithTheIconOfItsLine) {
    Start();
    CL::CYol_CLRootItem* views = app->Views();
    ASSERT_NE(views, nullptr);
    // The row is added while the list shows the other view (this thread is
    // the window's, which takes the views' lock to draw the one it shows).
    views->ContactAdded(0, 0, kContact, Protocols::ContactStatusInfo{});
    // The list shows the flat view, so that the row's blinking reaches the
    // window (and wakes this thread).
    app->Prefs().CLMeta = 0;
    app->Prefs().CLMode = 1;
    app->OnMainMenuChoice(11);
    ASSERT_EQ(app->ContactList()->Root(), views->flat);
    CEventArg_Data<unsigned int> contact(kContact);
    const Protocols::MessageInfo sent[] = {Message(0, -1, "plain"), Message(1, -1, "offline"), Message(0, 5, "own")};
    for (size_t i = 0; i < std::size(sent); ++i) {
        Protocols::MessageInfo one = sent[i];
        one.messageId = 100 + static_cast<unsigned int>(i);
        CEventArg_Data<Protocols::MessageInfo> message(one);
        CallsOf(Msg::MessageReceived, W(contact), L(message), false);
    }
    // The flat view holds the row whatever the model knows of the contact.
    auto row = [&]() -> CL::CYol_CLContactItem* {
        for (CL::CYol_CLItem* header = views->flat->FirstChild(); header != nullptr; header = header->next)
            for (CL::CYol_CLItem* item = header->FirstChild(); item != nullptr; item = item->next)
                if (auto* found = dynamic_cast<CL::CYol_CLContactItem*>(item); found != nullptr && found->modelId == kContact)
                    return found;
        return nullptr;
    };
    std::vector<unsigned int> icons;
    ASSERT_TRUE(PumpUntil([&] {
        auto held = views->Lock();
        CL::CYol_CLContactItem* item = row();
        if (item == nullptr || item->pending.Count() < 3)
            return false;
        for (int i = 0; i < item->pending.Count(); ++i)
            icons.push_back(item->pending[i].second);
        EXPECT_EQ(item->Row(false).eventImage, 27);
        return true;
    }));
    EXPECT_EQ(icons, (std::vector<unsigned int>{27, 30, 5}));
}

// A listed contact of an account the application does not know, named
// only by its login.
unsigned int ListedContact(Services::CServicesManager& services, const char16_t* login) {
    auto* model = static_cast<CL::CContactList*>(services.GetService(ContactListGuid));
    const unsigned int contact = model != nullptr ? model->AddContact(0x10000099, 0) : 0;
    if (contact != 0)
        model->SetItemString(contact, CYolString(u"SrvLogName"), CYolString(login));
    return contact;
}

// Delivered as an account delivers it, the message is in the history before
// the delivery returns; a damaged file met on the way is kept aside and the
// user told.
TEST_F(AppMessages, AHistoryFileThatCannotBeReadIsKeptAsideAndTheUserWarned) {
    Start();
    ASSERT_NE(app->History(), nullptr);
    const unsigned int bob = ListedContact(services, u"bob@mail.ru");
    ASSERT_NE(bob, 0u);
    const std::string path = app->History()->HistoryFilePath(bob).ToUtf8();
    // Long enough to hold messages, with a login length that runs past the end.
    const Bytes damaged = Concat({Hex("59 48 46 01"), Bytes(40, 0), Hex("FF FF 61 6C"), Bytes(200, 0x5A)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), long(damaged.size()));
    Protocols::MessageInfo hi = Message(0, -1, "hi");
    hi.contactId = bob;
    static_cast<CL::CContactList*>(services.GetService(ContactListGuid))->ReceiveMessage(bob, hi);
    CYolArray<CHistoryController::CHistoryMessageRecord> records;
    ASSERT_EQ(app->History()->LoadContactHistory(bob, 0, records), 0);
    ASSERT_EQ(records.Count(), 1);
    EXPECT_EQ(records[0].text.ToUtf8(), "hi");
    EXPECT_EQ(ReadBytes(path + ".damaged"), damaged);
    const std::string warning = "Warning A message history could not be read whole and has been kept in " + path +
                                ".damaged";
    EXPECT_TRUE(PumpUntil([&] {
        return std::find(ports.calls.begin(), ports.calls.end(), warning) != ports.calls.end();
    })) << testing::PrintToString(ports.calls);
}

// A text of the contact's as its account hands it over.
Protocols::MessageInfo Said(unsigned int contact, unsigned int messageId, const char* text) {
    Protocols::MessageInfo m = Message(0, -1, text);
    m.contactId = contact;
    m.messageId = messageId;
    return m;
}

// The lines the chat of `tab` was given, "--" for the separator.
std::vector<std::string> ShownIn(const RecordingPorts& ports, unsigned int tab) {
    std::vector<std::string> out;
    for (const auto& [shownIn, line] : ports.lines)
        if (shownIn == tab)
            out.push_back(line.direction == MW::TYolWMMWMsg::ESeparator ? "--" : line.text.ToUtf8());
    return out;
}

// Lets the window take what the application's queue thread sent it. The
// send is handled inside a wait for posted messages, which it does not end,
// so the test waits for the send itself.
bool TakeTheSend() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Platform::PendingSends() == 0)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::yield();
    Platform::PumpMessages();
    return true;
}

// The application started, a chat by contact, and bob listed.
class AppChatWithBob : public AppMessages {
protected:
    void SetUp() override {
        AppMessages::SetUp();
        Start();
        app->Prefs().CLMeta = 0;
        model = static_cast<CL::CContactList*>(services.GetService(ContactListGuid));
        bob = ListedContact(services, u"bob@mail.ru");
        ASSERT_NE(bob, 0u);
    }

    CL::CContactList* model = nullptr;
    unsigned int bob = 0;
};

// A chat that opens while a message of its contact is kept but not yet
// handed to the windows shows the history without it, and the message once,
// as it arrives.
TEST_F(AppChatWithBob, AChatOpenedWhileAMessageIsOnItsWayShowsItOnce) {
    model->ReceiveMessage(bob, Said(bob, 301, "first"));
    ASSERT_TRUE(TakeTheSend());
    ASSERT_EQ(app->PendingMessages().size(), 1u);
    model->ReceiveMessage(bob, Said(bob, 302, "second"));
    app->OnItemActivated(bob, Protocols::ContactStatusInfo());
    EXPECT_EQ(ShownIn(ports, bob), std::vector<std::string>{"first"});
    ASSERT_TRUE(TakeTheSend());
    EXPECT_EQ(ShownIn(ports, bob), (std::vector<std::string>{"first", "second"}));
}

// The history cannot take messages (here its file may not grow; a full
// disk does the same): what comes is shown all the same, in a chat opened
// later too, after the history it shows, and the user is warned once, as
// of an account's trouble, with the folder and why.
TEST_F(AppChatWithBob, AMessageTheHistoryCannotTakeIsShownAndTheUserWarnedOnce) {
    for (const char* before : {"said before", "said since"})
        app->History()->AppendHistoryMessage(bob, 1, 0, 0, 1700000000, CYolString::FromUtf8(before));
    const std::string file = app->History()->HistoryFilePath(bob).ToUtf8();
    {
        FileSizeLimit full(std::filesystem::file_size(file));
        for (const auto& [id, text] : {std::pair{401u, "lost one"}, {402u, "lost two"}}) {
            EXPECT_EQ(model->ReceiveMessage(bob, Said(bob, id, text)), Protocols::Delivery::NotKept);
            ASSERT_TRUE(TakeTheSend());
        }
    }
    const std::string warning = "Account warning Messages are not being kept in the history (" +
                                app->History()->HistoryFolder().ToUtf8() + "): " + std::strerror(EFBIG) +
                                ". They are still shown";
    ASSERT_TRUE(PumpUntil([&] { return !ports.Starting(warning).empty(); })) << testing::PrintToString(ports.calls);
    // The limit is the whole process's: a settings write that fell in it is
    // rightly told too, on its own.
    EXPECT_EQ(ports.Starting(warning).size(), 1u) << testing::PrintToString(ports.Starting("Account warning"));

    app->OnItemActivated(bob, Protocols::ContactStatusInfo());
    EXPECT_EQ(ShownIn(ports, bob), (std::vector<std::string>{"said before", "said since", "--", "lost one", "lost two"}));
}

TEST_F(AppMessages, KindTwoOpensTheChatAndAddsTheLineAsOther) {
    Start();
    CEventArg_Data<unsigned int> contact(kContact);
    CEventArg_Data<Protocols::MessageInfo> message(Message(2, 9, "note"));
    Calls calls = CallsOf(Msg::MessageReceived, W(contact), L(message), false);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("AddTab 4097", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "SelectTab 4097");
    EXPECT_EQ(calls[2], "Show 1");
    // The text goes in the name's place and the second string in the time's.
    EXPECT_EQ(calls[3], "AddMessage 4097 2 9 note|");
    EXPECT_EQ(ports.lines.back().second.time.ToUtf8(), "extra");
}

// Every place the application draws a contact's name draws the login of a
// contact without a name: the chat's tab as it opens and as the contact
// changes, the lines that come from it, the warning of a message that did
// not go with its chat closed.
TEST_F(AppMessages, AContactWithoutANameIsDrawnByItsLogin) {
    Start();
    app->Prefs().CLMeta = 0;
    auto* model = static_cast<CL::CContactList*>(services.GetService(ContactListGuid));
    ASSERT_NE(model, nullptr);
    const unsigned int bob = model->AddContact(0x10000099, 0);
    ASSERT_NE(bob, 0u);
    model->SetItemString(bob, CYolString(u"SrvLogName"), CYolString(u"bob@mail.ru"));
    const std::string tab = std::to_string(bob);
    CEventArg_Data<unsigned int> contact(bob);
    auto from = [&](unsigned int kind, const char* text) {
        Protocols::MessageInfo m = Message(kind, 9, text);
        m.contactId = bob;
        return m;
    };
    auto calls = [&](const std::string& prefix) { return ports.Starting(prefix); };
    ports.calls.clear();

    CEventArg_Data<Protocols::MessageInfo> notice(from(2, "note"));
    SendToApp(Msg::MessageReceived, W(contact), L(notice));
    EXPECT_EQ(calls("AddTab").size(), 1u);
    EXPECT_EQ(calls("AddTab").at(0).rfind("AddTab " + tab + " bob@mail.ru ", 0), 0u) << "the tab as it opens";

    ports.tabInFront = bob;
    CEventArg_Data<Protocols::MessageInfo> said(from(0, "hi"));
    SendToApp(Msg::MessageReceived, W(contact), L(said));
    EXPECT_EQ(calls("AddMessage " + tab + " 0 "), Calls{"AddMessage " + tab + " 0 9 bob@mail.ru|hi"}) << "a line";

    app->OnEvent(ContactListGuid, CL::ContactListEvent::ContactChanged, &contact, nullptr);
    Platform::PumpMessages();
    EXPECT_EQ(calls("SetTabTitle"), Calls{"SetTabTitle " + tab + " bob@mail.ru"}) << "the tab as the contact changes";

    ports.openTabs.clear();
    CEventArg_Data<Protocols::MessageInfo> unsent(from(0, "lost"));
    SendToApp(Msg::MessageNotSent, W(contact), L(unsent));
    const Calls warned = calls("Account warning");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find(": bob@mail.ru"), std::string::npos) << warned[0];
}

// As after a restart: the history on disk holds an earlier conversation
// and the message that waits for the chat, which opens from its notice.
// The history is shown in place of the waiting line; a contact's status
// text, which arrives once the opened tab asks for the contact's details,
// is one line more and brings no history again.
TEST_F(AppMessages, AChatOpenedAfterARestartShowsEachLineOnce) {
    Start();
    ASSERT_NE(app->History(), nullptr);
    app->History()->AppendHistoryMessage(kContact, 1, 1, 0, 1700000000, CYolString(u"said before"));
    CEventArg_Data<unsigned int> contact(kContact);
    struct Case {
        const char* name;
        const char* waiting;
        bool statusText;
        Calls shown;  // "--" the separator
    };
    const Case cases[] = {
        {"without a status text", "waiting one", false, {"said before", "--", "waiting one"}},
        {"with a status text", "waiting two", true, {"said before", "waiting one", "--", "waiting two", "Happy"}},
    };
    unsigned int messageId = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ports.openTabs.clear();
        ports.lines.clear();
        Protocols::MessageInfo waiting = Message(0, -1, c.waiting);
        waiting.messageId = ++messageId;
        // Kept on the delivering path before the windows hear of it.
        app->History()->AppendHistoryMessage(kContact, 1, 0, 0, 1700000000 + messageId,
                                             CYolString::FromUtf8(c.waiting));
        CEventArg_Data<Protocols::MessageInfo> received(waiting);
        SendToApp(Msg::MessageReceived, W(contact), L(received));
        app->OnNotificationAnswer(waiting.messageId, 1);
        if (c.statusText) {
            CEventArg_Data<Protocols::MessageInfo> status(Message(2, 9, "Happy"));
            SendToApp(Msg::MessageReceived, W(contact), L(status));
        }
        Calls shown;
        for (const auto& [tab, line] : ports.lines)
            shown.push_back(line.direction == MW::TYolWMMWMsg::ESeparator ? "--"
                            : line.direction == MW::TYolWMMWMsg::EOther  ? line.name.ToUtf8()
                                                                         : line.text.ToUtf8());
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(app->PendingMessages().empty());
        // The user's own line, which the history does not say was
        // delivered, has no arrow: not the one of a message being sent.
        ASSERT_FALSE(ports.lines.empty());
        EXPECT_EQ(ports.lines[0].second.iconId, MW::TYolWMMWMsg::kNoIcon);
    }
}

// After a kill in the middle of a server's delivery of stored messages the
// history holds them all, in order, while the chat is handed only some to
// wait for it: those marked unread on disk and those delivered again, not
// the one kept just before the kill. The chat shows the history's order,
// the new-messages line above the first that waits, and that one below it.
TEST_F(AppMessages, AChatShowsWhatWaitsForItInTheOrderOfTheHistory) {
    Start();
    for (const char* text : {"said before", "Z1 1", "Z1 2", "Z1 3", "Z1 4"})
        app->History()->AppendHistoryMessage(kContact, 1, 0, 0, 1700000000, CYolString::FromUtf8(text));
    CEventArg_Data<unsigned int> contact(kContact);
    unsigned int messageId = 500;
    for (const char* text : {"Z1 1", "Z1 2", "Z1 4"}) {
        Protocols::MessageInfo waiting = Message(0, -1, text);
        waiting.messageId = ++messageId;
        CEventArg_Data<Protocols::MessageInfo> received(waiting);
        SendToApp(Msg::MessageReceived, W(contact), L(received));
    }
    ASSERT_EQ(app->PendingMessages().size(), 3u);
    app->OnNotificationAnswer(messageId, 1);
    EXPECT_EQ(ShownIn(ports, kContact), (std::vector<std::string>{"said before", "--", "Z1 1", "Z1 2", "Z1 3", "Z1 4"}));
}

// A message whose chat is open behind the list goes into the chat and is
// notified; the notification's "Open" (after its bubble was put aside, from
// the notification area) brings that chat forward, "Hide" does not.
TEST_F(AppMessages, OpenOnTheNotificationOfAMessageInAChatBehindShowsThatChat) {
    Start();
    CEventArg_Data<unsigned int> contact(kContact);
    Protocols::MessageInfo first = Message(0, 5, "hi");
    Protocols::MessageInfo second = Message(0, 5, "there");
    second.messageId = 78;
    for (Protocols::MessageInfo* m : {&first, &second}) {
        CEventArg_Data<Protocols::MessageInfo> message(*m);
        const Calls calls = CallsOf(Msg::MessageReceived, W(contact), L(message), true, false);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().rfind("ShowIncomingMessage " + std::to_string(m->messageId), 0), 0u) << calls.back();
    }
    ports.calls.clear();
    app->OnNotificationAnswer(77, 0);
    EXPECT_EQ(ports.calls, Calls{}) << "Hide";
    app->OnNotificationAnswer(78, 1);
    EXPECT_EQ(ports.calls, (Calls{"SelectTab 4097", "Show 1"}));
}

TEST_F(AppMessages, ChatWindowMessagesGoOnlyToAnOpenTab) {
    Start();
    CYolArray<unsigned int> icons;
    icons.Add(13);
    icons.Add(7);
    CYolString title(u"Bob");
    CEventArg_Data<unsigned int> contact(kContact);
    CEventArg_Data<unsigned int> messageId(42);
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        Calls whenOpen;
    };
    const Case cases[] = {
        {Msg::TabIcons, kContact, reinterpret_cast<LPARAM>(&icons), {"SetTabIcons 4097 {13,7}"}},
        {Msg::TabTitle, kContact, reinterpret_cast<LPARAM>(&title), {"SetTabTitle 4097 Bob"}},
        {Msg::CloseTab, kContact, 0, {"CloseTab 4097"}},
        {Msg::MessageAcknowledged, W(contact), L(messageId), {"UpdateMsgIcon 4097 42 29"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(CallsOf(c.msg, c.wParam, c.lParam, false), Calls{});
        EXPECT_EQ(CallsOf(c.msg, c.wParam, c.lParam, true), c.whenOpen);
    }
}

TEST_F(AppMessages, OutgoingMessageShowsUnderTheOwnName) {
    Start();
    CEventArg_Data<unsigned int> account(3);
    CEventArg_Data<Protocols::MessageInfo> message(Message(0, 28, "bye"));
    EXPECT_EQ(CallsOf(Msg::MessageSent, W(account), L(message), false), Calls{});
    EXPECT_EQ(CallsOf(Msg::MessageSent, W(account), L(message), true), Calls{"AddMessage 4097 1 28 me|bye"});
}

// (The contact here is none of the list's: the chat says it is gone.)
TEST_F(AppMessages, AMessageThatDidNotGoIsMarkedInItsChatOrWarnedOfAndOfferedWhenTheChatOpens) {
    Start();
    CEventArg_Data<unsigned int> contact(kContact);
    CEventArg_Data<Protocols::MessageInfo> message(Message(0, 28, "lost"));
    // The chat says why under the line, marks it and offers the text again.
    EXPECT_EQ(CallsOf(Msg::MessageNotSent, W(contact), L(message), true),
              (Calls{"AddMessage 4097 2 68 Not sent: the contact is no longer in the list|",
                     "OfferAgain 4097 77 68 lost"}));
    EXPECT_EQ(ports.lines.back().second.messageId, 77u);

    // With the chat closed: a warning that says why and carries the text,
    // and the texts kept for the chat, which offers them all when it opens.
    EXPECT_EQ(CallsOf(Msg::MessageNotSent, W(contact), L(message), false),
              (Calls{"Account warning Message not sent: \r\nNot sent: the contact is no longer in the list\r\nlost",
                     "RaiseAlert 3"}));
    CEventArg_Data<Protocols::MessageInfo> second(Message(0, 28, "also lost"));
    second.data.messageId = 78;
    CallsOf(Msg::MessageNotSent, W(contact), L(second), false);
    ports.calls.clear();
    app->OnItemActivated(kContact, Protocols::ContactStatusInfo());
    EXPECT_TRUE(ports.Has("OfferAgain 4097 78 68 lost\r\nalso lost")) << testing::PrintToString(ports.calls);
    ports.calls.clear();
    app->OnItemActivated(kContact, Protocols::ContactStatusInfo());
    for (const std::string& call : ports.calls)
        EXPECT_NE(call.rfind("OfferAgain", 0), 0u) << "offered once";
}

class AppNotSent : public AppOnTestPlugin {
protected:
    template <typename T>
    static WPARAM W(CEventArg_Data<T>& arg) { return reinterpret_cast<WPARAM>(&arg); }
    template <typename T>
    static LPARAM L(CEventArg_Data<T>& arg) { return reinterpret_cast<LPARAM>(&arg); }
};

// Every message that did not go says why, in its chat and in the warning of
// a closed chat: the account that carries it offline or still connecting,
// the account connected but unable to send it (its connection failed as it
// wrote), or the contact gone from the list. One the account had written
// before its connection ended is not called unsent, whatever the account's
// status now: it may have reached the server. A chat whose contact is gone
// says so as the user sends.
TEST_F(AppNotSent, TheChatSaysWhyAMessageDidNotGo) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    app->Prefs().CLMeta = 0;
    CL::CContactList& model = *Core::g_contactList;
    const unsigned int bob = model.AddContact(account, 0);
    model.SetItemString(bob, CYolString(u"SrvLogName"), CYolString(u"bob@test"));
    const unsigned int gone = model.AddContact(account, 0);
    model.RemoveContact(gone);
    ASSERT_TRUE(PumpUntil([&] { return model.GetItemAccount(gone) == 0; }));
    const struct {
        const char* name;
        Protocols::Status status;
        unsigned int contact;
        const char* why;
        bool written = false;
    } cases[] = {
        {"offline", Protocols::Offline, bob, "Not sent: the account Test display alice is offline"},
        {"connecting", Protocols::Connecting, bob, "Not sent: the account Test display alice is connecting"},
        {"connected", Protocols::Online, bob,
         "Not sent: the account Test display alice could not send it to its server"},
        {"gone", Protocols::Online, gone, "Not sent: the contact is no longer in the list"},
        {"written, now offline", Protocols::Offline, bob,
         "May not have arrived: the account Test display alice lost its connection before its server confirmed it",
         true},
        {"written, connected again", Protocols::Online, bob,
         "May not have arrived: the account Test display alice lost its connection before its server confirmed it",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control->SetStatus(account, c.status);
        const std::string tab = std::to_string(c.contact);
        Protocols::MessageInfo lost = Message(0, 28, "lost");
        lost.contactId = c.contact;
        lost.written = c.written;
        CEventArg_Data<unsigned int> contact(c.contact);
        CEventArg_Data<Protocols::MessageInfo> message(lost);
        ports.calls.clear();
        ports.openTabs = {c.contact};
        SendToApp(Msg::MessageNotSent, W(contact), L(message));
        EXPECT_EQ(ports.calls, (Calls{"AddMessage " + tab + " 2 68 " + c.why + "|", "OfferAgain " + tab + " 77 68 lost"}));

        ports.calls.clear();
        ports.openTabs.clear();
        SendToApp(Msg::MessageNotSent, W(contact), L(message));
        ASSERT_FALSE(ports.calls.empty());
        EXPECT_NE(ports.calls[0].find(std::string("\r\n") + c.why + "\r\nlost"), std::string::npos) << ports.calls[0];
        EXPECT_NE(ports.calls[0].find(c.written ? "Message may not have arrived: " : "Message not sent: "),
                  std::string::npos)
            << ports.calls[0];
    }
    ports.calls.clear();
    ports.openTabs = {gone};
    EXPECT_FALSE(app->OnSendMessage(gone, CYolString(u"hello")));
    EXPECT_EQ(ports.Starting("AddMessage"),
              Calls{"AddMessage " + std::to_string(gone) + " 2 68 Not sent: the contact is no longer in the list|"});
}

using AppMessagesOnXmpp = AppXmppFixture;

// A meta-contact's chat shows what came from each of its contacts, each
// notified as that contact's: the chat seen, their notifications go.
TEST_F(AppMessagesOnXmpp, AMetaContactsChatSeenTakesTheNotificationsOfEachOfItsContacts) {
    Start();
    const unsigned int account = AddXmppAccount("alice@localhost");
    // The name meta-contacts know the account by.
    CYolString accountKey;
    ASSERT_TRUE(Core::g_protocolsManager->GetAccountString(account, CYolString(u"SrvFileName"), accountKey, false));
    auto* model = static_cast<CL::CContactList*>(services.GetService(ContactListGuid));
    ASSERT_NE(model, nullptr);
    const unsigned int meta =
        model->AddMetaContact(model->AddMetaGroup(CYolString(u"Friends"), 0, false), 1, CYolString(u"Bob"),
                              CYolString(u"bob@localhost"), accountKey);
    model->AddMetaSubContact(meta, CYolString(u"bob@example.org"), accountKey);
    std::vector<std::string> removed;
    for (const char16_t* login : {u"bob@localhost", u"bob@example.org"}) {
        const unsigned int contact = model->AddContact(account, 0);
        model->SetItemString(contact, CYolString(u"SrvLogName"), CYolString(login));
        model->NotifyContactAdded(contact, Protocols::ContactStatusInfo());
        ASSERT_EQ(model->GetMetaContactOf(contact), meta);
        removed.push_back("RemoveContact " + std::to_string(contact));
    }
    ports.calls.clear();
    app->OnTabActivated(meta);
    EXPECT_EQ(ports.Starting("RemoveContact"), removed);
}

// A request answered where the application does not see it, as the
// contact's own menu in the list answers it (straight to the account, not
// through the manager), still takes the request's bubble and mark, and
// nothing else of the contact's.
TEST_F(AppMessagesOnXmpp, ARequestAnsweredFromTheContactsMenuLosesItsMark) {
    Start();
    const unsigned int account = AddXmppAccount("alice@localhost");
    CEventArg_Data<unsigned int> contact(kContact);
    CEventArg_Data<Protocols::MessageInfo> request(Message(3, -1, "let me in"));
    SendToApp(Msg::MessageReceived, reinterpret_cast<WPARAM>(&contact), reinterpret_cast<LPARAM>(&request));
    ASSERT_EQ(ports.Starting("ShowAuthRequest"), std::vector<std::string>{"ShowAuthRequest 4097 let me in"});

    const unsigned int accountClient = Core::g_protocolsManager->GetAccountClientId(account);
    ASSERT_NE(accountClient, 0u);
    ASSERT_EQ(services.SendEvent(accountClient, ProtocolsManagerGuid, Protocols::AccountCommand::SetAuthorization,
                                 new CEventArg_Data<unsigned int>(kContact), new CEventArg_Data<bool>(true), false),
              1);
    ASSERT_TRUE(PumpUntil([&] { return !ports.Starting("RemoveAuthRequest").empty(); }));
    EXPECT_EQ(ports.Starting("RemoveAuthRequest"), std::vector<std::string>{"RemoveAuthRequest 4097"});
    EXPECT_TRUE(ports.Starting("RemoveContact").empty());
}

TEST_F(AppMessages, NoticesAlertsAndUpdates) {
    Start();
    CYolString warning(u"Connection lost");
    Protocols::NotificationInfo mail(CYolString(u"Mail"), CYolFormatString(CYolString(u"2 new")));
    CEventArg_Data<unsigned int> account(3);
    Protocols::UserInfo found;
    found.contactId = 5;
    found.login = CYolString(u"bob");
    CEventArg_Data<Protocols::UserInfo> result(found);
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        Calls expected;
    };
    const Case cases[] = {
        {Msg::ShowText, reinterpret_cast<WPARAM>(&warning), 3, {"Warning Connection lost", "RaiseAlert 3"}},
        {Msg::Notification, reinterpret_cast<WPARAM>(&mail), 0, {"ShowEmail Mail|2 new", "RaiseAlert 4"}},
        {Msg::SearchResult, W(account), L(result), {"OnSearchResult bob"}},
        {Msg::SearchResult, W(account), 0, {"OnSearchResult end"}},
        {Msg::OwnDetailsReady, W(account), 0, {"RefreshUserDetails 3"}},
        {Msg::StartVersionCheck, 0, 0, {"StartVersionCheck"}},
        {Msg::NewVersion, 301, 0, {"ShowNewVersion 301 available", "RaiseAlert 3"}},
        {Msg::UpdateReady, 301, 0, {"ShowNewVersion 301 loaded", "RaiseAlert 3"}},
        {Msg::VersionCheckDone, 0x1234, 0, {"StopVersionCheck"}},
        {Msg::ProgramUpdateDone, 0, 0, {"StopDownload"}},
        {Msg::OpenAccountsPage, 0, 0, {"RunPreferences 9"}},
        {Msg::TrayIcon, 5999, 0x59, {"OnTrayMessage 5999 89"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(CallsOf(c.msg, c.wParam, c.lParam, false), c.expected);
    }
}

// A file name from a peer is shown as it is, even with "%s" in it.
TEST_F(AppMessages, FileTransferStatesNotifyWithTheBareFileName) {
    Start();
    CEventArg_Data<unsigned int> account(3);
    struct Case {
        unsigned int state;
        Calls expected;
    };
    const Case cases[] = {
        {0, {"ShowFileRequest 4097 /in/100%s.txt 1234", "RaiseAlert 5"}},
        {1, {"HandleTransferEvent 1"}},
        {2, {"HandleTransferEvent 2", "Information File '100%s.txt' loaded succesfully", "RaiseAlert 6"}},
        {3, {"HandleTransferEvent 3", "Warning File '100%s.txt' loading cancel", "RaiseAlert 3"}},
        {4, {"HandleTransferEvent 4", "Account warning Error during loading of file '100%s.txt'", "RaiseAlert 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CEventArg_Data<Protocols::FTProgress> progress(Transfer(c.state, "/in/100%s.txt"));
        EXPECT_EQ(CallsOf(Msg::FileTransfer, W(account), L(progress), false), c.expected);
    }
}

// A failure whose report says why shows it under the file's line, and is
// told as an account's warning is (one that waits for a dialog to close and
// by its mark until seen); a late report of a transfer the window had ended
// already tells nothing again.
TEST_F(AppMessages, AFailedTransferIsToldOnceAsAWarningSayingWhy) {
    Start();
    CEventArg_Data<unsigned int> account(3);
    Protocols::FTProgress failed = Transfer(4, "/in/a.txt");
    failed.text = CYolString::FromUtf8("127.0.0.1:5190: HTTP proxy server error 403 %s");
    CEventArg_Data<Protocols::FTProgress> progress(failed);
    EXPECT_EQ(CallsOf(Msg::FileTransfer, W(account), L(progress), false),
              (Calls{"HandleTransferEvent 4",
                     "Account warning Error during loading of file 'a.txt'\r\n127.0.0.1:5190: HTTP proxy server "
                     "error 403 %s",
                     "RaiseAlert 3"}));
    ports.transferEnds = false;
    EXPECT_EQ(CallsOf(Msg::FileTransfer, W(account), L(progress), false), Calls{"HandleTransferEvent 4"});
}

}  // namespace

// A contact moved to another group (the user adding a stranger chatted
// with, or filing one) keeps its open chat; a contact that leaves the list
// takes its chat with it.
// With meta-contacts shown the chat is its meta-contact's tab, drawn by
// the contact's name: a contact renamed (added from a search result under
// the name the user typed) names that tab too.
TEST_F(AppNotSent, AMetaContactsTabFollowsItsContactsNewName) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    app->Prefs().CLMeta = 1;
    CL::CContactList& model = *Core::g_contactList;
    const unsigned int group = model.AddGroup(account);
    model.NotifyGroupAdded(group);
    const unsigned int erin = model.AddContact(account, group);
    model.SetItemString(erin, CYolString(u"SrvLogName"), CYolString(u"erin@localhost"));
    model.NotifyContactAdded(erin, Protocols::ContactStatusInfo());
    unsigned int meta = 0;
    ASSERT_TRUE(PumpUntil([&] { return (meta = model.GetMetaContactOf(erin)) != 0; }));
    ports.openTabs.insert(meta);
    model.SetItemString(erin, CYolString(u"CL Alias"), CYolString(u"erin"));
    model.NotifyContactChanged(erin);
    EXPECT_TRUE(PumpUntil([&] { return !ports.Starting("SetTabTitle " + std::to_string(meta) + " erin").empty(); }))
        << testing::PrintToString(ports.Starting("SetTabTitle"));
}

TEST_F(AppNotSent, AChatStaysOpenWhenItsContactMovesAndClosesWhenItGoes) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    app->Prefs().CLMeta = 0;
    CL::CContactList& model = *Core::g_contactList;
    const unsigned int group = model.AddGroup(account);
    model.NotifyGroupAdded(group);
    const unsigned int erin = model.AddContact(account, 0);
    model.NotifyContactAdded(erin, Protocols::ContactStatusInfo());
    ports.openTabs.insert(erin);
    model.MoveContact(erin, group);
    ASSERT_TRUE(PumpUntil([&] { return model.GetParentId(erin) == group; }));
    // A contact removed after the move: once its chat closed, the move's
    // removal has long reached the windows.
    const unsigned int marker = model.AddContact(account, 0);
    model.NotifyContactAdded(marker, Protocols::ContactStatusInfo());
    ports.openTabs.insert(marker);
    model.RemoveContact(marker);
    ASSERT_TRUE(PumpUntil([&] { return !ports.Starting("CloseTab " + std::to_string(marker)).empty(); }));
    EXPECT_TRUE(ports.Starting("CloseTab " + std::to_string(erin)).empty());
    model.RemoveContact(erin);
    EXPECT_TRUE(PumpUntil([&] { return !ports.Starting("CloseTab " + std::to_string(erin)).empty(); }));
}
