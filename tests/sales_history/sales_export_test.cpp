// The sales spreadsheet: every order of the query (not only the shown page) written by the
// controller, opened and read back by openpyxl, an independent reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/sales_history/data/sales_workbook.h"
#include "features/sales_history/presentation/all_sales_bloc.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "sales_support.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/small_disk.h"

using namespace marvo;
using namespace marvo::sales_history;
using namespace marvo::test;

namespace {

// A missing interpreter counts as a missing module: QProcess::execute returns a negative number
// when the program cannot start or crashes, so the result is 0 just when Python ran and the import
// succeeded.
bool hasOpenpyxl() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// "sheet|row|column|type|value|format", one line per non-empty cell.
QStringList readBack(const QString& path) {
    // The script prints a "rows" line with the sheet's last used row, then its filled cells. The
    // Python type name is part of the line so that a test can tell a number from text that looks
    // like one, and 3 from 3.0. Empty cells are skipped, so a missing line means an empty cell.
    const QString script = QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("rows|%s|%d" % (ws.title, ws.max_row))
    for row in ws.iter_rows():
        for c in row:
            if c.value is None: continue
            print("%s|%d|%d|%s|%s|%s" % (ws.title, c.row, c.column, type(c.value).__name__, c.value, c.number_format))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // The exit code and both output streams are complete only after the process has ended, so this
    // wait comes before they are read.
    python.waitForFinished(30000);
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns a list.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Gives "type|value|format" of one cell, or a null string when the script printed nothing for it.
// The null string compares equal to QString(), which is how the tests below expect an empty cell.
QString cell(const QStringList& lines, int row, int column) {
    // The closing bar keeps column numbers apart: the prefix for row 1, column 1 is "Sheet1|1|1|",
    // which does not match the line of column 14, "Sheet1|1|14|str|Revenue|General".
    const QString prefix = QStringLiteral("Sheet1|%1|%2|").arg(row).arg(column);
    for (const QString& line : lines)
        if (line.startsWith(prefix)) return line.mid(prefix.size());
    return {};
}

}  // namespace

// Runs the whole path from stored orders through the bloc's export event to a file on disk, then
// checks the cells by position. Fourteen orders fall in February and one in March, and the sheet's
// rows are compared with the order in which they were sold, newest first.
TEST(SalesExport, everyMatchingOrderLineWithNumbersReadBackByOpenpyxl) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    Localization::initialize(QStringLiteral("en"));
    // Set before the rig, the clock and the range are built: a QDateTime made from a date and a
    // time alone is local time, so those below are read in this zone.
    qputenv("TZ", "Asia/Tashkent");
    SalesRig rig;
    // Twelve sales of one line, then one with two lines (3 sold of which 1 came back) and a phone.
    for (int i = 0; i < 12; ++i)
        rig.store(soldOrder(QStringLiteral("O%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("AB-%1").arg(i),
                            QStringLiteral("2026-02-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0'))));
    auto two = soldOrder(QStringLiteral("T1"), QStringLiteral("AB-T1"), QStringLiteral("2026-02-20 10:00:00"));
    // The creation time differs from the sale time by some minutes, so the date column can show
    // which of the two it takes. With equal times the check on row 2 would pass either way.
    two.createdAt = QStringLiteral("2026-02-20 09:41:07");  // opened empty a while before it was sold
    // Only noted on the line of a SALE order. The row must go on showing 3 sold, 0 returned and 30
    // of revenue, as checked below.
    two.orderDetail->orderItems->front().returnedMeasurementValue = 1.0;
    // The second line sold at 12,000 instead of its 15,000 (a line discount): it earned 6,000.
    two.orderDetail->orderItems->push_back(lineOf(QStringLiteral("T1-L2"), QStringLiteral("P2"), 0.5, 15000, 6000));
    // Two numbers, so that the single phone cell shows how they are joined: with a comma and no
    // space.
    two.orderDetail->customer->phoneNumbers = std::vector<QString>{QStringLiteral("+998901112233"), QStringLiteral("+998935556677")};
    two.orderDetail->comment = QStringLiteral("by the door");
    rig.store(two);
    // No creation time, a unit of whole pieces, a cashbox.
    auto undated = soldOrder(QStringLiteral("N1"), QStringLiteral("AB-N1"), QStringLiteral("2026-02-15 12:00:00"));
    undated.createdAt.reset();
    undated.orderDetail->cashboxId = QStringLiteral("CB-7");
    // A reference into the stored line's product, so the changes below land in the order itself.
    // They must come before rig.store, which is given the finished order.
    auto& piece = *undated.orderDetail->orderItems->front().product;
    piece.sku = QStringLiteral("SKU-9");
    piece.barcode = QStringLiteral("4780001");
    piece.measurementUnit = OrderMeasurementUnitRecord{};
    piece.measurementUnit->name = QStringLiteral("pc");
    piece.measurementUnit->precision = QStringLiteral("0");
    rig.store(undated);
    // Sold on 2 March, past the range's end of 28 February. It shares the shop and the store with
    // the others, so the dates are what must keep it out of the sheet.
    auto elsewhere = soldOrder(QStringLiteral("X1"), QStringLiteral("AB-X1"), QStringLiteral("2026-03-02 10:00:00"));
    rig.store(elsewhere);

    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("sales.xlsx"));
    // Declared before the bloc, which is given its address: locals are destroyed in reverse order,
    // so the clock outlives the bloc.
    FakeClock clock{QDateTime(QDate(2026, 2, 28), QTime(18, 0))};
    AllSalesBloc bloc(rig.repository, QStringLiteral("S1"), QDateTime(QDate(2026, 2, 1), QTime(9, 0)),
                      QDateTime(QDate(2026, 2, 28), QTime(18, 0)), &clock);
    std::vector<SaveFileRequest> asked;
    bloc.setSaveFileChooser([&](SaveFileRequest request) -> QCoro::Task<std::optional<QString>> {
        // The requests are kept to prove that the dialog was asked for once and to check the file
        // name it was offered.
        asked.push_back(request);
        co_return target;
    });
    std::vector<QString> saved;
    // Both listeners are attached before the export event is added, so that no effect or state of
    // the export can pass unseen.
    auto effects = bloc.listenEffects([&](const AllSalesEffect& e) {
        if (const auto* s = std::get_if<ExportSaved>(&e)) saved.push_back(s->path);
    });
    std::vector<std::optional<double>> shares;
    auto states = bloc.stream().listen([&](const AllSalesState& s) {
        // Equal neighbours are folded into one, since a state can be emitted for a change that
        // leaves the share alone. What remains is the sequence of distinct values compared below.
        if (shares.empty() || shares.back() != s.exportShare) shares.push_back(s.exportShare);
    });
    bloc.add(ExportOrdersInExcel{});
    // ASSERT, because the checks below open saved.front(), which does not exist if the export
    // never finished.
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }, 20000));
    EXPECT_EQ(bloc.state().exportOrdersStatus, Progress::initial);
    // The share shows only once the file is chosen, from nothing built to all of it, then goes.
    EXPECT_EQ(shares, (std::vector<std::optional<double>>{std::nullopt, 0.0, 1.0, std::nullopt}));
    ASSERT_EQ(asked.size(), 1u);
    // The suggested name carries the first and last day of the bloc's range, without their times
    // of day: 09:00 on 1 February and 18:00 on 28 February leave just the two dates.
    EXPECT_TRUE(asked.front().suggestedName == QStringLiteral("Sales_2026-02-01_2026-02-28.xlsx"))
        << asked.front().suggestedName.toStdString();

