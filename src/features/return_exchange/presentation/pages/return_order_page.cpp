/*
 * Shows one stored order with its lines, payments and details, and collects the lines to be
 * returned. The constructor asks the bloc for the order and the company; render then rebuilds the
 * scrolled content for each state, while the confirm button is kept and only restyled. Ticks and
 * taps do not change the widgets' selection here but add events, and the new selection comes back
 * with the next state. Both ways out, confirming and going back, pass through finish.
 */
#include "features/return_exchange/presentation/pages/return_order_page.h"

#include <QCheckBox>
#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/order/order_sections.h"
#include "shared/presentation/components/order/product_item.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::return_exchange {
namespace {

}  // namespace

ReturnOrderPage::ReturnOrderPage(std::shared_ptr<OrderBloc> bloc, LocalStorage& storage, QString orderId,
                                 std::function<void(std::optional<ReturnOrderArguments>)> onClose, QWidget* parent)
    : Page(std::move(bloc), parent), _storage(storage), _onClose(std::move(onClose)) {
    // The heading's round back button keeps clear of the scroll area's top edge; the blocks lie
    // on the sheet's own white, not on a window-coloured fill.
    _content = layout::Column{}.margins(Space::none, Space::s, Space::none, Space::none).spacing(Space::l).into(_contentLayout).widget();
    CustomButton::Params button;
    button.text = l10n("RETURN_EXCHANGE_TITLE");
    button.onPressed = [this] { confirm(); };
    button.color = AppColors::color(AppColors::primary);
    button.textColor = AppColors::color(AppColors::white);
    _confirm = new CustomButton(std::move(button));
    _confirm->setObjectName(QStringLiteral("return_confirm"));
    // The confirm button lies outside the scroll area, so it stays in view however many lines the
    // order has.
    layout::Column{layout::Cell{layout::scroll(_content), 1}, _confirm}
        .margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::xxl)
        .attachTo(this);

    controller().add(GetOrderEvent{orderId});
    // Of the company, only financesEnabled is used here, for the details block. Until the company
    // arrives the flag counts as false.
    controller().add(GetCompany{_storage.companyId()});
    start();
}

ReturnOrderPage::~ReturnOrderPage() { controller().close(); }

// An opener that passed onClose gets the result through it; otherwise the sheet around this page
// closes with it. An empty result stands for going back without a choice.
void ReturnOrderPage::finish(std::optional<ReturnOrderArguments> result) {
    if (_onClose) {
        _onClose(std::move(result));
    } else if (auto* sheet = ModalSheet::of(this)) {
        sheet->close(result ? std::optional(QVariant::fromValue(*result)) : std::nullopt);
    }
}

void ReturnOrderPage::confirm() {
    const auto& state = controller().state();
    // Asks the state and not the button, whose look is only as fresh as the last render.
    if (!state.canReturn()) return;
    finish(state.arguments());
}

void ReturnOrderPage::render(const OrderState& state) {
    layout::clear(_contentLayout);
    // The button is updated before the early return below, so that it also matches the state while
    // the order is still loading.
    auto p = _confirm->params();
    p.isDisabled = !state.canReturn();
    p.color = AppColors::color(state.canReturn() ? AppColors::primary : AppColors::panelGrey);
    p.textColor = AppColors::color(state.canReturn() ? AppColors::white : AppColors::disabledGrey);
    _confirm->setParams(p);
    // Only inProgress stops here. With other statuses the order in the state is drawn as it is,
    // and missing fields fall back to empty text, a total of 0.0 or no lines.
    if (state.getOrderStatus == Progress::inProgress) {
        _contentLayout->addWidget(styledText(QStringLiteral("…"), TextStyle::sectionTitle, Tone::hint), 0, Qt::AlignCenter);
        return;
    }
    const QString currency = _storage.retailCurrency();
    renderHeading(state.order, currency);
    renderLines(state, currency);
}

