#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"

namespace marvo {

namespace layout {
class NamedStack;
}
class DiagnosticExportCubit;
class InboundSyncBloc;
class InboundSyncEngine;

// The dashboard, behind the first-load dialog until the first load of this login is done. The
// dashboard comes on screen (and reads its counts) once the engine's first-load flag says the load
// was done, or else once the cashier has closed the dialog, which opens half a second after the
// gate is shown and cannot be closed by a click beside it: it ends with the cashier's start of work
// after a completed pass.
// `exporter` (may be null) exports the diagnostic logs of a failed load; `onReset` is the hidden
// reset of the local data the view's long press asks for.
class FirstLoadGate final : public QWidget {
public:
    FirstLoadGate(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<InboundSyncBloc> bloc, QWidget* dashboard,
                  std::shared_ptr<DiagnosticExportCubit> exporter = nullptr, std::function<void()> onReset = {},
                  QWidget* parent = nullptr);
    ~FirstLoadGate() override;

    static constexpr int dialogDelayMs = 500;

    // Whether the first-load dialog is open.
    [[nodiscard]] bool showsFirstLoad() const;
    // The session ended: the first-load dialog and its controller go, the dashboard stays in place.
    void endSession();

private:
    QCoro::Task<> decide(std::shared_ptr<InboundSyncEngine> engine);
    QCoro::Task<> showFirstLoad();
    void showDashboard();
    void closeFirstLoad();

    std::shared_ptr<InboundSyncBloc> _bloc;
    std::shared_ptr<DiagnosticExportCubit> _exporter;
    std::function<void()> _onReset;
    layout::NamedStack* _stack;
    QPointer<QWidget> _firstLoad;  // the view inside the dialog
    bool _dialogOpen = false;
    TaskScope _tasks;
};

}  // namespace marvo
