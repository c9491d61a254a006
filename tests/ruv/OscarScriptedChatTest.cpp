// Two real accounts over real sockets through the scripted OSCAR server of
// tests/peers: each receives a list in several parts into its contact
// list, sees the other arrive and leave, and they exchange messages in
// every encoding (with their acknowledgements), typing notices and
// extended-status requests answered automatically; the invisible statuses
// hide the account through its privacy mode, and online brings back the
// mode the user chose, after a restart while invisible too; a text written
// once the account signed off comes back as not sent; one of them edits its
// list and meets every refusal the server can answer with.

#include "OscarChatFixture.h"

#include "CYolPath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace RuvPeers;

class OscarScriptedChat : public OscarChatFixture {
protected:
    void SetUp() override { Start({}); }
};

TEST_F(OscarScriptedChat, ListsPresenceMessagesInEveryEncodingAndTyping) {
    EXPECT_EQ(a.Contacts(), (std::vector<std::string>{"Friends/100300 'Друг 100300'"}));
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 2"), "status " + Id(aSeesB) + " 2 ");
    EXPECT_EQ(b.log.WaitFor("status " + Id(bSeesA) + " 2"), "status " + Id(bSeesA) + " 2 ");
    // Channel 4, code page.
    EXPECT_EQ(a.log.WaitFor("message " + Id(aSeesB)), "message " + Id(aSeesB) + " 0 Канал 4");
    EXPECT_EQ(b.log.WaitFor("message " + Id(bSeesA)), "message " + Id(bSeesA) + " 0 Канал 4");

    // Through the relay in UTF-8, then in the code page, then (the peer
    // now seen as an old client) on channel 1 in UTF-16; each acknowledged
    // under its own message id.
    a.SendText(aSeesB, "Привет 😀", 1001);
    EXPECT_EQ(b.log.WaitFor("message " + Id(bSeesA)), "message " + Id(bSeesA) + " 0 Привет 😀");
    EXPECT_EQ(a.log.WaitFor("ack "), "ack " + Id(aSeesB) + " 1001");
    b.SendText(bSeesA, "Ответ", 2002);
    EXPECT_EQ(a.log.WaitFor("message " + Id(aSeesB)), "message " + Id(aSeesB) + " 0 Ответ");
    EXPECT_EQ(b.log.WaitFor("ack "), "ack " + Id(bSeesA) + " 2002");
    b.SendText(bSeesA, "Ещё 😀", 2003);
    EXPECT_EQ(a.log.WaitFor("message " + Id(aSeesB)), "message " + Id(aSeesB) + " 0 Ещё 😀");
    EXPECT_EQ(b.log.WaitFor("ack "), "ack " + Id(bSeesA) + " 2003");
    EXPECT_EQ(Report(), "MESSAGE 100200 ch2") << Log();
    EXPECT_EQ(Report(), "MESSAGE 100300 ch2") << Log();
    EXPECT_EQ(Report(), "MESSAGE 100300 ch1") << Log();

    a.Command(Protocols::AccountCommand::SendTyping, LiveRuvAccount::Arg(aSeesB), LiveRuvAccount::Arg(true));
    EXPECT_EQ(b.log.WaitFor("typing "), "typing " + Id(bSeesA));

    b.SetStatus(Protocols::Offline);
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 0"), "status " + Id(aSeesB) + " 0 ");
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

// With a third contact of the first account: another client, online with
// an extended status, whose answers the server gives.
class OscarScriptedXStatus : public OscarScriptedChat {
protected:
    void SetUp() override { Start({"--xstatus", "100500"}); }
    // The text and extra text of the extended-status answer shown from
    // `contact`.
    std::pair<std::string, std::string> ShownAnswer(unsigned int contact) {
        const std::string line = a.log.WaitFor("message " + Id(contact) + " 2");
        for (const Protocols::MessageInfo& message : a.log.TakeMessages())
            if (message.kind == Protocols::MessageKind::Notice && message.contactId == contact)
                return {message.text.ToUtf8(), message.extra.ToUtf8()};
        return {"(none) " + line, ""};
    }
};

TEST_F(OscarScriptedXStatus, ExtendedStatusTextsTravelAsTheyStandBetweenTheirMarkers) {
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 2"), "status " + Id(aSeesB) + " 2 ");
    b.Command(Protocols::AccountCommand::SetXStatus, LiveRuvAccount::Arg(10u),
              new Services::CEventArg_Data<CYolPair<CYolString, CYolString>>(CYolPair<CYolString, CYolString>(
                  CYolString::FromUtf8("Кофе & <чай>"), CYolString::FromUtf8("С молоком &amp; 😀"))));
    EXPECT_EQ(Report(), "CAPS 100300") << Log();
    // The peer's new capabilities have come: it names an extended status.
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 2"), "status " + Id(aSeesB) + " 2 ");

    // Our answer, asked for by the other account, goes out unescaped.
    a.Choose(aSeesB, RuvMenus::kChoiceXStatus);
    EXPECT_EQ(Report(), "MESSAGE 100200 ch2") << Log();
    EXPECT_EQ(Report(), "ANSWER 100300 Кофе & <чай>|С молоком &amp; 😀") << Log();
    EXPECT_EQ(ShownAnswer(aSeesB), (std::pair<std::string, std::string>{"Кофе & <чай>", "С молоком &amp; 😀"}));

    // Another client's answer is shown as it stands.
    ASSERT_TRUE(a.Eventually([&] { return a.ContactOf("100500") != 0; }));
    const unsigned int other = a.ContactOf("100500");
    EXPECT_EQ(a.log.WaitFor("status " + Id(other) + " 2"), "status " + Id(other) + " 2 ");
    a.Choose(other, RuvMenus::kChoiceXStatus);
    EXPECT_EQ(Report(), "MESSAGE 100200 ch2") << Log();
    EXPECT_EQ(ShownAnswer(other), (std::pair<std::string, std::string>{"музыку <&>", "<b>Rock &amp; roll</b>"}));

    b.SetStatus(Protocols::Offline);
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

TEST_F(OscarScriptedChat, ATextWrittenAfterSigningOffComesBackOnceAsNotSent) {
    // The peer's arrival, with the capabilities that choose the channel,
    // has come before the first text is written.
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 2"), "status " + Id(aSeesB) + " 2 ");
    a.SendText(aSeesB, "sent", 1001);
    EXPECT_EQ(b.log.WaitFor("message " + Id(bSeesA) + " 0 sent"), "message " + Id(bSeesA) + " 0 sent");
    EXPECT_EQ(a.log.WaitFor("ack "), "ack " + Id(aSeesB) + " 1001");
    EXPECT_EQ(Report(), "MESSAGE 100200 ch2") << Log();

    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(b.log.WaitFor("status " + Id(bSeesA) + " 0"), "status " + Id(bSeesA) + " 0 ");
    a.SendText(aSeesB, "not sent 😀", 1002);
    EXPECT_EQ(a.log.WaitFor("notsent "), "notsent " + Id(aSeesB) + " 1002 not sent 😀");
    a.DrainList();
    a.log.Sync();
    EXPECT_EQ(a.log.WaitFor("notsent ", 0), "");
    EXPECT_EQ(a.log.WaitFor("ack ", 0), "");
    b.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << "nothing more reached the server: " << Log();
}

TEST_F(OscarScriptedChat, ListEditsMeetEveryAnswer) {
    const unsigned int friends = a.GroupNamed("Friends");
    ASSERT_NE(friends, 0u);
    AddContact(a, "100400", "Вера", friends);
    EXPECT_EQ(Report(), "EDIT 100200 08 100400 0") << Log();
    ASSERT_TRUE(a.Eventually([&] { return a.ContactOf("100400") != 0; }));
    const unsigned int vera = a.ContactOf("100400");
    // Listed now: adding her again is answered so, and reaches no server
    // (the next edit the server sees is the next one sent).
    EXPECT_EQ(AddContact(a, "100 400", "Вера", friends), Protocols::AddContactAnswer::AlreadyListed);

    const struct {
        const char* name;
        const char* text;
    } refusals[] = {
        {"100902", "Item not found"},
        {"100903", "Item already exist"},
        {"100910", "Error adding item"},
        {"100912", "Can't add item (limit of this type of items exceeded)"},
        {"100913", "Trying to add Ruv contact to AIM list"},
    };
    for (const auto& refusal : refusals) {
        AddContact(a, refusal.name, "x", friends);
        EXPECT_EQ(Report(), std::string("EDIT 100200 08 ") + refusal.name + " " + std::to_string(std::stoi(refusal.name + 4))) << Log();
        EXPECT_TRUE(a.WaitForText(refusal.text)) << refusal.name;
        EXPECT_EQ(a.ContactOf(refusal.name), 0u);
    }
    AddContact(a, "100914", "y", friends);
    EXPECT_EQ(Report(), "EDIT 100200 08 100914 14") << Log();
    EXPECT_TRUE(a.WaitForText("Contact is authorization required"));
    EXPECT_EQ(Report(), "EDIT 100200 08 100914 0") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.ContactOf("100914") != 0; }));

    a.Command(Protocols::AccountCommand::RenameContact, LiveRuvAccount::Arg(vera), LiveRuvAccount::Arg(std::string("Вера П")));
    EXPECT_EQ(Report(), "EDIT 100200 09 100400 0") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.ItemString(vera, "CL Alias").ToUtf8() == "Вера П"; }));

    a.Command(Protocols::AccountCommand::AddGroup, LiveRuvAccount::Arg(std::string("Work")));
    EXPECT_EQ(Report(), "EDIT 100200 08 Work 0") << Log();
    ASSERT_TRUE(a.Eventually([&] { return a.GroupNamed("Work") != 0; }));
    a.Command(Protocols::AccountCommand::MoveContact, LiveRuvAccount::Arg(vera),
              LiveRuvAccount::Arg(a.GroupNamed("Work")));
    EXPECT_EQ(Report(), "EDIT 100200 0a 100400 0") << Log();
    EXPECT_EQ(Report(), "EDIT 100200 08 100400 0") << Log();
    EXPECT_TRUE(a.Eventually([&] {
        const auto contacts = a.Contacts();
        return std::find(contacts.begin(), contacts.end(), "Work/100400 'Вера П'") != contacts.end();
    }));
    a.Command(Protocols::AccountCommand::DeleteContact, LiveRuvAccount::Arg(vera));
    EXPECT_EQ(Report(), "EDIT 100200 0a 100400 0") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.ContactOf("100400") == 0; }));

    // The peer grants its authorization: the user is told (after the
    // channel-4 greeting).
    EXPECT_EQ(a.log.WaitFor("message " + Id(aSeesB)), "message " + Id(aSeesB) + " 0 Канал 4");
    b.Command(Protocols::AccountCommand::SetAuthorization, LiveRuvAccount::Arg(bSeesA), LiveRuvAccount::Arg(true));
    EXPECT_EQ(a.log.WaitFor("message " + Id(aSeesB)).rfind("message " + Id(aSeesB) + " 0 100300", 0), 0u);

    // The peer deleted and added back: the server tells it online again.
    a.Command(Protocols::AccountCommand::DeleteContact, LiveRuvAccount::Arg(aSeesB));
    EXPECT_EQ(Report(), "EDIT 100200 0a 100300 0") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.ContactOf("100300") == 0; }));
    AddContact(a, "100300", "Боб", friends);
    EXPECT_EQ(Report(), "EDIT 100200 08 100300 0") << Log();
    ASSERT_TRUE(a.Eventually([&] { return a.ContactOf("100300") != 0; }));
    const std::string online = "status " + Id(a.ContactOf("100300")) + " 2";
    EXPECT_EQ(a.log.WaitFor(online), online + " ") << Log();
    b.SetStatus(Protocols::Offline);
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

