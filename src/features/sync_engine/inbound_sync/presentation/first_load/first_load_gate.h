#pragma once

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

// The dashboard, with the first-load view in its place until the first load of this login is
// done (the engine's first-load flag, or an initial pass that finishes it while shown and the
// cashier's start of work). `exporter` (may be null) exports the diagnostic logs of a failed load;
// `onReset` is the hidden reset of the local data the view's long press asks for.
class FirstLoadGate final : public QWidget {
public:
    FirstLoadGate(std::shared_ptr<InboundSyncEngine> engine, std::shared_ptr<InboundSyncBloc> bloc, QWidget* dashboard,
                  std::shared_ptr<DiagnosticExportCubit> exporter = nullptr, std::function<void()> onReset = {},
                  QWidget* parent = nullptr);
    ~FirstLoadGate() override;

    [[nodiscard]] bool showsFirstLoad() const;
    // The session ended: the first-load view and its controller go, the dashboard stays in place.
    void endSession();

private:
    QCoro::Task<> decide(std::shared_ptr<InboundSyncEngine> engine);
    void showFirstLoad();

    std::shared_ptr<InboundSyncBloc> _bloc;
    std::shared_ptr<DiagnosticExportCubit> _exporter;
    std::function<void()> _onReset;
    layout::NamedStack* _stack;
    QWidget* _firstLoad = nullptr;
    TaskScope _tasks;
};

}  // namespace marvo
