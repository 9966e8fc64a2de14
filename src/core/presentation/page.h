#pragma once

#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/async/stream.h"
#include "core/presentation/cubit.h"

namespace marvo {

namespace detail {
template <typename C>
struct EffectOf {
    using type = NoEffect;
};
template <typename C>
    requires requires { typename C::EffectType; }
struct EffectOf<C> {
    using type = typename C::EffectType;
};

// Counts a page or section render for the check that rendering sends no event.
struct Rendering {
    Rendering();
    ~Rendering();
    Rendering(const Rendering&) = delete;
    Rendering& operator=(const Rendering&) = delete;
};
}  // namespace detail

// What every page shares, whatever its controller: one turn of the event loop renders the state
// (when it changed) and then hands over the effects that arrived, in order.
class PageBase : public QWidget {
public:
    explicit PageBase(QWidget* parent = nullptr);
    ~PageBase() override;

    // How many times the page has rendered (tests and diagnostics).
    [[nodiscard]] int renderCount() const { return _renders; }

protected:
    // Asks for a render; several requests in one turn of the event loop give one render of the
    // state current when it runs.
    void scheduleRender();
    // Asks for the waiting effects to be delivered on the next turn (after any render).
    void scheduleEffects();
    // Renders now (the first state, before any change can arrive).
    void renderNow();
    void showEvent(QShowEvent* event) override;

    virtual void renderCurrent() = 0;
    virtual void startOnce() = 0;
    // Delivers the effects that arrived; the page may be gone after any of them.
    virtual void deliverEffects() = 0;

private:
    void scheduleTurn();

    bool _scheduled = false;
    bool _renderWanted = false;
    bool _effectsWanted = false;
    int _renders = 0;
};

// A screen: a widget bound to its controller (a Cubit or Bloc). The subclass builds its widgets in
// its constructor and then calls start(), which renders the controller's current state and only
// then listens, so no state emitted in between is lost. Changes are rendered once per event-loop
// turn, from the whole state; render() draws and does nothing else (an event sent while rendering
// is a fault the tests catch). One-shot effects (a notice, a dialog, closing the page) arrive in
// onEffect(), each once, after the render of the same turn. The page keeps its controller alive
// and ends its subscriptions when it goes, so the controller never calls into a page that is gone.
//
//     class ShopsPage : public Page<ShopsCubit> {
//     public:
//         explicit ShopsPage(std::shared_ptr<ShopsCubit> cubit) : Page(std::move(cubit)) {
//             ...build widgets...
//             start();
//         }
//     protected:
//         void render(const ShopsState& state) override { ... }
//         void onEffect(const ShopsEffect& effect) override { ... }
//     };
template <typename C>
class Page : public PageBase {
public:
    using Controller = C;
    using State = typename C::StateType;
    using Effect = typename detail::EffectOf<C>::type;

    explicit Page(std::shared_ptr<C> controller, QWidget* parent = nullptr)
        : PageBase(parent), _controller(std::move(controller)) {}
    ~Page() override {
        _subscription.cancel();
        _effects.cancel();
    }

    [[nodiscard]] C& controller() const { return *_controller; }

protected:
    virtual void render(const State& state) = 0;
    // One effect of the controller, delivered once. The page may close itself here.
    virtual void onEffect(const Effect&) {}

    // Renders the current state, then follows the controller. Idempotent; a page that is shown
    // without having called it starts then.
    void start() { startOnce(); }

private:
    void startOnce() final {
        if (_started) return;
        _started = true;
        renderNow();
        _subscription = _controller->stream().listen([this](const State&) { scheduleRender(); });
        if constexpr (!std::is_same_v<Effect, NoEffect>) {
            _effects = _controller->listenEffects([this](const Effect& effect) {
                _pending.push_back(effect);
                scheduleEffects();
            });
        }
    }
    void renderCurrent() final { render(_controller->state()); }
    void deliverEffects() final {
        QPointer<QWidget> self(this);
        while (self && !_pending.empty()) {
            const Effect next = std::move(_pending.front());
            _pending.pop_front();
            onEffect(next);
        }
    }

    std::shared_ptr<C> _controller;
    Subscription _subscription;
    Subscription _effects;
    std::deque<Effect> _pending;
    bool _started = false;
};

// A part of a page that draws one slice of the page's state, and only when that slice changed:
// the page hands every section its slice on each render (`_totals->present(totalsOf(state))`), and
// a section whose slice is the same does nothing.
template <typename Slice>
class Section : public QWidget {
public:
    explicit Section(QWidget* parent = nullptr) : QWidget(parent) {}

    void present(const Slice& slice) {
        if (_shown && *_shown == slice) return;
        _shown = slice;
        ++_renders;
        detail::Rendering rendering;
        render(slice);
    }
    // How many times the section has drawn (tests and diagnostics).
    [[nodiscard]] int renderCount() const { return _renders; }

protected:
    virtual void render(const Slice& slice) = 0;

private:
    std::optional<Slice> _shown;
    int _renders = 0;
};

}  // namespace marvo
