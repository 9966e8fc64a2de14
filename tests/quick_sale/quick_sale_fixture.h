#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/drift_hydrated_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "database/database_test_support.h"
#include "features/quick_sale/domain/grocery_live_sources.h"
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_saved_state.h"
#include "features/quick_sale/presentation/quick_sale_controllers.h"
#include "features/till/public/till_lookups.h"
#include "features/till/public/till_orders.h"
#include "features/till/public/till_references.h"
#include "core/services/logging/log.h"
#include "support/run_sync.h"

namespace marvo::test {

// A port operation the quick sale does not use: reaching it is a fault of the test.
[[noreturn]] inline void notUsedByQuickSale(const char* operation) {
    throw std::logic_error(std::string("the quick sale does not use ") + operation);
}

// The open orders of the cheques, kept in memory: created, checked, deleted, rewritten.
class FakeChequeOrders final : public TillOrders {
public:
    struct Row {
        bool paid = false;
        bool postponed = false;
        std::vector<SaleOrderItemEntity> lines;
        SaleOrderEntity order;
        QString cashboxId;
    };
    std::map<QString, Row> rows;
    int created = 0;
    bool failCreate = false;
    bool failExists = false;

    QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString, QString) override {
        if (failCreate) throw std::runtime_error("store refused");
        ++created;
        const QString id = QStringLiteral("order-%1").arg(created);
        rows[id] = Row{false, false, {}, {}, cashboxId};
        SaleOrderEntity order;
        order.orderId = id;
        order.orderNumber = QString::number(1000 + created);
        order.orderType = QStringLiteral("SALE");
        co_return order;
    }
    QCoro::Task<bool> orderExists(QString orderId) override {
        if (failExists) throw std::runtime_error("store refused");
        co_return rows.contains(orderId);
    }
    QCoro::Task<OrderFate> orderFate(QString orderId) override {
        if (failExists) throw std::runtime_error("store refused");
        const auto found = rows.find(orderId);
        if (found == rows.end()) co_return OrderFate::gone;
        if (found->second.paid) co_return OrderFate::paid;
        co_return found->second.postponed ? OrderFate::parked : OrderFate::open;
    }
    QCoro::Task<> deleteOpenOrder(QString orderId) override {
        const auto found = rows.find(orderId);
        if (found != rows.end() && !found->second.paid && !found->second.postponed) rows.erase(found);
        co_return;
    }
    struct ReturnCall {
        QString cashboxId;
        QString parentId;
        std::vector<OrderItemEntity> items;
    };
    std::vector<ReturnCall> returns;
    double debtAlreadyReturned = 0;
    bool failPostpone = false;
    // Custom fields of the catalogue's products, by product id: a written return line carries its
    // product's.
    std::map<QString, std::vector<CustomFieldEntity>> productFields;

