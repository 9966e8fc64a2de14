#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "features/till/public/discount_limit_policy.h"
#include "features/till/public/till_values.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

// One page of the catalogue's text search and the number of all its matches.
struct TillProductPage {
    qint64 total = 0;
    std::vector<SaleProductEntity> products;
    bool operator==(const TillProductPage&) const = default;
};

// What a selling screen looks up in the local catalogue and customers: products by their main or
// any barcode (with the stock rule), a scan with the open order's line of the product, a weighed
// product's scale code, whether scale codes are read at all, a stored customer and the price
// facts the discount limits judge by; the text searches of products and customers, a product's
// stock as it stands now and the weighable product of a scale code.
class TillLookups {
public:
    virtual ~TillLookups() = default;

    virtual QCoro::Task<std::vector<SaleProductEntity>> getByBarcode(QString code, QString shopId) = 0;
    virtual QCoro::Task<std::vector<SaleProductEntity>> getByAnyBarcode(QString code, QString shopId) = 0;
    virtual QCoro::Task<BarcodeSearchResult> searchByBarcode(QString code, QString orderId, QString shopId) = 0;
    virtual QCoro::Task<BarcodeSearchResult> searchByAdditionalBarcode(QString code, QString orderId,
                                                                      QString shopId) = 0;
    virtual QCoro::Task<BarcodeSearchResult> searchByScaleCode(QString orderId, qint64 scaleCode, double quantity,
                                                              QString shopId) = 0;
    // Whether the integration application is active for the company (false when not stored).
    virtual QCoro::Task<bool> isApplicationActive(QString applicationId) = 0;
    virtual QCoro::Task<CustomerEntity> getCustomer(std::optional<QString> customerId) = 0;
    // Retail and supply price of each product in the current shop; products not in the local
    // catalogue are absent.
    virtual QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) = 0;
    // One page (counted from 1) of the text search in `shopId`'s prices and stock, with the number
    // of all matches; `includeOutOfStock` none: as the "allowNegativeBalance" setting says at the
    // time of the call. A failure of the store reaches the caller.
    virtual QCoro::Task<TillProductPage> searchProducts(QString query, qint64 page, qint64 limit,
                                                        std::optional<QString> shopId,
                                                        std::optional<bool> includeOutOfStock) = 0;
    // The first page (10) of the customer search over names, phones and card codes; a failure of
    // the store reaches the caller.
    virtual QCoro::Task<std::vector<CustomerEntity>> searchCustomers(QString query) = 0;
    // The product's active stock in `shopId` as it stands now (a sale on another cheque or till
    // has taken its share); none when the catalogue holds no such product.
    virtual QCoro::Task<std::optional<double>> currentStock(QString productId, std::optional<QString> shopId) = 0;
    // The visible weighable product with this scale code, in `shopId`'s prices and stock.
    virtual QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 scaleCode,
                                                                            std::optional<QString> shopId) = 0;
};

}  // namespace marvo
