/*
 * Searches products while the cashier types and hands one outcome back to the caller. Edits in the
 * field restart a pause timer; when it runs out, searchNow() asks ProductSearchResults::first(),
 * and scrolling to the end of the list asks next(). The results hold the rows, status and page,
 * and report changes through onChanged, which render() answers by redrawing the list and the state
 * text from scratch. A generation counter drops answers that belong to an older query. Choosing,
 * Enter, Escape and a press on the layer meet in close(), which delivers an outcome once and then
 * lets the widget go.
 */
#include "features/sale/presentation/widgets/product_search_overlay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/presentation/record_list_model.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/sale/presentation/pages/sale_screen_services.h"
#include "features/sale/presentation/widgets/search_highlight.h"

namespace marvo {

namespace {

// Rows whose product type equals this id are painted without the stock line; a missing type counts
// as not equal, so its stock is shown.
constexpr auto kServiceProductType = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
// Both the delegate's row size and the list height worked out in render() use this value, so the
// two stay in step.
constexpr int kRowHeight = 72;

// Paints a match as a card with name and codes on the left, price and stock on the right. It reads
// the field's text at paint time, so the highlight follows what is typed now and not the query the
// rows were found with.
class ProductRowDelegate final : public RecordDelegate<SaleProductEntity> {
public:
    ProductRowDelegate(const RecordListModel<SaleProductEntity>& model, const QLineEdit& field, bool wholesale,
                       QString currency, QObject* parent)
        : RecordDelegate(model, parent), _field(field), _wholesale(wholesale), _currency(std::move(currency)) {}

protected:
    void paintRecord(QPainter* painter, const QStyleOptionViewItem& option, const SaleProductEntity& p) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The 4 pixels taken off above and below leave an 8 pixel gap between neighbouring cards.
        // A 72 pixel row gives a 64 pixel card, and the body inside it is 44 high, split into two
        // text lines of 22.
        const QRect r = option.rect.adjusted(0, 4, 0, -4);
        QPainterPath path;
        path.addRoundedRect(r, 16, 16);
        const bool hovered = option.state & QStyle::State_MouseOver;
        painter->fillPath(path, AppColors::color(hovered ? AppColors::rowHover : AppColors::white));
        const QRect body = r.adjusted(16, 10, -16, -10);
        QFont font = option.font;
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        const QString query = _field.text().trimmed();
        const QString name = p.name.value_or(QString()).isEmpty() ? l10n(msgKey("NEW_SALE_NO_NAME")) : *p.name;
        // The width kept for the price column, plus a gap of 16, is taken off the name and code
        // lines so that long names are cut before they reach the price.
        const int priceWidth = 180;
        const QRect textRect(body.left(), body.top(), body.width() - priceWidth - 16, body.height() / 2);
        drawPieces(painter, textRect, name, query, AppColors::color(AppColors::link));
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        painter->setFont(font);
        const QRect skuRect(body.left(), body.top() + body.height() / 2, textRect.width(), body.height() / 2);
        drawPieces(painter, skuRect, p.sku.value_or(QString()) + QStringLiteral(" / ") + p.barcode.value_or(QString()), query,
                   AppColors::color(AppColors::textGrey));

