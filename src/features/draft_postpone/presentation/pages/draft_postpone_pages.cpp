/*
 * Builds two sheets over one shared bloc: a list of drafts and postponed orders with search,
 * filter and paging, and a detail view of one order. User actions become bloc events, and render()
 * rebuilds the widgets from the state that results. Tapping a row opens the detail sheet above the
 * list; it reads its order by id and reports a result when the order is completed or deleted. Such
 * a result closes the detail and goes on to the list's own close callback, while a plain close
 * leads back to the list.
 */
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>
#include <QLabel>
#include <QScrollArea>

#include "core/async/detached.h"
#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/draft_postpone/domain/repositories/draft_postpone_repository.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/customer/customer_search.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "shared/presentation/components/order/product_item.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/widgets/custom_title_close.h"
#include "shared/presentation/widgets/decorations.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::draft_postpone {
namespace {

// Gives the translation key of a status code, or null for a missing or unknown code, which
// statusLabel turns into an empty text.
const char* statusKey(const std::optional<QString>& status) {
    if (status == QStringLiteral("active")) return "DRAFT_POSTPONE_STATUS_ACTIVE";
    if (status == QStringLiteral("completed")) return "DRAFT_POSTPONE_STATUS_COMPLETED";
    if (status == QStringLiteral("expired")) return "DRAFT_POSTPONE_STATUS_EXPIRED";
    return nullptr;
}

QString statusLabel(const std::optional<QString>& status) {
    const char* key = statusKey(status);
    return key ? l10n(key) : QString();
}

// The keys are the codes that reach the repository as a filter; the labels are only for display.
std::vector<Option> allStatuses() {
    return {{QStringLiteral("active"), l10n("DRAFT_POSTPONE_STATUS_ACTIVE"), {}},
            {QStringLiteral("completed"), l10n("DRAFT_POSTPONE_STATUS_COMPLETED"), {}},
            {QStringLiteral("expired"), l10n("DRAFT_POSTPONE_STATUS_EXPIRED"), {}}};
}

// Text that does not parse is shown as it stands. A missing value gives an empty string, which the
// list rows use as the sign to fall back to another date.
QString shownTime(const std::optional<QString>& text) {
    const auto parsed = ParseExtensions::getDateTime(text);
    return parsed ? parsed->toLocalTime().toString(QStringLiteral("dd.MM.yyyy | HH:mm:ss")) : text.value_or(QString());
}

// Sorted so that the order of picking does not count as a difference: "expired, active" and
// "active, expired" both give "active, expired".
QStringList keysOf(const std::vector<Option>& options) {
    QStringList keys;
    for (const auto& o : options) keys << o.key;
    keys.sort();
    return keys;
}

// A detail of the order: its name over its value on a panel.
constexpr int tileMinWidth = 220;

// The minimum width keeps a tile with a short value, such as "-", from shrinking to its text.
QWidget* tile(const QString& label, QWidget* value) {
    auto* box = layout::Column{styledText(label, TextStyle::caption, Tone::hint), value}.styleMargins().spacing(Space::xs).widget();
    setSurface(box, Surface::panel);
    box->setMinimumWidth(tileMinWidth);
    return box;
}

QLabel* tileValue(const QString& text, Tone tone = Tone::strong) { return styledText(text, TextStyle::body, tone); }

// A coroutine of its own, so that the options and pointers stay in its frame for as long as the
// sheet is awaited.
QCoro::Task<> showSheet(QWidget* context, QWidget* content, ModalSheetOptions options) {
    auto shown = showModalSheet(context, content, options);
    co_await shown;
}

}  // namespace

// ---------------------------------------------------------------- detail sheet

