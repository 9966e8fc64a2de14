/*
 * Registers the shift, return and draft repositories, and builds the sale page with callbacks that
 * open screens over them. The repositories come from factories, so a page gets one of its own and
 * has to keep it alive, which is tied to the widget's destruction. The pick callbacks are
 * coroutines: they show a page in a side sheet, wait for it to close and turn its result into the
 * sale page's type, or into nothing when nothing was chosen. Callbacks hold the locator by
 * reference, so it must outlive the sale page.
 */
#include "app/di/registrations.h"
#include "app/di/sale_receipt_printing.h"
#include "features/quick_sale/di/quick_sale_route.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "core/async/clock.h"
#include "core/async/detached.h"
#include "core/async/timer_source.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/payment/di/payment_ui_registration.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/api_urls.h"
#include "core/network/clients/cashbox/cashbox_api_client.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/http/http_client.h"
#include "core/network/server_config.h"
#include "core/network/websocket/websocket_service.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/session/session_events.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/draft_postpone/data/data_source/draft_postpone_db_client.h"
#include "features/draft_postpone/data/repositories/draft_postpone_repository_impl.h"
#include "features/draft_postpone/presentation/pages/draft_postpone_pages.h"
#include "features/main_window/presentation/main_window_dialogs.h"
#include "features/open_cashbox/data/repositories/open_cashbox_repository_impl.h"
#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"
#include "features/return_exchange/data/data_source/return_exchange_db_client.h"
#include "features/return_exchange/data/repositories/return_exchange_repository_impl.h"
#include "features/return_exchange/presentation/pages/return_exchange_page.h"
#include "features/sale/di/sale_screen_registration.h"
#include "shared/data/command_answer_waiter.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {
namespace {

// Keeps `kept` alive until `widget` is gone (after its own members: a page's controller goes
// before the repository it works over).
void keepWhile(QWidget* widget, std::shared_ptr<const void> kept) {
    // The empty lambda owns the pointer through its capture, and Qt frees the capture together
    // with the connection. The signal comes from the base class destructor, when the members of
    // the derived page are already gone.
    QObject::connect(widget, &QObject::destroyed, [kept = std::move(kept)] {});
}

// The fiscal service's client for the current server environment (read each time a shift page
// is made: the environment is a setting).
std::shared_ptr<EposCashboxApiClient> eposCashboxClient(ServiceLocator& l) {
    // Looked up under an instance name, so this is the HTTP client registered for the fiscal
    // service and not the unnamed one.
    auto http = l.get<HttpClient>(instanceName<EposClient>());
    auto config = l.get<ServerConfig>();
    auto urls = l.get<ApiUrls>();
    // The client is given a plain reference to the HTTP client, so the shared pointers are bundled
    // with it and live as long as it does.
    return makeHolding<EposCashboxApiClient, EposCashboxApiClient>(together(http, config, urls), *http,
                                                                   config->environment(), urls->env());
}

// A shift page over the session's services; `params` say who hosts it.
open_cashbox::OpenCashboxPage* makeShiftPage(ServiceLocator& l, open_cashbox::OpenCashboxPageParams params) {
    auto repository = l.get<OpenCashboxRepository>();
    auto storage = l.get<LocalStorage>();
    auto settings = l.get<KeyValueStore>();
    // Connectivity is optional: when it is not registered the page receives a null pointer.
    auto connectivity = l.tryGet<ConnectivityService>();
    auto bloc = std::make_shared<open_cashbox::OpenCashboxBloc>(*repository, *storage);
    // The page is made without a parent. Whoever receives it must put it into a sheet or layout,
    // or delete it.
    auto* page = new open_cashbox::OpenCashboxPage(std::move(bloc), *storage, *settings, connectivity.get(),
                                                   std::move(params));
    // The bloc and the page hold only what they were given by reference. Without this line the
    // repository, fresh from its factory, would lose its last owner when this function returns.
    keepWhile(page, together(repository, storage, settings, connectivity));
    return page;
}

// The return list in a side sheet 768 wide; answers the sold order and the chosen lines.
QCoro::Task<std::optional<SaleReturnPick>> pickReturn(ServiceLocator& l, QWidget* over, SalePickRequest request) {
    auto repository = l.get<return_exchange::ReturnExchangeRepository>();
    auto storage = l.get<LocalStorage>();
    auto statuses = l.tryGet<OutboundStatusSnapshots>();
    // The range is counted in the shop's days: orders are stamped on the shop's clock, which may
    // run ahead of or behind the computer's.
    const QDateTime now = AppFunctions::shopNow(Clock::instance().nowUtc(), storage->timeZone());
    // The range reaches back 60 days from the shop's present time: on 31 March of a non-leap year
    // it begins on 30 January.
    auto bloc = std::make_shared<return_exchange::ReturnExchangeBloc>(*repository, now, request.shopId, now.addDays(-60));
    // Without a close callback the page closes its sheet with the chosen order.
    auto* page = new return_exchange::ReturnExchangePage(std::move(bloc), *repository, *storage, statuses);
    keepWhile(page, together(repository, storage, statuses));
    auto shown = showModalSheet(over, page, orderListSheet());
    const auto result = co_await std::move(shown);
    // A sheet closed without a choice gives no result or a value of another type, and both count
    // as no choice. The check has to come before value(), which would answer a default-made order
    // instead of failing.
    if (!result || !result->canConvert<return_exchange::ReturnOrderArguments>()) co_return std::nullopt;
    auto chosen = result->value<return_exchange::ReturnOrderArguments>();
    co_return SaleReturnPick{std::move(chosen.order), std::move(chosen.items)};
}

// The drafts and postponed orders in a side sheet 768 wide; answers the order to continue.
QCoro::Task<std::optional<SetPostponeOrder>> pickPostponed(ServiceLocator& l, QWidget* over, SalePickRequest request) {
    auto repository = l.get<draft_postpone::DraftPostponeRepository>();
    auto storage = l.get<LocalStorage>();
    // The request may come without a shop; the bloc then gets an empty id.
    auto bloc = std::make_shared<draft_postpone::DraftPostponeBloc>(*repository, request.shopId.value_or(QString()));
    // The page's callback writes the choice here and this coroutine reads it after the sheet has
    // closed. Both sides share ownership, so it does not matter which of them goes first.
    auto picked = std::make_shared<std::optional<draft_postpone::DraftPostponeResult>>();
    // The callback must exist before the page it has to close, so it finds the page through this
    // holder, which is filled right after construction. The QPointer turns null when the page is
    // deleted, and a late call then closes nothing.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto* page = new draft_postpone::DraftPostponePage(
        std::move(bloc), *storage, request.permissions,
        [picked, holder](std::optional<draft_postpone::DraftPostponeResult> result) {
            *picked = std::move(result);
            // The result is stored before the sheet is closed, because closing it lets the waiting
            // coroutine go on and read it.
            if (*holder)
                if (auto* sheet = ModalSheet::of(*holder)) sheet->close();
        });
    *holder = page;
    keepWhile(page, together(repository, storage));
    auto shown = showModalSheet(over, page, orderListSheet());
    co_await std::move(shown);
    // There are two ways to end up with nothing: the callback never delivered a result, or it
    // delivered one without arguments.
    if (!*picked || !(*picked)->arguments) co_return std::nullopt;
    const auto& restored = *(*picked)->arguments;
    co_return SetPostponeOrder{restored.order, restored.customer, restored.isPostpone};
}

}  // namespace