    const QStringList lines = readBack(saved.front());
    // Twelve single-line sales, two lines of T1 and one of N1 make 15 rows, and the header makes
    // 16. The cells below are found by row number, so a wrong count ends the test here.
    ASSERT_TRUE(lines.contains(QStringLiteral("rows|Sheet1|16"))) << "a header and 15 lines of 14 orders, a page is 10: "
                                                                 << lines.join(u'\n').toStdString();
    // The header is probed at three places, so a column added or dropped before the 17th shows
    // here before the cell checks are read wrongly.
    EXPECT_EQ(cell(lines, 1, 1), QStringLiteral("str|Date|General"));
    EXPECT_EQ(cell(lines, 1, 14), QStringLiteral("str|Revenue|General"));
    EXPECT_EQ(cell(lines, 1, 17), QStringLiteral("str|deleted|General"));
    // The newest order first: its two lines.
    EXPECT_EQ(cell(lines, 2, 2), QStringLiteral("str|AB-T1|General"));
    EXPECT_EQ(cell(lines, 2, 6), QStringLiteral("str|+998901112233,+998935556677|General"));
    EXPECT_EQ(cell(lines, 2, 8), QStringLiteral("str|Green tea|General"));
    // A whole quantity gets no decimal part in its format even though this product has no unit: 3
    // is "#,##0", while 0.5 on the next row is "#,##0.######".
    EXPECT_EQ(cell(lines, 2, 12), QStringLiteral("int|3|#,##0"));
    // The unit its line notes as taken back later shows on the row of the return that took it.
    EXPECT_EQ(cell(lines, 2, 13), QStringLiteral("int|0|#,##0"));
    // Columns 14 to 16 read 30, 0 and 30: the unit noted as taken back lowers none of the sums on
    // the row of the sale.
    EXPECT_EQ(cell(lines, 2, 14), QStringLiteral("int|30|#,##0.00"));
    EXPECT_EQ(cell(lines, 2, 15), QStringLiteral("int|0|#,##0.00"));
    EXPECT_EQ(cell(lines, 2, 16), QStringLiteral("int|30|#,##0.00"));
    // The flag is written as the text "false", not as a spreadsheet boolean, which openpyxl would
    // report as type bool.
    EXPECT_EQ(cell(lines, 2, 17), QStringLiteral("str|false|General"));
    EXPECT_EQ(cell(lines, 2, 18), QStringLiteral("str|by the door|General"));
    EXPECT_EQ(cell(lines, 3, 2), QStringLiteral("str|AB-T1|General"));
    EXPECT_EQ(cell(lines, 3, 12), QStringLiteral("float|0.5|#,##0.######")) << "no unit: six places";
    // Half a unit at 15,000 would be 7,500. At the 12,000 it was sold for, it is 6,000, the amount
    // the line was stored with.
    EXPECT_EQ(cell(lines, 3, 14), QStringLiteral("int|6000|#,##0.00")) << "the line's discount is not revenue";
    EXPECT_EQ(cell(lines, 3, 16), QStringLiteral("int|6000|#,##0.00"));
    EXPECT_EQ(cell(lines, 2, 1), QStringLiteral("str|2026-02-20 10:00:00|General")) << "when it was sold, not opened";
    EXPECT_EQ(cell(lines, 2, 3), QStringLiteral("str|SALE|General"));
    EXPECT_EQ(cell(lines, 2, 4), QStringLiteral("str|Chilonzor|General"));
    EXPECT_EQ(cell(lines, 2, 5), QStringLiteral("str|Ali Valiyev|General"));
    EXPECT_EQ(cell(lines, 2, 7), QStringLiteral("str|Dilnoza|General"));
    EXPECT_EQ(cell(lines, 2, 11), QString()) << "no unit, no unit name";
    EXPECT_EQ(cell(lines, 2, 19), QString()) << "no cashbox";
    // Sold on the 15th without a creation time: dated by its sale like every other.
    const QStringList undatedRow{QStringLiteral("str|2026-02-15 12:00:00|General"), QStringLiteral("str|AB-N1|General"), QStringLiteral("str|SALE|General"),
                                 QStringLiteral("str|Chilonzor|General"), QStringLiteral("str|Ali Valiyev|General"), QString(),
                                 QStringLiteral("str|Dilnoza|General"), QStringLiteral("str|Green tea|General"),
                                 QStringLiteral("str|SKU-9|General"), QStringLiteral("str|4780001|General"),
                                 QStringLiteral("str|pc|General"), QStringLiteral("int|3|#,##0"), QStringLiteral("int|0|#,##0"),
                                 QStringLiteral("int|30|#,##0.00"), QStringLiteral("int|0|#,##0.00"),
                                 QStringLiteral("int|30|#,##0.00"), QStringLiteral("str|false|General"), QString(),
                                 QStringLiteral("str|CB-7|General")};
    // N1 stands on row 4: T1, sold on the 20th, takes rows 2 and 3, and the next sale after N1 is
    // from the 12th. The list counts from 0 and the columns from 1, hence the minus one. Its two
    // null entries are the phones and the comment, which this order lacks.
    for (int column = 1; column <= int(undatedRow.size()); ++column)
        EXPECT_EQ(cell(lines, 4, column), undatedRow[column - 1]) << "column " << column;
    EXPECT_EQ(cell(lines, 16, 2), QStringLiteral("str|AB-0|General")) << "the oldest order last";
    // Looks through each printed cell and not just the number column, so the March order cannot
    // hide in a row the checks above did not name.
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("AB-X1"))) << "outside the range";
    // The variable belongs to the process, so it is removed before other tests run in it.
    qunsetenv("TZ");
}

