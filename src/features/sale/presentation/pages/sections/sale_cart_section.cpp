/*
 * Builds the search row and the scrolling cart once, then brings them up to date from each
 * SaleCartSlice passed to render. What the cashier does leaves through the callbacks in _actions;
 * the cart's contents are not changed here, only redrawn from a slice. The highlighted line is the
 * section's own state, held both as a row index and as a line id so that it can follow a line that
 * moves. The last slice is kept, which lets a selection move redraw the lines without a new one.
 * Cart lines keep their widgets by id, return lines by position, and seller buttons are rebuilt
 * when their key changes.
 */
#include "features/sale/presentation/pages/sections/sale_cart_section.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/placeholder_fit.h"

namespace marvo {

namespace {

// Turns a row index into a scroll position: row 3 scrolls to 312. The scroll bar itself limits a
// value beyond its range.
constexpr int kLineHeight = 104;

// First name "Ann" with last name "Lee" gives "Ann L."; without a last name it is just "Ann", with
// no space or full stop.
QString sellerLabel(const UserEntity& u) {
    const QString last = u.lastName.value_or(QString());
    return u.firstName.value_or(QString()) + (last.isEmpty() ? QString() : QLatin1Char(' ') + last.left(1) + QLatin1Char('.'));
}

// Builds the complete parameters, used both to create the switch and to change its side, so the
// labels and the tap handler go along each time.
CustomSwitch::Params priceListSwitch(bool wholesale, std::function<void()> onTap) {
    CustomSwitch::Params ws;
    ws.firstLabel = l10n(msgKey("NEW_SALE_RETAIL_PRICES"));
    ws.secondLabel = l10n(msgKey("NEW_SALE_WHOLESALE_PRICES"));
    ws.height = 44;
    ws.selectedIndex = wholesale ? 1 : 0;
    ws.onTap = std::move(onTap);
    return ws;
}

CustomButton* squareButton(const QString& glyph, const char* objectName, const char* tooltipKey, std::function<void()> onPressed) {
    auto* b = saleButton(glyph, std::move(onPressed));
    b->setObjectName(QString::fromLatin1(objectName));
    b->setFixedSize(56, 56);
    setPlainToolTip(b, l10n(tooltipKey));
    return b;
}

}  // namespace

SaleCartSection::SaleCartSection(Actions actions, QWidget* searchSuffix, QWidget* parent)
    : Section(parent), _actions(std::move(actions)) {
    auto* searchRow = buildSearchRow(searchSuffix);
    _cartScroll = layout::scroll(buildCart());
    // Notices stand beside the scanner's field and the cart, never over them.
    _cartScroll->setProperty(AppFlashBar::keepClearProperty, true);
    _cartScroll->setObjectName(QStringLiteral("cartScroll"));
    // The search row sits 48 below the top: the inset and a gap of its own.
    layout::Column{layout::Gap{Space::l}, searchRow, layout::Cell{_cartScroll, 1}}
        .margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::none)
        .spacing(Space::xxxl)
        .attachTo(this);
}

