#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/database_sqlite/db_exception.h"
#include "core/utils/num.h"
#include "features/till/public/sale_order_entity.h"

namespace marvo {

struct OrderItemEntity;

// The stock check refused the quantity; `available` is the shop's active stock as text.
class NotEnoughProductException : public DbException {
public:
    explicit NotEnoughProductException(QString available)
        : DbException(QStringLiteral("not enough product")), _available(std::move(available)) {}
    [[nodiscard]] const QString& available() const { return _available; }

private:
    QString _available;
};

// A cart write (line, quantity, discount, customer, seller, clearing) to an order that is already
// paid: refused, nothing written. The paid order keeps the lines, money and stock it was paid with.
class PaidOrderException : public DbException {
public:
    explicit PaidOrderException(const QString& orderId)
        : DbException(QStringLiteral("order %1 is already paid").arg(orderId)), _orderId(orderId) {}
    [[nodiscard]] const QString& orderId() const { return _orderId; }

private:
    QString _orderId;
};

// An operation this till does not offer (promo codes, gift cards). Not a database failure: the
// caller shows it as "not available", not as a local database error.
class SaleOperationUnavailable : public std::runtime_error {
public:
    explicit SaleOperationUnavailable(const QString& operation)
        : std::runtime_error((operation + QStringLiteral(" is not available")).toStdString()), _operation(operation) {}
    [[nodiscard]] const QString& operation() const { return _operation; }

private:
    QString _operation;
};

// A line write. `quantity` is the quantity the product's line shall have, or, with `addToLine`,
// the amount added to the product's last line (a scan): the new quantity is then computed inside
// the write from the stored line, so quick scans of one product each count.
struct AddItemRequest {
    QString orderId;
    QString productId;
    QString sellerId;
    double quantity = 0;
    bool addToLine = false;
    bool allowNegativeBalance = false;
    std::optional<std::vector<QString>> markingCodes;
    std::optional<double> price;  // entered price of a free-price product
    bool freePrice = false;
    bool usedWholesalePrice = false;
};

// What a scan found: the candidate products and the open order's line of that product (its
// quantity and price, so the caller can add to it).
struct BarcodeSearchResult {
    std::optional<SaleOrderItemEntity> item;
    std::vector<SaleProductEntity> products;
    bool operator==(const BarcodeSearchResult&) const = default;
};

// The lines of a stored order (a sale being returned, a postponed or draft order being restored)
// as cart lines, every line kept in order. `isReturnItems` takes the product image from its
// address rather than its stored file name.
[[nodiscard]] std::vector<SaleOrderItemEntity> mapOrderItemToEntity(const std::vector<OrderItemEntity>& lines,
                                                                    const QHash<QString, Num>& availableAmounts,
                                                                    bool isReturnItems = false);

}  // namespace marvo