    QCoro::Task<> createPostpone(QString, QString orderId, QString) override {
        if (failPostpone) throw std::runtime_error("error create postpone: disk full");
        rows[orderId].postponed = true;
        co_return;
    }
    QCoro::Task<WrittenReturnOrder> returnOrder(QString cashboxId, std::vector<OrderItemEntity> items,
                                                std::map<QString, std::vector<QString>>, QString parentId, QString) override {
        returns.push_back(ReturnCall{cashboxId, parentId, items});
        ++created;
        // The till gives a return its sale's number; a number apart here shows that the cheque
        // tells the sale it gives back by the sale's own number, which it keeps beside its own.
        WrittenReturnOrder out{QStringLiteral("return-%1").arg(created), QStringLiteral("R-%1").arg(created),
                               QStringLiteral("RETURN"), {}, {}};
        rows[out.orderId] = Row{false, false, {}, {}, cashboxId};
        for (auto line : items) {
            line.returnedMeasurementValue = line.measurementValue;
            line.measurementValue = Num(0);
            line.totalPrice = Num(-valueOf(line.totalPrice));
            const auto fields = productFields.find(line.productId.value_or(QString()));
            if (fields != productFields.end()) line.product.customFields = fields->second;
            out.lineIds.push_back(line.id.value_or(QString()));
            out.lines.push_back(line);
        }
        co_return out;
    }
    QCoro::Task<double> getReturnedDebtAmount(QString) override { co_return debtAlreadyReturned; }
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString, QString cashboxId, QString,
                                             std::vector<SaleOrderItemEntity> lines, QString, QString) override {
        const auto found = rows.find(order.orderId.value_or(QString()));
        if (found == rows.end()) throw std::runtime_error("error while updating order: no such order");
        found->second.order = order;
        found->second.lines = std::move(lines);
        found->second.cashboxId = cashboxId;
        co_return order;
    }

    void leaveEmptyOrder(QString) override { notUsedByQuickSale("leaveEmptyOrder"); }
    QCoro::Task<std::optional<UnfinishedPayment>> unfinishedPayment() override { notUsedByQuickSale("unfinishedPayment"); }
    QCoro::Task<SaleOrderEntity> addItem(AddItemRequest, Amounts) override { notUsedByQuickSale("addItem"); }
    QCoro::Task<SaleOrderEntity> setDiscount(QString, double, QString, Amounts, QString) override {
        notUsedByQuickSale("setDiscount");
    }
    QCoro::Task<SaleOrderEntity> setTotalDiscount(QString, double, bool, QString, Amounts, bool) override {
        notUsedByQuickSale("setTotalDiscount");
    }
    QCoro::Task<SaleOrderEntity> clearOrderTotalDiscount(QString, Amounts) override {
        notUsedByQuickSale("clearOrderTotalDiscount");
    }
    QCoro::Task<SaleOrderEntity> changeSeller(QString, QString, QString, Amounts) override { notUsedByQuickSale("changeSeller"); }
    QCoro::Task<SaleOrderEntity> setCustomer(QString, QString, Amounts) override { notUsedByQuickSale("setCustomer"); }
    QCoro::Task<SaleOrderEntity> removeCustomer(QString, Amounts) override { notUsedByQuickSale("removeCustomer"); }
    QCoro::Task<SaleOrderEntity> clearItems(QString) override { notUsedByQuickSale("clearItems"); }
    QCoro::Task<> requireUnpaid(QString) override { notUsedByQuickSale("requireUnpaid"); }
    QCoro::Task<ChangedReturnLines> putReturnItem(QString, QString, double) override { notUsedByQuickSale("putReturnItem"); }
    QCoro::Task<SaleOrderEntity> addPromoCode(QString, QString, Amounts) override { notUsedByQuickSale("addPromoCode"); }
    QCoro::Task<SaleOrderEntity> deletePromoCode(QString, QString, Amounts) override { notUsedByQuickSale("deletePromoCode"); }
    QCoro::Task<GiftCardEntity> searchGiftCard(QString) override { notUsedByQuickSale("searchGiftCard"); }
    QCoro::Task<QString> removeGiftCard(qint64) override { notUsedByQuickSale("removeGiftCard"); }
};

