/*
 * Feeds the queue monitor's dialog with state and passes its commands to the engine. A start event
 * subscribes to the engine's summary and graph streams, and whatever arrives there comes back as a
 * refresh event, so loading has one path. That path reads the repository, joins the operations
 * with the engine's last graph and emits a new state. Status, kind and search filters are applied
 * later, when visibleItems() is called on that state. Commands pass a permission check and then
 * run apart from the bloc's lifetime, with their failures logged and sent to the errors stream.
 */
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"

#include <QHash>
#include <QSet>

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "core/utils/ordered_json.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_sync_engine.h"

namespace marvo {

namespace {

// The text of a failure for the dialog's error line.
QString failureText(const std::exception_ptr& failure) {
    // An exception_ptr can't be read directly, so it is thrown again to reach its message. The
    // pointer must not be null; reload() calls this only when a failure is set.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// An absent key, a value that is not a string and a blank string all give nullopt: "sku": 12
// yields nothing, while "sku": " A1 " yields "A1".
std::optional<QString> textOf(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(found->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<ProductConflictServerCard> ProductConflictServerCard::fromErrorData(const std::optional<QString>& data) {
    if (!data || data->isEmpty()) return std::nullopt;
    // With the last argument false, bad JSON gives a discarded value instead of an exception,
    // which the next line tests for.
    const auto parsed = nlohmann::ordered_json::parse(data->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    const auto nested = parsed.find("existing_product");
    // One source is used for all three fields, with no mixing: {"existing_product": {"name":
    // "Tea"}, "sku": "5"} gives a card with a name and no sku. An "existing_product" that is null
    // or a list falls back to the top level.
    const auto& source = nested != parsed.end() && nested->is_object() ? *nested : parsed;
    // An object with none of these keys still gives a card, with three empty fields, not nullopt.
    return ProductConflictServerCard{textOf(source, "name"), textOf(source, "sku"), textOf(source, "barcode")};
}

// hasDependents was set by queueItems() from the graph of the last load, so the answer is as fresh
// as that load.
bool OutboundQueueItem::isCancellable() const {
    return (operation.kind == OutboundOperationKind::orderEdit || operation.kind == OutboundOperationKind::orderDelete) &&
           !hasDependents;
}

// The filters add up: a row must pass every one of them, and the order of items is kept.
std::vector<OutboundQueueItem> OutboundSyncState::visibleItems() const {
    const QString q = query.trimmed().toLower();
    std::vector<OutboundQueueItem> out;
    for (const auto& item : items) {
        const auto& o = item.operation;
        // Tested before the status filter, so a terminal status picked in statuses shows nothing
        // while showTerminal is off. It also hides finished rows at once when the switch goes off,
        // before the reload has dropped them from items.
        if (!showTerminal && isTerminal(o.status)) continue;
        if (!statuses.empty() && !statuses.contains(o.status)) continue;
        if (!kinds.empty() && !kinds.contains(o.kind)) continue;
        // A match in any one of the three texts is enough, ignoring case.
        if (!q.isEmpty() && !item.title.toLower().contains(q) && !o.entityId.toLower().contains(q) &&
            !o.operationId.toLower().contains(q))
            continue;
        out.push_back(item);
    }
    return out;
}

OutboundSyncBloc::OutboundSyncBloc(std::shared_ptr<OutboundSyncEngine> engine, std::shared_ptr<OutboundQueueRepository> queue,
                                   std::function<QString()> companyId, std::function<bool()> mayActOnQueue)
    : Bloc(OutboundSyncState{}),
      _engine(std::move(engine)),
      _queue(std::move(queue)),
      _companyId(std::move(companyId)),
      _mayActOnQueue(std::move(mayActOnQueue)) {
    on<OutboundSyncStarted>([this](OutboundSyncStarted, Emitter<OutboundSyncState> emit) { return onStarted(std::move(emit)); });
    on<OutboundSyncRefreshRequested>(
        [this](OutboundSyncRefreshRequested, Emitter<OutboundSyncState> emit) { return reload(std::move(emit)); });
    on<OutboundSyncFilterChanged>([this](OutboundSyncFilterChanged e, Emitter<OutboundSyncState> emit) {
        return onFilter(std::move(e), std::move(emit));
    });
    // No reload here: the query only matters in visibleItems(), which works on the rows already
    // loaded.
    on<OutboundSyncSearchChanged>([](OutboundSyncSearchChanged e, Emitter<OutboundSyncState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.query = e.query;
        emit(next);
        co_return;
    });
    // The action holds its own engine pointer and operation id instead of `this`, because it may
    // still be running after the bloc is gone. The other two commands follow the same pattern.
    on<OutboundSyncRetryRequested>([this](OutboundSyncRetryRequested e) {
        auto engine = _engine;
        std::function<QCoro::Task<>()> action = [engine, id = e.operationId] { return engine->retry(id); };
        return command(QStringLiteral("retry"), action);
    });
    on<OutboundSyncCancelRequested>([this](OutboundSyncCancelRequested e) {
        auto engine = _engine;
        std::function<QCoro::Task<>()> action = [engine, id = e.operationId] { return engine->cancel(id); };
        return command(QStringLiteral("cancel"), action);
    });
    on<OutboundSyncConflictResolved>([this](OutboundSyncConflictResolved e) {
        auto engine = _engine;
        std::function<QCoro::Task<>()> action = [engine, e] { return engine->resolveProductConflict(e.operationId, e.decision); };
        return command(QStringLiteral("conflict resolution"), action);
    });
}

// The stream listeners capture `this`, so they must be cancelled before the members go. After an
// explicit close() this runs it a second time, so anything added there must bear a repeat.
OutboundSyncBloc::~OutboundSyncBloc() { OutboundSyncBloc::close(); }

// The subscriptions go first, so that no listener adds an event to a bloc that is already closed.
void OutboundSyncBloc::close() {
    _summaries.cancel();
    _graphs.cancel();
    Bloc::close();
}

void OutboundSyncBloc::report(const QString& message) {
    Log::e(QStringLiteral("OutboundSyncBloc: ") + message);
    _errors.add(message);
}

QCoro::Task<> OutboundSyncBloc::onStarted(Emitter<OutboundSyncState> emit) {
    // A repeated start drops the earlier subscriptions before making new ones.
    _summaries.cancel();
    _graphs.cancel();
    // The payload is ignored, since reload() fetches the last summary and graph itself.
    // Subscribing before the first load means a change during that load still leads to a refresh.
    _summaries = _engine->summaries().listen([this](const OutboundQueueSummary&) { add(OutboundSyncRefreshRequested{}); });
    _graphs = _engine->dependencyGraphs().listen(
        [this](const OutboundDependencyGraphSnapshot&) { add(OutboundSyncRefreshRequested{}); });
    auto loading = reload(std::move(emit));
    co_await loading;
}

// An unset field leaves its filter alone, while a set but empty collection clears it to "all".
QCoro::Task<> OutboundSyncBloc::onFilter(OutboundSyncFilterChanged event, Emitter<OutboundSyncState> emit) {
    auto next = emit.state();
    if (event.statuses) next.statuses = *event.statuses;
    if (event.kinds) next.kinds = *event.kinds;
    if (event.showTerminal) next.showTerminal = *event.showTerminal;
    // Must come before the reload: loadOperations() reads showTerminal from the current state to
    // decide what to fetch. The rows already loaded are also filtered without waiting.
    emit(next);
    auto loading = reload(emit);
    co_await loading;
}

QCoro::Task<> OutboundSyncBloc::reload(Emitter<OutboundSyncState> emit) {
    // Taken once, so the row decorations and the emitted graph come from the same snapshot.
    const auto graph = _engine->lastDependencyGraph();
    auto reading = attempt(loadOperations(emit));
    Attempt<std::vector<OutboundOperation>> read = co_await emit.guard(std::move(reading));
    if (read.failure) {
        report(QStringLiteral("loading the queue failed: ") + failureText(read.failure));
        co_return;
    }
    // The state is read after the wait, so a query or filter emitted meanwhile is not overwritten
    // by an older copy.
    auto next = emit.state();
    next.items = queueItems(graph, std::move(*read.value));
    next.summary = _engine->lastSummary();
    next.graph = graph;
    emit(next);
}

// The unresolved operations of the company, and the finished ones too when they are shown.
QCoro::Task<std::vector<OutboundOperation>> OutboundSyncBloc::loadOperations(Emitter<OutboundSyncState> emit) {
    // Asked for at each load, so a change of company shows at the next one.
    const QString company = _companyId();
    auto unresolvedRead = emit.guard(_queue->loadUnresolved(company));
    auto operations = co_await std::move(unresolvedRead);
    if (emit.state().showTerminal) {
        auto terminalRead = emit.guard(_queue->loadTerminal(company));
        auto finished = co_await std::move(terminalRead);
        operations.insert(operations.end(), finished.begin(), finished.end());
    }
    co_return operations;
}

// The rows of the queue dialog: each operation with its title, what holds it and what waits on it.
std::vector<OutboundQueueItem> OutboundSyncBloc::queueItems(const OutboundDependencyGraphSnapshot& graph,
                                                            const std::vector<OutboundOperation>& operations) {
    // The pointers lead into graph.nodes, which outlives this map.
    QHash<QString, const OutboundGraphNode*> nodes;
    // Holds operation ids and entity ids together: a block reason with entityId "p1" marks the row
    // whose entity is "p1" as having dependents.
    QSet<QString> referenced;
    for (const auto& node : graph.nodes) {
        if (node.type == OutboundGraphNodeType::operation) nodes.insert(node.id, &node);
        for (const auto& reason : node.blockReasons) {
            if (!reason.operationId.isEmpty()) referenced.insert(reason.operationId);
            if (!reason.entityId.isEmpty()) referenced.insert(reason.entityId);
        }
    }
    QSet<QString> heldProducts;
    for (const auto& o : operations) {
        if (o.kind != OutboundOperationKind::productImportAccept || !o.isUnresolved()) continue;
        for (const auto& d : o.dependencies)
            if (const auto* e = std::get_if<EntityExistsDependency>(&d); e && e->entityType == OutboundEntityType::product)
                heldProducts.insert(e->entityId);
    }
    std::vector<OutboundQueueItem> items;
    items.reserve(operations.size());
    for (const auto& o : operations) {
        // Gives nullptr for an operation the graph does not hold; the row then has no block
        // reasons and no attention mark.
        const auto* node = nodes.value(OutboundGraphNode::operationNode(o.operationId));
        OutboundQueueItem item;
        item.operation = o;
        item.title = node ? node->label : o.entityId;
        if (node) item.blockReasons = node->blockReasons;
        item.needsAttention = node && node->needsAttention;
        item.hasDependents = referenced.contains(o.operationId) || referenced.contains(o.entityId);
        item.heldByProductImport = o.kind == OutboundOperationKind::productCreate && heldProducts.contains(o.entityId);
        items.push_back(std::move(item));
    }
    return items;
}

QCoro::Task<> OutboundSyncBloc::command(QString what, std::function<QCoro::Task<>()> action) {
    // An empty permission function counts as a refusal. This function is no coroutine itself, so
    // the check is made at the call and not when the task is awaited.
    if (!_mayActOnQueue || !_mayActOnQueue()) {
        report(what + QStringLiteral(" refused: the queue actions need the debug menu's permission"));
        return [](QString) -> QCoro::Task<> { co_return; }(what);
    }
    // Runs without `this`: the dialog may close while the engine works.
    return [](QString name, std::function<QCoro::Task<>()> run, Stream<QString> errors) -> QCoro::Task<> {
        // The lambda captures nothing and takes everything by value, so its data lives in the
        // coroutine frame until the engine is done. A captured value would vanish with the
        // temporary lambda at the first suspension.
        try {
            auto running = run();
            co_await running;
        } catch (const std::exception& e) {
            const QString message = name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
            Log::e(QStringLiteral("OutboundSyncBloc: ") + message);
            errors.add(message);
        }
    }(what, std::move(action), _errors);
}

}  // namespace marvo
