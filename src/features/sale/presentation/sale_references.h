#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

// The reference data and settings the sale follows from the session (the shop, permissions,
// cheques, users, the switches and discount limits), the cashbox's fiscal module and the cash
// payment type quick payment takes.
class SaleReferences {
public:
    using Emit = SaleEmit;

    explicit SaleReferences(SaleShared& shared);

    [[nodiscard]] static std::optional<PaymentTypeEntity> resolveCashPaymentType(const std::vector<PaymentTypeEntity>& types);

    QCoro::Task<> getPaymentTypes(GetSalePaymentTypesEvent event, Emit emit);
    QCoro::Task<> prefetchMarvoPayShops(Emit emit);
    QCoro::Task<> setShop(ShopEntity shop, Emit emit);
    // The given settings into the state, and what follows from their change.
    void setSettings(const SaleSettings& given, const Emit& emit);

private:
    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> readPaymentTypes(GetSalePaymentTypesEvent event, Emit emit);

    SaleShared& _shared;
    TillReferences& _references;
    LocalStorage& _storage;
    std::optional<QString> _paymentTypesCashboxId;
};

}  // namespace marvo
