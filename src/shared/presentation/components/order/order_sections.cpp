/*
 * Turns an order into two blocks of tiles, its payments and its details. paymentCardsOf and
 * detailCardsOf decide which cards exist, in what order and with what text, without touching
 * widgets; PaymentsSection and DetailsSection then build one tile for each card in a wrapping box.
 * Absent order data counts as 0 or as empty text. The tiles are made once, in the constructors,
 * and do not follow later changes of the order.
 */
#include "shared/presentation/components/order/order_sections.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/wrap_box.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {
namespace {
// The company payment type of the MarvoPay QR service and the name of cash, as the back office
// sends them.
const QString cashName = QStringLiteral("Наличные");

double numOr0(const std::optional<Num>& n) { return n ? n->toDouble() : 0; }

QLabel* label(const QString& text, int px, QRgb colour, const char* name = nullptr) {
    auto* l = new PlainLabel(text);
    l->setFont(AppStyle::baseFont(px));
    setTextColour(l, colour);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

QWidget* titled(const QString& titleKey, WrapBox* box) {
    auto* t = new PlainLabel(l10n(titleKey));
    t->setFont(AppStyle::headingFont(24));
    setTone(t, Tone::strong);
    return layout::Column{t, box}.spacing(Space::l).widget();
}
}  // namespace

std::vector<PaymentCard> paymentCardsOf(const OrderEntity& order) {
    std::vector<PaymentCard> cards;
    const OrderDetailEntity detail = order.orderDetail.value_or(OrderDetailEntity{});
    const auto payments = detail.orderPayments.value_or(std::vector<OrderPaymentEntity>{});
    // The change comes from the payments named cashName, and the last of them wins. It gets a card
    // of its own at the end, while the cash card keeps the full paid amount: 100 paid with 20
    // returned gives a cash card of 100 and a change card of 20.
    double change = 0;
    for (const auto& p : payments)
        if (p.companyPaymentType.name.value_or(QString()) == cashName) change = numOr0(p.returnedAmount);
    for (const auto& p : payments) {
        PaymentCard card{.title = p.companyPaymentType.name.value_or(QString()), .amount = numOr0(p.paidAmount)};
        // Matched by type id, not by name as cash is, so a renamed payment type keeps its badge.
        if (p.companyPaymentType.paymentTypeId.value_or(QString()) == QLatin1String(kMarvoPayPaymentTypeId)) {
            card.icon = PaymentCard::Icon::card;
            card.marvoPay = true;
        }
        cards.push_back(card);
    }
    if (detail.withCashback.value_or(0) > 0)
        cards.push_back({.title = l10n("PAYMENT_BALANCE"), .amount = *detail.withCashback});
    const double debt = order.debt ? numOr0(order.debt->amount) : 0;
    const auto repayments = order.debtPayments.value_or(std::vector<DebtPayment>{});
    // Repayments alone are enough for the card, so it stays when the debt is down to 0. A debt of
    // 500 shows 500; a debt of 0 with repayments of 300 and 200 shows 300, the first one and not
    // their sum. The list cannot be empty where front is called, because the debt was not above 0.
    if (debt > 0 || !repayments.empty())
        cards.push_back({.title = l10n("PAYMENT_ON_CREDIT"),
                         .amount = debt > 0 ? debt : repayments.front().amount.value_or(0)});
    if (change > 0)
        cards.push_back({.title = l10n("PAYMENT_CHANGE"), .amount = change,
                         .valueColor = AppColors::color(AppColors::error), .icon = PaymentCard::Icon::undo});
    return cards;
}

std::vector<DetailCard> detailCardsOf(const OrderEntity& order, const std::optional<QString>& cashboxName,
                                      bool financesEnabled, const QString& currency) {
    std::vector<DetailCard> cards;
    const OrderDetailEntity detail = order.orderDetail.value_or(OrderDetailEntity{});
    QString when = order.displaySoldAt.value_or(QString());
    try {
        when = StringDateFormat::getFormattedDateTime(order.displaySoldAt, QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
    } catch (const DateFormatException&) {
        // A time stored without seconds still reads as one; an unreadable one is shown as it came
        // rather than hiding the card.
        if (const auto moment = StringDateFormat::parseDateTime(order.displaySoldAt))
            when = DatePattern::format(*moment, QStringLiteral("dd.MM.yyyy | HH:mm:ss"));
    }
    // The date and shop cards are added unconditionally, even with an empty value; the ones below
    // need their data.
    cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_DATE_TIME")), .value = when});
    cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_SHOP")),
                     .value = detail.shop ? detail.shop->name.value_or(QString()) : QString()});
    if (detail.customer && !detail.customer->name.value_or(QString()).isEmpty()) {
        // The second line is set for a client even without phones, as an empty text.
        // DetailsSection asks only whether it is set, so the client card is never fixed at the
        // height of the one-line cards.
        QStringList phones;
        for (const QString& p : detail.customer->phoneNumbers.value_or(std::vector<QString>{})) phones << p;
        cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_CLIENT")), .value = *detail.customer->name,
                         .secondLine = phones.join(QStringLiteral(", "))});
    }
    if (financesEnabled && cashboxName)
        cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_CASHBOX")), .value = *cashboxName});
    if (financesEnabled && detail.shiftId)
        cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_CASHBOX_SHIFT")), .value = QString::number(*detail.shiftId)});
    // Only the income counts here and an outcome is not taken off, unlike the net loyalty movement
    // in orderRowFiguresOf.
    const double income = numOr0(detail.loyaltyBalanceIncome);
    if (income > 0)
        cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_CASHBACK")),
                         .value = QStringLiteral("+ ") + FormatNumber::formatMoneyWithCurrency(income, currency)});
    const QString comment = detail.comment.value_or(QString());
    if (!comment.isEmpty()) {
        QString oneLine = comment;
        // The two-character line break goes first: replacing the line feed alone would leave the
        // carriage return in the text. Either kind of break becomes a single space.
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        cards.push_back({.labelKey = QString::fromLatin1(msgKey("ORDER_DESCRIPTION")), .value = oneLine, .width = 640});
    }
    return cards;
}

