// Presence: the user's status going out, contacts' presence coming in and
// merged into one status, the status record shown, and subscriptions.

#include "CYolMenuInfo.h"
#include "JabberPlugin.h"
#include "XmppSessionSupport.h"

using namespace XmppTest;
using namespace Protocols;
namespace Cmd = Protocols::AccountCommand;

namespace {

// The fixture is driven by the harness `h`. Each test first brings the account online through
// OnlineWithBob, so that Bob is a known contact whose presence can be received.
class XmppPresenceTest : public XmppSession {
protected:
    // Goes online with a roster of two contacts in Friends: Bob with a mutual subscription and
    // Carol with none. It keeps Bob's contact id for later checks, and a zero id fails the
    // assertion.
    void OnlineWithBob() {
        GoOnline("<item jid='bob@example.org' name='Bob' subscription='both'><group>Friends</group></item>"
               "<item jid='carol@example.org' subscription='none'><group>Friends</group></item>");
        bob = ContactOf("bob@example.org");
        ASSERT_NE(bob, 0u);
    }
    // Sets the user's status and returns the stanzas that change produced, so each case sees only
    // its own output.
    std::string SentAfterStatus(Status status) {
        h.SetStatus(status);
        return h.TakeSent();
    }

    unsigned int bob = 0;
};

// Every outgoing presence in these tests carries this caps element, placed after the priority and
// before any show or status element.
const char* kCaps = "<c xmlns='http://jabber.org/protocol/caps' node='http://yol.im/caps' ver='WM2142'/>";

}  // namespace

TEST_F(XmppPresenceTest, StatusesGoOutWithShowMoodAndPriority) {
    // The priority is stored as a byte, so -5 is kept as 251. The expected
    // `<priority>-5</priority>` below shows that the byte is read back as a signed value.
    h.SetByte("Account priority", static_cast<unsigned char>(-5));
    // The reload makes the account take the new priority before it goes online, so the presences
    // below carry it.
    h.Command(Cmd::ReloadSettings);
    OnlineWithBob();
    struct Case {
        Status status;
        const char* body;
    } cases[] = {
        {Lunch, "<show>away</show><x xmlns='yol:x:status' value='10'/>"},
        {Occupied, "<show>dnd</show><x xmlns='yol:x:status' value='8'/>"},
        {Evil, "<x xmlns='yol:x:status' value='4'/>"},
        {FreeForChat, "<show>chat</show>"},
        {NotAvailable, "<show>xa</show>"},
        {Online, ""},
    };
    // Some statuses have no standard show value of their own. Lunch goes out as away with extra
    // value 10, Occupied as dnd with value 8, and Evil as the extra element alone. Online sends a
    // bare presence with no show.
    for (const Case& c : cases)
        EXPECT_EQ(SentAfterStatus(c.status),
                  std::string("<presence><priority>-5</priority>") + kCaps + c.body + "</presence>")
            << c.status;
}

TEST_F(XmppPresenceTest, GoingInvisibleFirstLeavesVisibly) {
    OnlineWithBob();
    // Moving from a visible status to Invisible first sends an unavailable presence and then the
    // invisible one. Contacts see the account leave instead of freezing in its last status.
    EXPECT_EQ(SentAfterStatus(Invisible), std::string("<presence type='unavailable'/><presence type='invisible'>"
                                                      "<priority>0</priority>") +
                                              kCaps + "</presence>");
    // From Invisible to InvisibleForAll the account is already hidden, so no unavailable presence
    // goes ahead of it.
    EXPECT_EQ(SentAfterStatus(InvisibleForAll),
              std::string("<presence type='invisible'><priority>0</priority>") + kCaps + "</presence>");
    // Leaving invisibility sends an ordinary presence with its show, and no unavailable presence.
    EXPECT_EQ(SentAfterStatus(Away), std::string("<presence><priority>0</priority>") + kCaps +
                                         "<show>away</show></presence>");
}

