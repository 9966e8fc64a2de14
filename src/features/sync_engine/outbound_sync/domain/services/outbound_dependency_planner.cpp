/*
 * Decides which queued operations may go out, in what order and in which batches, and draws their
 * dependencies as a graph. The evaluator checks each dependency against a snapshot of
 * confirmations and operations and collects the reasons for waiting; the graph builder takes that
 * readiness to fill and flag its nodes. The scheduler only filters, sorts and groups by kind and
 * does not check readiness itself. All of it works on the values passed in and neither reads nor
 * writes the queue.
 */
#include "features/sync_engine/outbound_sync/domain/services/outbound_dependency_planner.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace marvo {

namespace {

bool isTransaction(OutboundOperationKind kind) {
    return kind == OutboundOperationKind::orderCreate || kind == OutboundOperationKind::orderEdit ||
           kind == OutboundOperationKind::orderDelete;
}

// An operation that carries a sale: a dependency it misses makes it wait, never fail for good.
bool carriesASale(OutboundOperationKind kind) { return isTransaction(kind) || kind == OutboundOperationKind::eposLogUpload; }

// Together with isTransaction and productCreate this splits the kinds into the three delivery
// lanes. A new kind must be added to one of them, or the scheduler leaves it out of every result.
bool isEntityWork(OutboundOperationKind kind) {
    return kind == OutboundOperationKind::customerCreate || kind == OutboundOperationKind::eposLogUpload ||
           kind == OutboundOperationKind::productImportAccept;
}

}  // namespace

// Readiness may be null, in which case only the attempt count and the online failure time are
// judged. Both limits are inclusive: the 20th attempt, or exactly 1800 seconds (30 minutes) since
// the online failure began, is enough.
bool outboundNeedsAttention(const OutboundOperation& operation, const QDateTime& now, const OutboundReadiness* readiness) {
    if (operation.attemptCount >= 20) return true;
    if (readiness && std::any_of(readiness->reasons.begin(), readiness->reasons.end(), [](const OutboundBlockReason& r) {
            return r.kind == OutboundBlockKind::danglingDependency;
        }))
        return true;
    return operation.onlineFailureSinceUtc && operation.onlineFailureSinceUtc->secsTo(now) >= 1800;
}

// Follows only dependencies on operations; entity dependencies have no outgoing links and can't
// close a cycle. With A depending on B, B on C and C on B, the path is A, B, C when B comes up
// again, so B and C are reported and A is not.
QStringList OutboundDependencyEvaluator::findCycles(const std::vector<OutboundOperation>& operations) {
    enum class Mark { unvisited, onPath, done };
    QHash<QString, const OutboundOperation*> byId;
    QStringList order;
    for (const auto& o : operations) {
        // A repeated operation id keeps its first place in the walk, while the last entry with
        // that id supplies the dependencies. The map holds pointers into the caller's vector,
        // valid only while that stays unchanged.
        if (!byId.contains(o.operationId)) order << o.operationId;
        byId.insert(o.operationId, &o);
    }
    QHash<QString, Mark> marks;
    QStringList path;
    QSet<QString> members;
    // Iterative depth-first walk: chains of thousands of operations must not exhaust the stack.
    struct Frame {
        QString id;
        std::vector<QString> targets;
        std::size_t next = 0;
    };
    const auto enter = [&](const QString& id, std::vector<Frame>& stack) {
        const Mark mark = marks.value(id, Mark::unvisited);
        // A finished id is not walked again, so each id gets one frame at most and shared
        // dependencies don't multiply the work.
        if (mark == Mark::done) return;
        if (mark == Mark::onPath) {
            // The id is still on the current path, so the stretch from its position to the end
            // leads back to it.
            const auto p = path.indexOf(id);
            for (auto i = p; i < path.size(); ++i) members.insert(path[i]);
            return;
        }
        marks.insert(id, Mark::onPath);
        path << id;
        Frame frame{id, {}, 0};
        // A dependency may name an operation that is not in the list; it gets a frame without
        // targets and is finished at once.
        if (const auto* op = byId.value(id)) {
            for (const auto& d : op->dependencies) {
                if (const auto* dep = std::get_if<OperationSucceededDependency>(&d)) frame.targets.push_back(dep->operationId);
            }
        }
        stack.push_back(std::move(frame));
    };
    for (const auto& root : order) {
        std::vector<Frame> stack;
        enter(root, stack);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.targets.size()) {
                // The target is copied because enter may push a frame and reallocate the stack,
                // which leaves `top` dangling. After that call the loop goes round and takes the
                // reference anew.
                const QString target = top.targets[top.next++];
                if (target == top.id) {
                    members.insert(target);
                    continue;
                }
                enter(target, stack);
                continue;
            }
            // Stack and path grow together in enter, so they must shrink together here. The mark
            // is set first because pop_back destroys the frame that holds the id.
            marks.insert(top.id, Mark::done);
            path.removeLast();
            stack.pop_back();
        }
    }
    // The hash set has no stable order; sorting makes the result the same for the same input.
    QStringList out(members.begin(), members.end());
    out.sort();
    return out;
}

