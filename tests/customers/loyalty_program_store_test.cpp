/*
 * Checks how the loyalty programme DAO stores, replaces, updates and streams a programme with its
 * levels. Each test opens its own temporary database, writes through the DAO and then compares
 * what watch() delivers, or raw row counts, with the snapshot it expects. Writes are run to
 * completion with runSync, while stream deliveries are awaited with waitUntil before they are
 * inspected.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "customer_test_support.h"

using namespace marvo;
using marvo::test::countRows;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

// Two calls with equal arguments give equal snapshots, so a test can rebuild its expected value
// instead of keeping the one it stored.
LoyaltyProgramSnapshot program(std::optional<QString> id, std::vector<LoyaltyProgramLevelSnapshot> levels = {}) {
    LoyaltyProgramSnapshot p;
    p.id = std::move(id);
    p.companyId = "co";
    p.loyaltyProgramType = "cashback";
    p.isAddedByOneTimePurchase = false;
    p.cashbackPaymentPercent = 2.5;
    p.loyaltyProgramLevels = std::move(levels);
    return p;
}

// Reads through watch(), taking what has been emitted when the wait ends. The outer optional tells
// whether anything was emitted, the inner one whether a programme is stored. If either is empty a
// default snapshot comes back, so the caller's comparison fails instead of dereferencing nothing.
LoyaltyProgramSnapshot latest(TempDatabase& t) {
    auto stream = t.db->dao<LoyaltyProgramDao>().watch();
    std::optional<std::optional<LoyaltyProgramSnapshot>> got;
    auto sub = stream.listen([&](const std::optional<LoyaltyProgramSnapshot>& p) { got = p; });
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
    return got && *got ? **got : LoyaltyProgramSnapshot{};
}

}  // namespace

TEST(LoyaltyProgramStore, replaceStoresLevelsInGivenOrderAndDropsRepeatedIds) {
    TempDatabase t;
    auto& dao = t.db->dao<LoyaltyProgramDao>();
    const std::vector<LoyaltyProgramLevelSnapshot> levels{
        {"l3", "Gold", 1000, 5, 3}, {"l1", "Base", 0, 1, 1}, {"l3", "Dup", 1, 1, 9},
        {std::nullopt, "a", {}, {}, 2}, {std::nullopt, "b", {}, {}, 2}};
    ASSERT_TRUE(runSync(dao.replace(program("p1", levels))));
    auto expected = program("p1", levels);
    // Index 2 is the second "l3": the first copy, "Gold", wins. The two levels without an id are
    // not repeats of each other, so four remain, in the given order although their last values run
    // 3, 1, 2, 2.
    expected.loyaltyProgramLevels.erase(expected.loyaltyProgramLevels.begin() + 2);
    EXPECT_EQ(latest(t), expected);

    ASSERT_TRUE(runSync(dao.replace(program("p2"))));
    EXPECT_EQ(latest(t), program("p2"));
    EXPECT_EQ(countRows(t, "loyalty_programs"), 1);
    EXPECT_EQ(countRows(t, "loyalty_program_levels"), 0);
}

TEST(LoyaltyProgramStore, programWithoutIdIsStoredUnderEmptyText) {
    TempDatabase t;
    ASSERT_TRUE(runSync(t.db->dao<LoyaltyProgramDao>().replace(program(std::nullopt, {{"l", {}, {}, {}, {}}}))));
    // std::get throws if the column is NULL, so the level row must hold text here, while the read
    // below still gives back a programme without an id.
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT program_id FROM loyalty_program_levels")), "");
    EXPECT_EQ(latest(t), program(std::nullopt, {{"l", {}, {}, {}, {}}}));
}

TEST(LoyaltyProgramStore, firstStoredProgramStaysShownWhenUpdated) {
    TempDatabase t;
    auto& dao = t.db->dao<LoyaltyProgramDao>();
    runSync(dao.putAll({program("a"), program("b"), program("a", {{"ignored", {}, {}, {}, {}}})}));
    auto changed = program("a");
    // An unset value must overwrite the stored 2.5, not leave it standing.
    changed.cashbackPaymentPercent = std::nullopt;
    runSync(dao.putAll({changed}));
    EXPECT_EQ(latest(t), changed);
    // Three entries plus one update make two rows, since "a" is updated in place and "b" stays.
    EXPECT_EQ(countRows(t, "loyalty_programs"), 2);
}

TEST(LoyaltyProgramStore, watchEmitsTheClearedStateThenTheNextProgramme) {
    TempDatabase t;
    auto& dao = t.db->dao<LoyaltyProgramDao>();
    runSync(dao.replace(program("p")));
    auto stream = dao.watch();
    std::vector<std::optional<LoyaltyProgramSnapshot>> seen;
    auto sub = stream.listen([&](const std::optional<LoyaltyProgramSnapshot>& p) { seen.push_back(p); });
    // Waiting after each step ties the index to the state: seen[0] is "p", seen[1] the cleared
    // store, seen[2] "q".
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runSync(dao.clear());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_FALSE(seen[1].has_value());  // listeners stop applying a programme that is gone
    runSync(dao.replace(program("q")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], program("q"));
}

TEST(LoyaltyProgramStore, failedReplaceKeepsThePreviousProgramme) {
    TempDatabase t;
    auto& dao = t.db->dao<LoyaltyProgramDao>();
    runSync(dao.replace(program("p")));
    // The trigger fires on a level insert only, so the replacement "q" needs a level to fail. "p"
    // must then still be readable, which shows that the whole replace is undone.
    t.exec("CREATE TRIGGER no_levels BEFORE INSERT ON loyalty_program_levels BEGIN SELECT RAISE(ABORT, 'x'); END");
    // Compared as a difference, so earlier entries with the same message do not count.
    const int before = test::errorsLogged("replace loyaltyProgram error");
    EXPECT_FALSE(runSync(dao.replace(program("q", {{"l", {}, {}, {}, {}}}))));
    EXPECT_EQ(test::errorsLogged("replace loyaltyProgram error"), before + 1);
    EXPECT_EQ(latest(t), program("p"));
}
