/*
 * Builds the totals card, with the subtotal, the discount and the pay and postpone buttons, and
 * fills it from slices. The sums arrive as finished texts and nothing is calculated here. The two
 * click handlers go straight into the buttons at construction; render afterwards changes only the
 * buttons' texts, shortcuts and states.
 */
#include "features/sale/presentation/pages/sections/sale_totals_section.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

SaleTotalsSection::SaleTotalsSection(std::function<void()> onPay, std::function<void()> onPostpone, QWidget* parent)
    : Section(parent) {
    auto* billing = new QWidget;
    billing->setObjectName(QStringLiteral("BillingWidget"));
    setSurface(billing, Surface::card);
    billing->setFixedHeight(258);
    billing->setFixedWidth(320);
    _subtotal = styledText({}, TextStyle::body, Tone::strong);
    _subtotal->setObjectName(QStringLiteral("subtotal"));
    _subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _discount = styledText({}, TextStyle::body, Tone::danger);
    _discount->setObjectName(QStringLiteral("discountTotal"));
    _discount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This label is in no layout, so it gets billing as its parent here, which also deletes it.
    // render still fills it for callers of totalLabel().
    _total = styledText({}, TextStyle::sectionTitle, Tone::onPrimary, billing);
    _total->hide();  // its text is on the pay button
    _total->setObjectName(QStringLiteral("total"));
    _pay = saleButton({}, std::move(onPay), AppColors::primary, AppColors::white, 64);
    _pay->setObjectName(QStringLiteral("payButton"));
    _postpone = saleButton(l10n(msgKey("NEW_SALE_POSTPONE")), std::move(onPostpone), AppColors::white, AppColors::primary, 70);
    _postpone->setObjectName(QStringLiteral("postponeButton"));
    layout::Column{layout::Row{styledText(l10n(msgKey("NEW_SALE_SUBTOTAL")), TextStyle::bodySmall, Tone::normal), layout::stretch, _subtotal},
                   layout::Row{styledText(l10n(msgKey("SALE_RECEIPT_DISCOUNT")), TextStyle::bodySmall, Tone::normal), layout::stretch,
                               _discount},
                   _pay, _postpone}
        .margins(Space::xxl, Space::l)
        .spacing(Space::s)
        .attachTo(billing);
    // The stretch takes the spare width and keeps the card, fixed at 320, at the right.
    layout::Row{layout::stretch, billing}.margins(Space::none, Space::none, Space::xxxl, Space::none).attachTo(this);
}

void SaleTotalsSection::render(const SaleTotalsSlice& s) {
    _subtotal->setText(s.subtotal);
    _discount->setText(s.discount);
    _total->setText(s.total);
    // The button's present parameters are copied, changed and set again as a whole, so the click
    // handler, the colours and the height from the constructor stay. Starting from empty
    // parameters would lose them.
    auto pp = _pay->params();
    // A label "Pay" with a total of "120" reads "Pay   120" on the button.
    pp.text = s.payLabel + QStringLiteral("   ") + s.total;
    pp.shortcut = QStringLiteral("L");
    pp.shortcutBorderColor = AppColors::color(AppColors::primaryLight);
    // The slice says what is allowed and the button what is barred, so the flag is turned round;
    // the same goes for postpone below.
    pp.isDisabled = !s.payEnabled;
    pp.isLoading = false;
    _pay->setParams(pp);
    auto po = _postpone->params();
    po.isDisabled = !s.postponeEnabled;
    po.shortcut = QStringLiteral("O");
    po.shortcutBorderColor = AppColors::color(AppColors::borderGrey);
    _postpone->setParams(po);
}

}  // namespace marvo