// Nothing is looked up during registration; the lambdas do that when a repository is requested.
// The services they need must therefore be registered by the first lookup, not before this call.
void registerShiftsReturnsDrafts(ServiceLocator& locator) {
    locator.registerFactory<OpenCashboxRepository>([](ServiceLocator& l) -> std::shared_ptr<OpenCashboxRepository> {
        auto api = l.get<CashboxApiClient>();
        auto epos = eposCashboxClient(l);
        auto db = l.get<MarvoSqliteDatabase>();
        auto env = l.get<EnvConfig>();
        // The openings and joins are confirmed over the session's websocket.
        auto socket = l.get<WebSocketService>();
        auto answers = std::make_shared<CommandAnswerWaiter>(socket->stream(), socket->earlyAnswers(), TimerSource::instance());
        // The implementation is handed references, so what they point to is listed in together().
        // The fiscal client and the answer waiter are made in this lambda and would be destroyed
        // on return if they were left out. A new dependency passed by reference belongs in that
        // list too.
        return makeHolding<OpenCashboxRepository, OpenCashboxRepositoryImpl>(
            together(api, epos, db, env, answers), *api, *epos, db->dao<CashboxDao>(), eposTokenFrom(*env),
            *answers);
    });
    locator.registerFactory<return_exchange::ReturnExchangeRepository>(
        [](ServiceLocator& l) -> std::shared_ptr<return_exchange::ReturnExchangeRepository> {
            // The repository works over a database client that nobody else owns, so the two are
            // kept in one object.
            struct Parts {
                Parts(MarvoSqliteDatabase& db, const OutboundStatusSnapshots* statuses, LocalStorage& storage)
                    : client(db.dao<OrderDao>(), db.dao<ProductDao>(), db.dao<CashboxDao>(), db.dao<CompanyDao>(), statuses,
                             storage, &db.dao<CustomerDao>()),
                      repository(client) {}
                // The order of these two members matters: the client is built before the
                // repository that refers to it, and destroyed after it.
                return_exchange::ReturnExchangeDbClient client;
                return_exchange::ReturnExchangeRepositoryImpl repository;
            };
            auto db = l.get<MarvoSqliteDatabase>();
            auto storage = l.get<LocalStorage>();
            // Optional: without the snapshots the client gets a null pointer.
            auto statuses = l.tryGet<OutboundStatusSnapshots>();
            auto parts = makeHolding<Parts, Parts>(together(db, storage, statuses), *db, statuses.get(), *storage);
            // The returned pointer aims at the repository member but shares ownership of the whole
            // Parts object, so the client and the held services live as long as anyone keeps the
            // repository.
            return {parts, &parts->repository};
        });
    locator.registerFactory<draft_postpone::DraftPostponeRepository>(
        [](ServiceLocator& l) -> std::shared_ptr<draft_postpone::DraftPostponeRepository> {
            struct Parts {
                Parts(MarvoSqliteDatabase& db, LocalStorage& storage)
                    : client(db.dao<OrderDao>(), db.dao<ProductDao>(), db.dao<CustomerDao>(), storage), repository(client) {}
                // As with the returns, the client must stay declared ahead of the repository built
                // over it.
                draft_postpone::DraftPostponeDbClient client;
                draft_postpone::DraftPostponeRepositoryImpl repository;
            };
            auto db = l.get<MarvoSqliteDatabase>();
            auto storage = l.get<LocalStorage>();
            auto parts = makeHolding<Parts, Parts>(together(db, storage), *db, *storage);
            // Ownership again covers the whole Parts object, not just the repository member.
            return {parts, &parts->repository};
        });
}