SingleDraftPostponePage::SingleDraftPostponePage(std::shared_ptr<DraftPostponeBloc> bloc, LocalStorage& storage,
                                                 QString orderId, bool isPostpone, QHash<QString, bool> permissions,
                                                 DraftPostponeClose onClose, QWidget* parent)
    : Page(std::move(bloc), parent),
      _storage(storage),
      _orderId(std::move(orderId)),
      _isPostpone(isPostpone),
      _permissions(std::move(permissions)),
      _onClose(std::move(onClose)) {
    // Only the empty layouts are made here; render() fills them and clears them again. The buttons
    // stay outside the scroll area so that a long order does not push them out of view.
    auto* content = layout::Column{}.spacing(Space::l).into(_body).widget();
    _buttons = layout::Row{}.styleMargins().into(_buttonRow).widget();
    _buttons->setObjectName(QStringLiteral("draft_buttons"));
    layout::Column{layout::Cell{layout::scroll(content), 1}, _buttons}
        .margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::xxl)
        .attachTo(this);
    // The page is given only an id, so the order is read anew and not taken from the list row.
    controller().add(GetOrder{_orderId});
    start();
}

// Records the wish and tries at once. If a read is still running, nothing is handed over yet, and
// the OrderReadFinished effect makes the second attempt.
void SingleDraftPostponePage::complete() {
    _completeRequested = true;
    completeWhenRead();
}

void SingleDraftPostponePage::completeWhenRead() {
    // Completing waits for the customer lookup: handing the order back without its customer
    // would drop the customer from the restored sale.
    const auto& state = controller().state();
    // Pressing complete during the customer read returns here; the later effect then finds both
    // reads ended and passes. An effect without a press stops at _completeRequested, and _done
    // prevents a second hand-over.
    if (_done || !_completeRequested || state.getOrderStatus == Progress::inProgress ||
        state.getCustomerStatus == Progress::inProgress)
        return;
    // Set before the callback, which may close this sheet: from here on render() and later effects
    // do nothing.
    _done = true;
    if (_onClose) _onClose(DraftPostponeResult{DraftPostponeArguments{state.order, state.customer, _isPostpone}, false});
}

void SingleDraftPostponePage::onEffect(const DraftPostponeEffect& effect) {
    if (std::holds_alternative<OrderReadFinished>(effect)) {
        completeWhenRead();
    } else if (std::holds_alternative<OrderDeleted>(effect) && !_done) {
        // Shown before the close callback, while this page can still serve as its context.
        AppFlashBar::show(this, l10n(_isPostpone ? "DRAFT_POSTPONE_POSTPONE_DELETED" : "DRAFT_POSTPONE_DRAFT_DELETED"),
                          FlashBarType::success);
        _done = true;
        // There is nothing to restore after a deletion, so the result carries no order, only the
        // flag that completing leaves false.
        if (_onClose) _onClose(DraftPostponeResult{std::nullopt, true});
    }
}

void SingleDraftPostponePage::askDelete() {
    CommonAlertDialog::Params p;
    p.title = l10n(_isPostpone ? "DRAFT_POSTPONE_DELETE_POSTPONE_TITLE" : "DRAFT_POSTPONE_DELETE_DRAFT_TITLE");
    p.text = l10n("DRAFT_POSTPONE_DELETE_DESCRIPTION");
    const QString id = _orderId;
    auto bloc = std::addressof(controller());
    // Captures the bloc's address and the id instead of the page, so the bloc has to outlive the
    // dialog.
    p.onConfirm = [bloc, id](QWidget* dialog) {
        // The deletion is only queued here. The dialog closes at once, but the sheet waits for the
        // OrderDeleted effect.
        bloc->add(DeleteOrder{id});
        if (auto* d = qobject_cast<QDialog*>(dialog->window())) d->accept();
    };
    auto* dialog = new CommonAlertDialog(std::move(p));
    dialog->setObjectName(QStringLiteral("draft_delete_dialog"));
    // The lambda captures nothing on purpose: captures would die with the lambda object at the end
    // of this statement, while parameters are kept in the coroutine's frame.
    startDetached([](QWidget* context, QWidget* content) -> QCoro::Task<> {
        auto shown = showDialogCustom(context, content);
        co_await shown;
    }(this, dialog),
                  QStringLiteral("SingleDraftPostponePage: delete dialog"));
}

