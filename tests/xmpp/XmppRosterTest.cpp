// The roster and the contact list in step: the session's roster, the
// server's pushes and the user's edits sent as roster sets and removes.

#include "JabberPlugin.h"
#include "XmppSessionSupport.h"

using namespace XmppTest;
namespace Cmd = Protocols::AccountCommand;

using Strings = std::vector<std::string>;

namespace {

class XmppRosterTest : public XmppSession {};

const char* kRoster =
    "<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group><group>Work</group></item>"
    "<item jid='carol@example.org' subscription='to'/>"
    "<item jid='dave@example.org' name='Dave' subscription='from'><group>Friends</group></item>"
    "<item name='no jid' subscription='both'/>"
    "<item jid='erin@example.org' subscription='remove'><group>Friends</group></item>";

}  // namespace

TEST_F(XmppRosterTest, RosterFillsTheContactListAndThenAnnouncesPresence) {
    LogIn();
    ReceiveRoster(kRoster);
    EXPECT_EQ(Items(), (Strings{"Friends/bob@example.org 'Bob' 3", "Friends/dave@example.org 'Dave' 2",
                                "Friends/erin@example.org 'erin' 0", "General/carol@example.org 'carol' 1",
                                "group Friends", "group General"}));
    std::string sent = h.TakeSent();
    EXPECT_NE(sent.find("<presence><priority>0</priority><c xmlns='http://jabber.org/protocol/caps' "
                        "node='http://yol.im/caps' ver='WM2142'/></presence>"),
              std::string::npos)
        << sent;
    // The account keeps bob's first group and his subscription (a rename
    // writes them back) and links him to his item (his presence shows on it).
    const unsigned int bob = ContactOf("bob@example.org");
    Command(Cmd::RenameContact, Arg(bob), Arg("Robert"));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='bob@example.org' name='Robert' "
              "subscription='both'><group>Friends</group></item></query></iq>");
    h.Receive("<presence from='bob@example.org/desk'/>");
    EXPECT_EQ(Shown(bob).status, Protocols::Online);
}

// A roster gives its groups no order: the groups it brings are made in the
// order a user reads their names, as are the meta groups of their
// contacts, whatever order the server lists the items in. A group the list
// holds keeps its place.
TEST_F(XmppRosterTest, NewGroupsComeInTheOrderTheirNamesRead) {
    const unsigned int kept = ListedGroup("Zoo");
    LogIn();
    ReceiveRoster("<item jid='a@example.org' subscription='both'><group>Group 10</group></item>"
                  "<item jid='b@example.org' subscription='both'><group>group 2</group></item>"
                  "<item jid='c@example.org' subscription='both'><group>Zoo</group></item>"
                  "<item jid='d@example.org' subscription='both'><group>Group 9</group></item>"
                  "<item jid='e@example.org' subscription='both'/>"
                  "<item jid='f@example.org' subscription='both'><group>Friends</group></item>"
                  "<item jid='g@example.org' subscription='both'><group>Group 10</group></item>"
                  "<item jid='h@example.org' subscription='both'><group>Group 1</group></item>");
    const Strings order = {"Friends", "General", "Group 1", "group 2", "Group 9", "Group 10"};
    std::vector<std::pair<unsigned int, std::string>> made;
    for (const std::string& name : order)
        made.emplace_back(GroupNamed(name.c_str()), name);
    std::sort(made.begin(), made.end());
    Strings byCreation;
    for (const auto& [id, name] : made)
        byCreation.push_back(name);
    EXPECT_EQ(byCreation, order);
    EXPECT_LT(kept, made.front().first) << "the list's own group stays first";
    DrainList();
    CYolArray<CL::CLItemInfo> meta;
    List().GetMetaItems(meta);
    Strings metaGroups;
    for (int i = 0; i < meta.Count(); ++i)
        if (meta[i].itemId == 0 && meta[i].parentId != 0) {
            CYolString name;
            List().GetItemString(meta[i].parentId, U("CL Alias"), name);
            metaGroups.push_back(name.ToUtf8());
        }
    EXPECT_EQ(metaGroups, (Strings{"Friends", "General", "Group 1", "group 2", "Group 9", "Group 10", "Zoo"}));
}

