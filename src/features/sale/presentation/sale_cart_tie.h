#pragma once

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/presentation/cubit.h"
#include "core/utils/num.h"
#include "features/sale/presentation/sale_effect.h"
#include "features/sale/presentation/sale_state.h"

namespace marvo {

// What a controller that writes on the sale's order reads of the cart: the order the writes go
// on, and the stock each line may take (the store recomputes the lines with it).
struct SaleOrderFacts {
    QString orderId;
    QHash<QString, Num> availableAmounts;
};

// What the sale's customer and returns controllers take of the cart. The cart's state is theirs
// to change from their handlers, through an emitter onto `state` for the life of the handler's
// own run; the rest are the cart's steps, given by the makers in sale_controllers.h. The cart
// outlives the controllers tied to it.
struct SaleCartTie {
    const Cubit<SaleState, SaleEffect>& state;
    std::function<SaleOrderFacts()> facts;
    // A write of the cart's order, counted with the cart's own until it ends (the payment waits
    // for all of them).
    std::function<QCoro::Task<>(QCoro::Task<>)> countWrite;
    // The largest quantity each returned line may take, kept with the stock the cart's lines take.
    std::function<void(const QHash<QString, Num>&)> limitLines;
    // The debt of the returned order still returnable, which the payment opens with.
    std::function<void(double)> holdReturnableDebt;
    // The cart starts over on a new sale (its state cleared, a new order opened).
    std::function<void()> startNextSale;
};

}  // namespace marvo
