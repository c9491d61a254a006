// The move-to-metacontact dialog over the real contact-list model: the
// tree of meta groups and metacontacts it offers a contact, each named with
// the accounts it is on, and the choice OK takes, refuses, or waits for.

#include "ClTestSupport.h"
#include "DialogsTestSupport.h"

#include "CYolWMUI_MoveContactDlg.h"
#include "Controls/ControlTreeView.h"
#include "YolWMUI_ListDialogTemplates.h"

#include <gtest/gtest.h>

namespace {

using ClTest::kAccountA;
using ClTest::kAccountB;
using UI::CYolWMUI_BigDlg;
using UI::CYolWMUI_MoveContactDlg;

// "Work" holds Seven (two contacts), "Home" holds Eight (one contact).
class MoveContact : public ClTest::AccountsTest {
protected:
    // Drives the move-to-metacontact dialog modally over a contact-list model that SetUp builds.
    // The script runs inside the dialog and ends it itself. Tree flattens the dialog's tree
    // control into two-level text lines, and Choose selects an item by one of those lines, so each
    // case is written as the labels a user sees. The first test compares the offered tree for each
    // metacontact and then cancels. The second picks a line, calls the dialog's own EndDialog with
    // the OK result, and checks the refusal, the hint line and what Chosen answers. SetUp starts
    // the test windows before the base setup, and TearDown stops them after the base teardown.
    void SetUp() override {
        windows.Start();
        ClTest::AccountsTest::SetUp();
        work = model->AddMetaGroup(W("Work"), 0, false);
        home = model->AddMetaGroup(W("Home"), 0, false);
        seven = model->AddMetaContact(work, 4, W("Seven"), W("7"), W("Ruv1"));
        model->AddMetaSubContact(seven, W("7"), W("Ruv2"));
        eight = model->AddMetaContact(home, 4, W("Eight"), W("8"), W("Ruv1"));
        // Puts contact 7 on both accounts and contact 8 on account A only; the expected labels
        // name those accounts after each metacontact, as in "Seven (alice, bob)" and "Eight
        // (alice)".
        Contact(kAccountA, 0, "7");
        Contact(kAccountB, 0, "7");
        Contact(kAccountA, 0, "8");
        Flush();
    }
    void TearDown() override {
        ClTest::AccountsTest::TearDown();
        windows.Stop();
    }

    // The tree as lines: "label" for top-level items, "  label" for their
    // children.
    static std::vector<std::string> Tree(HWND tree) {
        // Only the top level and one level of children are walked, so deeper items never appear in
        // the lines; a label too long for the 64-unit buffer comes back cut to fit.
        std::vector<std::string> out;
        auto add = [&](HTREEITEM item, const char* indent) {
            char16_t text[64] = {};
            TVITEM data;
            data.mask = TVIF_TEXT | TVIF_HANDLE;
            data.hItem = item;
            data.pszText = text;
            data.cchTextMax = 64;
            SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
            out.push_back(indent + CYolString(text).ToUtf8());
        };
        auto next = [&](HTREEITEM item, WPARAM how) {
            return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
        };
        for (HTREEITEM top = next(nullptr, TVGN_ROOT); top; top = next(top, TVGN_NEXT)) {
            add(top, "");
            for (HTREEITEM child = next(top, TVGN_CHILD); child; child = next(child, TVGN_NEXT))
                add(child, "  ");
        }
        return out;
    }
    // Selects the item whose line is `line`.
    static void Choose(HWND tree, const std::string& line) {
        auto next = [&](HTREEITEM item, WPARAM how) {
            return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
        };
        // Collects the handles in the same order Tree emits its lines, so items[i] is the item
        // whose text is lines[i].
        std::vector<HTREEITEM> items;
        for (HTREEITEM top = next(nullptr, TVGN_ROOT); top; top = next(top, TVGN_NEXT)) {
            items.push_back(top);
            for (HTREEITEM child = next(top, TVGN_CHILD); child; child = next(child, TVGN_NEXT))
                items.push_back(child);
        }
        const std::vector<std::string> lines = Tree(tree);
        // A line that matches nothing selects nothing, which is how the empty case leaves the tree
        // unchosen; if two lines matched, the later selection would stand.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line)
                SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[i]));
    }

    dialogs_test::DialogWindows windows;
    // Ids the model gave the groups and metacontacts, used as the dialog's current metacontact and
    // as the expected Chosen value.
    unsigned int work = 0, home = 0, seven = 0, eight = 0;
};

