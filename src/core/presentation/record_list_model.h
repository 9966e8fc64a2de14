#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>
#include <vector>

namespace marvo {

// The rows of a long list or grid (catalogue, sales history, customers) held as plain records.
// A view shows them through a RecordDelegate<T>, which paints each visible row: no widget is
// built per row, so 100,000 rows cost what the visible ones cost. A page renders its state into
// the model with setRecords() (or append() for the next page of an endless list).
template <typename T>
class RecordListModel : public QAbstractListModel {
public:
    // `text` gives the row's text for the display role (accessibility, keyboard search); optional.
    explicit RecordListModel(std::function<QString(const T&)> text = {}, QObject* parent = nullptr)
        : QAbstractListModel(parent), _text(std::move(text)) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(_records.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole || !_text) return {};
        return _text(at(index.row()));
    }

    [[nodiscard]] const T& at(int row) const { return _records[static_cast<std::size_t>(row)]; }
    [[nodiscard]] const std::vector<T>& records() const { return _records; }

    // Replaces every row (a new search, a new filter).
    void setRecords(std::vector<T> records) {
        beginResetModel();
        _records = std::move(records);
        endResetModel();
    }
    // Adds rows at the end (the next page); the rows shown keep their place and selection.
    void append(std::vector<T> more) {
        if (more.empty()) return;
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
        _records.insert(_records.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
    }
    // Changes one row in place: only that row repaints.
    void replace(int row, T record) {
        _records[static_cast<std::size_t>(row)] = std::move(record);
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed);
    }
    void removeAt(int row) {
        beginRemoveRows({}, row, row);
        _records.erase(_records.begin() + row);
        endRemoveRows();
    }

private:
    std::vector<T> _records;
    std::function<QString(const T&)> _text;
};

// Paints one record of a RecordListModel<T>. A subclass draws the row from the record itself and
// gives the row's size; a list whose rows all have one size says so (uniformSize) and the view
// then never asks for the size of rows it does not show.
template <typename T>
class RecordDelegate : public QStyledItemDelegate {
public:
    explicit RecordDelegate(const RecordListModel<T>& model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), _model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final {
        paintRecord(painter, option, _model.at(index.row()));
    }
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const final {
        return recordSize(option, _model.at(index.row()));
    }

protected:
    virtual void paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const T& record) const = 0;
    [[nodiscard]] virtual QSize recordSize(const QStyleOptionViewItem& option, const T& record) const = 0;

private:
    const RecordListModel<T>& _model;
};

enum class RecordLayout { list, grid };

// Sets a QListView up for records: rows of one size (so that long lists lay out in constant time),
// pixel scrolling, no editing; a grid wraps cells of `cell` size left to right.
void setUpRecordView(QListView& view, RecordLayout layout, QSize cell = {});

}  // namespace marvo
