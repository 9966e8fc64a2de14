/*
 * Turns the quick sale's state into display-ready text and flags, then shows them as the cart
 * beside the sale. cartPanelOf does the arithmetic and the wording and returns a CartPanelSlice;
 * CartPanel::render copies that slice into widgets built once by the constructor, rebuilding just
 * the tabs, summary cards and payment buttons. The lines are painted by CartLineDelegate rather
 * than being widgets, so taps on a picture or scale button are found by comparing positions with
 * the same rectangles the painting uses. User actions leave through the callbacks in Actions, and
 * nothing here changes the sale itself. A tap passes through the delegate first and the list's
 * click handler second, with tookTap linking the two.
 */
#include "features/quick_sale/presentation/cart_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/grocery_cards.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

namespace {

// The row height includes a 4 pixel gap above and below, so the card itself is 76 high. recordSize
// and the fixed height of the return list both rely on this value; if they differed, the return
// list would cut rows off.
constexpr int kCartLineHeight = 84;
constexpr int kCartPictureSide = 40;
constexpr int kCartScaleWidth = 56;

QColor cartColour(QRgb rgb) { return AppColors::color(rgb); }

// One option of the payment switch: a round icon, lit while it is the chosen one.
CircularButton* switchOption(const QString& icon, bool lit, std::function<void()> onTap) {
    // The button is created without a parent; renderPayments adds it to a layout, which gives it
    // one.
    CircularButton::Params p;
    p.onTap = std::move(onTap);
    p.icon = AppIcons::get(icon, cartColour(lit ? AppColors::primary : AppColors::disabledGrey), 20);
    p.width = 56;
    p.height = 56;
    p.padding = 18;
    p.color = cartColour(lit ? AppColors::primarySoft : AppColors::panelGrey);
    return new CircularButton(std::move(p));
}

QString cartMoney(double value, const QString& currency) { return FormatNumber::formatNumber(value) + u' ' + currency; }

// A line without a product, a unit or a short name gives an empty string. cartLineView then trims
// the space left after the number, so "2 " becomes "2".
QString lineUnit(const SaleOrderItemEntity& line) {
    if (line.product && line.product->measurementUnit) return line.product->measurementUnit->shortName.value_or(QString());
    return {};
}

// The scale button of a weighed line, in the look the reader's state gives it for this line.
CartLineView::Scale lineScale(const SaleOrderItemEntity& line, const WeightScaleReadTarget& target, const CartScale& scale) {
    // Lines that get no button are sorted out before the reader is asked. After that the reader's
    // state counts just for the line named by target, so while one line is loading the others fall
    // through to idle.
    if (!scale.reads || !sum_input_unit::isScalableUnit(lineUnit(line))) return CartLineView::Scale::none;
    if (scale.reader.isLoadingFor(target)) return CartLineView::Scale::loading;
    if (scale.reader.isSuccessFor(target)) return CartLineView::Scale::success;
    return CartLineView::Scale::idle;
}

// The returned flag selects which quantity is shown and switches off the discount texts: a
// returned line shows price times returned quantity, even if its record still carries a discount.
CartLineView cartLineView(const SaleOrderItemEntity& line, const QString& currency, bool returned) {
    CartLineView v;
    v.lineId = line.id.value_or(QString());
    v.name = line.product ? line.product->name.value_or(QString()) : QString();
    const double quantity = returned ? valueOf(line.returnedMeasurementValue) : valueOf(line.measurementValue);
    v.quantity = (FormatNumber::formatNumber(quantity) + u' ' + lineUnit(line)).trimmed();
    v.price = cartMoney(valueOf(line.price), currency);
    // The absolute value makes a returned line read as a positive sum whatever the sign of its
    // quantity: price 5000 and quantity -2 show 10000.
    const double total = returned ? std::abs(valueOf(line.price) * quantity) : grocery_totals::lineTotal(line);
    v.total = cartMoney(total, currency);
    v.returned = returned;
    if (line.product) v.image = line.product->image.value_or(QString());
    // The field discountPercent serves both kinds: it holds a percentage for percent and a sum of
    // money for amount, so its meaning must be read from discountUnit first. A percentage of zero
    // leaves the discount text empty.
    const DiscountType kind = discountTypeOf(line.discountUnit);
    if (!returned && kind == DiscountType::percent && valueOf(line.discountPercent) > 0)
        v.discount = QStringLiteral("-%1%").arg(FormatNumber::formatNumber(valueOf(line.discountPercent)));
    else if (!returned && kind == DiscountType::amount)
        v.discount = cartMoney(valueOf(line.discountPercent), currency);
    // Under a discount the card shows what the line came to before it, struck through.
    const double before = valueOf(line.price) * quantity;
    // The tolerance hides differences that come from floating point alone. For example, 0.1 * 3
    // differs from 0.3 by about 6e-17, and without it the card would strike through a sum that
    // looks the same as the total.
    if (!v.discount.isEmpty() && std::abs(before - total) > 1e-9) v.undiscounted = cartMoney(before, currency);
    // A free price wins when both flags are set. The colour shows just on lines without a
    // discount, because paintLineTotal draws a discounted total in the error colour.
    v.totalRole = line.freePrice.value_or(false)          ? AppColors::freePrice
                  : line.usedWholesalePrice.value_or(false) ? AppColors::wholesale
                                                            : AppColors::black;
    return v;
}

// With one of the two names absent the join leaves a space at one end, which the trim removes;
// with neither the result is empty.
QString cartCustomerName(const CustomerEntity& c) {
    return QStringList{c.firstName.value_or(QString()), c.lastName.value_or(QString())}.join(u' ').trimmed();
}

}  // namespace