// The catalogue's and customers' answers, as the test sets them; every search is recorded.
class FakeLookups final : public TillLookups {
public:
    std::map<QString, std::vector<SaleProductEntity>> byBarcode;
    std::map<qint64, SaleProductEntity> byScaleCode;
    bool scales = true;
    std::vector<QString> searches;
    std::vector<SaleProductEntity> searchAnswer;
    int barcodeLookups = 0;
    QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString barcode, QString) override {
        ++barcodeLookups;
        // A copy: co_return moves from a named member.
        std::vector<SaleProductEntity> found = byBarcode[barcode];
        co_return found;
    }
    // The shop's stock now, by product; a product not listed keeps what its line carries.
    std::map<QString, double> stocks;
    QCoro::Task<std::optional<double>> currentStock(QString productId, std::optional<QString>) override {
        const auto found = stocks.find(productId);
        co_return found == stocks.end() ? std::nullopt : std::optional(found->second);
    }
    QCoro::Task<bool> isApplicationActive(QString) override { co_return scales; }
    QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 code, std::optional<QString>) override {
        const auto found = byScaleCode.find(code);
        co_return found == byScaleCode.end() ? std::nullopt : std::optional(found->second);
    }
    QCoro::Task<TillProductPage> searchProducts(QString query, qint64, qint64, std::optional<QString>,
                                                std::optional<bool>) override {
        searches.push_back(query);
        co_return TillProductPage{qint64(searchAnswer.size()), searchAnswer};
    }
    std::vector<CustomerEntity> clients;
    QCoro::Task<std::vector<CustomerEntity>> searchCustomers(QString query) override {
        std::vector<CustomerEntity> out;
        for (const auto& c : clients)
            if (c.firstName.value_or(QString()).contains(query, Qt::CaseInsensitive)) out.push_back(c);
        co_return out;
    }
    // The stored customers by id; one not stored comes back empty.
    std::map<QString, CustomerEntity> customers;
    QCoro::Task<CustomerEntity> getCustomer(std::optional<QString> id) override {
        const auto found = customers.find(id.value_or(QString()));
        co_return found == customers.end() ? CustomerEntity{} : found->second;
    }
    // Price bases of the products the test lists; others are not in the catalogue.
    QHash<QString, DiscountPriceBasis> bases;
    int priceBaseLoads = 0;
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList ids) override {
        ++priceBaseLoads;
        QHash<QString, DiscountPriceBasis> out;
        for (const auto& id : ids)
            if (bases.contains(id)) out.insert(id, bases.value(id));
        co_return out;
    }

    QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString, QString) override { notUsedByQuickSale("getByBarcode"); }
    QCoro::Task<BarcodeSearchResult> searchByBarcode(QString, QString, QString) override {
        notUsedByQuickSale("searchByBarcode");
    }
    QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString, QString, QString) override {
        notUsedByQuickSale("searchByAdditionalBarcode");
    }
    QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString, qint64, double, QString) override {
        notUsedByQuickSale("searchByScaleCode");
    }
};

// The session's answers the quick sale asks for besides its orders and lookups: the cashbox's
// payment types, the quick-create flag and a customer's debts, as the test sets them.
class FakeReferences final : public TillReferences {
public:
    std::vector<PaymentTypeEntity> types;
    bool failTypes = false;
    bool quickCreate = false;
    std::map<QString, CustomerDebtEntity> debts;
    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(QString) override {
        if (failTypes) throw std::runtime_error("Get cashbox error: gone");
        std::vector<PaymentTypeEntity> copy = types;
        co_return copy;
    }
    bool isSalesQuickCreateProductEnabled() override { return quickCreate; }
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString id) override {
        const auto found = debts.find(id);
        co_return found == debts.end() ? CustomerDebtEntity{} : found->second;
    }

    QCoro::Task<OrderSyncCounts> getOrderSyncCounts() override { notUsedByQuickSale("getOrderSyncCounts"); }
    QCoro::Task<std::optional<CompanyEntity>> getCompany(QString) override { notUsedByQuickSale("getCompany"); }
    Stream<CompanyEntity> listenCompany(QString) override { notUsedByQuickSale("listenCompany"); }
    Stream<std::map<QString, PermissionEntity>> listenUserPermissions() override { notUsedByQuickSale("listenUserPermissions"); }
    Stream<std::vector<ChequeEntity>> listenCheques() override { notUsedByQuickSale("listenCheques"); }
    Stream<LoyaltyProgramEntity> listenLoyaltyProgram() override { notUsedByQuickSale("listenLoyaltyProgram"); }
    QCoro::Task<std::vector<ShopEntity>> getShops() override { notUsedByQuickSale("getShops"); }
    Stream<std::vector<ShopEntity>> watchShops() override { notUsedByQuickSale("watchShops"); }
    Stream<std::vector<UserEntity>> watchUsers() override { notUsedByQuickSale("watchUsers"); }
    Stream<TillSwitches> watchSwitches() override { notUsedByQuickSale("watchSwitches"); }
    QCoro::Task<> prefetchMarvoPayShops() override { notUsedByQuickSale("prefetchMarvoPayShops"); }
    bool isFullyPaidByMarvoPay(const OrderEntity&) override { notUsedByQuickSale("isFullyPaidByMarvoPay"); }
    QCoro::Task<InboundSyncOutcome> runInboundSync(QString) override { notUsedByQuickSale("runInboundSync"); }
    void sendAnalytics(QString) override { notUsedByQuickSale("sendAnalytics"); }
};

