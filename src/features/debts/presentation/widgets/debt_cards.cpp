/*
 * Builds the finished widgets of the debt views out of entity values: each public builder styles
 * its texts, stacks them with the layout builder and returns one widget for the caller to place.
 * Debts and repayments that can be tapped go through card(), which wraps the content in a button;
 * the statistics tile and the history card are plain columns with a surface. Nothing is kept
 * between calls and no widget follows its entity, so a changed debt needs a newly built card.
 * Optional names fall back to empty text, so the label stays in its place in the row.
 */
#include "features/debts/presentation/widgets/debt_cards.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo::debts {

namespace {

// The dot is a character, so its size follows the body text style and its colour is a text colour,
// set over the one styledText gave it.
QLabel* dot(QRgb role) {
    auto* label = styledText(QStringLiteral("●"), TextStyle::body);
    setTextColour(label, role);
    return label;
}

// A conflict reads the same as a failure. The default takes in all other states, notQueued too, so
// a caller that wants no text for an entity outside the queue must test for that first, as
// debtCard does.
QString uploadTitle(OutboundEntityStatus status) {
    switch (status) {
    case OutboundEntityStatus::synced: return l10n("SYNCHRONIZED");
    case OutboundEntityStatus::failed:
    case OutboundEntityStatus::blockedByConflict: return l10n("SYNCHRONIZED_WITH_ERROR");
    default: return l10n("NOT_SYNCHRONIZED");
    }
}

// Gives the content its padding, hover colour and tap. QColor::fromRgba keeps the alpha held in
// the colour value, which the plain QColor(QRgb) constructor would drop.
QWidget* card(QWidget* content, std::function<void()> onTap) {
    WidgetButton::Params p;
    p.onTap = std::move(onTap);
    p.color = QColor::fromRgba(AppColors::panelLightGrey);
    p.hoverColor = QColor::fromRgba(AppColors::panelGrey);
    p.padding = QMargins(px(Space::l), px(Space::m), px(Space::l), px(Space::m));
    return new WidgetButton(content, p);
}

}  // namespace

// The amount passes through a double on its way to the formatter, so the result is meant for
// showing, not for calculating or reading back. The blank is written even when the currency is
// empty.
QString moneyText(const std::optional<Num>& amount, const QString& currency) {
    return FormatNumber::formatNumber(moneyOf(amount).toDouble()) + u' ' + currency;
}

// Each status other than the two named takes the error colour, so a new enum value shows in that
// colour until it gets a case of its own.
QRgb statusRole(ClientDebtStatus status) {
    switch (status) {
    case ClientDebtStatus::fullyPaid: return AppColors::success;
    case ClientDebtStatus::overdue: return AppColors::warning;
    default: return AppColors::error;
    }
}

QWidget* debtCard(const ClientDebtEntity& debt, const QString& currency, bool canRepay, OutboundEntityStatus upload,
                  std::function<void()> onOpen, std::function<void()> onRepay) {
    // Worked out once and used for both the dot and the action, so the colour and the repay button
    // cannot disagree.
    const ClientDebtStatus status = shownStatusOf(debt);
    auto* amount = styledText(moneyText(debt.amount, currency), TextStyle::body, Tone::accent);
    auto* until = styledText(Localization::text(QStringLiteral("DEBT_UNTIL_DATE"), {{QStringLiteral("date"), dayTextOf(debt.repaymentDate)}}),
                             TextStyle::caption, Tone::hint);
    // Two levels may be missing, the customer and the name within it; either way the label is
    // built with empty text.
    auto* customer = styledText(debt.customer ? debt.customer->name.value_or(QString()) : QString(), TextStyle::body, Tone::strong);
    auto* shop = styledText(debt.shop ? debt.shop->name.value_or(QString()) : QString(), TextStyle::caption, Tone::hint);
    customer->setAlignment(Qt::AlignRight);
    shop->setAlignment(Qt::AlignRight);
    QWidget* action = nullptr;
    // A fully paid debt gets a text in place of the button, and onRepay is then dropped unused.
    if (status == ClientDebtStatus::fullyPaid) {
        action = styledText(l10n("DEBT_STATUS_REPAID"), TextStyle::bodySmall, Tone::hint);
    } else {
        auto* repay = button(l10n("DEBT_REPAY"), ButtonKind::primary, std::move(onRepay), {.width = 160, .height = 44});
        repay->setObjectName(QStringLiteral("debtRepay"));
        // params() is read into a local copy, so the change counts only once setParams hands it
        // back. With canRepay false the button is disabled rather than left out, and the debt
        // still shows that it is open.
        auto params = repay->params();
        params.isDisabled = !canRepay;
        repay->setParams(params);
        action = repay;
    }
    // Stays null when the debt is not queued, as uploadTitle would otherwise call it not
    // synchronized. Only synced gets the accent tone; a state that is still waiting is shown in
    // the danger tone like a failure.
    QWidget* uploadBar = nullptr;
    if (upload != OutboundEntityStatus::notQueued)
        uploadBar = styledText(uploadTitle(upload), TextStyle::caption,
                               upload == OutboundEntityStatus::synced ? Tone::accent : Tone::danger);
    auto* content = layout::Column{
        layout::Row{dot(statusRole(status)), layout::Column{amount, until}.spacing(Space::xxxs), layout::stretch,
                    layout::Column{customer, shop}.spacing(Space::xxxs), action}
            .spacing(Space::m),
        uploadBar,
    }.spacing(Space::xs).widget();
    auto* out = card(content, std::move(onOpen));
    out->setObjectName(QStringLiteral("debtCard"));
    return out;
}

