/*
 * Cancellation is a flag plus a stream in one shared state. An explicit cancel, a parent's
 * cancellation and an expired deadline all end in cancelState, which acts only the first time.
 */
#include "core/async/cancellation.h"

#include "core/async/timer_source.h"

namespace marvo {

CancellationToken::State::~State() = default;

Subscription CancellationToken::onCancel(std::function<void()> onCancel) const {
    if (!_state) return {};
    if (_state->cancelled) {
        onCancel();
        return {};
    }
    return _state->cancellation.listen([fn = std::move(onCancel)](const bool&) { fn(); });
}

CancellationSource::CancellationSource() : _state(std::make_shared<CancellationToken::State>()) {}

CancellationSource::CancellationSource(const CancellationToken& parent) : CancellationSource() {
    // Held weakly so that a long-lived parent does not keep finished children alive. If the parent
    // is already cancelled, the callback runs at once and the child starts out cancelled.
    std::weak_ptr<CancellationToken::State> weak = _state;
    _state->parentLink = parent.onCancel([weak] {
        if (auto state = weak.lock()) CancellationSource::cancelState(state);
    });
}

void CancellationSource::cancel() const { cancelState(_state); }

void CancellationSource::cancelState(const std::shared_ptr<CancellationToken::State>& state) {
    if (state->cancelled) return;
    // Set before the callbacks run, so a callback that cancels again returns early.
    state->cancelled = true;
    // A callback may destroy the source that owns the referenced pointer.
    auto keepAlive = state;
    state->deadline.reset();
    state->cancellation.add(true);
}

void CancellationSource::cancelAfter(std::chrono::milliseconds delay, TimerSource& timers) const {
    if (_state->cancelled) return;
    std::weak_ptr<CancellationToken::State> weak = _state;
    _state->deadline = timers.singleShot(delay, [weak] {
        if (auto state = weak.lock()) CancellationSource::cancelState(state);
    });
}

}  // namespace marvo
