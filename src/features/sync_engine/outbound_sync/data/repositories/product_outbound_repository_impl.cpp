#include "features/sync_engine/outbound_sync/data/repositories/product_outbound_repository_impl.h"

#include <map>

#include "core/database_sqlite/daos/product_dao.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_import_remote_data_source.h"
#include "features/sync_engine/outbound_sync/data/mappers/product_import_request_mapper.h"
#include "features/sync_engine/outbound_sync/domain/services/outbound_response_classifier.h"

namespace marvo {
namespace {

OutboundSendOutcome failedWith(OutboundError e) { return OutboundSendOutcome{OutboundFailed{std::move(e)}, std::nullopt, std::nullopt}; }

OutboundError terminal(const char* code, const QString& message) {
    return OutboundError{OutboundFailureClass::terminal, QString::fromLatin1(code), message, std::nullopt, std::nullopt};
}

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

ProductOutboundRepositoryImpl::ProductOutboundRepositoryImpl(ProductDao& products,
                                                             std::shared_ptr<ProductImportRemoteDataSource> remote)
    : _products(products), _remote(std::move(remote)) {}

QCoro::Task<std::vector<OutboundSendOutcome>> ProductOutboundRepositoryImpl::sendBatch(std::vector<OutboundOperation> operations) {
    std::map<QString, OutboundSendOutcome> outcomes;
    struct Prepared {
        OutboundProductLine line;
        product_import::ProductImportItemDto request;
    };
    std::vector<Prepared> prepared;
    for (const auto& op : operations) {
        auto reading = _products.get(op.entityId);
        std::optional<ProductSnapshot> product;
        try {
            product = co_await reading;
        } catch (...) {
        }
        if (!product) {
            outcomes[op.operationId] = failedWith(terminal("dangling_source", QStringLiteral("the product %1 no longer exists locally").arg(op.entityId)));
            continue;
        }
        if (product->product().localRevision != op.sourceRevision) {
            outcomes[op.operationId] = failedWith(
                terminal("revision_mismatch", QStringLiteral("the product changed after this operation was queued (row %1, operation %2)")
                                                  .arg(product->product().localRevision)
                                                  .arg(op.sourceRevision)));
            continue;
        }
        auto mapped = ProductImportRequestMapper::toProductImportItem(*product, op.operationId);
        if (auto* error = std::get_if<OutboundError>(&mapped)) {
            outcomes[op.operationId] = failedWith(*error);
            continue;
        }
        const auto& row = product->product();
        prepared.push_back({OutboundProductLine{op, OutboundProductIdentity::normalize(row.barcode, row.sku), row.name},
                            std::get<product_import::ProductImportItemDto>(mapped)});
    }

    // Lines of one company and shop that share SKU and barcode: every one of them is refused.
    std::map<QString, std::vector<std::size_t>> byIdentity;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const auto& l = prepared[i].line;
        byIdentity[l.operation.companyId + u' ' + l.operation.shopId.value_or(QString()) + u'\n' + l.identity.sku + QChar(0) +
                   l.identity.barcode]
            .push_back(i);
    }
    std::map<QString, std::vector<std::size_t>> byShop;
    for (const auto& [key, indexes] : byIdentity) {
        if (indexes.size() > 1) {
            for (const auto i : indexes)
                outcomes[prepared[i].line.operation.operationId] =
                    failedWith(terminal("local_duplicate_sku_barcode", QStringLiteral("another local product already carries this SKU and barcode")));
            continue;
        }
    }
    for (std::size_t i = 0; i < prepared.size(); ++i)
        if (!outcomes.contains(prepared[i].line.operation.operationId))
            byShop[prepared[i].line.operation.shopId.value_or(QString())].push_back(i);

    for (const auto& [shop, indexes] : byShop) {
        std::vector<OutboundProductLine> lines;
        product_import::ProductImportRequest request;
        request.shopId = shop;
        for (const auto i : indexes) {
            lines.push_back(prepared[i].line);
            request.products.push_back(prepared[i].request);
        }
        std::vector<ProductLineOutcome> verdicts;
        if (shop.isEmpty()) {
            verdicts = OutboundResponseClassifier::classifyProductBatch(
                ProductImportRejected{terminal("local_validation", QStringLiteral("the import has no shop to address"))}, lines);
        } else {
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
            OutboundSendOutcome requeue;
            requeue.requeue = true;
            out.push_back(requeue);
        }
    }
    co_return out;
}

}  // namespace marvo
