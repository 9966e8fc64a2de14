/*
 * Draws one order line as a tappable row, and builds the contents of two dialogs, a paged list of
 * marking codes and a gift-card entry. For the row, free functions first work out the discount,
 * the amount and the codes, then the ProductItem constructor turns them into widgets once, so a
 * changed line needs a new ProductItem. Its codes button starts a detached coroutine that shows
 * MarkingCodesDialog, where a change of page or page size goes through refresh. AddGiftCard keeps
 * the typed code and a loading flag, and brings its button in line with them after a change.
 * Optional parts of a layout are passed as null pointers when they are absent.
 */
#include "shared/presentation/components/order/product_item.h"

#include <QCheckBox>
#include <QDialog>
#include <QBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo {
namespace {
// An absent number counts as 0, so callers that divide by the result or must tell absent from zero
// have to check that themselves.
double numOr0(const std::optional<Num>& n) { return n ? n->toDouble() : 0; }

// The label comes back without a parent, so the caller has to put it into a layout. Without a name
// the object name stays unset.
QLabel* text(const QString& t, int px, QRgb colour, const char* name = nullptr) {
    auto* l = new PlainLabel(t);
    l->setFont(AppStyle::baseFont(px));
    setTextColour(l, colour);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

// The line's article and barcode, those it has; none when it has neither.
QLabel* codesLine(const ProductEntity& product) {
    // With article "A1" and barcode "200" the line reads "A1 / 200"; with only one of them there
    // is no separator.
    QStringList codes;
    for (const auto& code : {product.sku, product.barcode})
        if (code && !code->isEmpty()) codes << *code;
    if (codes.isEmpty()) return nullptr;
    return text(codes.join(QStringLiteral(" / ")), 14, AppColors::disabledGrey, "ProductItemCodesLine");
}

// The window is looked up on the tap, not here, because the owner is still being built and is
// placed in its dialog later. Outside a QDialog the tap does nothing.
QWidget* closeButton(QWidget* owner) {
    return new CircularButton({.onTap =
                                   [owner] {
                                       if (auto* d = qobject_cast<QDialog*>(owner->window())) d->reject();
                                   },
                               .icon = AppIcons::close(),
                               .padding = 17});
}

// Either subtitle or trailing may be null: the marking-codes dialog has no trailing widget and the
// gift-card dialog has no subtitle. The middle column takes the spare width, which keeps the
// trailing widget at the right edge.
QWidget* dialogHeader(QWidget* owner, const QString& title, QWidget* subtitle, QWidget* trailing) {
    auto* t = new PlainLabel(title);
    t->setFont(AppStyle::headingFont(24));
    setTone(t, Tone::strong);
    return layout::Row{
        closeButton(owner),
        layout::Column{t, subtitle}.spacing(Space::xxs).grow(1),
        trailing,
    }
        .spacing(Space::l)
        .widget();
}

// A square area that IconTagPainter draws on.
class TagIcon : public QWidget {
public:
    explicit TagIcon(QColor color) : _color(color) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        IconTagPainter{_color}.paint(p, QSizeF(size()));
    }

private:
    QColor _color;
};
// Shows a line's marking codes; the row's click handler does not wait for it.
QCoro::Task<> showCodes(QWidget* context, QString productName, QStringList codes) {
    // The strings are taken by value so that they live in the coroutine's own frame; references
    // could dangle once the click handler has returned.
    co_await showDialogCustom(context, new MarkingCodesDialog(std::move(productName), std::move(codes)));
}

}  // namespace

// Rounds 2.5 to 3 and 0.4 to 0.
int lineDiscountPercent(const OrderItemEntity& line) {
    const double p = numOr0(line.discountPercent);
    // Converting NaN or infinity to int is undefined behaviour, so such a value counts as no
    // discount.
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::round(p));  // std::round takes halves away from zero
}

