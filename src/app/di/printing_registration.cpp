/*
 * Registers the printing services: the first function covers receipts, printers and printer
 * settings, the second price tags. Apart from the job guard and the host channels, everything is a
 * lazy factory that resolves its own dependencies, so the order of registration within the file
 * does not matter, only that all are present by first use. Price-tag printing relies on the print
 * service and the settings repository from the first function. Many implementations take plain
 * references, and the factories pass the owning shared pointers along with them.
 */
#include "app/di/registrations.h"

#include <QDir>
#include <QNetworkAccessManager>

#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/services/app_paths.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/method_channel/host_channels.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/main_window/data/app_settings_repository_impl.h"
#include "features/price_tags/data/app_settings_price_tag_choices.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/price_tag_repository_impl.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printer_settings/data/data_source/printer_device_local_source.h"
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"
#include "features/printing/public/app_files.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"

namespace marvo {
namespace {

// The template images of price tags are kept beside the program's other files.
QString priceTagImageFolder() { return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("price_tag_images")); }

}  // namespace

void registerPrinting(ServiceLocator& locator, HostChannels* channels) {
    locator.registerSingleton<PrintJobGuard>(std::make_shared<PrintJobGuard>());
    // Without the host's channels (tests, tools) the capability queries fail as on a host that
    // lacks the channel, and the settings page offers the standard roll widths.
    std::shared_ptr<HostChannels> hostChannels =
        channels ? std::shared_ptr<HostChannels>(std::shared_ptr<HostChannels>(), channels) : std::make_shared<HostChannels>();
    // A given `channels` stays the caller's: the pointer is built from an empty owner, so it never
    // deletes the object and does not keep it alive either. The caller must keep it alive as long
    // as anything resolved from the locator may use it. With null, the locator shares ownership of
    // a fresh HostChannels on which nothing has installed a handler here.
    locator.registerSingleton<HostChannels>(hostChannels);

    // The one place that names the CUPS implementation; the factories below ask for
    // SystemPrintService, so another print service would be put in here.
    locator.registerLazySingleton<SystemPrintService>(
        []() -> std::shared_ptr<SystemPrintService> { return std::make_shared<CupsPrintService>(); });
    locator.registerLazySingleton<ReceiptLogoLoader>([] { return std::make_shared<ReceiptLogoLoader>(); });
    locator.registerLazySingleton<ReceiptDataSource>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        auto store = l.get<KeyValueStore>();
        // The first argument bundles the owners of what the source uses: the DAOs come from the
        // database and the store is passed by reference. Leaving one out of together() would let
        // it be destroyed while the source still refers to it. The factories below follow the same
        // pattern.
        return makeHolding<ReceiptDataSource, LocalReceiptDataSource>(together(db, store), db->dao<OrderDao>(), db->dao<ShopDao>(),
                                                                      db->dao<ChequeDao>(), db->dao<UserDao>(), *store);
    });
    locator.registerLazySingleton<AppFiles>([](ServiceLocator& l) {
        auto source = l.get<ReceiptDataSource>();
        auto logos = l.get<ReceiptLogoLoader>();
        // The type appears twice because AppFiles has no separate interface: it is both the
        // registered type and the one constructed.
        return makeHolding<AppFiles, AppFiles>(together(source, logos), *source, *logos);
    });
    locator.registerLazySingleton<PrinterService>([](ServiceLocator& l) {
        auto files = l.get<AppFiles>();
        auto printers = l.get<SystemPrintService>();
        return makeHolding<PrinterService, PdfPrinterService>(together(files, printers), *files, *printers);
    });
    locator.registerLazySingleton<PrinterServiceResolver>(
        [](ServiceLocator& l) { return std::make_shared<PrinterServiceResolver>(l.get<PrinterService>()); });
    locator.registerLazySingleton<PrinterCapabilitiesService>([](ServiceLocator& l) {
        auto host = l.get<HostChannels>();
        // The channel is obtained from the host object, so the host is what has to be held. The
        // name is the same constant under which the runner registers its paper-size handler; with
        // a different one, the queries would not reach it.
        return makeHolding<PrinterCapabilitiesService, PrinterCapabilitiesService>(
            host, host->channel(QString::fromLatin1(HostChannels::printerCapabilities)));
    });
    locator.registerLazySingleton<PrinterDeviceLocalSource>([](ServiceLocator& l) {
        auto printers = l.get<SystemPrintService>();
        return makeHolding<PrinterDeviceLocalSource, PrinterDeviceLocalSource>(printers, *printers);
    });
    locator.registerLazySingleton<DemoReceiptLocalSource>([](ServiceLocator& l) {
        auto files = l.get<AppFiles>();
        auto resolver = l.get<PrinterServiceResolver>();
        auto store = l.get<KeyValueStore>();
        return makeHolding<DemoReceiptLocalSource, DemoReceiptLocalSource>(together(files, resolver, store), *files,
                                                                           *resolver, *store);
    });
    locator.registerLazySingleton<PrinterSettingsRepository>([](ServiceLocator& l) {
        auto store = l.get<KeyValueStore>();
        auto devices = l.get<PrinterDeviceLocalSource>();
        auto demo = l.get<DemoReceiptLocalSource>();
        auto capabilities = l.get<PrinterCapabilitiesService>();
        // All four dependencies are held, although the device and demo sources hold some of their
        // own: the repository refers to each of them directly.
        return makeHolding<PrinterSettingsRepository, PrinterSettingsRepositoryImpl>(
            together(store, devices, demo, capabilities), *store, *devices, *demo, *capabilities);
    });
}