QWidget* SaleCartSection::buildSearchRow(QWidget* searchSuffix) {
    auto* fieldBody = saleTextField(l10n(msgKey("SEARCH_PRODUCT_HINT")), QStringLiteral("sale_search_input"), searchSuffix);
    _search = fieldBody->lineEdit();
    _searchBox = fieldBody;
    // The suffix is optional; without one the placeholder is not fitted beside it.
    if (searchSuffix)
        keepPlaceholderWhole(_search, l10n(msgKey("SEARCH_PRODUCT_HINT")), l10n(msgKey("SEARCH_PRODUCT_HINT_SHORT")), searchSuffix);
    // Letters typed or scanned into the search are text, never the page's hotkeys.
    _search->setProperty("saleTextField", true);
    _returnButton = squareButton(QStringLiteral("⇄"), "saleReturn", msgKey("NEW_SALE_RETURNS_EXCHANGES_TOOLTIP"),
                                 [this] { _actions.openReturn(); });
    _postponed = squareButton(QStringLiteral("◷"), "salePostponedOrders", msgKey("NEW_SALE_DRAFTS_POSTPONED_TOOLTIP"),
                              [this] { _actions.openPostponed(); });
    _cashbox = squareButton(QStringLiteral("▤"), "saleCashboxMenu", msgKey("NEW_SALE_CASHBOX_SHIFTS_TOOLTIP"), [this] {
        // The small cash-shift menu: leave the shift or move to another cashbox.
        auto* menu = new QMenu(this);
        // Each press makes a new menu, and popup returns at once, so the menu has to delete itself
        // when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(l10n(msgKey("NEW_SALE_EXIT_CASHBOX")), this, [this] { _actions.exitCashbox(); });
        menu->addAction(l10n(msgKey("ACTION_CHANGE_CASHBOX")), this, [this] { _actions.changeCashbox(); });
        // Opens at the button's left edge, a small gap below its bottom.
        menu->popup(_cashbox->mapToGlobal(QPoint(0, _cashbox->height() + px(Space::s))));
    });
    auto* row = layout::Row{layout::Cell{fieldBody, 1}, _returnButton, _postponed, _cashbox}.spacing(Space::s).widget();
    // The scanner's field and the buttons beside it stay in sight under any notice.
    row->setObjectName(QStringLiteral("saleSearchRow"));
    row->setProperty(AppFlashBar::keepClearProperty, true);
    return row;
}

QWidget* SaleCartSection::buildCart() {
    _unitCount = styledText(QStringLiteral("0"), TextStyle::body, Tone::hint);
    _unitCount->setObjectName(QStringLiteral("cartUnitCount"));
    _clearAll = saleButton(QStringLiteral("✕"), [this] { _actions.clearCart(); }, AppColors::white, AppColors::error, 40);
    _clearAll->setObjectName(QStringLiteral("clearCart"));
    _clearAll->setFixedWidth(40);
    // Starts on retail; renderHeader compares the switch with the slice and corrects it when they
    // differ.
    _wholesale = new CustomSwitch(priceListSwitch(false, [this] { _actions.toggleWholesale(); }));
    _busy = styledText(QStringLiteral("…"), TextStyle::sectionTitle, Tone::primary);
    _orderNumber = new FitToWidthLabel;
    setTextStyle(_orderNumber, TextStyle::pageTitle, Tone::hint);
    // With its width hint ignored, a long order number cannot widen the row; the label takes the
    // space the stretch cell leaves.
    _orderNumber->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _orderNumber->setObjectName(QStringLiteral("orderNumber"));
    _orderNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _sellers = new QWidget;
    _sellers->setObjectName(QStringLiteral("sellerRow"));
    // The row starts empty; renderSellers fills it through _sellerBox.
    layout::Row{}.into(_sellerBox).spacing(Space::s).attachTo(_sellers);
    _emptyCart = styledText(l10n(msgKey("NEW_SALE_EMPTY_CART_TITLE")) + QStringLiteral("\n") +
                                l10n(msgKey("NEW_SALE_EMPTY_CART_SUBTITLE")),
                            TextStyle::body, Tone::hint);
    _emptyCart->setAlignment(Qt::AlignCenter);
    _emptyCart->setMinimumHeight(200);
    _emptyCart->setObjectName(QStringLiteral("emptyCart"));
    // The lines of a return or exchange under way, above the cart.
    _returnBlock = new QWidget;
    _returnBlock->setObjectName(QStringLiteral("returnLines"));
    layout::Column{styledText(l10n(msgKey("NEW_SALE_RETURN_EXCHANGE_ITEMS_TITLE")), TextStyle::sectionTitle, Tone::strong)}
        .into(_returnBox)
        .margins(Space::none, Space::none, Space::none, Space::l)
        .spacing(Space::s)
        .attachTo(_returnBlock);
    _returnBlock->hide();
    auto* cart = new QWidget;
    layout::Column{_returnBlock,
                   layout::Row{styledText(l10n(msgKey("NEW_SALE_CART")), TextStyle::sectionTitle, Tone::strong), _unitCount, _clearAll,
                               _wholesale, _busy, layout::Cell{_orderNumber, 1}}
                       .spacing(Space::m),
                   _sellers, _emptyCart, layout::Column{}.into(_lineBox).spacing(Space::s), layout::stretch}
        .margins(Space::none, Space::none, Space::none, Space::l)
        .spacing(Space::l)
        .attachTo(cart);
    return cart;
}