TEST_F(OscarScriptedChat, MenuChoicesChangeThePrivacyModeAndLists) {
    a.Choose(0, RuvMenus::kChoicePrivacy + 2);
    EXPECT_EQ(Report(), "EDIT 100200 09 - 0 mode 2") << Log();
    a.Choose(0, RuvMenus::kChoicePrivacy + 1);
    EXPECT_EQ(Report(), "EDIT 100200 09 - 0 mode 1") << Log();

    // The third row of the list entries is the ignore list.
    a.Choose(aSeesB, RuvMenus::kChoiceListAdd + 2);
    EXPECT_EQ(Report(), "EDIT 100200 08 100300 0 list 14") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.Flag(aSeesB, "In ignore list") == 1; }));
    a.Choose(aSeesB, RuvMenus::kChoiceListRemove + 2);
    EXPECT_EQ(Report(), "EDIT 100200 0a 100300 0 list 14") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.Flag(aSeesB, "In ignore list") == 0; }));

    // A choice that arrives after the session ended does nothing.
    b.SetStatus(Protocols::Offline);
    a.SetStatus(Protocols::Offline);
    a.Choose(aSeesB, RuvMenus::kChoiceListAdd);
    EXPECT_EQ(Report(), "DONE") << Log();
}

// The same two accounts with the skin service, so that the pictures the
// status bar is given can be named.
class OscarScriptedInvisibility : public OscarScriptedChat {
protected:
    void SetUp() override {
        a.UseSkins(skins);
        b.UseSkins(skins);
        Start({});
    }
    // Waits for the status bar's privacy icon (index 1) to show `picture`.
    bool PrivacyIconShows(const std::string& picture) {
        return a.Eventually([&] {
            bool shown = false;
            for (const auto& e : a.manager.TakeEvents())
                if (e.event == Protocols::AccountEvent::SetStatusIcon && e.iconIndex == 1 && e.icon.Count() == 1)
                    shown = skins.NameOf(static_cast<int>(e.icon[0])) == picture;
            return shown;
        });
    }
};

