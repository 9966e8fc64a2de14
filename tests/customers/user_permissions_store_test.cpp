/*
 * Checks how a user's permission tree is flattened into rows and rebuilt on reading. Trees are
 * written with replace or putAll and compared with the tree that get() or watch() returns, so what
 * the DAO drops shows as a difference between given and expected. Row counts confirm that dropped
 * or replaced nodes leave nothing behind.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "customer_test_support.h"

namespace user_permissions_store_test {

using namespace marvo;
using marvo::test::countRows;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

// The name and slug follow from the id, so nodes built with the same id differ only in children
// and sequence number.
PermissionNodeSnapshot node(std::optional<QString> id, std::vector<PermissionNodeSnapshot> children = {}, qint64 seq = 0) {
    PermissionNodeSnapshot n;
    n.id = id;
    n.name = id ? "name " + *id : QStringLiteral("unnamed");
    n.slug = id.value_or(QString());
    n.isActive = true;
    n.sequenceNumber = seq;
    n.children = std::move(children);
    return n;
}

PermissionSectionSnapshot section(std::optional<QString> id, std::vector<PermissionNodeSnapshot> nodes) {
    return PermissionSectionSnapshot{id, id ? "key-" + *id : QString(), 1, std::move(nodes)};
}

// The order of the members matters: dao is bound from t, so t has to be declared, and thus
// constructed, first.
struct PermissionStore : ::testing::Test {
    TempDatabase t;
    UserPermissionsDao& dao = t.db->dao<UserPermissionsDao>();
};

}  // namespace

TEST_F(PermissionStore, flatteningKeepsFirstOccurrenceInPreOrderAcrossDepthsPerSection) {
    // "dup" first appears two levels down, then again at the top of the same section with a
    // subtree of its own; "x" repeats among siblings deeper down; "shared" is in both sections.
    const UserPermissionsSnapshot given{
        {section("s1", {node("a", {node("b", {node("dup", {node("leaf")})}), node("x"), node("x", {node("lost")})}, 9),
                        node("dup", {node("lost-too")}, 1), node("shared")}),
         section("s2", {node("shared", {node("dup")})}), section("s1", {node("ignored")})},
        "user-1"};
    ASSERT_TRUE(runSync(dao.replace(given)));

    // A repeated node goes together with its subtree, so "lost" and "lost-too" vanish, as does the
    // whole second "s1". "shared" appears in both sections because ids are compared within one
    // section. "a" with sequence number 9 stays ahead of "shared" with 0: the given order counts.
    const UserPermissionsSnapshot expected{
        {section("s1", {node("a", {node("b", {node("dup", {node("leaf")})}), node("x")}, 9), node("shared")}),
         section("s2", {node("shared", {node("dup")})})},
        "user-1"};
    EXPECT_EQ(runSync(dao.get()), expected);
    // Six rows for "s1" (a, b, dup, leaf, x, shared) and two for "s2" (shared, dup).
    EXPECT_EQ(countRows(t, "permissions"), 8);
}

TEST_F(PermissionStore, nodesWithoutIdKeepNoChildrenAndOneIdlessSectionIsKept) {
    const UserPermissionsSnapshot given{
        {section(std::nullopt, {node(std::nullopt, {node("child")}), node(std::nullopt)}), section(std::nullopt, {node("z")})},
        std::nullopt};
    ASSERT_TRUE(runSync(dao.replace(given)));
    // Both nodes without an id are kept, but "child" is lost with its parent's missing id.
    // Sections behave differently: the second one without an id counts as a repeat and goes,
    // taking "z" with it.
    const UserPermissionsSnapshot expected{{section(std::nullopt, {node(std::nullopt), node(std::nullopt)})}, std::nullopt};
    EXPECT_EQ(runSync(dao.get()), expected);
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT user_id FROM user_permissions")), "");
}

TEST_F(PermissionStore, replaceLeavesOnlyTheNewUsersTree) {
    EXPECT_FALSE(runSync(dao.get()));
    EXPECT_EQ(runSync(dao.count()), 0);
    runSync(dao.replace({{section("s", {node("p")})}, "A"}));
    runSync(dao.replace({{}, "B"}));
    // A user without any sections still has an owner row, so reading gives an empty tree for "B"
    // rather than nothing, and the count is 1.
    EXPECT_EQ(runSync(dao.get()), (UserPermissionsSnapshot{{}, "B"}));
    EXPECT_EQ(countRows(t, "permissions"), 0);
    EXPECT_EQ(runSync(dao.count()), 1);
}

TEST_F(PermissionStore, putAllKeepsTheOwnerRowAndTheFirstSnapshotPerUser) {
    runSync(dao.putAll({}));
    runSync(dao.putAll({{{section("s", {node("old")})}, "A"}, {{section("s", {node("second")})}, "A"}}));
    // Unlike replace, putAll leaves other users' trees stored, hence the count of 2 below.
    runSync(dao.putAll({{{section("t", {node("new")})}, "B"}}));
    runSync(dao.putAll({{{section("s", {node("newer")})}, "A"}}));
    // The oldest owner row is A: its tree, rewritten, is what reading gives.
    EXPECT_EQ(runSync(dao.get()), (UserPermissionsSnapshot{{section("s", {node("newer")})}, "A"}));
    EXPECT_EQ(runSync(dao.count()), 2);
    runSync(dao.clear());
    EXPECT_EQ(countRows(t, "permission_sections") + countRows(t, "user_permissions"), 0);
}

TEST_F(PermissionStore, watchEmitsNothingUntilATreeIsStored) {
    auto stream = dao.watch();
    std::vector<UserPermissionsSnapshot> seen;
    auto sub = stream.listen([&](const UserPermissionsSnapshot& p) { seen.push_back(p); });
    // A round trip to the database and a pass of the event loop give a wrong early delivery the
    // chance to arrive before the list is checked.
    runSync(dao.count());
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());
    runSync(dao.replace({{section("s", {node("p")})}, "A"}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].userId, "A");
}

}  // namespace user_permissions_store_test