// A weighed quantity keeps the decimals its unit counts in: the unit's precision is the smallest
// step ("0.001"), not a count of decimals. The cell's value and its number format, as openpyxl
// reads them, show 0.735 kg as 0.735.
TEST(SalesExport, aQuantityShowsTheDecimalsOfItsUnitsStep) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    Localization::initialize(QStringLiteral("en"));
    // One line of the order and what its sold cell must read back as. An absent precision and an
    // empty one are separate cases: the first leaves the product without a unit, the second gives
    // it a unit whose precision is an empty string.
    struct Case {
        std::optional<QString> precision;  // none: a line whose product has no unit
        double sold;
        double returned;
        const char* value;  // as openpyxl reads the sold cell
        const char* format;
    };
    // The step "0.001" allows three decimals, so 0.735 stays as it is, while 1.0004999 rounds to
    // 1.000 and is then written as the whole number 1 with no decimal part in its format. Without
    // a unit six decimals are kept: 0.1234567 becomes 0.123457.
    const std::vector<Case> cases{
        {QStringLiteral("0.001"), 0.735, 0.25, "float|0.735", "#,##0.###"},
        {QStringLiteral("0.01"), 1.25, 0.5, "float|1.25", "#,##0.##"},
        {QStringLiteral("0.1"), 2.5, 0.5, "float|2.5", "#,##0.#"},
        {QStringLiteral("0.001"), 1.0004999, 0.5, "int|1", "#,##0"},  // rounded to the unit's step
        {QStringLiteral("1"), 2, 0, "int|2", "#,##0"},
        {QStringLiteral("0"), 4, 1, "int|4", "#,##0"},
        {QString(), 0.125, 0.5, "float|0.125", "#,##0.######"},  // an empty precision: the formatter's six
        {std::nullopt, 0.1234567, 0.5, "float|0.123457", "#,##0.######"},
    };
    SalesRig rig;
    // An exchange: each line shows both what it sold and what it took back.
    auto order = soldOrder(QStringLiteral("W1"), QStringLiteral("AB-W1"), QStringLiteral("2026-02-10 10:00:00"));
    // The type matters: on a SALE a noted return leaves the returned column at 0, as the test
    // above checks, so column 13 could not be tested with one.
    order.orderType = QStringLiteral("EXCHANGE");
    std::vector<OrderItemRecord> lines;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto line = lineOf(QStringLiteral("W1-L%1").arg(i), QStringLiteral("P%1").arg(i), cases[i].sold, 10000);
        line.returnedMeasurementValue = cases[i].returned;
        // The unit is created only for a case that has a precision. The last case keeps the
        // product as lineOf made it, without a unit.
        if (cases[i].precision) {
            line.product->measurementUnit = OrderMeasurementUnitRecord{};
            line.product->measurementUnit->name = QStringLiteral("unit %1").arg(i);
            line.product->measurementUnit->precision = *cases[i].precision;
        }
        lines.push_back(line);
    }
    // Replaces the line soldOrder put there, so the sheet holds the cases alone and case i lands
    // on a known row.
    order.orderDetail->orderItems = lines;
    rig.store(order);

    QTemporaryDir dir;
    const QString target = QDir(dir.path()).filePath(QStringLiteral("weighed.xlsx"));
    AllSalesBloc bloc(rig.repository, QStringLiteral("S1"), QDateTime(QDate(2026, 2, 1), QTime(9, 0)),
                      QDateTime(QDate(2026, 2, 28), QTime(18, 0)));
    bloc.setSaveFileChooser([target](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return target; });
    bool saved = false;
    // The "|=" keeps the flag set when another kind of effect arrives after the saved one.
    auto effects = bloc.listenEffects([&](const AllSalesEffect& e) { saved |= std::holds_alternative<ExportSaved>(e); });
    bloc.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return saved; }, 20000));

    const QStringList read = readBack(target);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].precision.value_or(QStringLiteral("(no unit)")).toStdString());
        // Row 1 is the header, so case 0 is on row 2 and case 7 on row 9.
        const int row = int(i) + 2;
        EXPECT_EQ(cell(read, row, 12), QString::fromLatin1(cases[i].value) + u'|' + QString::fromLatin1(cases[i].format));
    }
    // The returned quantity is shown the same way.
    EXPECT_EQ(cell(read, 2, 13), QStringLiteral("float|0.25|#,##0.###"));
    EXPECT_EQ(cell(read, 3, 13), QStringLiteral("float|0.5|#,##0.##"));
    EXPECT_EQ(cell(read, 7, 13), QStringLiteral("int|1|#,##0"));
    EXPECT_EQ(cell(read, 9, 13), QStringLiteral("float|0.5|#,##0.######"));
    bloc.close();
}