// The caller does the grouping: the rows keep the order of the vector, and an empty vector leaves
// just the header.
QWidget* repaymentDay(const QString& day, const std::vector<ClientDebtTransactionEntity>& repayments, const QString& currency,
                      const std::function<void(const ClientDebtTransactionEntity&)>& onOpen) {
    // The day key "0" is written as a dash; other keys are shown as they stand.
    auto* header = styledText(day == QStringLiteral("0") ? QStringLiteral("—") : day, TextStyle::bodySmall, Tone::normal);
    header->setAlignment(Qt::AlignCenter);
    // Filled by into() with the layout of the column, so the loop can append below the header. It
    // must be set before the first addWidget.
    QBoxLayout* rows = nullptr;
    auto* out = layout::Column{header}.spacing(Space::s).into(rows).widget();
    for (const auto& t : repayments) {
        auto* number = styledText(QStringLiteral("#") + t.externalId.value_or(QString()), TextStyle::bodySmall, Tone::accent);
        auto* name = styledText(t.owningDebtCustomerName.value_or(QString()), TextStyle::body, Tone::strong);
        auto* when = styledText(momentTextOf(t.createdAt), TextStyle::caption, Tone::hint);
        auto* sum = styledText(moneyText(t.amount, currency), TextStyle::body, Tone::accent);
        auto* shop = styledText(t.shop ? t.shop->name.value_or(QString()) : QString(), TextStyle::caption, Tone::hint);
        sum->setAlignment(Qt::AlignRight);
        shop->setAlignment(Qt::AlignRight);
        auto* content = layout::Row{number, layout::Column{name, when}.spacing(Space::xxxs), layout::stretch,
                                    layout::Column{sum, shop}.spacing(Space::xxxs)}
                            .spacing(Space::m)
                            .widget();
        // Both the callback and the repayment are captured by value, because the tap comes long
        // after this call, when the caller's vector may be gone. The callback is called without a
        // test, so it has to be set.
        auto* row = card(content, [onOpen, t] { onOpen(t); });
        row->setObjectName(QStringLiteral("repaymentCard"));
        rows->addWidget(row);
    }
    return out;
}

// The values arrive as finished text: number format and currency are the caller's work.
QWidget* statTile(const QString& title, const QString& value, const QString& unit,
                  const std::vector<std::pair<QString, QString>>& rows) {
    QBoxLayout* lines = nullptr;
    auto* out = layout::Column{
        styledText(title, TextStyle::bodySmall, Tone::normal),
        layout::Row{styledText(value, TextStyle::sectionTitle, Tone::primary), styledText(unit, TextStyle::bodySmall, Tone::hint),
                    layout::stretch}
            .spacing(Space::xxs),
    }.margins(Space::l).spacing(Space::s).into(lines).widget();
    // Rows go below the headline in the order given. The stretch between label and amount pushes
    // the amounts to the right edge, where they line up.
    for (const auto& [label, amount] : rows) {
        auto* right = styledText(amount, TextStyle::bodySmall, Tone::primary);
        right->setAlignment(Qt::AlignRight);
        lines->addWidget(layout::Row{styledText(label, TextStyle::bodySmall, Tone::normal), layout::stretch, right}
                             .spacing(Space::s)
                             .widget());
    }
    setSurface(out, Surface::card);
    return out;
}

// The total comes from the repayment's own amount and is not added up from its payments. A
// repayment of 500 paid as 300 and 200 shows 500 in the head and two lines below it.
QWidget* repaymentHistoryCard(const ClientDebtTransactionEntity& t, const QString& currency) {
    QBoxLayout* lines = nullptr;
    auto* sum = styledText(moneyText(t.amount, currency), TextStyle::body, Tone::accent);
    sum->setAlignment(Qt::AlignRight);
    auto* by = styledText(t.createdBy ? t.createdBy->name.value_or(QString()) : QString(), TextStyle::caption, Tone::hint);
    by->setAlignment(Qt::AlignRight);
    auto* out = layout::Column{
        layout::Row{layout::Column{styledText(momentTextOf(t.createdAt), TextStyle::bodySmall, Tone::strong),
                                   styledText(t.shop ? t.shop->name.value_or(QString()) : QString(), TextStyle::caption, Tone::hint)}
                        .spacing(Space::xxxs),
                    layout::stretch, layout::Column{sum, by}.spacing(Space::xxxs)}
            .spacing(Space::m),
    }.margins(Space::m).spacing(Space::xs).into(lines).widget();
    for (const auto& p : t.payments) {
        // No payment type, a type without a name and an empty name all end as empty text here, and
        // the line is then titled as a system payment.
        const QString name = p.paymentType ? p.paymentType->name.value_or(QString()) : QString();
        lines->addWidget(layout::Row{styledText(name.isEmpty() ? l10n("DEBT_SYSTEM_PAYMENT") : name, TextStyle::caption, Tone::normal),
                                     layout::stretch, styledText(moneyText(p.amount, currency), TextStyle::caption, Tone::accent)}
                             .spacing(Space::s)
                             .widget());
    }
    setSurface(out, Surface::panel);
    out->setObjectName(QStringLiteral("repaymentHistoryCard"));
    return out;
}

QWidget* detailOption(const QString& title, const QString& value, Tone valueTone) {
    auto* text = styledText(value, TextStyle::body, valueTone);
    // Lets a long value grow downwards instead of widening the sheet.
    text->setWordWrap(true);
    return layout::Column{styledText(title, TextStyle::caption, Tone::hint), text}.spacing(Space::xxs).widget();
}

}  // namespace marvo::debts
