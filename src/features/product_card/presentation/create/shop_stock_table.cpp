/*
 * Builds a table with a quantity and a minimum cell for each shop, and floats a button over it
 * that copies the focused cell's value down its column. An event filter on the cells' line edits
 * tracks the focused cell in _focused, and both focus and text changes lead to syncButton, which
 * decides whether the button shows and where. Pressing it goes through applyToAll. Values live in
 * the cells alone, so they are read from there on request and are lost when setShops rebuilds the
 * rows.
 */
#include "features/product_card/presentation/create/shop_stock_table.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/presentation/card_number_field.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_card {

namespace {

constexpr int buttonGap = 8;

// Acts when pressed, not on a completed click, so the cell keeps the focus meanwhile.
class ApplyToAllButton : public PlainLabel {
public:
    explicit ApplyToAllButton(std::function<void()> onPress) : _onPress(std::move(onPress)) {
        setObjectName(QStringLiteral("applyToAll"));
        setText(l10n("APPLY_TO_ALL"));
        setTextStyle(this, TextStyle::bodySmall);
        setTextColour(this, AppColors::white);
        setFillColour(this, AppColors::primary);
        setAttribute(Qt::WA_StyledBackground);
        // Together with acting on the press, this keeps _focused set; losing the focus would clear
        // it before the callback could use it.
        setFocusPolicy(Qt::NoFocus);
        setMargin(px(Space::s));
        setFixedHeight(36);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Keeps the press from going on to the table underneath.
        event->accept();
        if (_onPress) _onPress();
    }

private:
    std::function<void()> _onPress;
};

CardNumberField* stockCell() { return new CardNumberField({.hint = QStringLiteral("0")}); }

}  // namespace

// Gives the text field inside the number field. The same pointer comes back for the same cell,
// which lets the table compare it with _focused.
CustomTextField* ShopStockTable::Row::cell(Column column) const {
    return (column == Column::quantity ? quantity : minimum)->field();
}

// The cells are trimmed here but value is not, so callers pass it trimmed. The comparison is by
// text, so "1" and "1.0" differ. With a single shop the column holds just the focused cell, so the
// answer is false.
bool differsSomewhere(const StockColumn& column, const QString& value) {
    return std::any_of(column.begin(), column.end(), [&](const QString& text) { return text.trimmed() != value; });
}

ShopStockTable::ShopStockTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shopStockTable"));
    layout::Column{}.spacing(Space::s).into(_body).attachTo(this);
    _apply = new ApplyToAllButton([this] {
        if (!_focused) return;
        // The column is not stored anywhere; it is found by looking for the focused cell in the
        // rows.
        for (const auto& row : _rows) {
            if (row.cell(Column::quantity) == _focused) return applyToAll(Column::quantity, _focused->text().trimmed());
            if (row.cell(Column::minimum) == _focused) return applyToAll(Column::minimum, _focused->text().trimmed());
        }
    });
    // The button is a child outside the layout, so it can lie over the rows and takes no space.
    _apply->setParent(this);
    _apply->hide();
    setShops({});
}

void ShopStockTable::setShops(std::vector<ShopItemEntity> shops) {
    // The same shops again leave the table alone, which keeps what was typed. An empty table is
    // always rebuilt, and the constructor's first call depends on that.
    if (!_rows.empty() && shops == _shops) return;
    _shops = std::move(shops);
    // The pointers are dropped before the widgets are. Hiding a focused cell sends focus events
    // back to eventFilter, which then finds no rows and cannot point _focused at a cell about to
    // go.
    _focused = nullptr;
    _rows.clear();
    while (QLayoutItem* item = _body->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            // Deleted later because a widget may still be handling an event; it is hidden first so
            // that it does not show until then.
            item->widget()->deleteLater();
        }
        // A layout item does not own its widget, so the two are released separately.
        delete item;
    }
    _body->addWidget(styledText(l10n("PRODUCT_STOCKS"), TextStyle::body, Tone::strong));
    // An empty list is shown as still loading. There are no rows then, so stocks and readings
    // return nothing.
    if (_shops.empty()) {
        _body->addWidget(new AppLoadingIndicator(24, AppColors::color(AppColors::primary)));
        return;
    }
    // The header uses the same 2 : 1 : 1 stretch and spacing as the shop rows, which keeps the
    // columns in line.
    _body->addWidget(layout::Row{layout::Cell{styledText(l10n("SHOP"), TextStyle::bodySmall, Tone::hint), 2},
                                 layout::Cell{styledText(l10n("PRODUCT_QUANTITY"), TextStyle::bodySmall, Tone::hint), 1},
                                 layout::Cell{styledText(l10n("SMALL_STOCK"), TextStyle::bodySmall, Tone::hint), 1}}
                         .spacing(Space::l)
                         .widget());
    for (const auto& shop : _shops) {
        Row row{shop.id, stockCell(), stockCell()};
        for (auto* cell : {row.cell(Column::quantity), row.cell(Column::minimum)}) {
            cell->lineEdit()->installEventFilter(this);
            QObject::connect(cell->lineEdit(), &QLineEdit::textChanged, this, [this] { syncButton(); });
        }
        auto* name = styledText(shop.name, TextStyle::body, Tone::normal);
        name->setWordWrap(true);
        _body->addWidget(layout::Row{layout::Cell{name, 2}, layout::Cell{row.quantity, 1}, layout::Cell{row.minimum, 1}}
                             .spacing(Space::l)
                             .widget());
        _rows.push_back(row);
    }
    // The row widgets were added after the button and would otherwise cover it.
    _apply->raise();
}

