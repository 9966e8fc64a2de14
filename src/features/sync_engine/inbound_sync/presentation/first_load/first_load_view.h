#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/sync_engine/inbound_sync/presentation/first_load/inbound_sync_bloc.h"

class QLabel;
class QProgressBar;

namespace marvo {

class CustomButton;
class DiagnosticExportCubit;
class PressablePicture;

// What the dashboard shows until the first load of a login is done: a progress bar, the resource
// being loaded (and whether the server is still preparing it), and on failure the reason, the
// attempts made, a retry button and the diagnostic logs' export (when `exporter` is given). Asks for
// the initial pass when it is first shown. A completed load shows that work can start; its button
// runs `onStartWork`. A long press on the download picture runs `onReset`, the hidden reset of
// the local data (it asks about unsent work as a logout does).
class FirstLoadView final : public Page<InboundSyncBloc> {
public:
    explicit FirstLoadView(std::shared_ptr<InboundSyncBloc> bloc, std::shared_ptr<DiagnosticExportCubit> exporter = nullptr,
                           std::function<void()> onStartWork = {}, std::function<void()> onReset = {},
                           QWidget* parent = nullptr);

    [[nodiscard]] QProgressBar* bar() const { return _bar; }
    [[nodiscard]] PressablePicture* picture() const { return _picture; }
    [[nodiscard]] QLabel* percentLabel() const { return _percent; }
    [[nodiscard]] QLabel* stageLabel() const { return _stage; }
    [[nodiscard]] QLabel* awaitingLabel() const { return _awaiting; }
    [[nodiscard]] QLabel* messageLabel() const { return _message; }
    [[nodiscard]] QLabel* failureLabel() const { return _failure; }
    [[nodiscard]] QLabel* attemptsLabel() const { return _attempts; }
    [[nodiscard]] CustomButton* retryButton() const { return _retry; }
    [[nodiscard]] CustomButton* logsButton() const { return _logs; }
    [[nodiscard]] CustomButton* startWorkButton() const { return _startWork; }
    [[nodiscard]] bool showsDone() const { return _done; }

protected:
    void render(const InboundSyncState& state) override;

private:
    QCoro::Task<> downloadLogs();
    void setExporting(bool on);
    void showDone();

    std::shared_ptr<DiagnosticExportCubit> _exporter;
    std::function<void()> _onStartWork;
    std::function<void()> _onReset;
    PressablePicture* _picture;
    QWidget* _progressPanel;
    QWidget* _donePanel;
    QLabel* _title;
    QProgressBar* _bar;
    QLabel* _percent;
    QLabel* _stage;
    QLabel* _awaiting;
    QLabel* _message;
    QLabel* _failure;
    QLabel* _attempts;
    CustomButton* _retry;
    CustomButton* _logs;
    CustomButton* _startWork;
    bool _done = false;       // once the load completed, for good
    bool _exporting = false;  // a log export runs: the button waits
    Subscription _exportStatus;
    TaskScope _tasks;
};

}  // namespace marvo