TEST_F(XmppPresenceTest, LoggingInInvisibleNeverShowsTheAccount) {
    // When the session starts invisible, the first presence after the roster must already be the
    // invisible one. A plain or unavailable presence would briefly show the account.
    LogIn(Invisible);
    ReceiveRoster("");
    std::string sent = h.TakeSent();
    EXPECT_EQ(sent.find("<presence>"), std::string::npos) << sent;
    EXPECT_NE(sent.find("<presence type='invisible'>"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("unavailable"), std::string::npos) << sent;
}

TEST_F(XmppPresenceTest, ExtendedStatusRidesOnThePresence) {
    OnlineWithBob();
    using Pair = CYolPair<CYolString, CYolString>;
    // Id 12 with a title and a description becomes an x-status element that carries only the
    // title. The status text joins the title and the description with a space, and both are
    // escaped, so "<3" goes out as "&lt;3".
    h.Command(Cmd::SetXStatus, Arg(12u), new Services::CEventArg_Data<Pair>(Pair(U("Coffee <3"), U("with milk"))));
    EXPECT_EQ(h.TakeSent(), std::string("<presence><priority>0</priority>") + kCaps +
                                "<x xmlns='http://yol.im/x-status' id='12'><title>Coffee &lt;3</title></x>"
                                "<status>Coffee &lt;3 with milk</status></presence>");
    // Id 0 clears the extended status: the pair is not used, and the presence goes back to
    // priority and caps only.
    h.Command(Cmd::SetXStatus, Arg(0u), new Services::CEventArg_Data<Pair>(Pair(U("ignored"), U("ignored"))));
    EXPECT_EQ(h.TakeSent(), std::string("<presence><priority>0</priority>") + kCaps + "</presence>");
}

TEST_F(XmppPresenceTest, ResourcesMergeIntoOneStatus) {
    OnlineWithBob();
    struct Case {
        const char* first;
        const char* second;
        Status shown;
    } cases[] = {
        {"", "<show>away</show>", Online},
        {"<show>away</show>", "<show>away</show><x xmlns='yol:x:status' value='10'/>", Away},
        {"<show>xa</show>", "<show>chat</show>", FreeForChat},
        {"<show>dnd</show><x xmlns='yol:x:status' value='8'/>", "<show>dnd</show>", DoNotDisturb},
        {"<show>xa</show>", "<show>dnd</show><x xmlns='yol:x:status' value='8'/>", Occupied},
    };
    // Both resources are replaced in each case, so the cases do not affect one another. The merged
    // status is not simply the last one received: Online beats away, chat beats xa, and dnd beats
    // Occupied. xa against Occupied shows Occupied, and away against Lunch shows Away.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        h.Receive(std::string("<presence from='bob@example.org/one'>") + c.first + "</presence>");
        h.Receive(std::string("<presence from='bob@example.org/two'>") + c.second + "</presence>");
        EXPECT_EQ(Shown(bob).status, static_cast<unsigned int>(c.shown));
    }
    // A lone Lunch pair shows as Lunch.
    h.Receive("<presence from='bob@example.org/one' type='unavailable'/>");
    h.Receive("<presence from='bob@example.org/two'><show>away</show><x xmlns='yol:x:status' value='10'/></presence>");
    EXPECT_EQ(Shown(bob).status, static_cast<unsigned int>(Lunch));
}

TEST_F(XmppPresenceTest, UnavailableLastResourceGoesOfflineWithItsText) {
    OnlineWithBob();
    // Resource one has priority 3 and resource Two has -7 and is away. The shown status is Online,
    // taken from the higher-priority resource.
    h.Receive("<presence from='bob@example.org/one'><priority>3</priority><status>here</status></presence>");
    h.Receive("<presence from='bob@example.org/Two'><priority>-7</priority><show>away</show></presence>");
    EXPECT_EQ(Shown(bob).status, static_cast<unsigned int>(Online));
    // The resources are named "two" and "ONE" here, while they arrived as "Two" and "one". The
    // contact still ends Offline, so resource names are matched without regard to case.
    h.Receive("<presence from='bob@example.org/two' type='unavailable'/>");
    h.Receive("<presence from='bob@example.org/ONE' type='unavailable'><status>gone home</status></presence>");
    EXPECT_EQ(Shown(bob).status, static_cast<unsigned int>(Offline));
}

