// The context menus of the rows, built against the real model and a
// protocols manager whose account statuses the cases set, written out as
// one line: entries by caption and images, "-" for a separator, sub-menus
// in braces; and what the chosen entries do.

#include "ViewTestSupport.h"

namespace ViewTest {
namespace {

using ClTest::kAccountA;
using ClTest::kAccountB;

// Flattens a menu into one line: entries joined by "|", a separator as "-", each caption followed
// by its image numbers in brackets, and a sub-menu as braces around its title, ": " and its own
// line, built recursively. For example, an entry "Move to group" with image 25 and a sub-menu
// titled "Move to group" that holds "Work" becomes "Move to group[25]{Move to group: Work}".
std::string Line(const CYolMenuInfo& menu) {
    std::string out;
    for (int i = 0; i < menu.Count(); ++i) {
        const CYolMenuItemInfo& entry = menu[i];
        // The bar goes before every entry but the first, so the line never starts or ends with
        // one.
        if (!out.empty())
            out += "|";
        if (entry.kind == CYolMenuItemInfo::Separator) {
            out += "-";
            // A separator has no caption or images worth printing, so nothing else is added for
            // it.
            continue;
        }
        out += entry.caption.GetLocalized().ToUtf8();
        for (unsigned int image : entry.images)
            out += "[" + std::to_string(image) + "]";
        if (entry.subMenu != nullptr)
            out += "{" + entry.subMenu->title.GetLocalized().ToUtf8() + ": " + Line(*entry.subMenu) + "}";
    }
    return out;
}

class MenusTest : public ViewsTest {
protected:
    // Account A gets two groups, Friends and Work, and account B gets only Family. Ann is in
    // Friends, stranger is in group 0 (outside any group), and dad is in Family. Settle runs after
    // the model is filled and before any test reads the views.
    void SetUp() override {
        ViewsTest::SetUp();
        manager.pluginMenus = true;
        AddAccounts();
        friends = NamedGroup(kAccountA, "Friends");
        work = NamedGroup(kAccountA, "Work");
        family = NamedGroup(kAccountB, "Family");
        ann = Contact(kAccountA, friends, "ann", 2, "Ann");
        stranger = Contact(kAccountA, 0, "stranger", 0, "Stranger");
        dad = Contact(kAccountB, family, "dad", 2, "Dad");
        Settle();
    }

    // Walks the grouped view from the account row down to the group, then the contact. It stops at
    // the account row when find is false or when both ids are 0. Tests reach the row outside
    // groups through that row's lastChild.
    CL::CYol_CLItem* Grouped(unsigned int account, unsigned int group = 0, unsigned int contact = 0, bool find = true) {
        auto* item = CL::FindChild<CL::CYol_CLAccountItem>(views.grouped, account);
        if (!find || (group == 0 && contact == 0))
            return item;
        auto* groupItem = CL::FindChild<CL::CYol_CLGroupItem>(item, group);
        // The cast gives both branches of the conditional one common type.
        return contact == 0 ? static_cast<CL::CYol_CLItem*>(groupItem)
                            : CL::FindChild<CL::CYol_CLContactItem>(groupItem, contact);
    }
    // Finds the meta contact of a contact, then its meta group in the grouped-meta view by the
    // meta contact's parent id.
    CL::CYol_CLItem* Meta(unsigned int contact) {
        unsigned int meta = model->GetMetaContactOf(contact);
        auto* group = CL::FindChild<CL::CYol_CLMetagroupItem>(views.groupedMeta, model->GetParentId(meta));
        return CL::FindChild<CL::CYol_CLMetacontactItem>(group, meta);
    }
    std::string MenuOf(CL::CYol_CLItem* item) {
        CYolMenuInfo menu;
        // A failed lookup turns into a mismatching expected string rather than a null dereference.
        if (item == nullptr)
            return "no item";
        // The views lock is held for the whole build and released when the function returns.
        auto held = views.Lock();
        item->BuildMenu(menu, 0, 100, &control);
        return menu.title.GetLocalized().ToUtf8() + ": " + Line(menu);
    }
    // Chooses the entry of that caption, in the menu or one sub-menu down.
    void Choose(CL::CYol_CLItem* item, const std::string& caption, int subMenu = -1) {
        CYolMenuInfo menu;
        auto held = views.Lock();
        item->BuildMenu(menu, 0, 100, &control);
        // subMenu is an index into the top-level menu. In ann's online menu, index 9 is "Move to
        // group": Send message 0, Send file 1, separator 2, the three common entries 3 to 5,
        // separator 6, Rename 7, Delete 8.
        const CYolMenuInfo* in = subMenu >= 0 ? menu[subMenu].subMenu : &menu;
        // ASSERT_NE returns from this void function when the chosen entry has no sub-menu.
        ASSERT_NE(in, nullptr);
        for (int i = 0; i < in->Count(); ++i)
            if ((*in)[i].caption.GetLocalized().ToUtf8() == caption) {
                // Only the first entry with a matching caption is run. It is called with its
                // command id, callback, the menu's context and its own context.
                item->CallWithId((*in)[i].commandId, (*in)[i].callback, in->context, (*in)[i].context);
                return;
            }
        // Reached only when no caption matched, so a renamed entry fails the test by name.
        FAIL() << "no entry " << caption;
    }
    // Changes only the given account's status; the other account keeps its own.
    void Online(unsigned int account) { manager.SetAccountStatus(account, Protocols::Online); }

