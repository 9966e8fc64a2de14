#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"

#include "core/shared_ui/layout/layout_builder.h"
#include "features/sync_engine/inbound_sync/domain/engine/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

namespace marvo {

namespace {
const QString dashboardView = QStringLiteral("dashboard");
const QString firstLoadView = QStringLiteral("firstLoad");
}  // namespace

FirstLoadGate::FirstLoadGate(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<InboundSyncBloc> bloc, QWidget* dashboard,
                             std::shared_ptr<DiagnosticExportCubit> exporter, std::function<void()> onReset, QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)), _exporter(std::move(exporter)), _onReset(std::move(onReset)), _stack(layout::stack({{dashboardView, dashboard}})) {
    layout::Column{_stack}.spacing(Space::none).attachTo(this);
    _tasks.start(decide(std::move(engine)), QStringLiteral("FirstLoadGate: reading the first-load flag"));
}

FirstLoadGate::~FirstLoadGate() = default;

QCoro::Task<> FirstLoadGate::decide(std::shared_ptr<InboundSyncEngine> engine) {
    auto initialSyncCompleted = engine->readInitialSyncCompleted();
    const bool completed = co_await _tasks.guard(std::move(initialSyncCompleted));
    if (!completed) showFirstLoad();
}

void FirstLoadGate::endSession() {
    _tasks.end();
    if (_firstLoad) {
        _stack->showPage(dashboardView);
        _stack->removePage(firstLoadView);
        _firstLoad = nullptr;
    }
    _bloc.reset();
}

bool FirstLoadGate::showsFirstLoad() const { return _firstLoad && _stack->currentWidget() == _firstLoad; }

void FirstLoadGate::showFirstLoad() {
    // The dashboard comes once the cashier has read that the load is done and starts work.
    _firstLoad = new FirstLoadView(_bloc, _exporter, [this] { _stack->showPage(dashboardView); }, _onReset);
    _stack->addPage(firstLoadView, _firstLoad);
    _stack->showPage(firstLoadView);
}

}  // namespace marvo
