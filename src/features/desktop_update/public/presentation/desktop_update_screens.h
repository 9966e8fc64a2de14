#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"

class QCheckBox;
class QLabel;
class QProgressBar;

namespace marvo {

class AppLoadingIndicator;
class CustomButton;
class DesktopUpdateCubit;
struct DesktopUpdateState;

// Makes the update controller available to every view below it (found with `of`). The forced-
// update listener runs with it: while the first check's forced release holds, the program shows
// the forced-update dialog over its window.
class DesktopUpdaterHost : public QWidget {
    Q_OBJECT
public:
    DesktopUpdaterHost(std::shared_ptr<DesktopUpdateCubit> cubit, QWidget* child, QWidget* parent = nullptr);
    [[nodiscard]] const std::shared_ptr<DesktopUpdateCubit>& cubit() const { return _cubit; }
    [[nodiscard]] QWidget* child() const { return _child; }
    // The controller above `widget` (also from a dialog of the window), or none.
    [[nodiscard]] static DesktopUpdateCubit* of(const QWidget* widget);

private:
    std::shared_ptr<DesktopUpdateCubit> _cubit;
    QWidget* _child;
};

// Without a controller the view unchanged; with one, the view under a host that provides it.
[[nodiscard]] QWidget* withDesktopUpdater(std::shared_ptr<DesktopUpdateCubit> cubit, QWidget* view);

// Pushes the forced-update dialog once the controller says the first check's forced release
// holds, and removes it as soon as that no longer holds. Synchronises after the current turn of
// the event loop, so two changes in one turn push one dialog.
class DesktopForceUpdateListener : public QObject {
    Q_OBJECT
public:
    DesktopForceUpdateListener(DesktopUpdateCubit& cubit, QWidget* over);
    ~DesktopForceUpdateListener() override;
    [[nodiscard]] QDialog* dialog() const { return _dialog; }

private:
    void schedule();
    void synchronise();

    DesktopUpdateCubit& _cubit;
    QPointer<QWidget> _over;
    QPointer<QDialog> _dialog;
    bool _scheduled = false;
    Subscription _states;
};

// Blocks the program until the forced release is installed: progress while it downloads, the
// error with a retry, the restart once it is ready. Escape and a close request do nothing.
class DesktopForceUpdateDialog : public QDialog {
    Q_OBJECT
public:
    DesktopForceUpdateDialog(DesktopUpdateCubit& cubit, QWidget* parent = nullptr);
    void reject() override {}

private:
    void render(const DesktopUpdateState& state);

    DesktopUpdateCubit& _cubit;
    QLabel* _error;
    QLabel* _version;
    QProgressBar* _progress;
    CustomButton* _button;
    Subscription _states;
};

// Below the start-up error: the update that can mend a broken release.
class DesktopUpdateRecoveryPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesktopUpdateRecoveryPanel(DesktopUpdateCubit& cubit, QWidget* parent = nullptr);

private:
    void render(const DesktopUpdateState& state);

    DesktopUpdateCubit& _cubit;
    QLabel* _version;
    AppLoadingIndicator* _busy;
    QLabel* _error;
    CustomButton* _button;
    Subscription _states;
};

// The debug menu's switch between the pilot and the internal update track. It shows nothing
// without a controller, and nothing to a user without the debug permission.
class DesktopUpdateTrackSwitch : public QWidget {
    Q_OBJECT
public:
    DesktopUpdateTrackSwitch(DesktopUpdateCubit* cubit, bool debugPermitted, QWidget* parent = nullptr);
    [[nodiscard]] QCheckBox* toggle() const { return _toggle; }

private:
    void render(const DesktopUpdateState& state);
    void onToggled(bool wanted);
    QCoro::Task<> switchTrack(bool wanted);

    DesktopUpdateCubit* _cubit;
    QLabel* _subtitle = nullptr;
    QCheckBox* _toggle = nullptr;
    Subscription _states;
    TaskScope _tasks;
};

}  // namespace marvo
