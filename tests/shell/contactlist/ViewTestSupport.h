/*
 * Supplies the doubles and helpers the view suites share, and wires them to the model fixture.
 * ViewsTest installs the English strings and the fixture's services in the environment and
 * attaches the follower, so the four trees of the root item track the model's broadcasts. Settle
 * drains both queues before a test reads the trees. The recording doubles turn control and draw
 * calls into text lines, and Dump turns all four trees into text under the root's lock, so tests
 * compare plain strings or golden files. TearDown detaches the follower before the model fixture
 * goes away and clears the environment last.
 */
#pragma once
// What the view suites share: English strings for the rows and menus, a
// control that records what the trees tell it, a draw context that records
// the rows it is asked to draw, a plain indented dump of a tree, and a
// fixture that puts the four views behind the real contact-list model.

#include "CYol_CLEnvironment.h"
#include "CYol_CLModelFollower.h"
#include "CYol_CLRootItem.h"
#include "ClTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ViewTest {

class EnglishStrings final : public CL::MYol_CLStrings {
public:
    // The map is built once, on the first call. An id not in the map yields a default-constructed
    // CYolString rather than an error.
    CYolString GetString(int id) override {
        static const std::map<int, const char*> texts = {
            {28, "Account"},        {32, "Network settings"},   {33, "Group"},
            {34, "Open groups"},    {35, "Close groups"},       {36, "Create new group"},
            {37, "Rename group"},   {38, "Delete group"},       {39, "Move up"},
            {40, "Move down"},      {41, "Contact"},            {42, "Send message"},
            {43, "Send file"},      {44, "Contact details"},    {45, "Message history"},
            {46, "Copy contact name"}, {47, "Add contact"},     {48, "Add to contact list"},
            {49, "Rename contact"}, {50, "Delete contact"},     {51, "Move to group"},
            {52, "Move to metacontact"}, {192, "Online"},       {193, "Offline"},
            {194, "Not in list"}};
        auto it = texts.find(id);
        return it != texts.end() ? CYolString::FromUtf8(it->second) : CYolString();
    }
};

// The calls a recording double was asked for, one readable line each.
struct CallLog {
    std::vector<std::string> calls;

    // Swapping with a fresh vector hands back everything recorded and leaves the log empty, so
    // each check sees only the calls made since the previous Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    // Ids are written through ClTest::Hex, so Call("NewGroup", id) appends "NewGroup " followed by
    // the hex form of id.
    void Call(const char* name, unsigned int a) { calls.push_back(std::string(name) + " " + ClTest::Hex(a)); }
    void Call(const char* name, unsigned int a, unsigned int b) {
        calls.push_back(std::string(name) + " " + ClTest::Hex(a) + " " + ClTest::Hex(b));
    }
};

// Records every call the trees and the menus make of a control.
class RecordingCtrl final : public CL::CYol_CLCtrlBase, public CallLog {
public:
    using CL::CYol_CLCtrlBase::CYol_CLCtrlBase;

    void Invalidate(bool relayout) override { calls.push_back(relayout ? "Invalidate relayout" : "Invalidate"); }
    void StartBlinkTimer() override { calls.push_back("StartBlink"); }
    void StopBlinkTimer() override { calls.push_back("StopBlink"); }
    void EditAccount(unsigned int id) override { Call("EditAccount", id); }
    void NewGroup(unsigned int id) override { Call("NewGroup", id); }
    void RenameGroup(unsigned int id) override { Call("RenameGroup", id); }
    void DeleteGroup(unsigned int id) override { Call("DeleteGroup", id); }
    void CopyLogin(unsigned int id) override { Call("CopyLogin", id); }
    void AddContact(unsigned int a, unsigned int b) override { Call("AddContact", a, b); }
    void AddContactToGroup(unsigned int a, unsigned int b) override { Call("AddContactToGroup", a, b); }
    void MoveContact(unsigned int id) override { Call("MoveContact", id); }
    void RenameItem(unsigned int id) override { Call("RenameItem", id); }
    void ShowContactDetails(unsigned int id) override { Call("ShowContactDetails", id); }
    void DeleteContact(unsigned int id) override { Call("DeleteContact", id); }
    void ActivateItem2(unsigned int id) override { Call("ActivateItem2", id); }
    void SendFile(unsigned int id) override { Call("SendFile", id); }
    void ShowHistory(unsigned int id) override { Call("ShowHistory", id); }
    // The log lines differ from the overridden names: PostCommand is recorded as CameOnline and
    // ReservedC as WentOffline, and the bool argument is dropped.
    void PostCommand(unsigned int id, bool) override { Call("CameOnline", id); }
    void ReservedC(unsigned int id) override { Call("WentOffline", id); }
};

