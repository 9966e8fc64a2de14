#include "features/product_card/di/product_card_composition.h"

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "features/product_card/data/create_customer_repository_impl.h"
#include "features/product_card/presentation/customer/create_customer_page.h"
#include "features/sync_engine/public/outbound_intent_service.h"

namespace marvo {

namespace {

// A coroutine of its own, so the form keeps what it needs by value whatever becomes of the opener.
QCoro::Task<std::optional<CustomerEntity>> openCustomerForm(std::shared_ptr<MarvoSqliteDatabase> db,
                                                            std::shared_ptr<OutboundIntentService> intents,
                                                            std::shared_ptr<LocalStorage> settings, QWidget* context,
                                                            QString shopId, QString firstName) {
    auto repository = std::make_shared<product_card::CreateCustomerRepositoryImpl>(*db, *intents, *settings);
    auto bloc = std::make_shared<product_card::CreateCustomerBloc>(repository, shopId);
    product_card::CreateCustomerPage::Params params{shopId, firstName, settings->country(), nullptr};
    auto shown = product_card::showCreateCustomerPage(context, bloc, std::move(params));
    co_return co_await std::move(shown);
}

}  // namespace

CustomerFormOpener customerFormOpener(ServiceLocator& locator) {
    auto db = locator.tryGet<MarvoSqliteDatabase>();
    auto intents = locator.tryGet<OutboundIntentService>();
    auto settings = locator.tryGet<LocalStorage>();
    if (!db || !intents || !settings) return {};
    return [db, intents, settings](QWidget* context, QString shopId, QString firstName) {
        return openCustomerForm(db, intents, settings, context, std::move(shopId), std::move(firstName));
    };
}

}  // namespace marvo
