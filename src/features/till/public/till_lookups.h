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

// What a selling screen looks up in the local catalogue and customers: products by their main or
// any barcode (with the stock rule), a scan with the open order's line of the product, a weighed
// product's scale code, whether scale codes are read at all, a stored customer and the price
// facts the discount limits judge by.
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
};

}  // namespace marvo
