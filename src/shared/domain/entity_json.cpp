// JSON forms of the entities that screens save across restarts. Each is derived from the
// entity's field list; only the converters below are written by hand.

#include "shared/domain/cashbox_entity.h"
#include "shared/domain/customer_entity.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/product_entity.h"
#include "shared/domain/record_json.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

nlohmann::ordered_json StatusIntConverter::write(Status status) { return status == Status::active ? 1 : 0; }

Status StatusIntConverter::read(const nlohmann::ordered_json& value, const std::string&) {
    // Accepts 1 and 1.0 alike. Null, true, the text "1" and other numbers give inactive, so a bad
    // value does not throw here.
    if (value.is_number() && value.get<double>() == 1.0) return Status::active;
    return Status::inactive;
}

nlohmann::ordered_json TruncatingIntConverter::write(const std::optional<qint64>& value) {
    // A missing value is written as JSON null, which read() turns back into a missing value.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

std::optional<qint64> TruncatingIntConverter::read(const nlohmann::ordered_json& value, const std::string& key) {
    if (value.is_null()) return std::nullopt;
    // Integers are taken before the general number branch so that they do not pass through double,
    // which cannot hold all whole numbers above 2^53.
    if (value.is_number_integer()) return json_detail::strictInteger<qint64>(value, key);
    if (!value.is_number()) throw JsonDecodeError(key, "a number");
    return truncateToInt(value.get<double>());
}

std::size_t PaymentTypeIdHash::operator()(const PaymentTypeEntity& p) const {
    // Hashes the id alone, so payment types that share an id collide even if their names differ;
    // the equality used beside it must not call two with different ids equal.
    return ValueOps<std::optional<QString>>::hash(p.id);
}

ActionType actionTypeFromServer(const std::optional<QString>& text) {
    // Only the exact text "open" gives open; a missing value, "" and "Open" all give close.
    return text == QStringLiteral("open") ? ActionType::open : ActionType::close;
}

// Defines both directions for a type whose class declares both. WorkingHourEntity is written out
// below because only its toJson is defined.
#define MARVO_ENTITY_JSON(Type)                                                              \
    nlohmann::ordered_json Type::toJson() const { return recordToJson(*this); }             \
    Type Type::fromJson(const nlohmann::ordered_json& json) { return recordFromJson<Type>(json); }

MARVO_ENTITY_JSON(ShopEntity)
MARVO_ENTITY_JSON(ShopCashBoxEntity)
MARVO_ENTITY_JSON(CashboxEntity)
MARVO_ENTITY_JSON(UserEntity)
MARVO_ENTITY_JSON(CustomerEntity)
MARVO_ENTITY_JSON(PaymentTypeEntity)
MARVO_ENTITY_JSON(CustomFieldEntity)

#undef MARVO_ENTITY_JSON

nlohmann::ordered_json WorkingHourEntity::toJson() const { return recordToJson(*this); }

}  // namespace marvo
