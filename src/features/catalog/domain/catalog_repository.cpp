/*
 * Provides the export read built on getProducts: it loads all matches at once, then deals them out
 * in slices. The list and the position in it are shared by copies of the reader's `next`, so each
 * call continues where the last one stopped.
 */
#include "features/catalog/domain/catalog_repository.h"

#include <algorithm>
#include <memory>

namespace marvo {

namespace {

struct HeldProducts {
    std::vector<CatalogProductEntity> products;
    std::size_t given = 0;
    std::size_t part = 1;
};

QCoro::Task<std::optional<std::vector<CatalogProductEntity>>> nextPartOf(std::shared_ptr<HeldProducts> held) {
    const std::size_t from = held->given;
    if (from >= held->products.size()) co_return std::nullopt;
    // With 7 products and a part of 3 the calls give 3, 3 and 1, then none.
    held->given = std::min(held->products.size(), from + held->part);
    co_return std::vector<CatalogProductEntity>(held->products.begin() + std::ptrdiff_t(from),
                                                held->products.begin() + std::ptrdiff_t(held->given));
}

}  // namespace

QCoro::Task<CatalogExportReader> CatalogRepository::readForExport(CatalogSearchFilter filter, std::size_t part) {
    filter.page = 1;
    filter.limit = 0;
    auto reading = getProducts(std::move(filter));
    CatalogPageResult all = co_await std::move(reading);
    auto held = std::make_shared<HeldProducts>();
    held->products = std::move(all.products);
    // A part of 0 would never move `given` forward, and empty parts would follow without end.
    held->part = std::max<std::size_t>(part, 1);
    CatalogExportReader reader;
    reader.total = held->products.size();
    reader.next = [held] { return nextPartOf(held); };
    co_return reader;
}

}  // namespace marvo
