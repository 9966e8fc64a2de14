#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/local_source/shop_clock.h"
#include "core/presentation/bloc.h"
#include "features/sales_history/domain/sales_history_entities.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/request_progress.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"
#include "shared/presentation/dialogs/save_excel_dialog.h"
#include "shared/presentation/dialogs/sheet_export.h"

namespace marvo {
class Clock;
}

namespace marvo::sales_history {

class AllSalesRepository;
struct SalesSheetReader;

// The permission that lets a user see (and filter by) the sales of every shop.
inline constexpr const char* otherShopsPermission = "orders-other-shops";

struct AllSalesState {
    Progress getOrdersStatus = Progress::inProgress;
    Progress getStatsStatus = Progress::initial;
    Progress exportOrdersStatus = Progress::initial;
    std::optional<double> exportShare;  // while the chosen file is being built: the share done, 0 to 1
    std::vector<OrdersDay> ordersGroups;  // the shown page by sale day
    SalesStatsEntity stats;
    qint64 maxOrdersCount = 0;
    QString errorMessage;  // of the last failed list read
    QDateTime startDate;
    QDateTime endDate;
    std::optional<QString> search;
    int tab = 0;
    int page = 1;
    int limit = 10;
    std::vector<PaymentTypeEntity> paymentTypes;
    std::vector<UserEntity> users;
    std::vector<ShopEntity> shops;
    FilterModel filter;
    PermissionsBySlug permissions;
    bool permissionsLoaded = false;
    QString orderPrefix;
    std::optional<QString> rangeLabel;  // the name of the range last applied; none: named from the range
    bool operator==(const AllSalesState&) const = default;
};

// Events of the screen.
struct SetTab {
    int tab = 0;
};
// Every part given replaces the state's; a new search, range or filter goes back to page 1.
struct SetFilter {
    std::optional<int> limit;
    std::optional<int> page;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<QString> search;
    std::optional<FilterModel> filter;
    std::optional<QString> rangeLabel;
};
// Reads the list and the statistics again (an order was edited or deleted).
struct ReloadOrders {};
// The page is on screen (told to analytics).
struct SalesPageEntered {};
struct OpenOrder {
    QString orderId;
};
// The cashier asks for the shift report of the shown period.
struct PrintReport {};
// The cashier asks to choose the range (a user without the "orders" permission cannot).
struct OpenDatePicker {};
// Every order of the query (all tabs, both fiscal kinds, every page) into a spreadsheet.
// Once the cashier has chosen the file, the share built shows while it is built; a cancel stops it
// at its next step, leaving no file.
struct ExportOrdersInExcel {};
struct CancelOrdersExport {};
// Events of the controller itself.
struct GetOrdersByDate {};
struct GetOrdersStats {};
struct GetOrderPrefix {};
struct UpdateOrders {
    std::vector<OrderEntity> orders;
};

// Effects: the list could not be read (the last page stays); an order was picked.
struct OrdersLoadFailed {
    QString message;
};
struct OrderOpened {
    QString orderId;
};
// The report dialog opens with the statistics of the period, read for the report itself.
struct ReportRequested {
    SalesStatsEntity stats;
    QDateTime startDate;
    QDateTime endDate;
};
struct ExportSaved {
    QString path;
};
struct ExportFailed {
    QString reasonKey = QStringLiteral("ALL_SALES_EXPORT_ERROR");  // what the cashier is told
    bool operator==(const ExportFailed&) const = default;
};
struct DatePickerRequested {
    QDateTime startDate;
    QDateTime endDate;
};
struct ExportBusy {};
using AllSalesEffect = std::variant<OrdersLoadFailed, OrderOpened, ReportRequested, ExportSaved, ExportFailed, ExportBusy,
                                    DatePickerRequested>;

// The sales history: a period's orders by tab, search and filter, page by page, with the
// statistics of every matching order. The shown orders are read again whenever the order tables
// change; the filters' shops, users and payment types and the user's permissions follow the
// database. Only the answer of the latest list and statistics request is shown.
class AllSalesBloc final : public Bloc<AllSalesState, AllSalesEffect> {
public:
    static constexpr std::size_t exportPart = 500;  // orders read and written a page at a time
    // `userShopId`: the shop a user without the other-shops permission sees (empty: every shop).
    // `analytics` sends an analytics event by name (none: nothing is sent): the page's entry, a
    // range, search or filter the cashier set, an order pressed.
    AllSalesBloc(AllSalesRepository& repository, QString userShopId, QDateTime startDate, QDateTime endDate,
                 const Clock* clock = nullptr, std::optional<int> tab = std::nullopt,
                 std::optional<QString> search = std::nullopt, std::function<void(QString)> analytics = {});
    void close() override;
    // Where the spreadsheet goes: asked of the cashier (the system's save dialog by default).
    void setSaveFileChooser(SaveFileChooser chooser) { _chooser = std::move(chooser); }
    // The clock the spreadsheet reads the sales' times on and its file name is stamped with, the
    // history's own (the computer's zone on `clock` by default).
    void setShopClock(ShopClock shopClock) { _shopClock = std::move(shopClock); }

    // The query of the state: the list's (with its tab and fiscal filter) or the statistics' (without).
    [[nodiscard]] SalesQuery queryOf(const AllSalesState& state, bool forList) const;
    // The shift report's query: every order of the chosen days in the shops the user may see,
    // whatever search, filter or tab narrows the list (the report names the period and the shops,
    // not what the list shows).
    [[nodiscard]] SalesQuery reportQueryOf(const AllSalesState& state) const;
    // The ids of the shown orders, days in order.
    [[nodiscard]] QStringList shownOrderIds() const;

private:
    void watchLocalData();
    QCoro::Task<> _getOrdersByDate(Emit emit);
    QCoro::Task<> _getOrdersStats(Emit emit);
    QCoro::Task<> _setFilter(SetFilter e, Emit emit);
    QCoro::Task<> _getOrderPrefix(Emit emit);
    // A source's value folded into the state, outside any handler.
    void fold(const std::function<void(AllSalesState&)>& change);
    void takePermissions(const PermissionsBySlug& permissions);
    QCoro::Task<> _updateOrders(UpdateOrders e, Emit emit);
    QCoro::Task<> _exportOrdersInExcel(Emit emit);
    QCoro::Task<> _printReport(Emit emit);
    void reload();

    AllSalesRepository& _repository;
    QString _userShopId;
    std::function<void(QString)> _analytics;
    void tell(const char* event) const {
        if (_analytics) _analytics(QString::fromLatin1(event));
    }
    SaveFileChooser _chooser;
    ShopClock _shopClock;
    int _exports = 0;  // bumped by each export and each cancel
    std::vector<Subscription> _subscriptions;
    Stream<std::vector<OrderEntity>> _shownOrders;
    Stream<PermissionsBySlug> _permissions;
    Stream<std::vector<ShopEntity>> _shops;
    Stream<std::vector<UserEntity>> _users;
    Stream<std::vector<PaymentTypeEntity>> _paymentTypes;
};

// The sales export's pages: the rows of each part of the orders `reader` gives, built on the
// pool, with the share of the orders given so far; the sales' times read in `shopZone`
// (`ShopClock::zone`).
SheetPages salesSheetPages(SalesSheetReader reader, QString shopZone = QString());

}  // namespace marvo::sales_history