void SingleDraftPostponePage::render(const DraftPostponeState& state) {
    // The result has been handed over, so the sheet keeps its last look until it is closed.
    if (_done) return;
    layout::clear(_body);
    layout::clear(_buttonRow);
    // The button row stays empty during the read, so nothing can be completed or deleted before
    // the order is there.
    if (state.getOrderStatus == Progress::inProgress) {
        _body->addWidget(styledText(QStringLiteral("…"), TextStyle::sectionTitle, Tone::hint), 0, Qt::AlignCenter);
        return;
    }
    renderOrder(state);
    renderButtons(state.order);
}

void SingleDraftPostponePage::renderOrder(const DraftPostponeState& state) {
    const OrderEntity& order = state.order;
    // An order can come without its detail, so each use below tests for it and falls back to an
    // empty text, no rows or no tile.
    const auto& detail = order.orderDetail;
    const QString currency = _storage.retailCurrency();
    const QString number = order.orderNumber.value_or(QString());

    CircularButton::Params close;
    close.onTap = [this] {
        // Marks the page as finished, so a read or deletion that ends later does not call the
        // callback again, and a completion still waiting is dropped. The empty result is what
        // tells the list to stay open.
        _done = true;
        if (_onClose) _onClose(std::nullopt);
    };
    // A missing total is passed as no value and not as 0, so the formatter can tell the two apart.
    QString sub = FormatNumber::formatMoneyWithCurrency(detail && detail->totalPrice ? std::optional(detail->totalPrice->toDouble())
                                                                                     : std::nullopt,
                                                        currency);
    // A postponed order extends the subtitle to total, status and end date. If the end date is
    // missing or does not parse, the date in the text is left empty.
    if (_isPostpone) {
        const auto until = ParseExtensions::getDateTime(order.futureTime);
        sub += QStringLiteral(" • ") + statusLabel(order.parkStatus) + QStringLiteral(" • ") +
               Localization::text(QStringLiteral("DRAFT_POSTPONE_UNTIL_DATE"),
                                  {{QStringLiteral("date"), until ? until->toLocalTime().toString(QStringLiteral("dd.MM.yyyy")) : QString()}});
    }
    _body->addWidget(layout::Row{
        new CircularButton(std::move(close)),
        layout::Column{
            styledText(l10n(_isPostpone ? "DRAFT_POSTPONE_POSTPONE" : "DRAFT_POSTPONE_DRAFT") + QStringLiteral(" #") + number,
                       TextStyle::sectionTitle, Tone::strong),
            styledText(sub, TextStyle::body, Tone::normal),
        }.grow(1),
    }.widget());
    _body->addWidget(new DottedLine);

    const QString cashier = detail && detail->user ? detail->user->name.value_or(QString()) : QString();
    _body->addWidget(layout::Row{
        styledText(l10n("DRAFT_POSTPONE_CART"), TextStyle::sectionTitle, Tone::strong),
        layout::stretch,
        styledText(l10n("DRAFT_POSTPONE_CASHIER") + QStringLiteral(" • ") + cashier, TextStyle::bodySmall, Tone::normal),
    }.widget());
    if (detail && detail->orderItems)
        for (const auto& line : *detail->orderItems) {
            ProductItem::Params item;
            item.line = line;
            item.orderType = order.orderType.value_or(QString());
            // A line without a measured quantity is still listed, with quantity 0.
            item.quantity = line.measurementValue ? line.measurementValue->toDouble() : 0.0;
            item.currency = currency;
            _body->addWidget(new ProductItem(std::move(item)));
        }
    _body->addWidget(new DottedLine);
    _body->addWidget(styledText(l10n("ORDER_DETAILS"), TextStyle::sectionTitle, Tone::strong));
    const QString shop = detail && detail->shop ? detail->shop->name.value_or(QString()) : QString();
    // Stays null when the order names no customer; null also stands for the postponed-only tiles
    // in the rows below. With an id but no customer data the tile is shown with an empty name.
    QWidget* client = nullptr;
    if (detail && detail->customerId && !detail->customerId->isEmpty())
        client = tile(l10n("ORDER_CLIENT"),
                      tileValue(detail->customer ? detail->customer->name.value_or(QString()) : QString(), Tone::accent));
    const QString note = detail ? detail->comment.value_or(QString()) : QString();
    _body->addWidget(layout::Row{
        _isPostpone ? tile(l10n("DRAFT_POSTPONE_EXPIRES_AT"), tileValue(shownTime(order.futureTime))) : nullptr,
        tile(l10n("DRAFT_POSTPONE_CREATED_AT"), tileValue(shownTime(order.createdAt))),
        _isPostpone ? tile(l10n("DEBT_STATUS"), tileValue(statusLabel(order.parkStatus))) : nullptr,
        layout::stretch,
    }.widget());
    _body->addWidget(layout::Row{
        tile(l10n("SHOP"), tileValue(shop)),
        client,
        tile(l10n("DRAFT_POSTPONE_NOTE"), tileValue(note.isEmpty() ? QStringLiteral("-") : note)),
        layout::stretch,
    }.widget());
    // Takes the spare height, so a short order stays at the top of the sheet.
    _body->addStretch();
}

