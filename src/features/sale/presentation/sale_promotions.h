#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/sale/presentation/sale_event.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

// Promo codes and gift cards on the sale's order.
class SalePromotions {
public:
    using Emit = SaleEmit;

    explicit SalePromotions(SaleShared& shared);

    QCoro::Task<> promoCode(QString code, bool adding, Emit emit);
    QCoro::Task<> searchGiftCard(SearchGiftCardEvent event, Emit emit);
    void addGiftCard(const Emit& emit);
    QCoro::Task<> removeGiftCard(RemoveGiftCardEvent event, Emit emit);

private:
    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> findGiftCard(SearchGiftCardEvent event, Emit emit);
    QCoro::Task<> askGiftCardRemoval(RemoveGiftCardEvent event, Emit emit);

    SaleShared& _shared;
    TillOrders& _orders;
    QHash<QString, Num>& _availableAmounts;
};

}  // namespace marvo