// Goes through every dependency instead of stopping at the first unmet one, so the user can be
// shown all the reasons. Met dependencies add nothing, and an operation without dependencies comes
// back with no reasons.
OutboundReadiness OutboundDependencyEvaluator::evaluate(const OutboundOperation& operation,
                                                        const OutboundDependencySnapshot& snapshot) {
    OutboundReadiness readiness;
    for (const auto& d : operation.dependencies) {
        if (const auto* e = std::get_if<EntityExistsDependency>(&d)) {
            const auto found = snapshot.confirmations.find(dependencyKey(d));
            // No entry in the snapshot counts as missing, so a caller that forgets to load a
            // confirmation makes the dependency dangle.
            const auto confirmation = found == snapshot.confirmations.end() ? OutboundEntityConfirmation::missing : found->second;
            if (confirmation == OutboundEntityConfirmation::confirmed) continue;
            // The reason starts out as dangling and is changed only when something can still meet
            // the dependency. For a sale it stays dangling in kind although readiness.dangling is
            // not set, which is how outboundNeedsAttention still notices it.
            OutboundBlockReason reason{d, OutboundBlockKind::danglingDependency, e->entityId, {}};
            if (confirmation == OutboundEntityConfirmation::missing) {
                // Nothing will bring this entity to the server by itself; a sale still waits for it
                // (named, for the user to resolve) instead of being lost.
                if (!carriesASale(operation.kind)) readiness.dangling = true;
            } else {
                reason.kind = e->entityType == OutboundEntityType::product ? OutboundBlockKind::waitingForProduct
                                                                           : OutboundBlockKind::waitingForCustomer;
            }
            readiness.reasons.push_back(std::move(reason));
            continue;
        }
        const auto& named = std::get<OperationSucceededDependency>(d).operationId;
        const auto found = snapshot.operations.find(named);
        if (found != snapshot.operations.end() && found->second.status == OutboundOperationStatus::succeeded) continue;
        OutboundBlockReason reason{d, OutboundBlockKind::danglingDependency, {}, named};
        // An absent or cancelled operation will not succeed any more, so this dangles whatever
        // kind of operation waits. A permanently failed one is only waited for.
        if (found == snapshot.operations.end() || found->second.status == OutboundOperationStatus::cancelled) {
            readiness.dangling = true;
        } else {
            reason.kind = found->second.kind == OutboundOperationKind::eposLogUpload
                              ? OutboundBlockKind::waitingForEposLog
                              : OutboundBlockKind::waitingForPreviousOperation;
        }
        readiness.reasons.push_back(std::move(reason));
    }
    return readiness;
}

std::map<QString, OutboundReadiness> OutboundDependencyEvaluator::evaluateAll(
    const std::vector<OutboundOperation>& operations, const OutboundDependencySnapshot& snapshot) {
    std::map<QString, OutboundReadiness> out;
    for (const auto& o : operations) out[o.operationId] = evaluate(o, snapshot);
    return out;
}