// The favourites store as the controller sees it: tiles in memory, every read recorded.
class FakeFavourites final : public CompanyBookmarkRepository {
public:
    std::vector<GroceryFavorite> stored;
    std::vector<GroceryFavorite> server;
    std::vector<FavoritesSource> reads;
    bool failRemote = false;
    QCoro::Task<std::vector<GroceryFavorite>> getFavorites(FavoritesSource source) override {
        reads.push_back(source);
        if (source == FavoritesSource::remote) {
            if (failRemote) throw std::runtime_error("favourites: store refused");
            stored = server;
        }
        std::vector<GroceryFavorite> copy = stored;
        co_return copy;
    }
    QCoro::Task<> addFavorite(QString productId, std::optional<QString>, std::optional<QString> name) override {
        GroceryFavorite tile;
        tile.entityId = productId;
        SaleProductEntity p;
        p.id = productId;
        p.name = name;
        tile.product = p;
        stored.push_back(tile);
        server.push_back(tile);
        co_return;
    }
    QCoro::Task<> replaceFavorites(std::vector<GroceryFavorite> favorites, std::set<QString>) override {
        stored = favorites;
        server = favorites;
        co_return;
    }
    int retries = 0;
    bool failRetry = false;
    QCoro::Task<> retryFailed() override {
        ++retries;
        if (failRetry) throw std::runtime_error("favourites: store refused");
        co_return;
    }
    // Categories by id with their products; a search finds those whose name holds the query.
    std::map<QString, GroceryCategoryEntity> categories;
    std::map<QString, std::vector<SaleProductEntity>> productsOf;
    std::vector<QString> categorySearches;
    bool failCategorySearch = false;
    int invalidations = 0;
    QCoro::Task<std::vector<GroceryCategoryEntity>> searchCategories(QString query) override {
        categorySearches.push_back(query);
        if (failCategorySearch) throw std::runtime_error("categories: store refused");
        std::vector<GroceryCategoryEntity> out;
        for (const auto& [id, c] : categories)
            if (c.name.contains(query, Qt::CaseInsensitive)) out.push_back(c);
        co_return out;
    }
    QCoro::Task<std::vector<SaleProductEntity>> getCategoryProducts(QString categoryId) override {
        std::vector<SaleProductEntity> copy = productsOf[categoryId];
        co_return copy;
    }
    void invalidateLastSoldCache() override { ++invalidations; }
};

// Live sources a test pushes values into; a stream no test pushes stays silent.
class PushedLiveSources final : public GroceryLiveSources {
public:
    Stream<std::map<QString, PermissionEntity>> rights;
    Stream<bool> gs1;
    Stream<bool> multipleBarcodes;
    Stream<bool> epos;
    Stream<std::optional<DiscountLimitSettings>> limits;
    Stream<bool> connection;
    Stream<int> keyPresses;
    Stream<bool> layer;
    Stream<std::map<QString, PermissionEntity>> permissions() override { return rights; }
    Stream<bool> gs1Enabled() override { return gs1; }
    Stream<bool> multipleBarcodesEnabled() override { return multipleBarcodes; }
    Stream<bool> eposEnabled() override { return epos; }
    Stream<std::optional<DiscountLimitSettings>> discountLimitSettings() override { return limits; }
    Stream<bool> connectivity() override { return connection; }
    Stream<int> keys() override { return keyPresses; }
    Stream<bool> layerOpen() override { return layer; }
    QCoro::Task<GrocerySyncOutcome> runInboundSync(QString) override { co_return GrocerySyncOutcome{true, {}, nullptr}; }
    void sendAnalytics(QString, QString) override {}
};

