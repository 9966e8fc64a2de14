#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sale/presentation/sale_cart_tie.h"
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
class SaleReturnsBloc : public Bloc<NoState> {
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

    [[nodiscard]] Stream<SaleControllerError> errors() const { return _errors; }
    // Handlers started and not yet finished.
    [[nodiscard]] int runningHandlers() const { return *_running; }

private:
    using Emit = Emitter<NoState>;
    using CartEmit = SaleEmit;

    // Registers a handler that works on the cart's state (it is given the emitter onto it);
    // `writesOrder`: its run counts with the cart's writes.
    template <typename E, typename F>
    void handle(F handler, bool writesOrder = false);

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

    // Logged and offered on the error output.
    void report(const QString& where, const std::exception_ptr& error);

    TillOrders& _orders;
    TillReferences& _references;
    SaleCartTie _cart;
    bool _isGrocerySale = false;
    Stream<SaleControllerError> _errors;
    std::shared_ptr<int> _running = std::make_shared<int>(0);
};

}  // namespace marvo
