// A group's row index finds the same sorted place as the plain walk over
// every sibling, whatever mix of statuses, unread events, equal names and
// renamed rows the group holds: the same script of inserts, status changes,
// unread events, renames and removals is run on a group and on a parent
// that walks its children one by one, and the orders must agree throughout.

#include "ViewTestSupport.h"

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ViewTest {
namespace {

using CL::CYol_CLContactItem;
using CL::CYol_CLItem;

// Row i of either tree stands for the same contact.
struct Twin {
    CYol_CLContactItem* indexed = nullptr;
    CYol_CLContactItem* walked = nullptr;
};

std::string Order(const CYol_CLItem& parent) {
    std::string out;
    for (const CYol_CLItem* item = parent.firstChild; item != nullptr; item = item->next)
        out += std::to_string(static_cast<const CYol_CLContactItem*>(item)->modelId) + " ";
    return out;
}

// Runs `steps` steps of the script; `grow` of every 12 steps insert a row
// (the rest change or remove one); the orders are compared every `every`
// steps and at the end.
// Short names, with ties and case-only differences.
const std::vector<std::string> kShortNames = {"al", "Al", "bo", "BOB", "b", "cy", "Cy", "zed", "", "al "};

void RunRowScript(std::mt19937& random, CL::CYol_CLGroupItem& group, CL::CYol_CLGroupViewItem& plain,
                  std::vector<Twin>& rows, const std::vector<std::string>& names, int steps, int grow, int every) {
    static unsigned int nextId = 0;
    const int nameCount = static_cast<int>(names.size());
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned int>(n)); };
    for (int step = 0; step < steps; ++step) {
        int action = rows.empty() ? 0 : pick(12) < grow ? 0 : 2 + pick(4);
        if (action == 0) {
            Protocols::ContactStatusInfo status = ClTest::Status(static_cast<unsigned int>(pick(4)));
            Twin twin;
            unsigned int id = ++nextId;
            twin.indexed = new CYol_CLContactItem(id, status, false);
            twin.walked = new CYol_CLContactItem(id, status, false);
            twin.indexed->name = twin.walked->name =
                CYolString::FromUtf8(names[static_cast<size_t>(pick(nameCount))] + std::to_string(pick(1 + static_cast<int>(rows.size()) / 64)));
            twin.indexed->InsertInto(&group, -1);
            twin.walked->InsertInto(&plain, -1);
            rows.push_back(twin);
        } else {
            size_t index = static_cast<size_t>(pick(static_cast<int>(rows.size())));
            Twin& twin = rows[index];
            if (action == 2) {
                Protocols::ContactStatusInfo status = ClTest::Status(static_cast<unsigned int>(pick(4)));
                twin.indexed->SetStatus(status);
                twin.walked->SetStatus(status);
            } else if (action == 3) {
                Protocols::MessageInfo message;
                message.messageId = static_cast<unsigned int>(step);
                twin.indexed->AddPending(message);
                twin.walked->AddPending(message);
            } else if (action == 4) {
                // A rename keeps the row in place; the order it breaks is
                // the one both walks see.
                CYolString name = CYolString::FromUtf8(names[static_cast<size_t>(pick(nameCount))]);
                twin.indexed->name = twin.walked->name = name;
                group.ChildKeyChanged(*twin.indexed);
                if (pick(2) == 0) {
                    twin.indexed->RemovePending(static_cast<unsigned int>(-1));
                    twin.walked->RemovePending(static_cast<unsigned int>(-1));
                }
            } else {
                twin.indexed->Remove();
                twin.walked->Remove();
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
            }
        }
        if (step % every == 0 || step + 1 == steps) {
            ASSERT_EQ(Order(group), Order(plain)) << "after step " << step;
        }
    }
    for (const Twin& twin : rows)
        EXPECT_EQ(group.FindRow(twin.indexed->modelId), twin.indexed);
}

// One group and its plain twin under a script of their own.
struct RowScript {
    explicit RowScript(unsigned int seed, std::vector<std::string> names = kShortNames)
        : random(seed), names(std::move(names)) {}
    void Run(int steps, int grow, int every) { RunRowScript(random, group, plain, rows, names, steps, grow, every); }

    std::mt19937 random;
    std::vector<std::string> names;
    CL::CYol_CLGroupItem group{1, 1};
    CL::CYol_CLGroupViewItem plain;
    std::vector<Twin> rows;
};

TEST(RowIndexTest, FindsThePlacesThePlainWalkFinds) {
    RowScript script(20261211);
    script.Run(4000, 4, 1);
    ASSERT_GT(script.rows.size(), 200u);
}

// The index compares the first units of two names folded, and reads the
// whole names only when those agree: names that agree over that head (or
// differ only in case there, Cyrillic too) and part past it or end just at
// it must still sort as the names do.
TEST(RowIndexTest, NamesThatAgreeOverTheirFirstUnitsKeepThePlainWalksOrder) {
    RowScript script(20261213, {"Alexander Petrov", "ALEXANDER PETROVA", "alexander pe", "alexander pet",
                                "Alexander Pe ", "\xd0\x90\xd0\xbb\xd0\xb5\xd0\xba\xd1\x81\xd0\xb0\xd0\xbd\xd0\xb4\xd1\x80 "
                                "\xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2",
                                "\xd0\x90\xd0\x9b\xd0\x95\xd0\x9a\xd0\xa1\xd0\x90\xd0\x9d\xd0\x94\xd0\xa0 "
                                "\xd0\x9f\xd0\x95\xd0\xa2\xd0\xa0\xd0\x9e\xd0\x92\xd0\x90",
                                "alexander petrov", "Alexander", "b"});
    script.Run(3000, 6, 1);
    ASSERT_GT(script.rows.size(), 300u);
}

// Thousands of rows under one parent fill many runs and blocks of runs;
// removals then empty them again, down to none and up once more.
TEST(RowIndexTest, AParentOfThousandsOfRowsKeepsThePlacesWhileItGrowsAndEmpties) {
    RowScript script(20261212);
    script.Run(9000, 11, 97);
    ASSERT_GT(script.rows.size(), 5000u);
    script.Run(12000, 1, 97);
    while (!script.rows.empty()) {
        script.rows.back().indexed->Remove();
        script.rows.back().walked->Remove();
        script.rows.pop_back();
    }
    script.Run(300, 8, 1);
}

// Rows by id through growth and removals that leave probe chains to mend;
// id 0 and ids whose hashes crowd one end of the table included.
TEST(RowIndexTest, RowsByIdSurviveGrowthAndRemovals) {
    CL::CYol_CLRowIds ids;
    std::vector<std::unique_ptr<CYol_CLContactItem>> rows;
    std::vector<unsigned int> held;
    for (unsigned int i = 0; i < 3000; ++i) {
        const unsigned int id = i % 3 == 0 ? i * 65536u : i;  // 0 comes first
        rows.push_back(std::make_unique<CYol_CLContactItem>(id, ClTest::Status(0), false));
        ids.Add(id, *rows.back());
        held.push_back(id);
    }
    for (size_t i = 0; i < held.size(); i += 2)
        ids.Remove(held[i]);
    ids.Remove(123456789u);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(ids.Find(held[i]), i % 2 == 0 ? nullptr : rows[i].get()) << "id " << held[i];
    // A second row of an id replaces the first.
    CYol_CLContactItem twin(held[1], ClTest::Status(0), false);
    ids.Add(held[1], twin);
    EXPECT_EQ(ids.Find(held[1]), &twin);
}

}  // namespace
}  // namespace ViewTest