TEST_F(XmppRosterTest, SynchronisationKeepsTheRosterGroupsCopyAndDropsWhatTheRosterDoesNotName) {
    unsigned int friends = ListedGroup("Friends");
    unsigned int work = ListedGroup("Work");
    ListedGroup("Old");
    unsigned int bobInFriends = ListedContact(friends, "bob@example.org", 1);
    ListedContact(work, "bob@example.org");
    ListedContact(work, "gone@example.org");
    unsigned int outside = ListedContact(0, "zed@example.org", 0);

    LogIn();
    ReceiveRoster("<item jid='Bob@Example.org' name='Bob' subscription='both'><group>Friends</group></item>");
    EXPECT_EQ(Items(), (Strings{"-/zed@example.org 'zed@example.org' 0", "Friends/bob@example.org 'bob@example.org' 3",
                                "group Friends"}));
    EXPECT_EQ(GroupNamed("Friends"), friends);
    EXPECT_EQ(ContactOf("bob@example.org"), bobInFriends);
    // The remaining copy still shows the contact's presence.
    h.Receive("<presence from='bob@example.org/desk'/>");
    EXPECT_EQ(Shown(bobInFriends).status, Protocols::Online);
    // Outside groups a contact stays linked to its item; a dropped one is
    // forgotten, so its message is a stranger's.
    h.Receive("<presence from='zed@example.org/desk'/>");
    EXPECT_EQ(Shown(outside).status, Protocols::Online);
    EXPECT_TRUE(h.WritesAsStranger("gone@example.org"));
}

TEST_F(XmppRosterTest, AGroupAddedWhileTheRosterIsAwaitedOutlivesItsArrival) {
    // Added before the session: stale by the time its roster arrives.
    Command(Cmd::AddGroup, Arg("Before"));
    ASSERT_NE(GroupNamed("Before"), 0u);
    LogIn();
    Command(Cmd::AddGroup, Arg("Work"));
    const unsigned int work = GroupNamed("Work");
    ASSERT_NE(work, 0u);
    ReceiveRoster("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>");
    EXPECT_EQ(GroupNamed("Work"), work);
    EXPECT_EQ(GroupNamed("Before"), 0u);
    EXPECT_NE(GroupNamed("Friends"), 0u);
}

TEST_F(XmppRosterTest, AnEmptyRosterKeepsOnlyContactsOutsideGroups) {
    unsigned int friends = ListedGroup("Friends");
    ListedContact(friends, "bob@example.org");
    ListedContact(0, "zed@example.org", 0);
    LogIn();
    ReceiveRoster("");
    EXPECT_EQ(Items(), (Strings{"-/zed@example.org 'zed@example.org' 0"}));
}

TEST_F(XmppRosterTest, PushesAddRenameMoveAndLoseSubscription) {
    GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>");
    struct Step {
        const char* item;
        Strings items;
    } steps[] = {
        {"<item jid='carol@example.org' name='Carol' subscription='none'/>",
         {"Friends/bob@example.org 'Bob' 3", "General/carol@example.org 'Carol' 0", "group Friends", "group General"}},
        {"<item jid='bob@example.org' name='Robert' subscription='both'><group>Friends</group></item>",
         {"Friends/bob@example.org 'Robert' 3", "General/carol@example.org 'Carol' 0", "group Friends",
          "group General"}},
        {"<item jid='bob@example.org' name='Robert' subscription='to'><group>Work</group></item>",
         {"General/carol@example.org 'Carol' 0", "Work/bob@example.org 'Robert' 1", "group Friends", "group General",
          "group Work"}},
        {"<item jid='bob@example.org' subscription='remove'/>",
         {"General/carol@example.org 'Carol' 0", "Work/bob@example.org 'Robert' 0", "group Friends", "group General",
          "group Work"}},
        {"<item jid='nobody@example.org' name='X'/>",
         {"General/carol@example.org 'Carol' 0", "Work/bob@example.org 'Robert' 0", "group Friends", "group General",
          "group Work"}},
    };
    int number = 100;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        std::string id = "push" + std::to_string(++number);
        h.Receive("<iq type='set' id='" + id + "'><query xmlns='jabber:iq:roster'>" + step.item + "</query></iq>");
        EXPECT_EQ(Items(), step.items);
        EXPECT_EQ(h.TakeSent(), "<iq type='result' id='" + id + "'/>");
    }
}