TEST_F(XmppPresenceTest, PresenceTakesCapsAndExtendedStatus) {
    OnlineWithBob();
    // The status text is ignored in favour of the extended status title. The caps element from
    // another client is accepted with its ext attribute.
    h.Receive("<presence from='bob@example.org/r'><status>Coffee. Black</status>"
              "<c xmlns='http://jabber.org/protocol/caps' node='http://psi-im.org/caps' ver='0.15' ext='cs'/>"
              "<x xmlns='http://yol.im/x-status' id='10'><title>Coffee</title></x></presence>");
    ContactStatusInfo info = Shown(bob);
    EXPECT_EQ(info.text.ToUtf8(), "Coffee");
    // Row 0 holds the status image and row 1 holds the extended status image, offset from
    // JabberImgXStatusNone by the id, here 10.
    ASSERT_EQ(info.icons.Count(), 2);
    ASSERT_EQ(info.icons[1].Count(), 1);
    EXPECT_EQ(info.icons[1][0], JabberPlugin::ImageId(JabberImgXStatusNone + 10));
}

TEST_F(XmppPresenceTest, ExtendedStatusIdsWithoutAnIconAreNoExtendedStatus) {
    OnlineWithBob();
    struct Case {
        const char* id;
        int shown;  // 0: no extended status
    } cases[] = {{"1", 1},     {"35", kJabberXStatusCount}, {"36", 0}, {"1000", 0},
                 {"99999", 0}, {"0", 0},                    {"-3", 0}, {"x", 0}};
    // Each presence replaces the last one from resource r, so a rejected id also clears the
    // earlier extended status. Only ids from 1 up to kJabberXStatusCount keep an icon and the
    // title. Zero, negative, too large and non-numeric ids give one icon row and empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        h.Receive(std::string("<presence from='bob@example.org/r'><x xmlns='http://yol.im/x-status' id='") + c.id +
                  "'><title>Coffee</title></x></presence>");
        ContactStatusInfo info = Shown(bob);
        ASSERT_EQ(info.icons.Count(), c.shown ? 2 : 1);
        if (c.shown) {
            EXPECT_EQ(info.icons[1][0], JabberPlugin::ImageId(JabberImgXStatusNone + c.shown));
        }
        EXPECT_EQ(info.text.ToUtf8(), c.shown ? "Coffee" : "");
    }
}

TEST_F(XmppPresenceTest, PresencesOfUnknownOrSelfAddressedSendersAreIgnored) {
    OnlineWithBob();
    // A sender outside the roster is not added as a contact.
    h.Receive("<presence from='stranger@example.org/x'/>");
    // A presence Bob addresses to his own full JID is dropped, so Bob stays Offline.
    h.Receive("<presence from='bob@example.org/x' to='bob@example.org/x'/>");
    EXPECT_EQ(ContactOf("stranger@example.org"), 0u);
    EXPECT_EQ(Shown(bob).status, static_cast<unsigned int>(Offline));
}

TEST_F(XmppPresenceTest, ContactStatusShowsGroupSubscriptionAndNotInList) {
    // Zed is listed outside any group and is absent from the roster sent below, so he shows as not
    // in the list.
    ListedContact(0, "zed@example.org", 0);
    OnlineWithBob();
    unsigned int carol = ContactOf("carol@example.org");
    unsigned int zed = ContactOf("zed@example.org");
    h.Receive("<presence from='bob@example.org/r'><show>away</show></presence>");

    // The status images of each flavour start at firstStatusImage, and the JabberImgStatus values
    // are offsets from it.
    int first = GetJabberFlavour(JabberKindXmpp).firstStatusImage;
    auto image = [](int index) { return JabberPlugin::ImageId(index); };
    ContactStatusInfo info;
    // The info record is reused across the three calls. The command fills it through the pointer
    // wrapped in the event argument.
    h.Command(Cmd::GetContactStatus, Arg(bob), new Services::CEventArg_Data<ContactStatusInfo*>(&info));
    ASSERT_EQ(info.icons.Count(), 1);
    EXPECT_EQ(info.status, static_cast<unsigned int>(Away));
    ASSERT_EQ(info.icons[0].Count(), 2);
    EXPECT_EQ(info.icons[0][0], image(first + JabberImgStatusOnline));
    // Away is drawn as the flavour's online image with a second image, indexed Away + 1, laid over
    // it.
    EXPECT_EQ(info.icons[0][1], image(Away + 1));
    EXPECT_EQ(info.extraIcons.Count(), 0);

    h.Command(Cmd::GetContactStatus, Arg(carol), new Services::CEventArg_Data<ContactStatusInfo*>(&info));
    EXPECT_EQ(info.status, static_cast<unsigned int>(Offline));
    ASSERT_EQ(info.icons.Count(), 1);
    EXPECT_EQ(info.icons[0][0], image(first + JabberImgStatusOffline));
    ASSERT_EQ(info.extraIcons.Count(), 1);
    // Carol has no subscription, so she shows as Offline and carries the extra
    // authorization-required icon.
    EXPECT_EQ(info.extraIcons[0][0], image(JabberImgAuthRequired));

    h.Command(Cmd::GetContactStatus, Arg(zed), new Services::CEventArg_Data<ContactStatusInfo*>(&info));
    ASSERT_EQ(info.icons.Count(), 1);
    EXPECT_EQ(info.icons[0][0], image(first + JabberImgStatusNotInList));
}

