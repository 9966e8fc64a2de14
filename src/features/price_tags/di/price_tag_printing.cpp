#include "features/price_tags/public/di/price_tag_printing.h"

#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/domain/repositories/price_tag_choices.h"
#include "features/price_tags/domain/repositories/price_tag_repository.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"

namespace marvo {

PriceTagPrinting priceTagPrinting(ServiceLocator& locator) {
    auto repository = locator.tryGet<PriceTagRepository>();
    auto printer = locator.tryGet<PriceTagPrinter>();
    if (!repository || !printer) return {};
    auto choices = locator.tryGet<PriceTagChoices>();
    auto images = locator.tryGet<TemplateImageFetcher>();
    auto storage = locator.tryGet<LocalStorage>();
    return [repository, printer, choices, images, storage](QWidget* context, std::vector<PriceTagProductEntity> products,
                                                            QString shopId) -> QCoro::Task<> {
        const QString currency = storage ? storage->retailCurrency() : QString();
        auto* dialog = new PriceTagPrintDialog(*repository, choices.get(), std::move(products), std::move(shopId), currency,
                                               *printer, images.get());
        auto showing = showPriceTagPrintDialog(context, dialog);
        co_await std::move(showing);
    };
}

}  // namespace marvo
