// The shift report's figures over a real database file, as the sales history reads them for the
// report and as the report prints them: a refund of one unit, a sale on credit and a return cheque
// the cashier left unpaid.

#include <gtest/gtest.h>

#include <functional>

#include "../printing/pdf_readers.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/localization/localization.h"
#include "features/printing/public/orders_report_document.h"
#include "sales_support.h"
#include "shared/data/order_deliveries_of.h"

namespace marvo::test::shift_report_figures_test {
namespace {

using namespace marvo::sales_history;

struct TimeZone {
    TimeZone() { qputenv("TZ", "Asia/Tashkent"); }
    ~TimeZone() { qunsetenv("TZ"); }
};

OrderSnapshot withLine(OrderSnapshot order, double quantity, double returned, double price) {
    auto& line = order.orderDetail->orderItems->front();
    line.measurementValue = quantity;
    line.returnedMeasurementValue = returned;
    line.price = price;
    line.totalPrice = price * (quantity == 0 ? returned : quantity);
    order.orderDetail->totalPrice = line.totalPrice;
    order.orderDetail->totalProductsMeasurementValue = quantity;
    return order;
}

// One day of the shop, stored as the till leaves it: two units of tea sold for cash, one of them
// refunded later (paying the refund noted the unit on the sale's line too), a sale of 12 000 on
// credit, and a return cheque of two units opened at the quick sale and never paid.
void storeTheDay(SalesRig& rig) {
    rig.store(paidWith(withLine(soldOrder(q("S1"), q("AB-1"), q("2026-02-16 10:00:00")), 2, 1, 6000), q("CASH"),
                       q("Наличные"), 12000));
    auto refund = withLine(soldOrder(q("R1"), q("AB-2"), q("2026-02-16 11:00:00")), 0, 1, 6000);
    refund.orderType = q("RETURN");
    refund.parentId = q("S1");
    rig.store(paidWith(refund, q("CASH"), q("Наличные"), 6000));
    auto credit = withLine(soldOrder(q("S2"), q("AB-3"), q("2026-02-16 12:00:00")), 1, 0, 12000);
    OrderDebtRecord debt;
    debt.id = q("DEBT-S2");
    debt.orderId = q("S2");
    debt.amount = 12000;
    credit.debt = debt;
    rig.store(credit);
    auto unpaid = withLine(soldOrder(q("R2"), q("AB-4"), q("2026-02-16 13:00:00")), 0, 2, 6000);
    unpaid.orderType = q("RETURN");
    unpaid.isPaid = false;
    rig.store(unpaid);
}

SalesQuery theDay() {
    SalesQuery day;
    day.startDate = day.endDate = q("2026-02-16");
    return day;
}

void expectTheDay(const OrdersStatsEntity& r) {
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.totalTransactionsSum, 24000);
    EXPECT_EQ(r.returnOrderCount, 1);
    EXPECT_EQ(r.returnOrderSum, 6000);
    EXPECT_EQ(r.totalProductsMeasurementValue, 3);
    EXPECT_EQ(r.totalReturnedMeasurementValue, 1);
    ASSERT_EQ(r.paymentTypesStats.size(), 1u);
    EXPECT_EQ(r.paymentTypesStats[0].name, q("Наличные"));
    EXPECT_EQ(r.paymentTypesStats[0].amount, 6000);
    EXPECT_EQ(r.creditCount, 1);
    EXPECT_EQ(r.creditSum, 12000);
}

struct Search {
    const char* name;
    std::function<void(SalesQuery&)> change;
};

}  // namespace

// However the statistics read the day (from the orders before anything is kept, from the days
// kept, from each order's kept sums, from the search's copy of the rows), one refund of one unit
// is one unit returned, the unpaid return cheque counts for nothing, and the sale on credit is
// listed with the payments; the report prints just that.
TEST(ShiftReportFigures, oneRefundOfOneUnitAndASaleOnCreditCountOnce) {
    TimeZone zone;
    SalesRig rig;
    storeTheDay(rig);
    OrderSearch search;
    search.companyId = q("C1");
    search.soldFrom = search.soldTo = q("2026-02-16");
    search.deliveries = orderDeliveriesOf(rig.statuses.snapshot);
    {
        SCOPED_TRACE("from the orders, nothing kept yet");
        const auto figures = runSync(rig.f.t.db->read([search](Sql& sql) { return OrderDao::searchOrderFigures(sql, search); }));
        expectTheDay(AllSalesRepositoryImpl::statsOf(figures).report);
    }
    const Search searches[] = {
        {"the day", [](SalesQuery&) {}},
        {"the day kept", [](SalesQuery&) {}},
        {"a shop", [](SalesQuery& x) { x.shopIds = q("S1"); }},
        {"a text", [](SalesQuery& x) { x.search = q("ab-"); }},
        {"a short text", [](SalesQuery& x) { x.search = q("ab"); }},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.name);
        SalesQuery query = theDay();
        s.change(query);
        expectTheDay(runSync(rig.repository.getOrdersStats(query)).report);
    }

    if (!hasTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    Localization::initialize(q("ru"));
    OrdersReportInput input;
    input.periodStart = input.periodEnd = QDateTime(QDate(2026, 2, 16), QTime(0, 0));
    input.printedAt = QDateTime(QDate(2026, 2, 16), QTime(20, 0));
    input.stats = runSync(rig.repository.getOrdersStats(theDay())).report;
    const QString text = pdfFlatText(renderOrdersReport(input, 80).bytes);
    for (const char* expected : {"Чеки продаж 2 на 24 000", "Чеки возврата 1 на 6 000", "Продано 3", "Возвращено 1",
                                 "Итого продано 2", "Наличные 6 000", "В долг 12 000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin: " << text.toStdString();
}

// Days kept by an earlier build counted the units a sale's lines note as taken back beside the
// return that took them: such a store has its days made again, never read as they were kept.
TEST(ShiftReportFigures, daysKeptByAnEarlierBuildAreMadeAgain) {
    TimeZone zone;
    SalesRig rig;
    storeTheDay(rig);
    expectTheDay(runSync(rig.repository.getOrdersStats(theDay())).report);
    runSync(rig.f.t.db->write(TableNames("order_day_figures"), [](Sql& sql) {
        sql.exec(q("drop index if exists order_debts_owed"));
        sql.exec(q("update order_day_figures set returned_measurement = 2"));
    }));
    expectTheDay(runSync(rig.repository.getOrdersStats(theDay())).report);
}

}  // namespace marvo::test::shift_report_figures_test
