/*
 * Draws one order as a clickable row and lets the arrow keys walk between rows. The constructor
 * hands build to a status builder, which calls it with the delivery status; build lays out the row
 * from _p and adds the strip for a queued order. Key handling rests on the object name
 * OrderRowButton: keysTarget finds the button by it, eventFilter listens to that button, and
 * rowsOf collects the rows that have one. downToRows leads from a search field into the same
 * chain.
 */
#include "shared/presentation/components/order/order_item_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/outbound_status_views.h"

namespace marvo {
namespace {
double numOr0(const std::optional<Num>& n) { return n ? n->toDouble() : 0; }

QLabel* text(const QString& t, int px, QRgb colour, const char* name = nullptr) {
    auto* l = new PlainLabel(t);
    l->setFont(AppStyle::baseFont(px));
    setTextColour(l, colour);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

// A rounded chip (radius from the stylesheet, by its object name) in a fill colour.
QWidget* chip(QWidget* icon, const QString& t, QRgb fill, QRgb colour, const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    setFillColour(w, fill);
    layout::Row{icon, text(t, 14, colour, "ChipText")}
        .margins(Space::s, Space::xxs, Space::sm, Space::xxs)
        .spacing(Space::xs)
        .attachTo(w);
    return w;
}
// The quantity box at the row's start: units, and those returned.
QWidget* quantityBox(const OrderRowFigures& f) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("OrderRowQuantity"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setMinimumSize(96, 56);
    // Returns are shown beside the quantity and not taken off it: 5 units with 2 returned read as
    // 5 ( -2 ), then the unit.
    layout::Row{
        text(FormatNumber::formatNumber(f.quantity), 16, AppColors::textGrey, "OrderRowQuantityValue"),
        f.returned > 0 ? text(QStringLiteral(" ( -%1 )").arg(FormatNumber::formatNumber(f.returned)), 16,
                              AppColors::error, "OrderRowReturned")
                       : nullptr,
        text(QLatin1Char(' ') + l10n("SHARED_UNITS_SHORT"), 16, AppColors::textGrey),
    }
        .margins(Space::m, Space::none)
        .spacing(Space::none)
        .attachTo(box);
    return box;
}

QString shownDate(const QString& date) {
    try {
        return StringDateFormat::getFormattedDateTime(date, QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
    } catch (const DateFormatException&) {
        // Shown as given: the row stays readable even with an odd time text.
        return date;
    }
}

// The dot of a postponed order, in the colour of its park status.
QWidget* parkMark(const OrderEntity& order) {
    auto* mark = new Circle(AppColors::color(parkStatusColor(order.parkStatus)), 10);
    mark->setObjectName(QStringLiteral("OrderRowParkMark"));
    return mark;
}

// Under the total: the loyalty the order moved, or room that keeps rows with a customer even.
QWidget* belowTotal(const OrderRowFigures& f, const OrderDetailEntity& detail, const QString& currency) {
    // The loyalty chip takes the place of the spacer, so a row holds one or the other. The sign is
    // written by hand and the amount made absolute: a movement of -1500 gives a minus followed by
    // 1500 as money. With neither a movement nor a customer's first name there is nothing here.
    if (f.loyaltyMovement != 0) {
        const QString sign = f.loyaltyMovement > 0 ? QStringLiteral("+ ") : QStringLiteral("- ");
        return chip(nullptr, sign + FormatNumber::formatMoneyWithCurrency(std::abs(f.loyaltyMovement), currency),
                    AppColors::primarySoft, AppColors::link, "OrderRowLoyalty");
    }
    if (!detail.customer || !detail.customer->firstName) return nullptr;
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("OrderRowSpacer"));
    spacer->setFixedHeight(32);
    return spacer;
}

// The delivery strip under a row that passed through the queue.
QWidget* statusStrip(OutboundEntityStatus status) {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("OrderRowStatusStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    layout::Row{
        new OutboundStatusIcon(status),
        text(l10n(outboundStatusTextKey(status)), 14, AppColors::textGrey, "OrderRowStatusText"),
        layout::stretch,
    }
        .margins(Space::l, Space::xs)
        .spacing(Space::s)
        .attachTo(strip);
    return strip;
}

}  // namespace

// Without a detail every figure is 0. Products, services and sets add up to one quantity, so 3, 1
// and 2 give 6. The loyalty movement is net and can be negative: an income of 500 and an outcome
// of 2000 give -1500.
OrderRowFigures orderRowFiguresOf(const OrderEntity& order) {
    if (!order.orderDetail) return {};
    const OrderDetailEntity& d = *order.orderDetail;
    return {.quantity = numOr0(d.totalProductsMeasurementValue) + numOr0(d.totalServicesMeasurementValue) +
                        numOr0(d.totalSetsMeasurementValue),
            .returned = numOr0(d.totalReturnedMeasurementValue),
            .loyaltyMovement = numOr0(d.loyaltyBalanceIncome) - numOr0(d.loyaltyBalanceOutcome)};
}

QRgb parkStatusColor(const std::optional<QString>& parkStatus) {
    if (parkStatus == QLatin1String("expired")) return AppColors::warning;
    if (parkStatus == QLatin1String("active")) return AppColors::primary;
    // Reached by an absent status too, since an empty optional never equals a text.
    return AppColors::shopGreen;
}

const char* outboundStatusTextKey(OutboundEntityStatus status) {
    switch (status) {
    case OutboundEntityStatus::synced: return msgKey("SYNCHRONIZED");
    case OutboundEntityStatus::failed:
    case OutboundEntityStatus::blockedByConflict: return msgKey("SYNCHRONIZED_WITH_ERROR");
    default: return msgKey("NOT_SYNCHRONIZED");
    }
}

OrderItemWidget::OrderItemWidget(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    auto reader = _p.reader ? _p.reader : OutboundStatusBuilder::defaultReader();
    // The status recorded in the order itself is passed along with the reader, and an order
    // without an id goes in as an empty text. The callback runs build, which reads _p, so _p has
    // to be filled before the builder is made; the initialiser list sees to that.
    _status = new OutboundStatusBuilder(
        _p.order.id.value_or(QString()), OutboundEntityKind::order,
        recordedOutboundStatus(_p.order.createdOffline, _p.order.serverConfirmedAtMs),
        [this](OutboundEntityStatus s, const OutboundStatusSnapshot&) { return build(s); }, reader);
    layout::Column{_status}.attachTo(this);
}

QWidget* OrderItemWidget::build(OutboundEntityStatus status) {
    // Any status but notQueued, synced included, gets both the border and the strip.
    const bool queued = status != OutboundEntityStatus::notQueued;
    const OrderRowFigures f = orderRowFiguresOf(_p.order);
    // An order without a detail still gets a full row, with a total of 0 and an empty shop name.
    const OrderDetailEntity detail = _p.order.orderDetail.value_or(OrderDetailEntity{});

    auto* qtyBox = quantityBox(f);

    // Title, number, date and customer.
    QWidget* mark = _p.isPostponed ? parkMark(_p.order) : nullptr;
    auto* title = text(_p.title + QStringLiteral(" #") + _p.order.orderNumber.value_or(QString()), 16,
                       AppColors::black, "OrderRowTitle");
    const QString date = shownDate(_p.date);
    QWidget* customer = nullptr;
    if (!_p.customerName.isEmpty()) {
        auto* person = new PlainLabel;
        person->setPixmap(AppIcons::asset(QStringLiteral("client.svg"), {14, 14}, AppColors::color(AppColors::link)));
        customer = chip(person, _p.customerName, AppColors::primarySoft, AppColors::link, "OrderRowCustomer");
    }

    // Total, shop and loyalty.
    auto* total = text(FormatNumber::formatMoneyWithCurrency(numOr0(detail.totalPrice), _p.currency), 16,
                       detail.hasDiscount.value_or(false) ? AppColors::error : AppColors::link, "OrderRowTotal");
    total->setAlignment(Qt::AlignRight);
    QWidget* below = belowTotal(f, detail, _p.currency);
    auto* arrow = new PlainLabel;
    arrow->setObjectName(QStringLiteral("OrderRowArrow"));
    const auto arrowFor = [](bool hovered) {
        return AppIcons::asset(QStringLiteral("circle-right-arrow.svg"), {20, 20},
                               AppColors::color(hovered ? AppColors::link : AppColors::disabledGrey));
    };
    // The hover state is kept in the row and not in the arrow, so a row built again under the
    // pointer starts with the arrow in the right colour.
    arrow->setPixmap(arrowFor(_hovered));

    auto* content = new QWidget;
    layout::Row{
        qtyBox,
        layout::Column{
            layout::Row{mark, title, layout::stretch}.spacing(Space::s),
            layout::Row{text(date, 14, AppColors::disabledGrey, "OrderRowDate"), customer, layout::stretch}.spacing(Space::m),
        }
            .spacing(Space::xs)
            .grow(1),
        layout::Column{
            layout::Cell{total, 0, Qt::AlignRight},
            layout::Row{
                layout::stretch,
                new Circle(AppColors::color(AppColors::link), 8),
                text(detail.shop ? detail.shop->name.value_or(QString()) : QString(), 14, AppColors::textGrey,
                     "OrderRowShop"),
            }
                .spacing(Space::xs),
            layout::Cell{below, 0, f.loyaltyMovement != 0 ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment()},
        }
            .spacing(Space::xs),
        arrow,
    }
        .margins(Space::s)
        .spacing(Space::l)
        .attachTo(content);

    auto* button = new WidgetButton(
        content, {.onTap = _p.onTap,
                  .onHover =
                      [this, arrow, arrowFor](bool hovered) {
                          _hovered = hovered;
                          arrow->setPixmap(arrowFor(hovered));
                      },
                  .color = AppColors::color(AppColors::panelGrey),
                  .borderColor = queued ? std::optional(AppColors::color(AppColors::divider)) : std::nullopt,
                  .borderRadius = 16,
                  .padding = {0, 0, 0, 0}});
    // keysTarget finds the button by this name and eventFilter compares against it, so another
    // name would leave the row out of arrow-key navigation.
    button->setObjectName(QStringLiteral("OrderRowButton"));
    button->installEventFilter(this);
    if (!queued) return button;

    auto* box = layout::Column{button, statusStrip(status)}.spacing(Space::none).widget();
    return box;
}

namespace {

// The rows of the list `rows` holds, top to bottom, those shown.
std::vector<OrderItemWidget*> rowsOf(QWidget* rows) {
    std::vector<OrderItemWidget*> out;
    // findChildren searches at every depth and promises no visual order, so the rows are sorted by
    // their top edge in the coordinates of `rows`. A row scrolled out of view still counts as
    // visible. One without a button is left out, and giveKeysTo depends on that, as it uses
    // keysTarget unchecked.
    for (auto* row : rows->findChildren<OrderItemWidget*>())
        if (row->isVisible() && row->keysTarget()) out.push_back(row);
    std::sort(out.begin(), out.end(), [rows](QWidget* a, QWidget* b) { return a->mapTo(rows, QPoint()).y() < b->mapTo(rows, QPoint()).y(); });
    return out;
}

void giveKeysTo(OrderItemWidget* row) {
    QWidget* target = row->keysTarget();
    target->setFocus(Qt::TabFocusReason);
    // The nearest scroll area around the row brings it into view, since the next row may lie
    // beyond the edge. The whole row is passed, not the button, so its status strip is counted in.
    // Without a scroll area only the focus moves.
    for (QWidget* w = row->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(row, 0, 0);
            break;
        }
}

// Arrow keys can carry KeypadModifier, on the number pad and on macOS, so that one is ignored.
// With any other modifier, such as Shift or Ctrl, the key is not plain and stays with the focused
// widget.
bool plainKey(const QKeyEvent* key, int which) {
    return key->key() == which && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Arrow down in a list's search field: the first row takes the keys.
class DownToRows final : public QObject {
public:
    // The field owns the filter, so it lives as long as the field and the caller keeps no pointer.
    // The list may be destroyed earlier; _rows then turns null and the keys pass through.
    DownToRows(QWidget* field, QWidget* rows) : QObject(field), _rows(rows) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !_rows || !plainKey(static_cast<QKeyEvent*>(event), Qt::Key_Down)) return false;
        const auto rows = rowsOf(_rows);
        // With no row to go to, the field keeps the key.
        if (rows.empty()) return false;
        giveKeysTo(rows.front());
        return true;
    }

private:
    QPointer<QWidget> _rows;
};

}  // namespace

QWidget* OrderItemWidget::keysTarget() const { return findChild<QWidget*>(QStringLiteral("OrderRowButton")); }

void OrderItemWidget::downToRows(QWidget* field, QWidget* rows) { new DownToRows(field, rows); }

bool OrderItemWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == keysTarget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool down = plainKey(key, Qt::Key_Down);
        if ((down || plainKey(key, Qt::Key_Up)) && parentWidget()) {
            // The rows are looked up again on each press, so ones added, hidden or moved since are
            // taken into account. Only rows somewhere under this row's parent can be reached.
            const auto rows = rowsOf(parentWidget());
            const auto at = std::find(rows.begin(), rows.end(), this);
            if (at != rows.end()) {
                if (down && std::next(at) != rows.end()) giveKeysTo(*std::next(at));
                if (!down && at != rows.begin()) giveKeysTo(*std::prev(at));
            }
            // The key is consumed at the first and last row too: the focus stays where it is and
            // the press goes no further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace marvo
