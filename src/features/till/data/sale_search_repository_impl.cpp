/*
 * Runs a product search for the sale, filling in the stock rule from the settings when the caller
 * leaves it open, and hands the lookup's page back unchanged.
 */
#include "features/till/data/sale_search_repository_impl.h"

#include "core/local_source/local_storage.h"

namespace marvo {

QCoro::Task<SaleProductLookup::SearchPage> SaleSearchRepositoryImpl::search(qint64 limit, qint64 page, QString query,
                                                                           std::optional<QString> shopId,
                                                                           std::optional<bool> includeOutOfStock) {
    const bool outOfStock = includeOutOfStock.value_or(_storage.allowNegativeBalance());
    // The lookup takes the page before the limit, the reverse of this method; both are qint64, so
    // a swap would still compile.
    auto productSearch = _lookup->searchProducts(page, query, limit, shopId, outOfStock);
    auto found = co_await productSearch;
    co_return found;
}

}  // namespace marvo