double chequeAmountToPay(const GroceryChequeEntity& cheque) {
    // The result is not held at zero: a chequeTotal of 300 and a returnItemsTotal of 500 give
    // -200, an exchange where money goes back.
    return grocery_totals::chequeTotal(cheque) - grocery_totals::returnItemsTotal(cheque);
}

CartPanelSlice cartPanelOf(const GroceryState& state, const QString& currency, const CartScale& scale) {
    CartPanelSlice s;
    const GroceryChequeEntity* cheque = state.activeCheque();
    // The default slice has loading set to true, so render shows the loading page and stops.
    // Everything below may rely on a non-null cheque.
    if (state.cheques.empty() || !cheque) return s;
    s.loading = false;
    s.title = Localization::text(QStringLiteral("GROCERY_CART_TITLE"), {{QStringLiteral("number"), cheque->chequeNumber}});
    // Two tests of emptiness are in use: isEmptyCart decides on the clear button and the tabs,
    // while s.empty looks at the two line lists and decides whether paying is possible. A single
    // cheque with an empty cart shows neither clear button nor tabs; a second cheque brings both
    // back.
    const bool empty = cheque->isEmptyCart();
    s.empty = cheque->items.empty() && cheque->returnItems.empty();
    s.showClear = !empty || state.cheques.size() >= 2;
    s.showTabs = state.cheques.size() > 1 || !empty;
    // Tabs are numbered by position, from 1, while the title uses the cheque's own chequeNumber.
    // After the first of three cheques goes, the remaining tabs read 1 and 2.
    for (std::size_t i = 0; i < state.cheques.size(); ++i)
        s.tabs << Localization::text(QStringLiteral("GROCERY_CHEQUE_TAB"), {{QStringLiteral("number"), QString::number(i + 1)}});
    s.activeTab = state.activeChequeIndex;
    const bool returning = cheque->saleType == ChequeSaleType::returnSale;
    // A return cheque without new goods is a plain return; as soon as it has one item it becomes
    // an exchange, and the label changes with it.
    s.payLabel = l10n(!returning ? "GROCERY_PAY" : cheque->items.empty() ? "GROCERY_PAY_BUTTON_RETURN" : "GROCERY_PAY_BUTTON_EXCHANGE");
    s.emptyTitle = l10n(returning ? "GROCERY_EXCHANGE_EMPTY_TITLE" : "GROCERY_CART_EMPTY_TITLE");
    s.emptySubtitle = l10n(returning ? "GROCERY_EXCHANGE_EMPTY_SUBTITLE" : "GROCERY_CART_EMPTY_SUBTITLE");
    // Both titles stay empty for other cheques, and render hides a title by that emptiness. The
    // return title counts quantity, the issue title counts lines: three lines of two pieces each
    // count as 3 there.
    if (returning) {
        s.returnTitle = Localization::text(QStringLiteral("GROCERY_RETURN_EXCHANGE_ITEMS_TITLE"), {{QStringLiteral("count"), FormatNumber::formatNumber(grocery_totals::returnedQuantity(*cheque))}});
        s.issueTitle = Localization::text(QStringLiteral("GROCERY_ISSUE_ITEMS_TITLE"), {{QStringLiteral("count"), QString::number(cheque->items.size())}});
    }
    // Line, cheque, sale type and mode together name one read of the scale. The type has to be
    // passed in because a return cheque holds returned lines and sold lines side by side.
    const auto target = [&](const SaleOrderItemEntity& line, ChequeSaleType type) {
        return WeightScaleReadTarget{line.id.value_or(QString()), cheque->chequeId, type, WeightScaleReadMode::immediate};
    };
    for (const auto& line : cheque->returnItems) {
        CartLineView v = cartLineView(line, currency, true);
        v.scale = lineScale(line, target(line, ChequeSaleType::returnSale), scale);
        s.returnLines.push_back(std::move(v));
    }
    // The new goods of an exchange are sold: their reads are for a sale line.
    const ChequeSaleType lineType = returning ? ChequeSaleType::sale : cheque->saleType;
    for (std::size_t i = 0; i < cheque->items.size(); ++i) {
        CartLineView v = cartLineView(cheque->items[i], currency, false);
        v.scale = lineScale(cheque->items[i], target(cheque->items[i], lineType), scale);
        // An index outside the list, such as -1, matches no line, so nothing is highlighted and
        // render does not scroll.
        v.selected = static_cast<int>(i) == state.selectedItemIndex;
        // Quantity errors are kept by product, not by line, so two lines of the same product are
        // both marked. The contains test must come first: at() throws for a key that is not there.
        const QString productId = cheque->items[i].product ? cheque->items[i].product->id.value_or(QString()) : QString();
        v.quantityError = state.quantityErrorProducts.contains(productId) && state.quantityErrorProducts.at(productId);
        s.lines.push_back(std::move(v));
    }
    s.note = cheque->note;
    if (cheque->discountType == DiscountType::percent)
        s.chequeDiscount = QStringLiteral("-%1%").arg(FormatNumber::formatNumber(valueOf(cheque->discountValue)));
    else if (cheque->discountType == DiscountType::amount)
        s.chequeDiscount = cartMoney(valueOf(cheque->discountValue), currency);
    s.customer = cartCustomerName(cheque->customer);
    // The customer card depends on the id, not on the name: a customer without an id can fill
    // s.customer but leaves s.client unset.
    if (!cheque->customer.id.value_or(QString()).isEmpty()) s.client = cheque->customer;
    s.clientRemovable = cheque->saleType == ChequeSaleType::sale;
    s.currency = currency;
    if (cheque->discountType != DiscountType::none) {
        const double before = grocery_totals::totalWithoutDiscount(*cheque);
        const double after = grocery_totals::chequeTotal(*cheque);
        // With 80000 before and 70000 after, the share is 10000 / 80000 * 100 = 12.5 percent. A
        // cheque worth nothing takes the 0.0 branch, which avoids dividing by zero.
        const double share = before > 0 ? (before - after) / before * 100 : 0.0;
        s.discountShare = FormatNumber::formatNumber(FormatNumber::roundUp(share, 2)) + u'%';
        s.discountAmount = cartMoney(before - after, currency);
    }
    const double total = chequeAmountToPay(*cheque);
    s.total = cartMoney(total, currency);
    // The returned sum is taken off here too, so that both figures compare like with like. With
    // goods at 200, 150 after discount and 30 returned, the total is 120 and the subtotal 170.
    // Without a discount, or with equal sums, the subtotal stays empty and render hides it.
    const double before = grocery_totals::totalWithoutDiscount(*cheque) - grocery_totals::returnItemsTotal(*cheque);
    if (grocery_totals::hasDiscount(*cheque) && before != total) s.subtotal = cartMoney(before, currency);
    // Money that goes back is counted out on the payment screen: a return or an exchange offers no
    // payment type to preselect.
    if (cheque->saleType == ChequeSaleType::sale || cheque->saleType == ChequeSaleType::postponeSale) {
        // The names are filled for these two sale types alone, and mixedPayment below tests
        // whether that list is empty. A return or exchange therefore loses the whole switch, the
        // mixed option included.
        for (const auto& type : state.optionalPaymentTypes) s.paymentTypes << type.name.value_or(QString());
        s.paymentIcons = grocery_helpers::paymentTypeIcons(state.optionalPaymentTypes, state.selectedPaymentIndex);
    }
    s.selectedPayment = state.selectedPaymentIndex;
    s.mixedPayment = !s.paymentTypes.isEmpty();
    // Returned lines alone are enough to enable the button, since s.empty is true just when both
    // lists are empty.
    s.canPay = !s.empty;
    return s;
}

