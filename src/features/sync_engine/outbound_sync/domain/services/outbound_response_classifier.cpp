/*
 * Turns server answers into outcomes, either for one order or for one batch of product lines. An
 * order answer is scanned once, and the codes found are then weighed in a fixed precedence. A
 * product answer is first checked as a whole against the lines sent, and only an answer that fits
 * them is judged line by line. Outcomes carry operation ids, while the server points at lines by
 * product id or by position, so the lines must be passed in the order of the request. Nothing is
 * kept between calls.
 */
#include "features/sync_engine/outbound_sync/domain/services/outbound_response_classifier.h"

#include <QSet>

#include <algorithm>
#include <map>

#include "core/utils/ordered_json.h"

namespace marvo {
namespace {

// Without product ids this still yields an object, with an empty array under product_ids, so
// whoever reads the failure data finds the same shape for every refusal.
nlohmann::ordered_json productIdsData(const OrderOfflineError& error) {
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const auto& id : error.productIds) ids.push_back(id.toStdString());
    return nlohmann::ordered_json{{"product_ids", ids}};
}

}  // namespace

// The loop only collects findings and the decision follows it, so the order of the errors cannot
// change which of stored, closed or refused wins.
OrderClassification OutboundResponseClassifier::classifyOrder(const OrderOfflineResult& result) {
    if (const auto* unknown = std::get_if<OrderOfflineUnknown>(&result))
        return OrderClassification{OutboundFailed{unknown->error}, false, false, std::nullopt};

    const auto& answered = std::get<OrderOfflineAnswered>(result);
    bool stored = false;
    bool customerUnknown = false;
    const OrderOfflineError* chosen = nullptr;
    const OrderOfflineError* productLevel = nullptr;
    const OrderOfflineError* closed = nullptr;
    for (const auto& error : answered.errors) {
        if (error.code == alreadyStored) stored = true;
        if (error.code == historyClosed) closed = &error;
        // A product refusal replaces any other error as the reported one, wherever it stands in
        // the list; with several, the last is used. The continue also keeps its message out of the
        // customer test below.
        if (error.code == productRefusal) {
            productLevel = &error;
            continue;
        }
        if (error.code == alreadyStored) continue;
        if (!chosen) chosen = &error;
        // Lower-casing makes the match independent of case: "Customer 12 Not Found" sets the flag.
        // It is set even when a different error ends up being the one reported.
        const QString text = error.message.toLower();
        if (text.contains(QLatin1String("customer")) &&
            (text.contains(QLatin1String("not found")) || text.contains(QLatin1String("unknown"))))
            customerUnknown = true;
    }
    if (productLevel) chosen = productLevel;

    OrderClassification out;
    out.rawErrorJson = answered.rawErrorJson;
    // An already-stored code outranks everything else, even the refused flag: the result keeps its
    // default value and only the raw error JSON goes along.
    if (stored) return out;
    if (closed) {
        out.result = OutboundFailed{OutboundError{OutboundFailureClass::terminal, QString::number(historyClosed),
                                                  closed->message, JsonValue(productIdsData(*closed)), std::nullopt}};
        out.historyClosed = true;
        return out;
    }
    // Apart from the two codes handled above, errors matter only if the answer is marked as
    // refused. Otherwise the result keeps its default, and the errors survive only in
    // rawErrorJson.
    if (answered.refused) {
        OutboundError error;
        error.failureClass = OutboundFailureClass::terminal;
        error.code = chosen ? QString::number(chosen->code) : QStringLiteral("unknown_response");
        error.message = chosen ? chosen->message : QStringLiteral("the order was refused without a stated reason");
        if (chosen) error.data = JsonValue(productIdsData(*chosen));
        out.result = OutboundFailed{error};
        out.unknownCustomer = customerUnknown;
    }
    return out;
}