// Null when the index is negative or past the last view. _lines runs parallel to the slice's
// items, so the same index serves both.
CartLineWidget* SaleCartSection::selectedLine() const {
    return _selected >= 0 && _selected < static_cast<int>(_lines.size()) ? _lines[static_cast<std::size_t>(_selected)] : nullptr;
}

void SaleCartSection::render(const SaleCartSlice& s) {
    // moveSelection and selectLastWhenNone work on this copy between renders.
    _slice = s;
    renderHeader(s);
    renderReturnLines(s);
    renderLines(s);
    renderSellers(s);
}

void SaleCartSection::renderHeader(const SaleCartSlice& s) {
    _unitCount->setText(FormatNumber::formatNumber(s.units));
    setTone(_unitCount, s.units > 0 ? Tone::primary : Tone::hint);
    _clearAll->setVisible(s.units > 0);
    // The switch gets new parameters only when its side differs from the slice, not on every
    // render.
    if (_wholesale->secondSelected() != s.wholesale)
        _wholesale->setParams(priceListSwitch(s.wholesale, [this] { _actions.toggleWholesale(); }));
    _busy->setVisible(s.busy);
    _orderNumber->setText(s.orderNumber ? QStringLiteral("#") + *s.orderNumber : QString());
    _returnButton->setVisible(s.canReturn);
    const bool noReturns = s.returnItems.empty();
    // While a return or exchange has lines, neither another return nor the postponed orders can be
    // opened. The current parameters are read and written back, so that only the disabled flag
    // changes.
    for (auto* b : {_returnButton, _postponed}) {
        auto p = b->params();
        p.isDisabled = !noReturns;
        b->setParams(p);
    }
    _cashbox->setVisible(s.cashboxShown);
}

// Updates the given view, or creates one when it is null; the caller places a new one in the
// layout.
CartLineWidget* SaleCartSection::lineView(const SaleCartSlice& s, const SaleOrderItemEntity& item, int index,
                                          CartLineWidget* view) {
    CartLineWidget::Params p;
    p.item = item;
    p.quantity = item.measurementValue ? item.measurementValue->toDouble() : 0.0;
    p.isSelected = index == _selected;
    const QString sellerId = item.seller ? item.seller->id.value_or(QString()) : QString();
    // Stays 0 when no listed seller has the line's seller id.
    qint64 colour = 0;
    for (const auto& sc : s.sellers)
        if (sc.user.id.value_or(QString()) == sellerId) colour = sc.colorIndex;
    p.sellerColor = AppColors::sellerColor(static_cast<int>(colour));
    // With no seller chosen every line shows; otherwise only that seller's. A hidden line keeps
    // its place in _lines, so row indexes still count it.
    p.isVisible = !s.selectedSeller.id || sellerId == *s.selectedSeller.id;
    p.isOrderPostpone = s.isOrderPostpone;
    p.allowNegativeBalance = s.allowNegativeBalance;
    p.eposEnabled = s.eposEnabled;
    p.currency = s.currency;
    // The handlers hold their own copy of the item, so they do not depend on the slice living on.
    // Each update replaces them with ones holding the newer item.
    p.onQuantityChanged = [this, item](double v) { _actions.setQuantity(item, v); };
    p.onDelete = [this, item] { _actions.deleteLine(item); };
    // For a gift card, or when prices are not editable, the handler stays empty.
    if (s.priceEditable && !item.isGiftCard) p.onPriceTap = [this, item] { _actions.lineDiscount(item); };
    p.onQuantityTap = [this, item] { _actions.lineCodes(item); };
    p.onPostponedEdit = [this] { _actions.postponedEdit(); };
    if (!view) return new CartLineWidget(std::move(p));
    view->update(std::move(p));
    return view;
}