TEST_F(XmppRosterTest, PushesAreTakenOnlyFromTheOwnAccount) {
    GoOnline("");
    struct Case {
        const char* from;
        bool taken;
    } cases[] = {
        {"mallory@example.org", false},     {"example.org", false},          {"alice@example.org/Yol PDA", false},
        {"alice@example.org.evil", false},  {"ALICE@example.org", true},     {nullptr, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from ? c.from : "(none)");
        std::string jid = "c" + std::to_string(++number) + "@example.org";
        std::string from = c.from ? std::string(" from='") + c.from + "'" : "";
        h.Receive("<iq type='set' id='p" + std::to_string(number) + "'" + from + "><query xmlns='jabber:iq:roster'>" +
                  "<item jid='" + jid + "' subscription='both'/></query></iq>");
        EXPECT_EQ(ContactOf(jid.c_str()) != 0, c.taken);
        EXPECT_EQ(h.TakeSent().find("type='result'") != std::string::npos, c.taken);
    }
}

TEST_F(XmppRosterTest, AddContactSendsARosterSetWithAnIdAndEscapedTexts) {
    GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends &amp; co</group></item>");
    unsigned int group = GroupNamed("Friends & co");
    ASSERT_NE(group, 0u);
    using Pair = CYolPair<CYolString, CYolString>;
    Command(Cmd::AddContact, new Services::CEventArg_Data<Pair>(Pair(U("carol@example.org"), U("<Carol> 'C' & \"co\""))),
            Arg(group));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='carol@example.org' "
              "name='&lt;Carol&gt; &apos;C&apos; &amp; &quot;co&quot;' subscription='both'><group>Friends &amp; co"
              "</group></item></query></iq>"
              "<presence to='carol@example.org' type='subscribe'/>");
    // Nothing is added before the server pushes the item back.
    EXPECT_EQ(ContactOf("carol@example.org"), 0u);

    Command(Cmd::AddContact, new Services::CEventArg_Data<Pair>(Pair(U("dave@example.org"), U(""))), Arg(group));
    EXPECT_EQ(h.TakeSent(), "");
}

// A JID the roster files in a group already, however it is spelt, is not
// added again: the account answers so and sends nothing. A contact outside
// groups (one who wrote without being on the roster) is added as any other.
TEST_F(XmppRosterTest, AContactTheRosterFilesAlreadyIsNotAddedAgain) {
    ListedContact(0, "zed@example.org", 0);
    GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>");
    const unsigned int friends = GroupNamed("Friends");
    ASSERT_NE(friends, 0u);
    const struct {
        const char* login;
        int answer;
    } cases[] = {
        {"bob@example.org", Protocols::AddContactAnswer::AlreadyListed},
        {"BOB@Example.ORG", Protocols::AddContactAnswer::AlreadyListed},
        {"bob@example.org/phone", Protocols::AddContactAnswer::AlreadyListed},
        {"zed@example.org", Protocols::AddContactAnswer::Taken},
        {"carol@example.org", Protocols::AddContactAnswer::Taken},
    };
    using Pair = CYolPair<CYolString, CYolString>;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        EXPECT_EQ(Command(Cmd::AddContact, new Services::CEventArg_Data<Pair>(Pair(U(c.login), U("Name"))),
                          Arg(friends)),
                  c.answer);
        const std::string sent = h.TakeSent();
        EXPECT_EQ(sent.find("jabber:iq:roster") != std::string::npos,
                  c.answer == Protocols::AddContactAnswer::Taken)
            << sent;
    }
}