// Works out a sold row by proportion: a total of 30000 for 3 units gives 20000 when quantity is 2,
// and a negative quantity gives a negative amount. A returned row ignores quantity and shows an
// amount for one unit.
double lineAmountShown(const OrderItemEntity& line, bool isReturned, double quantity) {
    const double base = numOr0(isReturned ? line.returnedMeasurementValue : line.measurementValue);
    // A zero or absent measurement would divide by zero; with 1 the total passes through
    // undivided.
    const double divisor = base == 0 ? 1 : base;
    const double total = numOr0(line.totalPrice);
    if (!isReturned) return total / divisor * quantity;
    const double sale = numOr0(line.salePrice);
    // The stored sale price is preferred to a division, but it takes the sign of the total: a sale
    // price of 10000 with a total of -30000 shows -10000. When the sale price or the total is
    // absent or zero, the division below decides.
    if (line.salePrice && sale != 0 && total != 0) return total < 0 ? -sale : sale;
    return total / divisor;
}

// The sign of quantity picks the group in a sale. With codes A and B, where A has a returning
// order, quantity 2 lists B and quantity -1 lists A. The order of the line's codes is kept.
QStringList markingCodesShown(const OrderItemEntity& line, const QString& orderType, double quantity) {
    QStringList out;
    const auto infos = line.markingCodeInfos.value_or(std::vector<MarkingCodeInfoEntity>{});
    for (const QString& code : line.markingCodes.value_or(std::vector<QString>{})) {
        if (orderType == QLatin1String("RETURN")) {
            out << code;
            continue;
        }
        const MarkingCodeInfoEntity* info = nullptr;
        for (const auto& i : infos)
            if (i.markingCode == code) {
                info = &i;
                break;
            }
        // A code without an info record, or with an empty returning order, counts as not taken and
        // so stays with the sold row.
        const bool taken = info && !info->returnedByOrderId.value_or(QString()).isEmpty();
        if (quantity < 0 ? taken : !taken) out << code;
    }
    return out;
}

// Coordinates are fractions of the given size, so the tag scales with it: at 16 by 16 the hole is
// centred near (3.2, 3.2) with a radius of about 1.4.
void IconTagPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width(), h = size.height();
    const auto at = [&](double x, double y) { return QPointF(x * w, y * h); };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(at(0, 0.456));
    path.lineTo(at(0.406, 0.898));
    path.quadTo(at(0.467, 0.96), at(0.528, 0.898));
    path.lineTo(at(0.896, 0.530));
    path.quadTo(at(0.957, 0.468), at(0.896, 0.407));
    path.lineTo(at(0.516, 0.027));
    path.quadTo(at(0.488, 0), at(0.454, 0));
    path.lineTo(at(0.087, 0));
    path.quadTo(at(0, 0), at(0, 0.087));
    path.closeSubpath();
    // The outline runs counter-clockwise and an ellipse clockwise, so the non-zero rule leaves
    // the hole empty.
    path.addEllipse(at(0.202, 0.202), 0.087 * w, 0.087 * h);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
}

namespace {

// The translated text carries a {percent} placeholder, so each language can put the number where
// it belongs.
QWidget* discountRow(int percent) {
    return layout::Row{
        new TagIcon(AppColors::color(AppColors::error)),
        text(l10n("SHARED_MANUAL_DISCOUNT_PERCENT").replace(QStringLiteral("{percent}"), QString::number(percent)), 14,
             AppColors::error, "ProductItemDiscount"),
        layout::stretch,
    }
        .spacing(Space::xs)
        .widget();
}

QWidget* sellerRow(const QString& name) {
    return layout::Row{
        layout::stretch,
        new Circle(AppColors::color(AppColors::link), 8),
        text(QLatin1Char(' ') + name, 14, AppColors::textGrey, "ProductItemSeller"),
    }
        .spacing(Space::none)
        .widget();
}

}  // namespace

// Reads the state from _p and calls onSelected without a null check, so it may be used only when
// that callback is set; the constructor sees to this.
TouchCheckBox* ProductItem::selectionBox() {
    auto* select = new TouchCheckBox;
    select->setObjectName(QStringLiteral("ProductItemSelect"));
    select->setChecked(_p.isSelected);
    select->setEnabled(_p.selectionEnabled);
    // Listens to clicked rather than toggled because clicked is not emitted by setChecked, so only
    // the user's own action reaches onSelected.
    connect(select, &QCheckBox::clicked, this, [this](bool checked) {
        if (_p.selectionEnabled) _p.onSelected(checked);
    });
    return select;
}