PaymentDetails::PaymentDetails(const QString& title, const QString& value, int width, std::optional<QColor> valueColor,
                               QWidget* icon, QWidget* badge, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PaymentDetails"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(width);
    // Made with empty text first, because cutting the title needs the metrics of the label's own
    // font. The badge shares the title's line and takes 30 from its room: at a width of 208 that
    // leaves 148, or 118 with a badge. The tooltip carries the full title.
    auto* t = label(QString(), 14, AppColors::disabledGrey, "PaymentTitle");
    const int room = width - 32 - 28 - (badge ? 30 : 0);
    t->setText(t->fontMetrics().elidedText(title, Qt::ElideRight, room));
    setPlainToolTip(t, title);
    // As tall as the MarvoPay badge whether or not the card has one: tiles in a row line up.
    t->setFixedHeight(MarvoPayBadge::side);
    auto* v = label(value, 16, valueColor.value_or(AppColors::color(AppColors::link)).rgba(), "PaymentValue");
    // No icon means cash, and the tile makes that one itself; PaymentsSection counts on it and
    // passes null for Icon::cash.
    if (!icon) {
        auto* cash = new PlainLabel;
        cash->setPixmap(AppIcons::get(QStringLiteral("cash"), AppColors::color(AppColors::disabledGrey)));
        icon = cash;
    }
    layout::Row{
        layout::Column{
            layout::Row{t, badge, layout::stretch}.spacing(Space::xs),
            v,
        }
            .spacing(Space::xxs)
            .grow(1),
        layout::Cell{icon, 0, Qt::AlignVCenter},
    }
        .margins(Space::l, Space::m)
        .spacing(Space::xs)
        .attachTo(this);
}

