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
//
// The writes are numbered: each changed form is the next number, and `wanted()` is the number of
// the form of the state saved last. One write is under way at a time; forms that change meanwhile
// wait, and only the newest of them is written next, so a run of scans costs one write per turn of
// the disk instead of one each. `onStored` hears the number of every write that has ended (a
// failed one is logged and counts as ended: the screens may not wait for it for ever).
class GrocerySavedState final : public SavedState<GroceryState> {
public:
    GrocerySavedState(HydratedStorage& storage, GroceryState seeds, std::function<bool()> wholesale);
    // A form still waiting is written at once, after the one under way.
    ~GrocerySavedState() override;

    [[nodiscard]] std::optional<GroceryState> restore() override;
    void save(const GroceryState& state) override;
    // Writes the form still waiting now, beside the one under way: for a controller that stops,
    // so that its last form is in the storage's queue before anything asked after it.
    void flush();
    // How many times the storage was written (the first save included).
    [[nodiscard]] int writes() const;
    // The number of the form that holds the state saved last (0: none changed yet).
    [[nodiscard]] quint64 wanted() const;
    void setOnStored(std::function<void(quint64 stored)> onStored);

private:
    struct Writer;

    GroceryState _seeds;
    std::function<bool()> _wholesale;
    // The text of the last stored form without its cheques.
    std::optional<std::string> _lastRest;
    // The cheques of the last stored form with their texts: an unchanged cheque is not encoded again.
    std::vector<std::pair<GroceryChequeEntity, std::string>> _cheques;
    // Outlives the controller while a write is under way.
    std::shared_ptr<Writer> _writer;
};

}  // namespace marvo