// Reaches only the rows that exist now. A rebuild in setShops makes cells with the plain "0" hint,
// so the unit has to be set again after it.
void ShopStockTable::setUnit(const QString& shortName) {
    for (const auto& row : _rows)
        for (auto* cell : {row.cell(Column::quantity), row.cell(Column::minimum)}) cell->lineEdit()->setPlaceholderText(shortName.isEmpty() ? QStringLiteral("0")
                                                                                                              : QStringLiteral("0 ") + shortName);
}

std::vector<ShopStockEntity> ShopStockTable::stocks() const {
    std::vector<ShopStockEntity> out;
    // A cell that does not read as a number counts as 0. Use readings where that must be told
    // apart from a typed zero.
    const auto numberOf = [](const FieldNumber& read) { return read.isNumber() ? read.value : 0.0; };
    for (const auto& read : readings()) out.push_back({read.shopId, numberOf(read.quantity), numberOf(read.minimum)});
    return out;
}

std::vector<ShopStockReading> ShopStockTable::readings() const {
    std::vector<ShopStockReading> out;
    for (const auto& row : _rows) out.push_back({row.shopId, row.quantity->reading(), row.minimum->reading()});
    return out;
}

CustomTextField* ShopStockTable::cell(const QString& shopId, Column column) const {
    CardNumberField* found = input(shopId, column);
    return found ? found->field() : nullptr;
}

// Null when the shop has no row, which includes the time before the shops have arrived; cell
// passes that null on.
CardNumberField* ShopStockTable::input(const QString& shopId, Column column) const {
    for (const auto& row : _rows)
        if (row.shopId == shopId) return column == Column::quantity ? row.quantity : row.minimum;
    return nullptr;
}

StockColumn ShopStockTable::columnOf(Column column) const {
    StockColumn out;
    for (const auto& row : _rows) out.push_back(row.cell(column)->text());
    return out;
}

// Also writes to the focused cell. Each text that changes runs syncButton midway, and once all
// cells hold the value nothing differs, so the button hides.
void ShopStockTable::applyToAll(Column column, const QString& value) {
    for (const auto& row : _rows) row.cell(column)->setText(value);
    syncButton();
}

bool ShopStockTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Cleared on both events and set again only on FocusIn, so going from one cell to another
        // passes through a moment with none focused.
        _focused = nullptr;
        if (event->type() == QEvent::FocusIn)
            for (const auto& row : _rows)
                for (auto* cell : {row.cell(Column::quantity), row.cell(Column::minimum)})
                    if (cell->lineEdit() == watched) _focused = cell;
        syncButton();
    }
    // The event is only observed; the base class lets it through, so the field still handles its
    // focus as usual.
    return QWidget::eventFilter(watched, event);
}

void ShopStockTable::syncButton() {
    bool offer = false;
    bool last = false;
    // With no focused cell the loop does not run and offer stays false, which hides the button.
    for (std::size_t i = 0; _focused && i < _rows.size(); ++i) {
        const Row& row = _rows[i];
        if (row.cell(Column::quantity) != _focused && row.cell(Column::minimum) != _focused) continue;
        const QString value = _focused->text().trimmed();
        // An empty cell has nothing to copy. With 5, blank and 5 in a column, focusing a 5 offers
        // the button, focusing the blank one does not.
        offer = !value.isEmpty() &&
                differsSomewhere(columnOf(row.cell(Column::quantity) == _focused ? Column::quantity : Column::minimum), value);
        last = i + 1 == _rows.size();
    }
    if (offer) {
        // The cell sits inside nested row widgets, so its place is translated into the table's
        // coordinates, where the button is moved.
        const QRect cell(_focused->mapTo(this, QPoint(0, 0)), _focused->size());
        _apply->adjustSize();
        // Under the last row the button would be cut off by the table's edge, so it goes above: a
        // cell at top 200 with a button 36 high puts it at 200 - 8 - 36 = 156.
        _apply->move(cell.left(), last ? cell.top() - buttonGap - _apply->height() : cell.bottom() + buttonGap);
        _apply->raise();
    }
    if (offer != _apply->isVisible()) _apply->setVisible(offer);
}

}  // namespace marvo::product_card
