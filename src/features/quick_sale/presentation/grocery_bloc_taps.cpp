// Product tiles and favourite hot keys: what a tap adds, and the cart-line sheet's answer.
#include "features/quick_sale/domain/grocery_totals.h"
#include "features/quick_sale/presentation/grocery_bloc.h"

namespace marvo {

void GroceryBloc::registerTapHandlers() {
    on<GroceryTapProductEvent>([this](GroceryTapProductEvent e, Emit emit) -> QCoro::Task<> {
        _tapProduct(e, emit);
        co_return;
    });
}

// onTapItem decides and this method carries the answer out: refuse, ask for codes, add a line or
// raise one. Nothing is written to the state here; the last two go on as events of their own.
void GroceryBloc::_tapProduct(const GroceryTapProductEvent& event, const Emit& emit) {
    using namespace grocery_helpers;
    // An empty list from the code sheet adds nothing.
    if (event.markingCodes && event.markingCodes->empty()) return;
    const auto outcome = onTapItem(emit.state(), event.product, allowNegativeBalance(), event.markingCodes);
    if (std::holds_alternative<TapRefused>(outcome)) return _raise(emit, GroceryError::quantityExceeded, event.product);
    if (const auto* asking = std::get_if<TapNeedsCodes>(&outcome)) {
        emit.effect(GroceryTapCodesRequested{event.product, asking->seedCodes});
        return;
    }
    if (const auto* adding = std::get_if<TapAddsLine>(&outcome)) {
        add(GroceryAddProductEvent{adding->line, false, std::nullopt, adding->markingCodes});
        return;
    }
    // The other three answers have returned by now. std::get throws on a kind it does not expect,
    // so a new outcome needs its own branch above.
    const auto& raising = std::get<TapRaisesLine>(outcome);
    add(GroceryUpdateQuantityEvent{raising.chequeId, raising.lineId, raising.quantity, false, 0.0, raising.markingCodes});
}

void GroceryBloc::applyProductSheetResult(const ProductSheetResponse& result, const QString& chequeId, const QString& lineId) {
    // A free price wins over a discount, and just one of the two is sent. The quantity follows as
    // a separate event, queued after the price.
    if (result.freePrice > 0) {
        add(GroceryFreePriceEvent{chequeId, lineId, result.freePrice});
    } else {
        add(GroceryLineDiscountEvent{chequeId, lineId, result.discount, result.discountType});
    }
    add(GroceryUpdateQuantityEvent{chequeId, lineId, result.quantity, result.isSumInput, result.enteredSum, std::nullopt});
}

void GroceryBloc::addFavouriteToCart(const SaleProductEntity& product) {
    // The same stock figure serves both the quantity and the cart line, so the two cannot
    // disagree.
    const double stock = valueOf(product.totalActiveMeasurementValue);
    const double quantity = grocery_helpers::favouriteQuantity(product, stock, allowNegativeBalance());
    const auto line = grocery_stock::toCartLine(product, stock, quantity, state().wholeSaleEnabled);
    add(GroceryAddProductEvent{line, true, std::nullopt, std::nullopt});
}

void GroceryBloc::_favouriteKey(int position, const GroceryState& state) {
    // A negative position turns into a huge unsigned number, so the size checks below refuse it as
    // well.
    const auto at = static_cast<std::size_t>(position);
    // With a category open the keys mean its products, and a key past their end does nothing
    // instead of falling back to the favourites.
    if (state.selectedFavoriteCategory) {
        if (at < state.categoryProducts.size()) addFavouriteToCart(state.categoryProducts[at]);
        return;
    }
    if (at >= state.favorites.size()) return;
    const auto& tile = state.favorites[at];
    if (tile.type == GroceryFavorite::Type::category && tile.category) {
        add(GroceryOpenFavoriteCategoryEvent{*tile.category});
    } else if (tile.product) {
        addFavouriteToCart(*tile.product);
    }
}

}  // namespace marvo
