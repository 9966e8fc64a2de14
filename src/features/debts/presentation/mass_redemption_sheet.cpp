#include "features/debts/presentation/mass_redemption_sheet.h"

#include <QLabel>
#include <QLayout>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/debts/presentation/payment_for_debt_sheet.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/customer/customer_search.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

namespace {

// The picked customer: name and first phone on the left, the open debt on the right.
QWidget* totalDebtCard(const CustomerWithDebtEntity& customer, const QString& currency) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("clientTotalDebtCard"));
    setSurface(card, Surface::panel);
    auto* name = styledText(debtorName(customer), TextStyle::body, Tone::strong);
    auto* phone = styledText(customer.phoneNumbers.isEmpty() ? QString() : customer.phoneNumbers.front(), TextStyle::bodySmall, Tone::normal);
    auto* amount = styledText(l10n("DEBT_AMOUNT") + QStringLiteral(": ") + moneyText(customer.debtAmount, currency), TextStyle::body,
                              Tone::danger);
    layout::Row{layout::Column{name, phone}.spacing(Space::xxs), layout::stretch, amount}
        .margins(Space::l)
        .spacing(Space::m)
        .attachTo(card);
    return card;
}

}  // namespace

MassRedemptionSheet::MassRedemptionSheet(std::shared_ptr<CustomersWithDebtCubit> cubit, RepaymentFactory repayment, QString currency,
                                         QWidget* parent)
    : Page(std::move(cubit), parent), _repayment(std::move(repayment)), _currency(std::move(currency)) {
    setObjectName(QStringLiteral("MassRedemptionSheet"));
    CircularButton::Params back;
    back.onTap = [this] {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    _search = new CustomerSearch({.hint = l10n("DEBT_BULK_SEARCH_HINT"),
                                  .label = l10n("DEBT_BULK_SELECT_CLIENT"),
                                  .search =
                                      [this](QString query, int page) {
                                          _asked = true;
                                          return controller().fetchCustomersList(std::move(query), page);
                                      },
                                  .onSelect = [this](const CustomerEntity& c) { controller().pick(c); },
                                  .onCleared = [this] { controller().clearPick(); }});
    _search->setObjectName(QStringLiteral("debtBulkCustomer"));
    _repay = button(l10n("DEBT_BULK_REPAY_CUSTOMER"), ButtonKind::primary, [this] {
        if (const auto& picked = controller().state().picked)
            _tasks.start(repayFlow(*picked), QStringLiteral("MassRedemptionSheet: repay"));
    }, {.height = 56});
    _repay->setObjectName(QStringLiteral("debtBulkRepayCustomer"));
    auto* body = layout::Column{}.spacing(Space::l).into(_body).widget();
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("DEBT_BULK_REPAYMENT"), TextStyle::sectionTitle, Tone::strong), layout::stretch}
            .spacing(Space::m),
        _search,
        body,
        layout::stretch,
        _repay,
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    start();
}

MassRedemptionSheet::~MassRedemptionSheet() {
    _tasks.end();
    controller().close();
}

void MassRedemptionSheet::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    ModalSheet* sheet = ModalSheet::of(this);
    if (_watching || !sheet) return;
    _watching = true;
    sheet->panel()->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { placeList(); });
}

bool MassRedemptionSheet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeList();
    return Page::eventFilter(watched, event);
}

void MassRedemptionSheet::placeList() {
    ModalSheet* sheet = ModalSheet::of(this);
    auto* list = _search->search();
    if (!sheet || sheet->panel()->geometry() != sheet->panelTarget()) {
        list->close();  // it would be left where the sliding field was
        return;
    }
    list->close();
    list->open();
    if (!_asked) list->refresh();
}

void MassRedemptionSheet::render(const CustomersWithDebtState& state) {
    layout::clear(_body);
    if (state.picked) _body->addWidget(totalDebtCard(*state.picked, _currency));
    else if (state.noneFound)
        _body->addWidget(new EmptyCart(l10n("DEBT_CLIENTS_NOT_FOUND"), l10n("DEBT_CLIENTS_NOT_FOUND_SUBTITLE"), true));
    auto params = _repay->params();
    params.isDisabled = !state.picked;
    _repay->setParams(params);
}

void MassRedemptionSheet::onEffect(const CustomersWithDebtEffect& effect) {
    if (const auto* failed = std::get_if<CustomersLoadFailed>(&effect))
        AppFlashBar::show(this, l10n("DEBT_CLIENTS_LOAD_FAILED").replace(QStringLiteral("{error}"), failed->error), FlashBarType::error);
}

QCoro::Task<> MassRedemptionSheet::repayFlow(CustomerWithDebtEntity customer) {
    auto showing = showPaymentForDebtSheet(this, _repayment(moneyOf(customer.debtAmount)), std::nullopt, customer, _currency);
    const bool paid = co_await _tasks.guard(std::move(showing));
    if (!paid) co_return;
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(QVariant(true));
}

QCoro::Task<bool> showMassRedemptionSheet(QWidget* context, std::shared_ptr<CustomersWithDebtCubit> cubit,
                                          MassRedemptionSheet::RepaymentFactory repayment, QString currency) {
    auto* sheet = new MassRedemptionSheet(std::move(cubit), std::move(repayment), std::move(currency));
    ModalSheetOptions options;
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    auto shown = showModalSheet(context, sheet, options);
    const auto result = co_await std::move(shown);
    co_return result && result->toBool();
}

}  // namespace marvo::debts