void SaleCartSection::renderLines(const SaleCartSlice& s) {
    const auto& items = s.items;
    _emptyCart->setVisible(items.empty());
    const int count = static_cast<int>(items.size());
    auto idOf = [&items](int i) { return items[static_cast<std::size_t>(i)].id.value_or(QString()); };
    // The highlight belongs to a line, not to a row: a changed line is written back at the end of
    // the cart and the highlight goes with it. A line that left passes it to the one in its place.
    const int wasSelected = _selected;
    // With lines a, b, c and b highlighted, a cart that comes back as a, c, b moves the index from
    // 1 to 2. If the id is gone, the index stays where it was.
    if (!_selectedLineId.isEmpty())
        for (int i = 0; i < count; ++i)
            if (idOf(i) == _selectedLineId) _selected = i;
    // When the last of three lines leaves, index 2 becomes 1. An empty cart gives -1, which means
    // no highlight.
    if (_selected >= count) _selected = count - 1;
    _selectedLineId = _selected >= 0 ? idOf(_selected) : QString();
    // Scrolls only when the highlight changed rows, so an ordinary redraw leaves the cashier's
    // scroll position alone.
    if (_selected != wasSelected && _selected >= 0) _cartScroll->verticalScrollBar()->setValue(_selected * kLineHeight);
    // Each line keeps its own view wherever it moves, so that a quantity still waiting to be
    // reported is reported for the line it was typed or stepped on. A line that left takes its
    // view (and anything it still waited to report) with it.
    std::vector<CartLineWidget*> views(static_cast<std::size_t>(count), nullptr);
    std::vector<CartLineWidget*> left = std::move(_lines);
    // A moved-from vector has no promised contents, so it is emptied before the views are pushed
    // back.
    _lines.clear();
    for (int i = 0; i < count; ++i) {
        const auto found = std::find_if(left.begin(), left.end(), [&](CartLineWidget* view) {
            return view->params().item.id.value_or(QString()) == idOf(i);
        });
        if (found == left.end()) continue;
        views[static_cast<std::size_t>(i)] = *found;
        // A view taken is removed from the pool, so two lines with the same id, or with none,
        // never share one.
        left.erase(found);
    }
    // Deleted before the placing below: a deleted widget leaves its layout, so the positions
    // compared there count only views that stay.
    for (auto* view : left) delete view;
    for (int i = 0; i < count; ++i) {
        auto* view = lineView(s, items[static_cast<std::size_t>(i)], i, views[static_cast<std::size_t>(i)]);
        // Rows before i are already in place, so only a view out of order moves. Going from a, b,
        // c to a, c, b, c moves to 1 and b is then already at 2. A new view has index -1 and is
        // simply inserted.
        if (_lineBox->indexOf(view) != i) {
            _lineBox->removeWidget(view);
            _lineBox->insertWidget(i, view);
        }
        _lines.push_back(view);
    }
}

void SaleCartSection::selectLastWhenNone() {
    if (selectedLine() || _slice.items.empty()) return;
    _selected = static_cast<int>(_slice.items.size()) - 1;
    // A delta of 0 keeps the index just set, but records its line id, redraws and scrolls to it.
    moveSelection(0);
}

void SaleCartSection::moveSelection(int delta) {
    const auto& items = _slice.items;
    const int count = static_cast<int>(items.size());
    // Moving down stops at the last line. Moving up from row 0 gives -1, which clears the
    // highlight.
    if (delta > 0 && _selected < count - 1) ++_selected;
    if (delta < 0 && _selected >= 0) --_selected;
    // Must be set before renderLines, which looks the highlight up by id and would otherwise put
    // it back on the previous line.
    _selectedLineId = _selected >= 0 && _selected < count ? items[static_cast<std::size_t>(_selected)].id.value_or(QString())
                                                          : QString();
    renderLines(_slice);
    // renderLines sees no index change here, as the index moved before the call, so the scrolling
    // is done separately. No highlight scrolls to the top.
    _cartScroll->verticalScrollBar()->setValue(std::max(0, _selected) * kLineHeight);
}

