#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace marvo {

class FileLogWorker;

// Pushes the last network log records to disk before the window closes or the program exits.
class DiagnosticWindowLifecycle {
public:
    DiagnosticWindowLifecycle(FileLogWorker* fileWorker, std::function<void()> destroyWindow)
        : _fileWorker(fileWorker), _destroyWindow(std::move(destroyWindow)) {}

    // The window's close request: flush once, then destroy the window whatever the flush gave.
    QCoro::Task<> onWindowClose();
    // The application's exit request: flush unless the window is already closing; true lets it exit.
    QCoro::Task<bool> didRequestAppExit();

private:
    FileLogWorker* _fileWorker;
    std::function<void()> _destroyWindow;
    bool _closing = false;
};

}  // namespace marvo