// The rights of a cashier on a till: discounts by hand, returns and the cash shift.
inline std::map<QString, PermissionEntity> cashierRights() {
    std::map<QString, PermissionEntity> rights;
    for (const char* slug : {"manual-discount", "order-return", "cashbox-shifts"}) {
        PermissionEntity right;
        right.slug = QString::fromLatin1(slug);
        right.isActive = true;
        rights.emplace(right.slug, right);
    }
    return rights;
}

inline SaleProductEntity goods(const QString& id, double stock, double price = 1000) {
    SaleProductEntity p;
    p.id = id;
    p.name = id;
    p.totalActiveMeasurementValue = Num(stock);
    p.retailPrice = Num(price);
    p.productTypeId = QStringLiteral("goods");
    return p;
}

// A quick sale over a real database file: settings and saved screen state in it, the cheques'
// orders in FakeChequeOrders (which outlives restarts).
// The quick sale's controllers as the tests hold them, each under the name the tests use.
struct QuickSaleControllerSet {
    std::shared_ptr<GroceryBloc> bloc;
    std::shared_ptr<GroceryLinesBloc> lines;
    std::shared_ptr<GroceryDiscountsBloc> discounts;
    std::shared_ptr<GroceryReturnsBloc> returns;
    std::shared_ptr<GroceryFavouritesBloc> favouritesBloc;
    std::shared_ptr<GroceryClientSearchBloc> clientBloc;
    std::shared_ptr<GroceryProductSearchBloc> searchBloc;

    void take(const QuickSaleControllers& linked) {
        bloc = linked.cheques;
        lines = linked.lines;
        discounts = linked.discounts;
        returns = linked.returns;
        favouritesBloc = linked.favourites;
        clientBloc = linked.clients;
        searchBloc = linked.search;
    }
    // The cheques, the lines and the discounts follow `live` (the favourites only where a test
    // ties them itself).
    void followCheques(GroceryLiveSources& live) const {
        bloc->follow(live);
        lines->followKeys(live.keys());
        discounts->follow(live);
    }
    // The controllers go, the cheques' last (the others hold them).
    void drop() {
        searchBloc.reset();
        clientBloc.reset();
        favouritesBloc.reset();
        returns.reset();
        discounts.reset();
        lines.reset();
        bloc.reset();
    }
    [[nodiscard]] QuickSaleControllers controllers() const {
        return QuickSaleControllers{bloc, lines, discounts, returns, favouritesBloc, clientBloc, searchBloc};
    }
};

struct QuickSaleWorld : QuickSaleControllerSet {
    TempDatabase t;
    std::unique_ptr<KeyValueStore> settings;
    std::unique_ptr<DriftHydratedStorage> storage;
    FakeChequeOrders orders;
    FakeLookups lookups;
    FakeReferences references;
    FakeFavourites favourites;
    std::vector<GroceryEffect> effects;
    Subscription effectsHeard;
    GrocerySaleContext context;
    // What the permissions stream tells the controller once it starts (a test sends others later).
    std::map<QString, PermissionEntity> rights = cashierRights();
    // The sources the cheques' controller follows from its start: a test tells the permissions,
    // the switches, the discount limits and the layer state through them.
    PushedLiveSources live;
    // The sale page's later contexts, as a test tells them.
    Stream<GrocerySaleContext> contexts;

    QuickSaleWorld() {
        Log::init();
        UserEntity user;
        user.currentCashboxId = QStringLiteral("cashbox-A");
        user.currentShopId = QStringLiteral("shop-1");
        context.user = user;
        context.shop.id = QStringLiteral("shop-1");
        context.userId = QStringLiteral("user-1");
        openStores();
    }
    void openStores() {
        runSync(t.db->dao<LocalStorageDao>().initialize());
        settings = std::make_unique<KeyValueStore>(t.db->dao<LocalStorageDao>());
        storage = runSync(DriftHydratedStorage::build(t.db->dao<HydratedStateDao>()));
    }
    void set(const QString& key, const QString& value) { runSync(settings->put(key, value)); }

