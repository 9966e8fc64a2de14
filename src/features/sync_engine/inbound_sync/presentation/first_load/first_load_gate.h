#pragma once

#include <QWidget>

#include <memory>

#include "core/async/stream.h"

class QStackedLayout;

namespace marvo {

class InboundSyncBloc;
class InboundSyncEngine;

// The dashboard, with the first-load view in its place until the first load of this login is
// done (the engine's first-load flag, or an initial pass that finishes it while shown).
class FirstLoadGate final : public QWidget {
public:
    FirstLoadGate(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<InboundSyncBloc> bloc, QWidget* dashboard,
                  QWidget* parent = nullptr);
    ~FirstLoadGate() override;

    [[nodiscard]] bool showsFirstLoad() const;

private:
    void showFirstLoad();

    std::shared_ptr<InboundSyncBloc> _bloc;
    QStackedLayout* _stack;
    QWidget* _dashboard;
    QWidget* _firstLoad = nullptr;
    Subscription _completed;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace marvo