// Oldest first, with the operation id deciding between equal times so that the order doesn't
// depend on how the list was loaded.
std::vector<OutboundOperation> OutboundScheduler::orderEntities(const std::vector<OutboundOperation>& operations) {
    std::vector<OutboundOperation> out;
    for (const auto& o : operations)
        if (isEntityWork(o.kind)) out.push_back(o);
    std::stable_sort(out.begin(), out.end(), [](const OutboundOperation& a, const OutboundOperation& b) {
        if (a.createdAtUtc != b.createdAtUtc) return a.createdAtUtc < b.createdAtUtc;
        return a.operationId < b.operationId;
    });
    return out;
}

// Keeps the operations of one order history together by sorting on the birth of its root. If A's
// history was born at 10:00 and A is edited at 12:00, while B is created at 11:00, the edit of A
// still goes before B.
std::vector<OutboundOperation> OutboundScheduler::orderTransactions(const std::vector<OutboundOperation>& operations,
                                                                   const std::map<QString, QDateTime>& births) {
    struct Keyed {
        qint64 birthMs;
        const OutboundOperation* op;
    };
    std::vector<Keyed> keyed;
    for (const auto& o : operations) {
        if (!isTransaction(o.kind)) continue;
        // Without a root, or with a root whose birth is not in the map, the operation's own
        // creation time stands in.
        QDateTime birth = o.createdAtUtc;
        if (o.historyRootId) {
            const auto found = births.find(*o.historyRootId);
            if (found != births.end()) birth = found->second;
        }
        keyed.push_back({birth.toMSecsSinceEpoch(), &o});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const qint64 ac = a.op->createdAtUtc.toMSecsSinceEpoch();
        const qint64 bc = b.op->createdAtUtc.toMSecsSinceEpoch();
        // Within one birth time the sequence decides, then the creation time, then the id.
        // Comparing the sequence before the time keeps an edit behind its creation even if the
        // device clock was set back, provided the sequences rise.
        return std::tie(a.birthMs, a.op->sequence, ac, a.op->operationId) <
               std::tie(b.birthMs, b.op->sequence, bc, b.op->operationId);
    });
    std::vector<OutboundOperation> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(*k.op);
    return out;
}

std::vector<std::vector<OutboundOperation>> OutboundScheduler::productBatches(const std::vector<OutboundOperation>& operations) {
    std::vector<std::vector<OutboundOperation>> batches;
    for (const auto& o : operations) {
        if (o.kind != OutboundOperationKind::productCreate) continue;
        // The size is tested before adding, so a new batch is opened only when there is an
        // operation to put in it and no batch is empty.
        if (batches.empty() || batches.back().size() == productBatchSize) batches.emplace_back();
        batches.back().push_back(o);
    }
    return batches;
}