    // Builds the controllers, tied together as the page has them; nothing started.
    void build() { buildOver(lookups); }
    // The same over other look-ups (a real catalogue's).
    void buildOver(TillLookups& with) {
        take(linkQuickSaleControllers(
            std::make_shared<GroceryBloc>(orders, with, references, favourites, *settings, storage.get(), context),
            QuickSaleTill{orders, with, references},
            std::make_shared<GroceryFavouritesBloc>(favourites, *settings), std::make_shared<GroceryClientSearchBloc>(with),
            std::make_shared<GroceryProductSearchBloc>(with, *settings)));
    }
    // Builds the controllers as the page does and waits for their start to settle.
    GroceryBloc& open() {
        build();
        effects.clear();
        effectsHeard = bloc->listenEffects([this](const GroceryEffect& e) { effects.push_back(e); });
        followCheques(live);
        bloc->followSaleContext(contexts);
        bloc->add(GroceryInitialEvent{});
        live.rights.add(rights);
        settle();
        return *bloc;
    }
    void settle() { EXPECT_TRUE(waitUntil([&] { return controllers().runningHandlers() == 0; })); }
    // Waits until the saved state has reached the table, then closes everything and opens the
    // same file again.
    void restart() {
        flush();
        effectsHeard = {};
        drop();
        storage.reset();
        settings.reset();
        t.reopen();
        openStores();
    }
    ~QuickSaleWorld() {
        if (bloc) flush();
        effectsHeard = {};
        drop();
    }
    // Waits until the saved state in memory has reached the table.
    void flush() {
        const auto stored = storage->read(QString::fromLatin1(kGroceryStateKey));
        ASSERT_TRUE(stored.has_value());
        const QString text = QString::fromStdString(stored->dump());
        ASSERT_TRUE(waitUntil([&] {
            return runSync(t.db->dao<HydratedStateDao>().readAll()).value(QString::fromLatin1(kGroceryStateKey)) == text;
        }));
    }
    [[nodiscard]] const GroceryState& state() const { return bloc->state(); }
    [[nodiscard]] const GroceryFavouritesState& favouritesState() const { return favouritesBloc->state(); }
    [[nodiscard]] const GroceryProductSearchState& searchState() const { return searchBloc->state(); }
    [[nodiscard]] const GroceryChequeEntity& active() const { return *bloc->state().activeCheque(); }
    void addProduct(const SaleProductEntity& product, std::optional<double> byValue = std::nullopt) {
        lines->add(GroceryAddProductEvent{grocery_stock::toCartLine(product, 0, 1, false), false, byValue, std::nullopt});
        settle();
    }
    [[nodiscard]] std::vector<GroceryError> errors() const {
        std::vector<GroceryError> out;
        for (const auto& e : effects)
            if (const auto* raised = std::get_if<GroceryErrorRaised>(&e)) out.push_back(raised->error);
        return out;
    }
};

// How many entries of the log carry exactly this message.
// A sold line of `quantity` of `product` at `price`, as a return takes it from its parent order.
inline OrderItemEntity soldLine(const QString& product, double quantity, double price) {
    OrderItemEntity item;
    item.id = QStringLiteral("line-") + product;
    item.productId = product;
    item.name = product;
    item.product.id = product;
    item.product.name = product;
    item.measurementValue = Num(quantity);
    item.price = Num(price);
    item.totalPrice = Num(price * quantity);
    return item;
}

inline int logged(const QString& message) {
    int n = 0;
    for (const auto& e : Log::viewer().history())
        if (e.message == message) ++n;
    return n;
}

inline double quantityOf(const GroceryChequeEntity& cheque, const QString& lineId) {
    const auto index = cheque.lineIndexOf(lineId);
    return index ? valueOf(cheque.items[*index].measurementValue) : -1;
}

}  // namespace marvo::test