        // A missing or zero wholesale price falls back to the retail price even in wholesale mode:
        // wholesale 0 and retail 12000 shows 12000 in the normal colour.
        const double wholesale = p.wholesalePrice ? p.wholesalePrice->toDouble() : 0.0;
        const bool showWholesale = _wholesale && wholesale != 0;
        const double price = showWholesale ? wholesale : (p.retailPrice ? p.retailPrice->toDouble() : 0.0);
        QRgb colour = AppColors::textGrey;
        // The free-price colour wins over the wholesale one; the amount shown is not affected by
        // it.
        if (p.freePrice.value_or(false))
            colour = AppColors::freePrice;
        else if (showWholesale)
            colour = AppColors::wholesale;
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(AppColors::color(colour));
        const QRect priceRect(body.right() - priceWidth, body.top(), priceWidth, body.height() / 2);
        painter->drawText(priceRect, Qt::AlignRight | Qt::AlignVCenter, FormatNumber::formatWithCurrency(price, _currency));
        if (p.productTypeId.value_or(QString()) != QLatin1String(kServiceProductType)) {
            // The product's own quantity comes first, then the total of active quantities, then 0.
            // A negative stock is drawn in the error colour.
            const double quantity = p.measurementValue ? p.measurementValue->toDouble()
                                    : p.totalActiveMeasurementValue ? p.totalActiveMeasurementValue->toDouble()
                                                                    : 0.0;
            const QString unit = p.measurementUnit ? p.measurementUnit->shortName.value_or(QString()) : QString();
            font.setPixelSize(13);
            painter->setFont(font);
            const QRect stockRect(body.right() - priceWidth, body.top() + body.height() / 2, priceWidth, body.height() / 2);
            const QString amount = FormatNumber::formatNumber(quantity) + QLatin1Char(' ') + unit;
            painter->setPen(AppColors::color(quantity < 0 ? AppColors::error : AppColors::textGrey));
            painter->drawText(stockRect, Qt::AlignRight | Qt::AlignVCenter, amount);
            // The amount is drawn first and measured, because the label before it is right-aligned
            // in the same rectangle made narrower by exactly that width. Both use the font set
            // just above.
            const int amountWidth = painter->fontMetrics().horizontalAdvance(amount);
            painter->setPen(AppColors::color(AppColors::disabledGrey));
            painter->drawText(stockRect.adjusted(0, 0, -amountWidth, 0), Qt::AlignRight | Qt::AlignVCenter,
                              l10n(msgKey("QUANTITY_SHORT")) + QStringLiteral(": "));
        }
        painter->restore();
    }
    [[nodiscard]] QSize recordSize(const QStyleOptionViewItem& option, const SaleProductEntity&) const override {
        return {option.rect.width(), kRowHeight};
    }

private:
    // Draws the text piece by piece from the left, putting a filled box behind the pieces that
    // match the query. It measures with the painter's current font, so the caller must set the
    // font first.
    static void drawPieces(QPainter* painter, const QRect& rect, const QString& text, const QString& query, QColor colour) {
        const QFontMetrics fm = painter->fontMetrics();
        int x = rect.left();
        // Centres the line by its ascent and descent. For a height of 22, ascent 14 and descent 4
        // the baseline lies 16 below the top, which leaves 2 pixels free above and below.
        const int baseline = rect.top() + (rect.height() + fm.ascent() - fm.descent()) / 2;
        for (const auto& piece : highlightPieces(text, query)) {
            QString shown = piece.text;
            const int room = rect.right() - x;
            if (room <= 0) break;
            // Only the piece that no longer fits is elided; it uses up the room, and the check
            // above then ends the loop for what follows.
            if (fm.horizontalAdvance(shown) > room) shown = fm.elidedText(shown, Qt::ElideRight, room);
            const int w = fm.horizontalAdvance(shown);
            if (piece.highlighted) {
                painter->fillRect(QRect(x, rect.top() + 4, w, rect.height() - 8), AppColors::color(AppColors::primary));
                painter->setPen(AppColors::color(AppColors::white));
            } else {
                painter->setPen(colour);
            }
            painter->drawText(x, baseline, shown);
            x += w;
        }
    }
    const QLineEdit& _field;
    bool _wholesale;
    QString _currency;
};

}  // namespace

// ---- Results ----------------------------------------------------------------------------------

QCoro::Task<> ProductSearchResults::first(QString query, std::optional<QString> shopId) {
    // Taken before the empty-query branch, so clearing the field also makes a search still under
    // way out of date.
    const quint64 asked = ++_generation;
    _query = query;
    _shopId = shopId;
    if (query.trimmed().isEmpty()) {
        _products.clear();
        _total = 0;
        _page = 0;
        _status = Status::initial;
        if (onChanged) onChanged();
        co_return;
    }
    // The old rows stay in place while the new query runs, so the list does not blank between
    // keystrokes; render() shows the loading text only when there are no rows.
    _status = Status::inProgress;
    if (onChanged) onChanged();
    auto search = attempt(_services.searchProducts(query, 1, shopId));
    auto found = co_await _tasks.guard(std::move(search));
    // Leaves without touching the status or calling onChanged, since both now belong to the newer
    // call.
    if (asked != _generation) co_return;  // a newer query was asked meanwhile
    if (found.value) {
        _products = std::move(found.value->rows);
        _total = found.value->total;
        _page = 1;
        _status = Status::success;
    } else {
        Log::e(QStringLiteral("ProductSearch: search failed"), found.failure);
        // With no rows and a total of 0, canLoadMore() is false, so scrolling cannot ask for a
        // second page of a failed query.
        _products.clear();
        _total = 0;
        _status = Status::failure;
    }
    if (onChanged) onChanged();
}

