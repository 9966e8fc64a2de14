/*
 * Builds the detail column of one order from a DetailsSlice: payments, cart and particulars, top
 * to bottom. The constructor creates the empty column and keeps its layout in _body; render clears
 * that layout and builds the three blocks anew for the slice it gets. cartOf splits an order line
 * by its sold and returned amounts, so one line can give two cart rows.
 */
#include "features/order_view/presentation/order_details_section.h"

#include <QBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/components/order/order_sections.h"
#include "shared/presentation/components/order/product_item.h"

namespace marvo::order_view {

namespace {

// An absent number counts as zero, so a line without a returned amount passes as fully sold.
double valueOf(const std::optional<Num>& n) { return n ? n->toDouble() : 0.0; }

QWidget* cartOf(const DetailsSlice& slice) {
    const OrderEntity& order = slice.order;
    const QString cashier =
        order.orderDetail && order.orderDetail->user ? order.orderDetail->user->name.value_or(QString()) : QString();
    // Receives the column's layout from into, so that product rows can be appended below the
    // heading.
    QBoxLayout* rows = nullptr;
    auto* cart = layout::Column{
        layout::Row{styledText(l10n("ORDER_CART"), TextStyle::sectionTitle, Tone::strong), layout::stretch,
                    styledText(l10n("ORDER_CASHIER") + QStringLiteral(" · ") + cashier, TextStyle::bodySmall)}
            .spacing(Space::s),
    }.spacing(Space::s).into(rows).widget();
    const auto lines = order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems
                                                                          : std::vector<OrderItemEntity>{};
    const QString type = order.orderType.value_or(QString());
    // With 5 sold and 2 returned the row carries 3; with 5 and 5 the line gets no row here.
    for (const auto& line : lines) {
        const double sold = valueOf(line.measurementValue);
        const double returned = valueOf(line.returnedMeasurementValue);
        if (sold > returned)
            rows->addWidget(new ProductItem({.line = line, .isReturned = false, .orderType = type,
                                             .quantity = sold - returned, .currency = slice.currency}));
    }
    // A second pass keeps the returned rows after all the sold ones. Their quantity is negative: 2
    // returned is passed as -2.
    for (const auto& line : lines) {
        const double returned = valueOf(line.returnedMeasurementValue);
        if (returned > 0)
            rows->addWidget(new ProductItem({.line = line, .isReturned = true, .orderType = type, .quantity = -returned,
                                             .currency = slice.currency}));
    }
    return cart;
}

}  // namespace

OrderDetailsSection::OrderDetailsSection(QWidget* parent) : Section(parent) {
    // Clear of the page's scroll bar on the right.
    layout::Column{}.spacing(Space::xl).margins(Space::none, Space::none, Space::l, Space::none).into(_body).attachTo(this);
}

void OrderDetailsSection::render(const DetailsSlice& slice) {
    layout::clear(_body);
    _body->addWidget(new PaymentsSection(slice.order, slice.currency));
    _body->addWidget(cartOf(slice));
    _body->addWidget(new DetailsSection(slice.order, slice.cashboxName, slice.financesEnabled, slice.currency));
    // Takes the spare height, so the blocks stay together at the top.
    _body->addStretch(1);
}

}  // namespace marvo::order_view
