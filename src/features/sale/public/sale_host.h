#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/till/public/sale_reference_entities.h"
#include "features/till/public/till_payment_order.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/order_item_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

class QWidget;

namespace marvo {

// Who sells and where, as the sale page knows it: the user, the shop, its loyalty programme, the
// cashboxes and users to choose from, and whether the company keeps finances.
struct SaleHostContext {
    UserEntity user;
    ShopEntity shop;
    LoyaltyProgramEntity loyaltyProgram;
    std::vector<CashboxEntity> cashBoxes;
    std::vector<UserEntity> users;
    QString userId;
    bool financesEnabled = false;
    bool operator==(const SaleHostContext&) const = default;
};

// A return picked from the sale page's return list and now held by its controller: the sold order,
// the lines going back (each with the quantity to return as measurementValue), their marking codes
// by product, and whether the cashbox has a fiscal module.
struct SaleHostReturn {
    OrderEntity order;
    std::vector<OrderItemEntity> lines;
    std::map<QString, std::vector<QString>> labels;
    bool hasCashboxEpos = false;
};

// A postponed order or a draft picked from the sale page's list, to be continued.
struct SaleHostDraft {
    OrderEntity order;
    bool isPostpone = false;
};

// What a view drawn inside the sale page (the quick sale) asks of that page: its context and the
// later changes of it, what the payment screen takes beside the order, the cashbox
// dialogs, the return and draft lists, and analytics. The page outlives the view it hosts.
class SaleHost {
public:
    virtual ~SaleHost() = default;

    [[nodiscard]] virtual SaleHostContext saleContext() const = 0;
    // The context again after each change of the sale's state; a value equal to the one before it
    // is left out (the first may still equal saleContext()).
    [[nodiscard]] virtual Stream<SaleHostContext> saleContextChanges() const = 0;
    // What the payment screen takes from the sale beside the order it is handed (the receipt
    // template, the cashier, the return held, the permissions).
    [[nodiscard]] virtual TillSaleContext paymentContext() const = 0;

    // The change-cashbox and exit dialogs; whether the cashbox was changed / the shift was left.
    virtual QCoro::Task<bool> askChangeCashbox() = 0;
    virtual QCoro::Task<bool> askExitCashbox() = 0;
    // The return list (limited to `shopId` when one is given) and the returned lines' marking codes;
    // once it answers, the sale's controller holds the return (the payment screen reads its debt,
    // fiscal data and parent order from there). None: cancelled.
    virtual QCoro::Task<std::optional<SaleHostReturn>> pickReturn(QWidget* over, std::optional<QString> shopId) = 0;
    // The drafts and postponed orders of the till's shop; none when the list was closed.
    virtual QCoro::Task<std::optional<SaleHostDraft>> pickDraft(QWidget* over) = 0;
    // Tells analytics of an event by its name.
    virtual void sendAnalytics(QString event) = 0;
};

}  // namespace marvo
