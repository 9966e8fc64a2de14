/*
 * Shows the stored orders as a searchable, filterable, paged list and hands the lines chosen for
 * return to whoever opened it. Input becomes SetFilter events, and the resulting state comes back
 * through render, which rebuilds the rows and page controls from scratch. The filter panel works
 * on a draft that reaches the bloc only through Apply. Tapping a row opens a ReturnOrderPage in a
 * sheet on top, and a result from there leaves through finish.
 */
#include "features/return_exchange/presentation/pages/return_exchange_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "core/async/clock.h"
#include "core/local_source/local_storage.h"
#include "core/local_source/shop_clock.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/scanner/scanner_layout_formatter.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/return_exchange/domain/repositories/return_exchange_repository.h"
#include "features/return_exchange/presentation/pages/return_order_page.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/customer/customer_search.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/custom_title_close.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::return_exchange {
namespace {

// Everything other than SALE and RETURN reads as an exchange, a missing type included.
QString typeLabel(const std::optional<QString>& type) {
    if (type == QStringLiteral("SALE")) return l10n("RETURN_EXCHANGE_ORDER_TYPE_SALE");
    if (type == QStringLiteral("RETURN")) return l10n("RETURN_EXCHANGE_ORDER_TYPE_RETURN");
    return l10n("RETURN_EXCHANGE_ORDER_TYPE_EXCHANGE");
}

// A sale's time as the shop's clock shows it.
QString shownTime(const std::optional<QString>& text, const QString& zone) {
    return ShopClock::shownInZone(text, QStringLiteral("dd.MM.yyyy | HH:mm:ss"), zone);
}

}  // namespace

ReturnExchangePage::ReturnExchangePage(std::shared_ptr<ReturnExchangeBloc> bloc, ReturnExchangeRepository& repository,
                                       LocalStorage& storage, std::shared_ptr<OutboundStatusSnapshots> statuses,
                                       std::function<void(std::optional<ReturnOrderArguments>)> onClose, QWidget* parent)
    : Page(std::move(bloc), parent),
      _repository(repository),
      _storage(storage),
      _statuses(std::move(statuses)),
      _onClose(std::move(onClose)) {
    CustomTextField::Params search;
    search.hintText = l10n("RETURN_EXCHANGE_SEARCH_HINT");
    search.initialValue = controller().state().search;
    search.onChanged = [this](const QString& text) {
        // Text equal to the state's search adds no event. Without this check, render writing the
        // search back into the field could start another read and throw the list back to page 1.
        if (text != controller().state().search) controller().add(SetFilter{std::nullopt, std::nullopt, text});
    };
    _search = new CustomTextField(std::move(search));
    _search->setObjectName(QStringLiteral("return_search"));
    _filterButton = new FilterButton([this] { toggleFilter(); }, false);
    _filterPanel = layout::Column{}.into(_filterBox).widget();
    _filterPanel->setVisible(false);
    // The rows lie on the sheet's own white, not on a window-coloured fill.
    auto* list = layout::Column{}.spacing(Space::m).into(_rows).widget();
    OrderItemWidget::downToRows(_search->lineEdit(), list);  // the search's arrow down reaches the rows
    // The scrolled list takes the spare height, so opening the filter panel shortens the list and
    // leaves the page controls in place. The title gets a close handler only when the opener
    // passed onClose.
    layout::Column{
        new CustomTitleClose(l10n("RETURN_EXCHANGE_TITLE"),
                             _onClose ? [this] { finish(std::nullopt); } : std::function<void()>{}),
        layout::Row{layout::Cell{_search, 1}, _filterButton},
        _filterPanel,
        layout::Cell{layout::scroll(list), 1},
        layout::Row{}.into(_pages),
    }.margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::xxl).spacing(Space::l).attachTo(this);

    // The bloc's constructor asks only for the prefix, so the first list read has to be requested
    // here.
    controller().add(GetOrdersEvent{});
    start();
}

ReturnExchangePage::~ReturnExchangePage() {
    // Ended before the bloc closes, since a showOrder still waiting for its sheet would go on to
    // call finish on this page.
    _tasks.end();
    controller().close();
}

// The opener's callback takes precedence; without one, the enclosing sheet closes with the result
// wrapped in a QVariant. An empty result means that nothing was chosen. With neither a callback
// nor a sheet, the call does nothing.
void ReturnExchangePage::finish(std::optional<ReturnOrderArguments> result) {
    if (_onClose) {
        _onClose(std::move(result));
    } else if (auto* sheet = ModalSheet::of(this)) {
        sheet->close(result ? std::optional(QVariant::fromValue(*result)) : std::nullopt);
    }
}