QCoro::Task<> ProductSearchResults::next() {
    if (!canLoadMore()) co_return;
    // Reads the generation without raising it: a further page belongs to the current query and
    // goes stale only when first() runs again.
    const quint64 asked = _generation;
    const Status before = _status;
    // While the status is inProgress canLoadMore() is false, which keeps a second scroll signal
    // from fetching and appending the same page twice.
    _status = Status::inProgress;
    if (onChanged) onChanged();
    auto search = attempt(_services.searchProducts(_query.trimmed(), _page + 1, _shopId));
    auto found = co_await _tasks.guard(std::move(search));
    if (asked != _generation) co_return;
    if (found.value) {
        _products.insert(_products.end(), found.value->rows.begin(), found.value->rows.end());
        // The page moves on only after a success. After a failure the rows and the total are kept,
        // so reaching the end of the list again asks for the same page once more.
        ++_page;
        _status = Status::success;
    } else {
        Log::e(QStringLiteral("ProductSearch: next page failed"), found.failure);
        _status = before == Status::success ? Status::failure : before;
    }
    if (onChanged) onChanged();
}

// ---- Overlay ----------------------------------------------------------------------------------

ProductSearchOverlay::ProductSearchOverlay(SaleScreenServices& services, QString searchText,
                                           std::optional<QString> shopId, bool wholesale, QString currency,
                                           QRect fieldGeometry, std::function<void(Outcome)> onClosed, QWidget* parent)
    : QWidget(parent),
      _services(services),
      _results(services),
      _shopId(std::move(shopId)),
      _initialText(std::move(searchText)),
      _fieldGeometry(fieldGeometry),
      _onClosed(std::move(onClosed)) {
    setObjectName(QStringLiteral("ProductSearchOverlay"));
    setAttribute(Qt::WA_StyledBackground);
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("ProductSearchPanel"));
    _field = new QLineEdit(_panel);
    _field->setObjectName(QStringLiteral("productSearchDialogField"));
    _field->setPlaceholderText(l10n(msgKey("SEARCH_PRODUCT_HINT")));
    _field->setMinimumHeight(56);
    _field->setProperty("saleTextField", true);
    setTextStyle(_field, TextStyle::body, Tone::strong);
    _field->setText(_initialText);
    _field->installEventFilter(this);
    _model = new RecordListModel<SaleProductEntity>([](const SaleProductEntity& p) { return p.name.value_or(QString()); }, this);
    _list = new QListView(_panel);
    _list->installEventFilter(this);
    _list->setObjectName(QStringLiteral("productSearchList"));
    setUpRecordView(*_list, RecordLayout::list);
    _list->setMouseTracking(true);
    _list->setItemDelegate(new ProductRowDelegate(*_model, *_field, wholesale, std::move(currency), _list));
    _list->setModel(_model);
    _state = styledText({}, TextStyle::body, Tone::hint, _panel);
    _state->setObjectName(QStringLiteral("productSearchState"));
    _state->setAlignment(Qt::AlignCenter);
    layout::Column{_field, _state, _list, layout::stretch}.spacing(Space::m).attachTo(_panel);
    // Depending on the platform a single click can also activate the row, so both signals may
    // arrive for one tap; close() ignores the second.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == _list->verticalScrollBar()->maximum() && _results.canLoadMore())
            startDetached(_results.next(), QStringLiteral("ProductSearchOverlay: next page"));
    });
    _pause = new QTimer(this);
    _pause->setSingleShot(true);
    _pause->setInterval(kQueryPauseMs);
    connect(_pause, &QTimer::timeout, this, [this] { searchNow(); });
    // Each edit restarts the single-shot timer, so only a rest of 300 ms sends a query: keys at 0,
    // 100 and 200 ms lead to one search at 500 ms. Text set by code does not emit textEdited.
    connect(_field, &QLineEdit::textEdited, this, [this] {
        if (!_submitted) _pause->start();
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        // Enter on a blank field keeps the layer open. Otherwise the text is handed over as typed,
        // without trimming.
        if (_field->text().trimmed().isEmpty()) {
            _field->setFocus();
            return;
        }
        _submitted = true;
        close(Submit{_field->text()});
    });
    // Set only now, because render() uses the model, the state label and the list, and before the
    // first search, which reports its status through it.
    _results.onChanged = [this] { render(); };
    if (parent) setGeometry(parent->rect());
    place();
    render();
    show();
    raise();
    _field->setFocus();
    startDetached(_results.first(_initialText, _shopId), QStringLiteral("ProductSearchOverlay: first page"));
}

