/*
 * Turns the sales history screen's events into repository reads and gathers the answers in one
 * AllSalesState. Events that change what is asked emit the new state first and then add
 * GetOrdersByDate or GetOrdersStats, whose handlers build their query from the state they find.
 * Streams of local data run beside the events and write into the same state, and the first
 * permissions to arrive start the first load. An export and its cancel event share a run counter,
 * by which a running export learns that it is no longer wanted.
 */
#include "features/sales_history/presentation/all_sales_bloc.h"

#include <QHash>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/logging/log.h"
#include "features/sales_history/data/sales_workbook.h"
#include "features/sales_history/domain/all_sales_repository.h"
#include "shared/presentation/dialogs/sheet_export.h"
#include "core/services/localization/localization.h"

namespace marvo::sales_history {
namespace {

// The position of tabFail in tabKeyOf's list. The two must move together, since queryOf widens the
// dates for this tab.
constexpr int syncErrorsTab = 5;

// The day is taken after conversion to the till's local time: 22:00 UTC on a till at UTC+5 falls
// on the next day.
QString dayText(const QDateTime& d) { return d.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

// No selection gives no value rather than an empty text, so that part of the query stays absent;
// keys "a" and "b" give "a,b".
std::optional<QString> joinedKeys(const std::vector<Option>& options) {
    if (options.empty()) return std::nullopt;
    QStringList keys;
    for (const Option& o : options) keys << o.key;
    return keys.join(QLatin1Char(','));
}

}  // namespace

// The repository is kept by reference and must outlive the bloc. Handlers are registered before
// the streams are listened to and the first event is added, so what those bring finds its handler.
// The order list is not asked for here but in takePermissions.
AllSalesBloc::AllSalesBloc(AllSalesRepository& repository, QString userShopId, QDateTime startDate, QDateTime endDate,
                           const Clock* clock, std::optional<int> tab, std::optional<QString> search,
                           std::function<void(QString)> analytics)
    : Bloc([&] {
          AllSalesState s;
          s.startDate = std::move(startDate);
          s.endDate = std::move(endDate);
          s.tab = tab.value_or(0);
          s.search = std::move(search);
          return s;
      }()),
      _repository(repository),
      _userShopId(std::move(userShopId)),
      _analytics(std::move(analytics)),
      _shopClock(std::weak_ptr<const LocalStorage>(), clock) {
    tell("searchOrder: processOrdersCacheResponse()");
    // A newer request supersedes an older one still running: only the latest answer is shown.
    on<GetOrdersByDate>([this](GetOrdersByDate, Emit emit) { return _getOrdersByDate(std::move(emit)); },
                        EventMode::restartable);
    on<GetOrdersStats>([this](GetOrdersStats, Emit emit) { return _getOrdersStats(std::move(emit)); },
                       EventMode::restartable);
    on<SetFilter>([this](SetFilter e, Emit emit) { return _setFilter(std::move(e), std::move(emit)); },
                  EventMode::sequential);
    // Another tab may have fewer pages, so the list starts again at page 1. The statistics cover
    // every tab and need no new read.
    on<SetTab>([this](SetTab e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.tab = e.tab;
        next.page = 1;
        emit(next);
        add(GetOrdersByDate{});
        co_return;
    });
    on<ReloadOrders>([this](ReloadOrders, Emit) -> QCoro::Task<> {
        reload();
        co_return;
    });
    on<OpenOrder>([this](OpenOrder e, Emit emit) -> QCoro::Task<> {
        tell("all_sales_enter_single_order");
        if (!e.orderId.isEmpty()) emit.effect(OrderOpened{e.orderId});
        co_return;
    });
    on<SalesPageEntered>([this](SalesPageEntered) -> QCoro::Task<> {
        tell("all_sales_page_enter");
        co_return;
    });
    // A missing "orders" permission counts as a refused one, so a press before the permissions
    // have arrived asks for no picker.
    on<OpenDatePicker>([](OpenDatePicker, Emit emit) -> QCoro::Task<> {
        const auto& s = emit.state();
        const auto allowed = s.permissions.find(QStringLiteral("orders"));
        if (allowed != s.permissions.end() && allowed->second.isActive)
            emit.effect(DatePickerRequested{s.startDate, s.endDate});
        co_return;
    });
    // One report at a time: a second press while its figures are read opens no second dialog.
    on<PrintReport>([this](PrintReport, Emit emit) { return _printReport(std::move(emit)); }, EventMode::droppable);
    on<ExportOrdersInExcel>([this](ExportOrdersInExcel, Emit emit) { return _exportOrdersInExcel(std::move(emit)); });
    // The share is set only while rows are being written, so a cancel during the first read or the
    // save dialog does nothing. The status is put back here because the cancelled run returns
    // without emitting one.
    on<CancelOrdersExport>([this](CancelOrdersExport, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        if (!next.exportShare) co_return;
        ++_exports;  // the running export stops at its next step
        next.exportShare.reset();
        next.exportOrdersStatus = Progress::initial;
        emit(next);
    });
    on<GetOrderPrefix>([this](GetOrderPrefix, Emit emit) { return _getOrderPrefix(std::move(emit)); });
    on<UpdateOrders>([this](UpdateOrders e, Emit emit) { return _updateOrders(std::move(e), std::move(emit)); });
    watchLocalData();
    add(GetOrderPrefix{});
}

// The subscriptions go first, so that no stream value is delivered to a bloc that is already
// closing.
void AllSalesBloc::close() {
    _subscriptions.clear();
    Bloc::close();
}

void AllSalesBloc::watchLocalData() {
    // A stream error is logged and the stream listened to goes on: a failed re-read or a failed
    // permission read must not end live refresh for the rest of the screen's life.
    const auto logged = [](const char* what) {
        // Only the pointer is captured, so the text must outlive the streams, as the string
        // literals below do.
        return [what](const std::exception_ptr& error) {
            Log::e(QStringLiteral("AllSalesBloc: ") + QString::fromLatin1(what), error);
        };
    };
    // What these sources tell is folded into the state as it comes; no event stands for it.
    _permissions = _repository.getUserPermissions();
    _subscriptions.push_back(_permissions.listen([this](const PermissionsBySlug& p) { takePermissions(p); },
                                                 logged("permissions error")));
    _paymentTypes = _repository.getCompanyPaymentTypes();
    _subscriptions.push_back(_paymentTypes.listen(
        [this](const std::vector<PaymentTypeEntity>& t) { fold([&t](AllSalesState& s) { s.paymentTypes = t; }); },
        logged("payment types error")));
    _users = _repository.getUsers();
    _subscriptions.push_back(_users.listen(
        [this](const std::vector<UserEntity>& u) { fold([&u](AllSalesState& s) { s.users = u; }); }, logged("users error")));
    _shops = _repository.watchShops();
    _subscriptions.push_back(_shops.listen(
        [this](const std::vector<ShopEntity>& s) { fold([&s](AllSalesState& state) { state.shops = s; }); },
        logged("shops error")));
    // The ids are passed as a function, not a list, so the watch follows the reader to another
    // page, tab or filter without a new subscription.
    _shownOrders = _repository.watchOrders([this] { return shownOrderIds(); });
    _subscriptions.push_back(_shownOrders.listen(
        [this](const std::vector<OrderEntity>& orders) {
            if (!orders.empty()) add(UpdateOrders{orders});
        },
        logged("watch orders error")));
}

// Orders without an id are left out: they cannot be looked up again and so get no live refresh.
QStringList AllSalesBloc::shownOrderIds() const {
    QStringList ids;
    for (const OrdersDay& day : state().ordersGroups)
        for (const OrderEntity& order : day.orders)
            if (order.id && !order.id->isEmpty()) ids << *order.id;
    return ids;
}

// Builds the query for the list, or without forList the one for the statistics and the export,
// which leaves out the tab and the fiscal filter.
SalesQuery AllSalesBloc::queryOf(const AllSalesState& s, bool forList) const {
    SalesQuery q;
    q.paymentTypeIds = joinedKeys(s.filter.selectedPayments);
    if (s.filter.selectedSeller) q.sellerId = s.filter.selectedSeller->key;
    if (s.filter.selectedCashier) q.userId = s.filter.selectedCashier->key;
    q.sumFrom = s.filter.sumFrom;
    q.sumTo = s.filter.sumTo;
    // With the permission, the chosen shops narrow the query and no choice leaves the shops open.
    // Without it, the filter's shops are ignored and the user's own shop is asked for.
    const auto permission = s.permissions.find(QString::fromLatin1(otherShopsPermission));
    if (permission != s.permissions.end() && permission->second.isActive)
        q.shopIds = joinedKeys(s.filter.selectedShops);
    else if (!_userShopId.isEmpty())
        q.shopIds = _userShopId;
    q.search = s.search;
    q.startDate = dayText(s.startDate);
    q.endDate = dayText(s.endDate);
    q.limit = s.limit;
    q.page = s.page;
    if (forList) {
        q.status = tabKeyOf(s.tab);
        q.transactionType = s.filter.transactionType;
        if (s.tab == syncErrorsTab) {
            // The sync errors of every day are listed, also those stamped with a shop's day that is
            // ahead of the till's own clock; the statistics keep the chosen range.
            q.startDate = QStringLiteral("2000-01-01");
            q.endDate = QStringLiteral("9999-12-31");
        }
    }
    return q;
}

// The shift report follows only the date range and the shop restriction. Search, seller, cashier,
// payment and sum filters do not count, so its figures can differ from the statistics on the
// screen.
SalesQuery AllSalesBloc::reportQueryOf(const AllSalesState& s) const {
    SalesQuery q;
    const auto permission = s.permissions.find(QString::fromLatin1(otherShopsPermission));
    if ((permission == s.permissions.end() || !permission->second.isActive) && !_userShopId.isEmpty()) q.shopIds = _userShopId;
    q.startDate = dayText(s.startDate);
    q.endDate = dayText(s.endDate);
    return q;
}

QCoro::Task<> AllSalesBloc::_printReport(Emit emit) {
    auto reading = attempt(_repository.getOrdersStats(reportQueryOf(emit.state())));
    const Attempt<SalesStatsEntity> figures = co_await emit.guard(std::move(reading));
    // A failed read is told with the same effect as a failed list load, and no dialog is
    // requested.
    if (figures.failure) {
        Log::e(QStringLiteral("AllSalesBloc: report figures error"), figures.failure);
        emit.effect(OrdersLoadFailed{ParseToErrorObject::errorMessage(figures.failure)});
        co_return;
    }
    const auto& s = emit.state();
    emit.effect(ReportRequested{*figures.value, s.startDate, s.endDate});
}

// Two separate events, so each read has its own status and a newer request replaces only an older
// one of its own kind.
void AllSalesBloc::reload() {
    add(GetOrdersByDate{});
    add(GetOrdersStats{});
}

// Reads the page that the state describes. On failure the groups and the count of the last good
// read stay and only the message changes; the next success clears it.
QCoro::Task<> AllSalesBloc::_getOrdersByDate(Emit emit) {
    auto reading = _repository.getOrdersByDate(queryOf(emit.state(), true));
    // Built before it is awaited: a capturing lambda inside the co_await expression would be destroyed twice.
    auto tracking = emit.track(
        &AllSalesState::getOrdersStatus, std::move(reading),
        [](AllSalesState& s, OrderByDateEntity page) {
            s.ordersGroups = std::move(page.groups);
            s.maxOrdersCount = page.count;
            s.errorMessage.clear();
        },
        [](AllSalesState& s, const std::exception_ptr& error) { s.errorMessage = ParseToErrorObject::errorMessage(error); },
        QStringLiteral("AllSalesBloc: get orders error"));
    const bool loaded = co_await std::move(tracking);
    // The failure callback has put the message into the state by now, so it is read from there
    // after the wait.
    if (!loaded) emit.effect(OrdersLoadFailed{emit.state().errorMessage});
}

// There is no failure callback: the figures of the last good read stay and no message is raised
// from here.
QCoro::Task<> AllSalesBloc::_getOrdersStats(Emit emit) {
    auto reading = _repository.getOrdersStats(queryOf(emit.state(), false));
    auto tracking = emit.track(
        &AllSalesState::getStatsStatus, std::move(reading),
        [](AllSalesState& s, SalesStatsEntity stats) { s.stats = std::move(stats); }, {},
        QStringLiteral("AllSalesBloc: get orders stats error"));
    co_await std::move(tracking);
}

// Each part the event carries replaces that part of the state, and the rest stays.
QCoro::Task<> AllSalesBloc::_setFilter(SetFilter e, Emit emit) {
    if (e.startDate || e.endDate) tell("all_sales_change_calendar_date");
    if (e.search) tell("all_sales_search_sales");
    if (e.filter) tell("all_sales_set_filter");
    // The prefix read at the start may have failed or found nothing, so every such event asks
    // again until there is one.
    if (emit.state().orderPrefix.isEmpty()) add(GetOrderPrefix{});
    const bool queryChanged = e.search || e.filter || e.startDate || e.endDate;
    auto next = emit.state();
    if (e.startDate) next.startDate = *e.startDate;
    if (e.endDate) next.endDate = *e.endDate;
    if (e.search) next.search = *e.search;
    if (e.limit) next.limit = *e.limit;
    if (e.filter) next.filter = *e.filter;
    if (e.rangeLabel) next.rangeLabel = *e.rangeLabel;
    // A page given by the event wins. Otherwise a changed query or page size returns to page 1, as
    // the old number may lie past the new end: on page 4, a new limit alone gives page 1, while a
    // new range label alone keeps page 4.
    if (e.page)
        next.page = *e.page;
    else if (queryChanged || e.limit)
        next.page = 1;
    // Emitted before the reads are added, because their handlers build the query from the state.
    emit(next);
    // Paging changes only the list; anything else changes the statistics too.
    add(GetOrdersByDate{});
    if (queryChanged) add(GetOrdersStats{});
    co_return;
}

namespace {

// The progress of one export, shared by successive calls for pages: `given` counts the orders
// handed out so far.
struct SalesSheetSource {
    SalesSheetReader reader;
    QString shopZone;
    std::size_t given = 0;
};

// The source is taken as a shared pointer by value, so it stays alive while the read is suspended.
QCoro::Task<std::optional<SheetPage>> nextSalesPage(std::shared_ptr<SalesSheetSource> source) {
    auto reading = source->reader.next();
    std::optional<SalesSheetPart> part = co_await std::move(reading);
    if (!part) co_return std::nullopt;
    source->given += part->count;
    SheetPage page;
    // Making the orders and their rows is put off until the page's rows are asked for, which may
    // be on another thread; so the closure takes its own copy of the zone and touches neither the
    // bloc nor the source. It can run once only, as `orders` can.
    page.rows = [orders = std::move(part->orders), zone = source->shopZone] {
        const std::vector<OrderEntity> made = orders();
        return salesSheetRows(made, 0, made.size(), zone);
    };
    // With 500 orders in parts of 200 the shares are 0.4, 0.8 and 1.0. A total of zero counts as
    // complete, which avoids the division.
    page.share = source->reader.total ? double(source->given) / double(source->reader.total) : 1.0;
    co_return page;
}

}  // namespace

// Each call of the returned function gives the next page, and copies of it share one position.
// Pages must be asked for one after another, since every call advances the same reader and count.
SheetPages salesSheetPages(SalesSheetReader reader, QString shopZone) {
    auto source = std::make_shared<SalesSheetSource>(SalesSheetSource{std::move(reader), std::move(shopZone), 0});
    return [source] { return nextSalesPage(source); };
}

// Reads the list of orders, asks for the target file, streams the rows into it and tells the
// outcome. A failure at any of these steps lands in `failure`, so it is logged and shown in one
// place. A save dialog left without a choice gives neither a failure nor a path, and the export
// ends quietly.
QCoro::Task<> AllSalesBloc::_exportOrdersInExcel(Emit emit) {
    if (emit.state().exportOrdersStatus == Progress::inProgress) {
        emit.effect(ExportBusy{});
        co_return;
    }
    // A cancel raises the counter: run 3 then finds 4 there and knows that it was cancelled.
    const int run = ++_exports;
    // Every status change also drops the share, so the cancel event has nothing to act on outside
    // the writing of rows.
    const auto setStatus = [&emit](Progress status) {
        auto next = emit.state();
        next.exportOrdersStatus = status;
        next.exportShare.reset();
        emit(next);
    };
    setStatus(Progress::inProgress);
    // The chosen range, every tab and both fiscal kinds; every page.
    SalesQuery query = queryOf(emit.state(), false);
    query.status = QString::fromLatin1(tabAll);
    auto reading = attempt(_repository.readSalesSheet(query, exportPart));
    Attempt<SalesSheetReader> sheet = co_await emit.guard(std::move(reading));
    std::exception_ptr failure = sheet.failure;
    std::optional<QString> path;
    if (!failure) {
        // The period's days, one when it is a single day.
        const QString period = query.startDate == query.endDate ? query.startDate : query.startDate + QLatin1Char('_') + query.endDate;
        const QString name = Localization::text(QStringLiteral("ALL_SALES_EXPORT_FILE_NAME"), {{QStringLiteral("period"), period}});
        SaveFileRequest request{l10n("CATALOG_XLSX_SAVE_DIALOG_TITLE"), suggestedExcelFileName(name, _shopClock),
                                QStringLiteral("xlsx")};
        SaveFileChooser chooser = _chooser ? _chooser : systemSaveFileChooser(nullptr);
        auto asking = attempt(chooser(std::move(request)));
        const Attempt<std::optional<QString>> chosen = co_await emit.guard(std::move(asking));
        failure = chosen.failure;
        if (!failure && *chosen.value && !(*chosen.value)->isEmpty()) path = withExcelExtension(**chosen.value);
    }
    if (!failure && path) {
        // The orders are read a part at a time and their rows streamed into the file with the
        // share shown; a cancel is heard between the parts and leaves the target as it was.
        auto next = emit.state();
        next.exportShare = 0.0;
        emit(next);
        SheetStream job{*path, QString::fromLatin1(salesSheetName), salesSheetHeader(), salesSheetPages(std::move(*sheet.value), _shopClock.zone())};
        // The emitter is captured by value, so the callbacks do not depend on this frame's own
        // copy. The share is set on a fresh copy of the state, which keeps changes made by other
        // events meanwhile.
        const auto progress = [emit](double share) {
            auto shown = emit.state();
            shown.exportShare = share;
            emit(shown);
        };
        const auto wanted = [this, emit, run] { return !emit.isDone() && run == _exports; };
        auto exporting = attempt(exportSheetStreamed(std::move(job), progress, wanted));
        const Attempt<SheetExportEnd> exported = co_await emit.guard(std::move(exporting));
        // Tested before the failure is looked at: the cancel has already put the status back, and
        // a newer export may be running whose status this one must not overwrite.
        if (run != _exports) co_return;  // cancelled: the target stays as it was
        failure = exported.failure;
    }
    if (failure) {
        Log::e(QStringLiteral("AllSalesBloc: export error"), failure);
        setStatus(Progress::failure);
        emit.effect(ExportFailed{exportFailureKey(failure, QStringLiteral("ALL_SALES_EXPORT_ERROR"))});
    } else if (path) {
        setStatus(Progress::success);
        emit.effect(ExportSaved{*path});
    }
    // Success and failure are passing states, followed at once by initial, so a listener must
    // react to them as they are emitted. An export without a chosen file ends here too.
    setStatus(Progress::initial);
}

// A failed read leaves the prefix empty, which makes the next SetFilter ask for it again.
QCoro::Task<> AllSalesBloc::_getOrderPrefix(Emit emit) {
    auto reading = valueOrNothing(_repository.getOrderPrefix(), QStringLiteral("get order prefix error"));
    const std::optional<QString> prefix = co_await emit.guard(std::move(reading));
    if (!prefix) co_return;
    auto next = emit.state();
    next.orderPrefix = *prefix;
    emit(next);
}

// Changes the state outside the event handlers. The change works on a copy of the current state
// and runs before this returns, so callers may capture the stream's value by reference, and fields
// they do not touch stay as they were.
void AllSalesBloc::fold(const std::function<void(AllSalesState&)>& change) {
    if (isClosed()) return;
    auto next = state();
    change(next);
    emit(std::move(next));
}

void AllSalesBloc::takePermissions(const PermissionsBySlug& permissions) {
    if (isClosed()) return;
    // Read before the fold, which sets the flag. Later permissions are only stored, and count from
    // the next query on.
    const bool first = !state().permissionsLoaded;
    fold([&permissions](AllSalesState& s) {
        s.permissions = permissions;
        s.permissionsLoaded = true;
    });
    // The shops a user may see decide the query: the first permissions start the list.
    if (first) reload();
}

// Replaces shown orders in place by their fresh copies. An order keeps its day and position even
// if its sale time has changed, the count stays, and copies of orders no longer on the page are
// ignored.
QCoro::Task<> AllSalesBloc::_updateOrders(UpdateOrders e, Emit emit) {
    // The pointers lead into the event's own orders, which must stay unchanged until the loop
    // below has copied from them.
    QHash<QString, const OrderEntity*> byId;
    for (const OrderEntity& order : e.orders) byId.insert(order.id.value_or(QString()), &order);
    auto next = emit.state();
    for (OrdersDay& day : next.ordersGroups)
        for (OrderEntity& order : day.orders)
            if (const auto* fresh = byId.value(order.id.value_or(QString()), nullptr)) order = *fresh;
    emit(next);
    co_return;
}

}  // namespace marvo::sales_history