void registerPriceTagPrinting(ServiceLocator& locator) {
    locator.registerLazySingleton<PriceTagRepository>([](ServiceLocator& l) {
        auto api = l.get<PriceTagApiClient>();
        auto dao = l.get<PriceTagTemplateDao>();
        return makeHolding<PriceTagRepository, PriceTagRepositoryImpl>(together(api, dao), *api, *dao);
    });
    locator.registerLazySingleton<PriceTagChoices>([](ServiceLocator& l) {
        auto dao = l.get<AppSettingsDao>();
        // This repository is built for the price-tag choices alone and is not registered in the
        // locator. Ownership is chained: the choices hold the repository, which in turn holds the
        // DAO, so the DAO need not be named again in the next call.
        auto settings = makeHolding<AppSettingsRepository, AppSettingsRepositoryImpl>(dao, *dao);
        return makeHolding<PriceTagChoices, AppSettingsPriceTagChoices>(settings, *settings);
    });
    locator.registerLazySingleton<TemplateImageFetcher>([] {
        // The fetcher gets a network manager of its own. A QNetworkAccessManager belongs to the
        // thread that creates it, here the one that first resolves the fetcher, and must be used
        // from that thread.
        auto network = std::make_shared<QNetworkAccessManager>();
        return makeHolding<TemplateImageFetcher, TemplateImageFetcher>(network, *network, priceTagImageFolder());
    });
    locator.registerLazySingleton<PriceTagPrinter>([](ServiceLocator& l) {
        auto printers = l.get<SystemPrintService>();
        auto settings = l.get<PrinterSettingsRepository>();
        // The price-tag printer the settings page saved, read afresh for every job.
        PriceTagPrinter::SavedUrl savedUrl = [settings]() -> QCoro::Task<std::optional<QString>> {
            // The captured settings live in the closure, not in the coroutine frame, so the
            // closure has to stay alive until the returned task has finished. It is moved into the
            // printer below for that span.
            auto reading = settings->getPreferences();
            // Awaited into a local copy, so the URL returned next does not depend on anything the
            // repository may change later.
            const PrintingPreferencesEntity preferences = co_await reading;
            co_return preferences.priceTagPrinterUrl;
        };
        // The print service is passed by reference and must be held here; the settings are reached
        // only through savedUrl, which also shares ownership of them.
        return makeHolding<PriceTagPrinter, PriceTagPrinter>(together(printers, settings), *printers, std::move(savedUrl));
    });
}

}  // namespace marvo
