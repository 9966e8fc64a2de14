#include "features/quick_sale/presentation/grocery_screen_feed.h"

#include <algorithm>
#include <vector>

namespace marvo {

void GroceryScreenFeed::state(const GroceryState& state, quint64 heldBy) { arrive(Entry{state, heldBy}); }

void GroceryScreenFeed::effect(const GroceryEffect& effect, quint64 heldBy) { arrive(Entry{effect, heldBy}); }

void GroceryScreenFeed::stored(quint64 number) {
    _stored = std::max(_stored, number);
    letThrough();
}

Subscription GroceryScreenFeed::listenEffects(std::function<void(const GroceryEffect&)> onEffect) {
    auto subscription = _effects.listen(onEffect);
    while (!_unheard.empty() && subscription.active()) {
        const GroceryEffect next = std::move(_unheard.front());
        _unheard.pop_front();
        onEffect(next);
    }
    return subscription;
}

void GroceryScreenFeed::arrive(Entry entry) {
    _waiting.push_back(std::move(entry));
    letThrough();
}

void GroceryScreenFeed::letThrough() {
    // A listener that makes the controller change again must not overtake what is still being let
    // through: what it makes waits behind, in order.
    if (_lettingThrough) return;
    _lettingThrough = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{_lettingThrough};
    for (;;) {
        std::vector<Entry> released;
        while (!_waiting.empty() && _waiting.front().heldBy <= _stored) {
            released.push_back(std::move(_waiting.front()));
            _waiting.pop_front();
        }
        if (released.empty()) return;
        // One write may hold several states: only its newest was stored, and only that one is
        // shown (a state between would be one the storage never held). Its effects follow it.
        for (auto it = released.rbegin(); it != released.rend(); ++it) {
            if (auto* state = std::get_if<GroceryState>(&it->item)) {
                _shown = std::move(*state);
                const GroceryState shown = _shown;
                _states.add(shown);
                break;
            }
        }
        for (const auto& entry : released)
            if (const auto* effect = std::get_if<GroceryEffect>(&entry.item)) deliver(*effect);
    }
}

void GroceryScreenFeed::deliver(const GroceryEffect& effect) {
    if (!_effects.hasListeners()) {
        _unheard.push_back(effect);
        return;
    }
    _effects.add(effect);
}

}  // namespace marvo