TEST_F(XmppPresenceTest, SubscriptionRequestsAndAnswers) {
    OnlineWithBob();
    unsigned int carol = ContactOf("carol@example.org");
    // A gateway is granted at once.
    h.Receive("<presence from='icq.example.org' type='subscribe'/>");
    // The sender has no node, so it is taken as a gateway and answered with "subscribed" at once,
    // with no user involved.
    EXPECT_EQ(h.TakeSent(), "<presence to='icq.example.org' type='subscribed'/>");
    // A user's request goes to the user, nothing is sent.
    h.Receive("<presence from='mallory@example.org' type='subscribe'/>");
    // A request from a user is passed to the user to decide, and nothing is sent back meanwhile.
    EXPECT_EQ(h.TakeSent(), "");
    // The contact granted us its presence.
    h.Receive("<presence from='carol@example.org' type='subscribed'/>");
    // The list is changed through a queue, so it must be drained before the Subscription byte can
    // be read.
    DrainList();
    unsigned char subscription = 0;
    ASSERT_TRUE(List().GetItemByte(carol, U("Subscription"), &subscription));
    EXPECT_EQ(subscription, 1);

    // Granting sends "subscribed" and refusing sends "unsubscribed", addressed to the bare JID.
    h.Command(Cmd::SetAuthorization, Arg(carol), new Services::CEventArg_Data<bool>(true));
    EXPECT_EQ(h.TakeSent(), "<presence to='carol@example.org' type='subscribed'/>");
    h.Command(Cmd::SetAuthorization, Arg(carol), new Services::CEventArg_Data<bool>(false));
    EXPECT_EQ(h.TakeSent(), "<presence to='carol@example.org' type='unsubscribed'/>");
}

