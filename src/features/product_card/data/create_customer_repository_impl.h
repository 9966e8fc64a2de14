#pragma once

#include <QDateTime>

#include <functional>

#include "features/product_card/domain/repositories/create_customer_repository.h"

namespace marvo {
class LocalStorage;
class MarvoSqliteDatabase;
class OutboundIntentService;
}  // namespace marvo

namespace marvo::product_card {

// Writes the customer with its queued creation through the outbound intent service, which
// refuses a phone number another stored customer has.
class CreateCustomerRepositoryImpl final : public CreateCustomerRepository {
public:
    CreateCustomerRepositoryImpl(MarvoSqliteDatabase& db, OutboundIntentService& intents, LocalStorage& settings,
                                 std::function<QDateTime()> now = {});
    QCoro::Task<QString> createCustomer(NewCustomer customer) override;

private:
    MarvoSqliteDatabase& _db;
    OutboundIntentService& _intents;
    LocalStorage& _settings;
    std::function<QDateTime()> _now;
};

}  // namespace marvo::product_card
