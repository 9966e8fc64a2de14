#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QMainWindow;

namespace marvo {

class DiagnosticWindowLifecycle;
class FileLogWorker;

// Puts the diagnostic window-lifecycle observer between the main window and its close: once
// close prevention is on, a close request goes to the observer, which writes the last network
// log records and then lets the window close. Lives as a child of the window.
class WindowLifecycleGuard : public QObject {
    Q_OBJECT
public:
    WindowLifecycleGuard(QMainWindow& window, FileLogWorker* networkFiles);
    ~WindowLifecycleGuard() override;

    // Registers the guard as the window's close listener and holds every close request back.
    void preventClose();
    [[nodiscard]] bool preventsClose() const { return _preventing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseWindow();

    QPointer<QWidget> _window;  // a QWidget: the filter still sees events while the window is torn down
    // Shared with the close in flight, which outlives the guard when the window goes first.
    std::shared_ptr<DiagnosticWindowLifecycle> _lifecycle;
    bool _preventing = false;
    bool _released = false;
};

}  // namespace marvo