// The export reads only the sheet's columns; whatever an order lacks, its rows must be the ones its
// whole stored copy gives.
TEST(SalesExport, theSheetsOwnReadGivesTheRowsOfTheWholeOrders) {
    Localization::initialize(QStringLiteral("en"));
    SalesRig rig;
    const QString day = QStringLiteral("2026-02-10 10:00:00");
    auto full = soldOrder(QStringLiteral("A1"), QStringLiteral("AB-A1"), day);
    full.orderDetail->customer->phoneNumbers = std::vector<QString>{QStringLiteral("+998935556677"), QStringLiteral("+998901112233")};
    full.orderDetail->comment = QStringLiteral("gift");
    full.orderDetail->cashboxId = QStringLiteral("CB-1");
    auto& product = *full.orderDetail->orderItems->front().product;
    product.sku = QStringLiteral("SKU-1");
    product.barcode = QStringLiteral("4780002");
    product.measurementUnit = OrderMeasurementUnitRecord{};
    product.measurementUnit->shortName = QStringLiteral("kg");  // a unit known by its short name only
    // Returned quantity on a plain sale, so both reads must also agree on how such a note is
    // treated.
    full.orderDetail->orderItems->front().returnedMeasurementValue = 1.5;
    full.orderDetail->orderItems->push_back(lineOf(QStringLiteral("A1-L2"), QStringLiteral("P2"), 2, 7.25));
    full.orderDetail->orderItems->push_back(lineOf(QStringLiteral("A1-L3"), QStringLiteral("P3"), 1, 4));
    full.orderDetail->orderItems->back().product.reset();  // a line without its product
    rig.store(full);
    // No customer, cashier, shop or creation time, but still one line: the order must give a row
    // with empty cells and not be dropped by a join that finds nothing.
    auto bare = soldOrder(QStringLiteral("B1"), QStringLiteral("AB-B1"), day);
    bare.orderDetail->customer.reset();
    bare.orderDetail->user.reset();
    bare.orderDetail->shop.reset();
    bare.createdAt.reset();
    rig.store(bare);
    auto noPhones = soldOrder(QStringLiteral("C1"), QStringLiteral("AB-C1"), day);
    // An empty list of phones, which is a different stored state from the missing customer of B1.
    noPhones.orderDetail->customer->phoneNumbers = std::vector<QString>{};
    noPhones.orderDetail->orderItems = std::vector<OrderItemRecord>{};  // no lines: no rows
    rig.store(noPhones);
    // Without a detail there are no lines, so this order must add no row in either read.
    auto noDetail = soldOrder(QStringLiteral("D1"), QStringLiteral("AB-D1"), day);
    noDetail.orderDetail.reset();
    rig.store(noDetail);
    auto unsold = soldOrder(QStringLiteral("F1"), QStringLiteral("AB-F1"), day);  // kept without a sale time
    unsold.displaySoldAt.reset();
    rig.store(unsold);
    // These share their sale time with A1 and B1. The rows are compared index by index, so the two
    // reads must also put orders of equal time in the same sequence.
    for (int i = 0; i < 3; ++i) rig.store(soldOrder(QStringLiteral("E%1").arg(i), QStringLiteral("AB-E%1").arg(i), day));

    OrderSearch search;
    // "C1" is the company here, not the order C1 stored above. The search sets no dates, so F1,
    // which has no sale time, is found as well.
    search.companyId = QStringLiteral("C1");
    // Both ways of building the rows run inside one read, so they see the same data and a
    // difference can come only from how each builds its rows.
    const auto [narrow, whole] = runSync(rig.f.t.db->read([&](Sql& sql) {
        std::vector<OrderEntity> orders;
        for (const auto& o : OrderDao::hydrateIds(sql, OrderDao::searchOrderPage(sql, search, 0, 1).ids))
            orders.push_back(dbOrderToEntity(o));
        return std::pair(AllSalesRepositoryImpl::salesSheetRowsOf(sql, search), salesSheetRows(orders, 0, orders.size()));
    }));
    EXPECT_EQ(whole.size(), 8u) << "three lines, one bare line, one undated and three sales of one line; none for C1 and D1";
    // Index 0 is the date column. B1 lacks a creation time yet must not be counted here, because
    // its date comes from the sale time it still has.
    const auto undated = std::count_if(whole.begin(), whole.end(), [](const auto& row) { return row[0] == XlsxCell::empty(); });
    EXPECT_EQ(undated, 1) << "the order without a sale time has an empty date, every other its sale time";
    // ASSERT, because the loop below indexes narrow with the row numbers of whole. The row widths
    // are checked in the same way before their cells.
    ASSERT_EQ(narrow.size(), whole.size());
    for (std::size_t r = 0; r < whole.size(); ++r) {
        ASSERT_EQ(narrow[r].size(), whole[r].size()) << "row " << r;
        for (std::size_t c = 0; c < whole[r].size(); ++c)
            EXPECT_TRUE(narrow[r][c] == whole[r][c]) << "row " << r << " column " << c << ": "
                                                     << narrow[r][c].text.toStdString() << " / " << narrow[r][c].number
                                                     << " against " << whole[r][c].text.toStdString() << " / "
                                                     << whole[r][c].number;
    }
}