namespace {

using Verdict = ProductSyncVerdict;

// Gives each line the same verdict and error, for answers that cannot be split up by line.
std::vector<ProductLineOutcome> wholeBatch(const std::vector<OutboundProductLine>& lines, const OutboundError& error,
                                           Verdict verdict) {
    std::vector<ProductLineOutcome> out;
    for (const auto& l : lines) out.push_back({l.operation.operationId, verdict, error});
    return out;
}

// Marks an answer that does not settle what happened to the request, hence the class
// unknownOutcome instead of terminal.
OutboundError unknown(const char* message) {
    return {OutboundFailureClass::unknownOutcome, QStringLiteral("unknown_response"), QString::fromUtf8(message), std::nullopt,
            std::nullopt};
}

// Works in stages that depend on each other: check that the answer fits the request, look for
// duplicates inside the batch, collect outcomes by line, then fill in the lines that were not
// mentioned.
std::vector<ProductLineOutcome> classifyCompleted(const std::vector<OutboundProductLine>& lines,
                                                  const ProductImportCompleted& answer) {
    // Keyed by entity id and pointing into lines, so the vector must not change while the map is
    // in use. If two lines share an entity id, the later one is found.
    std::map<QString, const OutboundProductLine*> byProduct;
    for (const auto& l : lines) byProduct[l.operation.entityId] = &l;
    auto allNamed = [&](const std::vector<ProductImportItem>& items) {
        for (const auto& i : items)
            if (!byProduct.contains(i.id)) return false;
        return true;
    };
    // These checks must come before the lookups further down: operator[] on an unknown id would
    // insert a null pointer, which is then dereferenced.
    if (!allNamed(answer.products) || !allNamed(answer.serviceProducts) || !allNamed(answer.skipped))
        return wholeBatch(lines, unknown("the import answer named a product that was not in the request"), Verdict::retry);
    // Line numbers count from zero: with 3 lines, 0 to 2 are usable and 3 sends the whole batch to
    // retry. The indexing by *e.line below relies on this.
    for (const auto& e : answer.errors)
        if (!e.line || *e.line < 0 || *e.line >= static_cast<qint64>(lines.size()))
            return wholeBatch(lines, unknown("the import answer carried an error without a usable line number"), Verdict::retry);

    // Two lines of this very request that the server found to be one product.
    QSet<QString> marked;
    for (const auto& e : answer.errors) {
        if (e.code != QLatin1String("135")) continue;
        const auto other = e.conflictingProductId();
        if (!other || !byProduct.contains(*other)) continue;
        marked.insert(lines[static_cast<std::size_t>(*e.line)].operation.operationId);
        marked.insert(byProduct[*other]->operation.operationId);
    }
    if (!marked.isEmpty()) {
        std::vector<ProductLineOutcome> out;
        const OutboundError sameRequest{OutboundFailureClass::terminal, QStringLiteral("local_duplicate_sku_barcode"),
                                        QStringLiteral("the backend reported a duplicate against a product from the same request"),
                                        std::nullopt, std::nullopt};
        for (const auto& l : lines) {
            if (marked.contains(l.operation.operationId))
                out.push_back({l.operation.operationId, Verdict::conflict, sameRequest});
            else
                out.push_back({l.operation.operationId, Verdict::requeue, std::nullopt});
        }
        return out;
    }

    std::vector<ProductLineOutcome> out;
    // Keeps one outcome per operation, the latest replacing the earlier one. Since accepted items
    // are put first, then skipped ones, then errors, an error overrides a synced verdict for the
    // same line.
    auto put = [&](ProductLineOutcome o) {
        for (auto& existing : out)
            if (existing.operationId == o.operationId) {
                existing = std::move(o);
                return;
            }
        out.push_back(std::move(o));
    };
    for (const auto& item : answer.accepted()) put({byProduct[item.id]->operation.operationId, Verdict::synced, std::nullopt});
    for (const auto& item : answer.skipped) {
        const auto& line = *byProduct[item.id];
        const QStringList fields = OutboundResponseClassifier::divergence(line, item);
        // A skipped product whose fields agree counts as delivered, as the server already holds it
        // under this id.
        if (fields.isEmpty()) {
            put({line.operation.operationId, Verdict::synced, std::nullopt});
            continue;
        }
        Json mismatched = Json::array();
        for (const auto& f : fields) mismatched.push_back(f.toStdString());
        auto text = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); };
        Json data = {{"existing_product", {{"id", item.id.toStdString()}, {"name", text(item.name)}, {"sku", text(item.sku)},
                                           {"barcode", text(item.barcode)}}},
                     {"mismatched_fields", mismatched}};
        put({line.operation.operationId, Verdict::conflict,
             OutboundError{OutboundFailureClass::terminal, QStringLiteral("152"),
                           QStringLiteral("the backend already knows this id with different ") + fields.join(QStringLiteral(", ")),
                           JsonValue(data), std::nullopt}});
    }
    for (const auto& e : answer.errors) {
        const auto& line = lines[static_cast<std::size_t>(*e.line)];
        // Both kinds carry a terminal failure class; the verdict alone separates a conflict from a
        // plain refusal.
        const bool conflict = e.code == QLatin1String("135") || e.code == QLatin1String("152");
        put({line.operation.operationId, conflict ? Verdict::conflict : Verdict::terminal,
             OutboundError{OutboundFailureClass::terminal, e.code, e.message,
                           e.data ? std::optional<JsonValue>(JsonValue(*e.data)) : std::nullopt, std::nullopt}});
    }
    bool any = false;
    for (const auto& l : lines) {
        const bool has = std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.operationId == l.operation.operationId; });
        // A line the answer passed over is requeued without an error, so silence is not recorded
        // as a failure of that line.
        if (!has) out.push_back({l.operation.operationId, Verdict::requeue, std::nullopt});
    }
    for (const auto& o : out) any = any || o.verdict != Verdict::requeue;
    // If every line was passed over, requeuing would leave no trace of the failure, so the batch
    // gets an unknown outcome and a retry verdict instead.
    if (!any) return wholeBatch(lines, unknown("the import answer named none of the products in the request"), Verdict::retry);
    return out;
}

}  // namespace

// A field the server left out is not compared and so never counts as different. Server values are
// trimmed first: " A1 " matches a line SKU of "A1". The comparison is case-sensitive.
QStringList OutboundResponseClassifier::divergence(const OutboundProductLine& line, const ProductImportItem& item) {
    QStringList out;
    if (item.name && line.name && item.name->trimmed() != line.name->trimmed()) out << QStringLiteral("name");
    if (item.sku && item.sku->trimmed() != line.identity.sku) out << QStringLiteral("sku");
    if (item.barcode && item.barcode->trimmed() != line.identity.barcode) out << QStringLiteral("barcode");
    return out;
}

std::vector<ProductLineOutcome> OutboundResponseClassifier::classifyProductBatch(const ProductImportResult& result,
                                                                                 const std::vector<OutboundProductLine>& lines) {
    // A rejection applies to all lines alike; only the terminal class ends them, any other class
    // leads to a retry.
    if (const auto* rejected = std::get_if<ProductImportRejected>(&result))
        return wholeBatch(lines, rejected->error,
                          rejected->error.failureClass == OutboundFailureClass::terminal ? Verdict::terminal : Verdict::retry);
    if (const auto* unknownResult = std::get_if<ProductImportUnknown>(&result))
        return wholeBatch(lines, unknownResult->error, Verdict::retry);
    return classifyCompleted(lines, std::get<ProductImportCompleted>(result));
}

}  // namespace marvo