// Records the rows drawn: "<kind> <top> <left> <bottom> <right> <caption>".
class RecordingDrawContext final : public CL::CYol_CLDrawContext {
public:
    std::vector<std::string> rows;

    // A selection has no caption, so its line holds only the kind and the four coordinates.
    void DrawSelection(int top, int left, int bottom, int right) override { Add("selection", top, left, bottom, right, ""); }
    void DrawAccountRow(int top, int left, int bottom, int right, bool, const CYolArray<unsigned int>&,
                        const CYolString& caption, bool) override {
        Add("account", top, left, bottom, right, caption.ToUtf8());
    }
    void DrawGroupRow(int top, int left, int bottom, int right, bool, const CYolString& caption, bool, int online,
                      int total) override {
        // The caption gains online/total: caption Friends with online 1 and total 3 gives "group
        // <top> <left> <bottom> <right> Friends 1/3".
        Add("group", top, left, bottom, right,
            caption.ToUtf8() + " " + std::to_string(online) + "/" + std::to_string(total));
    }
    void DrawContactRow(int top, int left, int bottom, int right, const CL::CYol_CLContactRow& row) override {
        Add("contact", top, left, bottom, right, row.name.ToUtf8());
    }

private:
    // The text is appended only when it is non-empty, so rows without a caption carry no trailing
    // space.
    void Add(const char* kind, int top, int left, int bottom, int right, const std::string& text) {
        std::ostringstream line;
        line << kind << " " << top << " " << left << " " << bottom << " " << right;
        if (!text.empty())
            line << " " << text;
        rows.push_back(line.str());
    }
};

// Builds the suffix for dump lines. " closed" is added only for a collapsed item that has
// children, so an empty collapsed group shows no mark. Both marks can appear together, hidden
// first.
inline std::string Flags(const CL::CYol_CLItem& item) {
    std::string flags;
    if (!item.IsVisible())
        flags += " hidden";
    if (!item.expanded && item.firstChild != nullptr)
        flags += " closed";
    return flags;
}

// One line per item, two spaces per level, hidden items included.
inline void DumpItem(const CL::CYol_CLItem& item, int depth, std::ostringstream& out) {
    // Two spaces per level: an item at depth 2 is indented by four spaces.
    out << std::string(static_cast<size_t>(depth) * 2, ' ');
    // Metagroups are told apart inside the group branch and metacontacts inside the contact
    // branch, each printed under its own word. Any item matching none of the casts is printed as
    // "view".
    if (auto* account = dynamic_cast<const CL::CYol_CLAccountItem*>(&item)) {
        out << "account " << account->login.ToUtf8();
    } else if (auto* header = dynamic_cast<const CL::CYol_CLStatusItem*>(&item)) {
        out << "header \"" << header->Caption().ToUtf8() << "\"";
    } else if (auto* group = dynamic_cast<const CL::CYol_CLGroupItem*>(&item)) {
        out << (dynamic_cast<const CL::CYol_CLMetagroupItem*>(&item) ? "metagroup" : "group") << " \""
            << group->Caption().ToUtf8() << "\"";
        // Only groups tied to a model id print their index; a group with modelId 0 shows its
        // caption alone.
        if (group->modelId != 0)
            out << " #" << group->groupIndex;
    } else if (auto* contact = dynamic_cast<const CL::CYol_CLContactItem*>(&item)) {
        out << (dynamic_cast<const CL::CYol_CLMetacontactItem*>(&item) ? "meta" : "contact") << " \""
            << contact->name.ToUtf8() << "\" status " << contact->status.status;
        if (contact->pending.Count() > 0)
            out << " unread " << contact->pending.Count();
        if (contact->typingMark)
            out << " typing";
    } else {
        out << "view";
    }
    out << Flags(item) << "\n";
    // Children follow firstChild, then next, depth-first, so each subtree is printed right under
    // its parent's line.
    for (const CL::CYol_CLItem* child = item.firstChild; child != nullptr; child = child->next)
        DumpItem(*child, depth + 1, out);
}

