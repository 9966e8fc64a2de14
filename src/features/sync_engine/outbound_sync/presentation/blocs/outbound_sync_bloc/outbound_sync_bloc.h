#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_state.h"

namespace marvo {

class OutboundQueueRepository;
class OutboundSyncEngine;

// The queue monitor's controller: the company's queue decorated with the engine's last graph,
// filtered and searched, and the user's retry, cancel and conflict commands passed to the engine.
// The commands act on deliveries, so they need the permission that opens the debug menu.
class OutboundSyncBloc final : public Bloc<OutboundSyncState> {
public:
    OutboundSyncBloc(std::shared_ptr<OutboundSyncEngine> engine, std::shared_ptr<OutboundQueueRepository> queue,
                     std::function<QString()> companyId, std::function<bool()> mayActOnQueue);
    ~OutboundSyncBloc() override;

    void close() override;
    // Failures of loads and commands; the rows stay as they were.
    [[nodiscard]] Stream<QString> errors() const { return _errors; }

private:
    QCoro::Task<> onStarted(Emitter<OutboundSyncState> emit);
    QCoro::Task<> reload(Emitter<OutboundSyncState> emit);
    QCoro::Task<std::vector<OutboundOperation>> loadOperations(Emitter<OutboundSyncState> emit);
    [[nodiscard]] static std::vector<OutboundQueueItem> queueItems(const OutboundDependencyGraphSnapshot& graph,
                                                                   const std::vector<OutboundOperation>& operations);
    QCoro::Task<> onFilter(OutboundSyncFilterChanged event, Emitter<OutboundSyncState> emit);
    QCoro::Task<> command(QString what, std::function<QCoro::Task<>()> action);
    void report(const QString& message);

    std::shared_ptr<OutboundSyncEngine> _engine;
    std::shared_ptr<OutboundQueueRepository> _queue;
    std::function<QString()> _companyId;
    std::function<bool()> _mayActOnQueue;
    Subscription _summaries;
    Subscription _graphs;
    Stream<QString> _errors;
};

}  // namespace marvo
