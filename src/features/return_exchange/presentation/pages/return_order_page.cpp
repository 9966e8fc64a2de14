#include "features/return_exchange/presentation/pages/return_order_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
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

void clearLayout(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater();
        if (auto* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}  // namespace

ReturnOrderPage::ReturnOrderPage(std::shared_ptr<OrderBloc> bloc, LocalStorage& storage, QString orderId,
                                 std::function<void(std::optional<ReturnOrderArguments>)> onClose, QWidget* parent)
    : Page(std::move(bloc), parent), _storage(storage), _onClose(std::move(onClose)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 24);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _content = new QWidget;
    _contentLayout = new QVBoxLayout(_content);
    // The heading's round back button keeps clear of the scroll area's top edge.
    _contentLayout->setContentsMargins(0, 8, 0, 0);
    _contentLayout->setSpacing(16);
    scroll->setWidget(_content);
    // The blocks lie on the sheet's own white, not on a window-coloured fill.
    scroll->viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    CustomButton::Params button;
    button.text = l10n("RETURN_EXCHANGE_TITLE");
    button.onPressed = [this] { confirm(); };
    button.color = AppColors::color(AppColors::primary);
    button.textColor = Qt::white;
    _confirm = new CustomButton(std::move(button));
    _confirm->setObjectName(QStringLiteral("return_confirm"));
    outer->addWidget(_confirm);

    controller().add(GetOrderEvent{orderId});
    controller().add(GetCompany{_storage.companyId()});
    start();
}

ReturnOrderPage::~ReturnOrderPage() { controller().close(); }

void ReturnOrderPage::finish(std::optional<ReturnOrderArguments> result) {
    if (_onClose) {
        _onClose(std::move(result));
    } else if (auto* sheet = ModalSheet::of(this)) {
        sheet->close(result ? std::optional(QVariant::fromValue(*result)) : std::nullopt);
    }
}

void ReturnOrderPage::confirm() {
    const auto& state = controller().state();
    if (!state.canReturn()) return;
    finish(state.arguments());
}

void ReturnOrderPage::render(const OrderState& state) {
    clearLayout(_contentLayout);
    auto p = _confirm->params();
    p.isDisabled = !state.canReturn();
    p.color = AppColors::color(state.canReturn() ? AppColors::primary : AppColors::panelGrey);
    p.textColor = AppColors::color(state.canReturn() ? AppColors::white : AppColors::disabledGrey);
    _confirm->setParams(p);
    if (state.getOrderStatus == Progress::inProgress) {
        _contentLayout->addWidget(styledText(QStringLiteral("…"), TextStyle::sectionTitle, Tone::hint), 0, Qt::AlignCenter);
        return;
    }
    const OrderEntity& order = state.order;
    const QString currency = _storage.retailCurrency();

    auto* heading = new QHBoxLayout;
    CircularButton::Params back;
    back.onTap = [this] { finish(std::nullopt); };
    auto* backButton = new CircularButton(std::move(back));
    backButton->setObjectName(QStringLiteral("return_back"));
    heading->addWidget(backButton);
    auto* titles = new QVBoxLayout;
    titles->addWidget(styledText(l10n("RETURN_EXCHANGE_ORDER_TYPE_SALE") + QStringLiteral(" #") +
                                     order.orderNumber.value_or(QString()),
                                 TextStyle::sectionTitle, Tone::strong));
    const double total = order.orderDetail && order.orderDetail->totalPrice ? order.orderDetail->totalPrice->toDouble() : 0.0;
    titles->addWidget(styledText(FormatNumber::formatWithCurrency(total, currency), TextStyle::body, Tone::normal));
    heading->addLayout(titles, 1);
    _contentLayout->addLayout(heading);

    auto* cartRow = new QHBoxLayout;
    cartRow->addWidget(styledText(l10n("RETURN_EXCHANGE_CART"), TextStyle::sectionTitle, Tone::strong));
    cartRow->addStretch();
    const QString cashier = order.orderDetail && order.orderDetail->user ? order.orderDetail->user->name.value_or(QString()) : QString();
    // The cashier's name carries the same coloured dot as the sellers' names in the lines.
    auto* cashierLabel = styledText(l10n("RETURN_EXCHANGE_CASHIER") + u':', TextStyle::bodySmall, Tone::normal);
    cashierLabel->setObjectName(QStringLiteral("return_cashier_label"));
    auto* cashierName = styledText(cashier, TextStyle::bodySmall, Tone::normal);
    cashierName->setObjectName(QStringLiteral("return_cashier"));
    auto* cashierRow = new QHBoxLayout;
    cashierRow->setSpacing(4);
    cashierRow->addWidget(cashierLabel);
    cashierRow->addSpacing(2);
    cashierRow->addWidget(new Circle(AppColors::color(AppColors::link), 8), 0, Qt::AlignVCenter);
    cashierRow->addWidget(cashierName);
    cartRow->addLayout(cashierRow);
    _contentLayout->addLayout(cartRow);

    // Lines: select-all, the returnable lines, then what earlier returns took back.
    const bool onlyWhole = state.isOnlyFullReturnAllowed();
    auto* all = new TouchCheckBox(l10n("RETURN_EXCHANGE_SELECT_ALL"));
    all->setObjectName(QStringLiteral("return_select_all"));
    all->setChecked(state.allSelected());
    all->setEnabled(!onlyWhole);
    QObject::connect(all, &QCheckBox::clicked, this, [this] { controller().add(SelectAllEvent{}); });
    _contentLayout->addWidget(all);
    const auto lines = order.orderDetail && order.orderDetail->orderItems ? *order.orderDetail->orderItems
                                                                        : std::vector<OrderItemEntity>{};
    const QString type = order.orderType.value_or(QString());
    for (const auto& line : lines) {
        const double returnable = returnableQuantity(line);
        if (returnable <= 0) continue;
        const QString id = line.id.value_or(QString());
        ProductItem::Params item;
        item.line = line;
        item.isSelected = state.itemSelection.contains(id);
        item.selectionEnabled = !onlyWhole;
        item.onSelected = [this, id, returnable](bool) { controller().add(SelectItemEvent{id, returnable}); };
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
        item.quantity = -returned;
        item.currency = currency;
        _contentLayout->addWidget(new ProductItem(std::move(item)));
    }
    _contentLayout->addWidget(new PaymentsSection(order, currency));
    _contentLayout->addWidget(new DetailsSection(order, state.cashbox ? state.cashbox->name : std::nullopt,
                                                 state.company ? state.company->financesEnabled : false, currency));
    _contentLayout->addStretch();
}

}  // namespace marvo::return_exchange
