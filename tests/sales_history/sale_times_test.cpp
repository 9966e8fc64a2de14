// One time for one sale: the sales spreadsheet dates a sale by the time its receipt prints, the
// test receipt prints the shop's clock as a sale's receipt does, and a parked sale's slip has no
// empty date of sale. A till whose computer runs on UTC in a shop at +05:00, over the program's
// own database file: the order opened empty by the till, paid by the payment's own write, the
// sheet read back by openpyxl and the receipts by pdftotext.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/services/localization/localization.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/public/app_files.h"
#include "features/sales_history/data/all_sales_repository_impl.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "shared/domain/outbound_status.h"
#include "payment/payment_store_fixture.h"
#include "printing/pdf_readers.h"
#include "support/qt_printers.h"

namespace marvo::test::sale_times_test {
namespace {

using namespace marvo::sales_history;

struct NoDeliveries final : OutboundStatusSnapshots {
    [[nodiscard]] OutboundStatusSnapshot current() const override { return {}; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

const QString soldAtOption = QStringLiteral("4dbc9d80-45b7-4abe-8726-61f736bd55d2");
const QString shopNameOption = QStringLiteral("7ab57cd3-eae8-4ef8-ac76-87306421f908");

QDateTime utc(int hour, int minute, int second) { return QDateTime(QDate(2027, 1, 2), QTime(hour, minute, second), QTimeZone::utc()); }

// What follows "Дата продажи: " on a receipt: a date and a time, or nothing.
QString printedSoldAt(const QString& receiptText) {
    static const QRegularExpression soldAt(QStringLiteral("Дата продажи: (\\S+ \\S+)"));
    const auto match = soldAt.match(receiptText);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The first column of the sheet's rows after the header, as openpyxl reads them.
QStringList sheetDates(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Sheet1']
for row in range(2, ws.max_row + 1):
    print(ws.cell(row, 1).value)
)"),
                                                   path});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

struct SaleTimes : ::testing::Test {
    struct UtcComputer {
        UtcComputer() { qputenv("TZ", "UTC"); }
        ~UtcComputer() { qunsetenv("TZ"); }
    } computer;
    PaymentStore store;  // the shop's zone is "+05:00"
    OpenOrderWriteQueue queue;
    SaleDbClient till{*store.db, *store.storage, queue, store.ids, store.clock};
    LocalReceiptDataSource source{store.db->dao<OrderDao>(), store.db->dao<ShopDao>(), store.db->dao<ChequeDao>(),
                                  store.db->dao<UserDao>(), *store.kv};
    ReceiptLogoLoader logos;
    AppFiles files{source, logos, &store.clock};

