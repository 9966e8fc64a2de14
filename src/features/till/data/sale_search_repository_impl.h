#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "features/till/data/sale_product_lookup.h"

namespace marvo {

class LocalStorage;

// The product search box of the sale (also the quick sale and the unknown-barcode flow).
class SaleSearchRepositoryImpl {
public:
    SaleSearchRepositoryImpl(std::shared_ptr<SaleProductLookup> lookup, LocalStorage& storage)
        : _lookup(std::move(lookup)), _storage(storage) {}

    // `includeOutOfStock` defaults to the "allowNegativeBalance" setting at the time of the call.
    QCoro::Task<SaleProductLookup::SearchPage> search(qint64 limit, qint64 page, QString query,
                                                      std::optional<QString> shopId,
                                                      std::optional<bool> includeOutOfStock = std::nullopt);

private:
    std::shared_ptr<SaleProductLookup> _lookup;
    LocalStorage& _storage;
};

}  // namespace marvo
