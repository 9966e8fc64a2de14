#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "shared/domain/sale_product_entity.h"

namespace marvo {

class LocalStorage;
class MarvoSqliteDatabase;

// The till's text search over the local catalogue for a screen that picks a product (the
// barcode link sheet): the first 30 matches in `shopId` (none: no shop), out-of-stock products
// included. A failure of the store reaches the caller.
using TillProductSearch = std::function<QCoro::Task<std::vector<SaleProductEntity>>(QString query, QString shopId)>;
[[nodiscard]] TillProductSearch tillProductSearch(std::shared_ptr<MarvoSqliteDatabase> db,
                                                  std::shared_ptr<LocalStorage> storage);

}  // namespace marvo
