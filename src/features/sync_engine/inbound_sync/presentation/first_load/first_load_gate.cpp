#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"

#include <QStackedLayout>

#include "core/async/detached.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

namespace marvo {

namespace {
QCoro::Task<> decide(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<bool> alive, FirstLoadGate* gate,
                     std::function<void()> showFirstLoad) {
    auto read = engine->readInitialSyncCompleted();
    const bool completed = co_await read;
    if (!*alive || completed) co_return;
    (void)gate;
    showFirstLoad();
}
}  // namespace

FirstLoadGate::FirstLoadGate(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<InboundSyncBloc> bloc, QWidget* dashboard,
                             QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)), _stack(new QStackedLayout(this)), _dashboard(dashboard) {
    _stack->addWidget(_dashboard);
    startDetached(decide(std::move(engine), _alive, this, [this] { showFirstLoad(); }),
                  QStringLiteral("FirstLoadGate: reading the first-load flag"));
}

FirstLoadGate::~FirstLoadGate() { *_alive = false; }

bool FirstLoadGate::showsFirstLoad() const { return _firstLoad && _stack->currentWidget() == _firstLoad; }

void FirstLoadGate::showFirstLoad() {
    _firstLoad = new FirstLoadView(_bloc, this);
    _stack->addWidget(_firstLoad);
    _stack->setCurrentWidget(_firstLoad);
    _completed = _bloc->stream().listen([this](const InboundSyncState& state) {
        if (state.progress.isCompleted) _stack->setCurrentWidget(_dashboard);
    });
}

}  // namespace marvo