namespace {

void printReceiptsOf(ServiceLocator& locator, NewSalePage& page, std::function<void()> goToPrinterSettings) {
    auto guard = locator.tryGet<PrintJobGuard>();
    auto resolver = locator.tryGet<PrinterServiceResolver>();
    auto settings = locator.tryGet<PrinterSettingsRepository>();
    // Receipt printing needs all three services. If one is not registered, the page is left as it
    // is, without printing and without an error.
    if (!guard || !resolver || !settings) return;
    printSaleReceipts(page, page.receiptRequests(), *guard, *resolver, *settings, std::move(goToPrinterSettings));
}

}  // namespace

// The shift, return and draft pages are not built here but when the sale page calls for them, so
// their services are looked up at that moment. The order of the options counts: the payment opener
// and the product card sheets must be set before the quick sale view, which is made from both, and
// everything must be set before the options are moved into the page.
QWidget* makeRoutedSalePage(ServiceLocator& locator, const NewSalePageArgument& argument,
                            std::function<void()> goToSyncErrors, std::function<void()> goToPrinterSettings) {
    NewSalePage::Options options;
    options.goToSyncErrors = std::move(goToSyncErrors);
    options.shiftPage = [&locator](ShiftPageRequest request) -> QWidget* {
        open_cashbox::OpenCashboxPageParams params;
        params.userShopId = request.userShopId;
        params.userCashboxId = request.userCashboxId;
        // An empty cashbox id leaves the default unset, so "" is not offered as a preselected
        // cashbox.
        if (!request.userCashboxId.isEmpty()) params.defaultCashboxId = request.userCashboxId;
        params.onDeviceNameChanged = [](const QString&) {};
        // The shift page reports three arguments and the sale page wants two: the widget is
        // dropped and both ids are passed on. A request without a callback is accepted, and the
        // join then goes unreported.
        params.onShiftJoined = [joined = std::move(request.onShiftJoined)](QWidget*, std::optional<QString> historyId,
                                                                           std::optional<QString> cashboxId) {
            if (joined) joined(std::move(historyId), std::move(cashboxId));
        };
        return makeShiftPage(locator, std::move(params));
    };
    // This lambda is not a coroutine itself; it only starts one and returns its task. The request
    // is moved into the coroutine's own parameter, so nothing depends on the lambda once it has
    // returned.
    options.pickReturn = [&locator](QWidget* over, SalePickRequest request) { return pickReturn(locator, over, std::move(request)); };
    options.pickPostponedOrder = [&locator](QWidget* over, SalePickRequest request) {
        return pickPostponed(locator, over, std::move(request));
    };
    // "Pay" opens the payment screen over the sale page.
    options.openPayment = paymentOpener(locator);
    // The customer block's "create" entries open the customer form.
    options.createCustomer = customerFormOpener(locator);
    // A barcode the catalogue lacks can be linked to a card or get a card of its own.
    options.productCards = productCardSheets(locator);
    // "/grocerySale" sells on the quick sale's own page.
    options.quickSale = quickSaleViewMaker(locator, options.openPayment, options.productCards);
    if (auto events = locator.tryGet<SessionEvents>()) {
        // Held weakly so that the page's options do not prolong the life of the event source. Once
        // it is gone, a request to watch connects nothing.
        std::weak_ptr<SessionEvents> weak = events;
        // The receiver is the context of the connection: Qt drops the connection when it is
        // destroyed, so the callback cannot run for a page that no longer exists. Without
        // registered session events this option stays unset.
        options.watchShiftChanges = [weak](QObject* receiver, std::function<void()> onChanged) {
            if (auto live = weak.lock())
                QObject::connect(live.get(), &SessionEvents::cashboxHistoryChanged, receiver, std::move(onChanged));
        };
    }
    // The sale search's index is read now rather than on the cashier's first keystroke, on the
    // database's second connection: scans and cart writes go on meanwhile.
    if (auto db = locator.tryGet<MarvoSqliteDatabase>())
        startDetached(db->dao<ProductSearchDao>().prepareSaleSearch(), QStringLiteral("Sale page: search index"));
    QWidget* page = makeNewSalePage(locator, argument, std::move(options));
    // The maker returns a plain QWidget, so the cast tells whether it really is a NewSalePage. For
    // another kind of widget no receipt printing is attached and the way to the printer settings
    // is not used.
    if (auto* sale = dynamic_cast<NewSalePage*>(page)) printReceiptsOf(locator, *sale, std::move(goToPrinterSettings));
    return page;
}

