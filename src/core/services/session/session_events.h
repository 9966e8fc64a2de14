#pragma once

#include <QObject>

namespace marvo {

// The session's small broadcast: screens tell each other that the cash shift changed. Each
// session has its own; after dispose() a notice does nothing.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyCashboxHistoryChanged() {
        if (!_disposed) Q_EMIT cashboxHistoryChanged();
    }
    void dispose() { _disposed = true; }

Q_SIGNALS:
    void cashboxHistoryChanged();

private:
    bool _disposed = false;
};

}  // namespace marvo
