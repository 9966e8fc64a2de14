/*
 * Adapts the session's price-tag printing to one catalogue product, which it passes on as a list
 * of one; without printing, the opener stays empty.
 */
#include "features/catalog/di/catalog_price_tags.h"

#include "features/price_tags/public/di/price_tag_printing.h"

namespace marvo {

PriceTagOpener catalogPriceTagPrinting(ServiceLocator& locator) {
    PriceTagPrinting print = priceTagPrinting(locator);
    if (!print) return {};
    // Holds its own copy of the printing, so opening needs no locator.
    return [print](QWidget* context, CatalogProductEntity product, QString shopId) -> QCoro::Task<> {
        std::vector<PriceTagProductEntity> products{toPriceTagProduct(product)};
        auto showing = print(context, std::move(products), std::move(shopId));
        co_await std::move(showing);
    };
}

}  // namespace marvo