void SingleDraftPostponePage::renderButtons(const OrderEntity& order) {
    auto* row = _buttonRow;
    CustomButton::Params print;
    print.text = l10n("DRAFT_POSTPONE_PRINT_RECEIPT");
    print.color = AppColors::color(AppColors::panelGrey);
    print.textColor = AppColors::color(AppColors::disabledGrey);
    // Printing by order id arrives with the printing feature; until then the button does nothing.
    print.isDisabled = true;
    row->addWidget(new CustomButton(std::move(print)), 1);
    // A completed order offers neither deletion nor completion, which leaves the print button
    // alone in the row.
    const bool completed = order.parkStatus == QStringLiteral("completed");
    if (!completed) {
        CustomButton::Params del;
        del.text = l10n("DELETE");
        del.color = AppColors::color(AppColors::panelGrey);
        del.textColor = AppColors::color(AppColors::error);
        del.onPressed = [this] { askDelete(); };
        auto* b = new CustomButton(std::move(del));
        b->setObjectName(QStringLiteral("draft_delete"));
        row->addWidget(b, 1);
        // Drafts can be completed without a permission, while a postponed order needs
        // "delay-finish". An active postponed order without it shows print and delete only.
        if (!_isPostpone || MapEx::isActive(_permissions, QStringLiteral("delay-finish"))) {
            CustomButton::Params done;
            done.text = l10n("DRAFT_POSTPONE_COMPLETE");
            done.color = AppColors::color(AppColors::primary);
            done.textColor = AppColors::color(AppColors::white);
            done.onPressed = [this] { complete(); };
            auto* c = new CustomButton(std::move(done));
            c->setObjectName(QStringLiteral("draft_complete"));
            row->addWidget(c, 1);
        }
    }
}

// ---------------------------------------------------------------- list sheet

