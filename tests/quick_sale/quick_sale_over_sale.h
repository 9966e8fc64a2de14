#pragma once

// The quick sale as a session builds it, over a real database file: the cheques' orders through
// the sale cart (SaleDbClient), the catalogue through the sale's lookups, the saved state in the
// saved-screen-state table, and the cashier's payments through the real payment controller and
// its local write. Only the favourites grid is a fake: nothing here looks at it.

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "core/async/completer.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/drift_hydrated_storage.h"
#include "core/services/localization/localization.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/open_order_write_queue.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/till_session_lookups.h"
#include "features/till/data/till_session_orders.h"
#include "features/till/data/till_session_references.h"
#include "features/till/data/till_session_shift.h"
#include "features/till/public/di/till_session_ports.h"
#include "features/till/public/company_payment_types_repository.h"
#include "payment/cashier_on_payment_screen.h"
#include "payment/payment_store_fixture.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/counting_receipt_printer.h"

namespace marvo::test {

// An object the caller owns, handed to a constructor that wants shared ownership.
template <typename T>
std::shared_ptr<T> borrowedBy(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

// A product of shop-1 with a barcode, a price of 100 and `stock` units.
inline ProductSnapshot shelfProduct(const QString& id, const QString& barcode, double stock) {
    ProductTableData row;
    row.id = id;
    row.name = QStringLiteral("Product ") + id;
    row.barcode = barcode;
    ProductShopPriceTableData price;
    price.productId = id;
    price.shopId = QStringLiteral("shop-1");
    price.retailPrice = 100;
    ProductShopStockTableData stockRow;
    stockRow.productId = id;
    stockRow.shopId = QStringLiteral("shop-1");
    stockRow.totalActiveMeasurementValue = stock;
    return ProductSnapshot(row, {}, {stockRow}, {price});
}

struct QuickSaleOverSale : QuickSaleControllerSet {
    PaymentStore store;
    OpenOrderWriteQueue queue;
    // Order ids unique to this process and to this run of the program in it (a restart makes a
    // new world over the same file), as a real id generator gives them.
    static int nextRun() {
        static int runs = 0;
        return ++runs;
    }
    SequentialIds orderIds{QStringLiteral("o%1-%2-").arg(QCoreApplication::applicationPid()).arg(nextRun())};
    std::shared_ptr<SaleDbClient> client;
    std::shared_ptr<SaleRepositoryImpl> sale;
    std::shared_ptr<SaleReferenceData> references;
    std::shared_ptr<SaleProductLookup> lookup;
    std::shared_ptr<DiscountLimitRepository> limits;
    // The till's ports over those, as the session makes them.
    TillSessionPorts till;
    FakeFavourites favourites;
    std::unique_ptr<DriftHydratedStorage> saved;
    // What the controller saves its state through, when not `saved` itself (a test's wrapper of it).
    HydratedStorage* savedThrough = nullptr;
    GrocerySaleContext context;
    // The permissions and switches the cheques' controller follows (the test tells them).
    PushedLiveSources pushed;
    Stream<GrocerySaleContext> contexts;  // the sale page's later contexts, as a test tells them
    // The page over the controller, when opened.
    Stream<int> keyStream;
    Stream<QPointer<QWidget>> layerStream;
    std::shared_ptr<QuickSaleKeyGate> gate = std::make_shared<QuickSaleKeyGate>(keyStream, layerStream);
    std::unique_ptr<GateLiveSources> live;
    std::unique_ptr<QWidget> window;
    QPointer<QuickSalePage> page;
    // What a test adds to the sale page's host before the page opens.
    std::function<void(QuickSaleHost&)> hostSetup;
    int payments = 0;
    // The receipts the page's checkout prints.
    CountedReceipts receipts;

    // The program's database in `documents` (a fresh one when empty).
    explicit QuickSaleOverSale(const QString& documents = {}) : store(documents) {
        Localization::initialize(QStringLiteral("en"));
        if (!store.storage->currentShopId()) runSync(store.storage->setCurrentShopId(QStringLiteral("shop-1")));
        client = std::make_shared<SaleDbClient>(*store.db, *store.storage, queue, orderIds, store.clock);
        sale = std::make_shared<SaleRepositoryImpl>(client);
        references = std::make_shared<SaleReferenceData>(*store.db, *store.storage);
        lookup = std::make_shared<SaleProductLookup>(*store.db, *store.storage);
        limits = std::make_shared<DiscountLimitRepository>(*store.db, *store.storage);
        usePaymentTypes(nullptr);
        saved = runSync(DriftHydratedStorage::build(store.db->dao<HydratedStateDao>()));
        UserEntity user;
        user.id = QStringLiteral("user-1");
        user.currentCashboxId = QStringLiteral("cb-1");
        user.currentShopId = QStringLiteral("shop-1");
        context.user = user;
        context.shop.id = QStringLiteral("shop-1");
        context.userId = QStringLiteral("user-1");
        context.financesEnabled = true;
    }
    // The till's ports anew, with the cashbox's payment types from
    // `types` (none: the session has no payment types); before the controller starts.
    void usePaymentTypes(std::shared_ptr<CompanyPaymentTypesRepository> types) {
        till.lookups = std::make_shared<TillSessionLookups>(
            TillSessionLookups::Parts{lookup, references, limits, store.db.get(), store.storage.get()});
        till.orders = std::make_shared<TillSessionOrders>(TillSessionOrders::Parts{sale, client, store.db.get(), nullptr, references});
        till.references = std::make_shared<TillSessionReferences>(
            TillSessionReferences::Parts{references, limits, store.storage.get(), std::move(types)});
        till.shift = std::make_shared<TillSessionShift>(TillSessionShift::Parts{nullptr, references, nullptr});
    }
    ~QuickSaleOverSale() {
        window.reset();
        if (bloc) settle();
        drop();
    }

    // The controller as the page's start makes it, settled.
    GroceryBloc& start() {
        take(linkQuickSaleControllers(
            std::make_shared<GroceryBloc>(*till.orders, *till.lookups, *till.references, favourites, *store.kv,
                                          savedThrough ? savedThrough : saved.get(), context),
            QuickSaleTill{*till.orders, *till.lookups, *till.references},
            std::make_shared<GroceryFavouritesBloc>(favourites, *store.kv), std::make_shared<GroceryClientSearchBloc>(*till.lookups),
            std::make_shared<GroceryProductSearchBloc>(*till.lookups, *store.kv)));
        followCheques(pushed);
        bloc->followSaleContext(contexts);
        bloc->add(GroceryInitialEvent{});
        pushed.rights.add(cashierRights());
        settle();
        return *bloc;
    }
    // The page over the controller in a window; the payment screen takes the cheque's total in cash.
    QuickSalePage& openPage() {
        if (!bloc) start();
        live = std::make_unique<GateLiveSources>(*gate);
        controllers().follow(*live);
        QuickSaleHost host;
        host.settings = store.kv.get();
        host.receipts = receipts.cubit();
        host.cashbox = [] { return std::pair{QStringLiteral("cb-1"), QStringLiteral("Till 1")}; };
        host.pay = [this](QWidget*, TillPaymentOrder order, TillSaleContext) { return payInCash(std::move(order)); };
        if (hostSetup) hostSetup(host);
        window = std::make_unique<QWidget>();
        page = new QuickSalePage(controllers(), gate, std::move(host), window.get());
        layout::Column{page.data()}.margins(Space::none).attachTo(window.get());
        window->resize(1280, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        settle();
        return *page;
    }
    // What the payment screen does when the cashier pays the whole order in cash: paid once the
    // payment is stored.
    QCoro::Task<PaymentOutcome> payInCash(TillPaymentOrder payment) {
        ++payments;
        return cashierOnPaymentScreen(*store.repo, std::move(payment), CashierPays::inCash, QStringLiteral("shop-1"));
    }

    void settle() {
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(waitUntil([&] { return (!bloc || controllers().runningHandlers() == 0) && queue.busyOrders() == 0; }, 20000));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // A scan: the text the scanner types into the search field, then Enter.
    void scan(const QString& barcode) {
        lines->add(GroceryAddByBarcodeEvent{barcode});
        settle();
    }
    // The cashier presses the cart's pay button.
    void pressPay() {
        auto* pay = page->findChild<CustomButton*>(QStringLiteral("grocery_pay"));
        ASSERT_NE(pay, nullptr);
        ASSERT_TRUE(pay->isVisible());
        QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
    }
    // A key as the main window delivers it: to the focused widget, then on the key stream.
    void press(int key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), static_cast<Qt::Key>(key));
        keyStream.add(key);
        settle();
    }
    [[nodiscard]] QLineEdit& search() const { return *page->searchEdit(); }
    // Waits until the saved state in memory has reached the table.
    void flush() {
        const auto stored = saved->read(QString::fromLatin1(kGroceryStateKey));
        ASSERT_TRUE(stored.has_value());
        const QString text = QString::fromStdString(stored->dump());
        ASSERT_TRUE(waitUntil([&] {
            return runSync(store.db->dao<HydratedStateDao>().readAll()).value(QString::fromLatin1(kGroceryStateKey)) == text;
        }, 20000));
    }
    [[nodiscard]] const GroceryState& state() const { return bloc->state(); }
    [[nodiscard]] const GroceryFavouritesState& favouritesState() const { return favouritesBloc->state(); }
    [[nodiscard]] const GroceryProductSearchState& searchState() const { return searchBloc->state(); }
};

}  // namespace marvo::test
