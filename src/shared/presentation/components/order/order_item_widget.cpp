#include "shared/presentation/components/order/order_item_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/outbound_status_views.h"

namespace marvo {
namespace {
double numOr0(const std::optional<Num>& n) { return n ? n->toDouble() : 0; }

QLabel* text(const QString& t, int px, QRgb colour, const char* name = nullptr) {
    auto* l = new QLabel(t);
    l->setFont(AppStyle::baseFont(px));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::color(colour).name()));
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

QWidget* chip(QWidget* icon, const QString& t, QRgb fill, QRgb colour, const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                         .arg(QLatin1String(name), AppColors::color(fill).name()));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    if (icon) row->addWidget(icon);
    row->addWidget(text(t, 14, colour, "ChipText"));
    return w;
}
}  // namespace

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
    return 0xFF6FCF97;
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto reader = _p.reader ? _p.reader : OutboundStatusBuilder::defaultReader();
    _status = new OutboundStatusBuilder(
        _p.order.id.value_or(QString()), OutboundEntityKind::order,
        recordedOutboundStatus(_p.order.createdOffline, _p.order.serverConfirmedAtMs),
        [this](OutboundEntityStatus s, const OutboundStatusSnapshot&) { return build(s); }, reader);
    layout->addWidget(_status);
}

QWidget* OrderItemWidget::build(OutboundEntityStatus status) {
    const bool queued = status != OutboundEntityStatus::notQueued;
    const OrderRowFigures f = orderRowFiguresOf(_p.order);
    const OrderDetailEntity detail = _p.order.orderDetail.value_or(OrderDetailEntity{});

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(16);

    // Quantity box.
    auto* qtyBox = new QWidget;
    qtyBox->setObjectName(QStringLiteral("OrderRowQuantity"));
    qtyBox->setAttribute(Qt::WA_StyledBackground);
    qtyBox->setMinimumSize(96, 56);
    auto* qtyRow = new QHBoxLayout(qtyBox);
    qtyRow->setContentsMargins(12, 0, 12, 0);
    qtyRow->setSpacing(0);
    qtyRow->addWidget(text(FormatNumber::formatNumber(f.quantity), 16, AppColors::textGrey, "OrderRowQuantityValue"));
    if (f.returned > 0)
        qtyRow->addWidget(text(QStringLiteral(" ( -%1 )").arg(FormatNumber::formatNumber(f.returned)), 16,
                               AppColors::error, "OrderRowReturned"));
    qtyRow->addWidget(text(QLatin1Char(' ') + l10n("SHARED_UNITS_SHORT"), 16, AppColors::textGrey));
    row->addWidget(qtyBox);

    // Title, number, date and customer.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    if (_p.isPostponed) {
        auto* mark = new Circle(AppColors::color(parkStatusColor(_p.order.parkStatus)), 10);
        mark->setObjectName(QStringLiteral("OrderRowParkMark"));
        top->addWidget(mark);
    }
    auto* title = text(_p.title + QStringLiteral(" #") + _p.order.orderNumber.value_or(QString()), 16,
                       AppColors::black, "OrderRowTitle");
    top->addWidget(title);
    top->addStretch();
    middle->addLayout(top);
    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    QString date = _p.date;
    try {
        date = StringDateFormat::getFormattedDateTime(_p.date, QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
    } catch (const DateFormatException&) {
        // Shown as given: the row stays readable even with an odd time text.
    }
    second->addWidget(text(date, 14, AppColors::disabledGrey, "OrderRowDate"));
    if (!_p.customerName.isEmpty()) {
        auto* person = new QLabel;
        person->setPixmap(AppIcons::asset(QStringLiteral("client.svg"), {14, 14}, AppColors::color(AppColors::link)));
        second->addWidget(chip(person, _p.customerName, AppColors::primarySoft, AppColors::link, "OrderRowCustomer"));
    }
    second->addStretch();
    middle->addLayout(second);
    row->addLayout(middle, 1);

    // Total, shop and loyalty.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* total = text(FormatNumber::formatMoneyWithCurrency(numOr0(detail.totalPrice), _p.currency), 16,
                       detail.hasDiscount.value_or(false) ? AppColors::error : AppColors::link, "OrderRowTotal");
    total->setAlignment(Qt::AlignRight);
    right->addWidget(total, 0, Qt::AlignRight);
    auto* shopRow = new QHBoxLayout;
    shopRow->setSpacing(6);
    shopRow->addStretch();
    shopRow->addWidget(new Circle(AppColors::color(AppColors::link), 8));
    shopRow->addWidget(text(detail.shop ? detail.shop->name.value_or(QString()) : QString(), 14, AppColors::textGrey,
                            "OrderRowShop"));
    right->addLayout(shopRow);
    if (f.loyaltyMovement != 0) {
        const QString sign = f.loyaltyMovement > 0 ? QStringLiteral("+ ") : QStringLiteral("- ");
        right->addWidget(chip(nullptr, sign + FormatNumber::formatMoneyWithCurrency(std::abs(f.loyaltyMovement), _p.currency),
                              AppColors::primarySoft, AppColors::link, "OrderRowLoyalty"),
                         0, Qt::AlignRight);
    } else if (detail.customer && detail.customer->firstName) {
        auto* spacer = new QWidget;
        spacer->setObjectName(QStringLiteral("OrderRowSpacer"));
        spacer->setFixedHeight(32);
        right->addWidget(spacer);
    }
    row->addLayout(right);
    auto* arrow = new QLabel;
    arrow->setObjectName(QStringLiteral("OrderRowArrow"));
    const auto arrowFor = [](bool hovered) {
        return AppIcons::asset(QStringLiteral("circle-right-arrow.svg"), {20, 20},
                               AppColors::color(hovered ? AppColors::link : AppColors::disabledGrey));
    };
    arrow->setPixmap(arrowFor(_hovered));
    row->addWidget(arrow);

    auto* button = new WidgetButton(
        content, {.onTap = _p.onTap,
                  .onHover =
                      [this, arrow, arrowFor](bool hovered) {
                          _hovered = hovered;
                          arrow->setPixmap(arrowFor(hovered));
                      },
                  .color = AppColors::color(AppColors::panelGrey),
                  .borderColor = queued ? std::optional(AppColors::color(0xFFEAEAEA)) : std::nullopt,
                  .borderRadius = 16,
                  .padding = {0, 0, 0, 0}});
    button->setObjectName(QStringLiteral("OrderRowButton"));
    if (!queued) return button;

    // The delivery strip under a row that passed through the queue.
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(button);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("OrderRowStatusStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 6, 16, 6);
    stripRow->setSpacing(8);
    stripRow->addWidget(new OutboundStatusIcon(status));
    stripRow->addWidget(text(l10n(outboundStatusTextKey(status)), 14, AppColors::textGrey, "OrderRowStatusText"));
    stripRow->addStretch();
    col->addWidget(strip);
    return box;
}

}  // namespace marvo