void SaleCartSection::renderReturnLines(const SaleCartSlice& s) {
    const auto& lines = s.returnItems;
    _returnBlock->setVisible(!lines.empty());
    const int count = static_cast<int>(lines.size());
    // Views are matched by position, so surplus ones go from the end and the rest are given their
    // new line below.
    while (static_cast<int>(_returnLines.size()) > count) {
        delete _returnLines.back();
        _returnLines.pop_back();
    }
    for (int i = 0; i < count; ++i) {
        const auto& line = lines[static_cast<std::size_t>(i)];
        const QString productId = line.productId.value_or(QString());
        const QString lineId = line.id.value_or(QString());
        // A missing available amount counts as 0, so any positive quantity is then reported as 0.
        const double available = line.availableMeasurementValue ? line.availableMeasurementValue->toDouble() : 0.0;
        CartLineWidget::Params p;
        p.item = line;
        // The quantity shown is what is being returned; the available amount serves only as the
        // upper limit.
        p.quantity = line.returnedMeasurementValue ? line.returnedMeasurementValue->toDouble() : 0.0;
        p.eposEnabled = s.eposEnabled;
        p.priceEditable = false;
        p.currency = s.currency;
        // No more goes back than this line of the sale holds.
        p.onQuantityChanged = [this, productId, lineId, available](double v) {
            // With 3 available, a typed 5 is reported as 3 and a 2 as it is.
            _actions.returnQuantity(productId, lineId, v > available ? available : v);
        };
        p.onDelete = [this, productId, lineId] { _actions.returnDelete(productId, lineId); };
        if (i < static_cast<int>(_returnLines.size())) {
            _returnLines[static_cast<std::size_t>(i)]->update(std::move(p));
        } else {
            auto* view = new CartLineWidget(std::move(p));
            view->setObjectName(QStringLiteral("return_item_") + lineId);
            // Appended, so the block's title stays above the lines.
            _returnBox->addWidget(view);
            _returnLines.push_back(view);
        }
    }
}

void SaleCartSection::renderSellers(const SaleCartSlice& s) {
    // Rebuilt only when the sellers or the chosen one change (not on every cart change).
    QString key = s.selectedSeller.id.value_or(QStringLiteral("-"));
    // The label is part of the key, so a renamed seller also causes a rebuild. With nobody chosen
    // and one seller "7" labelled "Ann L.", the key is "-|7Ann L.".
    for (const auto& sc : s.sellers) key += QLatin1Char('|') + sc.user.id.value_or(QString()) + sellerLabel(sc.user);
    if (key == _sellersKey) return;
    _sellersKey = key;
    // takeAt hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (auto* item = _sellerBox->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool all = !s.selectedSeller.id;
    // A user without an id stands for all sellers, the same test that highlights this button and
    // lets every line show.
    _sellerBox->addWidget(saleButton(l10n(msgKey("NEW_SALE_ALL_SELLERS")), [this] { _actions.pickSeller(UserEntity{}); },
                                     all ? AppColors::primary : AppColors::panelGrey, all ? AppColors::white : AppColors::textGrey, 44));
    for (const auto& sc : s.sellers) {
        // The first test matters: two absent ids compare equal, so a seller without an id would
        // otherwise be highlighted when nobody is chosen.
        const bool selected = s.selectedSeller.id && sc.user.id == s.selectedSeller.id;
        auto* chip = saleButton(QStringLiteral("● ") + sellerLabel(sc.user), [this, u = sc.user] { _actions.pickSeller(u); },
                                selected ? AppColors::primary : AppColors::panelGrey, selected ? AppColors::white : AppColors::textGrey, 44);
        chip->setProperty("sellerId", sc.user.id.value_or(QString()));
        auto* remove = saleButton(QStringLiteral("✕"), [this, u = sc.user] { _actions.removeSeller(u); }, AppColors::panelGrey,
                                  AppColors::error, 44);
        remove->setFixedWidth(44);
        remove->setProperty("removeSellerId", sc.user.id.value_or(QString()));
        _sellerBox->addWidget(chip);
        _sellerBox->addWidget(remove);
    }
    auto* add = saleButton(QStringLiteral("+"), [this] { _actions.addSeller(); }, AppColors::panelGrey, AppColors::primary, 44);
    add->setObjectName(QStringLiteral("addSeller"));
    add->setFixedWidth(44);
    _sellerBox->addWidget(add);
    // Takes up the spare width, keeping the buttons together at the start of the row.
    _sellerBox->addStretch(1);
}

}  // namespace marvo
