#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_gate.h"

#include <QDialog>

#include "core/async/timer_source.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

namespace marvo {

namespace {
const QString dashboardView = QStringLiteral("dashboard");
const QString waitingView = QStringLiteral("waiting");
}  // namespace

FirstLoadGate::FirstLoadGate(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<InboundSyncBloc> bloc, QWidget* dashboard,
                             std::shared_ptr<DiagnosticExportCubit> exporter, std::function<void()> onReset, QWidget* parent)
    : QWidget(parent), _bloc(std::move(bloc)), _exporter(std::move(exporter)), _onReset(std::move(onReset)),
      _stack(layout::stack({{waitingView, new QWidget}, {dashboardView, dashboard}})) {
    // Until the flag is read the dashboard stays off screen, so it reads its counts only once the
    // first load is known to be done.
    _stack->showPage(waitingView);
    layout::Column{_stack}.spacing(Space::none).attachTo(this);
    _tasks.start(decide(std::move(engine)), QStringLiteral("FirstLoadGate: the first load"));
}

FirstLoadGate::~FirstLoadGate() {
    _tasks.end();
    closeFirstLoad();
}

QCoro::Task<> FirstLoadGate::decide(std::shared_ptr<InboundSyncEngine> engine) {
    auto reading = _tasks.guard(engine->readInitialSyncCompleted());
    if (co_await std::move(reading)) {  // a flag that cannot be read answers "not done"
        showDashboard();
        co_return;
    }
    auto waiting = _tasks.guard(TimerSource::instance().sleepFor(std::chrono::milliseconds(dialogDelayMs), _tasks.token()));
    co_await std::move(waiting);
    auto loading = _tasks.guard(showFirstLoad());
    co_await std::move(loading);
    showDashboard();
}

void FirstLoadGate::endSession() {
    _tasks.end();
    closeFirstLoad();
    showDashboard();
    _bloc.reset();
}

bool FirstLoadGate::showsFirstLoad() const { return _dialogOpen; }

void FirstLoadGate::showDashboard() { _stack->showPage(dashboardView); }

void FirstLoadGate::closeFirstLoad() {
    _dialogOpen = false;
    if (!_firstLoad) return;
    closeDialogOf(_firstLoad, QDialog::Rejected);
    delete _firstLoad.data();
}

QCoro::Task<> FirstLoadGate::showFirstLoad() {
    // The dialog closes with the cashier's start of work after a completed pass; nothing else
    // closes it (but the end of the session, or the hidden reset ending the program).
    _firstLoad = new FirstLoadView(_bloc, _exporter, [this] {
        if (_firstLoad) closeDialogOf(_firstLoad, QDialog::Accepted);
    }, _onReset);
    _dialogOpen = true;
    // Closed by the end of the session or the gate's own end, the dialog leaves the keys alone.
    auto shown = _tasks.guard(showDialogCustom(this, _firstLoad, std::nullopt, false));
    co_await std::move(shown);
    _dialogOpen = false;
}

}  // namespace marvo
