#include "features/debts/presentation/debt_details_sheet.h"

#include <QLabel>
#include <QLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/debts/domain/debt_figures.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

DebtDetailsSheet::DebtDetailsSheet(std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions, QWidget* parent)
    : Page(std::move(bloc), parent), _currency(std::move(currency)), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("DebtDetailsSheet"));
    auto closeThen = [this](std::function<void(const ClientDebtEntity&)> DebtDetailsActions::*next) {
        return [this, next] {
            const ClientDebtEntity debt = controller().state().clientDebt;
            const auto then = _actions.*next;
            if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
            if (then) then(debt);
        };
    };
    CircularButton::Params back;
    back.onTap = [this] {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    _repay = button(l10n("DEBT_REPAY"), ButtonKind::primary, closeThen(&DebtDetailsActions::repay), {.width = 160, .height = 48});
    _repay->setObjectName(QStringLiteral("debtDetailsRepay"));
    _edit = button(l10n("DEBT_EDIT"), ButtonKind::secondary, closeThen(&DebtDetailsActions::edit), {.width = 160, .height = 48});
    _edit->setObjectName(QStringLiteral("debtDetailsEdit"));
    _history = layout::Column{}.spacing(Space::s).into(_historyRows).widget();
    _particulars = layout::Column{}.spacing(Space::l).into(_particularRows).widget();
    _title = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _historyTab = button(l10n("DEBT_REPAYMENT_HISTORY"), ButtonKind::primary, [this] { showTab(0); }, {.height = 48});
    _particularsTab = button(l10n("DEBT_DETAILS"), ButtonKind::secondary, [this] { showTab(1); }, {.height = 48});
    _particularsTab->setObjectName(QStringLiteral("debtDetailsParticulars"));
    _views = layout::stack({{QStringLiteral("debt"), layout::scroll(layout::Column{_history, _particulars}.widget())},
                            {QStringLiteral("loading"), new AppLoadingIndicator(48, QColor::fromRgba(AppColors::primary))}});
    layout::Column{
        layout::Row{new CircularButton(back), _title, layout::stretch, _edit, _repay}.spacing(Space::m),
        layout::Row{_historyTab, _particularsTab, layout::stretch}.spacing(Space::s),
        layout::Cell{_views, 1},
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    showTab(0);
    controller().add(GetCurrentDebtDetailsEvent{controller().state().clientDebt.id.value_or(QString())});
    start();
}

DebtDetailsSheet::~DebtDetailsSheet() { controller().close(); }

void DebtDetailsSheet::render(const DebtDetailsState& state) {
    _views->showPage(state.getOrderStatus == Progress::inProgress ? QStringLiteral("loading") : QStringLiteral("debt"));
    const ClientDebtEntity& debt = state.clientDebt;
    _title->setText(QStringLiteral("#") + debt.externalId.value_or(QString()));
    auto repay = _repay->params();
    repay.isDisabled = !_actions.canChange || debt.getStatus() == ClientDebtStatus::fullyPaid;
    _repay->setParams(repay);
    auto edit = _edit->params();
    edit.isDisabled = !_actions.canChange;
    _edit->setParams(edit);
    if (_shown != debt) renderDebt(debt);
}

void DebtDetailsSheet::renderDebt(const ClientDebtEntity& debt) {
    _shown = debt;
    layout::clear(_historyRows);
    const auto transactions = debt.transactions.value_or(std::vector<ClientDebtTransactionEntity>{});
    for (const auto& t : transactions) _historyRows->addWidget(repaymentHistoryCard(t, _currency));
    if (transactions.empty()) _historyRows->addWidget(new EmptyCart(l10n("DEBT_HISTORY_EMPTY"), l10n("DEBT_HISTORY_EMPTY_SUBTITLE"), true));
    _historyRows->addStretch(1);
    layout::clear(_particularRows);
    const auto look = statusLookOf(debt.getStatus());
    const QString comment = debt.comment.value_or(QString());
    for (auto* row : {detailOption(l10n("DEBT_STATUS"), l10n(look.key)),
                      detailOption(l10n("DEBT_CLIENT"), debt.customer ? debt.customer->name.value_or(QString()) : QString()),
                      detailOption(l10n("DEBT_AMOUNT"), moneyText(debt.amount, _currency), Tone::accent),
                      detailOption(l10n("DEBT_PAID_AMOUNT"), moneyText(debt.paidAmount, _currency)),
                      detailOption(l10n("DEBT_REMAINING_BALANCE"), moneyText(debt.openAmount(), _currency), Tone::danger),
                      detailOption(l10n("DEBT_REPAYMENT_DATE"), dayTextOf(debt.repaymentDate)),
                      detailOption(l10n("DEBT_SELLER"), debt.createdBy ? debt.createdBy->name.value_or(QString()) : QString()),
                      detailOption(l10n("DEBT_SHOP"), debt.shop ? debt.shop->name.value_or(QString()) : QString()),
                      detailOption(l10n("DEBT_TRANSACTION"), debt.orderNumber.value_or(QString())),
                      detailOption(l10n("DEBT_COMMENT"), comment.isEmpty() ? QStringLiteral("—") : comment)})
        _particularRows->addWidget(row);
    _particularRows->addStretch(1);
}

void DebtDetailsSheet::onEffect(const DebtDetailsEffect& effect) {
    if (const auto* failed = std::get_if<DebtDetailsLoadFailed>(&effect)) AppFlashBar::show(this, failed->message, FlashBarType::error);
}

void DebtDetailsSheet::showTab(int index) {
    _tab = index;
    _history->setVisible(index == 0);
    _particulars->setVisible(index == 1);
    for (auto [b, i] : {std::pair{_historyTab, 0}, std::pair{_particularsTab, 1}}) {
        auto params = b->params();
        applyButtonKind(params, i == index ? ButtonKind::primary : ButtonKind::secondary);
        b->setParams(params);
    }
}

QCoro::Task<> showDebtDetailsSheet(QWidget* context, std::shared_ptr<DebtDetailsBloc> bloc, QString currency, DebtDetailsActions actions) {
    auto* sheet = new DebtDetailsSheet(std::move(bloc), std::move(currency), std::move(actions));
    ModalSheetOptions options;
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    auto shown = showModalSheet(context, sheet, options);
    co_await std::move(shown);
}

}  // namespace marvo::debts
