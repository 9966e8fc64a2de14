#include "features/order_view/presentation/edit_order_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::order_view {

namespace {

QString amountText(double v) { return FormatNumber::formatNumber6(v); }

std::optional<double> parsedAmount(const QString& text) {
    QString cleaned = text;
    cleaned.remove(u' ');
    cleaned.replace(u',', u'.');
    bool ok = false;
    const double v = cleaned.toDouble(&ok);
    if (!ok || v < 0) return std::nullopt;
    return v;
}

QWidget* summaryLine(const QString& label, QLabel* value) {
    return layout::Row{styledText(label, TextStyle::body), layout::stretch, value}.spacing(Space::s).widget();
}

}  // namespace

EditOrderPage::EditOrderPage(std::shared_ptr<EditOrderBloc> bloc, QString currency, std::function<void(bool)> done,
                             QWidget* parent)
    : Page(std::move(bloc), parent), _currency(std::move(currency)), _done(std::move(done)) {
    setObjectName(QStringLiteral("EditOrderPage"));
    CircularButton::Params back;
    back.onTap = [this] {
        if (_done) _done(false);
    };
    _detailsTab = button(l10n("ORDER_EDIT_DETAILS_TAB"), ButtonKind::primary, [this] { showTab(0); }, {.height = 48});
    _paymentsTab = button(l10n("ORDER_EDIT_PAYMENTS_TAB"), ButtonKind::secondary, [this] { showTab(1); }, {.height = 48});
    _views = layout::stack({{QStringLiteral("details"), detailsTab()}, {QStringLiteral("payments"), paymentsTab()}});
    _save = button(l10n("SAVE"), ButtonKind::primary, [this] { controller().add(EditOrder{}); }, {.height = 56});
    _save->setObjectName(QStringLiteral("editOrderSave"));
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("ORDER_EDIT"), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch}
            .spacing(Space::m),
        layout::Row{_detailsTab, _paymentsTab, layout::stretch}.spacing(Space::s),
        layout::Cell{_views, 1},
        _save,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    controller().add(CheckCustomerLocked{});
    start();
}

QWidget* EditOrderPage::detailsTab() {
    _customer = styledText(QString(), TextStyle::body, Tone::strong);
    _lockNote = styledText(l10n("ORDER_CUSTOMER_LOCKED"), TextStyle::bodySmall, Tone::hint);
    _lockNote->setWordWrap(true);
    _comment = new CustomTextField({.label = l10n("ORDER_DESCRIPTION"),
                                    .onChanged = [this](const QString& text) { controller().add(SetEditComment{text}); },
                                    .initialValue = controller().state().details.comment});
    _comment->setObjectName(QStringLiteral("editOrderComment"));
    return layout::Column{
        styledText(l10n("ORDER_CLIENT"), TextStyle::bodySmall),
        _customer,
        _lockNote,
        _comment,
        layout::stretch,
    }.spacing(Space::m).widget();
}

QWidget* EditOrderPage::paymentsTab() {
    QBoxLayout* rows = nullptr;
    auto* list = layout::Column{}.spacing(Space::m).into(rows).widget();
    for (const auto& type : controller().state().paymentTypes) {
        const QString typeId = type.id.value_or(QString());
        auto* field = new CustomTextField({.label = type.name.value_or(QString()),
                                           .onChanged = [this, type](const QString& text) {
                                               const auto amount = parsedAmount(text);
                                               if (text.trimmed().isEmpty()) controller().add(DeletePaymentEvent{type});
                                               else if (amount) controller().add(UpdatePaymentEvent{type, *amount});
                                           }});
        field->setObjectName(QStringLiteral("editOrderAmount"));
        _amounts.insert(typeId, field);
        rows->addWidget(field);
    }
    rows->addStretch(1);
    _toPay = styledText(QString(), TextStyle::body, Tone::strong);
    _paid = styledText(QString(), TextStyle::body, Tone::strong);
    _change = styledText(QString(), TextStyle::body, Tone::primary);
    return layout::Column{
        layout::Cell{layout::scroll(list), 1},
        summaryLine(l10n("ORDER_EDIT_TO_PAY"), _toPay),
        summaryLine(l10n("ORDER_EDIT_PAID"), _paid),
        summaryLine(l10n("ORDER_EDIT_CHANGE"), _change),
    }.spacing(Space::m).widget();
}

void EditOrderPage::showTab(int index) {
    _views->showPage(index == 0 ? QStringLiteral("details") : QStringLiteral("payments"));
    for (auto [b, i] : {std::pair{_detailsTab, 0}, std::pair{_paymentsTab, 1}}) {
        auto params = b->params();
        applyButtonKind(params, i == index ? ButtonKind::primary : ButtonKind::secondary);
        b->setParams(params);
    }
}

void EditOrderPage::render(const EditOrderState& state) {
    _customer->setText(state.details.customerName.isEmpty() ? QStringLiteral("—") : state.details.customerName);
    _lockNote->setVisible(state.customerLocked);
    double change = 0;
    for (const auto& [type, amount] : state.selected) {
        if (type.returnedAmount) change += type.returnedAmount->toDouble();
        auto* field = _amounts.value(type.id.value_or(QString()));
        if (!field || field->lineEdit()->hasFocus()) continue;
        if (parsedAmount(field->text()) == amount) continue;
        const QSignalBlocker quiet(field->lineEdit());  // drawing the amount is no edit of it
        field->lineEdit()->setText(amountText(amount));
    }
    _toPay->setText(FormatNumber::formatMoneyWithCurrency(state.totalPrice, _currency));
    _paid->setText(FormatNumber::formatMoneyWithCurrency(state.payAmount, _currency));
    _change->setText(FormatNumber::formatMoneyWithCurrency(change, _currency));
    auto params = _save->params();
    params.isDisabled = !state.canSave || state.editOrderStatus == Progress::inProgress;
    _save->setParams(params);
}

void EditOrderPage::onEffect(const EditOrderEffect& effect) {
    if (std::holds_alternative<OrderEdited>(effect)) {
        AppFlashBar::show(window(), l10n("ORDER_EDIT_SAVED"), FlashBarType::success);
        if (_done) _done(true);
    } else if (const auto* failed = std::get_if<OrderEditFailed>(&effect)) {
        AppFlashBar::show(this, failed->message, FlashBarType::error);
    }
}

QCoro::Task<bool> showEditOrderSheet(QWidget* over, std::shared_ptr<EditOrderBloc> bloc, QString currency) {
    auto saved = std::make_shared<bool>(false);
    auto page = std::make_shared<QPointer<QWidget>>();
    auto* edit = new EditOrderPage(std::move(bloc), std::move(currency), [saved, page](bool done) {
        *saved = done;
        if (*page)
            if (ModalSheet* sheet = ModalSheet::of(*page)) sheet->close();
    });
    *page = edit;
    ModalSheetOptions options;
    options.width = std::min(768, over->window()->width());
    options.fullHeight = true;
    options.isFirstLayer = false;
    auto shown = showModalSheet(over, edit, options);
    co_await std::move(shown);
    co_return *saved;
}

}  // namespace marvo::order_view
