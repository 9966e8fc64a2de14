#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/completer.h"

namespace marvo {

// Keeps printing well-behaved: jobs run strictly one after another in the order of the calls,
// and a request whose key is already queued or running is dropped instead of printing twice.
// Lives as long as the process; everything runs on the event loop, so nothing is locked.
class PrintJobGuard {
public:
    using Job = std::function<QCoro::Task<bool>()>;

    // The job's result; none at once (the job neither run nor queued) when `key` is busy.
    // The key is busy from this call until the job has finished; a failing job's error reaches
    // this caller after the key has been freed and the next job has been let through.
    QCoro::Task<std::optional<bool>> run(QString key, Job job);

private:
    struct State {
        QSet<QString> keys;
        Completer<void> tail = completed();
        static Completer<void> completed() {
            Completer<void> done;
            done.complete();
            return done;
        }
    };
    static QCoro::Task<std::optional<bool>> runOn(std::shared_ptr<State> state, QString key, Job job);

    // Shared with running jobs, so that a guard destroyed with jobs pending leaves them intact.
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace marvo