DraftPostponePage::DraftPostponePage(std::shared_ptr<DraftPostponeBloc> bloc, LocalStorage& storage,
                                     QHash<QString, bool> permissions, DraftPostponeClose onClose, QWidget* parent)
    : Page(bloc, parent), _storage(storage), _permissions(std::move(permissions)), _onClose(std::move(onClose)),
      _shared(std::move(bloc)) {
    CustomSwitch::Params tabs;
    tabs.firstLabel = l10n("DRAFT_POSTPONE_DRAFTS");
    tabs.secondLabel = l10n("DRAFT_POSTPONE_POSTPONES");
    // With two tabs a tap simply flips the index: 0 is drafts, 1 is postponed orders.
    tabs.onTap = [this] { selectTab(_tab == 0 ? 1 : 0); };
    tabs.selectedIndex = _tab;
    _switch = new CustomSwitch(std::move(tabs));
    CustomTextField::Params search;
    search.hintText = l10n("DRAFT_POSTPONE_SEARCH_HINT");
    // The number searched narrows both lists (page 1, the filter kept).
    search.onChanged = [this](const QString&) { requestBoth(1, 1, std::nullopt); };
    _search = new CustomTextField(std::move(search));
    _search->setObjectName(QStringLiteral("draft_search"));
    _filterButton = new FilterButton([this] { toggleFilter(); }, false);
    // The panel starts empty and hidden; toggleFilter() builds its fields at each opening.
    _filterPanel = layout::Column{}.into(_filterBox).widget();
    _filterPanel->setVisible(false);
    auto* list = layout::Column{}.spacing(Space::m).into(_rows).widget();
    OrderItemWidget::downToRows(_search->lineEdit(), list);  // the search's arrow down reaches the rows
    layout::Column{
        new CustomTitleClose(l10n("DRAFT_POSTPONE_TITLE"),
                             [this] {
                                 if (_onClose) _onClose(std::nullopt);
                             }),
        _switch,
        layout::Row{layout::Cell{_search, 1}, _filterButton},
        _filterPanel,
        layout::Cell{layout::scroll(list), 1},
        layout::Row{}.into(_pages),
    }.margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::xxl).spacing(Space::l).attachTo(this);

    // Both lists are read at the start, so switching tabs needs no request of its own.
    controller().add(GetDrafts{1, 10});
    // Active and expired are the first status filter. The bloc stores them with the answer, so
    // later requests can leave the statuses out and still keep them; completed orders appear only
    // once they are chosen in the filter.
    controller().add(GetPostpones{1, 10, {}, {}, {}, {},
                                  std::vector<Option>{{QStringLiteral("active"), l10n("DRAFT_POSTPONE_STATUS_ACTIVE"), {}},
                                                      {QStringLiteral("expired"), l10n("DRAFT_POSTPONE_STATUS_EXPIRED"), {}}}});
    start();
}

// The list page ends the bloc's work, including its refresh subscription, although the detail
// sheet uses the same bloc. The base class still holds the bloc at this point.
DraftPostponePage::~DraftPostponePage() { controller().close(); }

void DraftPostponePage::selectTab(int tab) {
    _tab = tab;
    if (_filterOpen) {
        // Closing and opening again rebuilds the panel, because the status picker belongs to the
        // postponed tab only. Choices that were not applied are lost, as opening reloads the
        // applied filter.
        toggleFilter();
        toggleFilter();
    }
    // The tab is kept in the page and not in the state, so no state change would bring the new
    // list onto the screen.
    render(controller().state());
}

void DraftPostponePage::requestBoth(int draftPage, int postponePage, std::optional<std::vector<Option>> statuses) {
    // Page, size and search changes keep the applied filter.
    const auto& s = controller().state();
    // The text comes from the field, since the state only knows the search of the last answer. An
    // empty field means no search and is passed as no value.
    const std::optional<QString> search = _search->text().isEmpty() ? std::nullopt : std::optional(_search->text());
    controller().add(GetDrafts{draftPage, s.limit, s.startDate, s.endDate, s.filterCustomer, search});
    // Statuses passed as no value make the bloc keep the applied ones.
    controller().add(GetPostpones{postponePage, s.limit, s.startDate, s.endDate, s.filterCustomer, search, std::move(statuses)});
}

