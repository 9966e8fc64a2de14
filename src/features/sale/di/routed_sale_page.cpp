#include "features/sale/di/routed_sale_page.h"

#include <QWidget>

#include "core/async/detached.h"
#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/services/session/session_events.h"
#include "features/draft_postpone/public/di/postponed_order_picker.h"
#include "features/open_cashbox/public/di/shift_page.h"
#include "features/payment/public/di/payment_opener.h"
#include "features/printer_settings/public/di/receipt_printing.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/return_exchange/public/di/return_order_picker.h"
#include "features/sale/di/sale_screen_registration.h"
#include "features/sale/public/di/quick_sale_view.h"

namespace marvo {

namespace {

// The return list's answer as the sale page takes it.
QCoro::Task<std::optional<SaleReturnPick>> pickReturn(ServiceLocator& locator, QWidget* over, SalePickRequest request) {
    auto picking = pickReturnOrder(locator, over, std::move(request.shopId));
    auto chosen = co_await std::move(picking);
    if (!chosen) co_return std::nullopt;
    co_return SaleReturnPick{std::move(chosen->order), std::move(chosen->items)};
}

// The drafts' answer as the sale page takes it.
QCoro::Task<std::optional<SetPostponeOrder>> pickPostponed(ServiceLocator& locator, QWidget* over, SalePickRequest request) {
    auto picking = pickPostponedOrder(locator, over, request.shopId.value_or(QString()), std::move(request.permissions));
    auto restored = co_await std::move(picking);
    if (!restored) co_return std::nullopt;
    co_return SetPostponeOrder{restored->order, restored->customer, restored->isPostpone};
}

}  // namespace

QWidget* makeRoutedSalePage(ServiceLocator& locator, const NewSalePageArgument& argument,
                            std::function<void()> goToSyncErrors, std::function<void()> goToPrinterSettings) {
    NewSalePage::Options options;
    options.goToSyncErrors = std::move(goToSyncErrors);
    options.shiftPage = [&locator](ShiftPageRequest request) -> QWidget* {
        open_cashbox::OpenCashboxPageParams params;
        params.userShopId = request.userShopId;
        params.userCashboxId = request.userCashboxId;
        if (!request.userCashboxId.isEmpty()) params.defaultCashboxId = request.userCashboxId;
        params.onDeviceNameChanged = [](const QString&) {};
        params.onShiftJoined = [joined = std::move(request.onShiftJoined)](QWidget*, std::optional<QString> historyId,
                                                                           std::optional<QString> cashboxId) {
            if (joined) joined(std::move(historyId), std::move(cashboxId));
        };
        return makeShiftPage(locator, std::move(params));
    };
    options.pickReturn = [&locator](QWidget* over, SalePickRequest request) { return pickReturn(locator, over, std::move(request)); };
    options.pickPostponedOrder = [&locator](QWidget* over, SalePickRequest request) {
        return pickPostponed(locator, over, std::move(request));
    };
    // "Pay" opens the payment screen over the sale page; a paid sale's receipt prints as the
    // receipt print mode says, a failed print offering the printer settings.
    options.openPayment = paymentOpener(locator);
    options.receipts = receiptPrinting(locator);
    options.openPrinterSettings = goToPrinterSettings;
    // The customer block's "create" entries open the customer form.
    options.createCustomer = customerFormOpener(locator);
    // A barcode the catalogue lacks can be linked to a card or get a card of its own.
    options.productCards = productCardSheets(locator);
    // "/grocerySale" sells on the quick sale's own page.
    if (auto quickSale = locator.tryGet<QuickSaleView>())
        options.quickSale = quickSale->maker(locator, options.openPayment, options.productCards, goToPrinterSettings);
    if (auto events = locator.tryGet<SessionEvents>()) {
        std::weak_ptr<SessionEvents> weak = events;
        options.watchShiftChanges = [weak](QObject* receiver, std::function<void()> onChanged) {
            if (auto live = weak.lock())
                QObject::connect(live.get(), &SessionEvents::cashboxHistoryChanged, receiver, std::move(onChanged));
        };
    }
    // The sale search's index is read now rather than on the cashier's first keystroke, on the
    // database's second connection: scans and cart writes go on meanwhile.
    if (auto db = locator.tryGet<MarvoSqliteDatabase>())
        startDetached(db->dao<ProductSearchDao>().prepareSaleSearch(), QStringLiteral("Sale page: search index"));
    return makeNewSalePage(locator, argument, std::move(options));
}

}  // namespace marvo