// Groups lines by company and shop, sets aside lines with the same SKU and barcode, and cuts the
// rest into batches. Duplicates are judged over the whole group before cutting, so two equal lines
// can't slip into different batches; equal lines of different shops don't collide.
std::vector<OutboundScheduler::ProductBatchPlan> OutboundScheduler::planProductBatches(
    const std::vector<OutboundProductLine>& lines) {
    std::vector<ProductBatchPlan> plans;
    std::vector<std::vector<OutboundProductLine>> groups;
    QHash<QString, std::size_t> groupOf;
    for (const auto& line : lines) {
        if (line.operation.kind != OutboundOperationKind::productCreate) continue;
        const QString key = line.operation.companyId + u' ' + line.operation.shopId.value_or(QString());
        auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            // The stored index serves both plans and groups, so the two must grow together. The
            // iterator is taken from insert because the earlier one is the end iterator.
            found = groupOf.insert(key, plans.size());
            plans.push_back(ProductBatchPlan{key, {}, {}});
            groups.emplace_back();
        }
        groups[*found].push_back(line);
    }
    for (std::size_t g = 0; g < plans.size(); ++g) {
        auto& group = groups[g];
        // Sorting first makes the batches and the order of the duplicates independent of the input
        // order.
        std::stable_sort(group.begin(), group.end(), [](const OutboundProductLine& a, const OutboundProductLine& b) {
            return std::tie(a.operation.createdAtUtc, a.operation.operationId) <
                   std::tie(b.operation.createdAtUtc, b.operation.operationId);
        });
        QHash<QString, std::size_t> firstWith;
        QSet<QString> duplicate;  // operation ids
        for (std::size_t i = 0; i < group.size(); ++i) {
            // The null character marks where the SKU ends. Without it, SKU "a1" with barcode "2"
            // and SKU "a" with barcode "12" would give the same key.
            const QString identity = group[i].identity.sku + QChar(0) + group[i].identity.barcode;
            const auto first = firstWith.constFind(identity);
            if (first == firstWith.cend()) {
                firstWith.insert(identity, i);
                continue;
            }
            for (const std::size_t j : {*first, i}) {
                if (duplicate.contains(group[j].operation.operationId)) continue;
                duplicate.insert(group[j].operation.operationId);
                plans[g].duplicates.push_back(group[j]);
            }
        }
        for (const auto& line : group) {
            if (duplicate.contains(line.operation.operationId)) continue;
            if (plans[g].batches.empty() || plans[g].batches.back().size() == productBatchSize) plans[g].batches.emplace_back();
            plans[g].batches.back().push_back(line);
        }
    }
    return plans;
}

OutboundDependencyGraphSnapshot OutboundGraphBuilder::build(const std::map<QString, OutboundEntityConfirmation>&,
                                                            const QDateTime& now,
                                                            const std::vector<OutboundOperation>& operations,
                                                            const std::map<QString, OutboundReadiness>& readiness) {
    OutboundDependencyGraphSnapshot snapshot;
    snapshot.generatedAt = now;
    QHash<QString, std::size_t> index;
    // Keeps one node per id. Without replace an existing node stays as it is, so a bare dependency
    // target can't wipe an operation's attention flag and block reasons.
    const auto put = [&](OutboundGraphNode node, bool replace) {
        const auto found = index.constFind(node.id);
        if (found != index.cend()) {
            if (replace) snapshot.nodes[*found] = std::move(node);
            return;
        }
        index.insert(node.id, snapshot.nodes.size());
        snapshot.nodes.push_back(std::move(node));
    };
    // Every operation gets its full node before the edges are drawn. A dependency on an operation
    // outside the list then adds a plain node, labelled with the operation id as no entity id is
    // known.
    for (const auto& o : operations) {
        const auto r = readiness.find(o.operationId);
        const OutboundReadiness* own = r == readiness.end() ? nullptr : &r->second;
        OutboundGraphNode node{OutboundGraphNode::operationNode(o.operationId), OutboundGraphNodeType::operation, o.entityId,
                               outboundNeedsAttention(o, now, own), {}};
        if (own) node.blockReasons = own->reasons;
        put(std::move(node), true);
    }
    for (const auto& o : operations) {
        const QString from = OutboundGraphNode::operationNode(o.operationId);
        for (const auto& d : o.dependencies) {
            OutboundGraphNode target;
            if (const auto* dep = std::get_if<OperationSucceededDependency>(&d)) {
                target = {OutboundGraphNode::operationNode(dep->operationId), OutboundGraphNodeType::operation,
                          dep->operationId, false, {}};
            } else {
                const auto& e = std::get<EntityExistsDependency>(d);
                target = {dependencyKey(d),
                          e.entityType == OutboundEntityType::product ? OutboundGraphNodeType::product
                                                                      : OutboundGraphNodeType::customer,
                          e.entityId, false, {}};
            }
            // The id is copied before the node is moved away, since the edge still needs it. Edges
            // run from the waiting operation to what it depends on.
            const QString to = target.id;
            put(std::move(target), false);
            snapshot.edges.push_back({from, to});
        }
    }
    return snapshot;
}

}  // namespace marvo