    // Records the calls made on the control. Take hands them over and clears them, so each Take
    // below sees only what came after the previous one.
    RecordingCtrl control{nullptr};
    unsigned int friends = 0, work = 0, family = 0, ann = 0, stranger = 0, dad = 0;
};

// Account A starts offline, so its menu lacks the create and add entries until it goes online.
// Friends, the first group, offers only Move down, and Work, the last, offers only Move up.
TEST_F(MenusTest, AccountAndGroupMenusFollowTheAccountStatusAndTheGroupOrder) {
    EXPECT_EQ(MenuOf(Grouped(kAccountA)),
              "Account: Open groups[33]|Close groups[16]|-|Network settings[41]");
    Online(kAccountA);
    EXPECT_EQ(MenuOf(Grouped(kAccountA)), "Account: Open groups[33]|Close groups[16]|-|Create new group[17]|"
                                          "Add contact[18]|-|Network settings[41]");
    const std::string groupHead =
        "Group: Open groups[33]|Close groups[16]|-|Create new group[17]|Rename group[35]|Delete group[20]|"
        "Add contact[18]|-|";
    EXPECT_EQ(MenuOf(Grouped(kAccountA, friends)), groupHead + "Move down[24]");
    EXPECT_EQ(MenuOf(Grouped(kAccountA, work)), groupHead + "Move up[23]");
    // The account's row outside groups, and a group of an offline account.
    EXPECT_EQ(MenuOf(Grouped(kAccountA, 0, 0, true)->lastChild), "Group: Open groups[33]|Close groups[16]");
    // Account B was never set online here.
    EXPECT_EQ(MenuOf(Grouped(kAccountB, family)), "Group: Open groups[33]|Close groups[16]");
}

TEST_F(MenusTest, ContactMenus) {
    const std::string common = "Contact details[38]|Message history[39]|Copy contact name[40]|-|";
    struct Case {
        const char* name;
        std::function<CL::CYol_CLItem*()> item;
        bool online;
        std::string expected;
    };
    const Case cases[] = {
        {"offline account", [&] { return Grouped(kAccountA, friends, ann); }, false,
         "ann - Ann: " + common + "plugin " + ClTest::Hex(ann)},
        {"online, another group to move to", [&] { return Grouped(kAccountA, friends, ann); }, true,
         "ann - Ann: Send message[28]|Send file[76]|-|" + common +
             "Rename contact[34]|Delete contact[19]|Move to group[25]{Move to group: Work}|plugin " +
             ClTest::Hex(ann)},
        // Judged by its own account, not by the global status.
        {"outside groups, online account", [&] { return Grouped(kAccountA, 0, 0)->lastChild->firstChild; }, true,
         "stranger - Stranger: Send message[28]|Send file[76]|-|" + common +
             "Add to contact list[18]|Delete contact[19]|plugin " + ClTest::Hex(stranger)},
        {"outside groups, offline account", [&] { return Grouped(kAccountA, 0, 0)->lastChild->firstChild; }, false,
         "stranger - Stranger: " + common + "Delete contact[19]|plugin " + ClTest::Hex(stranger)},
        {"the account's only group", [&] { return Grouped(kAccountB, family, dad); }, true,
         "dad - Dad: Send message[28]|Send file[76]|-|" + common + "Rename contact[34]|Delete contact[19]|plugin " +
             ClTest::Hex(dad)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both accounts get the same status each round, so every case sees one status everywhere.
        Protocols::Status status = c.online ? Protocols::Online : Protocols::Offline;
        manager.SetAccountStatus(kAccountA, status);
        manager.SetAccountStatus(kAccountB, status);
        EXPECT_EQ(MenuOf(c.item()), c.expected);
    }
}

// Only account A is online. Dad's sub-menu therefore lacks the Rename and Delete entries that
// ann's has.
TEST_F(MenusTest, MetaContactWithTwoSubContactsShowsASubMenuForEach) {
    Online(kAccountA);
    Protocols::ContactStatusInfo status = ClTest::Status(2);
    status.icons.Add(CYolArray<unsigned int>());
    status.icons[0].Add(90);
    // Ann's first icon list holds 90, which shows as ann's sub-menu entry image; dad's entry has
    // none.
    model->SetContactStatus(ann, status);
    // Dad's status carries no icon list at all. The meta group made for
    // his group goes with him, so no other meta group is left to move to.
    model->MoveContactToMetaContact(dad, model->GetMetaContactOf(ann));
    // The views are rebuilt from the model changes before being read.
    Settle();
    EXPECT_EQ(MenuOf(Meta(ann)),
              "Ann: Send message[28]|Send file[76]|-|Rename contact[34]|Delete contact[19]|-|"
              "ann[90]{ann - Ann: Contact details[38]|Message history[39]|Copy contact name[40]|-|"
              "Rename contact[34]|Delete contact[19]|Move to metacontact[26]|plugin " +
                  ClTest::Hex(ann) +
                  "}|"
                  "dad{dad - Dad: Contact details[38]|Message history[39]|Copy contact name[40]|-|"
                  "Move to metacontact[26]|plugin " +
                  ClTest::Hex(dad) + "}");
}

// Split off again with "New metacontact", dad's meta contact is one of his
// group's meta group like any other: it is renamed, moved and joined from
// its menu.
TEST_F(MenusTest, AMetaContactSplitOffHasTheMenuOfAnyOther) {
    Online(kAccountB);
    // Joining dad to ann's meta contact and then moving him to 0 leaves him in a meta contact of
    // his own.
    model->MoveContactToMetaContact(dad, model->GetMetaContactOf(ann));
    model->MoveContactToMetaContact(dad, 0);
    Settle();
    EXPECT_EQ(MenuOf(Meta(dad)),
              "Dad: Send message[28]|Send file[76]|-|Contact details[38]|Message history[39]|Copy contact name[40]|-|"
              "Rename contact[34]|Delete contact[19]|Move to group[25]{Move to group: Friends}|"
              "Move to metacontact[26]|plugin " +
                  ClTest::Hex(dad));
    Choose(Meta(dad), "Move to metacontact");
    // Choosing the entry records one MoveContact with dad's id on the control.
    EXPECT_EQ(control.Take(), std::vector<std::string>{"MoveContact " + ClTest::Hex(dad)});
}

TEST_F(MenusTest, ChosenEntriesActOnTheControlTheModelAndTheProtocolsManager) {
    Online(kAccountA);
    Online(kAccountB);
    // From the account row, Add contact passes group 0; from the Work row, it passes Work's id.
    Choose(Grouped(kAccountA), "Add contact");
    Choose(Grouped(kAccountA, work), "Add contact");
    Choose(Grouped(kAccountA, work), "Create new group");
    Choose(Grouped(kAccountA, friends, ann), "Rename contact");
    // The row outside groups is stranger's, and its Add to contact list entry records
    // AddContactToGroup.
    Choose(Grouped(kAccountA, 0, 0)->lastChild->firstChild, "Add to contact list");
    EXPECT_EQ(control.Take(), (std::vector<std::string>{
                                  "AddContact " + ClTest::Hex(kAccountA) + " 0",
                                  "AddContact " + ClTest::Hex(kAccountA) + " " + ClTest::Hex(work),
                                  "NewGroup " + ClTest::Hex(kAccountA),
                                  "RenameItem " + ClTest::Hex(ann),
                                  "AddContactToGroup " + ClTest::Hex(kAccountA) + " " + ClTest::Hex(stranger),
                              }));
    // A one-sub-contact meta contact stands for its sub-contact where a
    // contact is needed, and for itself elsewhere.
    unsigned int annMeta = model->GetMetaContactOf(ann);
    Choose(Meta(ann), "Contact details");
    // Contact details go to ann's id, while Send message activates the meta contact's id.
    Choose(Meta(ann), "Send message");
    EXPECT_EQ(control.Take(), (std::vector<std::string>{"ShowContactDetails " + ClTest::Hex(ann),
                                                        "ActivateItem2 " + ClTest::Hex(annMeta)}));

    // Earlier calls are cleared so that only the move below is compared.
    manager.ClearCalls();
    // Entry 9 of ann's menu is Move to group, and Work is the only group in its sub-menu.
    Choose(Grouped(kAccountA, friends, ann), "Work", 9);
    EXPECT_EQ(manager.Calls(), std::vector<std::string>{"MoveContact " + ClTest::Hex(kAccountA) + " " +
                                                        ClTest::Hex(ann) + " " + ClTest::Hex(work)});

    // Group order: Move down swaps the indexes and the rows.
    Choose(Grouped(kAccountA, friends), "Move down");
    // After Move down, Work is the account's first child and Friends holds stored index 1.
    auto* account = Grouped(kAccountA);
    EXPECT_EQ(static_cast<CL::CYol_CLGroupItem*>(account->firstChild)->modelId, work);
    // Preset to 99 so that a read that leaves it untouched fails the check.
    unsigned int index = 99;
    model->GetItemDword(friends, W("CLCtrl group index"), &index);
    EXPECT_EQ(index, 1u);

    // Closing collapses the account row and its groups and stores 0 under "CLCtrl open" for Work.
    // open is preset to 1 so that a missing write fails the check.
    Choose(Grouped(kAccountA), "Close groups");
    EXPECT_FALSE(account->expanded);
    EXPECT_FALSE(account->firstChild->expanded);
    unsigned char open = 1;
    model->GetItemByte(work, W("CLCtrl open"), &open);
    EXPECT_EQ(open, 0);
}

}  // namespace
}  // namespace ViewTest