// Shows the shift page in a dialog and answers the shift that was joined. The answer is empty when
// the dialog closes without a join or the page cannot be built.
QCoro::Task<std::optional<OpenedShift>> openShiftPage(ServiceLocator& locator, QWidget* over, QString shopId,
                                                      QString cashboxId) {
    // Shared with the page's callback, which fills it before the dialog closes; it is read once
    // the wait is over.
    auto opened = std::make_shared<std::optional<OpenedShift>>();
    // The frame is made before the page because the page's callbacks need it to close the dialog.
    // It has no parent until the dialog takes it.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("shiftPageDialog"));
    // Turns null when the frame is deleted, so a callback that arrives afterwards does nothing.
    QPointer<QWidget> weakFrame(frame);
    open_cashbox::OpenCashboxPageParams params;
    // An empty shop id becomes no shop at all: "" gives nullopt, while "12" is passed on as "12".
    params.userShopId = shopId.isEmpty() ? std::nullopt : std::optional<QString>(shopId);
    // "" is no default: the cashier chooses then.
    if (!cashboxId.isEmpty()) params.defaultCashboxId = cashboxId;
    params.onDeviceNameChanged = [](const QString&) {};
    // Missing ids become empty strings and still count as a joined shift: history "h7" without a
    // cashbox answers {"h7", ""}.
    params.onShiftJoined = [opened, weakFrame](QWidget*, std::optional<QString> historyId, std::optional<QString> joinedOn) {
        *opened = OpenedShift{historyId.value_or(QString()), joinedOn.value_or(QString())};
        if (weakFrame) closeDialogOf(weakFrame, 1);
    };
    QWidget* page = nullptr;
    // Building the page looks up services and runs constructors, either of which may throw. The
    // caller then gets an empty answer instead of the exception.
    try {
        page = makeShiftPage(locator, std::move(params));
    } catch (...) {
        Log::e(QStringLiteral("The shift page could not be built"), std::current_exception());
        // No dialog has taken the frame yet, so it has to be deleted here or it would leak.
        delete frame;
        // Without a widget to show the message over, the failure is only logged.
        if (over) AppFlashBar::show(over->window(), l10n("CASHBOX_SHIFT_PAGE_UNAVAILABLE"), FlashBarType::error);
        co_return std::nullopt;
    }
    // A click beside the page does not close it; its own close button does.
    layout::Column{layout::Row{layout::stretch, dialogCloseButton([weakFrame] {
                                   if (weakFrame) closeDialogOf(weakFrame, 0);
                               })},
                   page}
        .margins(Space::m)
        .attachTo(frame);
    auto shown = showDialogCustom(over, frame, QColor(Qt::transparent), false);
    co_await std::move(shown);
    // The dialog's closing codes, 1 after a join and 0 from the close button, are not looked at;
    // only the stored shift decides the answer.
    co_return *opened;
}

}  // namespace marvo
