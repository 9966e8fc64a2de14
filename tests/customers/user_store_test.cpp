/*
 * Checks the user DAO: single and bulk writes, replacing the whole list, updating through a
 * callback, the two watches and the child tables for shops and roles. Tests write snapshots and
 * compare them with what is read back or delivered, turning to raw SQL for triggers, row counts
 * and the schema's own rules. The recurring rules are that order is kept, the first of repeated
 * ids wins and a failed write leaves the earlier data.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/user_dao.h"
#include "customer_test_support.h"

using namespace marvo;
using marvo::test::countRows;
using marvo::test::errorsLogged;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

// An empty name leaves firstName unset, so the rewrite tests can tell an unset column from a
// stored one.
UserSnapshot user(const QString& id, const QString& name = {}) {
    UserSnapshot u;
    u.id = id;
    if (!name.isEmpty()) u.firstName = name;
    return u;
}

// Values such as false and 0 are set on purpose: a round trip that confused them with unset fields
// would fail. The last shop has a detail but no id.
UserSnapshot fullUser() {
    UserSnapshot u = user("u1", "Алишер");
    u.externalId = 42;
    u.companyId = "co";
    u.canLoginFromMobileApp = true;
    u.isActive = false;
    u.currentShopId = "s1";
    u.currentCashboxId = "cb";
    u.deletedAt = 0;
    u.shops = {{"s1", UserShopDetailSnapshot{"Main"}}, {"s2", std::nullopt}, {std::nullopt, UserShopDetailSnapshot{"x"}}};
    u.roles = {{"r1", UserRoleDetailSnapshot{"Cashier"}}};
    return u;
}

// Dereferences each id, so it is only for users that have one.
std::vector<QString> idsOf(const std::vector<UserSnapshot>& users) {
    std::vector<QString> ids;
    for (const auto& u : users) ids.push_back(*u.id);
    return ids;
}

struct UserStore : ::testing::Test {
    TempDatabase t;
    UserDao& dao = t.db->dao<UserDao>();
};

}  // namespace

TEST_F(UserStore, roundTripDropsRepeatedShopIdsAndKeepsOrder) {
    auto u = fullUser();
    auto withRepeat = u;
    // The repeat goes in at index 2, before the shop without an id. Reading must give u again, so
    // "A2" neither stays nor overwrites "Main".
    withRepeat.shops.insert(withRepeat.shops.begin() + 2, UserShopSnapshot{"s1", UserShopDetailSnapshot{"A2"}});
    ASSERT_TRUE(runSync(dao.put(withRepeat)));
    EXPECT_EQ(runSync(dao.find("u1")), u);
    EXPECT_FALSE(runSync(dao.find("")));
    EXPECT_FALSE(runSync(dao.find("nobody")));
    EXPECT_TRUE(runSync(dao.put(user(""))));
    // The put before this reports success, yet the count stays 1: that user was not stored.
    EXPECT_EQ(runSync(dao.count()), 1);
}

TEST_F(UserStore, rewriteOverwritesEveryColumnAndKeepsThePlace) {
    runSync(dao.putAll({fullUser(), user("u2"), user("u2", "second copy ignored")}));
    auto lean = user("u1", "New");
    ASSERT_TRUE(runSync(dao.put(lean)));
    const auto all = runSync(dao.getAll());
    EXPECT_EQ(idsOf(all), (std::vector<QString>{"u1", "u2"}));
    // Columns that the new snapshot leaves unset are cleared, not merged with the old ones, and
    // the two lists are emptied too.
    EXPECT_EQ(all[0], lean);
    EXPECT_FALSE(all[1].firstName);
    EXPECT_EQ(countRows(t, "user_shops"), 0);
}

TEST_F(UserStore, replaceAllKeepsTheSignedInUsersStoredRecordInPlace) {
    runSync(dao.put(fullUser()));
    // The second argument names the user whose stored record is kept. The incoming "u1" only
    // decides the position, third here; its name "server" is ignored in favour of the stored
    // record.
    ASSERT_TRUE(runSync(dao.replaceAll({user("a"), user("b"), user("u1", "server"), user("c")}, "u1")));
    const auto all = runSync(dao.getAll());
    EXPECT_EQ(idsOf(all), (std::vector<QString>{"a", "b", "u1", "c"}));
    EXPECT_EQ(all[2], fullUser());

    // If the list does not contain the kept user, the record is not lost but follows the incoming
    // ones.
    ASSERT_TRUE(runSync(dao.replaceAll({user("x")}, "u1")));
    EXPECT_EQ(idsOf(runSync(dao.getAll())), (std::vector<QString>{"x", "u1"}));
    // With no stored user matching, "u1" goes as well, and the repeated "y" is stored once.
    ASSERT_TRUE(runSync(dao.replaceAll({user("y"), user("y")}, "")));
    EXPECT_EQ(idsOf(runSync(dao.getAll())), std::vector<QString>{"y"});
}

TEST_F(UserStore, failedReplaceAllKeepsThePreviousList) {
    runSync(dao.put(fullUser()));
    t.exec("CREATE TRIGGER no_roles BEFORE INSERT ON user_roles BEGIN SELECT RAISE(ABORT, 'x'); END");
    const int before = errorsLogged("replace users error");
    // Copied from the full user because it needs a role: the trigger fires on role inserts only.
    auto incoming = fullUser();
    incoming.id = "other";
    EXPECT_FALSE(runSync(dao.replaceAll({incoming}, "")));
    EXPECT_EQ(errorsLogged("replace users error"), before + 1);
    EXPECT_EQ(runSync(dao.find("u1")), fullUser());
}

TEST_F(UserStore, updateUserMustKeepTheId) {
    runSync(dao.put(fullUser()));
    EXPECT_FALSE(runSync(dao.updateUser("nobody", [](const UserSnapshot& u) { return u; })));
    // Taken after the update of an unknown user, so the difference below counts only the refused
    // change of id.
    const int before = errorsLogged("update user error");
    EXPECT_FALSE(runSync(dao.updateUser("u1", [](const UserSnapshot& u) {
        auto c = u;
        c.id = "stolen";
        return c;
    })));
    EXPECT_EQ(errorsLogged("update user error"), before + 1);
    EXPECT_FALSE(runSync(dao.find("stolen")));

    // With the id left alone the callback's result is stored: the shop changes, the roles are
    // emptied, and the untouched shops stay.
    EXPECT_TRUE(runSync(dao.updateUser("u1", [](const UserSnapshot& u) {
        auto c = u;
        c.currentShopId = "s2";
        c.roles.clear();
        return c;
    })));
    const auto changed = runSync(dao.find("u1"));
    EXPECT_EQ(changed->currentShopId, "s2");
    EXPECT_TRUE(changed->roles.empty());
    EXPECT_EQ(changed->shops, fullUser().shops);
}

TEST_F(UserStore, watchDeliversTheUserOnceStoredAndThenOnlyRealChanges) {
    auto stream = dao.watch("u1");
    std::vector<UserSnapshot> seen;
    auto sub = stream.listen([&](const UserSnapshot& u) { seen.push_back(u); });
    // Another user's write must not reach this stream, so the first delivery is the full "u1".
    runSync(dao.put(user("other")));
    runSync(dao.put(fullUser()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runSync(dao.put(fullUser()));  // unchanged
    auto moved = fullUser();
    moved.currentCashboxId = "cb2";
    runSync(dao.put(moved));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // Lets a late extra delivery arrive before the count is checked. Had the unchanged write been
    // delivered, it would also have taken the place of the moved user in seen[1].
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], moved);
}

TEST_F(UserStore, watchAllDeliversAfterEveryChangeAndClearEmpties) {
    auto stream = dao.watchAll();
    std::vector<std::vector<UserSnapshot>> seen;
    auto sub = stream.listen([&](const std::vector<UserSnapshot>& all) { seen.push_back(all); });
    // Unlike watch for one user, watchAll delivers at once, starting with the empty list.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen[0].empty());
    runSync(dao.put(fullUser()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    runSync(dao.clear());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_TRUE(seen[2].empty());
    EXPECT_EQ(countRows(t, "user_shops") + countRows(t, "user_roles"), 0);
}

TEST_F(UserStore, childRowsNeedAStoredUserAndCascadeWithIt) {
    // The foreign key refuses a shop row whose user does not exist.
    EXPECT_THROW(t.exec("INSERT INTO user_shops (user_id, shop_id) VALUES ('ghost', 's')"), DbException);
    runSync(dao.put(fullUser()));
    // Deleted with raw SQL, past the DAO, so the child rows can only go through the schema's
    // cascade.
    t.exec("DELETE FROM users");
    EXPECT_EQ(countRows(t, "user_shops"), 0);
    EXPECT_EQ(countRows(t, "user_roles"), 0);
}
