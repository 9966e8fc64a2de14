/*
 * Checks how CustomerDao stores customers with their phones and cards, and how it merges lists
 * from the server into what is stored. A plain put replaces a customer whole, addBulk keeps the
 * stored confirmation time, revision and unsent local changes, and importAll writes values as they
 * are. The fixture puts a fake clock in place of the global one, so confirmation stamps can be
 * compared exactly. Direct SQL is used for column defaults, the search column and cascades.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/tables/customer_table.h"
#include "customer_test_support.h"
#include "support/fake_clock.h"

using namespace marvo;
using marvo::test::countRows;
using marvo::test::errorsLogged;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// Empty names are left unset, so customer("c3") has an id and no other value set here.
CustomerSnapshot customer(const QString& id, const QString& first = {}, const QString& last = {}) {
    CustomerSnapshot c;
    c.id = id;
    if (!first.isEmpty()) c.firstName = first;
    if (!last.isEmpty()) c.lastName = last;
    return c;
}

CustomerSnapshot fullCustomer() {
    CustomerSnapshot c = customer("c1", "Иван", "Petrov");
    c.serverConfirmedAtMs = 1700000000000;
    c.localRevision = 3;
    c.externalId = "x-1";
    c.companyId = "co";
    c.middleName = "Ильич";
    c.phoneNumbers = QStringList{"+998901112233", "+998907778899"};
    // Both members are absent, yet the record itself is present and is expected back that way, not
    // as nullopt.
    c.registeredShop = CustomerRegisteredShopRecord{std::nullopt, std::nullopt};
    c.channel = CustomerChannelRecord{"ch", "co", "Instagram"};
    c.smsNotification = false;
    c.emailNotification = true;
    c.purchaseAmount = 1250.5;
    c.debtAmount = 0;
    // Zero is a stored value here, as in debtAmount above, and must not read back as absent.
    c.deletedAt = 0;
    // The second card has no id and an absent last member, so the round trip covers both.
    c.cards = std::vector<CustomerCardRecord>{{"k1", "Gold", "GOLD-77", true}, {std::nullopt, "Bonus", "B-1", std::nullopt}};
    return c;
}

// Sorts the ids, so callers compare which customers came back and not their order. The customers
// passed in must have an id.
std::vector<QString> idsOf(const std::vector<CustomerSnapshot>& list) {
    std::vector<QString> ids;
    for (const auto& c : list) ids.push_back(*c.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct CustomerStore : ::testing::Test {
    TempDatabase t;
    CustomerDao& dao = t.db->dao<CustomerDao>();
    test::FakeClock clock{QDateTime::fromMSecsSinceEpoch(1710000000000, Qt::UTC).toLocalTime()};
    void SetUp() override { Clock::setInstance(&clock); }
    // The global clock points at a member of this fixture, so it has to be released before the
    // fixture is destroyed; otherwise later code would use a dangling pointer.
    void TearDown() override { Clock::setInstance(nullptr); }
};

}  // namespace

TEST_F(CustomerStore, rowWithOnlyIdTakesTheColumnDefaults) {
    t.exec("INSERT INTO customers (id) VALUES ('bare')");
    const auto row = runSync(t.db->read([](Sql& s) { return selectRows<CustomerTableData>(s); }));
    ASSERT_EQ(row.size(), 1u);
    // A default-built CustomerTableData with just the id set must equal the bare row, which keeps
    // the defaults in C++ and in the schema in step.
    CustomerTableData expected;
    expected.id = "bare";
    EXPECT_EQ(row.front(), expected);
    // Goes in by plain SQL, so it is the database itself that refuses a flag value of 2.
    EXPECT_THROW(t.exec("INSERT INTO customers (id, sms_notification) VALUES ('x', 2)"), DbException);
}

TEST_F(CustomerStore, writesAndReadsBackEqualKeepingAbsentAndEmptyApart) {
    const auto full = fullCustomer();
    CustomerSnapshot empty = customer("c2");
    // An empty list and an absent one are different values: c2 has lists with nothing in them, c3
    // has no lists, and each must come back as it was.
    empty.phoneNumbers = QStringList{};
    empty.cards = std::vector<CustomerCardRecord>{};
    const CustomerSnapshot absent = customer("c3");
    for (const auto& c : {full, empty, absent}) runSync(dao.put(c));

    EXPECT_EQ(runSync(dao.find("c1")), full);
    EXPECT_EQ(runSync(dao.find("c2")), empty);
    EXPECT_EQ(runSync(dao.find("c3")), absent);
    // The search text is the first name, a space and the last name in lower case; the middle name
    // is not in it. Without names only the space remains, as the next check shows.
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT search_text_lower FROM customers WHERE id = 'c1'")), "иван petrov");
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT search_text_lower FROM customers WHERE id = 'c3'")), " ");
    EXPECT_EQ(runSync(dao.count()), 3);
    EXPECT_EQ(runSync(dao.getIds()), (QSet<QString>{"c1", "c2", "c3"}));
}

TEST_F(CustomerStore, writeDropsRepeatsAndReplacesChildrenWhole) {
    CustomerSnapshot c = customer("c1");
    c.phoneNumbers = QStringList{"3", "1", "3", "2"};
    // The second k is dropped as a repeat, while cards without an id do not count as repeats of
    // each other, so four cards become three.
    c.cards = std::vector<CustomerCardRecord>{{"k", "first", {}, {}}, {"k", "second", {}, {}}, {{}, "a", {}, {}}, {{}, "b", {}, {}}};
    runSync(dao.put(c));
    auto back = runSync(dao.find("c1"));
    // Repeats go and the first occurrence keeps its place: 3, 1, 3, 2 becomes 3, 1, 2.
    EXPECT_EQ(back->phoneNumbers, (QStringList{"3", "1", "2"}));
    ASSERT_EQ(back->cards->size(), 3u);
    EXPECT_EQ((*back->cards)[0].name, "first");

    c.phoneNumbers = QStringList{"2"};
    // An absent card list in a put does not mean keep the old cards: the stored ones are removed.
    c.cards.reset();
    runSync(dao.put(c));
    back = runSync(dao.find("c1"));
    EXPECT_EQ(back->phoneNumbers, QStringList{"2"});
    EXPECT_FALSE(back->cards.has_value());
    EXPECT_EQ(countRows(t, "customer_cards"), 0);

    // An empty id and a missing one are both passed over without an error, so the count stays at
    // 1.
    runSync(dao.put(customer("")));
    runSync(dao.put(CustomerSnapshot{}));
    EXPECT_EQ(runSync(dao.count()), 1);
}

TEST_F(CustomerStore, getAnswersNoneForEmptyOrUnknownIds) {
    EXPECT_FALSE(runSync(dao.get(std::nullopt)));
    EXPECT_FALSE(runSync(dao.get(QString())));
    EXPECT_FALSE(runSync(dao.get(QStringLiteral("nobody"))));
    runSync(dao.put(customer("a")));
    runSync(dao.put(customer("b")));
    // Repeated, empty and unknown ids add nothing to the result.
    EXPECT_EQ(idsOf(runSync(dao.getAll({"a", "", "a", "b", "zz"}))), (std::vector<QString>{"a", "b"}));
    EXPECT_TRUE(runSync(dao.getAll({})).empty());
}

TEST_F(CustomerStore, deletingACustomerRemovesItsChildren) {
    auto c = fullCustomer();
    runSync(dao.put(c));
    runSync(dao.put(customer("keep")));
    // An empty list must delete nobody; the customer keep, still present at the end, shows that it
    // did not empty the table.
    runSync(dao.deleteByIds({}));
    runSync(dao.deleteById("c1"));
    EXPECT_EQ(countRows(t, "customer_phone_numbers"), 0);
    EXPECT_EQ(countRows(t, "customer_cards"), 0);
    EXPECT_EQ(runSync(dao.getIds()), QSet<QString>{"keep"});
}

TEST_F(CustomerStore, clearExceptKeepsTheListedCustomersAndEmptySetClearsAll) {
    for (const auto& id : {"a", "b", "c"}) runSync(dao.put(customer(id)));
    runSync(dao.clearExcept({"b"}));
    EXPECT_EQ(runSync(dao.getIds()), QSet<QString>{"b"});
    // Here an empty set means that nobody is kept, so everything goes, unlike deleteByIds with an
    // empty list.
    runSync(dao.clearExcept({}));
    EXPECT_EQ(runSync(dao.count()), 0);
}

TEST_F(CustomerStore, serverMergeStampsConfirmationAndKeepsStoredRevisionAndTime) {
    CustomerSnapshot confirmed = customer("old", "Stored");
    confirmed.serverConfirmedAtMs = 111;
    confirmed.localRevision = 4;
    runSync(dao.put(confirmed));

    CustomerSnapshot again = customer("old", "Server");
    // An incoming time for a customer that already has one; the merge is expected to ignore it.
    again.serverConfirmedAtMs = 999;
    CustomerSnapshot fresh = customer("new", "Fresh");
    CustomerSnapshot duplicate = customer("new", "Second");
    ASSERT_TRUE(runSync(dao.addBulk({again, fresh, duplicate})));

    const auto old = runSync(dao.find("old"));
    EXPECT_EQ(old->firstName, "Server");
    // The server's name is taken, but the stored time 111 wins over the incoming 999, and revision
    // 4 is not reset to the incoming one.
    EXPECT_EQ(old->serverConfirmedAtMs, 111);
    EXPECT_EQ(old->localRevision, 4);
    const auto added = runSync(dao.find("new"));
    EXPECT_EQ(added->firstName, "Fresh");
    // A new customer without a time is stamped from the clock. Of the two entries with the id new,
    // the first is the one stored.
    EXPECT_EQ(added->serverConfirmedAtMs, clock.nowMs());
    EXPECT_EQ(added->localRevision, 0);
}

TEST_F(CustomerStore, serverMergeKeepsUnsentLocalChangesButFollowsServerCards) {
    CustomerSnapshot local = customer("p", "Local", "Name");
    local.phoneNumbers = QStringList{"+1"};
    local.cards = std::vector<CustomerCardRecord>{{"old", {}, {}, {}}};
    runSync(dao.put(local));
    runSync(dao.put(customer("q", "Q")));

    QSet<QString> askedFor;
    // The merge asks this hook which of the given ids have unsent local changes; here it names p
    // and not q. It stays set for the second addBulk below and writes to askedFor, so that
    // variable has to outlive both calls.
    dao.setPendingMutationsAmong([&askedFor](Sql&, const QSet<QString>& ids) {
        askedFor = ids;
        return QSet<QString>{"p"};
    });
    CustomerSnapshot server = customer("p", "Server");
    server.phoneNumbers = QStringList{"+2"};
    server.cards = std::vector<CustomerCardRecord>{{"issued", "Gold", "G1", true}};
    CustomerSnapshot serverQ = customer("q", "Server Q");
    ASSERT_TRUE(runSync(dao.addBulk({server, serverQ, customer("brand-new")})));
    // Only stored customers can carry unsent changes.
    EXPECT_EQ(askedFor, (QSet<QString>{"p", "q"}));

    const auto p = runSync(dao.find("p"));
    // For p the local name and phones stay, while the cards come from the server and replace the
    // local one. It had no confirmation time before, so it also gets the clock's.
    EXPECT_EQ(p->firstName, "Local");
    EXPECT_EQ(p->phoneNumbers, QStringList{"+1"});
    EXPECT_EQ(p->cards, server.cards);
    EXPECT_EQ(p->serverConfirmedAtMs, clock.nowMs());
    EXPECT_EQ(runSync(dao.find("q"))->firstName, "Server Q");

    // An absent server card list keeps the stored cards of a pending customer.
    CustomerSnapshot noCards = customer("p", "Server");
    ASSERT_TRUE(runSync(dao.addBulk({noCards})));
    EXPECT_EQ(runSync(dao.find("p"))->cards, server.cards);
}

TEST_F(CustomerStore, failingMergeLeavesEverythingAsItWas) {
    runSync(dao.put(customer("a", "Before")));
    // Makes the merge fail at the point where it asks for unsent changes. The error becomes false
    // and one log entry, and neither the new name of a nor the customer b is stored.
    dao.setPendingMutationsAmong([](Sql&, const QSet<QString>&) -> QSet<QString> { throw DbException("queue read failed"); });
    const int before = errorsLogged("add customer error");
    EXPECT_FALSE(runSync(dao.addBulk({customer("a", "After"), customer("b")})));
    EXPECT_EQ(errorsLogged("add customer error"), before + 1);
    EXPECT_EQ(runSync(dao.find("a"))->firstName, "Before");
    EXPECT_EQ(runSync(dao.count()), 1);
}

TEST_F(CustomerStore, importWritesUnchangedAndEmptyImportIsTrue) {
    EXPECT_TRUE(runSync(dao.importAll({})));
    auto c = fullCustomer();
    // An import adds no stamp: the missing confirmation time is expected back as missing, where
    // addBulk would fill it in from the clock.
    c.serverConfirmedAtMs.reset();
    EXPECT_TRUE(runSync(dao.importAll({c})));
    EXPECT_EQ(runSync(dao.find("c1")), c);
}

TEST_F(CustomerStore, confirmationStampOnlyFillsAnEmptyColumn) {
    auto unconfirmed = customer("u");
    auto confirmed = customer("c");
    confirmed.serverConfirmedAtMs = 5;
    runSync(dao.put(unconfirmed));
    runSync(dao.put(confirmed));
    // The static form works on the Sql of the caller's write, so both stamps belong to one
    // transaction. The customer u has no time and gets 77; c keeps its 5.
    runSync(t.db->write({"customers"}, [](Sql& s) {
        CustomerDao::stampServerConfirmation(s, "u", 77);
        CustomerDao::stampServerConfirmation(s, "c", 77);
    }));
    EXPECT_EQ(runSync(dao.find("u"))->serverConfirmedAtMs, 77);
    EXPECT_EQ(runSync(dao.find("c"))->serverConfirmedAtMs, 5);
}

TEST_F(CustomerStore, deletingTheCustomerRowCascadesToPhonesAndCards) {
    runSync(dao.put(fullCustomer()));
    // Goes around the DAO, so the child rows can disappear only through the database's own
    // cascade, which the test of deleteById cannot show by itself.
    t.exec("DELETE FROM customers");
    EXPECT_EQ(countRows(t, "customer_phone_numbers"), 0);
    EXPECT_EQ(countRows(t, "customer_cards"), 0);
}