// The export's parts are read on the view its list of orders was read on, side by side on
// connections of their own: a sale changed and one deleted after the first part was handed on are
// in the sheet as they were when the list was read, every row in the list's order.
TEST(SalesExport, everyPartIsReadOnTheViewItsListWasReadOn) {
    Localization::initialize(QStringLiteral("en"));
    SalesRig rig;
    for (int i = 0; i < 7; ++i) {
        auto order = soldOrder(QStringLiteral("V%1").arg(i), QStringLiteral("AB-V%1").arg(i),
                               QStringLiteral("2026-02-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0')));
        order.orderDetail->comment = QStringLiteral("as listed");
        rig.store(order);
    }
    SalesQuery query = SalesRig::february();
    query.status = QStringLiteral("all");
    // Parts of two orders: V6 and V5, V4 and V3, V2 and V1, then V0 alone. The list of orders is
    // already read when this returns, which is why the total is known before any part is asked
    // for.
    SalesSheetReader reader = runSync(rig.repository.readSalesSheet(query, 2));
    ASSERT_EQ(reader.total, 7u);
    std::vector<std::vector<XlsxCell>> rows;
    // Appends a part's rows in the order the reader hands them over and sorts nothing, so the
    // sequence checked at the end is the reader's own.
    const auto take = [&rows](const SalesSheetPart& part) {
        const std::vector<OrderEntity> orders = part.orders();
        for (auto& row : salesSheetRows(orders, 0, orders.size())) rows.push_back(std::move(row));
    };
    // Taken before the writes below, so the sale is changed and the other deleted in the middle of
    // the export.
    auto first = runSync(reader.next());
    ASSERT_TRUE(first.has_value());
    take(*first);
    // The oldest order (the last part, read after this) changed, the one before it deleted.
    auto changed = soldOrder(QStringLiteral("V0"), QStringLiteral("AB-V0"), QStringLiteral("2026-02-01 10:00:00"));
    changed.orderDetail->comment = QStringLiteral("changed meanwhile");
    rig.store(changed);
    // V1 belongs to the third part, which is asked for after this write. A reader that looked at
    // the current data would come up one row short.
    runSync(rig.f.t.db->write(TableNames(OrderDao::allTables()),
                              [](Sql& sql) { OrderDao::deleteByIds(sql, {QStringLiteral("V1")}); }));
    while (auto part = runSync(reader.next())) take(*part);
    ASSERT_EQ(rows.size(), 7u) << "the deleted sale is still in the view the list was read on";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row 0 is V6, row 5 the deleted V1 and row 6 the changed V0. These rows have no header,
        // and index 1 is the sheet's column 2, the order number, as index 17 is column 18, the
        // comment.
        EXPECT_EQ(rows[r][1].text, QStringLiteral("AB-V%1").arg(6 - int(r))) << "row " << r << ": the newest first";
        EXPECT_EQ(rows[r][17].text, QStringLiteral("as listed")) << "row " << r;
    }
}

// A comment over a cell's limit is cut with a mark and the sheet is written whole; a full disk is
// told to the cashier as such, and the log names the disk's own cause.
TEST(SalesExport, aLongTextIsCutAndAFullDiskIsNamed) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    Localization::initialize(QStringLiteral("en"));
    // The end of the test searches the log's history for the failed export, so logging is started
    // before anything is exported.
    Log::init();
    SalesRig rig;
    QString comment;
    for (int i = 0; i < 4000; ++i) comment += QStringLiteral("by the door");  // 44,000 characters
    auto talkative = soldOrder(QStringLiteral("L1"), QStringLiteral("AB-L1"), QStringLiteral("2026-02-11 10:00:00"));
    talkative.orderDetail->comment = comment;
    rig.store(talkative);
    // Sold a day earlier, so it comes after the long comment on row 3 and shows that the sheet
    // goes on past the cut cell.
    rig.store(soldOrder(QStringLiteral("L2"), QStringLiteral("AB-L2"), QStringLiteral("2026-02-10 10:00:00")));
    AllSalesBloc bloc(rig.repository, QStringLiteral("S1"), QDateTime(QDate(2026, 2, 1), QTime(9, 0)),
                      QDateTime(QDate(2026, 2, 28), QTime(18, 0)));
    std::vector<QString> saved;
    std::vector<QString> failures;
    auto effects = bloc.listenEffects([&](const AllSalesEffect& e) {
        if (const auto* s = std::get_if<ExportSaved>(&e)) saved.push_back(s->path);
        if (const auto* f = std::get_if<ExportFailed>(&e)) failures.push_back(f->reasonKey);
    });
    QTemporaryDir dir;
    const QString roomy = dir.filePath(QStringLiteral("sales.xlsx"));
    bloc.setSaveFileChooser([roomy](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return roomy; });
    bloc.add(ExportOrdersInExcel{});
    // Waits for either outcome, so a failed export ends the wait at once and the next check prints
    // its reason instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return !saved.empty() || !failures.empty(); }, 20000));
    ASSERT_EQ(failures, std::vector<QString>{});
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Sheet1']
cut = ws.cell(2, 18).value
print(len(cut), cut[-1] == '\u2026', cut.startswith('by the doorby the door'), ws.max_row, ws.cell(2, 19).value, ws.cell(3, 2).value)
)"),
                                                   roomy});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The mark counts towards the limit: 32,766 characters of the comment and one ellipsis make
    // 32,767. The rest says that the text keeps its beginning, the sheet has three rows, the cell
    // after the comment is empty and the second sale follows.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("32767 True True 3 None AB-L2"))
        << python.readAllStandardError().toStdString();

    test::SmallDisk disk(64);
    // A skip here comes after the checks of the cut text have run, so that half of the test holds
    // even where no file system can be mounted.
    if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
    disk.fill();
    const QString full = disk.filePath(QStringLiteral("sales.xlsx"));
    bloc.setSaveFileChooser([full](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return full; });
    bloc.add(ExportOrdersInExcel{});
    // Only the failures are watched this time: the same bloc is used again, and the saved list
    // still holds the first export's path.
    ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }, 20000));
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("EXPORT_DISK_FULL")});
    // The text is taken from the system at run time, since its wording depends on the platform and
    // the locale.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const auto& history = Log::viewer().history();
    // The cause is tested for presence before it is searched, because an entry can have none.
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const LogEntry& e) {
        return e.message == QStringLiteral("AllSalesBloc: export error") && e.error && e.error->contains(noSpace);
    })) << "the log names the disk's own cause";
    // The filler is the disk's one file, so neither a half-written sheet nor a temporary one may
    // remain after the failure.
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("filler")}) << "nothing is left on the full disk";
    bloc.close();
}