void ReturnOrderPage::renderHeading(const OrderEntity& order, const QString& currency) {
    CircularButton::Params back;
    back.onTap = [this] { finish(std::nullopt); };
    auto* backButton = new CircularButton(std::move(back));
    backButton->setObjectName(QStringLiteral("return_back"));
    // The total is that of the whole order; it does not follow the selected lines.
    const double total = order.orderDetail && order.orderDetail->totalPrice ? order.orderDetail->totalPrice->toDouble() : 0.0;
    _contentLayout->addWidget(layout::Row{
        backButton,
        layout::Column{
            styledText(l10n("RETURN_EXCHANGE_ORDER_TYPE_SALE") + QStringLiteral(" #") + order.orderNumber.value_or(QString()),
                       TextStyle::sectionTitle, Tone::strong),
            styledText(FormatNumber::formatWithCurrency(total, currency), TextStyle::body, Tone::normal),
        }.grow(1),
    }.widget());

    const QString cashier = order.orderDetail && order.orderDetail->user ? order.orderDetail->user->name.value_or(QString()) : QString();
    // The cashier's name carries the same coloured dot as the sellers' names in the lines.
    auto* cashierLabel = styledText(l10n("RETURN_EXCHANGE_CASHIER") + u':', TextStyle::bodySmall, Tone::normal);
    cashierLabel->setObjectName(QStringLiteral("return_cashier_label"));
    auto* cashierName = styledText(cashier, TextStyle::bodySmall, Tone::normal);
    cashierName->setObjectName(QStringLiteral("return_cashier"));
    _contentLayout->addWidget(layout::Row{
        styledText(l10n("RETURN_EXCHANGE_CART"), TextStyle::sectionTitle, Tone::strong),
        layout::stretch,
        layout::Row{cashierLabel, layout::Gap{Space::xxxs},
                    layout::Cell{new Circle(AppColors::color(AppColors::link), 8), 0, Qt::AlignVCenter}, cashierName}
            .spacing(Space::xxs),
    }.widget());

}

// A line returned in part can be drawn by both loops: with 3 still returnable and 2 returned
// earlier, it appears once with quantity 3 and once with -2. Only the first of the two can be
// selected.
void ReturnOrderPage::renderLines(const OrderState& state, const QString& currency) {
    const OrderEntity& order = state.order;
    // Lines: select-all, the returnable lines, then what earlier returns took back.
    const bool onlyWhole = state.isOnlyFullReturnAllowed();
    auto* all = new TouchCheckBox(l10n("RETURN_EXCHANGE_SELECT_ALL"));
    all->setObjectName(QStringLiteral("return_select_all"));
    all->setChecked(state.allSelected());
    // When only a full return is allowed, the box still shows the state's selection but cannot be
    // changed, and the same holds for the lines below.
    all->setEnabled(!onlyWhole);
    // Qt emits clicked for user clicks but not for setChecked, so restoring the tick on each
    // render adds no event.
    QObject::connect(all, &QCheckBox::clicked, this, [this] { controller().add(SelectAllEvent{}); });
    _contentLayout->addWidget(all);
    const auto lines = order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems
                                                                        : std::vector<OrderItemEntity>{};
    const QString type = order.orderType.value_or(QString());
    for (const auto& line : lines) {
        const double returnable = returnableQuantity(line);
        if (returnable <= 0) continue;
        // This id is both the key looked up in itemSelection and the one sent back in the event,
        // so the two must be formed alike. A missing id becomes an empty string in both.
        const QString id = line.id.value_or(QString());
        ProductItem::Params item;
        item.line = line;
        item.isSelected = state.itemSelection.contains(id);
        item.selectionEnabled = !onlyWhole;
        // The new tick value is ignored: ticking and unticking send the same event with the whole
        // returnable quantity, and the bloc's next state decides what is shown.
        item.onSelected = [this, id, returnable](bool) { controller().add(SelectItemEvent{id, returnable}); };
        // A tap on the line does the same as its box. It stays unset for full returns, because
        // disabling the selection alone would not remove a tap handler.
        if (!onlyWhole) item.onTap = [this, id, returnable] { controller().add(SelectItemEvent{id, returnable}); };
        item.orderType = type;
        item.quantity = returnable;
        item.currency = currency;
        auto* view = new ProductItem(std::move(item));
        view->setObjectName(QStringLiteral("return_line_") + id);
        _contentLayout->addWidget(view);
    }
    for (const auto& line : lines) {
        const double returned = numOr(line.returnedMeasurementValue);
        if (returned <= 0) continue;
        ProductItem::Params item;
        item.line = line;
        item.isReturned = true;
        item.orderType = type;
        // Negative, to show the amount as taken back. These entries get no handlers, so they
        // cannot be chosen again.
        item.quantity = -returned;
        item.currency = currency;
        _contentLayout->addWidget(new ProductItem(std::move(item)));
    }
    _contentLayout->addWidget(new PaymentsSection(order, currency));
    // The cashbox and the company are optional in the state, so the block is drawn without a
    // cashbox name while there is none.
    _contentLayout->addWidget(new DetailsSection(order, state.cashbox ? state.cashbox->name : std::nullopt,
                                                 state.company ? state.company->financesEnabled : false, currency));
    // Takes up the spare height, so a short order stays at the top of the sheet.
    _contentLayout->addStretch();
}

}  // namespace marvo::return_exchange