void DraftPostponePage::applyFilter() {
    const auto& s = controller().state();
    const std::optional<QString> search = _search->text().isEmpty() ? std::nullopt : std::optional(_search->text());
    // Sends the edited copies in place of the applied values. Both lists go back to page 1,
    // because page 4 of the old selection may not exist in the new one.
    controller().add(GetDrafts{1, s.limit, _start, _end, _customer, search});
    // The statuses are passed explicitly here, so an emptied choice really replaces the applied
    // one.
    controller().add(GetPostpones{1, s.limit, _start, _end, _customer, search, _statuses});
    // Forced to open, so that the toggle that follows ends with a closed panel from either state.
    _filterOpen = true;
    toggleFilter();
}

void DraftPostponePage::toggleFilter() {
    _filterOpen = !_filterOpen;
    _filterButton->setOpen(_filterOpen);
    layout::clear(_filterBox);
    _filterPanel->setVisible(_filterOpen);
    // Closing ends here: the fields are already removed and the edited copies are reloaded at the
    // next opening.
    if (!_filterOpen) return;
    const auto& s = controller().state();
    // Editing starts from the applied filter each time, so choices left without pressing apply do
    // not come back. The field callbacks below change only these copies and request nothing.
    _start = s.startDate;
    _end = s.endDate;
    _customer = s.filterCustomer;
    _statuses = s.statuses;
    DateSelectOverlay::Params dates;
    dates.mode = DateSelectMode::range;
    dates.hint = l10n("DRAFT_POSTPONE_FILTER_DATE_HINT");
    dates.label = l10n("DRAFT_POSTPONE_CREATED_AT");
    dates.startDate = _start;
    dates.endDate = _end;
    dates.onRangeChanged = [this](QDateTime start, QDateTime end) {
        _start = start;
        _end = end;
    };
    auto* customer = new CustomerSearch({.initial = _customer,
                                         .hint = l10n("DRAFT_POSTPONE_FILTER_CLIENT_HINT"),
                                         .label = l10n("ORDER_CLIENT"),
                                         .search = [bloc = _shared](QString query, int page) {
                                             return bloc->repository().searchCustomers(std::move(query), page);
                                         },
                                         .onSelect = [this](const CustomerEntity& c) { _customer = c; },
                                         .onCleared = [this] { _customer.reset(); }});
    customer->setObjectName(QStringLiteral("draft_filter_customer"));
    QWidget* statusPicker = nullptr;
    // On the drafts tab there is no picker, but _statuses still holds the applied statuses.
    // Applying a date there therefore leaves the status filter of the postponed list as it was,
    // unless reset has cleared it.
    if (_tab == 1) {
        MultiSelectableSearch::Params statuses;
        statuses.hint = l10n("DRAFT_POSTPONE_FILTER_STATUS_HINT");
        statuses.label = l10n("DEBT_STATUS");
        statuses.options = allStatuses();
        statuses.chosen = _statuses;
        statuses.onSelect = [this](const Option& o) { _statuses.push_back(o); };
        statuses.onRemove = [this](int i) {
            // The index is a position in _statuses, where new choices are appended; a position
            // outside the list is ignored.
            if (i >= 0 && i < static_cast<int>(_statuses.size())) _statuses.erase(_statuses.begin() + i);
        };
        statuses.onClearAll = [this] { _statuses.clear(); };
        statusPicker = new MultiSelectableSearch(std::move(statuses));
    }
    CustomButton::Params reset;
    reset.text = l10n("FILTER_RESET");
    reset.color = AppColors::color(AppColors::panelGrey);
    reset.textColor = AppColors::color(AppColors::textGrey);
    // Clears the edited copies only; the lists are read again when apply is pressed.
    reset.onPressed = [this] {
        _start.reset();
        _end.reset();
        _customer.reset();
        _statuses.clear();
    };
    // Apply is highlighted when the chosen statuses (by key), dates or customer differ.
    const bool changed = selectionChanged(_start, _end, _customer, _statuses, s);
    CustomButton::Params apply;
    apply.text = l10n("APPLY");
    apply.color = AppColors::color(changed ? AppColors::primary : AppColors::panelGrey);
    apply.textColor = AppColors::color(changed ? AppColors::white : AppColors::textGrey);
    apply.onPressed = [this] { applyFilter(); };
    auto* applyButton = new CustomButton(std::move(apply));
    applyButton->setObjectName(QStringLiteral("draft_filter_apply"));
    // Two fields to a row: three side by side in the sheet cut the date's hint short.
    _filterBox->addWidget(layout::Column{
        layout::Row{layout::Cell{new DateSelectOverlay(std::move(dates)), 1}, layout::Cell{customer, 1}},
        statusPicker,
        layout::Row{layout::Cell{new CustomButton(std::move(reset)), 1}, layout::Cell{applyButton, 1}},
    }.widget());
}