QSize CartLineDelegate::recordSize(const QStyleOptionViewItem& option, const CartLineView&) const {
    return {option.rect.width(), kCartLineHeight};
}

// The parent should be the item view that uses this delegate. The repaint callback looks the view
// up through it and updates the viewport, which is where a scroll area draws its rows; with
// another kind of parent the cast gives null and nothing is repainted.
CartLineDelegate::CartLineDelegate(const RecordListModel<CartLineView>& model, QObject* parent)
    : RecordDelegate(model, parent),
      _pictures(new DrawnPictures(
          QSize(kCartPictureSide, kCartPictureSide),
          [this] {
              if (auto* view = qobject_cast<QAbstractItemView*>(this->parent())) view->viewport()->update();
          },
          this)),
      // Drawn once: the cart paints its lines on every change, and an icon is drawn from its SVG.
      _placeholder(AppIcons::get(QStringLiteral("cube"), cartColour(AppColors::disabledGrey), 24)) {}

// Shared by paintRecord and editorEvent, so the painted picture and the area that reacts to a tap
// stay the same. In a row 84 high starting at 0 the card begins at 4 and the picture at 4 + (76 -
// 40) / 2 = 22.
QRect CartLineDelegate::imageRect(const QRect& row) {
    const QRect card = row.adjusted(0, 4, 0, -4);
    return {card.left() + 16, card.top() + (card.height() - kCartPictureSide) / 2, kCartPictureSide, kCartPictureSide};
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row 400 wide from 0
// the button covers 344 to 399, and the card that paintRecord shortens by 56 + 8 ends at 335,
// leaving a gap of 8.
QRect CartLineDelegate::scaleRect(const QRect& row) {
    const QRect card = row.adjusted(0, 4, 0, -4);
    return {card.right() - kCartScaleWidth + 1, card.top(), kCartScaleWidth, card.height()};
}

bool CartLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // A tap on a line's picture opens the picture, on its scale button reads the scale, instead
    // of opening the line.
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid()) return false;
    const auto* records = dynamic_cast<const RecordListModel<CartLineView>*>(model);
    if (!records || index.row() >= records->rowCount()) return false;
    const CartLineView& line = records->at(index.row());
    // The event's position and option.rect are both in viewport coordinates, so they can be
    // compared directly.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (line.scale != CartLineView::Scale::none && scaleRect(option.rect).contains(at)) {
        // The tap is claimed in every state of the button, but just an idle one calls scaleTapped.
        // Tapping during a read or after a success therefore neither starts another read nor opens
        // the line.
        _pictureTap = index;
        if (line.scale == CartLineView::Scale::idle && scaleTapped) scaleTapped(line.lineId);
        return true;
    }
    const QString address = line.image;
    // Returning false leaves _pictureTap untouched, so the click that follows opens the line. That
    // is also what happens on the placeholder of a line without a picture.
    if (!imageTapped || address.isEmpty() || !imageRect(option.rect).contains(at)) return false;
    _pictureTap = index;
    imageTapped(address);
    return true;
}

