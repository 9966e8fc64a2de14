/*
 * Describes a shop with its working hours and cashboxes, and a supplier, as records with
 * compile-time field tables. A shop owns its hours and cashboxes by value, so copying a shop
 * copies them too. The tables also carry the exceptions to the plain JSON form: a converter that
 * saves cashbox states as numbers, and a flag that keeps working hours out. Only the JSON forward
 * declarations are included, so code that builds or reads JSON must include the full library
 * itself.
 */
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// Fiscal registration state of a shop cashbox.
enum class Status { active, inactive };
// Gives each state its text name. The two cashbox states below do not use these names in their
// JSON, because their entries name StatusIntConverter.
template <>
struct EnumDescription<Status> {
    static constexpr const char* name = "Status";
    static constexpr std::array values{
        std::pair{Status::active, "active"},
        std::pair{Status::inactive, "inactive"},
    };
};

struct WorkingHourEntity {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<qint64> weekDay;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;

    // There is no reader: working hours never come back from saved state.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};
// The table covers all six members even though a shop leaves its hours out of its own JSON.
template <>
struct Fields<WorkingHourEntity> {
    using T = WorkingHourEntity;
    static constexpr auto name = "WorkingHourEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),           field("shopId", &T::shopId),   field("weekDay", &T::weekDay),
        field("startTime", &T::startTime), field("endTime", &T::endTime), field("isActive", &T::isActive)
    );
};

// Cashbox state is saved as 1 (active) or 0; only a value equal to the number 1 reads back as
// active, anything else (the text "1", true, nothing) as inactive, and reading never fails.
struct StatusIntConverter {
    static nlohmann::ordered_json write(Status status);
    // Since reading never fails, a damaged or unexpected value cannot be told from a real
    // inactive: 1 gives active, while 0, 2 and the text "active" all give inactive.
    static Status read(const nlohmann::ordered_json& value, const std::string& key);
};

struct ShopCashBoxEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    // Unlike the members above, the two states are not optional: a cashbox built without them
    // counts as inactive, not as unknown.
    Status ePos = Status::inactive;
    Status webKassa = Status::inactive;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static ShopCashBoxEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct Fields<ShopCashBoxEntity> {
    using T = ShopCashBoxEntity;
    static constexpr auto name = "ShopCashBoxEntity";
    // The converter is named per entry, so a further Status member needs it as well if it is to be
    // saved as 1 or 0.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("isActive", &T::isActive),
        field<StatusIntConverter>("ePos", &T::ePos),
        field<StatusIntConverter>("webKassa", &T::webKassa)
    );
};

struct ShopEntity {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<Num> quadrature;
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    // None and an empty list differ: none is also what a shop read back from JSON holds, so it
    // does not prove that the shop has no hours.
    std::optional<std::vector<WorkingHourEntity>> workingHours;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<std::vector<ShopCashBoxEntity>> cashBoxes;
    // A value of its own: nothing in this struct keeps it equal to the size of cashBoxes, which
    // may be absent while the count is set.
    std::optional<Num> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;
    std::optional<QString> inn;
    std::optional<QString> companyInn;

    // Working hours are not part of the JSON form: a shop read back has none.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static ShopEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct Fields<ShopEntity> {
    using T = ShopEntity;
    static constexpr auto name = "ShopEntity";
    // Working hours stay listed but flagged notInJson. Without the flag they would become part of
    // the JSON form, which the note on toJson rules out.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("chequeId", &T::chequeId),
        field("quadrature", &T::quadrature),
        field("phoneNumbers", &T::phoneNumbers),
        field("facebook", &T::facebook),
        field("instagram", &T::instagram),
        field("telegram", &T::telegram),
        field("website", &T::website),
        field("hasUniqueDetails", &T::hasUniqueDetails),
        field("workingHours", &T::workingHours, notInJson),
        field("legalName", &T::legalName),
        field("address", &T::address),
        field("legalCountryId", &T::legalCountryId),
        field("postcode", &T::postcode),
        field("cashBoxes", &T::cashBoxes),
        field("cashBoxesCount", &T::cashBoxesCount),
        field("color", &T::color),
        field("nds", &T::nds),
        field("inn", &T::inn),
        field("companyInn", &T::companyInn)
    );
};

// Has a field table but no JSON methods of its own, unlike the shop and cashbox records.
struct SupplierEntity {
    std::optional<QString> id;
    std::optional<QString> name;
};
template <>
struct Fields<SupplierEntity> {
    static constexpr auto name = "SupplierEntity";
    static constexpr auto fields =
        entries(field("id", &SupplierEntity::id), field("name", &SupplierEntity::name));
};

}  // namespace marvo
