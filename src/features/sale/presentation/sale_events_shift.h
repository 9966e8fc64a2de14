#pragma once

// Events of the sale controller: the cash-shift gate: the start of the sale and its steps, the cashboxes.
// Included through sale_event.h (see there for what every event gives).

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/utils/num.h"
#include "features/till/public/discount_limit_policy.h"
#include "features/sale/presentation/sale_controller_records.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/gift_card_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/permission_entity.h"
#include "shared/domain/record.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

// The start of the sale, one workflow: the signed-in user, the cashbox's shift, this device's
// place in it, the join when it has none, and the order to sell on. With `joinCashboxId` (the
// shift page joined a shift there) it starts at the join.
struct StartSaleEvent {
    bool getFromApi = false;
    std::optional<QString> joinCashboxId;
};
template <>
struct Fields<StartSaleEvent> {
    using T = StartSaleEvent;
    static constexpr auto name = "SaleEvent.startSale";
    static constexpr auto fields = entries(
        field("getFromApi", &T::getFromApi),
        field("joinCashboxId", &T::joinCashboxId)
    );
};

struct GetCashBoxesEvent {
    std::optional<QString> shopId;
};
template <>
struct Fields<GetCashBoxesEvent> {
    using T = GetCashBoxesEvent;
    static constexpr auto name = "SaleEvent.getCashBoxes";
    static constexpr auto fields = entries(
        field("shopId", &T::shopId)
    );
};

struct GetUserSelfEvent {
    bool getFromApi = false;
};
template <>
struct Fields<GetUserSelfEvent> {
    using T = GetUserSelfEvent;
    static constexpr auto name = "SaleEvent.getUserSelf";
    static constexpr auto fields = entries(
        field("getFromApi", &T::getFromApi)
    );
};

struct ExitCashboxShift {
    QString cashboxId;
    std::optional<QString> historyId;
};
template <>
struct Fields<ExitCashboxShift> {
    using T = ExitCashboxShift;
    static constexpr auto name = "SaleEvent.exitCashboxShift";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId),
        field("historyId", &T::historyId)
    );
};

struct JoinCashboxShift {
    QString cashboxId;
};
template <>
struct Fields<JoinCashboxShift> {
    using T = JoinCashboxShift;
    static constexpr auto name = "SaleEvent.joinCashboxShift";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId)
    );
};

struct GetHistoryDevice {
    QString historyId;
    qint64 deviceId = 0;
};
template <>
struct Fields<GetHistoryDevice> {
    using T = GetHistoryDevice;
    static constexpr auto name = "SaleEvent.getHistoryDevice";
    static constexpr auto fields = entries(
        field("historyId", &T::historyId),
        field("deviceId", &T::deviceId)
    );
};

struct GetCashboxStatus {
    QString cashboxId;
};
template <>
struct Fields<GetCashboxStatus> {
    using T = GetCashboxStatus;
    static constexpr auto name = "SaleEvent.getCashboxStatus";
    static constexpr auto fields = entries(
        field("cashboxId", &T::cashboxId)
    );
};

}  // namespace marvo
