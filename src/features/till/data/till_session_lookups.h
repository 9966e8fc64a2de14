/*
 * Declares a stateless layer between the till's lookup interface and the session's data sources.
 * The sources are handed over together at construction, and the coroutine methods reach them
 * through the one member that holds them. A pending call still uses that member, so the object has
 * to live until its tasks have finished.
 */
#pragma once

#include <memory>

#include "features/till/public/till_lookups.h"

namespace marvo {

class DiscountLimitRepository;
class LocalStorage;
class MarvoSqliteDatabase;
class SaleProductLookup;
class SaleReferenceData;

// The till's lookups over the session's local catalogue and customers: the product lookup's
// barcode and scale-code searches, the catalogue's text search (with the session's stock rule),
// the stored customers, and the discount limits' price bases.
class TillSessionLookups : public TillLookups {
public:
    // What the lookups work with. The shared pointers keep their objects alive together with this
    // class; the two raw pointers own nothing, so the database and the storage must outlive it.
    struct Parts {
        std::shared_ptr<SaleProductLookup> lookup;
        std::shared_ptr<SaleReferenceData> reference;
        std::shared_ptr<DiscountLimitRepository> discountLimits;
        // Needed by searchCustomers(), currentStock() and productByScaleCode(), which use it
        // without a null check; the default only marks it as not yet set.
        MarvoSqliteDatabase* db = nullptr;
        // Read by searchProducts() on every call, even when the caller states the stock rule, so
        // it has to be set as well.
        LocalStorage* storage = nullptr;
    };
    explicit TillSessionLookups(Parts parts) : _p(std::move(parts)) {}

    QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString code, QString shopId) override;
    QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString code, QString shopId) override;
    QCoro::Task<BarcodeSearchResult> searchByBarcode(QString code, QString orderId, QString shopId) override;
    QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString code, QString orderId, QString shopId) override;
    QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString orderId, qint64 scaleCode, double quantity,
                                                      QString shopId) override;
    QCoro::Task<bool> isApplicationActive(QString applicationId) override;
    QCoro::Task<CustomerEntity> getCustomer(std::optional<QString> customerId) override;
    QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) override;
    QCoro::Task<TillProductPage> searchProducts(QString query, qint64 page, qint64 limit, std::optional<QString> shopId,
                                                std::optional<bool> includeOutOfStock) override;
    QCoro::Task<std::vector<CustomerEntity>> searchCustomers(QString query) override;
    QCoro::Task<std::optional<double>> currentStock(QString productId, std::optional<QString> shopId) override;
    QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 scaleCode, std::optional<QString> shopId) override;

private:
    Parts _p;
};

}  // namespace marvo