// The server files a contact from a roster set but takes no subscription
// from it: the contact is asked apart, and once it accepts, the pushed
// subscription lifts the lock and its presence shows.
TEST_F(XmppRosterTest, AnAddedContactIsAskedForItsPresenceAndShowsOnlineOnceItAccepts) {
    GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>");
    using Pair = CYolPair<CYolString, CYolString>;
    Command(Cmd::AddContact, new Services::CEventArg_Data<Pair>(Pair(U("carol@example.org/phone"), U("Carol"))),
            Arg(GroupNamed("Friends")));
    const std::string sent = WithoutIds(h.TakeSent());
    EXPECT_NE(sent.find("<item jid='carol@example.org/phone' name='Carol' subscription='both'>"), std::string::npos)
        << sent;
    EXPECT_EQ(sent.substr(sent.find("</iq>") + 5), "<presence to='carol@example.org' type='subscribe'/>");

    const unsigned int authRequired = JabberPlugin::ImageId(JabberImgAuthRequired);
    auto locked = [&](unsigned int contact) {
        const Protocols::ContactStatusInfo shown = Shown(contact);
        for (int i = 0; i < shown.extraIcons.Count(); ++i)
            if (shown.extraIcons[i].Count() == 1 && shown.extraIcons[i][0] == authRequired)
                return true;
        return false;
    };
    const struct {
        const char* stanza;
        const char* item;
        bool locked;
        unsigned int status;
    } steps[] = {
        {"<iq type='set' id='p1'><query xmlns='jabber:iq:roster'><item jid='carol@example.org' name='Carol' "
         "subscription='none' ask='subscribe'><group>Friends</group></item></query></iq>",
         "Friends/carol@example.org 'Carol' 0", true, Protocols::Offline},
        {"<iq type='set' id='p2'><query xmlns='jabber:iq:roster'><item jid='carol@example.org' name='Carol' "
         "subscription='to'><group>Friends</group></item></query></iq>",
         "Friends/carol@example.org 'Carol' 1", false, Protocols::Offline},
        {"<presence from='carol@example.org' to='alice@example.org' type='subscribed'/>",
         "Friends/carol@example.org 'Carol' 1", false, Protocols::Offline},
        {"<presence from='carol@example.org/phone' to='alice@example.org/Yol PDA'/>",
         "Friends/carol@example.org 'Carol' 1", false, Protocols::Online},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stanza);
        h.Receive(step.stanza);
        const unsigned int carol = ContactOf("carol@example.org");
        ASSERT_NE(carol, 0u);
        EXPECT_EQ(Items(), (Strings{"Friends/bob@example.org 'Bob' 3", step.item, "group Friends"}));
        EXPECT_EQ(locked(carol), step.locked);
        EXPECT_EQ(Shown(carol).status, step.status);
    }
}

