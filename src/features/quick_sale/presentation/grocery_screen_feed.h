#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <variant>

#include "core/async/stream.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

// What the quick sale's screens see of its controller: its states and effects, in the order the
// controller made them, once the stored form that holds them has been written. The cashier sees a
// scan once it would survive the program being killed, as the classic sale shows a line once its
// order row holds it; a kill can take back nothing that was shown, and brings back nothing newer
// than what was shown but the write under way. Each state and effect arrives with the number of
// the write that holds it (GrocerySavedState::wanted); `stored` lets through everything that write
// holds: its newest state, then its effects in order. Number 0 is held by nothing: it passes at once.
class GroceryScreenFeed {
public:
    explicit GroceryScreenFeed(GroceryState shown) : _shown(std::move(shown)) {}

    void state(const GroceryState& state, quint64 heldBy);
    void effect(const GroceryEffect& effect, quint64 heldBy);
    // The write `number` has ended.
    void stored(quint64 number);

    // The last state let through.
    [[nodiscard]] const GroceryState& shown() const { return _shown; }
    [[nodiscard]] Stream<GroceryState> stream() const { return _states; }
    // Effects as the controller's own: one let through while nobody listens waits for the first
    // listener.
    [[nodiscard]] Subscription listenEffects(std::function<void(const GroceryEffect&)> onEffect);
    // States and effects still waiting for their write.
    [[nodiscard]] int waiting() const { return static_cast<int>(_waiting.size()); }

private:
    struct Entry {
        std::variant<GroceryState, GroceryEffect> item;
        quint64 heldBy = 0;
    };
    void arrive(Entry entry);
    void letThrough();
    void deliver(const GroceryEffect& effect);

    GroceryState _shown;
    Stream<GroceryState> _states;
    Stream<GroceryEffect> _effects;
    std::deque<GroceryEffect> _unheard;
    std::deque<Entry> _waiting;
    quint64 _stored = 0;
    bool _lettingThrough = false;
};

}  // namespace marvo
