// A day of every kind of paid document over the program's own database file, each paid by the
// payment's own write: a sale, a refund of one loaf of it, an exchange of the other loaf for three
// packs paid mostly on credit, and a sale on credit. The shift report's figures, the printed
// report and the sales sheet (read back by openpyxl) each say what a plain SQL sum over the same
// file says.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "core/services/localization/localization.h"
#include "features/printing/public/orders_report_document.h"
#include "features/sales_history/data/all_sales_repository_impl.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "payment/payment_store_fixture.h"
#include "printing/pdf_readers.h"
#include "shared/domain/outbound_status.h"

namespace marvo::test::day_of_documents_test {
namespace {

using namespace marvo::sales_history;

struct NoDeliveries final : OutboundStatusSnapshots {
    [[nodiscard]] OutboundStatusSnapshot current() const override { return {}; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

CreatedDebtEntity debtOf(const QString& orderId, double amount) {
    CreatedDebtEntity d;
    d.id = QStringLiteral("debt-") + orderId;
    d.orderId = orderId;
    d.orderNumber = QStringLiteral("N-") + orderId;
    d.amount = amount;
    d.repaymentDate = QStringLiteral("2026-12-30");
    d.createdById = QStringLiteral("user-1");
    d.createdAt = QStringLiteral("2026-12-17 10:00:00");
    d.customerId = QStringLiteral("cust-1");
    d.customerFirstName = QStringLiteral("Ali");
    d.customerLastName = QStringLiteral("Valiyev");
    d.shopId = QStringLiteral("shop-1");
    return d;
}

// A line taking back `units` of `productId` at `price` each, as a return or an exchange holds it.
OrderItemRecord takenBack(const QString& productId, double units, double price) {
    OrderItemRecord line = orderLine(productId, 0, price, units);
    line.id = QStringLiteral("back-") + productId;
    line.totalPrice = -price * units;
    return line;
}

struct DayOfDocuments : ::testing::Test {
    PaymentStore store;
    NoDeliveries statuses;
    AllSalesRepositoryImpl repository{*store.db, *store.storage, &statuses};

    void SetUp() override {
        Localization::initialize(QStringLiteral("ru"));
        store.put(stockedProduct("p-1", 10));
        store.put(stockedProduct("p-2", 10));
        store.put(stockedProduct("p-3", 10));
    }
    void pay(const OrderSnapshot& order, PaymentTypeMap<double> payments, std::optional<CreatedDebtEntity> debt = {},
             int minute = 0) {
        store.put(order);
        store.clock.set(QDateTime(QDate(2026, 12, 17), QTime(5, minute), QTimeZone::utc()));
        MakePaymentRequest request;
        request.orderId = *order.id;
        request.orderType = *order.orderType;
        request.isRefund = order.orderDetail->totalPrice.value_or(0) < 0;
        request.payments = std::move(payments);
        if (debt) {
            request.customerId = debt->customerId;
            request.createdDebt = debt;
        }
        ASSERT_TRUE(runSync(store.client->makePayment(request))) << order.id->toStdString();
    }
    void payTheDay() {
        // Two loaves at 4 500, paid in cash.
        pay(openOrder("s-1", {orderLine("p-1", 2, 4500)}), {{cashType(), 9000}}, {}, 1);
        // One loaf refunded in cash.
        OrderSnapshot refund = openOrder("r-1", {takenBack("p-1", 1, 4500)}, QStringLiteral("RETURN"));
        refund.parentId = QStringLiteral("s-1");
        pay(refund, {{cashType(), 4500}}, {}, 2);
        // The other loaf exchanged for three packs at 5 000: 10 500 more, 500 in cash and the rest
        // on credit.
        OrderSnapshot exchange =
            openOrder("e-1", {takenBack("p-1", 1, 4500), orderLine("p-2", 3, 5000)}, QStringLiteral("EXCHANGE"));
        exchange.parentId = QStringLiteral("s-1");
        pay(exchange, {{cashType(), 500}, {debtPayment(10000), 10000}}, debtOf("e-1", 10000), 3);
        // A sale of 12 000 wholly on credit.
        pay(openOrder("s-2", {orderLine("p-3", 1, 12000)}), {{debtPayment(12000), 12000}}, debtOf("s-2", 12000), 4);
    }

    double sql(const char* text) { return store.number(QString::fromUtf8(text)); }
    static SalesQuery theDay() {
        SalesQuery day;
        day.startDate = day.endDate = QStringLiteral("2026-12-17");
        day.limit = 100;
        return day;
    }
};

// The plain sums over the file, each over the paid documents that are not deleted.
#define PAID " o.is_paid = 1 and coalesce(o.deleted, 0) = 0 "

// Column sums of the sheet after its header, as openpyxl reads them: sold, returned, revenue,
// returns, net.
std::vector<double> sheetSums(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Sheet1']
sums = [0.0] * 5
for row in ws.iter_rows(min_row=2, values_only=True):
    for k in range(5):
        v = row[11 + k]
        sums[k] += v if isinstance(v, (int, float)) else 0
print(' '.join(repr(s) for s in sums))
)"), path});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<double> out;
    for (const QString& v : QString::fromUtf8(python.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts))
        out.push_back(v.toDouble());
    return out;
}

}  // namespace

// Every figure of the report and every column of the sheet is what the file holds: the refund's
// loaf counts once (on the refund's row, not again on the sale's), the exchange's goods count as
// sold and its loaf as taken back, and both debts count on credit and stand among the customer's
// debts at this till.
TEST_F(DayOfDocuments, theReportAndTheSheetSayWhatTheFileHolds) {
    payTheDay();
    const double sales = sql("select total(abs(o.total_price)) from orders o where o.order_type = 'SALE' and" PAID);
    const double returns = sql("select total(abs(o.total_price)) from orders o where o.order_type = 'RETURN' and" PAID);
    const double exchanges = sql("select total(abs(o.total_price)) from orders o where o.order_type = 'EXCHANGE' and" PAID);
    const double sold = sql("select total(i.measurement_value) from order_items i join orders o on o.id = i.order_id where" PAID);
    const double returned = sql("select total(i.returned_measurement_value) from order_items i join orders o on "
                                "o.id = i.order_id where o.order_type in ('RETURN', 'EXCHANGE') and" PAID);
    const double revenue = sql("select total(i.total_price) from order_items i join orders o on o.id = i.order_id "
                               "where i.measurement_value > 0 and" PAID);
    const double givenBack = sql("select total(abs(i.total_price)) from order_items i join orders o on o.id = i.order_id "
                                 "where i.returned_measurement_value > 0 and o.order_type in ('RETURN', 'EXCHANGE') and" PAID);
    const double net = sql("select total(o.total_price) from orders o where" PAID);
    const double cash = sql("select total((case when o.order_type = 'RETURN' then -1 else 1 end) * (abs(p.paid_amount) - "
                            "abs(coalesce(p.returned_amount, 0)))) from order_payments p join orders o on o.id = p.order_id "
                            "where p.company_payment_type_id = 'pt-cash' and" PAID);
    const double credit = sql("select total(d.amount) from order_debts d join orders o on o.id = d.order_id where "
                              "d.kind = 'debt' and" PAID);
    const double credits = sql("select count(*) from order_debts d join orders o on o.id = d.order_id where "
                               "d.kind = 'debt' and d.amount <> 0 and" PAID);
    // The day as the cashier knows it.
    EXPECT_EQ(sales, 21000);
    EXPECT_EQ(returns, 4500);
    EXPECT_EQ(exchanges, 10500);
    EXPECT_EQ(sold, 6);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(net, 27000);
    EXPECT_EQ(revenue - givenBack, net);
    EXPECT_EQ(cash, 5000);
    EXPECT_EQ(credit, 22000);
    EXPECT_EQ(cash + credit, net);
    // The till holds both debts: the customer repays either here.
    EXPECT_EQ(sql("select count(*) from client_debts where status = 'unpaid'"), 2);
    EXPECT_EQ(sql("select total(amount) from client_debts where customer_id = 'cust-1'"), credit);

    // The report, read before the days are kept and after.
    for (const char* read : {"from the orders", "from the days kept"}) {
        SCOPED_TRACE(read);
        const OrdersStatsEntity r = runSync(repository.getOrdersStats(theDay())).report;
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.totalTransactionsSum, sales);
        EXPECT_EQ(r.returnOrderCount, 1);
        EXPECT_EQ(r.returnOrderSum, returns);
        EXPECT_EQ(r.exchangeOrderCount, 1);
        EXPECT_EQ(r.exchangeOrderSum, exchanges);
        EXPECT_EQ(r.totalProductsMeasurementValue, sold);
        EXPECT_EQ(r.totalReturnedMeasurementValue, returned);
        ASSERT_EQ(r.paymentTypesStats.size(), 1u);
        EXPECT_EQ(r.paymentTypesStats[0].amount, cash);
        EXPECT_EQ(r.creditCount, credits);
        EXPECT_EQ(r.creditSum, credit);
    }
    if (hasTool("pdftotext")) {
        OrdersReportInput input;
        input.periodStart = input.periodEnd = QDateTime(QDate(2026, 12, 17), QTime(0, 0));
        input.printedAt = QDateTime(QDate(2026, 12, 17), QTime(21, 0));
        input.stats = runSync(repository.getOrdersStats(theDay())).report;
        const QString text = pdfFlatText(renderOrdersReport(input, 80).bytes);
        for (const char* expected : {"Чеки продаж 2 на 21 000", "Чеки возврата 1 на 4 500", "Чеки обмена 1 на 10 500",
                                     "Продано 6", "Возвращено 2", "Итого продано 4", "Наличные 5 000", "В долг 22 000"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin: " << text.toStdString();
    }

    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    AllSalesBloc bloc(repository, QStringLiteral("shop-1"), QDateTime(QDate(2026, 12, 17), QTime(0, 0)),
                      QDateTime(QDate(2026, 12, 17), QTime(23, 59)), &store.clock);
    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("sales.xlsx"));
    bloc.setSaveFileChooser([target](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return target; });
    bool saved = false;
    auto effects = bloc.listenEffects([&](const AllSalesEffect& e) { saved |= std::holds_alternative<ExportSaved>(e); });
    bloc.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return saved; }, 20000));
    const std::vector<double> columns = sheetSums(target);
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0], sold) << "Продано";
    EXPECT_EQ(columns[1], returned) << "Возвращено";
    EXPECT_EQ(columns[2], revenue) << "Выручка";
    EXPECT_EQ(columns[3], givenBack) << "Сумма возвратов";
    EXPECT_EQ(columns[4], net) << "Чистая выручка";
    bloc.close();
}

}  // namespace marvo::test::day_of_documents_test
