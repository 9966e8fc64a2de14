#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

struct CashboxEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Num> ePos;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static CashboxEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct EntityOf<CashboxEntity> {
    using T = CashboxEntity;
    static constexpr auto name = "CashboxEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),     entityField("companyId", &T::companyId), entityField("shopId", &T::shopId),
        entityField("name", &T::name), entityField("chequeId", &T::chequeId),   entityField("ePos", &T::ePos),
    };
};

struct BalanceEntity {
    std::optional<QString> currencyId;
    std::optional<QString> currencyName;
    std::optional<Num> cashAmount;
    std::optional<Num> cashlessAmount;
    std::optional<Num> frozenAmount;
    std::optional<Num> frozenCashAmount;
    std::optional<Num> frozenCashlessAmount;
};
template <>
struct EntityOf<BalanceEntity> {
    using T = BalanceEntity;
    static constexpr auto name = "BalanceEntity";
    static constexpr auto fields = std::tuple{
        entityField("currencyId", &T::currencyId),
        entityField("currencyName", &T::currencyName),
        entityField("cashAmount", &T::cashAmount),
        entityField("cashlessAmount", &T::cashlessAmount),
        entityField("frozenAmount", &T::frozenAmount),
        entityField("frozenCashAmount", &T::frozenCashAmount),
        entityField("frozenCashlessAmount", &T::frozenCashlessAmount),
    };
};

enum class ActionType { open, close };
template <>
struct EnumNames<ActionType> {
    static constexpr const char* typeName = "ActionType";
    static constexpr std::array<const char*, 2> names{"open", "close"};
};

// The server names the action as text; only "open" means an open shift.
ActionType actionTypeFromServer(const std::optional<QString>& text);

struct HistoryEntity {
    std::optional<QString> id;
    ActionType actionType = ActionType::close;
    std::optional<QString> comment;
    std::optional<std::vector<BalanceEntity>> amount;
};
template <>
struct EntityOf<HistoryEntity> {
    using T = HistoryEntity;
    static constexpr auto name = "HistoryEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("actionType", &T::actionType),
        entityField("comment", &T::comment),
        entityField("amount", &T::amount),
    };
};

// Cash state of one cashbox: a balance per currency and the current cash-shift record.
struct CashBoxStatusEntity {
    std::optional<std::vector<BalanceEntity>> balances;
    HistoryEntity history;
};
template <>
struct EntityOf<CashBoxStatusEntity> {
    static constexpr auto name = "CashBoxStatusEntity";
    static constexpr auto fields = std::tuple{
        entityField("balances", &CashBoxStatusEntity::balances),
        entityField("history", &CashBoxStatusEntity::history),
    };
};

}  // namespace marvo
