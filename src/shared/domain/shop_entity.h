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
template <>
struct EnumNames<Status> {
    static constexpr const char* typeName = "Status";
    static constexpr std::array<const char*, 2> names{"active", "inactive"};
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
template <>
struct EntityOf<WorkingHourEntity> {
    using T = WorkingHourEntity;
    static constexpr auto name = "WorkingHourEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),           entityField("shopId", &T::shopId),   entityField("weekDay", &T::weekDay),
        entityField("startTime", &T::startTime), entityField("endTime", &T::endTime), entityField("isActive", &T::isActive),
    };
};

// Cashbox state is saved as 1 (active) or 0; only a value equal to the number 1 reads back as
// active, anything else (the text "1", true, nothing) as inactive, and reading never fails.
struct StatusIntConverter {
    static nlohmann::ordered_json write(Status status);
    static Status read(const nlohmann::ordered_json& value, const std::string& key);
};

struct ShopCashBoxEntity {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    Status ePos = Status::inactive;
    Status webKassa = Status::inactive;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    static ShopCashBoxEntity fromJson(const nlohmann::ordered_json& json);
};
template <>
struct EntityOf<ShopCashBoxEntity> {
    using T = ShopCashBoxEntity;
    static constexpr auto name = "ShopCashBoxEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("name", &T::name),
        entityField("isActive", &T::isActive),
        entityField<StatusIntConverter>("ePos", &T::ePos),
        entityField<StatusIntConverter>("webKassa", &T::webKassa),
    };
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
    std::optional<std::vector<WorkingHourEntity>> workingHours;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<std::vector<ShopCashBoxEntity>> cashBoxes;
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
struct EntityOf<ShopEntity> {
    using T = ShopEntity;
    static constexpr auto name = "ShopEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("companyId", &T::companyId),
        entityField("name", &T::name),
        entityField("chequeId", &T::chequeId),
        entityField("quadrature", &T::quadrature),
        entityField("phoneNumbers", &T::phoneNumbers),
        entityField("facebook", &T::facebook),
        entityField("instagram", &T::instagram),
        entityField("telegram", &T::telegram),
        entityField("website", &T::website),
        entityField("hasUniqueDetails", &T::hasUniqueDetails),
        entityField("workingHours", &T::workingHours, notInJson),
        entityField("legalName", &T::legalName),
        entityField("address", &T::address),
        entityField("legalCountryId", &T::legalCountryId),
        entityField("postcode", &T::postcode),
        entityField("cashBoxes", &T::cashBoxes),
        entityField("cashBoxesCount", &T::cashBoxesCount),
        entityField("color", &T::color),
        entityField("nds", &T::nds),
        entityField("inn", &T::inn),
        entityField("companyInn", &T::companyInn),
    };
};

struct SupplierEntity {
    std::optional<QString> id;
    std::optional<QString> name;
};
template <>
struct EntityOf<SupplierEntity> {
    static constexpr auto name = "SupplierEntity";
    static constexpr auto fields =
        std::tuple{entityField("id", &SupplierEntity::id), entityField("name", &SupplierEntity::name)};
};

}  // namespace marvo