    void SetUp() override {
        if (!hasTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
            GTEST_SKIP() << "python3-openpyxl is not installed";
        Localization::initialize(QStringLiteral("ru"));
        runSync(store.db->write({}, [](Sql& sql) { sql.execScript(QStringLiteral("INSERT OR IGNORE INTO company (id) VALUES ('company-1')")); }));
        ShopSnapshot shop;
        shop.shop.id = QStringLiteral("shop-1");
        shop.shop.companyId = QStringLiteral("company-1");
        shop.shop.name = QStringLiteral("Чиланзар");
        shop.shop.chequeId = QStringLiteral("T-1");
        runSync(store.db->dao<ShopDao>().replaceAll({shop}));
        // The back office's template names its lines in the shop's language.
        ChequeSnapshot receipt;
        receipt.id = QStringLiteral("T-1");
        receipt.companyId = QStringLiteral("company-1");
        receipt.hasInformationBlock = true;
        receipt.chequeItems = {
            {QStringLiteral("i1"), shopNameOption, std::nullopt,
             ChequeOptionSnapshot{QStringLiteral("o1"), QStringLiteral("information_block"), QStringLiteral("Магазин"), 1}, 1, true},
            {QStringLiteral("i2"), soldAtOption, std::nullopt,
             ChequeOptionSnapshot{QStringLiteral("o2"), QStringLiteral("information_block"), QStringLiteral("Дата продажи"), 2}, 2, true}};
        runSync(store.db->dao<ChequeDao>().replaceAll({receipt}));
        runSync(store.kv->put(QStringLiteral("currentShopId"), QStringLiteral("shop-1")));
        store.put(stockedProduct("p-1", 10));
    }

    // An order the till opens empty at `opened` (UTC), then two of "p-1" at 100 put on it.
    QString openedAt(const QDateTime& opened) {
        store.clock.set(opened);
        const QString id = runSync(till.createOrder(QStringLiteral("cb-1"), QStringLiteral("h-1"), QStringLiteral("shop-1"))).orderId;
        OrderSnapshot order = store.order(id);
        order.orderDetail->orderItems = std::vector<OrderItemRecord>{orderLine("p-1", 2, 100)};
        order.orderDetail->totalPrice = 200.0;
        store.put(order);
        return id;
    }

    void paidAt(const QString& orderId, const QDateTime& paid) {
        store.clock.set(paid);
        MakePaymentRequest request;
        request.orderId = orderId;
        request.orderType = QStringLiteral("SALE");
        request.payments.insert({cashType(), 200});
        ASSERT_TRUE(runSync(store.client->makePayment(request)));
    }

    QString receiptText(const QString& orderId) {
        const auto receipt = runSync(files.orderReceiptFile(std::nullopt, orderId, 80));
        EXPECT_TRUE(receipt.has_value());
        return receipt ? pdfFlatText(receipt->bytes) : QString();
    }
};

// Opened empty at 05:03:45 on the shop's clock, sold at 05:05:34: the sheet dates it 05:05:34, as
// its receipt does, in the receipt's own writing.
TEST_F(SaleTimes, theSheetDatesASaleByTheTimeItsReceiptPrints) {
    const QString id = openedAt(utc(0, 3, 45));
    paidAt(id, utc(0, 5, 34));
    ASSERT_EQ(store.order(id).createdAt, QStringLiteral("2027-01-02 05:03:45")) << "the empty order's opening";

    const QString receipt = receiptText(id);
    EXPECT_EQ(printedSoldAt(receipt).toStdString(), "2027-01-02 05:05:34") << receipt.toStdString();

    NoDeliveries statuses;
    AllSalesRepositoryImpl repository{*store.db, *store.storage, &statuses};
    AllSalesBloc bloc(repository, QStringLiteral("shop-1"), QDateTime(QDate(2027, 1, 2), QTime(0, 0)),
                      QDateTime(QDate(2027, 1, 2), QTime(23, 59)), &store.clock);
    const std::shared_ptr<const LocalStorage> settings(store.storage.get(), [](const LocalStorage*) {});
    bloc.setShopClock(ShopClock(settings, &store.clock));
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("sales.xlsx"));
    bloc.setSaveFileChooser([target](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return target; });
    bool saved = false;
    auto effects = bloc.listenEffects([&](const AllSalesEffect& e) { saved |= std::holds_alternative<ExportSaved>(e); });
    bloc.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return saved; }, 20000));
    EXPECT_EQ(sheetDates(target).join(u',').toStdString(), printedSoldAt(receipt).toStdString()) << "one line, dated as its receipt";
    bloc.close();
}

// The equipment page's test receipt is sold now on the shop's clock and prints it as a sale's
// receipt prints its time.
TEST_F(SaleTimes, theTestReceiptPrintsTheShopsClockAsASaleReceiptDoes) {
    const QString id = openedAt(utc(0, 3, 45));
    paidAt(id, utc(0, 5, 34));
    const QString sold = printedSoldAt(receiptText(id));
    ASSERT_EQ(sold.toStdString(), "2027-01-02 05:05:34");

    store.clock.set(utc(0, 21, 18));
    PrinterServiceResolver resolver{nullptr};
    DemoReceiptLocalSource demo{files, resolver, *store.kv, &store.clock};
    const auto bytes = runSync(demo.render(80));
    ASSERT_TRUE(bytes.has_value());
    const QString text = pdfFlatText(*bytes);
    EXPECT_EQ(printedSoldAt(text).toStdString(), "2027-01-02 05:21:18") << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Магазин:"))) << "the current shop's template: " << text.toStdString();
}

// A parked sale's slip, asked for when it is parked, leaves the date of sale out: it is not sold.
// Paid later, its receipt prints the time of the payment.
TEST_F(SaleTimes, aParkedSalesSlipHasNoEmptyDateOfSale) {
    const QString id = openedAt(utc(0, 3, 45));
    store.clock.set(utc(0, 4, 10));
    runSync(till.createPostpone(id, QStringLiteral("2027-01-02 18:00:00"), QStringLiteral("after work")));

    const QString slip = receiptText(id);
    EXPECT_TRUE(slip.contains(QStringLiteral("Магазин: Чиланзар"))) << slip.toStdString();
    EXPECT_FALSE(slip.contains(QStringLiteral("Дата продажи"))) << slip.toStdString();

    paidAt(id, utc(0, 40, 2));
    EXPECT_EQ(printedSoldAt(receiptText(id)).toStdString(), "2027-01-02 05:40:02");
}

}  // namespace
}  // namespace marvo::test::sale_times_test