bool DraftPostponePage::selectionChanged(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                         const std::optional<CustomerEntity>& customer,
                                         const std::vector<Option>& statuses, const DraftPostponeState& applied) {
    // Customers are compared by id, so a reloaded customer with other details is no difference. No
    // customer and a customer without an id count as equal.
    const auto id = [](const std::optional<CustomerEntity>& c) { return c ? c->id : std::nullopt; };
    return start != applied.startDate || end != applied.endDate || id(customer) != id(applied.filterCustomer) ||
           keysOf(statuses) != keysOf(applied.statuses);
}

void DraftPostponePage::openOrder(const QString& orderId) {
    // Taken from the tab at the moment of the tap and fixed for the life of the detail sheet,
    // which needs it for titles, buttons and the result.
    const bool isPostpone = _tab == 1;
    // The close callback is needed to construct the detail page, yet has to find that page later.
    // The shared holder is empty at first and filled right after construction; its guarded pointer
    // turns null when the page is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QPointer<DraftPostponePage> self(this);
    // The detail sheet closes itself; a result closes this sheet as well.
    auto onDetailClose = [holder, self](std::optional<DraftPostponeResult> r) {
        // The detail sheet is closed first and the result passed on afterwards, since the list's
        // callback may close the list as well.
        if (*holder)
            if (auto* sheet = ModalSheet::of(*holder)) sheet->close();
        // An empty result is a plain close and keeps the list open. The guarded pointer covers a
        // list page that is already gone.
        if (self && r && self->_onClose) self->_onClose(std::move(r));
    };
    // Sharing the bloc means that opening an order also replaces `customer` in the state this list
    // reads, which is why its requests use filterCustomer.
    auto* detail = new SingleDraftPostponePage(_shared, _storage, orderId, isPostpone, _permissions, onDetailClose);
    *holder = detail;
    detail->setObjectName(QStringLiteral("draft_detail"));
    ModalSheetOptions options;
    options.width = 768;
    // The detail covers the list from top to bottom: its blocks scroll above its buttons.
    options.fullHeight = true;
    options.isFirstLayer = false;
    startDetached(showSheet(this, detail, options), QStringLiteral("DraftPostponePage: detail sheet"));
}

