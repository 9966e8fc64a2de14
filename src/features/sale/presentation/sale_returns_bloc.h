#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sale/presentation/sale_cart_part.h"
#include "features/sale/presentation/sale_events_returns.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

class TillOrders;
class TillReferences;
class TimerSource;

// Returns and postponing in the sale: a return (or exchange) opened for lines of a paid order,
// how much of each returned line goes back, parking the order and taking a parked one up again.
// Its handlers change the cart's state through an emitter onto it (`Inputs::cart`), for the life
// of their own run; a parked order starts the cart's next sale. Its writes of a returned line
// count with the cart's own, so that the payment waits for them.
class SaleReturnsBloc : public SaleCartPart {
public:
    struct Inputs {
        TillOrders& orders;
        TillReferences& references;
        SaleCartTie cart;
        bool isGrocerySale = false;
        TimerSource* timers = nullptr;  // the process's timers when absent
    };

    explicit SaleReturnsBloc(Inputs inputs);
    ~SaleReturnsBloc() override;


private:
    QCoro::Task<> returnOrder(ReturnOrderEvent event, CartEmit cart);
    void clearReturn(const CartEmit& cart);
    QCoro::Task<> putReturnItem(PutReturnItemEvent event, CartEmit cart);
    QCoro::Task<> createPostpone(CreatePostponeEvent event, CartEmit cart);
    void setPostponeOrder(const SetPostponeOrder& event, const CartEmit& cart);

    // The steps of the handlers above; each throws what failed.
    QCoro::Task<> openReturn(ReturnOrderEvent event, CartEmit cart);
    QCoro::Task<> writeReturnItem(PutReturnItemEvent event, CartEmit cart);
    [[nodiscard]] bool canExchangeReturnItems(const std::vector<SaleOrderItemEntity>& lines, const OrderEntity& parent,
                                              bool cashboxHasEpos) const;

    TillOrders& _orders;
    TillReferences& _references;
    bool _isGrocerySale = false;
};

}  // namespace marvo