TEST_F(OscarScriptedInvisibility, InvisibleStatusesHideTheAccountThroughThePrivacyModeUntilTheyEnd) {
    EXPECT_EQ(b.log.WaitFor("status " + Id(bSeesA) + " 2"), "status " + Id(bSeesA) + " 2 ");
    a.Choose(aSeesB, RuvMenus::kChoiceListAdd);
    EXPECT_EQ(Report(), "EDIT 100200 08 100300 0 list 2") << Log();
    // The user's own choice in the privacy menu: her buddies see her.
    a.Choose(0, RuvMenus::kChoicePrivacy + 5);
    EXPECT_EQ(Report(), "EDIT 100200 09 - 0 mode 5") << Log();

    // The server knows one invisible word for both statuses: the privacy
    // mode is what hides the account. Invisible shows it, as invisible,
    // to the visible list alone; invisible for all to nobody. Online
    // brings back the mode she chose, and bob sees her online again.
    const struct {
        Protocols::Status status;
        const char* word;
        const char* mode;
        int peerSees;
        const char* picture;
    } steps[] = {
        {Protocols::Invisible, "0100", "3", Protocols::Invisible, "ruv_priv_st_vis4vis.png"},
        {Protocols::InvisibleForAll, "0100", "2", Protocols::Offline, "ruv_priv_st_invis4all.png"},
        {Protocols::Online, "0000", "5", Protocols::Online, "ruv_priv_st_vis4cl.png"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status);
        a.SetStatus(step.status);
        EXPECT_EQ(Report(), std::string("STATUS 100200 ") + step.word) << Log();
        EXPECT_EQ(Report(), std::string("EDIT 100200 09 - 0 mode ") + step.mode) << Log();
        EXPECT_TRUE(b.Eventually([&] { return b.StatusOf(bSeesA) == step.peerSees; })) << b.StatusOf(bSeesA);
        EXPECT_TRUE(PrivacyIconShows(step.picture));
        EXPECT_TRUE(a.WaitForStatus(step.status));
    }

    b.SetStatus(Protocols::Offline);
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

// alice quits while invisible and starts again: the server kept the mode
// invisible wrote into her visibility record, and her program signs on
// invisible, as she left it. Online then brings back the mode she chose,
// which only her settings still know, and bob sees her online.
class OscarScriptedRestart : public OscarChatFixture {
protected:
    void SetUp() override { Start({"--returns", "1"}); }
};

TEST_F(OscarScriptedRestart, OnlineAfterARestartWhileInvisibleBringsBackTheChosenMode) {
    EXPECT_TRUE(b.Eventually([&] { return b.StatusOf(bSeesA) == Protocols::Online; }));
    a.Choose(0, RuvMenus::kChoicePrivacy + 5);
    EXPECT_EQ(Report(), "EDIT 100200 09 - 0 mode 5") << Log();
    a.SetStatus(Protocols::Invisible);
    EXPECT_EQ(Report(), "STATUS 100200 0100") << Log();
    EXPECT_EQ(Report(), "EDIT 100200 09 - 0 mode 3") << Log();
    EXPECT_TRUE(b.Eventually([&] { return b.StatusOf(bSeesA) == Protocols::Offline; }));

    a.Command(Protocols::AccountCommand::Shutdown);
    LiveRuvAccount again;
    again.TakeSettingsOf(a);
    again.Setup("100200", "secret", loginPort);
    again.SetStatus(Protocols::Invisible);
    ASSERT_EQ(Report(), "SIGNED ON") << Log();
    EXPECT_TRUE(again.WaitForStatus(Protocols::Invisible));
    EXPECT_EQ(b.StatusOf(bSeesA), Protocols::Offline);

    again.SetStatus(Protocols::Online);
    EXPECT_EQ(Report(), "STATUS 100200 0000") << Log();
    EXPECT_EQ(Report(), "EDIT 100200 09 - 0 mode 5") << Log();
    EXPECT_TRUE(b.Eventually([&] { return b.StatusOf(bSeesA) == Protocols::Online; }));

    b.SetStatus(Protocols::Offline);
    again.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

// The same two accounts, each shown to the other with what it announced of
// itself, and the rules file as it ships, installed beside the plug-in.
class OscarScriptedIdentity : public OscarScriptedChat {
protected:
    void SetUp() override {
        previousAppDir = CYolPath::AppDir();
        const std::string folder = install.PathOf("Protos/Ruv");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::string(YOL_ASSETS_DIR) + "/Ruv/clients.cfg", folder + "/clients.cfg");
        CYolPath::SetAppDir(CYolString::FromUtf8(install.Root() + "/"));
        a.UseSkins(skins);
        b.UseSkins(skins);
        Start({"--own-caps"});
    }
    void TearDown() override { CYolPath::SetAppDir(previousAppDir); }

    TempFolder install;
    CYolString previousAppDir;
};

TEST_F(OscarScriptedIdentity, EachAccountRecognisesTheOtherAsOurOwnClient) {
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 2"), "status " + Id(aSeesB) + " 2 ");
    EXPECT_EQ(b.log.WaitFor("status " + Id(bSeesA) + " 2"), "status " + Id(bSeesA) + " 2 ");
    // The picture of the "Yol PDA" rule of the shipped client rules.
    EXPECT_EQ(a.ClientPictureOf(aSeesB), "Clients/yol_pda.png");
    EXPECT_EQ(b.ClientPictureOf(bSeesA), "Clients/yol_pda.png");
    b.SetStatus(Protocols::Offline);
    EXPECT_EQ(a.log.WaitFor("status " + Id(aSeesB) + " 0"), "status " + Id(aSeesB) + " 0 ");
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

// Buddies named for a result code that are on the ignore list already: a
// refused add to the visible list, and a refused removal from the ignore
// list, leave the local lists as they were.
class OscarScriptedPrivacy : public OscarScriptedChat {
protected:
    void SetUp() override {
        std::vector<std::string> extra{"--ignored"};
        for (const auto& refusal : kRefusals)
            extra.push_back(refusal.name);
        Start(extra);
    }
    static constexpr struct {
        const char* name;
        const char* text;
    } kRefusals[] = {
        {"100902", "Item not found"},
        {"100903", "Item already exist"},
        {"100910", "Error adding item"},
        {"100912", "Can't add item (limit of this type of items exceeded)"},
        {"100913", "Trying to add Ruv contact to AIM list"},
    };
};

TEST_F(OscarScriptedPrivacy, RefusedListEditsLeaveTheListsAsTheyWere) {
    for (const auto& refusal : kRefusals) {
        const unsigned int contact = a.ContactOf(refusal.name);
        ASSERT_NE(contact, 0u) << refusal.name;
        const std::string code = std::to_string(std::stoi(refusal.name + 4));
        EXPECT_EQ(a.Flag(contact, "In ignore list"), 1) << refusal.name;

        a.Choose(contact, RuvMenus::kChoiceListAdd);
        EXPECT_EQ(Report(), std::string("EDIT 100200 08 ") + refusal.name + " " + code + " list 2") << Log();
        EXPECT_TRUE(a.WaitForText(refusal.text)) << refusal.name;
        a.Choose(contact, RuvMenus::kChoiceListRemove + 2);
        EXPECT_EQ(Report(), std::string("EDIT 100200 0a ") + refusal.name + " " + code + " list 14") << Log();
        EXPECT_TRUE(a.WaitForText(refusal.text)) << refusal.name;
        a.DrainList();
        EXPECT_EQ(a.Flag(contact, "In visible list"), 0) << refusal.name;
        EXPECT_EQ(a.Flag(contact, "In ignore list"), 1) << refusal.name;
    }
    // Accepted edits of the same kinds do change them.
    a.Choose(aSeesB, RuvMenus::kChoiceListAdd);
    EXPECT_EQ(Report(), "EDIT 100200 08 100300 0 list 2") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.Flag(aSeesB, "In visible list") == 1; }));
    a.Choose(aSeesB, RuvMenus::kChoiceListAdd + 1);
    EXPECT_EQ(Report(), "EDIT 100200 08 100300 0 list 3") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.Flag(aSeesB, "In invisible list") == 1; }));
    a.Choose(aSeesB, RuvMenus::kChoiceListRemove);
    EXPECT_EQ(Report(), "EDIT 100200 0a 100300 0 list 2") << Log();
    EXPECT_TRUE(a.Eventually([&] { return a.Flag(aSeesB, "In visible list") == 0; }));
    b.SetStatus(Protocols::Offline);
    a.SetStatus(Protocols::Offline);
    EXPECT_EQ(Report(), "DONE") << Log();
}

}  // namespace