// The results member is destroyed after this body has run; without the callback it cannot reach
// render() while the overlay is being torn down.
ProductSearchOverlay::~ProductSearchOverlay() { _results.onChanged = nullptr; }

void ProductSearchOverlay::searchNow() {
    // When called ahead of the timer, this keeps the pending pause from sending the same query
    // again.
    _pause->stop();
    startDetached(_results.first(_field->text(), _shopId), QStringLiteral("ProductSearchOverlay: query"));
}

void ProductSearchOverlay::render() {
    _model->setRecords(_results.products());
    const auto status = _results.status();
    QString state;
    // Failure is tested first and regardless of rows, so a failed further page shows its message
    // above the matches already held.
    if (status == ProductSearchResults::Status::failure)
        state = l10n(msgKey("NEW_SALE_SEARCH_FAILED"));
    else if (status == ProductSearchResults::Status::success && _results.products().empty())
        state = l10n(msgKey("NEW_SALE_SEARCH_NO_RESULTS"));
    else if (status == ProductSearchResults::Status::inProgress && _results.products().empty())
        state = l10n(msgKey("NEW_SALE_SEARCH_LOADING"));
    _state->setText(state);
    _state->setVisible(!state.isEmpty());
    setTone(_state, status == ProductSearchResults::Status::failure ? Tone::danger : Tone::hint);
    _list->setVisible(!_results.products().empty());
    const int rows = static_cast<int>(_results.products().size());
    // Grows with the rows up to a limit, after which the list scrolls: 3 rows give 236 pixels,
    // while 9 would need 668 and get 640.
    _list->setFixedHeight(std::min(640, rows * kRowHeight + 20));
}

void ProductSearchOverlay::place() {
    // Without a valid field geometry a default place is used: at a width of 1920 the field is 1440
    // wide, and it never falls below 400. The panel runs from the field's top to 24 pixels above
    // the bottom edge.
    QRect field = _fieldGeometry.isValid() ? _fieldGeometry : QRect(32, 48, std::max(400, width() - 480), 56);
    _panel->setGeometry(field.left(), field.top(), field.width(), std::max(0, height() - field.top() - 24));
}

void ProductSearchOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ProductSearchOverlay::choose(int row) {
    // The results may have changed since the view produced this row, so the range is checked
    // before indexing.
    if (row < 0 || row >= static_cast<int>(_results.products().size())) return;
    close(_results.products()[static_cast<std::size_t>(row)]);
}

void ProductSearchOverlay::close(Outcome outcome) {
    if (_closed) return;
    _closed = true;
    _pause->stop();
    // The callback is moved out and called last, after the layer is hidden. Deletion is deferred
    // because close() runs inside signals and events of its own child widgets.
    auto onClosed = std::move(_onClosed);
    hide();
    deleteLater();
    if (onClosed) onClosed(std::move(outcome));
}

bool ProductSearchOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            close(std::monostate{});
            return true;
        }
        if (key == Qt::Key_Down && !_results.products().empty()) {
            _list->setFocus();
            _list->setCurrentIndex(_model->index(0));
            return true;
        }
    }
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            close(std::monostate{});
            return true;
        }
        // Up from the first row goes back to the field, to type on.
        if (key == Qt::Key_Up && _list->currentIndex().row() <= 0) {
            // An invalid index has row -1, so this branch also runs when no row is current.
            // Clearing the selection lets Down start from the first row again.
            _list->setCurrentIndex({});
            _field->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProductSearchOverlay::mousePressEvent(QMouseEvent* event) {
    // A press outside the panel: the field loses the focus and the layer closes with its text.
    QWidget::mousePressEvent(event);
    close(Typed{_field->text()});
}

}  // namespace marvo
