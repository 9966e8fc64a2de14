#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <utility>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sale/presentation/counted_run.h"
#include "features/sale/presentation/sale_cart_tie.h"
#include "features/sale/presentation/sale_shared.h"

namespace marvo {

// A controller of the sale whose handlers change the cart's state (the customer and sellers, the
// returns and postponing). It keeps no state of its own: each handler works through an emitter
// onto the cart's state for the life of its own run (Emitter::onto), so once this controller has
// closed a handler still waiting writes nothing on the cart; a handler that writes the order
// counts with the cart's writes, so that the payment waits for it. Its failures are logged under
// its name and offered on its error output.
class SaleCartPart : public Bloc<NoState> {
public:
    [[nodiscard]] Stream<SaleControllerError> errors() const { return _errors; }
    // Handlers started and not yet finished.
    [[nodiscard]] int runningHandlers() const { return *_running; }

protected:
    // `timers`: the process's timers when null.
    SaleCartPart(SaleCartTie cart, TimerSource* timers, QString name)
        : Bloc<NoState>(NoState{}, timers ? *timers : TimerSource::instance()), _cart(std::move(cart)), _name(std::move(name)) {}

    using CartEmit = SaleEmit;

    // Registers a handler that works on the cart's state (it is given the emitter onto it);
    // `writesOrder`: its run counts with the cart's writes.
    template <typename E, typename F>
    void handle(F handler, bool writesOrder = false) {
        on<E>([this, handler, writesOrder](E event, Emit emit) {
            auto run = sale_controller::endingWithCart(handler(std::move(event), emit.onto(_cart.state)));
            return sale_controller::countedRun(_running, writesOrder ? _cart.countWrite(std::move(run)) : std::move(run));
        });
    }

    // Logged and offered on the error output.
    void report(const QString& where, const std::exception_ptr& error);

    SaleCartTie _cart;

private:
    QString _name;
    Stream<SaleControllerError> _errors;
    std::shared_ptr<int> _running = std::make_shared<int>(0);
};

}  // namespace marvo