// A stranger's request to see our presence meets the anti-spam question,
// which is on unless turned off: the question goes to the stranger, the
// request waits, and the right answer shows it from the stranger, now a
// contact outside groups, as a contact's request shows; the user's Accept
// reaches the stranger, filed in the roster as an added contact is.
TEST_F(XmppPresenceTest, AStrangersRequestHeldByTheQuestionShowsOnceTheAnswerIsRight) {
    // The log records the messages the contact list shows, so the test can check what reached the
    // user.
    ContactListLog log;
    log.Attach(h.services);
    h.contactList->SetAntispamQuestion(U("Name our bird?"));
    h.contactList->SetAntispamAnswer(U("Plumo"));
    h.contactList->SetAntispamConfirm(U("Thanks!"));
    OnlineWithBob();
    // What went out once the model's reply reached the account.
    auto sent = [&] {
        DrainList();
        h.Drain();
        return h.TakeSent();
    };

    h.Receive("<presence from='mallory@example.org' type='subscribe'/>");
    const std::string asked = sent();
    EXPECT_NE(asked.find("to='mallory@example.org"), std::string::npos) << asked;
    EXPECT_NE(asked.find("<body>Name our bird?</body>"), std::string::npos) << asked;
    log.Sync();
    // While the question is unanswered the request stays hidden and no contact is created.
    EXPECT_TRUE(log.TakeMessages().empty());
    EXPECT_EQ(ContactOf("mallory@example.org"), 0u);

    // The answer is compared without regard to case: "plumo" matches "Plumo".
    h.Receive("<message from='mallory@example.org/home' type='chat'><body>plumo</body></message>");
    const std::string confirmed = sent();
    EXPECT_NE(confirmed.find("<body>Thanks!</body>"), std::string::npos) << confirmed;
    log.Sync();
    const std::vector<MessageInfo> shown = log.TakeMessages();
    const unsigned int mallory = ContactOf("mallory@example.org");
    ASSERT_NE(mallory, 0u);
    // A parent id of 0 means the stranger now sits in the list outside any group.
    EXPECT_EQ(List().GetParentId(mallory), 0u);
    ASSERT_EQ(shown.size(), 1u) << "the request alone, not the answer";
    EXPECT_EQ(shown[0].contactId, mallory);
    EXPECT_EQ(shown[0].kind, Protocols::MessageKind::Authorization);

    // Accepting files the stranger in the roster under her JID's node as the name, in Friends with
    // subscription both. It then grants her presence and asks for hers. WithoutIds replaces the
    // generated stanza ids with yol_N.
    h.Command(Cmd::SetAuthorization, Arg(mallory), new Services::CEventArg_Data<bool>(true));
    EXPECT_EQ(WithoutIds(h.TakeSent()),
              "<iq type='set' id='yol_N'><query xmlns='jabber:iq:roster'><item jid='mallory@example.org' "
              "name='mallory' subscription='both'><group>Friends</group></item></query></iq>"
              "<presence to='mallory@example.org' type='subscribed'/><presence to='mallory@example.org' "
              "type='subscribe'/>");
}

TEST_F(XmppPresenceTest, ContactMenuOffersWhatTheSubscriptionLacks) {
    OnlineWithBob();
    unsigned int carol = ContactOf("carol@example.org");
    // Collects the menu's captions, writing "-" for separators, and keeps the menu so its items
    // can be invoked afterwards.
    auto captions = [&](unsigned int contact, CYolMenuInfo& menu) {
        h.Command(Cmd::GetContactMenu, Arg(contact), new Services::CEventArg_Data<CYolMenuInfo*>(&menu));
        std::vector<std::string> out;
        for (int i = 0; i < menu.Count(); ++i)
            out.push_back(menu[i].kind == CYolMenuItemInfo::Separator ? "-" : menu[i].caption.GetLocalized().ToUtf8());
        return out;
    };
    CYolMenuInfo carolMenu;
    // Carol has no subscription either way, so she is offered both the request and the grant.
    EXPECT_EQ(captions(carol, carolMenu),
              (std::vector<std::string>{"-", "Request authorization", "Grant authorization"}));
    CYolMenuInfo bobMenu;
    // Bob already has both, so only revoking is left.
    EXPECT_EQ(captions(bob, bobMenu), (std::vector<std::string>{"-", "Revoke authorization"}));

    // Picking an item reaches the account through its queue.
    carolMenu[1].Invoke(carol);
    // Invoking only queues the item, so nothing is sent until the queue is drained.
    h.Drain();
    EXPECT_EQ(h.TakeSent(), "<presence to='carol@example.org' type='subscribe'/>");
    bobMenu[1].Invoke(bob);
    h.Drain();
    EXPECT_EQ(h.TakeSent(), "<presence to='bob@example.org' type='unsubscribed'/>");
}