inline std::string Dump(CL::CYol_CLRootItem& views) {
    // The lock is held for the whole dump, so no tree changes while it is walked.
    auto held = views.Lock();
    std::ostringstream out;
    const char* names[] = {"grouped", "flat", "grouped meta", "flat meta"};
    CL::CYol_CLItem* roots[] = {views.grouped, views.flat, views.groupedMeta, views.flatMeta};
    // Each view is headed by "== <name>". The roots themselves are not printed; their children
    // start at depth 0.
    for (int i = 0; i < 4; ++i) {
        out << "== " << names[i] << "\n";
        for (const CL::CYol_CLItem* child = roots[i]->firstChild; child != nullptr; child = child->next)
            DumpItem(*child, 0, out);
    }
    return out.str();
}

// Compares with golden/<name>.txt; YOL_UPDATE_GOLDEN=1 writes the file instead.
inline void ExpectGolden(const std::string& name, const std::string& text) {
    std::string path = std::string(YOL_GOLDEN_DIR) + "/" + name + ".txt";
    // Only the exact value "1" rewrites the file, and the test then passes without comparing. Any
    // other value compares as usual.
    if (const char* update = std::getenv("YOL_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::ofstream(path) << text;
        return;
    }
    std::ifstream in(path);
    // ASSERT_TRUE leaves the function when the file cannot be opened, so nothing is compared
    // against an empty expectation.
    ASSERT_TRUE(in.good()) << "missing " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), text) << "golden " << path;
}

// The four views following the real model through its broadcasts.
class ViewsTest : public ClTest::ModelTest {
protected:
    void SetUp() override {
        ClTest::ModelTest::SetUp();
        CL::CYol_CLEnvironment::Set(&services, &strings);
        // The follower is attached last, after the model fixture and the environment are in place.
        follower.Attach(services);
    }
    void TearDown() override {
        // The follower is detached before the model fixture tears down, and the environment is
        // cleared only after that.
        follower.Detach();
        ClTest::ModelTest::TearDown();
        CL::CYol_CLEnvironment::Set(nullptr, nullptr);
    }
    // The model's queue, then the views' queue, have carried out everything.
    void Settle() {
        // Flush runs the model's queue, and the event sent to the follower's client runs the
        // views' queue. The pair runs twice, so work that one pass leaves queued is carried out by
        // the second.
        Flush();
        services.SendEvent(follower.ClientId(), ServicesManagerGuid, 0, nullptr, nullptr, true);
        Flush();
        services.SendEvent(follower.ClientId(), ServicesManagerGuid, 0, nullptr, nullptr, true);
    }
    void AddAccounts() {
        for (unsigned int account : {ClTest::kAccountA, ClTest::kAccountB})
            ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, account);
        Settle();
    }
    unsigned int NamedGroup(unsigned int account, const std::string& name) {
        // The server name and the alias get the same text before the group is announced, so the
        // caption is that name whichever of the two strings the views read.
        unsigned int id = model->AddGroup(account);
        model->SetItemString(id, W("SrvLogName"), W(name));
        model->SetItemString(id, W("CL Alias"), W(name));
        model->NotifyGroupAdded(id);
        return id;
    }
    void SetStatus(unsigned int contact, unsigned int status) { model->SetContactStatus(contact, ClTest::Status(status)); }
    // Ann in "Friends" of account A and Dad in "Family" of account B, both
    // online, each in a meta contact of their own.
    struct AnnAndDadIds {
        unsigned int friends, family, ann, dad;
    };
    AnnAndDadIds AnnAndDad() {
        AddAccounts();
        // The ids start zeroed. The groups are made first because the contacts are filed into them
        // by id, and one Settle at the end lets the views build every row.
        AnnAndDadIds ids{};
        ids.friends = NamedGroup(ClTest::kAccountA, "Friends");
        ids.family = NamedGroup(ClTest::kAccountB, "Family");
        ids.ann = Contact(ClTest::kAccountA, ids.friends, "ann", 2, "Ann");
        ids.dad = Contact(ClTest::kAccountB, ids.family, "dad", 2, "Dad");
        Settle();
        return ids;
    }

    EnglishStrings strings;
    // The rows read their captions when they are made, the views' own rows
    // included.
    struct Environment {
        // Members are built in declaration order. This member comes after strings, so the address
        // passed here is of a constructed object, and before views, so the environment is set when
        // CYol_CLRootItem is constructed.
        Environment(Services::CServicesManager* services, CL::MYol_CLStrings* strings) {
            CL::CYol_CLEnvironment::Set(services, strings);
        }
    } environment{&services, &strings};
    // views is declared before follower, which is given views when it is built. Destruction runs
    // in reverse, so follower goes before views.
    CL::CYol_CLRootItem views;
    CL::CYol_CLModelFollower follower{views};
};

}  // namespace ViewTest
