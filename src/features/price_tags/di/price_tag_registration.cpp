#include "features/price_tags/di/price_tag_registration.h"

#include <QDir>
#include <QNetworkAccessManager>

#include "core/di/holding.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/di/service_locator.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/services/app_paths.h"
#include "core/utils/printer/system_print_service.h"
#include "features/main_window/public/app_settings_repository.h"
#include "features/price_tags/data/app_settings_price_tag_choices.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/price_tag_repository_impl.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/printer_settings/public/printer_settings_repository.h"

namespace marvo {
namespace {

// The template images of price tags are kept beside the program's other files.
QString priceTagImageFolder() { return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("price_tag_images")); }

}  // namespace

void registerPriceTagPrinting(ServiceLocator& locator) {
    locator.registerLazySingleton<PriceTagRepository>([](ServiceLocator& l) {
        auto api = l.get<PriceTagApiClient>();
        auto dao = l.get<PriceTagTemplateDao>();
        return makeHolding<PriceTagRepository, PriceTagRepositoryImpl>(together(api, dao), *api, *dao);
    });
    locator.registerLazySingleton<PriceTagChoices>([](ServiceLocator& l) {
        auto dao = l.get<AppSettingsDao>();
        auto settings = appSettingsRepositoryOver(dao);
        return makeHolding<PriceTagChoices, AppSettingsPriceTagChoices>(settings, *settings);
    });
    locator.registerLazySingleton<TemplateImageFetcher>([] {
        auto network = std::make_shared<QNetworkAccessManager>();
        return makeHolding<TemplateImageFetcher, TemplateImageFetcher>(network, *network, priceTagImageFolder());
    });
    locator.registerLazySingleton<PriceTagPrinter>([](ServiceLocator& l) {
        auto printers = l.get<SystemPrintService>();
        auto settings = l.get<PrinterSettingsRepository>();
        // The price-tag printer the settings page saved, read afresh for every job.
        PriceTagPrinter::SavedUrl savedUrl = [settings]() -> QCoro::Task<std::optional<QString>> {
            auto reading = settings->getPreferences();
            const PrintingPreferencesEntity preferences = co_await reading;
            co_return preferences.priceTagPrinterUrl;
        };
        return makeHolding<PriceTagPrinter, PriceTagPrinter>(together(printers, settings), *printers, std::move(savedUrl));
    });
}

}  // namespace marvo
