#pragma once

#include <memory>

#include "features/quick_sale/domain/grocery_lookups.h"
#include "features/quick_sale/domain/grocery_price_bases.h"
#include "features/quick_sale/domain/quick_sale_orders.h"

namespace marvo {

class CompanyPaymentTypesRepository;
class DiscountLimitRepository;
class FeatureFlagsService;
class KeyValueStore;
class MarvoSqliteDatabase;
class SaleProductLookup;
class SaleReferenceData;
class SaleRepositoryImpl;
class SaleSearchRepositoryImpl;

// The quick sale's ports over the sale cart's session objects.
class QuickSaleOrdersOverSale final : public QuickSaleOrders {
public:
    QuickSaleOrdersOverSale(std::shared_ptr<SaleRepositoryImpl> sale, std::shared_ptr<SaleReferenceData> references,
                            std::shared_ptr<MarvoSqliteDatabase> db)
        : _sale(std::move(sale)), _references(std::move(references)), _db(std::move(db)) {}
    QCoro::Task<SaleOrderEntity> createOrder(QString cashboxId, QString historyId, QString shopId) override;
    QCoro::Task<bool> orderExists(QString orderId) override;
    QCoro::Task<ChequeOrder> chequeOrder(QString orderId) override;
    QCoro::Task<> deleteOpenOrder(QString orderId) override;
    QCoro::Task<SaleOrderEntity> updateOrder(SaleOrderEntity order, QString historyId, QString cashboxId, QString cashboxName,
                                             std::vector<SaleOrderItemEntity> lines, QString shopId, QString shopName) override;
    QCoro::Task<> createPostpone(QString comment, QString orderId, QString time) override;
    QCoro::Task<ReturnWritten> returnOrder(QString cashboxId, std::vector<OrderItemEntity> items,
                                           std::map<QString, std::vector<QString>> labels, QString parentId,
                                           QString shopId) override;
    QCoro::Task<double> returnedDebtAmount(QString parentId) override;
    QCoro::Task<std::optional<CustomerEntity>> customer(QString customerId) override;
    [[nodiscard]] std::vector<SaleOrderItemEntity> chequeLinesOf(const std::vector<OrderItemEntity>& items) const override;

private:
    std::shared_ptr<SaleRepositoryImpl> _sale;
    std::shared_ptr<SaleReferenceData> _references;
    std::shared_ptr<MarvoSqliteDatabase> _db;
};

class GroceryLookupsOverSale final : public GroceryLookups {
public:
    GroceryLookupsOverSale(std::shared_ptr<SaleProductLookup> lookup, std::shared_ptr<SaleSearchRepositoryImpl> search,
                           std::shared_ptr<MarvoSqliteDatabase> db, std::shared_ptr<KeyValueStore> settings,
                           std::shared_ptr<FeatureFlagsService> flags)
        : _lookup(std::move(lookup)),
          _search(std::move(search)),
          _db(std::move(db)),
          _settings(std::move(settings)),
          _flags(std::move(flags)) {}
    QCoro::Task<std::vector<SaleProductEntity>> productsByBarcode(QString barcode) override;
    QCoro::Task<bool> scalesEnabled() override;
    QCoro::Task<std::optional<double>> currentStock(QString productId) override;
    QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 scaleCode) override;
    QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> search(int pageSize, QString query) override;
    QCoro::Task<std::vector<CustomerEntity>> searchClients(QString query) override;
    QCoro::Task<std::vector<PaymentTypeEntity>> paymentTypes(QString cashboxId) override;
    [[nodiscard]] bool quickCreateEnabled() const override;
    // Payment types come from the payment feature when the session has it.
    std::shared_ptr<CompanyPaymentTypesRepository> payments;

private:
    std::shared_ptr<SaleProductLookup> _lookup;
    std::shared_ptr<SaleSearchRepositoryImpl> _search;
    std::shared_ptr<MarvoSqliteDatabase> _db;
    std::shared_ptr<KeyValueStore> _settings;
    std::shared_ptr<FeatureFlagsService> _flags;
};

class GroceryPriceBasesOverSale final : public GroceryPriceBases {
public:
    explicit GroceryPriceBasesOverSale(std::shared_ptr<DiscountLimitRepository> limits) : _limits(std::move(limits)) {}
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) override;

private:
    std::shared_ptr<DiscountLimitRepository> _limits;
};

}  // namespace marvo
