#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/stream.h"
#include "features/till/public/sale_order_entity.h"
#include "features/till/public/till_payment_order.h"
#include "features/till/public/till_shift.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/sale_product_entity.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

class LocalStorage;

// One page of a search: the number of all matches and the rows of this page.
template <typename T>
struct SearchResultPage {
    qint64 total = 0;
    std::vector<T> rows;
};

// What the sale screen hands to the payment screen when the cashier pays: the till's order value.
using SaleHandOver = TillPaymentOrder;

// Everything the sale screen's views ask of the session besides the sale controller: the product
// and customer searches (a failure throws, so that the screen can tell it from "no results"), the
// shops and cashboxes of the change-cashbox dialog with the move to another cashbox, the
// connection, and the settings.
class SaleScreenServices {
public:
    static constexpr qint64 kPageSize = 10;
    virtual ~SaleScreenServices() = default;

    virtual QCoro::Task<SearchResultPage<SaleProductEntity>> searchProducts(QString query, qint64 page,
                                                                            std::optional<QString> shopId) = 0;
    virtual QCoro::Task<SearchResultPage<CustomerEntity>> searchCustomers(QString query, qint64 page) = 0;

    virtual QCoro::Task<std::vector<ShopEntity>> shops() = 0;
    virtual QCoro::Task<std::vector<CashboxEntity>> cashBoxes(QStringList shopIds, QString shopId) = 0;
    // Moves this device to `cashboxId` once the back office confirms it, waiting for that at most
    // `wait`; a failed request throws. Ends with CancelledException once `cancel` fires.
    virtual QCoro::Task<CashboxChange> changeCashBox(QString cashboxId, std::chrono::milliseconds wait,
                                                     CancellationToken cancel) = 0;

    [[nodiscard]] virtual bool isOnline() = 0;
    virtual Stream<bool> connectivityChanges() = 0;

    virtual LocalStorage& storage() = 0;
};

}  // namespace marvo
