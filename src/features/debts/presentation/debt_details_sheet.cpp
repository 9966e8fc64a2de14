#include "features/debts/presentation/debt_details_sheet.h"

#include <QLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/debts/domain/debt_figures.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

DebtDetailsSheet::DebtDetailsSheet(ClientDebtEntity debt, QString currency, DebtDetailsActions actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DebtDetailsSheet"));
    auto closeThen = [this, debt](std::function<void(const ClientDebtEntity&)> next) {
        return [this, debt, next] {
            if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
            if (next) next(debt);
        };
    };
    CircularButton::Params back;
    back.onTap = [this] {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    auto* repay = button(l10n("DEBT_REPAY"), ButtonKind::primary, closeThen(actions.repay), {.width = 160, .height = 48});
    repay->setObjectName(QStringLiteral("debtDetailsRepay"));
    auto repayParams = repay->params();
    repayParams.isDisabled = !actions.canChange || debt.getStatus() == ClientDebtStatus::fullyPaid;
    repay->setParams(repayParams);
    auto* edit = button(l10n("DEBT_EDIT"), ButtonKind::secondary, closeThen(actions.edit), {.width = 160, .height = 48});
    edit->setObjectName(QStringLiteral("debtDetailsEdit"));
    auto editParams = edit->params();
    editParams.isDisabled = !actions.canChange;
    edit->setParams(editParams);

    QBoxLayout* historyRows = nullptr;
    _history = layout::Column{}.spacing(Space::s).into(historyRows).widget();
    const auto transactions = debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{});
    for (const auto& t : transactions) historyRows->addWidget(repaymentHistoryCard(t, currency));
    if (transactions.empty()) historyRows->addWidget(new EmptyCart(l10n("DEBT_NO_REPAYMENTS"), std::nullopt, true));
    historyRows->addStretch(1);

    const auto look = statusLookOf(debt.getStatus());
    _particulars = layout::Column{
        detailOption(l10n("DEBT_STATUS"), l10n(look.key)),
        detailOption(l10n("DEBT_CLIENT"), debt.customer ? debt.customer->name.value_or(QString()) : QString()),
        detailOption(l10n("DEBT_AMOUNT"), moneyText(debt.amount, currency), Tone::accent),
        detailOption(l10n("DEBT_PAID_AMOUNT"), moneyText(debt.paidAmount, currency)),
        detailOption(l10n("DEBT_REMAINING_BALANCE"), moneyText(debt.openAmount(), currency), Tone::danger),
        detailOption(l10n("DEBT_REPAYMENT_DATE"), dayTextOf(debt.repaymentDate)),
        detailOption(l10n("DEBT_SELLER"), debt.createdBy ? debt.createdBy->name.value_or(QString()) : QString()),
        detailOption(l10n("DEBT_SHOP"), debt.shop ? debt.shop->name.value_or(QString()) : QString()),
        detailOption(l10n("DEBT_ORDER_NUMBER"), debt.orderNumber.value_or(QString())),
        detailOption(l10n("DEBT_COMMENT"), debt.comment.value_or(QStringLiteral("—"))),
        layout::stretch,
    }.spacing(Space::l).widget();

    _historyTab = button(l10n("DEBT_DETAILS_REPAYMENTS"), ButtonKind::primary, [this] { showTab(0); }, {.height = 48});
    _particularsTab = button(l10n("DEBT_DETAILS_PARTICULARS"), ButtonKind::secondary, [this] { showTab(1); }, {.height = 48});
    _particularsTab->setObjectName(QStringLiteral("debtDetailsParticulars"));
    layout::Column{
        layout::Row{new CircularButton(back),
                    styledText(QStringLiteral("#") + debt.externalId.value_or(QString()), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch, edit, repay}
            .spacing(Space::m),
        layout::Row{_historyTab, _particularsTab, layout::stretch}.spacing(Space::s),
        layout::Cell{layout::scroll(layout::Column{_history, _particulars}.widget()), 1},
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    showTab(0);
}

void DebtDetailsSheet::showTab(int index) {
    _history->setVisible(index == 0);
    _particulars->setVisible(index == 1);
    for (auto [b, i] : {std::pair{_historyTab, 0}, std::pair{_particularsTab, 1}}) {
        auto params = b->params();
        applyButtonKind(params, i == index ? ButtonKind::primary : ButtonKind::secondary);
        b->setParams(params);
    }
}

QCoro::Task<> showDebtDetailsSheet(QWidget* context, ClientDebtEntity debt, QString currency, DebtDetailsActions actions) {
    auto* sheet = new DebtDetailsSheet(std::move(debt), std::move(currency), std::move(actions));
    ModalSheetOptions options;
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    auto shown = showModalSheet(context, sheet, options);
    co_await std::move(shown);
}

}  // namespace marvo::debts
