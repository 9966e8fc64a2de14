/*
 * Sends queued product operations to the remote import in batches and settles the conflicts that
 * come back. plan and sendBatch both start with prepare, which pairs each operation with its local
 * product and separates usable lines from failures; plan then only groups the lines, while
 * sendBatch sends one request per shop and turns the verdicts into outcomes. A refused operation
 * can later pass through getConflictOffer and resolveConflict, which carry the user's decision
 * into a new operation state and, where needed, into local data. These conflict steps depend on
 * _local, which only the longer constructor sets.
 */
#include "features/sync_engine/outbound_sync/data/repositories/product_outbound_repository_impl.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <map>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_outbound_local_data_source.h"
#include "features/sync_engine/outbound_sync/data/mappers/outbound_operation_mappers.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/mappers/product_import_request_mapper.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_dependency_planner.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_response_classifier.h"

namespace marvo {
namespace {

OutboundSendOutcome failedWith(OutboundError e) { return OutboundSendOutcome{OutboundFailed{std::move(e)}, std::nullopt, std::nullopt}; }

OutboundError terminal(const char* code, const QString& message) {
    return OutboundError{OutboundFailureClass::terminal, QString::fromLatin1(code), message, std::nullopt, std::nullopt};
}

// An outcome with neither failure nor requeue stands for success. Conflict and terminal verdicts
// take the same path, so what tells them apart afterwards is the error they carry. The fallback
// errors apply only when the classifier supplied none: a refusal then becomes terminal, a retry
// becomes offline.
OutboundSendOutcome outcomeOf(const ProductLineOutcome& o) {
    switch (o.verdict) {
        case ProductSyncVerdict::synced: return OutboundSendOutcome{};
        case ProductSyncVerdict::conflict:
        case ProductSyncVerdict::terminal:
            return failedWith(o.error.value_or(terminal("unknown_response", QStringLiteral("the import refused this row without a stated reason"))));
        case ProductSyncVerdict::retry:
            return failedWith(o.error.value_or(OutboundError{OutboundFailureClass::offline, QStringLiteral("no_network"),
                                                             QStringLiteral("no network"), std::nullopt, std::nullopt}));
        case ProductSyncVerdict::requeue: {
            OutboundSendOutcome out;
            out.requeue = true;
            return out;
        }
    }
    return OutboundSendOutcome{};
}

}  // namespace

// An object built this way can plan and send. Without a local data source, dependentOperations and
// getConflictOffer return empty results, and resolveConflict throws.
ProductOutboundRepositoryImpl::ProductOutboundRepositoryImpl(ProductDao& products,
                                                             std::shared_ptr<ProductImportRemoteDataSource> remote)
    : _products(products), _remote(std::move(remote)) {}

// The clock is held as a plain pointer, so it must outlive this object.
ProductOutboundRepositoryImpl::ProductOutboundRepositoryImpl(ProductDao& products,
                                                             std::shared_ptr<ProductImportRemoteDataSource> remote,
                                                             std::shared_ptr<ProductOutboundLocalDataSource> local, Clock& clock)
    : _products(products), _local(std::move(local)), _clock(&clock), _remote(std::move(remote)) {}

// Reads the server's product id from the stored refusal: {"existing_product":{"id":"p7"}} gives
// p7, while {"id":"p7"} gives nothing. A missing payload, another shape, or an id that is empty or
// not a string also gives nothing; only text that fails to parse is logged.
std::optional<QString> ProductOutboundRepositoryImpl::conflictingIdOf(const OutboundOperation& operation) {
    if (!operation.lastErrorData || operation.lastErrorData->isEmpty()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(operation.lastErrorData->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        Log::e(QStringLiteral("ProductOutboundRepository: unreadable conflict payload"), error.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject data = doc.object();
    // Only the product the refusal names as the server's own: a top-level id may be anything else.
    const QJsonValue existing = data.value(QStringLiteral("existing_product"));
    if (!existing.isObject()) return std::nullopt;
    const QJsonValue id = existing.toObject().value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty()) return std::nullopt;
    return id.toString();
}

// The product is read first because dependents are looked up by company, and the company is taken
// from the product row. Without a local data source, a product or a company the list is empty.
QCoro::Task<std::vector<OutboundOperation>> ProductOutboundRepositoryImpl::dependentOperations(QString productId) {
    std::vector<OutboundOperation> out;
    if (!_local) co_return out;
    auto reading = _local->get(productId);
    const std::optional<ProductSnapshot> product = co_await reading;
    const QString company = product ? product->product().companyId.value_or(QString()) : QString();
    if (company.isEmpty()) co_return out;
    auto listing = _local->dependents(company, productId);
    for (const auto& r : co_await listing)
        if (auto op = StoredOutboundOperationMapper::toDomain(r)) out.push_back(std::move(*op));
    co_return out;
}

QCoro::Task<std::optional<ProductConflictOffer>> ProductOutboundRepositoryImpl::getConflictOffer(OutboundOperation operation) {
    if (!_local) co_return std::nullopt;
    auto offering = productConflictOffer(*_local, std::move(operation));
    co_return co_await offering;
}

// Needs only the data source, not a repository object; the source is taken by reference and must
// outlive the task. An operation that is not a product conflict gets no offer. If the product is
// gone, an offer still comes back, with name, SKU and barcode left empty.
QCoro::Task<std::optional<ProductConflictOffer>> productConflictOffer(ProductOutboundLocalDataSource& local,
                                                                     OutboundOperation operation) {
    if (!operation.isProductConflict()) co_return std::nullopt;
    auto reading = local.get(operation.entityId);
    const std::optional<ProductSnapshot> product = co_await reading;
    ProductConflictOffer offer{operation.operationId, operation.entityId, std::nullopt, std::nullopt, std::nullopt};
    if (product) {
        offer.name = product->product().name;
        offer.sku = product->product().sku;
        offer.barcode = product->product().barcode;
    }
    co_return offer;
}

// Returns the operation in its new state. If it comes back unchanged, the decision was not carried
// out: the refusal names no server product, it names a different one than the user accepted, or
// other operations still need the local product.
QCoro::Task<OutboundOperation> ProductOutboundRepositoryImpl::resolveConflict(OutboundOperation operation,
                                                                              ProductConflictDecision decision) {
    if (!_local || !_clock) throw std::logic_error("ProductOutboundRepository: product conflicts need the local data source");
    const QDateTime now = _clock->nowUtc();
    // Shared by the two branches that put the operation back in the queue. Attempt count, error,
    // lease and next attempt time are all reset, so nothing left over from the refusal delays or
    // marks the new attempt.
    OutboundOperationChanges requeue;
    requeue.status = OutboundOperationStatus::pending;
    requeue.updatedAtUtc = now;
    requeue.backoffAttempt = 0;
    requeue.clearError = true;
    requeue.clearErrorData = true;
    requeue.clearLease = true;
    requeue.clearNextAttempt = true;
    switch (decision.resolution) {
        case ProductConflictResolution::retryUnchanged: co_return operation.copyWith(requeue);
        case ProductConflictResolution::editedLocally: {
            auto editing = _local->applyUserEdit(operation.entityId, OutboundOperationRecordMapper::toRecord(operation),
                                                 decision.name, decision.sku, decision.barcode);
            const auto result = co_await editing;
            if (!result.duplicateProductId) {
                // The operation has to take over the revision of the edited product, because
                // prepare refuses any mismatch. If the edit leads to revision 5 and the operation
                // stayed at 4, the next attempt would end as revision_mismatch.
                requeue.sourceRevision = result.revision;
                co_return operation.copyWith(requeue);
            }
            Log::w(QStringLiteral("ProductOutboundRepository: the corrected pair of ") + operation.entityId +
                   QStringLiteral(" already belongs to ") + *result.duplicateProductId);
            // The corrected SKU and barcode are already taken locally, so the operation goes to
            // failedPermanent instead of pending. Clearing the error data removes the old refusal,
            // and conflictingIdOf then finds no server product in this operation.
            OutboundOperationChanges taken;
            taken.status = OutboundOperationStatus::failedPermanent;
            taken.lastErrorCode = QStringLiteral("local_duplicate_sku_barcode");
            taken.lastErrorMessage = QStringLiteral("another local product already carries this SKU and barcode");
            taken.updatedAtUtc = now;
            taken.clearErrorData = true;
            taken.clearLease = true;
            taken.clearNextAttempt = true;
            co_return operation.copyWith(taken);
        }
        case ProductConflictResolution::acceptServerProduct: {
            const auto serverId = conflictingIdOf(operation);
            if (!serverId) {
                Log::e(QStringLiteral("ProductOutboundRepository: no server product to accept [operationId=") +
                       operation.operationId + u']');
                co_return operation;
            }
            // The stored refusal may have changed since the user decided. If the user accepted p7
            // and the refusal now names p9, nothing is touched. A decision without an id accepts
            // whatever product the refusal names.
            if (decision.serverProductId && *decision.serverProductId != *serverId) {
                Log::w(QStringLiteral("ProductOutboundRepository: not accepting ") + *decision.serverProductId +
                       QStringLiteral(": the refusal of ") + operation.operationId + QStringLiteral(" now names ") + *serverId);
                co_return operation;
            }
            // The entity id switches from the local product to the server's. The error fields are
            // filled although the status is succeeded; they record that the operation ended
            // through the user's choice and not through a normal import.
            OutboundOperationChanges accepted;
            accepted.status = OutboundOperationStatus::succeeded;
            accepted.entityId = *serverId;
            accepted.updatedAtUtc = now;
            accepted.completedAtUtc = now;
            accepted.lastErrorCode = QStringLiteral("duplicate_accepted_by_user");
            accepted.lastErrorMessage = QStringLiteral("the user accepted the backend product ") + *serverId;
            accepted.clearLease = true;
            accepted.clearNextAttempt = true;
            const OutboundOperation resolved = operation.copyWith(accepted);
            // The original operation still holds the local id, so it supplies the product to
            // replace, while resolved supplies the record to store. Because resolved is returned
            // only after the await, an exception in the data source keeps the caller from seeing a
            // succeeded operation.
            auto accepting = _local->acceptServerProduct(operation.entityId, *serverId, OutboundOperationRecordMapper::toRecord(resolved),
                                                         decision.name, decision.sku, decision.barcode);
            co_await accepting;
            co_return resolved;
        }
        case ProductConflictResolution::deleteLocalProduct: {
            auto listing = dependentOperations(operation.entityId);
            const std::vector<OutboundOperation> dependents = co_await listing;
            // Unsent sales and goods receipts keep the product: deleting it would lose them (or
            // their lines). The user accepts the server's product or corrects this one instead.
            if (!dependents.empty()) {
                Log::w(QStringLiteral("ProductOutboundRepository: refusing to delete ") + operation.entityId + QStringLiteral(" — ") +
                       QString::number(dependents.size()) + QStringLiteral(" unsent operation(s) still need it"));
                co_return operation;
            }
            auto deleting = _local->deleteLocalProduct(operation.entityId, {}, now.toMSecsSinceEpoch());
            co_await deleting;
            // Built only after the deletion has finished: if that throws, the caller gets no
            // cancelled operation for a product that may still exist.
            OutboundOperationChanges cancelled;
            cancelled.status = OutboundOperationStatus::cancelled;
            cancelled.updatedAtUtc = now;
            cancelled.completedAtUtc = now;
            cancelled.clearLease = true;
            cancelled.clearNextAttempt = true;
            co_return operation.copyWith(cancelled);
        }
    }
    co_return operation;
}

namespace {

// Keeps the line used for grouping and classification next to the request item of the same
// operation, so one index reaches both.
struct PreparedLine {
    OutboundProductLine line;
    product_import::ProductImportItemDto request;
};
// Each operation given to prepare ends up in exactly one of the two lists.
struct Preparation {
    std::vector<PreparedLine> lines;
    std::vector<std::pair<OutboundOperation, OutboundError>> failures;
};

// Gives plan and sendBatch the same code and message for a duplicate, matching what
// resolveConflict sets when a corrected pair is already taken.
OutboundError localDuplicate() {
    return terminal("local_duplicate_sku_barcode", QStringLiteral("another local product already carries this SKU and barcode"));
}

// Each operation against its local product: gone, moved on, or not creatable offline is a
// failure; otherwise its request line.
QCoro::Task<Preparation> prepare(ProductDao& products, std::vector<OutboundOperation> operations) {
    Preparation out;
    for (const auto& op : operations) {
        auto reading = products.get(op.entityId);
        std::optional<ProductSnapshot> product;
        try {
            product = co_await reading;
        } catch (...) {
        }
        if (!product) {
            out.failures.emplace_back(op, terminal("dangling_source", QStringLiteral("the product %1 no longer exists locally").arg(op.entityId)));
            continue;
        }
        // The request is built from the product as it is now, so it has to be the revision the
        // operation was queued for. An operation queued at revision 2 is refused once the product
        // stands at 3.
        if (product->product().localRevision != op.sourceRevision) {
            out.failures.emplace_back(
                op, terminal("revision_mismatch", QStringLiteral("the product changed after this operation was queued (row %1, operation %2)")
                                                      .arg(product->product().localRevision)
                                                      .arg(op.sourceRevision)));
            continue;
        }
        // The result holds either an error or an item. The std::get further down relies on the
        // error case having left this iteration.
        auto mapped = ProductImportRequestMapper::toProductImportItem(*product, op.operationId);
        if (auto* error = std::get_if<OutboundError>(&mapped)) {
            out.failures.emplace_back(op, *error);
            continue;
        }
        // normalize takes the barcode before the SKU. Both are optional strings, so swapping them
        // would compile and mix up the identities.
        const auto& row = product->product();
        out.lines.push_back({OutboundProductLine{op, OutboundProductIdentity::normalize(row.barcode, row.sku), row.name},
                             std::get<product_import::ProductImportItemDto>(mapped)});
    }
    co_return out;
}

}  // namespace

// Sends nothing. The refused list joins the failures from prepare with the duplicates the
// scheduler finds. The batches carry bare operations without their prepared lines, since sendBatch
// prepares them again from the products as they are at that time.
QCoro::Task<std::optional<OutboundBatchPlan>> ProductOutboundRepositoryImpl::plan(std::vector<OutboundOperation> operations) {
    auto preparing = prepare(_products, std::move(operations));
    Preparation prepared = co_await preparing;
    OutboundBatchPlan out;
    out.refused = std::move(prepared.failures);
    std::vector<OutboundProductLine> lines;
    for (const auto& p : prepared.lines) lines.push_back(p.line);
    for (const auto& group : OutboundScheduler::planProductBatches(lines)) {
        for (const auto& line : group.duplicates) out.refused.emplace_back(line.operation, localDuplicate());
        for (const auto& batch : group.batches) {
            std::vector<OutboundOperation> ops;
            for (const auto& line : batch) ops.push_back(line.operation);
            out.batches.push_back(std::move(ops));
        }
    }
    co_return out;
}

// The result has one outcome per input operation, in input order. Along the way outcomes are
// collected by operation id, because failures, duplicates and the shops' verdicts arrive in a
// different order.
QCoro::Task<std::vector<OutboundSendOutcome>> ProductOutboundRepositoryImpl::sendBatch(std::vector<OutboundOperation> operations) {
    std::map<QString, OutboundSendOutcome> outcomes;
    // The operations are copied here, not moved, because the closing loop walks them again.
    auto preparing = prepare(_products, operations);
    Preparation preparation = co_await preparing;
    for (const auto& [op, error] : preparation.failures) outcomes[op.operationId] = failedWith(error);
    const std::vector<PreparedLine>& prepared = preparation.lines;

    // Lines of one company and shop that share SKU and barcode: every one of them is refused.
    std::map<QString, std::vector<std::size_t>> byIdentity;
    // Groups indexes into prepared by company, shop, SKU and barcode. The separators keep
    // neighbouring fields from running together: SKU 1 with barcode 23 must not give the same key
    // as SKU 12 with barcode 3.
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const auto& l = prepared[i].line;
        byIdentity[l.operation.companyId + u' ' + l.operation.shopId.value_or(QString()) + u'\n' + l.identity.sku + QChar(0) +
                   l.identity.barcode]
            .push_back(i);
    }
    std::map<QString, std::vector<std::size_t>> byShop;
    for (const auto& [key, indexes] : byIdentity) {
        // No line is let through as the first of its group: three operations sharing one identity
        // give three refusals and nothing to send.
        if (indexes.size() > 1) {
            for (const auto i : indexes)
                outcomes[prepared[i].line.operation.operationId] = failedWith(localDuplicate());
            continue;
        }
    }
    // Walks prepared instead of byIdentity, so the lines of a shop keep the order of the input and
    // not the sort order of the keys. Lines refused as duplicates already have an outcome and are
    // left out.
    for (std::size_t i = 0; i < prepared.size(); ++i)
        if (!outcomes.contains(prepared[i].line.operation.operationId))
            byShop[prepared[i].line.operation.shopId.value_or(QString())].push_back(i);

    // A request holds a single shop id, hence one request per shop. lines and request.products are
    // filled in step, so the same position in both belongs to the same operation.
    for (const auto& [shop, indexes] : byShop) {
        std::vector<OutboundProductLine> lines;
        product_import::ProductImportRequest request;
        request.shopId = shop;
        for (const auto i : indexes) {
            lines.push_back(prepared[i].line);
            request.products.push_back(prepared[i].request);
        }
        std::vector<ProductLineOutcome> verdicts;
        // Without a shop nothing goes over the network. A rejection made up locally runs through
        // the same classifier as a real response, so these lines get their verdicts in the usual
        // form.
        if (shop.isEmpty()) {
            verdicts = OutboundResponseClassifier::classifyProductBatch(
                ProductImportRejected{terminal("local_validation", QStringLiteral("the import has no shop to address"))}, lines);
        } else {
            // The request is moved away here, but lines is kept, because the classifier needs it
            // to match the result to the operations.
            auto sending = _remote->send(std::move(request));
            const ProductImportResult result = co_await sending;
            verdicts = OutboundResponseClassifier::classifyProductBatch(result, lines);
        }
        for (const auto& v : verdicts) outcomes[v.operationId] = outcomeOf(v);
    }

    std::vector<OutboundSendOutcome> out;
    for (const auto& op : operations) {
        const auto found = outcomes.find(op.operationId);
        if (found != outcomes.end()) {
            out.push_back(found->second);
        } else {
            // An operation that received no verdict is put back for another attempt. This keeps
            // the result as long as the input and leaves no operation unanswered.
            OutboundSendOutcome requeue;
            requeue.requeue = true;
            out.push_back(requeue);
        }
    }
    co_return out;
}

}  // namespace marvo