TEST_F(MoveContact, OffersOtherMetacontactsAndANewOneOnlyToAContactWithCompanions) {
    // Seven has two contacts, so its tree starts with "New metacontact"; Eight has one and gets
    // none. In both, the current metacontact is left out of its own group.
    const struct {
        const char* name;
        unsigned int* current;
        std::vector<std::string> tree;
    } cases[] = {
        {"seven", &seven, {"New metacontact", "Work", "Home", "  Eight (alice)"}},
        {"eight", &eight, {"Work", "  Seven (alice, bob)", "Home"}},
    };
    for (const auto& c : cases) {
        dialogs_test::Scripted<CYolWMUI_MoveContactDlg> dialog(model.get(), *c.current, &manager);
        dialog.script = [&](auto& d) {
            HWND tree = d.GetDlgItem(UI::kMetaTreeId);
            EXPECT_EQ(Tree(tree), c.tree) << c.name;
            EXPECT_EQ(GetFocus(), tree);
            windows.SaveGallery(d, std::string("move_contact_") + c.name);
            // The right soft key cancels, so DoModal answers 2 in every case.
            windows.SoftKey(d, CYolWMUI_BigDlg::ERight);
        };
        EXPECT_EQ(dialog.DoModal(windows.Parent()), 2);
    }
}

// A refused OK says why, on a line of its own below the tree; until then
// the tree has the whole dialog. OK before anything is chosen is no choice
// of a group: the dialog waits, and says nothing.
TEST_F(MoveContact, OkTakesAMetacontactOrANewOneAndRefusesAGroupSayingWhy) {
    // An empty line means OK is pressed with nothing selected; "Home" is a group and is the only
    // case whose refusal shows the hint.
    const struct {
        const char* line;
        bool accepted;
        bool saysWhy;
    } cases[] = {{"  Eight (alice)", true, false},
                 {"New metacontact", true, false},
                 {"Home", false, true},
                 {"", false, false}};
    for (const auto& c : cases) {
        dialogs_test::Scripted<CYolWMUI_MoveContactDlg> dialog(model.get(), seven, &manager);
        bool refused = false;
        dialog.script = [&](auto& d) {
            HWND tree = d.GetDlgItem(UI::kMetaTreeId);
            HWND hint = d.GetDlgItem(UI::kMetaHintId);
            RECT client{}, treePlace{}, hintPlace{};
            GetClientRect(d.Handle(), &client);
            GetWindowRect(tree, &treePlace);
            // Before OK the tree fills the whole client height, leaving no room for the hint.
            EXPECT_EQ(treePlace.bottom - treePlace.top, client.bottom - client.top) << c.line;
            if (*c.line)
                Choose(tree, c.line);
            // The dialog's EndDialog answers 0 when it refuses, and the dialog is then still
            // running, so both refused branches below must end it with the Win32 call.
            refused = d.EndDialog(1) == 0;
            // Refused with nothing chosen: focus stays on the tree, the hint stays hidden and the
            // tree keeps its full height.
            if (refused && !c.saysWhy) {
                EXPECT_EQ(GetFocus(), tree);
                ASSERT_NE(hint, nullptr);
                EXPECT_FALSE(IsWindowVisible(hint)) << c.line;
                GetWindowRect(tree, &treePlace);
                EXPECT_EQ(treePlace.bottom - treePlace.top, client.bottom - client.top) << c.line;
                ::EndDialog(d.Handle(), 2);
            } else if (refused) {
                EXPECT_EQ(GetFocus(), tree);
                ASSERT_NE(hint, nullptr);
                EXPECT_TRUE(IsWindowVisible(hint));
                EXPECT_EQ(UI::GetDlgItemString(d.Handle(), UI::kMetaHintId).ToUtf8(),
                          "A group cannot take the contact: choose a metacontact");
                GetWindowRect(tree, &treePlace);
                GetWindowRect(hint, &hintPlace);
                EXPECT_GT(hintPlace.bottom - hintPlace.top, 0);
                // The hint gets its own band under the tree and does not overlap it.
                EXPECT_LE(treePlace.bottom, hintPlace.top) << "the line shows below the tree";
                windows.SaveGallery(d, "move_contact_refused");
                ::EndDialog(d.Handle(), 2);
            }
        };
        dialog.DoModal(windows.Parent());
        EXPECT_EQ(refused, !c.accepted) << c.line;
        if (c.accepted) {
            // Chosen answers the picked metacontact's id, and 0 for "New metacontact".
            EXPECT_EQ(dialog.Chosen(), std::string(c.line) == "  Eight (alice)" ? eight : 0u) << c.line;
        }
    }
}

}  // namespace