void ReturnExchangePage::toggleFilter() {
    const bool open = !_filterPanel->isVisible();
    _filterButton->setOpen(open);
    // The content is thrown away on each toggle and built again on opening, so edits left without
    // Apply are dropped and the fields start from the filter in force.
    layout::clear(_filterBox);
    if (open) _filterBox->addWidget(filterContent());
    _filterPanel->setVisible(open);
}

QWidget* ReturnExchangePage::filterContent() {
    // The panel edits its own copy of the dates and the customer; Apply hands them over.
    const auto& s = controller().state();
    // Customers are compared by id alone, so picking the same customer again is no change even if
    // other fields differ. No customer and a customer without an id also count as equal.
    struct Edited {
        QDateTime start;
        QDateTime end;
        std::optional<CustomerEntity> customer;
        bool operator==(const Edited& o) const {
            const auto id = [](const std::optional<CustomerEntity>& c) { return c ? c->id : std::nullopt; };
            return start == o.start && end == o.end && id(customer) == id(o.customer);
        }
    };
    // Shared ownership, because the callbacks below run after this function has returned and must
    // all see the same draft. `initial` stays as it is, to compare the draft against.
    auto edited = std::make_shared<Edited>(Edited{s.startDate, s.endDate, s.customer});
    const Edited initial = *edited;
    DateSelectOverlay::Params dates;
    dates.mode = DateSelectMode::range;
    dates.hint = l10n("MAKE_PAYMENT_SELECT_DATE_HINT");
    dates.label = l10n("EXCEL_DATE");
    dates.startDate = s.startDate;
    dates.endDate = s.endDate;
    CustomButton* apply = nullptr;
    // Enables Apply only while the draft differs from what the panel opened with, so changing a
    // date and then changing it back disables the button again. The button comes in as an argument
    // because it does not exist yet when this lambda is made.
    const auto restyle = [edited, initial](CustomButton* button) {
        auto p = button->params();
        const bool changed = !(*edited == initial);
        p.isDisabled = !changed;
        p.color = AppColors::color(changed ? AppColors::primary : AppColors::panelGrey);
        p.textColor = AppColors::color(changed ? AppColors::white : AppColors::disabledGrey);
        button->setParams(p);
    };
    CustomButton::Params applyParams;
    applyParams.text = l10n("APPLY");
    applyParams.onPressed = [this, edited] {
        // The panel is only hidden here, not emptied: the button being clicked lives inside it.
        // The next toggleFilter clears the old fields.
        _filterPanel->setVisible(false);
        _filterButton->setOpen(false);
        SetFilter filter{std::nullopt, std::nullopt, std::nullopt, edited->start, edited->end, edited->customer};
        // In SetFilter an empty customer means "leave as is", so a removed customer has to be told
        // by the flag. Both dates are sent even when only the customer changed, and the bloc goes
        // back to page 1 in either case.
        filter.clearCustomer = !edited->customer;
        controller().add(std::move(filter));
    };
    apply = new CustomButton(std::move(applyParams));
    apply->setObjectName(QStringLiteral("return_filter_apply"));
    dates.onRangeChanged = [edited, apply, restyle](QDateTime start, QDateTime end) {
        edited->start = start;
        edited->end = end;
        restyle(apply);
    };
    auto* dateField = new DateSelectOverlay(std::move(dates));
    CustomButton::Params reset;
    reset.text = l10n("FILTER_RESET");
    reset.color = AppColors::color(AppColors::panelGrey);
    reset.textColor = AppColors::color(AppColors::textGrey);
    reset.onPressed = [edited, apply, restyle, zone = _storage.timeZone()] {
        // The customer stays as edited; the dates go back to the shop's last sixty days.
        const QDateTime now = AppFunctions::shopNow(Clock::instance().nowUtc(), zone);
        // 60 days × 86,400 seconds = 5,184,000. Only the draft changes here; the list keeps its
        // filter until Apply.
        edited->start = now.addSecs(-5184000);
        edited->end = now;
        restyle(apply);
    };
    auto* customer = new CustomerSearch({.initial = s.customer,
                                         .hint = l10n("MAKE_PAYMENT_SELECT_CLIENT_HINT"),
                                         .label = l10n("ORDER_CLIENT"),
                                         .search = [repository = &_repository](QString query, int page) {
                                             return repository->searchCustomers(std::move(query), page);
                                         },
                                         .onSelect = [edited, apply, restyle](const CustomerEntity& c) {
                                             edited->customer = c;
                                             restyle(apply);
                                         },
                                         .onCleared = [edited, apply, restyle] {
                                             edited->customer.reset();
                                             restyle(apply);
                                         }});
    customer->setObjectName(QStringLiteral("return_filter_customer"));
    auto* panel = layout::Row{
        layout::Column{dateField, new CustomButton(std::move(reset))}.grow(1),
        layout::Column{customer, layout::stretch, apply}.grow(1),
    }.widget();
    // The draft still equals `initial` at this point, so Apply starts out disabled.
    restyle(apply);
    return panel;
}

