/*
 * Looks things up in the state without changing it, answering null, no value or false when nothing
 * matches.
 */
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

const GroceryChequeEntity* GroceryState::activeCheque() const {
    if (activeChequeIndex < 0 || activeChequeIndex >= static_cast<int>(cheques.size())) return nullptr;
    // The pointer goes into `cheques`, so a later change to that vector can leave it dangling.
    return &cheques[static_cast<std::size_t>(activeChequeIndex)];
}

std::optional<std::size_t> GroceryState::chequeIndexOf(const QString& chequeId) const {
    for (std::size_t i = 0; i < cheques.size(); ++i)
        if (cheques[i].chequeId == chequeId) return i;
    return std::nullopt;
}

bool GroceryState::isActive(const QString& permission) const {
    const auto found = permissions.find(permission);
    return found != permissions.end() && found->second.isActive;
}

}  // namespace marvo
