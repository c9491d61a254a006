// The four views follow the real contact-list model through its broadcasts;
// each script ends in a dump of all four trees compared with a golden file.

#include "ViewTestSupport.h"

namespace ViewTest {
namespace {

using ClTest::kAccountA;
using ClTest::kAccountB;
using ClTest::Status;

// Groups in order, contacts sorted by status and name, equal names in the
// order they came, a connecting contact ranked by name alone, contacts
// outside every group under "Not in list", and the meta views built from
// the meta contacts the model files them into.
TEST_F(ViewsTest, GroupsSortingTiesAndNotInList) {
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    unsigned int work = NamedGroup(kAccountA, "Work");
    NamedGroup(kAccountB, "Family");
    Contact(kAccountA, friends, "zed", 2, "Zed");
    Contact(kAccountA, friends, "ann", 0, "Ann");
    Contact(kAccountA, friends, "bob1", 2, "Bob");
    Contact(kAccountA, friends, "bob2", 2, "bob");
    Contact(kAccountA, friends, "cat", 1, "Cat");
    Contact(kAccountA, work, "wendy", 12, "Wendy");
    Contact(kAccountA, 0, "stranger", 0, "Stranger");
    Settle();
    ExpectGolden("sorting", Dump(views));
}

// Hidden offline contacts: groups added while offline contacts are hidden
// hide them one by one in the grouped views; the flat views hide the whole
// "Offline" header. An unread message shows its contact at the top of its
// group and under "Online" until it is read.
TEST_F(ViewsTest, OfflineHidingAndUnreadMessages) {
    follower.SetShowOffline(false);
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    unsigned int ann = Contact(kAccountA, friends, "ann", 2, "Ann");
    unsigned int bob = Contact(kAccountA, friends, "bob", 0, "Bob");
    Contact(kAccountA, friends, "cid", 2, "Cid");
    Settle();
    views.SetShowOffline(false);
    SetStatus(ann, 0);
    Settle();
    ExpectGolden("offline-hidden", Dump(views));

    Protocols::MessageInfo message;
    message.messageId = 7;
    message.flags = 27;
    views.MessageUnread(kAccountA, friends, bob, 0, 0, message);
    ExpectGolden("offline-unread", Dump(views));

    views.MessagesRead(kAccountA, friends, bob, 0, 0, 7);
    ExpectGolden("offline-hidden", Dump(views));
}

// Status changes move rows between headers and reorder them; removing the
// last contact outside groups hides "Not in list" again; removing an
// account takes its rows from the grouped view, and the model's removals
// take them from the others.
TEST_F(ViewsTest, StatusChangesRemovalsAndTyping) {
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    unsigned int ann = Contact(kAccountA, friends, "ann", 0, "Ann");
    Contact(kAccountA, friends, "bob", 2, "Bob");
    unsigned int stranger = Contact(kAccountA, 0, "stranger", 0, "Stranger");
    unsigned int family = NamedGroup(kAccountB, "Family");
    unsigned int dad = Contact(kAccountB, family, "dad", 2, "Dad");
    Settle();
    SetStatus(ann, 14);
    model->SetContactTyping(dad, false);
    model->RemoveContact(stranger);
    Settle();
    ExpectGolden("changes", Dump(views));

    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountRemoved, kAccountB);
    Settle();
    ExpectGolden("account-removed", Dump(views));
}

// An account's heading shows the login it has now: a new account is added
// before it has one, and the settings that give it one clear its contacts.
TEST_F(ViewsTest, AnAccountsHeadingFollowsItsLogin) {
    auto heading = [&](unsigned int account) {
        auto held = views.Lock();
        for (CL::CYol_CLItem* row = views.grouped->FirstChild(); row != nullptr; row = row->next)
            if (auto* item = dynamic_cast<CL::CYol_CLAccountItem*>(row); item != nullptr && item->modelId == account)
                return item->login.ToUtf8();
        return std::string("(no heading)");
    };
    manager.SetLogin(kAccountA, "");
    AddAccounts();
    EXPECT_EQ(heading(kAccountA), "");
    manager.SetLogin(kAccountA, "alice@example.org");
    ManagerEvent(Protocols::ProtocolsManagerEvent::ClearContacts, kAccountA);
    Settle();
    EXPECT_EQ(heading(kAccountA), "alice@example.org");
    EXPECT_EQ(heading(kAccountB), "bob");
}

// An account's heading shows the picture of the account's status, as its
// status cell does: from the status it is in when the heading is made, then
// from each status it reports.
TEST_F(ViewsTest, AnAccountsHeadingShowsThePictureOfItsStatus) {
    auto picture = [&](unsigned int account) {
        auto held = views.Lock();
        for (CL::CYol_CLItem* row = views.grouped->FirstChild(); row != nullptr; row = row->next)
            if (auto* item = dynamic_cast<CL::CYol_CLAccountItem*>(row); item != nullptr && item->modelId == account) {
                std::string ids;
                for (unsigned int id : item->picture)
                    ids += (ids.empty() ? "" : ",") + std::to_string(id);
                return ids;
            }
        return std::string("(no heading)");
    };
    const auto report = [&](unsigned int account, Protocols::Status status, std::vector<unsigned int> icons) {
        Protocols::StatusInfo info(status, CYolString());
        for (unsigned int id : icons)
            info.icon.Add(id);
        services.BroadcastEvent(managerEvents[Protocols::ProtocolsManagerEvent::StatusChanged], new Services::CEventArg_Data<int>(static_cast<int>(account)),
                                new Services::CEventArg_Data<Protocols::StatusInfo>(info), false);
        Settle();
    };
    manager.SetAccountStatus(kAccountA, Protocols::Online);
    AddAccounts();
    EXPECT_EQ(picture(kAccountA), "102");
    EXPECT_EQ(picture(kAccountB), "100");
    report(kAccountB, Protocols::Connecting, {21});
    EXPECT_EQ(picture(kAccountB), "21");
    report(kAccountB, Protocols::Invisible, {22, 5});
    EXPECT_EQ(picture(kAccountB), "22,5");
    report(kAccountA, Protocols::Offline, {19});
    EXPECT_EQ(picture(kAccountA), "19");
    EXPECT_EQ(picture(kAccountB), "22,5");
}

// Whoever waits for the views to show something (the control socket's
// waits) is told on the views' thread once each change is in the trees: a
// status change it hears of is already shown when it looks.
TEST_F(ViewsTest, WaitersAreToldOnceTheChangeIsInTheViews) {
    std::vector<std::string> seen;
    follower.OnApplied([&] { seen.push_back(Dump(views)); });
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    unsigned int ann = Contact(kAccountA, friends, "ann", 0, "Ann");
    Settle();
    const std::string before = Dump(views);
    const size_t told = seen.size();
    SetStatus(ann, 14);
    Settle();
    ASSERT_GT(seen.size(), told);
    EXPECT_NE(seen.back(), before);
    EXPECT_EQ(seen.back(), Dump(views));
    follower.OnApplied(nullptr);
}

// Meta contacts follow the model between meta groups and into each other;
// a temporary contact, which the model never announces, leaves the trees
// as they were, even when a message of it is marked unread.
TEST_F(ViewsTest, MetaContactsMoveAndTemporaryContactsStayOut) {
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    unsigned int family = NamedGroup(kAccountB, "Family");
    unsigned int ann = Contact(kAccountA, friends, "ann", 2, "Ann");
    unsigned int bob = Contact(kAccountA, friends, "bob", 0, "Bob");
    unsigned int dad = Contact(kAccountB, family, "dad", 2, "Dad");
    Settle();
    unsigned int close = model->AddMetaGroup(W("Close"), 0, true);
    Settle();
    model->MoveMetaContact(model->GetMetaContactOf(bob), close);
    model->MoveContactToMetaContact(dad, model->GetMetaContactOf(ann));
    Settle();
    std::string before = Dump(views);
    ExpectGolden("meta-moves", before);

    unsigned int temp = model->FindOrAddTempContact(kAccountA, W("visitor"));
    ASSERT_NE(temp, 0u);
    Protocols::MessageInfo message;
    message.messageId = 4;
    views.MessageUnread(kAccountA, 0, temp, 0, 0, message);
    Settle();
    EXPECT_EQ(Dump(views), before);
}

// A contact without a name shows its login in every view, and so does the
// meta contact it was filed into; a name emptied later does the same once
// the change is announced, while the meta contact keeps its own name.
TEST_F(ViewsTest, AContactWithoutANameShowsItsLogin) {
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    const unsigned int bare = model->AddContact(kAccountA, friends);
    model->SetItemString(bare, W("SrvLogName"), W("bob@mail.ru"));
    model->NotifyContactAdded(bare, Status(2));
    const unsigned int ann = Contact(kAccountA, friends, "ann@mail.ru", 2, "Ann");
    Settle();
    model->SetItemString(ann, W("CL Alias"), W(""));
    model->NotifyContactChanged(ann);
    Settle();
    ExpectGolden("unnamed", Dump(views));
}

// A contact with an unread message that goes offline stays in sight: in
// the grouped view while offline contacts are hidden, and under "Online" in
// the flat view, until the message is read.
TEST_F(ViewsTest, UnreadContactGoingOfflineStaysInSight) {
    follower.SetShowOffline(false);
    AddAccounts();
    unsigned int friends = NamedGroup(kAccountA, "Friends");
    unsigned int ann = Contact(kAccountA, friends, "ann", 2, "Ann");
    Settle();
    views.SetShowOffline(false);
    Protocols::MessageInfo message;
    message.messageId = 3;
    message.flags = 27;
    views.MessageUnread(kAccountA, friends, ann, 0, 0, message);
    SetStatus(ann, 0);
    Settle();
    {
        auto held = views.Lock();
        auto* grouped = CL::FindChild<CL::CYol_CLContactItem>(
            CL::FindChild<CL::CYol_CLGroupItem>(CL::FindChild<CL::CYol_CLAccountItem>(views.grouped, kAccountA), friends),
            ann);
        ASSERT_NE(grouped, nullptr);
        EXPECT_TRUE(grouped->IsVisible());
        EXPECT_NE(CL::FindChild<CL::CYol_CLContactItem>(views.flat->headers[0], ann), nullptr);
    }
    views.MessagesRead(kAccountA, friends, ann, 0, 0, static_cast<unsigned int>(-1));
    auto held = views.Lock();
    EXPECT_NE(CL::FindChild<CL::CYol_CLContactItem>(views.flat->headers[1], ann), nullptr);
}

// An unread message marks the contact's row and its meta contact's. Reading
// all of one sub-contact's messages clears its row and, in the meta row,
// just those messages: the other sub-contact's stay until the meta contact
// is read.
TEST_F(ViewsTest, ReadingASubContactLeavesItsMetaContactTheOthersMessages) {
    const auto [friends, family, ann, dad] = AnnAndDad();
    const unsigned int meta = model->GetMetaContactOf(ann);
    model->MoveContactToMetaContact(dad, meta);
    Settle();
    ASSERT_EQ(model->GetMetaContactOf(dad), meta);
    const unsigned int metaGroup = model->GetParentId(meta);
    auto unread = [&](unsigned int account, unsigned int group, unsigned int contact, unsigned int id) {
        Protocols::MessageInfo message;
        message.messageId = id;
        message.flags = 27;
        views.MessageUnread(account, group, contact, metaGroup, meta, message);
    };
    auto ids = [&](const CL::CYol_CLContactItem* row) {
        std::vector<unsigned int> out;
        for (int i = 0; row != nullptr && i < row->pending.Count(); ++i)
            out.push_back(row->pending[i].first);
        return out;
    };
    auto rows = [&, friends = friends, ann = ann, family = family, dad = dad] {
        auto held = views.Lock();
        auto* annRow = CL::FindChild<CL::CYol_CLContactItem>(
            CL::FindChild<CL::CYol_CLGroupItem>(CL::FindChild<CL::CYol_CLAccountItem>(views.grouped, kAccountA), friends),
            ann);
        auto* dadRow = CL::FindChild<CL::CYol_CLContactItem>(
            CL::FindChild<CL::CYol_CLGroupItem>(CL::FindChild<CL::CYol_CLAccountItem>(views.grouped, kAccountB), family),
            dad);
        CL::CYol_CLContactItem* metaRow = nullptr;
        for (CL::CYol_CLItem* group = views.groupedMeta->FirstChild(); group != nullptr && metaRow == nullptr;
             group = group->next)
            metaRow = CL::FindChild<CL::CYol_CLMetacontactItem>(group, meta);
        EXPECT_NE(metaRow, nullptr);
        return std::vector<std::vector<unsigned int>>{ids(annRow), ids(dadRow), ids(metaRow)};
    };
    using Ids = std::vector<std::vector<unsigned int>>;

    unread(kAccountA, friends, ann, 3);
    unread(kAccountB, family, dad, 4);
    unread(kAccountA, friends, ann, 5);
    EXPECT_EQ(rows(), (Ids{{3, 5}, {4}, {3, 4, 5}}));

    views.MessagesRead(kAccountA, friends, ann, metaGroup, meta, CL::CYol_CLRootItem::kAllMessages);
    EXPECT_EQ(rows(), (Ids{{}, {4}, {4}}));

    views.MessagesRead(kAccountB, family, dad, metaGroup, meta, 4);
    EXPECT_EQ(rows(), (Ids{{}, {}, {}}));
}

// A contact that joins a meta contact brings its unread marks into that
// row, and takes them along when it leaves for one of its own.
TEST_F(ViewsTest, AMetaContactsRowHoldsTheMarksOfTheContactsItHolds) {
    const auto [friends, family, ann, dad] = AnnAndDad();
    const unsigned int annMeta = model->GetMetaContactOf(ann);
    const unsigned int dadMeta = model->GetMetaContactOf(dad);
    ASSERT_NE(annMeta, dadMeta);
    for (unsigned int id : {7u, 8u}) {
        Protocols::MessageInfo message;
        message.messageId = id;
        message.flags = 27;
        views.MessageUnread(kAccountB, family, dad, model->GetParentId(dadMeta), dadMeta, message);
    }
    auto metaIds = [&](unsigned int meta) {
        auto held = views.Lock();
        std::vector<unsigned int> out;
        for (CL::CYol_CLItem* group = views.groupedMeta->FirstChild(); group != nullptr; group = group->next)
            if (auto* row = CL::FindChild<CL::CYol_CLMetacontactItem>(group, meta))
                for (int i = 0; i < row->pending.Count(); ++i)
                    out.push_back(row->pending[i].first);
        return out;
    };

    model->MoveContactToMetaContact(dad, annMeta);
    Settle();
    ASSERT_EQ(model->GetMetaContactOf(dad), annMeta);
    EXPECT_EQ(metaIds(annMeta), (std::vector<unsigned int>{7, 8}));

    model->MoveContactToMetaContact(dad, 0);
    Settle();
    const unsigned int own = model->GetMetaContactOf(dad);
    ASSERT_NE(own, annMeta);
    EXPECT_TRUE(metaIds(annMeta).empty());
    EXPECT_EQ(metaIds(own), (std::vector<unsigned int>{7, 8}));
}

// Where the rows of a contact and of its meta contact stand in the four
// views: "<group or header> unread <count>", one per view, hidden rows so marked.
std::string UnreadPlaces(CL::CYol_CLRootItem& views, unsigned int contact, unsigned int meta) {
    std::string out;
    auto walk = [&](auto&& self, const CL::CYol_CLItem& item) -> void {
        for (const CL::CYol_CLItem* child = item.FirstChild(); child != nullptr; child = child->next) {
            const auto* row = dynamic_cast<const CL::CYol_CLContactItem*>(child);
            const bool isMeta = dynamic_cast<const CL::CYol_CLMetacontactItem*>(child) != nullptr;
            if (row != nullptr && row->modelId == (isMeta ? meta : contact)) {
                const auto* header = dynamic_cast<const CL::CYol_CLStatusItem*>(&item);
                const auto* group = dynamic_cast<const CL::CYol_CLGroupItem*>(&item);
                out += (header != nullptr ? header->Caption() : group->Caption()).ToUtf8() + " unread " +
                       std::to_string(row->pending.Count()) + Flags(*row) + "; ";
            }
            self(self, *child);
        }
    };
    auto held = views.Lock();
    for (const CL::CYol_CLItem* root : {static_cast<CL::CYol_CLItem*>(views.grouped),
                                        static_cast<CL::CYol_CLItem*>(views.flat),
                                        static_cast<CL::CYol_CLItem*>(views.groupedMeta),
                                        static_cast<CL::CYol_CLItem*>(views.flatMeta)})
        walk(walk, *root);
    return out;
}

// Changing group takes a contact's rows out of the trees and puts new ones
// in; the new rows keep the unread mark of the messages still unread, and
// in sight, whether a stranger is filed into a group or a contact moves on,
// until the chat is read.
TEST_F(ViewsTest, AContactKeepsItsUnreadMarkWhenItChangesGroup) {
    follower.SetShowOffline(false);
    AddAccounts();
    const unsigned int friends = NamedGroup(kAccountA, "Friends");
    const unsigned int work = NamedGroup(kAccountA, "Work");
    const unsigned int dave = Contact(kAccountA, 0, "dave", 0, "Dave");
    Settle();
    views.SetShowOffline(false);
    const unsigned int meta = model->GetMetaContactOf(dave);
    ASSERT_NE(meta, 0u);
    Protocols::MessageInfo message;
    message.messageId = 5;
    message.flags = 27;
    views.MessageUnread(kAccountA, 0, dave, model->GetParentId(meta), meta, message);
    EXPECT_EQ(UnreadPlaces(views, dave, meta),
              "Not in list unread 1; Not in list unread 1; Not in list unread 1; Not in list unread 1; ");

    const struct {
        unsigned int group;
        const char* places;
    } moves[] = {
        {friends, "Friends unread 1; Online unread 1; Friends unread 1; Online unread 1; "},
        {work, "Work unread 1; Online unread 1; Friends unread 1; Online unread 1; "},
    };
    for (const auto& move : moves) {
        model->MoveContact(dave, move.group);
        Settle();
        EXPECT_EQ(UnreadPlaces(views, dave, meta), move.places);
    }

    views.MessagesRead(kAccountA, work, dave, model->GetParentId(meta), meta, CL::CYol_CLRootItem::kAllMessages);
    model->MoveContact(dave, friends);
    Settle();
    EXPECT_EQ(UnreadPlaces(views, dave, meta),
              "Friends unread 0 hidden; Offline unread 0; Friends unread 0 hidden; Offline unread 0; ");
}

}  // namespace
}  // namespace ViewTest
