/*
 * Reduces an order's payments to the payment type ids and the paid amount, and carries that short
 * form to and from JSON. toParentPayments builds it from full payments, and toJson and fromJson
 * use the same three keys, so what one writes the other reads. isFullyPaidByMarvoPay works on the
 * short form alone.
 */
#include "features/till/public/parent_payment_entity.h"

#include "shared/domain/payment_type_ids.h"
#include "shared/domain/record_json.h"

namespace marvo {

namespace {

QString textAt(const Json& json, const char* key) {
    // An absent or null field reads as empty text, while a value of another type throws, so
    // damaged data is not taken for missing data.
    if (!json.contains(key) || json[key].is_null()) return {};
    if (!json[key].is_string()) throw JsonDecodeError(key, "String");
    return QString::fromStdString(json[key].get<std::string>());
}

Num numberAt(const Json& json, const char* key) {
    if (!json.contains(key) || json[key].is_null()) return 0;
    const Json& v = json[key];
    // Integers are read before the general number case so that they stay integers in Num instead
    // of becoming reals.
    if (v.is_number_integer()) return Num(static_cast<qint64>(v.get<qint64>()));
    if (v.is_number()) return Num(v.get<double>());
    throw JsonDecodeError(key, "num");
}

}  // namespace

Json ParentPaymentEntity::toJson() const {
    Json out = Json::object();
    out["companyPaymentTypeId"] = companyPaymentTypeId.toStdString();
    out["paymentTypeId"] = paymentTypeId.toStdString();
    // Writing the amount in its own numeric kind lets numberAt restore the same kind.
    out["paidAmount"] = paidAmount.isInt() ? Json(paidAmount.toInt()) : Json(paidAmount.toDouble());
    return out;
}

ParentPaymentEntity ParentPaymentEntity::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonDecodeError("", "Map");
    ParentPaymentEntity out;
    out.companyPaymentTypeId = textAt(json, "companyPaymentTypeId");
    out.paymentTypeId = textAt(json, "paymentTypeId");
    out.paidAmount = numberAt(json, "paidAmount");
    return out;
}

std::vector<ParentPaymentEntity> toParentPayments(const std::vector<OrderPaymentEntity>& payments) {
    std::vector<ParentPaymentEntity> out;
    out.reserve(payments.size());
    for (const auto& p : payments) {
        ParentPaymentEntity parent;
        // A missing id becomes empty text and a missing amount zero; the payment itself is kept,
        // so the result has one entry for each input.
        parent.companyPaymentTypeId = p.companyPaymentType.id.value_or(QString());
        parent.paymentTypeId = p.companyPaymentType.paymentTypeId.value_or(QString());
        parent.paidAmount = p.paidAmount.value_or(Num(0));
        out.push_back(parent);
    }
    return out;
}

bool isFullyPaidByMarvoPay(const std::vector<ParentPaymentEntity>& payments) {
    // Without this test an order with no payments would pass the loop and count as paid.
    if (payments.empty()) return false;
    for (const auto& p : payments)
        if (p.paymentTypeId != QLatin1String(kMarvoPayPaymentTypeId)) return false;
    return true;
}

}  // namespace marvo