// The mark is cleared whatever the answer, so one tap on a picture or scale button can suppress
// one click at most and never a later tap on the same line.
bool CartLineDelegate::tookTap(const QModelIndex& index) {
    const bool took = _pictureTap.isValid() && _pictureTap == index;
    _pictureTap = QPersistentModelIndex();
    return took;
}

namespace {

// The scale button beside a weighed line: the scales, a spinner while it reads, a check once read.
void paintScaleButton(QPainter* p, const QRect& box, CartLineView::Scale scale) {
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    const bool done = scale == CartLineView::Scale::success;
    p->fillPath(path, cartColour(done ? AppColors::successText : AppColors::primarySoft));
    if (scale == CartLineView::Scale::loading) {
        p->setPen(QPen(cartColour(AppColors::primary), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, with 0 at three o'clock and negative spans
        // going clockwise. This one starts at twelve o'clock and runs 270 degrees to nine o'clock.
        p->drawArc(QRect(box.center() - QPoint(10, 10), QSize(20, 20)), 90 * 16, -270 * 16);
        return;
    }
    const QPixmap icon = done ? AppIcons::get(QStringLiteral("checkMark"))
                              : AppIcons::get(QStringLiteral("scales"), cartColour(AppColors::primary), 24);
    // The size is taken in logical pixels: on a screen with a ratio of 2, a pixmap of 48 device
    // pixels counts as 24, so the icon is centred and not drawn at double size.
    const QSize size = icon.deviceIndependentSize().toSize();
    p->drawPixmap(QRect(box.center() - QPoint(size.width() / 2, size.height() / 2), size), icon);
}

// The line's total at the right: the total, and under a discount the discount with what the line
// came to before it struck through.
void paintLineTotal(QPainter* p, const QRect& top, const QRect& bottom, const CartLineView& line) {
    p->setFont(AppStyle::baseFont(16, QFont::Bold));
    p->setPen(line.discount.isEmpty() ? QColor::fromRgba(line.totalRole) : cartColour(AppColors::error));
    p->drawText(top, Qt::AlignRight | Qt::AlignVCenter, line.total);
    if (line.discount.isEmpty()) return;
    QFont struck = AppStyle::baseFont(13, QFont::Medium);
    struck.setStrikeOut(true);
    // The width must be measured with the struck font it is drawn in, because the discount is
    // placed to its left: a sum 60 wide moves the discount's right edge in by 60 + 8 = 68. Without
    // such a sum the discount sits at the edge itself.
    const int before = line.undiscounted.isEmpty() ? 0 : QFontMetrics(struck).horizontalAdvance(line.undiscounted);
    if (before > 0) {
        p->setFont(struck);
        p->setPen(cartColour(AppColors::textGrey));
        p->drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, line.undiscounted);
    }
    p->setFont(AppStyle::baseFont(13, QFont::Medium));
    p->setPen(cartColour(AppColors::error));
    p->drawText(bottom.adjusted(0, 0, before > 0 ? -before - 8 : 0, 0), Qt::AlignRight | Qt::AlignVCenter, line.discount);
}

}  // namespace

void CartLineDelegate::paintRecord(QPainter* p, const QStyleOptionViewItem& option, const CartLineView& line) const {
    // The view paints its rows with one painter, so the pen, font and antialiasing set here have
    // to be put back by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool weighed = line.scale != CartLineView::Scale::none;
    const QRect card = option.rect.adjusted(0, 4, weighed ? -kCartScaleWidth - 8 : 0, -4);
    if (weighed) paintScaleButton(p, scaleRect(option.rect), line.scale);
    QPainterPath path;
    path.addRoundedRect(card, 14, 14);
    // Selection outranks the grey of a returned line. For the outline below the order is
    // different: a quantity error outranks selection, so a selected line in error has the selected
    // fill with an error border.
    p->fillPath(path, cartColour(line.selected ? AppColors::primarySoft : line.returned ? AppColors::panelGrey : AppColors::white));
    if (line.selected || line.quantityError) {
        p->setPen(QPen(cartColour(line.quantityError ? AppColors::error : AppColors::primary), 2));
        p->drawPath(path);
    }
    const QRect picture = imageRect(option.rect);
    // An empty address never reaches the picture reader. The placeholder also stands in whenever
    // draw reports false; its 24 pixel icon is centred in the 40 pixel box by the offset (40 - 24)
    // / 2 = 8.
    if (line.image.isEmpty() || !_pictures->draw(p, picture, line.image, 8)) {
        QPainterPath square;
        square.addRoundedRect(picture, 8, 8);
        p->fillPath(square, cartColour(AppColors::keyGrey));
        p->drawPixmap(picture.topLeft() + QPoint(8, 8), _placeholder);
    }
    const QRect body = card.adjusted(16 + kCartPictureSide + 12, 8, -16, -8);
    const int half = body.height() / 2;
    const QFont nameFont = AppStyle::baseFont(15, QFont::DemiBold);
    const QFont smallFont = AppStyle::baseFont(13, QFont::Medium);
    // The totals column takes a third of the body but no more than 220: a body of 600 gives 200
    // and leaves 392 for the name, while a body of 900 gives 220.
    const int right = std::min(220, body.width() / 3);
    p->setFont(nameFont);
    p->setPen(cartColour(AppColors::black));
    const QRect name(body.left(), body.top(), body.width() - right - 8, half);
    p->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(nameFont).elidedText(line.name, Qt::ElideRight, name.width()));
    p->setFont(smallFont);
    p->setPen(cartColour(line.quantityError ? AppColors::error : AppColors::textGrey));
    const QString detail = line.quantity + QStringLiteral(" × ") + line.price;
    p->drawText(QRect(body.left(), body.top() + half, body.width() - right - 8, half), Qt::AlignLeft | Qt::AlignVCenter, detail);
    paintLineTotal(p, QRect(body.right() - right, body.top(), right, half), QRect(body.right() - right, body.top() + half, right, half),
                   line);
    p->restore();
}

