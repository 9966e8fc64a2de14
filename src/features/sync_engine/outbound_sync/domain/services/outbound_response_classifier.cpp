#include "features/sync_engine/outbound_sync/domain/services/outbound_response_classifier.h"

#include <nlohmann/json.hpp>

namespace marvo {
namespace {

nlohmann::ordered_json productIdsData(const OrderOfflineError& error) {
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const auto& id : error.productIds) ids.push_back(id.toStdString());
    return nlohmann::ordered_json{{"product_ids", ids}};
}

}  // namespace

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
        if (error.code == productRefusal) {
            productLevel = &error;
            continue;
        }
        if (error.code == alreadyStored) continue;
        if (!chosen) chosen = &error;
        const QString text = error.message.toLower();
        if (text.contains(QLatin1String("customer")) &&
            (text.contains(QLatin1String("not found")) || text.contains(QLatin1String("unknown"))))
            customerUnknown = true;
    }
    if (productLevel) chosen = productLevel;

    OrderClassification out;
    out.rawErrorJson = answered.rawErrorJson;
    if (stored) return out;
    if (closed) {
        out.result = OutboundFailed{OutboundError{OutboundFailureClass::terminal, QString::number(historyClosed),
                                                  closed->message, JsonValue(productIdsData(*closed)), std::nullopt}};
        out.historyClosed = true;
        return out;
    }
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

}  // namespace marvo
