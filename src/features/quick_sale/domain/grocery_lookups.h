#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

#include "shared/domain/customer_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/sale_product_entity.h"

namespace marvo {

// What the quick sale looks up in the local catalogue, with the prices and stock of the current shop.
class GroceryLookups {
public:
    virtual ~GroceryLookups() = default;
    // Visible products whose main (or, when enabled, an additional) barcode is `barcode`.
    virtual QCoro::Task<std::vector<SaleProductEntity>> productsByBarcode(QString barcode) = 0;
    // The company's scales integration is switched on: scale codes are read.
    virtual QCoro::Task<bool> scalesEnabled() = 0;
    // The product's active stock in the current shop as it stands now (a sale on another cheque or
    // till has taken its share); none when the catalogue holds no such product.
    virtual QCoro::Task<std::optional<double>> currentStock(QString productId) = 0;
    // The visible weighable product with this scale code.
    virtual QCoro::Task<std::optional<SaleProductEntity>> productByScaleCode(qint64 scaleCode) = 0;
    // The first page of a product search (at most `pageSize`) and the count of all matches.
    virtual QCoro::Task<std::pair<qint64, std::vector<SaleProductEntity>>> search(int pageSize, QString query) = 0;
    // The first page (10) of the customer search over names, phones and card codes.
    virtual QCoro::Task<std::vector<CustomerEntity>> searchClients(QString query) = 0;
    // The company's payment types as the cashbox offers them.
    virtual QCoro::Task<std::vector<PaymentTypeEntity>> paymentTypes(QString cashboxId) = 0;
    // Products may be created from an unknown barcode at the sale.
    [[nodiscard]] virtual bool quickCreateEnabled() const = 0;
};

}  // namespace marvo
