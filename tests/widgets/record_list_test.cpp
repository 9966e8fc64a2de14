/*
 * Tests the record model and its delegate in two ways. One test scrolls a view over 100,000 rows,
 * as a list and as a grid, and uses counters in the delegate to show that the work stays bounded
 * by what is in sight. The other uses no view: it spies on the model's signals to show that each
 * edit arrives as a change of just the rows concerned.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

#include <set>
#include <vector>

#include "widget_test_helpers.h"

#include "core/presentation/record_list_model.h"

using namespace marvo;

namespace {

struct CustomerRow {
    int id = 0;
    QString name;
};

// Draws the name and counts what it was asked to paint.
class CustomerDelegate : public RecordDelegate<CustomerRow> {
public:
    using RecordDelegate::RecordDelegate;
    // The paint and size functions are const, so the counters they update must be mutable.
    mutable std::set<int> painted;
    mutable int sizeQueries = 0;
    QSize cell{0, 56};

protected:
    void paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const CustomerRow& row) const override {
        painted.insert(row.id);
        painter->drawText(option.rect, Qt::AlignVCenter, row.name);
    }
    QSize recordSize(const QStyleOptionViewItem&, const CustomerRow&) const override {
        ++sizeQueries;
        return cell;
    }
};

// Ids run from the given start, so customers(2, 3) gives 3 and 4, and in a list started at 0 the
// id equals the row.
std::vector<CustomerRow> customers(int count, int from = 0) {
    std::vector<CustomerRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = from; i < from + count; ++i) rows.push_back({i, QStringLiteral("Customer %1").arg(i)});
    return rows;
}

TEST(RecordListModel, hundredThousandRowsScrollWithoutAWidgetPerRow) {
    struct Case {
        const char* name;
        RecordLayout layout;
        QSize cell;
    };
    for (const auto& c : {Case{"list", RecordLayout::list, {0, 56}}, Case{"grid", RecordLayout::grid, {180, 120}}}) {
        SCOPED_TRACE(c.name);
        RecordListModel<CustomerRow> model([](const CustomerRow& r) { return r.name; });
        model.setRecords(customers(100'000));
        // The view takes ownership of neither delegate nor model. Both are declared before it, so
        // they are destroyed after it.
        CustomerDelegate delegate(model);
        delegate.cell = c.cell;
        QListView view;
        setUpRecordView(view, c.layout, c.cell);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(900, 600);
        ASSERT_TRUE(showActive(view));
        QApplication::processEvents();
        // Counted once the view is shown and settled, so its own viewport and scroll bars are part
        // of the baseline.
        const auto widgetsBefore = view.findChildren<QWidget*>().size();

        for (const double at : {0.25, 0.5, 1.0}) {
            delegate.painted.clear();
            QScrollBar* bar = view.verticalScrollBar();
            bar->setValue(static_cast<int>(bar->maximum() * at));
            // repaint draws at once, so the set is filled before it is checked; update would only
            // schedule the painting.
            view.viewport()->repaint();
            ASSERT_FALSE(delegate.painted.empty()) << at;
            EXPECT_LT(delegate.painted.size(), 100u) << "only the rows in sight are painted";
        }
        // The set is cleared for each position, so it now holds only rows painted at the very
        // bottom.
        EXPECT_TRUE(delegate.painted.contains(99'999)) << "the last row is reachable";
        EXPECT_EQ(view.findChildren<QWidget*>().size(), widgetsBefore) << "scrolling builds no widgets";
        EXPECT_LT(delegate.sizeQueries, 1000) << "one row size stands for all of them";
        EXPECT_EQ(model.data(model.index(42'000), Qt::DisplayRole).toString(), "Customer 42000");
    }
}

TEST(RecordListModel, changesReachTheViewAsRowChanges) {
    RecordListModel<CustomerRow> model;
    model.setRecords(customers(3));
    // The spies start after the first fill, so its signals are not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.append(customers(2, 3));
    ASSERT_EQ(inserted.size(), 1);
    // Arguments 1 and 2 are the first and last new row: two rows added after rows 0 to 2 become 3
    // and 4.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    model.append({});
    EXPECT_EQ(inserted.size(), 1) << "an empty page inserts nothing";

    model.replace(1, {1, "Renamed"});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.at(1).name, "Renamed");

    model.removeAt(0);
    ASSERT_EQ(removed.size(), 1);
    // Three rows plus two minus one leaves four, and the renamed row moves up from 1 to 0.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.at(0).name, "Renamed");
    EXPECT_TRUE(reset.isEmpty()) << "paging and edits keep the scroll position: no reset";
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid()) << "no text function, no text";
}

}  // namespace
