#include "features/sale/di/sale_controller_registration.h"

#include "core/async/timer_source.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/websocket/websocket_service.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "features/payment/data/fiscal_transaction_journal.h"
#include "features/payment/domain/repositories/company_payment_types_repository.h"
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_account_calls.h"
#include "features/till/data/sale_db_client.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_repository_impl.h"
#include "features/till/data/shift_join_waiter.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/di/till_session_services.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_engine.h"

namespace marvo {

void registerSaleController(ServiceLocator& scope) {
    scope.registerFactory<TillSessionServices>([](ServiceLocator& l) -> std::shared_ptr<TillSessionServices> {
        TillSessionServices::Parts parts;
        parts.repository = l.get<SaleRepositoryImpl>();
        parts.client = l.get<SaleDbClient>();
        parts.lookup = l.get<SaleProductLookup>();
        parts.account = l.get<SaleAccountCalls>();
        parts.discountLimits = l.get<DiscountLimitRepository>();
        parts.reference = l.get<SaleReferenceData>();
        parts.db = l.get<MarvoSqliteDatabase>().get();
        parts.storage = l.get<LocalStorage>().get();
        // The payment, synchronisation and flag services of the session, where it has them.
        parts.paymentTypes = l.tryGet<CompanyPaymentTypesRepository>();
        parts.marvoPayShops = l.tryGet<MarvoPayOnboardingRepository>();
        parts.inboundSync = l.tryGet<InboundSyncEngine>();
        parts.featureFlags = l.tryGet<FeatureFlagsService>();
        // The journal of fiscal transactions, read at the start of a sale to finish a payment the
        // program stopped in.
        if (auto keyValues = l.tryGet<KeyValueStore>()) {
            auto held = std::make_shared<std::pair<std::shared_ptr<KeyValueStore>, FiscalTransactionJournal>>(
                keyValues, FiscalTransactionJournal(*keyValues));
            parts.fiscalJournal = std::shared_ptr<FiscalTransactionJournal>(held, &held->second);
        }
        auto socket = l.get<WebSocketService>();
        parts.joinWaiter = std::make_shared<ShiftJoinWaiter>(socket->stream(), socket->earlyAnswers(), TimerSource::instance());
        return std::make_shared<TillSessionServices>(std::move(parts));
    });
}

namespace {

// The controller with the services it was made with (the services outlive it).
class OwningSaleBloc final : public SaleBloc {
public:
    OwningSaleBloc(std::shared_ptr<TillSessionServices> services, Inputs inputs)
        : SaleBloc(std::move(inputs)), _services(std::move(services)) {}
    ~OwningSaleBloc() override { close(); }

private:
    std::shared_ptr<TillSessionServices> _services;
};

}  // namespace

std::unique_ptr<SaleBloc> makeSaleBloc(ServiceLocator& scope, bool financeEnabled, bool isGrocerySale) {
    auto services = scope.get<TillSessionServices>();
    SaleBloc::Inputs inputs{*services, *services, *services, *services, *scope.get<LocalStorage>(),
                            *scope.get<KeyValueStore>(), financeEnabled, isGrocerySale, nullptr};
    return std::make_unique<OwningSaleBloc>(std::move(services), std::move(inputs));
}

}  // namespace marvo
