/*
 * Checks ClientDebtDao against a database that the fixture opens for each test: whole writes,
 * reads at two depths, bulk and delta writes, changes of id and customer, and deletion. The
 * builders make the snapshots. fullDebt holds repeats on purpose, and fullDebtAsStored is the same
 * debt after the store has dropped them, so many tests write the first and compare with the
 * second. DAO tasks are run through runSync, while direct SQL looks at columns and child tables
 * that a snapshot does not show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/database_sqlite/daos/client_debt_dao.h"
#include "customer_test_support.h"
#include "orders/order_test_support.h"

using namespace marvo;
using marvo::test::countRows;
using marvo::test::errorsLogged;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

// An empty createdAt leaves the field unset, so a read-back comparison expects no time at all and
// not an empty string. Passing nullopt as the id makes a transaction without an id.
ClientDebtTransactionRecord transaction(std::optional<QString> id, const QString& createdAt = {}) {
    ClientDebtTransactionRecord t;
    t.id = std::move(id);
    if (!createdAt.isEmpty()) t.createdAt = createdAt;
    return t;
}

ClientDebtSnapshot debt(const QString& id, const QString& company = "co") {
    ClientDebtSnapshot d;
    d.id = id;
    d.companyId = company;
    return d;
}

// Holds the repeats that the store has to resolve: payment id p2 twice, phone +5 twice, payment pa
// twice with different amounts, and two transactions without an id. A change here has to be
// matched in fullDebtAsStored, which edits the lists by position.
ClientDebtSnapshot fullDebt() {
    ClientDebtSnapshot d = debt("d1");
    d.orderId = "o1";
    d.orderNumber = "ЗАК-7";
    d.amount = 100;
    d.paidAmount = 0;
    d.createdAt = "2024-03-01T10:00:00Z";
    d.status = "unpaid";
    d.customer = ClientDebtCustomerRecord{"cu", "ПЕТРОВ Иван", "Иван", ""};
    d.shop = ClientDebtShopRecord{"s1", "Main Shop"};
    d.createdBy = ClientDebtCreatedByRecord{"u1", "Cashier", {}, {}};
    d.payments = {"p2", "p1", "p2"};
    d.contactPhones = {"+1"};
    auto t = transaction("t1", "2024-03-02 10:00:00");
    // Differs from d1, the debt that holds this transaction, so a read that filled the field from
    // the parent would fail the comparison.
    t.debtId = "other-debt";
    t.customer = ClientDebtTransactionCustomerRecord{"cu", {}, "person", {}, {}, {"+5", "+5", "+6"}};
    t.payments = {{"pa", 40, ClientDebtPaymentTypeRecord{"cash", "Cash", "pt"}},
                  {"pa", 99, std::nullopt},
                  {std::nullopt, 1, std::nullopt},
                  {std::nullopt, 2, std::nullopt}};
    // Comes before the other transaction without an id and has an amount, so the comparison also
    // shows that the earlier of the two is the one kept.
    auto bare = transaction(std::nullopt);
    bare.amount = 5;
    d.transactions = {t, bare, transaction(std::nullopt)};
    return d;
}

// What the store gives back for fullDebt: repeats and second id-less transactions dropped.
ClientDebtSnapshot fullDebtAsStored() {
    auto d = fullDebt();
    d.payments = {"p2", "p1"};
    // The list is t, bare and an empty transaction; the last is the second one without an id.
    d.transactions.pop_back();
    d.transactions[0].customer->phoneNumbers = {"+5", "+6"};
    // Index 1 is pa with amount 99. The first pa, with 40, stays, and so do both payments without
    // an id: unlike transactions, they do not count as repeats of each other.
    d.transactions[0].payments.erase(d.transactions[0].payments.begin() + 1);
    return d;
}

struct DebtStore : ::testing::Test {
    // Must stay above dao: members are initialised in declaration order, and the reference is
    // taken from this database.
    TempDatabase t;
    ClientDebtDao& dao = t.db->dao<ClientDebtDao>();
};

}  // namespace

TEST_F(DebtStore, writesTheAggregateAndReadsItBackAtBothDepths) {
    runSync(dao.put(fullDebt()));
    const auto expected = fullDebtAsStored();
    EXPECT_EQ(runSync(dao.find("d1")), expected);
    // SQLite's built-in lower() folds only ASCII letters, so the Cyrillic values show that these
    // columns are filled with Unicode folding.
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT customer_name_lower FROM client_debts")), "петров иван");
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT order_number_lower FROM client_debts")), "зак-7");

    // getWithRepayments returns transactions with their payments, but leaves payment ids, contact
    // phones and the phones of a transaction's customer empty.
    auto shallow = expected;
    shallow.payments.clear();
    shallow.contactPhones.clear();
    shallow.transactions[0].customer->phoneNumbers.clear();
    EXPECT_EQ(runSync(dao.getWithRepayments({"d1"})), std::vector<ClientDebtSnapshot>{shallow});
}

// A record that is present but has nothing set is not told apart from a missing one after storing,
// so it reads back as nullopt.
TEST_F(DebtStore, emptyRecordsReadBackAbsentAndListsStayEmpty) {
    auto d = debt("d");
    d.customer = ClientDebtCustomerRecord{};
    d.shop = ClientDebtShopRecord{};
    auto tr = transaction("t");
    tr.customer = ClientDebtTransactionCustomerRecord{};
    tr.payments = {{"p", std::nullopt, ClientDebtPaymentTypeRecord{}}};
    d.transactions = {tr};
    runSync(dao.put(d));
    const auto back = runSync(dao.find("d"));
    EXPECT_FALSE(back->customer);
    EXPECT_FALSE(back->shop);
    EXPECT_FALSE(back->transactions[0].customer);
    EXPECT_FALSE(back->transactions[0].payments[0].paymentType);
    EXPECT_TRUE(back->payments.empty());
}

TEST_F(DebtStore, aWriteReplacesTheAggregateWhole) {
    runSync(dao.put(fullDebt()));
    auto lean = debt("d1");
    lean.amount = 1;
    runSync(dao.put(lean));
    EXPECT_EQ(runSync(dao.find("d1")), lean);
    // find could miss rows whose parent is gone, such as payments of a deleted transaction.
    // Counting the child tables shows that the lean write left none behind.
    for (const auto* table : {"client_debt_payment_ids", "client_debt_contact_phones", "client_debt_transactions",
                              "client_debt_transaction_payments", "client_debt_transaction_customer_phones"})
        EXPECT_EQ(countRows(t, table), 0) << table;
}

TEST_F(DebtStore, bulkKeepsTheFirstOfAnIdAndSkipsDebtsWithoutOne) {
    EXPECT_TRUE(runSync(dao.addBulk({})));
    auto first = debt("d");
    first.comment = "first";
    auto second = debt("d");
    second.comment = "second";
    ClientDebtSnapshot noId;
    noId.companyId = "co";
    // Two debts share the id d and the first wins. The debt with no id and the one with an empty
    // id are passed over, and the call still answers true.
    EXPECT_TRUE(runSync(dao.addBulk({first, second, noId, debt("")})));
    EXPECT_EQ(runSync(dao.find("d"))->comment, "first");
    EXPECT_EQ(runSync(dao.getIds()), QSet<QString>{"d"});
}

TEST_F(DebtStore, readsDropEmptyAndRepeatedIdsAndKeepFirstOccurrenceOrder) {
    for (const auto* id : {"a", "b"}) runSync(dao.put(debt(id)));
    // The result follows the request and not the order of writing: b, empty, a, b, missing gives b
    // and then a, although a was stored first.
    const auto list = runSync(dao.getAll({"b", "", "a", "b", "missing"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "b");
    EXPECT_EQ(list[1].id, "a");
    EXPECT_FALSE(runSync(dao.find("")));
}

TEST_F(DebtStore, deltaPageDeletesFirstThenWrites) {
    runSync(dao.put(debt("gone")));
    runSync(dao.put(debt("back")));
    // The id back is both deleted and written in one page. It survives because the deletions run
    // first; the other order would leave only new. The empty and the repeated id to delete change
    // nothing.
    EXPECT_TRUE(runSync(dao.applyDeltaPage({debt("back"), debt("new")}, {"gone", "back", "", "gone"})));
    EXPECT_EQ(runSync(dao.getIds()), (QSet<QString>{"back", "new"}));
}

TEST_F(DebtStore, failingPageLogsAndStoresNothing) {
    auto bad = debt("bad");
    bad.transactions = {transaction("t")};
    // Without this table the page cannot be written. The debt ok comes first and is valid by
    // itself, so an empty client_debts afterwards shows that the page is stored whole or not at
    // all.
    t.exec("DROP TABLE client_debt_transaction_customer_phones");
    // Taken before the call as a baseline, so errors with the same text logged earlier do not
    // count.
    const int before = errorsLogged("apply client debts page error");
    EXPECT_FALSE(runSync(dao.applyDeltaPage({debt("ok"), bad}, {})));
    EXPECT_EQ(errorsLogged("apply client debts page error"), before + 1);
    EXPECT_EQ(countRows(t, "client_debts"), 0);
}

TEST_F(DebtStore, changeIdMovesTheDebtAndItsTransactionsKeepTheirOwnDebtId) {
    runSync(dao.put(fullDebt()));
    const ClientDebtCustomerRecord newCustomer{"server-cu", "Server", {}, {}};
    EXPECT_TRUE(runSync(dao.changeId("d1", "d2", newCustomer)));
    EXPECT_FALSE(runSync(dao.find("d1")));
    auto expected = fullDebtAsStored();
    expected.id = "d2";
    expected.customer = newCustomer;
    EXPECT_EQ(runSync(dao.find("d2")), expected);
    EXPECT_EQ(runSync(dao.find("d2"))->transactions[0].debtId, "other-debt");

    // Source and target may be the same id; then only the customer changes, and nullopt clears it.
    EXPECT_TRUE(runSync(dao.changeId("d2", "d2", std::nullopt)));
    EXPECT_FALSE(runSync(dao.find("d2"))->customer);
    // A debt that is not stored and an empty id answer false, whereas a target id held by another
    // debt throws.
    EXPECT_FALSE(runSync(dao.changeId("missing", "x", std::nullopt)));
    EXPECT_FALSE(runSync(dao.changeId("", "x", std::nullopt)));
}

TEST_F(DebtStore, changeIdOntoAnotherStoredDebtIsRefusedAndChangesNothing) {
    runSync(dao.put(fullDebt()));
    auto other = debt("taken");
    // Gives the target a child row, so a refusal that came too late, after its rows had been
    // replaced, would show in the comparison.
    other.transactions = {transaction("keep-me")};
    runSync(dao.put(other));
    EXPECT_THROW(runSync(dao.changeId("d1", "taken", std::nullopt)), DbException);
    EXPECT_EQ(runSync(dao.find("taken")), other);
    EXPECT_EQ(runSync(dao.find("d1")), fullDebtAsStored());
}

TEST_F(DebtStore, reassignCustomerRewritesOnlyTheDebtorColumns) {
    runSync(dao.put(fullDebt()));
    auto untouched = debt("d9");
    untouched.customer = ClientDebtCustomerRecord{"someone-else", "X", {}, {}};
    runSync(dao.put(untouched));
    // Finds debts by their customer's id and replaces that customer whole, so the absent third
    // member does not keep the old value. The transaction inside d1 also names cu, yet the
    // expected value leaves it alone.
    runSync(dao.reassignCustomer("cu", ClientDebtCustomerRecord{"srv", "НОВЫЙ", std::nullopt, "Last"}));
    auto expected = fullDebtAsStored();
    expected.customer = ClientDebtCustomerRecord{"srv", "НОВЫЙ", std::nullopt, "Last"};
    EXPECT_EQ(runSync(dao.find("d1")), expected);
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT customer_name_lower FROM client_debts WHERE id = 'd1'")), "новый");
    EXPECT_EQ(runSync(dao.find("d9")), untouched);
}

TEST_F(DebtStore, deletesByIdsAndByOrderAndClears) {
    runSync(dao.put(fullDebt()));
    auto second = debt("d2");
    second.orderId = "o1";
    runSync(dao.put(second));
    runSync(dao.put(debt("d3")));
    EXPECT_TRUE(runSync(dao.deleteByOrderId("none")).isEmpty());
    auto deleted = runSync(dao.deleteByOrderId("o1"));
    // The order of the returned ids is not part of the expectation, so they are sorted before the
    // comparison.
    deleted.sort();
    EXPECT_EQ(deleted, (QStringList{"d1", "d2"}));
    EXPECT_EQ(countRows(t, "client_debt_transactions"), 0);
    runSync(dao.deleteByIds({"", "d3"}));
    EXPECT_EQ(countRows(t, "client_debts"), 0);
    // Written again so that clear has child rows to remove as well as the debt.
    runSync(dao.put(fullDebt()));
    runSync(dao.clear());
    EXPECT_EQ(countRows(t, "client_debt_payment_ids"), 0);
    EXPECT_EQ(countRows(t, "client_debts"), 0);
}

TEST_F(DebtStore, countIsPerCompany) {
    runSync(dao.put(debt("a", "co")));
    runSync(dao.put(debt("b", "other")));
    // count looks at one company, while getIds covers both, so the same two rows give 1 here and 2
    // below.
    EXPECT_EQ(runSync(dao.count("co")), 1);
    EXPECT_EQ(runSync(dao.getIds()).size(), 2);
}

TEST_F(DebtStore, deletingTheDebtRowCascadesToEveryChildTable) {
    runSync(dao.put(fullDebt()));
    // The refused insert proves that foreign keys are enforced on this connection. SQLite leaves
    // them off by default, and the cascade checked below depends on them.
    EXPECT_THROW(t.exec("INSERT INTO client_debt_payment_ids (debt_id, payment_id) VALUES ('ghost', 'p')"), DbException);
    t.exec("DELETE FROM client_debts");
    for (const auto* table : {"client_debt_payment_ids", "client_debt_contact_phones", "client_debt_transactions",
                              "client_debt_transaction_payments", "client_debt_transaction_customer_phones"})
        EXPECT_EQ(countRows(t, table), 0) << table;
}

// A sale that leaves a debt writes the order and the debt in its own one transaction: a failure
// after both leaves neither, and the debt store's forms join the order's transaction.
TEST_F(DebtStore, aSaleWritesItsOrderAndDebtInOneTransaction) {
    QStringList tables = OrderDao::allTables();
    tables << ClientDebtDao::tables();
    // Builds the body of the write. The throw comes after both putAll calls, when the rows of both
    // stores are already written, so only a rollback can bring the counts back to zero.
    const auto sale = [](bool failAtTheEnd) {
        return [failAtTheEnd](Sql& sql) {
            OrderDao::putAll(sql, {marvo::test::fullOrder("o1")});
            ClientDebtDao::putAll(sql, {fullDebt()});
            if (failAtTheEnd) throw std::runtime_error("the receipt could not be stored");
        };
    };

    // The exception reaches the caller with its own type; it is not turned into false as in a
    // failing applyDeltaPage.
    EXPECT_THROW(runSync(t.db->write(tables, sale(true))), std::runtime_error);
    EXPECT_EQ(countRows(t, "orders"), 0);
    EXPECT_EQ(countRows(t, "client_debts"), 0);

    runSync(t.db->write(tables, sale(false)));
    EXPECT_EQ(countRows(t, "orders"), 1);
    EXPECT_EQ(runSync(t.db->read([](Sql& sql) { return ClientDebtDao::find(sql, "d1"); })), fullDebtAsStored());

    // Deleting the sale takes its debts in the same transaction.
    const auto removed = runSync(t.db->write(tables, [](Sql& sql) {
        OrderDao::deleteByIds(sql, {"o1"});
        // The value returned by the body becomes the result of write, which is how the deleted
        // debt ids get out of the transaction.
        return ClientDebtDao::deleteByOrderId(sql, "o1");
    }));
    EXPECT_EQ(removed, QStringList{"d1"});
    EXPECT_EQ(countRows(t, "orders"), 0);
    EXPECT_EQ(countRows(t, "client_debt_transactions"), 0);
}
