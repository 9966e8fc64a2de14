#include "features/catalog/di/catalog_price_tags.h"

#include <algorithm>

#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/domain/repositories/price_tag_choices.h"
#include "features/price_tags/domain/repositories/price_tag_repository.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

PriceTagProductEntity toPriceTagProduct(const CatalogProductEntity& p) {
    PriceTagProductEntity out;
    out.name = p.name.value_or(QString());
    out.sku = p.sku.value_or(QString());
    out.barcode = p.barcode.value_or(QString());
    out.brandName = p.brandName.value_or(QString());
    if (p.scalePlu) out.scalePlu = QString::number(*p.scalePlu);
    for (const auto& name : p.categoryNames)
        if (!name.isEmpty()) out.categoryNames.push_back(name);
    out.retailPrice = p.lowestRetailPrice();
    for (const auto& price : p.shopPrices) {
        if (price.shopId.isEmpty()) continue;
        const auto known = [&](const auto& entry) { return entry.first == price.shopId; };
        if (std::any_of(out.pricesByShopId.begin(), out.pricesByShopId.end(), known)) continue;
        PriceTagShopPriceEntity shop{price.retailPrice, price.wholesalePrice, price.promoPrice, std::nullopt,
                                     PriceTagDiscountType::fixedPrice};
        if (!price.promos.empty()) {
            shop.discountValue = price.promos.front().discountValue;
            shop.discountType = parsePriceTagDiscountType(price.promos.front().discountType);
        }
        out.pricesByShopId.emplace_back(price.shopId, shop);
    }
    for (const auto& stock : p.shopMeasurementValues) {
        if (stock.shopId.isEmpty() || !stock.totalMeasurementValue) continue;
        const auto known = [&](const auto& entry) { return entry.first == stock.shopId; };
        if (std::any_of(out.stockByShopId.begin(), out.stockByShopId.end(), known)) continue;
        out.stockByShopId.emplace_back(stock.shopId, *stock.totalMeasurementValue);
    }
    return out;
}

PriceTagOpener catalogPriceTagPrinting(ServiceLocator& locator) {
    auto repository = locator.tryGet<PriceTagRepository>();
    auto printer = locator.tryGet<PriceTagPrinter>();
    if (!repository || !printer) return {};
    auto choices = locator.tryGet<PriceTagChoices>();
    auto images = locator.tryGet<TemplateImageFetcher>();
    auto storage = locator.tryGet<LocalStorage>();
    return [repository, printer, choices, images, storage](QWidget* context, CatalogProductEntity product,
                                                            QString shopId) -> QCoro::Task<> {
        const QString currency = storage ? storage->retailCurrency() : QString();
        auto* dialog = new PriceTagPrintDialog(*repository, choices.get(), {toPriceTagProduct(product)}, shopId, currency,
                                               *printer, images.get());
        auto showing = showPriceTagPrintDialog(context, dialog);
        co_await std::move(showing);
    };
}

}  // namespace marvo