TEST_F(XmppRosterTest, EditsOfAContactAreSentAsRosterSets) {
    GoOnline("<item jid='bob@example.org' name='Bob' subscription='to'><group>Friends</group></item>"
           "<item jid='carol@example.org' subscription='both'><group>Work</group></item>");
    unsigned int bob = ContactOf("bob@example.org");
    unsigned int work = GroupNamed("Work");

    Command(Cmd::RenameContact, Arg(bob), Arg("Robert"));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='bob@example.org' name='Robert' "
              "subscription='to'><group>Friends</group></item></query></iq>");
    Command(Cmd::MoveContact, Arg(bob), Arg(work));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='bob@example.org' name='Robert' "
              "subscription='to'><group>Work</group></item></query></iq>");
    EXPECT_EQ(Items(), (Strings{"Work/bob@example.org 'Robert' 1", "Work/carol@example.org 'carol' 3", "group Friends",
                                "group Work"}));

    Command(Cmd::DeleteContact, Arg(bob));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='bob@example.org' "
              "subscription='remove'/></query></iq>");
    EXPECT_EQ(ContactOf("bob@example.org"), 0u);
    EXPECT_TRUE(h.WritesAsStranger("bob@example.org"));
}

TEST_F(XmppRosterTest, RenamingAGroupResendsEachOfItsContacts) {
    GoOnline("<item jid='a@example.org' subscription='both'><group>Friends</group></item>"
           "<item jid='b@example.org' subscription='both'><group>Friends</group></item>"
           "<item jid='c@example.org' subscription='both'><group>Friends</group></item>"
           "<item jid='d@example.org' subscription='both'><group>Work</group></item>");
    Command(Cmd::RenameGroup, Arg(GroupNamed("Friends")), Arg("Pals"));
    std::string sent = h.TakeSent();
    for (const char* jid : {"a", "b", "c"})
        EXPECT_NE(sent.find(std::string("<item jid='") + jid + "@example.org' name='" + jid +
                            "' subscription='both'><group>Pals</group>"),
                  std::string::npos)
            << jid;
    EXPECT_EQ(sent.find("d@example.org"), std::string::npos);
    EXPECT_NE(GroupNamed("Pals"), 0u);
}

TEST_F(XmppRosterTest, DeletingAGroupRemovesItsContactsFromTheServer) {
    GoOnline("<item jid='a@example.org' subscription='both'><group>Friends</group></item>"
           "<item jid='d@example.org' subscription='both'><group>Work</group></item>");
    Command(Cmd::DeleteGroup, Arg(GroupNamed("Friends")));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='a@example.org' "
              "subscription='remove'/></query></iq>");
    EXPECT_EQ(Items(), (Strings{"Work/d@example.org 'd' 3", "group Work"}));
}

TEST_F(XmppRosterTest, DeletingTheContactsOutsideGroupsStaysLocal) {
    ListedContact(0, "zed@example.org", 0);
    GoOnline("<item jid='d@example.org' subscription='both'><group>Work</group></item>");
    Command(Cmd::DeleteGroup, Arg(0u));
    EXPECT_EQ(h.TakeSent(), "");
    EXPECT_EQ(Items(), (Strings{"Work/d@example.org 'd' 3", "group Work"}));
    EXPECT_TRUE(h.WritesAsStranger("zed@example.org"));
}

// --- a stranger accepted

namespace {

struct StrangerCase {
    const char* roster;
    const char* group;   // the group the stranger is filed in
    Strings otherItems;  // what else the list shows once it is
};

class XmppAcceptedStrangerTest : public XmppSession, public ::testing::WithParamInterface<StrangerCase> {};

const StrangerCase kStrangerCases[] = {
    // The group adding offers first (the roster's groups come by name), not
    // the one the list made for an item without a group.
    {"<item jid='bob@example.org' name='Bob' subscription='both'><group>Work</group></item>"
     "<item jid='zed@example.org' subscription='both'/><item jid='dan@example.org' subscription='both'>"
     "<group>Friends</group></item>",
     "Friends",
     {"Friends/dan@example.org 'dan' 3", "General/zed@example.org 'zed' 3", "Work/bob@example.org 'Bob' 3",
      "group Friends", "group General", "group Work"}},
    // Without groups, the list's default one, named so that the server
    // holds it too.
    {"", "General", {"group General"}},
};

}  // namespace

