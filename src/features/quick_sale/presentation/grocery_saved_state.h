#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/cubit.h"
#include "core/presentation/hydrated_storage.h"
#include "core/utils/ordered_json.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

// The key the quick sale's state is saved under.
inline constexpr auto kGroceryStateKey = "GrocceryBloc";

// The stored form of the state: the open cheques and the few choices that outlive a restart.
// Selection, search results, payment types and error marks are not kept; "wholeSaleEnabled" is
// the wholesale setting at the time of writing.
[[nodiscard]] nlohmann::ordered_json groceryStateToJson(const GroceryState& state, bool wholesale);

// The stored form with an empty list of cheques, its first key.
[[nodiscard]] nlohmann::ordered_json groceryStateWithoutCheques(const GroceryState& state, bool wholesale);

// `seeds` (the page's values) with what `json` keeps: each cheque read on its own, so one
// unreadable cheque is dropped and logged and the others come back. Cheque 0 and line 0 are
// selected, `wholeSaleEnabled` is `wholesale`. A value that is not an object restores nothing.
[[nodiscard]] std::optional<GroceryState> groceryStateFromJson(const nlohmann::ordered_json& json, GroceryState seeds,
                                                               bool wholesale);

// The quick sale's saved state over a HydratedStorage: restores as above and writes only when the
// stored form changed (a selection, a search or a flag does not touch the storage).
class GrocerySavedState final : public SavedState<GroceryState> {
public:
    GrocerySavedState(HydratedStorage& storage, GroceryState seeds, std::function<bool()> wholesale)
        : _storage(storage), _seeds(std::move(seeds)), _wholesale(std::move(wholesale)) {}

    [[nodiscard]] std::optional<GroceryState> restore() override;
    void save(const GroceryState& state) override;
    // How many times the storage was written (the first save included).
    [[nodiscard]] int writes() const { return _writes; }

private:
    HydratedStorage& _storage;
    GroceryState _seeds;
    std::function<bool()> _wholesale;
    // The text of the last stored form without its cheques.
    std::optional<std::string> _lastRest;
    // The cheques of the last stored form with their texts: an unchanged cheque is not encoded again.
    std::vector<std::pair<GroceryChequeEntity, std::string>> _cheques;
    int _writes = 0;
};

}  // namespace marvo