// The codes are copied into the tap handler, which runs long after the constructor's local list is
// gone. Hovering swaps only the pixmap, so the icon label has to live as long as the button.
WidgetButton* ProductItem::markingCodesButton(const QString& productName, const QStringList& codes) {
    auto* icon = new PlainLabel;
    const auto iconFor = [](bool hovered) {
        return AppIcons::asset(QStringLiteral("qr_code.svg"), {16, 16},
                               AppColors::color(hovered ? AppColors::link : AppColors::disabledGrey));
    };
    icon->setPixmap(iconFor(false));
    auto* button = new WidgetButton(icon, {.onTap = [this, productName, codes] {
                                               startDetached(showCodes(this, productName, codes),
                                                             QStringLiteral("ProductItem: marking codes"));
                                           },
                                           .onHover = [icon, iconFor](bool h) { icon->setPixmap(iconFor(h)); },
                                           .color = QColor(Qt::transparent),
                                           .padding = {4, 4, 4, 4}});
    button->setObjectName(QStringLiteral("ProductItemCodes"));
    CustomToolTip::attach(button, l10n("SHARED_MARKING_CODES_TOOLTIP"), false);
    return button;
}

// From here on the data must be read from _p, because params has been moved from. The reference to
// the line below stays valid since it points into the member.
ProductItem::ProductItem(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    const OrderItemEntity& line = _p.line;
    const int percent = lineDiscountPercent(line);
    const double base = numOr0(_p.isReturned ? line.returnedMeasurementValue : line.measurementValue);
    const double amount = lineAmountShown(line, _p.isReturned, _p.quantity);
    const QStringList codes = markingCodesShown(line, _p.orderType, _p.quantity);
    const ProductEntity& product = line.product;

    // Without onSelected there is no box at all, while selectionEnabled set to false still shows
    // one that can't be changed.
    TouchCheckBox* select = _p.onSelected ? selectionBox() : nullptr;
    const auto unit = product.measurementUnit.value_or(MeasurementUnitEntity{});
    auto* name = text(QString(), 16, AppColors::black, "ProductItemName");
    // The whole name, on two lines when long: a cut name ("Порошок стиральный Head & Shoul…")
    // leaves the cashier guessing which product it was.
    name->setText(product.name.value_or(QString()));
    name->setWordWrap(true);
    WidgetButton* codesButton = codes.isEmpty() ? nullptr : markingCodesButton(product.name.value_or(QString()), codes);
    _codesButton = codesButton;
    // Uses the rounded percent, so a discount of 0.4 gets no tag row and one of 0.5 reads as 1.
    QWidget* discount = percent >= 1 ? discountRow(percent) : nullptr;

    // A free price wins over a wholesale price when both flags are set. This colour also serves
    // the amount when there is no discount of at least one percent.
    const QRgb plain = product.freePrice.value_or(false)          ? AppColors::freePrice
                       : line.usedWholesalePrice.value_or(false) ? AppColors::wholesale
                                                                 : AppColors::link;
    QLabel* was = nullptr;
    // Tests the unrounded percent. The struck-out price stays grey for an ordinary line and takes
    // the special colour for a free or wholesale price.
    if (numOr0(line.discountPercent) > 0) {
        was = text(FormatNumber::formatMoneyWithCurrency(numOr0(line.price) * base, _p.currency), 14,
                   plain == AppColors::link ? AppColors::disabledGrey : plain, "ProductItemUndiscounted");
        QFont f = was->font();
        f.setStrikeOut(true);
        was->setFont(f);
    }
    const auto sellers = line.sellers.value_or(std::vector<SellersEntity>{});
    // Only the first seller is shown, even when the line has several.
    QWidget* seller = sellers.empty() ? nullptr : sellerRow(sellers.front().seller.name.value_or(QString()));

    auto* content = new QWidget;
    layout::Row{
        select,
        layout::Column{
            layout::Row{
                text(FormatNumber::formatMeasure(_p.quantity, unit.precision) + QLatin1Char(' ') +
                         (unit.shortName && !unit.shortName->isEmpty() ? *unit.shortName : l10n("SHARED_UNITS_SHORT")),
                     16, _p.isReturned ? AppColors::error : AppColors::textGrey, "ProductItemQuantity"),
                text(QStringLiteral(" x "), 16, AppColors::disabledGrey),
                name,
                layout::Gap{codesButton ? Space::s : Space::none},
                codesButton,
                layout::stretch,
            }
                .spacing(Space::none),
            codesLine(product),
            _p.isReturned ? text(l10n("SHARED_RETURNED_PRODUCT"), 14, AppColors::error, "ProductItemReturned") : nullptr,
            discount,
        }
            .spacing(Space::xxs)
            .grow(1),
        layout::Column{
            layout::Cell{text(FormatNumber::formatMoneyWithCurrency(amount, _p.currency), 16,
                              percent >= 1 ? AppColors::error : plain, "ProductItemAmount"),
                         0, Qt::AlignRight},
            layout::Cell{was, 0, Qt::AlignRight},
            seller,
        }
            .spacing(Space::xxs),
    }
        .margins(Space::s)
        .spacing(Space::l)
        .attachTo(content);

    // The whole content sits inside one button, so a tap on the text or the empty space calls
    // onTap. The selection box and the codes button are nested in it, and Qt offers a click to the
    // innermost widget first.
    layout::Column{new WidgetButton(content, {.onTap = _p.onTap,
                                              .color = AppColors::color(AppColors::panelLightGrey),
                                              .padding = {0, 0, 0, 0}})}
        .attachTo(this);
}

