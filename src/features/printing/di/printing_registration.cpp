/*
 * Registers a factory for each printing service with the locator. A factory looks up its
 * dependencies only when it runs, so the order of the registrations here does not matter, but the
 * database, the key-value store and the host channels must be registered by the time a service
 * that needs them is first looked up. Several services take plain references, so makeHolding is
 * given the shared owners along with them.
 */
#include "features/printing/di/printing_registration.h"

#include "core/di/holding.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/method_channel/host_channels.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printing/data/cups_print_service.h"
#include "features/printing/data/local_receipt_data_source.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/pdf_printer_service.h"
#include "features/printing/public/app_files.h"

namespace marvo {

void registerPrintingServices(ServiceLocator& locator) {
    // The spelled-out return type converts the pointer to the interface, the type under which the
    // service is looked up.
    locator.registerLazySingleton<SystemPrintService>(
        []() -> std::shared_ptr<SystemPrintService> { return std::make_shared<CupsPrintService>(); });
    locator.registerLazySingleton<ReceiptLogoLoader>([] { return std::make_shared<ReceiptLogoLoader>(); });
    locator.registerLazySingleton<ReceiptDataSource>([](ServiceLocator& l) {
        auto db = l.get<MarvoSqliteDatabase>();
        auto store = l.get<KeyValueStore>();
        // LocalReceiptDataSource stores bare references to the DAOs and the store, so both the
        // database and the store go in as owners.
        return makeHolding<ReceiptDataSource, LocalReceiptDataSource>(together(db, store), db->dao<OrderDao>(), db->dao<ShopDao>(),
                                                                      db->dao<ChequeDao>(), db->dao<UserDao>(), *store);
    });
    locator.registerLazySingleton<AppFiles>([](ServiceLocator& l) {
        auto source = l.get<ReceiptDataSource>();
        auto logos = l.get<ReceiptLogoLoader>();
        // AppFiles is named twice because it is both the type looked up and the type built.
        return makeHolding<AppFiles, AppFiles>(together(source, logos), *source, *logos);
    });
    // The first lookup pulls in the whole chain: AppFiles, through it the data source and the logo
    // loader, and then the system print service.
    locator.registerLazySingleton<PrinterService>([](ServiceLocator& l) {
        auto files = l.get<AppFiles>();
        auto printers = l.get<SystemPrintService>();
        return makeHolding<PrinterService, PdfPrinterService>(together(files, printers), *files, *printers);
    });
    // The resolver receives the shared pointer itself, so it needs no separate holder.
    locator.registerLazySingleton<PrinterServiceResolver>(
        [](ServiceLocator& l) { return std::make_shared<PrinterServiceResolver>(l.get<PrinterService>()); });
    locator.registerLazySingleton<PrinterCapabilitiesService>([](ServiceLocator& l) {
        auto host = l.get<HostChannels>();
        // The channel is obtained from the host, which is therefore passed as the owner to hold.
        return makeHolding<PrinterCapabilitiesService, PrinterCapabilitiesService>(
            host, host->channel(QString::fromLatin1(HostChannels::printerCapabilities)));
    });
}

}  // namespace marvo