// The callbacks imageTapped, scaleTapped and payMixed may be left empty, as they are tested before
// use. The others are called directly and must be set: calling an empty std::function throws.
CartPanel::CartPanel(Actions actions, QWidget* parent) : Section(parent), _a(std::move(actions)) {
    setObjectName(QStringLiteral("quickSaleCart"));
    setSurface(this, Surface::panel);
    _tabsRow = new QWidget;
    layout::Row{}.spacing(Space::s).into(_tabs).attachTo(_tabsRow);
    _returnTitle = styledText(QString(), TextStyle::body, Tone::strong);
    _issueTitle = styledText(QString(), TextStyle::body, Tone::strong);
    // Builds the model, view and delegate of one list and stores them through the reference
    // parameters. The returned flag is captured by the handlers, which is how the same code
    // reports a tap as a returned line or an ordinary one.
    auto makeList = [this](RecordListModel<CartLineView>*& model, QListView*& view, bool returned) {
        model = new RecordListModel<CartLineView>([](const CartLineView& l) { return l.name; }, this);
        view = new QListView;
        setUpRecordView(*view, RecordLayout::list);
        auto* delegate = new CartLineDelegate(*model, view);
        delegate->imageTapped = [this](const QString& address) {
            if (_a.imageTapped) _a.imageTapped(address);
        };
        view->setItemDelegate(delegate);
        view->setModel(model);
        // Tapping a line or pressing Tab does not move the keyboard focus into the lists.
        view->setFocusPolicy(Qt::NoFocus);
        setSurface(view->viewport(), Surface::panel);
        delegate->scaleTapped = [this, returned](const QString& lineId) {
            if (_a.scaleTapped) _a.scaleTapped(lineId, returned);
        };
        (returned ? _returnDelegate : _lineDelegate) = delegate;
        // The model parameter is a reference to a member, but the capture copies the pointer, so
        // the handler stays valid after makeList returns. The view reports a click even for taps
        // the delegate has handled, and tookTap filters those out.
        QObject::connect(view, &QListView::clicked, this, [this, model, delegate, returned](const QModelIndex& index) {
            if (!index.isValid() || delegate->tookTap(index)) return;
            const QString id = model->at(index.row()).lineId;
            returned ? _a.returnLineTapped(id) : _a.lineTapped(id);
        });
    };
    makeList(_returnLines, _returnList, true);
    _returnList->setObjectName(QStringLiteral("grocery_return_lines"));
    makeList(_lines, _lineList, false);
    _lineList->setObjectName(QStringLiteral("grocery_cart_lines"));
    _emptyTitle = styledText(l10n("GROCERY_CART_EMPTY_TITLE"), TextStyle::sectionTitle, Tone::strong);
    _emptyTitle->setObjectName(QStringLiteral("grocery_empty_title"));
    _emptySubtitle = styledText(l10n("GROCERY_CART_EMPTY_SUBTITLE"), TextStyle::body, Tone::hint);
    _emptySubtitle->setObjectName(QStringLiteral("grocery_empty_subtitle"));
    for (QLabel* line : {_emptyTitle, _emptySubtitle}) {
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
    }
    _emptyText = layout::Column{layout::stretch, _emptyTitle, _emptySubtitle, layout::stretch}.spacing(Space::xs).widget();
    auto* summary = new QWidget;
    layout::Column{}.spacing(Space::xs).into(_summary).attachTo(summary);
    _total = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _total->setObjectName(QStringLiteral("grocery_total"));
    _subtotal = styledText(QString(), TextStyle::bodySmall, Tone::hint);
    auto* payments = new QWidget;
    layout::Row{}.spacing(Space::s).into(_payments).attachTo(payments);
    _pay = button(l10n("GROCERY_PAY"), ButtonKind::primary, [this] { _a.pay(); });
    _pay->setObjectName(QStringLiteral("grocery_pay"));
    // The line list and the empty text both take the spare height, and render shows exactly one of
    // them, so the total and the pay button keep their place at the bottom.
    auto* cheque = layout::Column{buildHeader(), _tabsRow, _returnTitle, _returnList, _issueTitle, layout::Cell{_lineList, 1},
                                  layout::Cell{_emptyText, 1}, summary,
                                  layout::Row{layout::Column{styledText(l10n("GROCERY_TOTAL"), TextStyle::bodySmall, Tone::normal),
                                                             _total, _subtotal}
                                                  .spacing(Space::xxs),
                                              layout::stretch, payments}
                                      .spacing(Space::m),
                                  _pay}
                       .spacing(Space::s)
                       .margins(Space::l)
                       .widget();
    auto* loading = styledText(l10n("GROCERY_CART_LOADING"), TextStyle::body, Tone::hint);
    loading->setAlignment(Qt::AlignCenter);
    // The page names are matched by the strings in render and must be changed together with them.
    _views = layout::stack({{QStringLiteral("cheque"), cheque}, {QStringLiteral("loading"), loading}});
    layout::Column{_views}.margins(Space::none).attachTo(this);
}

