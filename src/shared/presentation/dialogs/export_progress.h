#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QProgressBar;

namespace marvo {

class TaskScope;

// An export under way: its title, a bar with the share done and a cancel button.
class ExportProgress final : public QWidget {
    Q_OBJECT
public:
    ExportProgress(const QString& title, std::function<void()> onCancel, QWidget* parent = nullptr);
    // `share` from 0 to 1.
    void setProgress(double share);
    [[nodiscard]] QProgressBar* bar() const { return _bar; }

private:
    QProgressBar* _bar = nullptr;
    QLabel* _percent = nullptr;
};

// The progress of a page's export as a dialog over the page: shown while the export runs, closed
// once it ends, whichever way. Only its cancel button closes it (Escape does not); that, or the
// dialog going any other way while the export runs, calls `cancel`. The page renders its state
// into it.
class ExportProgressDialog {
public:
    ExportProgressDialog(QWidget* host, TaskScope& tasks, QString title, std::function<void()> cancel);
    void render(bool running, double share);
    // The progress shown while an export runs (none otherwise).
    [[nodiscard]] ExportProgress* shown() const { return _shown; }

private:
    QCoro::Task<> show(double share);

    QWidget* _host;
    TaskScope& _tasks;
    QString _title;
    std::function<void()> _cancel;
    QPointer<ExportProgress> _shown;
    bool _running = false;
};

}  // namespace marvo
