#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/task_scope.h"
#include "shared/domain/sale_product_entity.h"

class QLabel;
class QLineEdit;
class QListView;
class QTimer;

namespace marvo {

class SaleScreenServices;
template <typename T>
class RecordListModel;

// Pages of product matches for one query: the first page replaces the list, scrolling to the end
// appends the next one while fewer than the total are held. A failed search is an error state, not
// "no results".
class ProductSearchResults {
public:
    enum class Status { initial, inProgress, success, failure };
    explicit ProductSearchResults(SaleScreenServices& services) : _services(services) {}

    QCoro::Task<> first(QString query, std::optional<QString> shopId);
    QCoro::Task<> next();
    [[nodiscard]] const std::vector<SaleProductEntity>& products() const { return _products; }
    [[nodiscard]] Status status() const { return _status; }
    [[nodiscard]] qint64 total() const { return _total; }
    [[nodiscard]] qint64 page() const { return _page; }
    [[nodiscard]] bool canLoadMore() const {
        return _status != Status::inProgress && static_cast<qint64>(_products.size()) < _total;
    }
    std::function<void()> onChanged;

private:
    SaleScreenServices& _services;
    QString _query;
    std::optional<QString> _shopId;
    std::vector<SaleProductEntity> _products;
    Status _status = Status::initial;
    qint64 _total = 0;
    qint64 _page = 0;
    quint64 _generation = 0;
    // The searches end with the results they fill.
    TaskScope _tasks;
};

// The search layer over the sale screen: its field lies over the screen's field, the matches
// list below it. Closes with a chosen product, a submitted text (Enter), the typed text (the field
// lost the focus) or nothing (Escape).
class ProductSearchOverlay : public QWidget {
public:
    struct Submit {
        QString text;
    };
    struct Typed {
        QString text;
    };
    using Outcome = std::variant<std::monostate, SaleProductEntity, Submit, Typed>;
    static constexpr int kQueryPauseMs = 300;

    ProductSearchOverlay(SaleScreenServices& services, QString searchText, std::optional<QString> shopId,
                         bool wholesale, QString currency, QRect fieldGeometry, std::function<void(Outcome)> onClosed,
                         QWidget* parent);
    ~ProductSearchOverlay() override;

    [[nodiscard]] QLineEdit* field() const { return _field; }
    [[nodiscard]] QListView* list() const { return _list; }
    [[nodiscard]] QLabel* stateLabel() const { return _state; }
    [[nodiscard]] ProductSearchResults& results() { return _results; }
    void choose(int row);
    void close(Outcome outcome);
    // Runs the pending query now (tests, the benchmark).
    void searchNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void place();
    SaleScreenServices& _services;
    ProductSearchResults _results;
    std::optional<QString> _shopId;
    QString _initialText;
    QRect _fieldGeometry;
    std::function<void(Outcome)> _onClosed;
    QWidget* _panel;
    QLineEdit* _field;
    QListView* _list;
    QLabel* _state;
    RecordListModel<SaleProductEntity>* _model;
    QTimer* _pause;
    bool _submitted = false;
    bool _closed = false;
};

}  // namespace marvo