// Two exports on one bloc: the first ends at the dialog with no effect at all, the second gets a
// file name but cannot read the orders. Both must bring the status back to initial, so that the
// page is not left showing an export in progress.
TEST(SalesExport, aCancelledDialogWritesNothingAndAFailedReadSaysSo) {
    Localization::initialize(QStringLiteral("en"));
    SalesRig rig;
    rig.store(soldOrder(QStringLiteral("O1"), QStringLiteral("AB-1"), QStringLiteral("2026-02-10 10:00:00")));
    AllSalesBloc bloc(rig.repository, QString(), QDateTime(QDate(2026, 2, 1), QTime(9, 0)),
                      QDateTime(QDate(2026, 2, 28), QTime(18, 0)));
    int failed = 0;
    int savedCount = 0;
    auto effects = bloc.listenEffects([&](const AllSalesEffect& e) {
        // A bool adds 0 or 1, so these count the effects, and a failure reported twice would not
        // pass as one.
        failed += std::holds_alternative<ExportFailed>(e);
        savedCount += std::holds_alternative<ExportSaved>(e);
    });
    std::vector<Progress> statuses;
    auto states = bloc.stream().listen([&](const AllSalesState& s) {
        if (statuses.empty() || statuses.back() != s.exportOrdersStatus) statuses.push_back(s.exportOrdersStatus);
    });
    bloc.setSaveFileChooser([](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    bloc.add(ExportOrdersInExcel{});
    // At least two different statuses are required, so an initial status emitted before the export
    // starts cannot end the wait. The status has to leave initial and come back.
    ASSERT_TRUE(waitUntil([&] { return statuses.size() >= 2 && statuses.back() == Progress::initial; }));
    EXPECT_EQ(savedCount + failed, 0) << "cancelled: nothing to say";

    // The orders are read once a file is chosen: a read that fails then says so and writes nothing.
    rig.f.t.exec(QStringLiteral("DROP TABLE order_item_products"));
    // Drops the statuses of the cancelled export, so that the failure looked for below belongs to
    // the second one.
    statuses.clear();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("sales.xlsx"));
    bloc.setSaveFileChooser([target](SaveFileRequest) -> QCoro::Task<std::optional<QString>> { co_return target; });
    bloc.add(ExportOrdersInExcel{});
    ASSERT_TRUE(waitUntil([&] { return failed == 1; }));
    // A separate wait, because the effect and the states arrive through different listeners. The
    // list was cleared, so it is checked for being empty before back() is called.
    ASSERT_TRUE(waitUntil([&] { return !statuses.empty() && statuses.back() == Progress::initial; }));
    // The failure status is passed through on the way back to initial, so it is looked for among
    // the recorded statuses and not in the bloc's current state.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), Progress::failure), statuses.end());
    // Hidden files are listed too, so a temporary file whose name starts with a dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{}) << "nothing is written";
    bloc.close();
}
