/*
 * Models a cashbox, its money per currency and its latest shift action as plain records.
 * CashBoxStatusEntity joins the other two: a list of BalanceEntity and one HistoryEntity, which
 * carries balances of its own. Each record has a Fields table of text keys beside it, and
 * ActionType has a table of its texts.
 */
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// Every member is optional, so a default-made cashbox is valid and wholly absent, its id included.
struct CashboxEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Num> ePos;

    // The ordered JSON type keeps keys in the order they are inserted. Only its forward
    // declaration is included above, so code that calls these needs the full nlohmann header.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static CashboxEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct Fields<CashboxEntity> {
    using T = CashboxEntity;
    static constexpr auto name = "CashboxEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),     field("companyId", &T::companyId), field("shopId", &T::shopId),
        field("name", &T::name), field("chequeId", &T::chequeId),   field("ePos", &T::ePos)
    );
};

// An absent amount is not the same as zero, so sums over these must decide what an absent one
// counts as.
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
struct Fields<BalanceEntity> {
    using T = BalanceEntity;
    static constexpr auto name = "BalanceEntity";
    static constexpr auto fields = entries(
        field("currencyId", &T::currencyId),
        field("currencyName", &T::currencyName),
        field("cashAmount", &T::cashAmount),
        field("cashlessAmount", &T::cashlessAmount),
        field("frozenAmount", &T::frozenAmount),
        field("frozenCashAmount", &T::frozenCashAmount),
        field("frozenCashlessAmount", &T::frozenCashlessAmount)
    );
};

// A new action needs its pair in the table below too; the array takes its size from the pairs
// listed.
enum class ActionType { open, close };
template <>
struct EnumDescription<ActionType> {
    static constexpr const char* name = "ActionType";
    static constexpr std::array values{
        std::pair{ActionType::open, "open"},
        std::pair{ActionType::close, "close"},
    };
};

// The server names the action as text; only "open" means an open shift.
ActionType actionTypeFromServer(const std::optional<QString>& text);

struct HistoryEntity {
    std::optional<QString> id;
    // Starts as close, so a record that was never filled in does not pass for an open shift.
    ActionType actionType = ActionType::close;
    std::optional<QString> comment;
    // Two kinds of nothing: no list at all, or a list with no balances. Check for the list before
    // going through it.
    std::optional<std::vector<BalanceEntity>> amount;
};
template <>
struct Fields<HistoryEntity> {
    using T = HistoryEntity;
    static constexpr auto name = "HistoryEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("actionType", &T::actionType),
        field("comment", &T::comment),
        field("amount", &T::amount)
    );
};

// Cash state of one cashbox: a balance per currency and the current cash-shift record.
struct CashBoxStatusEntity {
    std::optional<std::vector<BalanceEntity>> balances;
    // Always present, unlike the balances: a status made without a shift record holds a default
    // one, with no id and the action close.
    HistoryEntity history;
};
template <>
struct Fields<CashBoxStatusEntity> {
    static constexpr auto name = "CashBoxStatusEntity";
    static constexpr auto fields = entries(
        field("balances", &CashBoxStatusEntity::balances),
        field("history", &CashBoxStatusEntity::history)
    );
};

}  // namespace marvo
