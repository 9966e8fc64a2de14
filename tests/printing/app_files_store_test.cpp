/*
 * Prints receipts and a shift report from rows in a temporary database and reads the PDFs back as
 * text and barcodes. The fixture fills the database through the DAOs, and AppFiles reaches those
 * rows through LocalReceiptDataSource, which shares the key-value store with the tests. Changing a
 * setting in the store is therefore how a test changes what gets printed. The fixture gives the
 * order and its shop different templates, so the printed text shows which one was used.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "printing/pdf_readers.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "../orders/order_test_support.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A stored order printed by its id: the shop, the shop's template and the currency come from the
// local database, as at the till.
struct AppFilesStore : ::testing::Test {
    // The database has to be declared first: the DAO references, the store and the data source
    // below are all taken from it, and members are built in the order they are declared and
    // destroyed in reverse.
    TempDatabase t;
    LocalStorageDao& settingsDao = t.db->dao<LocalStorageDao>();
    KeyValueStore store{settingsDao};
    LocalReceiptDataSource source{t.db->dao<OrderDao>(), t.db->dao<ShopDao>(), t.db->dao<ChequeDao>(),
                                  t.db->dao<UserDao>(), store};
    ReceiptLogoLoader logos;
    AppFiles files{source, logos};

    void SetUp() override {
        // A skip here leaves SetUp at once, and GoogleTest then does not run the test body, so the
        // tests never meet a half-filled database.
        if (!hasTool("pdftotext") || !hasTool("zbarimg")) GTEST_SKIP() << "poppler-utils and zbar-tools are not installed";
        Localization::initialize(QStringLiteral("en"));
        runSync(settingsDao.initialize());
        // The shop and both templates below carry the company id C1, so its row goes in before
        // them.
        t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C1')"));
        ShopSnapshot shop;
        shop.shop.id = QStringLiteral("S1");
        shop.shop.companyId = QStringLiteral("C1");
        shop.shop.name = QStringLiteral("Main");
        shop.shop.chequeId = QStringLiteral("T-shop");
        runSync(t.db->dao<ShopDao>().replaceAll({shop}));
        ChequeSnapshot shopTemplate;
        shopTemplate.id = QStringLiteral("T-shop");
        shopTemplate.companyId = QStringLiteral("C1");
        shopTemplate.hasInformationBlock = true;
        shopTemplate.displayText = QStringLiteral("<p>Come back soon</p>");
        shopTemplate.chequeItems = {
            {QStringLiteral("i1"), QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908"), std::nullopt,
             ChequeOptionSnapshot{QStringLiteral("o1"), QStringLiteral("information_block"), QStringLiteral("Shop"), 1}, 1, true},
            {QStringLiteral("i2"), QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087"), std::nullopt,
             ChequeOptionSnapshot{QStringLiteral("o2"), QStringLiteral("lower_block"), QStringLiteral("Barcode"), 2}, 2, true}};
        // The second template is a copy that differs only in its id and its closing text. That
        // text is the one mark by which a printed receipt tells the two apart.
        ChequeSnapshot orderTemplate = shopTemplate;
        orderTemplate.id = QStringLiteral("T-order");
        orderTemplate.displayText = QStringLiteral("<p>Order template</p>");
        runSync(t.db->dao<ChequeDao>().replaceAll({shopTemplate, orderTemplate}));
        OrderSnapshot order = fullOrder(QStringLiteral("O1"), 2);
        // The order names T-order while its shop names T-shop, which sets up the conflict the
        // first test resolves in favour of the shop.
        order.orderDetail->chequeId = QStringLiteral("T-order");
        runSync(t.db->dao<OrderDao>().put(order));
        runSync(store.put(QStringLiteral("retailCurrency"), QStringLiteral("KZT")));
    }
};

TEST_F(AppFilesStore, aStoredOrderPrintsWithItsShopsTemplate) {
    const auto receipt = runSync(files.orderReceiptFile(std::nullopt, QStringLiteral("O1"), 80));
    ASSERT_TRUE(receipt.has_value());
    const QString text = pdfFlatText(receipt->bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("Transaction: AB-O1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Shop: Main"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total 200 KZT"))) << "the settings' currency: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Come back soon"))) << "the shop's template, not the order's";
    EXPECT_FALSE(text.contains(QStringLiteral("Order template")));
    EXPECT_TRUE(pdfBarcodes(receipt->bytes).contains(QStringLiteral("AB-O1")));
}

TEST_F(AppFilesStore, anUnknownOrderGivesNoReceipt) {
    EXPECT_FALSE(runSync(files.orderReceiptFile(std::nullopt, QStringLiteral("nope"), 80)).has_value());
    // No order id at all ends the same way as an unknown one: an empty result, not an empty
    // receipt.
    EXPECT_FALSE(runSync(files.orderReceipt(80, std::nullopt, std::nullopt)).has_value());
}

// The shift report's print time is the shop's clock, the clock the sales are stamped with, whatever
// zone the till's own clock is set to: a report printed right after a sale never reads older.
TEST_F(AppFilesStore, theShiftReportsPrintTimeIsTheShopsClock) {
    // The till's zone is set for the whole process through TZ. The destructor clears it even when
    // an ASSERT leaves the test early, so New York time does not leak into later tests.
    struct TillZone {
        TillZone() { qputenv("TZ", "America/New_York"); }
        ~TillZone() { qunsetenv("TZ"); }
    } till;
    // The moment is chosen so that the three zones give different times, one of them on another
    // date. From 21:05:12 UTC, +05:00 gives 02:05:12 on 1 April, -03:00 gives 18:05:12, and New
    // York, on summer time at UTC-4, gives 17:05:12.
    FakeClock clock{QDateTime(QDate(2026, 3, 31), QTime(21, 5, 12), QTimeZone::utc())};
    // The fixture's own AppFiles is built without a clock, so this test makes a second one over
    // the same source. It serves all three cases, so the shop's zone has to be looked up for each
    // report and not kept from the first.
    AppFiles clocked{source, logos, &clock};
    struct Case {
        const char* name;
        QString shopZone;
        const char* printed;
    };
    const Case cases[] = {
        {"shop ahead of UTC, on the next day already", QStringLiteral("+05:00"), "01.04.2026 02:05:12"},
        {"shop behind UTC", QStringLiteral("-03:00"), "31.03.2026 18:05:12"},
        {"no shop zone: the till's own clock", QString(), "31.03.2026 17:05:12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSync(store.put(QStringLiteral("timeZone"), c.shopZone));
        const auto report = runSync(clocked.ordersReportReceiptFile(QDateTime(QDate(2026, 3, 31), QTime(0, 0)),
                                                                    QDateTime(QDate(2026, 3, 31), QTime(23, 59)), {}, 80));
        ASSERT_TRUE(report.has_value());
        const QString text = pdfFlatText(report->bytes);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.printed))) << c.printed << " in: " << text.toStdString();
    }
}

}  // namespace