// A stranger the user accepts is filed as a contact the user adds: a roster
// set in a group of the account, the grant, and the question for its
// presence; the server's pushes move it into that group and, once the
// stranger accepts in turn, it shows online there with no lock.
TEST_P(XmppAcceptedStrangerTest, IsFiledAsAnAddedContactAndShowsOnlineOnceItAccepts) {
    const StrangerCase& c = GetParam();
    GoOnline(c.roster);
    h.contactList->SetAntispamEnable(false);
    h.Receive("<presence from='carol@example.org' to='alice@example.org' type='subscribe'/>");
    DrainList();
    const unsigned int carol = ContactOf("carol@example.org");
    ASSERT_NE(carol, 0u);
    ASSERT_EQ(List().GetParentId(carol), 0u);
    h.TakeSent();

    Command(Cmd::SetAuthorization, Arg(carol), new Services::CEventArg_Data<bool>(true));
    const std::string group = std::string("<group>") + c.group + "</group>";
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='carol@example.org' name='carol' "
              "subscription='both'>" + group + "</item></query></iq>"
              "<presence to='carol@example.org' type='subscribed'/>"
              "<presence to='carol@example.org' type='subscribe'/>");

    // What the server says, in the order it says it.
    const std::string push = "<iq type='set' id='p'><query xmlns='jabber:iq:roster'><item jid='carol@example.org' "
                             "name='carol' subscription='";
    for (const std::string& stanza :
         {push + "none'>" + group + "</item></query></iq>", push + "from'>" + group + "</item></query></iq>",
          push + "from' ask='subscribe'>" + group + "</item></query></iq>",
          std::string("<presence from='carol@example.org' to='alice@example.org' type='subscribed'/>"),
          push + "both'>" + group + "</item></query></iq>",
          std::string("<presence from='carol@example.org/phone' to='alice@example.org/Yol PDA'/>")})
        h.Receive(stanza);

    Strings expected = c.otherItems;
    expected.push_back(std::string(c.group) + "/carol@example.org 'carol' 3");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Items(), expected);
    EXPECT_EQ(ContactOf("carol@example.org"), carol);
    const Protocols::ContactStatusInfo shown = Shown(carol);
    EXPECT_EQ(shown.status, static_cast<unsigned int>(Protocols::Online));
    EXPECT_EQ(shown.extraIcons.Count(), 0) << "no lock";
}

INSTANTIATE_TEST_SUITE_P(Groups, XmppAcceptedStrangerTest, ::testing::ValuesIn(kStrangerCases),
                         [](const ::testing::TestParamInfo<StrangerCase>& info) {
                             return std::string(info.param.group);
                         });

// The list shows an item that names no group in a group of its own making,
// which the server does not hold: it goes with its last contact, however
// that leaves. A group an item names is the server's, and stays.
TEST_F(XmppRosterTest, TheGroupMadeForContactsWithoutOneGoesWithItsLastContact) {
    GoOnline("<item jid='bob@example.org' subscription='both'><group>Friends</group></item>"
             "<item jid='yan@example.org' subscription='both'/><item jid='zed@example.org' subscription='both'/>");
    const unsigned int made = GroupNamed("General");
    ASSERT_NE(made, 0u);
    auto push = [&](const std::string& item) {
        h.Receive("<iq type='set' id='p'><query xmlns='jabber:iq:roster'>" + item + "</query></iq>");
        DrainList();
    };

    Command(Cmd::DeleteContact, Arg(ContactOf("zed@example.org")));
    EXPECT_EQ(GroupNamed("General"), made) << "yan is still in it";
    Command(Cmd::MoveContact, Arg(ContactOf("yan@example.org")), Arg(GroupNamed("Friends")));
    EXPECT_EQ(Items(),
              (Strings{"Friends/bob@example.org 'bob' 3", "Friends/yan@example.org 'yan' 3", "group Friends"}));

    // Made again for a pushed item, and gone when the server moves it out.
    push("<item jid='xen@example.org' subscription='none'/>");
    EXPECT_NE(GroupNamed("General"), 0u);
    push("<item jid='xen@example.org' subscription='none'><group>Work</group></item>");
    EXPECT_EQ(GroupNamed("General"), 0u);
    EXPECT_NE(GroupNamed("Work"), 0u);

    // Named by the server, whether before or after an item without a group
    // is shown in it, it is the server's.
    push("<item jid='xen@example.org' subscription='none'/>");
    push("<item jid='wes@example.org' subscription='none'><group>General</group></item>");
    Command(Cmd::DeleteContact, Arg(ContactOf("xen@example.org")));
    Command(Cmd::DeleteContact, Arg(ContactOf("wes@example.org")));
    EXPECT_NE(GroupNamed("General"), 0u);
}