void ReturnExchangePage::render(const ReturnExchangeState& state) {
    // The formatter is replaced only when the prefix changes, not on each render. `_prefixApplied`
    // starts empty, so no formatter is installed until a non-empty prefix arrives.
    if (state.orderPrefix != _prefixApplied) {
        _prefixApplied = state.orderPrefix;
        _search->lineEdit()->setInputFormatters({std::make_shared<ScannerLayoutFormatter>(state.orderPrefix)});
    }
    // The field is written only when it differs from the state, as setting the text moves the
    // cursor and would disturb someone editing in the middle of it.
    if (state.search != _search->text()) {
        _search->setText(state.search);
        _search->lineEdit()->setCursorPosition(static_cast<int>(state.search.size()));
    }
    layout::clear(_rows);
    layout::clear(_pages);
    const bool loading = state.getOrdersStatus == Progress::inProgress;
    // A count of 0 says nothing while a read is running, so the empty hint waits for the read to
    // end and placeholders are shown until then.
    if (state.maxOrdersCount == 0 && !loading) {
        _rows->addWidget(new EmptyCart(l10n("RETURN_EXCHANGE_EMPTY_HINT"), std::nullopt, true));
    } else if (loading) {
        for (int i = 0; i < 5; ++i) {
            OrderItemWidget::Params placeholder;
            placeholder.reader = _statuses;
            _rows->addWidget(new MakeShimmer(new OrderItemWidget(std::move(placeholder)), true));
        }
    } else {
        for (const auto& order : state.orders) {
            OrderItemWidget::Params row;
            // Copied into the tap handler, because `order` refers into a state that may have been
            // replaced by the time of the tap. An order without an id gives an empty string.
            const QString id = order.id.value_or(QString());
            row.onTap = [this, id] { openOrder(id); };
            row.order = order;
            row.title = typeLabel(order.orderType);
            row.customerName = order.orderDetail && order.orderDetail->customer
                                   ? order.orderDetail->customer->name.value_or(QString())
                                   : QString();
            row.date = shownTime(order.displaySoldAt, _storage.timeZone());
            row.currency = _storage.retailCurrency();
            row.reader = _statuses;
            auto* widget = new OrderItemWidget(std::move(row));
            widget->setObjectName(QStringLiteral("return_row_") + id);
            _rows->addWidget(widget);
        }
    }
    _rows->addStretch();
    if (state.maxOrdersCount >= 1) {
        // Rounds up, so a partly filled last page counts: with a limit of 10, 21 orders give (21 +
        // 9) / 10 = 3 pages and 20 give 29 / 10 = 2. The limit must not be 0.
        const int pageCount = static_cast<int>((state.maxOrdersCount + state.limit - 1) / state.limit);
        _pages->addWidget(new PaginationWidget(state.page, pageCount, [this](int page) { controller().add(SetFilter{page}); }));
        _pages->addStretch();
        // A new page size starts from page 1, since the current page may no longer exist: 45
        // orders fill 5 pages at 10 each but only 1 page at 50.
        _pages->addWidget(new PaginationSortWidget(state.limit, [this](int limit) { controller().add(SetFilter{1, limit}); }));
    }
}

void ReturnExchangePage::onEffect(const ReturnExchangeEffect& effect) {
    if (const auto* failed = std::get_if<OrdersLoadFailed>(&effect))
        AppFlashBar::show(this, failed->message, FlashBarType::error);
}

void ReturnExchangePage::openOrder(const QString& orderId) {
    _tasks.start(showOrder(orderId), QStringLiteral("ReturnExchangePage: order sheet"));
}

QCoro::Task<> ReturnExchangePage::showOrder(QString orderId) {
    // Each opening gets its own OrderBloc, so a choice made in one order does not carry over to
    // the next. No onClose is passed, so the order page closes its sheet with the result, which is
    // awaited below.
    auto* page = new ReturnOrderPage(std::make_shared<OrderBloc>(_repository), _storage, orderId);
    page->setObjectName(QStringLiteral("return_order_page"));
    ModalSheetOptions options;
    options.width = 768;
    // The order sheet covers the list from top to bottom: its lines scroll above the confirm bar.
    options.fullHeight = true;
    options.isFirstLayer = false;
    auto sheetClosed = showModalSheet(this, page, options);
    const auto result = co_await _tasks.guard(std::move(sheetClosed));
    // Going back from the order gives no arguments and leaves the list open. Only a confirmed
    // choice goes on to finish, which closes this page as well.
    if (!result || !result->canConvert<ReturnOrderArguments>()) co_return;
    finish(result->value<ReturnOrderArguments>());
}

}  // namespace marvo::return_exchange