// The steps depend on each other: refresh fills _list and the layout of _bar, so both must be in
// place before the call at the end.
MarkingCodesDialog::MarkingCodesDialog(QString productName, QStringList codes, QWidget* parent)
    : QWidget(parent), _codes(std::move(codes)), _list(nullptr), _bar(new QWidget) {
    setFixedWidth(784);
    auto* listBox = new QWidget;
    QBoxLayout* list = nullptr;
    // The layout builder hands its box layout out through list, as refresh needs it later. The
    // cast below holds only while a Column is built on a QVBoxLayout.
    layout::Column{}.spacing(Space::s).into(list).attachTo(listBox);
    _list = static_cast<QVBoxLayout*>(list);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(listBox);
    const QWidget* win = parent ? parent->window() : nullptr;
    const int screenHeight = win ? win->height() : 1000;
    // The list scrolls beyond this height. A window 1000 high, also the value used without a
    // parent, gives 666; one 400 high would give 66, so the floor of 120 applies.
    scroll->setMaximumHeight(std::max(120, screenHeight - 334));
    layout::Row{}.spacing(Space::xs).attachTo(_bar);
    layout::Column{
        dialogHeader(this, l10n("SHARED_MARKING_CODES_TITLE"),
                     text(productName, 16, AppColors::disabledGrey, "MarkingCodesProduct"), nullptr),
        new SettingsDivider,
        layout::Cell{scroll, 1},
        _bar,
    }
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
    refresh();
}

// Division rounded up: 25 codes at 10 a page make 3 pages. An empty list still counts as one page,
// and _pageSize stays at 1 or more, so the division is always defined.
int MarkingCodesDialog::pageCount() const {
    return std::max(1, static_cast<int>((_codes.size() + _pageSize - 1) / _pageSize));
}

void MarkingCodesDialog::choosePage(int page) {
    _page = page;
    refresh();
}

// Goes back to page 1 because the old page may no longer exist: page 3 of 25 codes at 10 a page is
// past the end at 20 a page. The lower bound of 1 protects the division in pageCount.
void MarkingCodesDialog::choosePageSize(int size) {
    _pageSize = std::max(1, size);
    _page = 1;
    refresh();
}