// --- a roster larger than any other stanza

namespace {

// `count` roster items in ten groups, as a big server roster reads.
std::string ManyItems(int count) {
    std::string items;
    for (int i = 0; i < count; ++i)
        items += "<item jid='contact" + std::to_string(i) + "@example.org' name='Contact " + std::to_string(i) +
                 "' subscription='both'><group>Group " + std::to_string(i % 10) + "</group></item>";
    return items;
}

}  // namespace

// Far past the stream's limit of a stanza, in reads of the socket's size:
// the answer to the account's own roster request, from its own bare JID,
// is taken whole.
TEST_F(XmppRosterTest, ARosterLargerThanAnyOtherStanzaLoadsWhole) {
    LogIn();
    const std::string roster = "<iq type='result' from='alice@example.org' id='yol_" + std::to_string(rosterRequest) +
                               "'><query xmlns='jabber:iq:roster'>" + ManyItems(15000) + "</query></iq>";
    ASSERT_GT(roster.size(), size_t{1} << 20);
    h.ReceiveInPieces(roster, 64 * 1024);
    const Strings items = Items();
    ASSERT_EQ(items.size(), 15000u + 10u);
    EXPECT_EQ(items[0], "Group 0/contact0@example.org 'Contact 0' 3");
    EXPECT_EQ(items.back(), "group Group 9");
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
    EXPECT_TRUE(h.Events(Protocols::AccountEvent::ShowText).empty());
}

// The roster's allowance is the own server's alone: a stranger's answer as
// large with the roster request's id is dropped, answers nothing, and the
// server's roster still loads after it.
TEST_F(XmppRosterTest, AnOversizedAnswerWithTheRosterIdFromAStrangerIsDropped) {
    LogIn();
    const std::string id = "yol_" + std::to_string(rosterRequest);
    h.ReceiveInPieces("<iq type='result' from='mallory@example.org' id='" + id + "'><query xmlns='jabber:iq:roster'>" +
                          ManyItems(15000) + "</query></iq>",
                      64 * 1024);
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(h.GetStatus(), Protocols::Online);
    ReceiveRoster("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>");
    EXPECT_EQ(Items(), (Strings{"Friends/bob@example.org 'Bob' 3", "group Friends"}));
}

// Past even the roster's allowance the session has no list to offer: it
// ends with a text, and does not come back to fetch the same again.
TEST_F(XmppRosterTest, ARosterTooLargeEvenForItsAllowanceEndsTheSessionWithAText) {
    LogIn();
    h.Events();
    h.ReceiveInPieces("<iq type='result' id='yol_" + std::to_string(rosterRequest) +
                          "'><query xmlns='jabber:iq:roster'><item jid='bob@example.org'><group>" +
                          std::string((64 << 20) + 1, 'x') + "</group></item></query></iq>",
                      1 << 20);
    auto texts = h.Events(Protocols::AccountEvent::ShowText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.ToUtf8(), "The contact list on the server is too large to load");
    EXPECT_EQ(h.GetStatus(), Protocols::Offline);
    EXPECT_FALSE(h.ReconnectPending());
}