MarvoPayBadge::MarvoPayBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MarvoPayBadge"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(side, side);
    auto* logo = new PlainLabel(this);
    logo->setPixmap(AppIcons::asset(QStringLiteral("marvo_logo_full.svg"), {18, 18}));
    logo->setGeometry(3, 3, 18, 18);
}

PaymentsSection::PaymentsSection(const OrderEntity& order, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    auto* box = new WrapBox(8, 10);
    for (const PaymentCard& c : paymentCardsOf(order)) {
        QWidget* icon = nullptr;
        if (c.icon != PaymentCard::Icon::cash) {
            auto* l = new PlainLabel;
            l->setPixmap(c.icon == PaymentCard::Icon::card
                             ? AppIcons::asset(QStringLiteral("card.svg"), {16, 16}, AppColors::color(AppColors::disabledGrey))
                             : AppIcons::asset(QStringLiteral("undo.svg"), {18, 18}, AppColors::color(AppColors::link)));
            icon = l;
        }
        QWidget* badge = nullptr;
        if (c.marvoPay) {
            badge = new MarvoPayBadge;
            CustomToolTip::attach(badge, l10n("MARVO_PAY_PAID_THROUGH"), true);
        }
        box->add(new PaymentDetails(c.title, FormatNumber::formatMoneyWithCurrency(c.amount, currency), 208,
                                    c.valueColor, icon, badge));
    }
    // Tiles that share a row share its height, whatever icon or badge each one has.
    int tallest = 0;
    // Measured in a pass of its own once the last tile is in the box, since one height, that of
    // the tallest tile, goes to all of them. An order without cards skips both loops.
    for (QWidget* tile : box->items()) tallest = std::max(tallest, tile->sizeHint().height());
    for (QWidget* tile : box->items()) tile->setFixedHeight(tallest);
    layout::Column{titled(QString::fromLatin1(msgKey("PAYMENT_TITLE")), box)}.attachTo(this);
}

DetailsSection::DetailsSection(const OrderEntity& order, const std::optional<QString>& cashboxName,
                               bool financesEnabled, const QString& currency, QWidget* parent)
    : QWidget(parent) {
    auto* box = new WrapBox(16, 16);
    for (const DetailCard& c : detailCardsOf(order, cashboxName, financesEnabled, currency)) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("DetailCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setFixedWidth(c.width);
        // One-line cards share a fixed height and line up; a card with a second line takes the
        // height its content needs.
        if (!c.secondLine) card->setFixedHeight(64);
        // The label key doubles as the card's identity: the shop gets a dot, the client and the
        // cashback get the link colour. A key changed in detailCardsOf has to change here too, or
        // the card silently loses its look.
        const bool shop = c.labelKey == QLatin1String("ORDER_SHOP");
        const bool blue = c.labelKey == QLatin1String("ORDER_CLIENT") || c.labelKey == QLatin1String("ORDER_CASHBACK");
        auto* v = label(c.value, 16, blue ? AppColors::link : AppColors::textGrey, "DetailValue");
        // Cut to the card's own width less 40, so to 600 for the description card of 640. The
        // label already has its font here, which the measuring needs.
        v->setText(v->fontMetrics().elidedText(c.value, Qt::ElideRight, c.width - 40));
        layout::Column{
            label(l10n(c.labelKey), 14, AppColors::disabledGrey),
            layout::Row{
                shop ? new Circle(AppColors::color(AppColors::shopGreen), 8) : nullptr,
                layout::Gap{shop ? Space::xs : Space::none},
                layout::Cell{v, 1},
            }
                .spacing(Space::none),
            c.secondLine ? label(*c.secondLine, 14, AppColors::disabledGrey, "DetailSecondLine") : nullptr,
        }
            .margins(Space::l, Space::sm)
            .spacing(Space::xxs)
            .attachTo(card);
        box->add(card);
    }
    layout::Column{titled(QString::fromLatin1(msgKey("ORDER_DETAILS")), box)}.attachTo(this);
}

}  // namespace marvo
