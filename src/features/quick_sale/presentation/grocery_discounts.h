#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "features/quick_sale/presentation/grocery_bloc.h"
#include "features/quick_sale/presentation/grocery_events.h"
#include "features/quick_sale/presentation/grocery_shared.h"
#include "features/till/public/till_lookups.h"

namespace marvo {

// Discounts in the quick sale: the cheque discount, a line's discount or free price, each within
// the company's discount limits unless the user may lift them, and the cheque discount checked
// again after the cheque or the limits change. A cheque or line discount is given only by a
// cashier with "manual-discount"; a product's free price needs no right.
class GroceryDiscounts {
public:
    GroceryDiscounts(TillLookups& priceBases, GroceryShared& shared) : _priceBases(priceBases), _shared(shared) {}

    QCoro::Task<> setChequeDiscount(GroceryChequeDiscountEvent event, GroceryEmit emit);
    void removeChequeDiscount(const GroceryEmit& emit);
    QCoro::Task<> setLineDiscount(GroceryLineDiscountEvent event, GroceryEmit emit);
    QCoro::Task<> setFreePrice(GroceryFreePriceEvent event, GroceryEmit emit);
    QCoro::Task<> revalidate(GroceryRevalidateChequeDiscountEvent event, GroceryEmit emit);
    // The limits as their live source tells them: a cheque discount that no longer fits new
    // limits is checked again.
    void setLimitSettings(const std::optional<DiscountLimitSettings>& settings, const GroceryEmit& emit);

private:
    QCoro::Task<DiscountLimitDecision> checkChequeDiscount(GroceryState state, GroceryChequeEntity cheque, DiscountType type,
                                                         double value);
    [[nodiscard]] static bool mayGiveDiscount(const GroceryState& state);
    [[nodiscard]] static bool limitBypassed(const GroceryState& state);
    [[nodiscard]] static bool limitEnforced(const GroceryState& state);
    // The limits' decision: a refusal is told and answers false; a cut keeps the allowed `value`
    // and the names for the notice that follows the change.
    bool takeLimitDecision(const GroceryEmit& emit, const DiscountLimitDecision& decision, double& value,
                           std::optional<QStringList>& clampedNames);
    [[nodiscard]] int precision() const;

    TillLookups& _priceBases;  // the products' retail and supply prices
    GroceryShared& _shared;
};

// The quick sale's discounts as a controller of their own (the rules above), over the cheques'
// state. A cheque whose lines change under its cheque discount, and new limits, have the discount
// checked again (GroceryShared::recheckDiscountOf).
class GroceryDiscountsBloc : public GroceryChequesPart {
public:
    GroceryDiscountsBloc(std::shared_ptr<GroceryBloc> cheques, TillLookups& priceBases,
                         TimerSource& timers = TimerSource::instance());

    // Follows the company's discount limits as `live` tells them.
    void follow(GroceryLiveSources& live);

private:
    GroceryDiscounts _discounts;
    Stream<std::optional<DiscountLimitSettings>> _limits;
    std::vector<Subscription> _subscriptions;
};

}  // namespace marvo
