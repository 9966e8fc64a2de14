#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/till/public/discount_limit_policy.h"

namespace marvo {

// The price facts the discount limits judge by: retail and supply price of each product in the
// current shop. Products not in the local catalogue are absent.
class GroceryPriceBases {
public:
    virtual ~GroceryPriceBases() = default;
    virtual QCoro::Task<QHash<QString, DiscountPriceBasis>> getPriceBases(QStringList productIds) = 0;
};

}  // namespace marvo