QWidget* CartPanel::buildHeader() {
    _title = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _title->setObjectName(QStringLiteral("grocery_cheque_title"));
    // The page numbers passed to showSection are shared with renderSummary, where the customer
    // card opens 1 and the discount card opens 2; the note card there opens 5.
    auto section = [this](const char* key, int page, const char* name) {
        auto* b = button(l10n(key), ButtonKind::secondary, [this, page] { _a.showSection(page); });
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    _clear = button(l10n("GROCERY_CLEAR_CART"), ButtonKind::quiet, [this] { _a.clearCheque(); });
    _clear->setObjectName(QStringLiteral("grocery_clear_cart"));
    return layout::Column{layout::Row{layout::Cell{_title, 1}, _clear}.spacing(Space::s),
                          layout::Row{layout::Cell{section("GROCERY_SECTION_CLIENT", 1, "grocery_section_client"), 1},
                                      layout::Cell{section("GROCERY_SECTION_DISCOUNT", 2, "grocery_section_discount"), 1},
                                      layout::Cell{section("GROCERY_SECTION_MENU", 3, "grocery_section_menu"), 1}}
                              .spacing(Space::s)}
        .spacing(Space::s)
        .widget();
}

void CartPanel::render(const CartPanelSlice& s) {
    _views->showPage(s.loading ? QStringLiteral("loading") : QStringLiteral("cheque"));
    // A loading slice has no other content, so the widgets keep what they last showed, hidden
    // behind the loading page.
    if (s.loading) return;
    _title->setText(s.title);
    _clear->setVisible(s.showClear);
    renderTabs(s);
    _returnTitle->setText(s.returnTitle);
    _returnTitle->setVisible(!s.returnTitle.isEmpty());
    _issueTitle->setText(s.issueTitle);
    _issueTitle->setVisible(!s.issueTitle.isEmpty());
    _returnLines->setRecords(s.returnLines);
    _returnList->setVisible(!s.returnLines.empty());
    // The list grows to three rows and scrolls beyond that, so returned goods cannot push out the
    // new ones: two lines give 2 * 84 + 4 = 172 pixels, and three or more give 256.
    _returnList->setFixedHeight(static_cast<int>(std::min<std::size_t>(s.returnLines.size(), 3)) * kCartLineHeight + 4);
    // The comparison covers every field of every line. A change elsewhere, such as a new note,
    // leaves the model and its list alone.
    if (_lines->records() != s.lines) _lines->setRecords(s.lines);
    _lineList->setVisible(!s.lines.empty());
    _emptyTitle->setText(s.emptyTitle);
    _emptySubtitle->setText(s.emptySubtitle);
    _emptyText->setVisible(s.lines.empty());
    // This has to follow setRecords, since the index must belong to the rows now in the model.
    // scrollTo moves the list just as far as needed to make the row visible.
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        if (s.lines[i].selected) _lineList->scrollTo(_lines->index(static_cast<int>(i)));
    renderSummary(s);
    _total->setText(s.total);
    _subtotal->setText(s.subtotal);
    _subtotal->setVisible(!s.subtotal.isEmpty());
    renderPayments(s);
    // The parameters are read, changed and written back whole, so the button keeps its tap handler
    // and look while the text and the disabled flag change.
    auto p = _pay->params();
    p.text = s.payLabel;
    p.isDisabled = !s.canPay;
    _pay->setParams(p);
}

void CartPanel::renderTabs(const CartPanelSlice& s) {
    _tabsRow->setVisible(s.showTabs);
    // The row is emptied and built again each time, the plus button and the closing stretch
    // included. _tabButtons is cleared with it so that it lists just the buttons now in the row.
    layout::clear(_tabs);
    _tabButtons.clear();
    for (int i = 0; i < s.tabs.size(); ++i) {
        auto* tab = button(s.tabs[i], i == s.activeTab ? ButtonKind::primary : ButtonKind::secondary, [this, i] { _a.switchCheque(i); });
        _tabButtons << tab;
        _tabs->addWidget(tab);
    }
    auto* add = button(QStringLiteral("+"), ButtonKind::secondary, [this] { _a.newCheque(); });
    add->setObjectName(QStringLiteral("grocery_new_cheque"));
    _tabs->addWidget(add);
    _tabs->addStretch();
}

void CartPanel::renderSummary(const CartPanelSlice& s) {
    // The cards are added in a fixed order, note, discount, customer, and each appears only if the
    // slice has content for it. Without any of them the summary is empty.
    layout::clear(_summary);
    if (!s.note.isEmpty()) _summary->addWidget(noteCard(s.note, [this] { _a.showSection(5); }, [this] { _a.removeNote(); }));
    if (!s.discountShare.isEmpty())
        _summary->addWidget(chequeDiscountCard(s.discountShare, s.discountAmount, [this] { _a.showSection(2); }, [this] { _a.removeDiscount(); }));
    // A return keeps the customer of the sale it takes back, a postponed sale its own: their cards
    // offer no removing.
    std::function<void()> remove;
    if (s.clientRemovable) remove = [this] { _a.removeCustomer(); };
    if (s.client) _summary->addWidget(customerCard(*s.client, QString(), s.currency, [this] { _a.showSection(1); }, std::move(remove)));
}

void CartPanel::renderPayments(const CartPanelSlice& s) {
    layout::clear(_payments);
    _paymentButtons.clear();
    using Kind = grocery_helpers::PaymentTypeIcon::Kind;
    // The index i counts the icons that are skipped as well, so a button reports its position in
    // the whole list. If the second of three icons is none, the two buttons report 0 and 2.
    for (int i = 0; i < static_cast<int>(s.paymentIcons.size()); ++i) {
        const auto& icon = s.paymentIcons[static_cast<std::size_t>(i)];
        if (icon.kind == Kind::none) continue;
        const QString name = icon.kind == Kind::cash ? QStringLiteral("moneyBill") : icon.kind == Kind::uzcard ? QStringLiteral("uzcard") : QStringLiteral("humo");
        auto* b = switchOption(name, icon.lit, [this, i] { _a.paymentTypeChosen(i); });
        b->setObjectName(QStringLiteral("grocery_payment_type"));
        // For cash the tooltip is a localization key and has to be translated; for the other kinds
        // it is shown as it stands.
        setPlainToolTip(b, icon.kind == Kind::cash ? l10n(icon.tooltip) : icon.tooltip);
        _paymentButtons << b;
        _payments->addWidget(b);
    }
    // Cleared before the early return, because layout::clear has already taken the previous button
    // out of the row and mixedPaymentButton would otherwise still hand it out.
    _mixed = nullptr;
    if (!s.mixedPayment) return;
    // The menu icon after the types. Never shown as chosen: it opens the payment screen at once and
    // leaves the choice as it was.
    _mixed = switchOption(QStringLiteral("menu"), false, [this] {
        if (_a.payMixed) _a.payMixed();
    });
    _mixed->setObjectName(QStringLiteral("grocery_mixed_payment"));
    setPlainToolTip(_mixed, l10n("GROCERY_MIXED_PAYMENT"));
    _payments->addWidget(_mixed);
}

}  // namespace marvo
