#pragma once

// The program as the ordered list of its modules. Each scope runs the parts of the list in this
// order: the root scope at start, the session scope at every login, the routes on every root view.
// Features meet only through their faces; this list is the one place that names them all, and
// no feature includes it.
#include <vector>

#include "composition/core_modules.h"
#include "core/di/module.h"
#include "features/app_update/di/app_update_module.h"
#include "features/auth/di/auth_module.h"
#include "features/catalog/di/catalog_module.h"
#include "features/dashboard/di/dashboard_module.h"
#include "features/debts/di/debts_module.h"
#include "features/draft_postpone/di/draft_postpone_module.h"
#include "features/integrations/di/integrations_module.h"
#include "features/main_window/di/main_window_module.h"
#include "features/open_cashbox/di/open_cashbox_module.h"
#include "features/payment/di/payment_module.h"
#include "features/price_tags/di/price_tags_module.h"
#include "features/printer_settings/di/printer_settings_module.h"
#include "features/printing/di/printing_module.h"
#include "features/product_card/di/product_card_module.h"
#include "features/product_import/di/product_import_module.h"
#include "features/quick_sale/di/quick_sale_module.h"
#include "features/return_exchange/di/return_exchange_module.h"
#include "features/sale/di/sale_module.h"
#include "features/sales_history/di/sales_history_module.h"
#include "features/scales/di/scales_module.h"
#include "features/sync_engine/di/sync_module.h"
#include "features/till/di/till_module.h"

namespace marvo {

[[nodiscard]] inline std::vector<Module> appModules() {
    return {
        environmentModule(),
        databaseModule(),
        secureStoreModule(),
        legacyStoreModule(),
        settingsModule(),
        diagnosticsModule(),
        deviceModule(),
        printHostModule(),
        printingModule(),
        printerSettingsModule(),
        transportModule(),
        workersModule(),
        sessionControlModule(),
        catalogModule(),
        scalesModule(),
        syncModule(),
        mainWindowModule(),
        tillModule(),
        quickSaleModule(),
        remoteConfigModule(),
        appUpdateModule(),
        paymentModule(),
        integrationsModule(),
        openCashboxModule(),
        returnExchangeModule(),
        draftPostponeModule(),
        priceTagsModule(),
        // The requests in doubt are settled in this order: repayments, then product requests.
        debtsModule(),
        productCardModule(),
        authModule(),
        dashboardModule(),
        salesHistoryModule(),
        productImportModule(),
        saleModule(),
        sessionServicesModule(),
    };
}

}  // namespace marvo
