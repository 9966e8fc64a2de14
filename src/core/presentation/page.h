#pragma once

#include <QWidget>

#include <memory>
#include <utility>

#include "core/async/stream.h"

namespace marvo {

// What every page shares, whatever its controller: one render per event-loop turn.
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
    // Renders now (the first state, before any change can arrive).
    void renderNow();
    void showEvent(QShowEvent* event) override;

    virtual void renderCurrent() = 0;
    virtual void startOnce() = 0;

private:
    bool _scheduled = false;
    int _renders = 0;
};

// A screen: a widget bound to its controller (a Cubit or Bloc). The subclass builds its widgets in
// its constructor and then calls start(), which renders the controller's current state and only
// then listens, so no state emitted in between is lost. Changes are rendered once per event-loop
// turn, from the whole state. The page keeps its controller alive and ends its subscription when
// it goes, so the controller never calls into a page that is gone.
//
//     class ShopsPage : public Page<ShopsCubit> {
//     public:
//         explicit ShopsPage(std::shared_ptr<ShopsCubit> cubit) : Page(std::move(cubit)) {
//             ...build widgets...
//             start();
//         }
//     protected:
//         void render(const ShopsState& state) override { ... }
//     };
template <typename C>
class Page : public PageBase {
public:
    using Controller = C;
    using State = typename C::StateType;

    explicit Page(std::shared_ptr<C> controller, QWidget* parent = nullptr)
        : PageBase(parent), _controller(std::move(controller)) {}
    ~Page() override { _subscription.cancel(); }

    [[nodiscard]] C& controller() const { return *_controller; }

protected:
    virtual void render(const State& state) = 0;

    // Renders the current state, then follows the controller. Idempotent; a page that is shown
    // without having called it starts then.
    void start() { startOnce(); }

private:
    void startOnce() final {
        if (_started) return;
        _started = true;
        renderNow();
        _subscription = _controller->stream().listen([this](const State&) { scheduleRender(); });
    }
    void renderCurrent() final { render(_controller->state()); }

    std::shared_ptr<C> _controller;
    Subscription _subscription;
    bool _started = false;
};

}  // namespace marvo