void DraftPostponePage::render(const DraftPostponeState& state) {
    CustomSwitch::Params tabs;
    tabs.firstLabel = l10n("DRAFT_POSTPONE_DRAFTS");
    tabs.secondLabel = l10n("DRAFT_POSTPONE_POSTPONES");
    tabs.onTap = [this] { selectTab(_tab == 0 ? 1 : 0); };
    tabs.selectedIndex = _tab;
    // The tab can change outside the switch's own state, so the switch is given the current index
    // at each render.
    _switch->setParams(std::move(tabs));
    layout::clear(_rows);
    layout::clear(_pages);
    const bool postponed = _tab == 1;
    // Count and status must come from the same tab, as the two lists are read independently.
    const qint64 count = postponed ? state.maxPostponeCount : state.maxDraftCount;
    const Progress status = postponed ? state.getPostponesStatus : state.getDraftsStatus;
    // A count of 0 means empty only after a read has ended, because it is also the starting value.
    // A failed read with an older count above 0 goes to the last branch, which keeps showing the
    // earlier rows.
    if (count == 0 && (status == Progress::success || status == Progress::failure)) {
        _rows->addWidget(new EmptyCart(l10n("DRAFT_POSTPONE_EMPTY"), std::nullopt, true));
    } else if (status == Progress::inProgress) {
        // Placeholder rows replace the list during each read, also when earlier rows are still in
        // the state.
        for (int i = 0; i < 5; ++i) _rows->addWidget(new MakeShimmer(new OrderItemWidget(OrderItemWidget::Params{}), true));
    } else {
        // Both lists are brought into one plain form, so the row code below serves either tab.
        std::vector<OrderEntity> orders = state.drafts;
        if (postponed) {
            orders.clear();
            for (const auto& [id, order] : state.postpones) orders.push_back(order);
        }
        for (const auto& order : orders) {
            OrderItemWidget::Params row;
            const QString id = order.id.value_or(QString());
            // The id is copied into the handler, because `order` belongs to this loop and the tap
            // comes later.
            row.onTap = [this, id] { openOrder(id); };
            row.order = order;
            row.isPostponed = postponed;
            row.title = l10n(postponed ? "DRAFT_POSTPONE_POSTPONE" : "DRAFT_POSTPONE_DRAFT");
            // Trimming removes the joining space when one of the names is missing: a first name
            // alone has no space after it, and two missing names give an empty text.
            if (order.orderDetail && order.orderDetail->customer)
                row.customerName = (order.orderDetail->customer->firstName.value_or(QString()) + u' ' +
                                    order.orderDetail->customer->lastName.value_or(QString()))
                                       .trimmed();
            row.date = shownTime(order.orderDetail ? order.orderDetail->createdAt : std::nullopt);
            // The detail's creation time comes first; the order's own is used when the detail or
            // its time is missing.
            if (row.date.isEmpty()) row.date = shownTime(order.createdAt);
            row.currency = _storage.retailCurrency();
            auto* w = new OrderItemWidget(std::move(row));
            w->setObjectName(QStringLiteral("draft_row_") + id);
            _rows->addWidget(w);
        }
    }
    // Keeps a few rows at the top instead of spreading them over the height.
    _rows->addStretch();
    // The count survives from the last answer, so the pager stays in place while another page is
    // loading.
    if (count >= 1) {
        // Rounds up: at 10 per page, 21 orders give (21 + 9) / 10 = 3 pages and 20 give 29 / 10 =
        // 2. The limit must not be 0.
        const int pageCount = static_cast<int>((count + state.limit - 1) / state.limit);
        _pages->addWidget(new PaginationWidget(postponed ? state.postponePage : state.draftPage, pageCount, [this](int page) {
            const auto& s = controller().state();
            const std::optional<QString> search = _search->text().isEmpty() ? std::nullopt : std::optional(_search->text());
            // Turning a page reads only the shown tab; the other list keeps its own page.
            if (_tab == 1)
                controller().add(GetPostpones{page, s.limit, s.startDate, s.endDate, s.filterCustomer, search, std::nullopt});
            else
                controller().add(GetDrafts{page, s.limit, s.startDate, s.endDate, s.filterCustomer, search});
        }));
        _pages->addStretch();
        _pages->addWidget(new PaginationSortWidget(state.limit, [this](int limit) {
            const auto& s = controller().state();
            const std::optional<QString> search = _search->text().isEmpty() ? std::nullopt : std::optional(_search->text());
            // The page size is shared by both lists, so both are read again. They restart at page
            // 1 because a page number means other rows under a new size: page 3 begins at row 21
            // with 10 per page, but at row 101 with 50.
            controller().add(GetDrafts{1, limit, s.startDate, s.endDate, s.filterCustomer, search});
            controller().add(GetPostpones{1, limit, s.startDate, s.endDate, s.filterCustomer, search, std::nullopt});
        }));
    }
}

}  // namespace marvo::draft_postpone
