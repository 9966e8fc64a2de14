/*
 * Produces the order output that needs more than a plain toJson call. One function adds a debt to
 * an offline order under conditions, and two others make text, one from a response with card
 * details masked and one from a cache record. All start from toJson, so the Fields tables decide
 * the keys.
 */
#include "core/network/clients/orders/create_offline_orders_response.h"
#include "core/network/clients/orders/offline_order_request.h"
#include "core/network/clients/orders/order_responses.h"

#include <QStringList>

namespace marvo::orders {

// Leaves out untouched when the customer id is nullopt or empty, or when no amount is set.
void writeOfflineOrderDebt(Json& out, const OfflineOrderDto& order) {
    if (order.customerId.value_or(QString()).isEmpty()) return;
    if (!order.debt.amount) return;
    Json debt = toJson(order.debt);
    // Set after toJson, so it wins over a key of that name. Without a user, id is null but
    // present.
    debt["created_by"] = Json{{"id", order.userId ? Json(order.userId->toStdString()) : Json(nullptr)}};
    out["debt"] = std::move(debt);
}

QString loggableText(const CreateOfflineOrdersResponse& response) {
    // Masks a copy; the caller's response keeps its values. Absent card fields stay absent.
    CreateOfflineOrdersResponse masked = response;
    if (masked.data && masked.data->orders) {
        for (auto& order : *masked.data->orders) {
            if (!order.orderPayments) continue;
            for (auto& payment : *order.orderPayments) {
                if (payment.cardNumber) payment.cardNumber = QStringLiteral("***");
                if (payment.cardRrn) payment.cardRrn = QStringLiteral("***");
            }
        }
    }
    return QString::fromStdString(toJson(masked).dump());
}

QString toString(const OrderCacheDto& cache) {
    // Key by key from the written form: snake_case keys become camelCase names.
    const Json json = toJson(cache);
    QStringList parts;
    for (const auto& [key, value] : json.items()) {
        QString name;
        bool upper = false;
        // For company_id the underscore is dropped and the next letter raised, giving companyId.
        for (const char c : key) {
            if (c == '_') {
                upper = true;
                continue;
            }
            name += upper ? QChar::fromLatin1(c).toUpper() : QChar::fromLatin1(c);
            upper = false;
        }
        // Texts go in unquoted; dump would add quotes. A null prints as null.
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                               : QString::fromStdString(value.dump());
        parts << name + QStringLiteral(": ") + text;
    }
    return QStringLiteral("OrderCache{") + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace marvo::orders
