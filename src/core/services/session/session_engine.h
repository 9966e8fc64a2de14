#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace marvo {

// A synchronisation engine of the session as the session controller sees it: started after the
// begin without being awaited, disposed when the session scope goes.
class SessionEngine {
public:
    virtual ~SessionEngine() = default;
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

// The inbound engine and the outbound side (status reader, legacy-queue migration, outbound
// engine) are distinct seams of the session scope.
class InboundSyncStarter : public SessionEngine {};
class OutboundSyncStarter : public SessionEngine {};

// Stands in for an engine this program does not have yet: does nothing and says so once per run.
template <typename Seam>
class EngineStandIn final : public Seam {
public:
    explicit EngineStandIn(QString what) : _what(std::move(what)) {}
    QCoro::Task<> start() override;
    QCoro::Task<> dispose() override { co_return; }

private:
    QString _what;
};

void logStandInOnce(const QString& what);

template <typename Seam>
QCoro::Task<> EngineStandIn<Seam>::start() {
    logStandInOnce(_what);
    co_return;
}

}  // namespace marvo
