/*
 * Checks and sends one goods receipt at a time to the remote import. validate reads the document
 * and stops at the first reason against sending, while send reads document and lines afresh,
 * builds the request and translates the result into a send outcome. Both get their lines from
 * receiptRows, which joins the document's lines with the local products, so the same rules decide
 * in both places which lines count.
 */
#include "features/sync_engine/outbound_sync/data/repositories/product_import_outbound_repository_impl.h"

#include <map>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/product_import_dao.h"
#include "features/sync_engine/outbound_sync/data/datasources/product_import_remote_data_source.h"

namespace marvo {
namespace {

OutboundError terminal(const char* code, const QString& message) {
    return OutboundError{OutboundFailureClass::terminal, QString::fromLatin1(code), message, std::nullopt, std::nullopt};
}

OutboundSendOutcome failedWith(OutboundError e) { return OutboundSendOutcome{OutboundFailed{std::move(e)}, std::nullopt, std::nullopt}; }

// A completed import that lists errors fails the receipt as a whole, and only the first error is
// reported. The final std::get relies on the two earlier branches having returned: a further
// alternative added to the variant without its own branch would throw there.
OutboundSendOutcome outcomeOf(const ProductImportResult& result) {
    if (const auto* done = std::get_if<ProductImportCompleted>(&result)) {
        if (done->errors.empty()) return OutboundSendOutcome{};
        const auto& first = done->errors.front();
        return failedWith(OutboundError{OutboundFailureClass::terminal, first.code, first.message,
                                        first.data ? std::optional<JsonValue>(JsonValue(*first.data)) : std::nullopt,
                                        std::nullopt});
    }
    if (const auto* rejected = std::get_if<ProductImportRejected>(&result)) return failedWith(rejected->error);
    return failedWith(std::get<ProductImportUnknown>(result).error);
}

}  // namespace

ProductImportOutboundRepositoryImpl::ProductImportOutboundRepositoryImpl(ProductImportDao& imports, ProductDao& products,
                                                                         std::shared_ptr<ProductImportRemoteDataSource> remote)
    : _imports(imports), _products(products), _remote(std::move(remote)) {}

// Values of the current product win over those stored on the line, but gaps are treated
// differently. A product without a name keeps the line's name, whereas a missing SKU or barcode
// becomes an empty string: a line with SKU A1 whose product no longer has one is sent with an
// empty SKU. Without a product the line's own values stand.
std::optional<product_import::ProductImportItemDto> ProductImportOutboundRepositoryImpl::toReceiptRow(
    const ProductImportItemTableData& line, const ProductSnapshot* product) {
    if (line.measurementValue <= 0) return std::nullopt;
    std::optional<QString> name = line.productName;
    std::optional<QString> sku = line.sku;
    std::optional<QString> barcode = line.barcode;
    if (product) {
        const auto& row = product->product();
        if (row.name) name = row.name;
        sku = row.sku.value_or(QString());
        barcode = row.barcode.value_or(QString());
    }
    // An absent price stays absent instead of turning into zero.
    auto num = [](const std::optional<double>& v) { return v ? std::optional<Num>(Num(*v)) : std::nullopt; };
    return product_import::ProductImportItemDto::attach(line.id, line.productId, name, sku, barcode,
                                                        line.supplierId.value_or(QString()), num(line.supplyPrice),
                                                        num(line.retailPrice), Num(line.measurementValue));
}

QCoro::Task<std::vector<product_import::ProductImportItemDto>> ProductImportOutboundRepositoryImpl::receiptRows(QString documentId) {
    auto reading = _imports.readLines(documentId);
    const auto lines = co_await reading;
    // Distinct product ids in order of first appearance: lines for P1, P2, P1 ask for P1 and P2
    // once each.
    std::vector<QString> ids;
    for (const auto& l : lines)
        if (std::find(ids.begin(), ids.end(), l.productId) == ids.end()) ids.push_back(l.productId);
    auto loading = _products.getAll(ids);
    const auto products = co_await loading;
    // The pointers refer to elements of products, which must stay alive and unchanged until the
    // rows are built.
    std::map<QString, const ProductSnapshot*> byId;
    for (const auto& p : products) byId[p.product().id] = &p;
    std::vector<product_import::ProductImportItemDto> rows;
    for (const auto& l : lines) {
        // A line whose product was not found is still sent, from its own values. Two lines of the
        // same product stay two rows; their quantities are not added up.
        const auto found = byId.find(l.productId);
        if (auto row = toReceiptRow(l, found == byId.end() ? nullptr : found->second)) rows.push_back(std::move(*row));
    }
    co_return rows;
}

// An empty result means no objection was found. The existence check has to come first, because the
// following ones dereference the document.
QCoro::Task<std::optional<OutboundError>> ProductImportOutboundRepositoryImpl::validate(OutboundOperation operation) {
    const QString id = operation.entityId;
    auto reading = _imports.readDocument(id);
    const auto document = co_await reading;
    if (!document) co_return terminal("dangling_source", QStringLiteral("the import document %1 is gone").arg(id));
    if (document->status != QLatin1String("accepted"))
        co_return terminal("local_validation", QStringLiteral("the import document %1 is not accepted").arg(id));
    // The operation is tied to the revision it was queued for: with sourceRevision 3 and the
    // document now at 4 it is refused here, even if the document is still accepted.
    if (document->localRevision != operation.sourceRevision)
        co_return terminal("revision_mismatch", QStringLiteral("the import document %1 moved to revision %2, the receipt was approved at %3")
                                                    .arg(id)
                                                    .arg(document->localRevision)
                                                    .arg(operation.sourceRevision));
    auto rowsReading = receiptRows(id);
    const auto rows = co_await rowsReading;
    // This also catches a document that has lines, none of which has a positive quantity.
    if (rows.empty()) co_return terminal("local_validation", QStringLiteral("the import document %1 holds no line to receive").arg(id));
    co_return std::nullopt;
}

QCoro::Task<OutboundSendOutcome> ProductImportOutboundRepositoryImpl::send(OutboundOperation operation) {
    const QString id = operation.entityId;
    // An earlier attempt may have booked the stock: ask what became of it before sending again.
    if (operation.earlierAttemptMayHaveLanded()) {
        // A known earlier outcome is translated like a fresh response and ends the call, even if
        // it is itself unknown and so becomes a failure. Only an empty answer falls through to
        // sending.
        auto asking = _remote->receiptOutcome(operation.operationId);
        const auto kept = co_await asking;
        if (kept) co_return outcomeOf(*kept);
    }
    auto reading = _imports.readDocument(id);
    const auto document = co_await reading;
    auto rowsReading = receiptRows(id);
    auto rows = co_await rowsReading;
    if (!document || rows.empty())
        co_return failedWith(terminal("dangling_source", QStringLiteral("the import document %1 cannot be sent").arg(id)));
    product_import::ProductImportRequest request;
    request.shopId = document->shopId;
    request.products = std::move(rows);
    // The id passed here is the one receiptOutcome asks about on a later attempt, so it must stay
    // the same for all attempts of an operation.
    auto sending = _remote->sendReceipt(std::move(request), operation.operationId);
    const ProductImportResult result = co_await sending;
    co_return outcomeOf(result);
}

}  // namespace marvo
