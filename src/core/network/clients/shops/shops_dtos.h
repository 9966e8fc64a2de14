/*
 * Describes the shop list as it travels in JSON: a response holds shops, and a shop holds its
 * working hours and cash boxes. The structs carry the values, and the Fields tables below tie each
 * member to its wire name. Most members are optional, so a value that is missing stays distinct
 * from an empty or zero one.
 */
#pragma once

#include "core/network/json_record.h"

namespace marvo::shops {

struct WorkingHoursDto {
    std::optional<QString> id, shopId;
    std::optional<Num> weekDay;
    // Kept as the server's text; nothing here parses the times or checks that the start precedes
    // the end.
    std::optional<QString> startTime, endTime;
    std::optional<bool> isActive;
    bool operator==(const WorkingHoursDto&) const = default;
};
struct CashBoxesDto {
    std::optional<QString> id, name;
    std::optional<bool> isActive;
    // Whole numbers, not Num and not bool, although they sit next to a flag.
    std::optional<qint64> ePos, webKassa;
    bool operator==(const CashBoxesDto&) const = default;
};
struct ShopDto {
    std::optional<QString> id, companyId, name, chequeId;
    std::optional<Num> quadrature;
    // The one member without an optional: no numbers is an empty list, and null cannot be told
    // apart from it.
    std::vector<QString> phoneNumbers;
    std::optional<QString> facebook, instagram, telegram, website;
    std::optional<bool> hasUniqueDetails;
    std::optional<std::vector<WorkingHoursDto>> workingHours;
    std::optional<QString> legalName, address, legalCountryId, postcode;
    std::optional<std::vector<CashBoxesDto>> cashBoxes;
    // A value of its own from the server, not computed from cashBoxes, so the two may differ, for
    // instance when the list is null.
    std::optional<Num> cashBoxesCount;
    std::optional<QString> color, nds, inn, companyInn;
    bool operator==(const ShopDto&) const = default;
};
// Equality compares the shops in order; the same shops in another order are not equal.
struct ShopsResponse {
    std::optional<std::vector<ShopDto>> shops;
    bool operator==(const ShopsResponse&) const = default;
};

}  // namespace marvo::shops

namespace marvo {

// The tables specialise a template of namespace marvo and therefore stand outside marvo::shops.
// Tables of nested records come before that of ShopDto, since a specialisation must be declared
// before its first use.
template <>
struct Fields<shops::WorkingHoursDto> {
    using R = shops::WorkingHoursDto;
    static constexpr auto name = "WorkingHoursDto";
    static constexpr auto fields =
        entries(field("id", &R::id), field("shop_id", &R::shopId), field("week_day", &R::weekDay),
                   field("start_time", &R::startTime), field("end_time", &R::endTime), field("is_active", &R::isActive));
};
template <>
struct Fields<shops::CashBoxesDto> {
    using R = shops::CashBoxesDto;
    static constexpr auto name = "CashBoxesDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name),
                                              field("is_active", &R::isActive), field("e_pos", &R::ePos),
                                              field("web_kassa", &R::webKassa));
};
template <>
struct Fields<shops::ShopDto> {
    using R = shops::ShopDto;
    static constexpr auto name = "ShopDto";
    static constexpr auto fields = entries(
        field("id", &R::id), field("company_id", &R::companyId), field("name", &R::name),
        field("cheque_id", &R::chequeId), field("quadrature", &R::quadrature),
        field("phone_numbers", &R::phoneNumbers), field("facebook", &R::facebook),
        field("instagram", &R::instagram), field("telegram", &R::telegram), field("website", &R::website),
        field("has_unique_details", &R::hasUniqueDetails), field("working_hours", &R::workingHours, omitNull),
        field("legal_name", &R::legalName), field("address", &R::address),
        field("legal_country_id", &R::legalCountryId), field("postcode", &R::postcode),
        field("cash_boxes", &R::cashBoxes, omitNull), field("cash_boxes_count", &R::cashBoxesCount),
        field("color", &R::color), field("nds", &R::nds), field("inn", &R::inn), field("company_inn", &R::companyInn));
};
template <>
struct Fields<shops::ShopsResponse> {
    using R = shops::ShopsResponse;
    static constexpr auto name = "ShopsResponse";
    // The count is checked to be a number but not stored. It lacks the lenient mark that the
    // receipt template list gives its own count.
    static constexpr auto fields = entries(check("count", JsonKind::number), field("shops", &R::shops));
};

}  // namespace marvo
