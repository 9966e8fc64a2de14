/*
 * Covers two DAOs on temporary databases: payments waiting for their invoice to be settled, and
 * the catalogue of applications. The payment tests follow a row from registration to deletion and
 * then join its deletion to an order write in one transaction. The catalogue tests write whole
 * lists through replaceAll, read them back or watch them, and use raw SQL where the stored form
 * itself matters. Failures are provoked to see that the earlier content survives.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/marvo_pay_pending_payment_dao.h"
#include "customer_test_support.h"
#include "orders/order_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

TEST(PendingQrPayments, registerRecordReadAndDelete) {
    TempDatabase t;
    auto& dao = t.db->dao<MarvoPayPendingPaymentDao>();
    runSync(dao.insertIfAbsent("o1", "co"));
    // Registering alone leaves the invoice unset; upsert fills it in later.
    EXPECT_EQ(runSync(dao.readByOrderId("o1")), (MarvoPayPendingPaymentTableData{"o1", std::nullopt, "co"}));
    runSync(dao.upsert(QStringLiteral("inv"), "o1", "co"));
    // The row exists by now, so this must change nothing; if it rewrote the row, the invoice "inv"
    // would be lost.
    runSync(dao.insertIfAbsent("o1", "co"));
    EXPECT_EQ(runSync(dao.readByOrderId("o1"))->invoiceId, "inv");
    // Unlike insertIfAbsent, upsert does overwrite: passing no invoice erases the stored one.
    runSync(dao.upsert(std::nullopt, "o1", "co"));
    EXPECT_FALSE(runSync(dao.readByOrderId("o1"))->invoiceId);
    runSync(dao.upsert(QStringLiteral("inv2"), "o2", "co"));
    EXPECT_EQ(runSync(dao.readByOrderId("o2"))->invoiceId, "inv2");
    EXPECT_FALSE(runSync(dao.readByOrderId("none")));
    // The result is the number of rows removed, so a repeated delete gives 0 and is not an error.
    EXPECT_EQ(runSync(dao.deleteByOrderId("o1")), 1);
    EXPECT_EQ(runSync(dao.deleteByOrderId("o1")), 0);
}

TEST(PendingQrPayments, aSessionReconcilesOnlyItsOwnCompanysInvoices) {
    TempDatabase t;
    auto& dao = t.db->dao<MarvoPayPendingPaymentDao>();
    EXPECT_TRUE(runSync(dao.readAll("A")).empty());
    runSync(dao.upsert(QStringLiteral("inv-a"), "oa", "A"));
    runSync(dao.upsert(QStringLiteral("inv-b"), "ob", "B"));
    // Both rows are in the same table; the company passed to readAll is what keeps "ob" out of
    // this list.
    const auto forA = runSync(dao.readAll("A"));
    ASSERT_EQ(forA.size(), 1u);
    EXPECT_EQ(forA[0].orderId, "oa");
    EXPECT_EQ(runSync(dao.readAll("B")).size(), 1u);
}

namespace {

// Without phones the field stays unset, which differs from an empty list: the first is stored as
// NULL, the second as "[]".
ApplicationTableData application(const QString& id, std::optional<QStringList> phones = std::nullopt) {
    ApplicationTableData a;
    a.id = id;
    if (phones) a.phoneNumbersJson = PhoneNumberList{*phones};
    return a;
}

}  // namespace

TEST(ApplicationCatalogue, replaceAllRoundTripsEveryFieldAndKeepsOrder) {
    TempDatabase t;
    auto& dao = t.db->dao<ApplicationDao>();
    // The quotes inside the second number check that it is escaped when the list is written as
    // JSON.
    ApplicationTableData full = application(scalesApplicationId, QStringList{"+998 71 200", "\"quoted\""});
    full.name = "Весы";
    full.price = 12.5;
    full.trialDaysLimit = 14;
    full.appCompanyStatus = 1;
    full.deletedAt = "2024-01-01";
    // "z" comes before "a", so a read sorted by id would fail the comparison below.
    const std::vector<ApplicationTableData> rows{application("z", QStringList{}), full, application("a")};
    EXPECT_TRUE(runSync(dao.replaceAll(rows)));
    EXPECT_EQ(runSync(dao.getAll()), rows);
    EXPECT_EQ(std::get<QString>(t.scalar("SELECT phone_numbers_json FROM applications WHERE id = 'z'")), "[]");
    EXPECT_TRUE(isNull(t.scalar("SELECT phone_numbers_json FROM applications WHERE id = 'a'")));
    // get() takes no id and yields the scales entry although "z" was stored first. In a catalogue
    // holding only "keep" it yields nothing, as the next test shows.
    EXPECT_EQ(runSync(dao.get()), full);
}

TEST(ApplicationCatalogue, duplicateIdsFailAndKeepThePreviousCatalogue) {
    TempDatabase t;
    auto& dao = t.db->dao<ApplicationDao>();
    runSync(dao.replaceAll({application("keep")}));
    // A repeated id is refused with an exception, not reduced to its first copy. The old list must
    // survive, so its removal has to be undone together with the failed inserts.
    EXPECT_THROW(runSync(dao.replaceAll({application("x"), application("x")})), DbException);
    EXPECT_EQ(runSync(dao.getAll()), std::vector<ApplicationTableData>{application("keep")});
    EXPECT_FALSE(runSync(dao.get()));
    // An empty list is valid input and empties the catalogue.
    EXPECT_TRUE(runSync(dao.replaceAll({})));
    EXPECT_TRUE(runSync(dao.getAll()).empty());
}

TEST(ApplicationCatalogue, malformedPhoneJsonFailsTheRead) {
    TempDatabase t;
    auto& dao = t.db->dao<ApplicationDao>();
    // Three ways to be malformed: no JSON at all, an object instead of an array, and an array with
    // an element that is not a string.
    for (const char* stored : {"not json", "{\"a\": 1}", "[1, \"x\"]"}) {
        runSync(t.db->write({"applications"}, [stored](Sql& s) {
            // Clears the row of the previous pass, so each read meets only the text under test.
            // The text is inserted with raw SQL because replaceAll writes the column from a list
            // of strings.
            s.exec("DELETE FROM applications");
            s.exec("INSERT INTO applications (id, phone_numbers_json) VALUES ('bad', ?)", {QString::fromLatin1(stored)});
        }));
        EXPECT_THROW(runSync(dao.getAll()), DbException) << stored;
    }
}

TEST(ApplicationCatalogue, watchAllEmitsAfterClear) {
    TempDatabase t;
    auto& dao = t.db->dao<ApplicationDao>();
    runSync(dao.replaceAll({application("a")}));
    auto stream = dao.watchAll();
    std::vector<std::vector<ApplicationTableData>> seen;
    auto sub = stream.listen([&](const std::vector<ApplicationTableData>& rows) { seen.push_back(rows); });
    // The first delivery is awaited before clearing, so that seen[1] is the state after clear().
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runSync(dao.clear());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_TRUE(seen[1].empty());
}

// Settling a QR payment stores the paid order and forgets its pending row in one transaction: a
// failure after both leaves the payment pending, to be reconciled again.
TEST(PendingQrPayments, settlingJoinsTheOrderWriteInOneTransaction) {
    TempDatabase t;
    auto& dao = t.db->dao<MarvoPayPendingPaymentDao>();
    runSync(dao.upsert(QStringLiteral("inv"), "o1", "co"));
    // The write names the tables of both DAOs because its callback changes both.
    QStringList tables = OrderDao::allTables();
    tables << MarvoPayPendingPaymentDao::tables();
    const auto settle = [](bool failAtTheEnd) {
        return [failAtTheEnd](Sql& sql) {
            // These static overloads take the Sql of the running write, so both changes belong to
            // the caller's transaction and stand or fall together.
            OrderDao::putAll(sql, {marvo::test::fullOrder("o1")});
            EXPECT_EQ(MarvoPayPendingPaymentDao::deleteByOrderId(sql, "o1"), 1);
            // Thrown after both changes have succeeded, so only a rollback can restore the pending
            // row and remove the order.
            if (failAtTheEnd) throw std::runtime_error("the receipt could not be stored");
        };
    };

    // The callback's own exception type reaches the caller, not wrapped in a DbException.
    EXPECT_THROW(runSync(t.db->write(tables, settle(true))), std::runtime_error);
    EXPECT_EQ(runSync(dao.readByOrderId("o1"))->invoiceId, "inv");
    EXPECT_FALSE(runSync(t.db->dao<OrderDao>().get(QStringLiteral("o1"))));

    runSync(t.db->write(tables, settle(false)));
    EXPECT_FALSE(runSync(dao.readByOrderId("o1")));
    EXPECT_TRUE(runSync(t.db->dao<OrderDao>().get(QStringLiteral("o1"))));
}