void MarkingCodesDialog::refresh() {
    // Pages count from 1, so page 2 at 10 a page starts at index 10. On the last page mid returns
    // just the codes that are left.
    _shown = _codes.mid((_page - 1) * _pageSize, _pageSize);
    // takeAt gives up the layout item but not the widget it holds, so the two are disposed of
    // separately. The stretch at the end is an item without a widget.
    while (QLayoutItem* item = _list->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (const QString& code : _shown) {
        auto* r = text(code, 16, AppColors::textGrey, "MarkingCodeRow");
        r->setFixedHeight(56);
        r->setContentsMargins(px(Space::l), 0, px(Space::l), 0);
        r->setAttribute(Qt::WA_StyledBackground);
        r->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _list->addWidget(r);
    }
    // Keeps the fixed-height rows at the top when a page is short.
    _list->addStretch();
    auto* bar = static_cast<QBoxLayout*>(_bar->layout());
    while (QLayoutItem* item = bar->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Rebuilt after the current event: the bar's own buttons are what asked for the change.
    QTimer::singleShot(0, this, [this, bar] {
        // Two changes within one event queue two calls; the first builds the bar from the latest
        // page and size, and the second finds it filled and stops. With the dialog as context
        // object, the call is dropped if the dialog is destroyed first.
        if (bar->count() > 0) return;
        bar->addWidget(new PaginationWidget(_page, pageCount(), [this](int p) { choosePage(p); }));
        bar->addStretch();
        bar->addWidget(new PaginationSortWidget(_pageSize, [this](int n) { choosePageSize(n); }));
    });
}

// The callback onAdd is called without a check, so it must be set.
AddGiftCard::AddGiftCard(bool isLoading, std::function<void(const QString&)> onAdd, QWidget* parent)
    : QWidget(parent), _loading(isLoading), _onAdd(std::move(onAdd)) {
    // The button is made before the field because the field's callbacks end in refreshButton,
    // which uses _add.
    _add = button(l10n("SHARED_ADD"), ButtonKind::primary, [this] { submit(); }, {.width = 144, .height = 48});
    _field = new CustomTextField({.autofocus = true,
                                  .onChanged =
                                      [this](const QString& t) {
                                          _code = t;
                                          refreshButton();
                                      },
                                  .hintText = l10n("SHARED_GIFT_CARD_CODE_HINT"),
                                  .onSubmitted = [this](const QString&) { submit(); }});
    _field->setFixedWidth(304);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("GiftCardBox"));
    setSurface(card, Surface::panel);
    card->setFixedWidth(622);
    auto* icon = new PlainLabel;
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(QStringLiteral("GiftCardIcon"));
    icon->setPixmap(AppIcons::asset(QStringLiteral("gift_card.svg"), {28, 28}, AppColors::color(AppColors::primary)));
    auto* divider = new QWidget;
    divider->setFixedSize(2, 40);
    // A plain QWidget paints a style sheet background only with this attribute.
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setObjectName(QStringLiteral("GiftCardDivider"));
    layout::Column{
        text(l10n("SHARED_GIFT_CARD_CODE_LABEL"), 16, AppColors::textGrey),
        layout::Row{icon, divider, _field, layout::stretch}.spacing(Space::l),
    }
        .margins(Space::l)
        .spacing(Space::m)
        .attachTo(card);
    layout::Column{dialogHeader(this, l10n("SHARED_GIFT_CARD_TITLE"), nullptr, _add), card}
        .margins(Space::xxxl)
        .spacing(Space::xxl)
        .attachTo(this);
    // Sets the first state: with no code typed yet the button starts disabled.
    refreshButton();
}

// Loading is switched by the owner, not by submit, so the owner has to turn it on when its request
// starts and off when it ends.
void AddGiftCard::setLoading(bool isLoading) {
    _loading = isLoading;
    refreshButton();
}

// Changes two flags in a copy of the current parameters and sets the copy back, so the label, size
// and tap handler are kept.
void AddGiftCard::refreshButton() {
    auto p = _add->params();
    p.isDisabled = _code.trimmed().isEmpty();
    p.isLoading = _loading;
    _add->setParams(p);
}

// Reached from the button and from Enter in the field. Enter bypasses the button's disabled and
// loading states, so both conditions are checked again here.
void AddGiftCard::submit() {
    // The code goes over as typed; only a blank one is refused.
    if (_loading || _code.trimmed().isEmpty()) return;
    _onAdd(_code);
}

}  // namespace marvo