// The contact's own menu grants or refuses what it asked, as its request's
// bubble does, and deleting the contact answers it too: the program is told
// each time, whichever way the answer went, so that the request is put away.
// Asking the contact for its own authorization answers nothing.
TEST_F(XmppPresenceTest, AnAnswerFromTheContactsMenuOrItsDeletionIsToldToTheProgram) {
    OnlineWithBob();
    const unsigned int carol = ContactOf("carol@example.org");
    // Looks up an item by its localized caption and invokes it. A missing caption fails the case
    // without ending the test.
    auto pick = [&](unsigned int contact, const char* caption) {
        CYolMenuInfo menu;
        h.Command(Cmd::GetContactMenu, Arg(contact), new Services::CEventArg_Data<CYolMenuInfo*>(&menu));
        for (int i = 0; i < menu.Count(); ++i)
            if (menu[i].kind != CYolMenuItemInfo::Separator && menu[i].caption.GetLocalized().ToUtf8() == caption) {
                // Picked on the window thread: the item reaches the account
                // through its queue, not through the program's manager.
                menu[i].Invoke(contact);
                return;
            }
        ADD_FAILURE() << "no \"" << caption << "\" for " << contact;
    };
    const struct {
        const char* how;
        std::function<void()> answer;
        std::vector<unsigned int> told;
    } cases[] = {
        {"Grant authorization", [&] { pick(carol, "Grant authorization"); }, {carol}},
        {"Revoke authorization", [&] { pick(bob, "Revoke authorization"); }, {bob}},
        {"Request authorization", [&] { pick(carol, "Request authorization"); }, {}},
        {"Delete contact", [&] { h.Command(Cmd::DeleteContact, Arg(carol)); }, {carol}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Draining the events first, and discarding them, keeps events from earlier cases out of
        // this case's list.
        h.Events();
        c.answer();
        std::vector<unsigned int> told;
        // Each AuthorizationAnswered event names this account, and its number is the contact whose
        // request was answered.
        for (const AccountEventRecord& record : h.Events(AccountEvent::AuthorizationAnswered)) {
            EXPECT_EQ(record.account, XmppAccountHarness::kAccountId);
            told.push_back(record.number);
        }
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(XmppPresenceTest, StatusTextReachesTheChatOnceWhenTheContactIsOpened) {
    ContactListLog log;
    log.Attach(h.services);
    OnlineWithBob();
    // Opening the contact asks for its information; what the contact says
    // about itself arrives in its chat as a status notice.
    auto opened = [&] {
        // This uses the fixture's own Command rather than h.Command.
        Command(Cmd::RequestContactInfo, Arg(bob));
        log.Sync();
        return log.TakeMessages();
    };
    // A notice carries the image id in its flags. It holds the shown text and, separately, the
    // extra part.
    auto expectNotice = [&](const std::vector<MessageInfo>& got, int image, const char* text, const char* extra) {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].contactId, bob);
        EXPECT_EQ(got[0].kind, Protocols::MessageKind::Notice);
        EXPECT_EQ(got[0].flags, static_cast<int>(JabberPlugin::ImageId(image)));
        EXPECT_EQ(got[0].text.ToUtf8(), text);
        EXPECT_EQ(got[0].extra.ToUtf8(), extra);
    };

    // A plain client: a status text and no extended status.
    h.Receive("<presence from='bob@example.org/desk'><status>In a meeting &amp; busy</status></presence>");
    // The entity is decoded, so "&amp;" shows as "&".
    expectNotice(opened(), 49, "In a meeting & busy", "");
    // Shown once: opening again, or the same text again with another
    // status, shows nothing.
    EXPECT_TRUE(opened().empty());
    // The show changes but the text is the same, so nothing new is shown. A notice is raised only
    // when the text changes.
    h.Receive("<presence from='bob@example.org/desk'><show>away</show><status>In a meeting &amp; busy</status>"
              "</presence>");
    EXPECT_TRUE(opened().empty());
    h.Receive("<presence from='bob@example.org/desk'><status>Back at 3</status></presence>");
    expectNotice(opened(), 49, "Back at 3", "");

    // An extended status shows under its title with its own image.
    h.Receive("<presence from='bob@example.org/desk'><status>Coffee. Black</status>"
              "<x xmlns='http://yol.im/x-status' id='10'><title>Coffee</title></x></presence>");
    // The title becomes the text, and the extra holds the rest of the status text after "Coffee.",
    // here " Black". The notice uses a different image from the plain status text.
    expectNotice(opened(), 60, "Coffee", " Black");

    // Without a text, or offline, there is nothing to show.
    h.Receive("<presence from='bob@example.org/desk'><show>dnd</show></presence>");
    EXPECT_TRUE(opened().empty());
    // Even when an unavailable presence has a text, no notice is shown.
    h.Receive("<presence from='bob@example.org/desk' type='unavailable'><status>gone</status></presence>");
    EXPECT_TRUE(opened().empty());
}
