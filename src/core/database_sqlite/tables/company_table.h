/*
 * Maps the company's account record to the company table, the root of the shop and cashbox data.
 * Nearly the whole record is optional, which is what lets an upsert tell a value that was not sent
 * from one that was. Company currencies, payment types and favourites carry a company id too, but
 * without a reference, so deleting this row does not reach them.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// The signed-in company's account record. Always written as a whole row; an absent field keeps
// the stored value (the upsert writes only present fields). Shops, cashboxes and the product
// settings hang on it with ON DELETE CASCADE.
struct CompanyTableData {
    // The only member that must be set, since the upsert finds the stored row by it. Nothing in
    // the table limits it to one company: a second id makes a second row.
    QString id;
    std::optional<QString> countryId;
    std::optional<QString> timeZoneId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QString> inn;
    std::optional<QString> mfo;
    std::optional<QString> subdomen;
    // An absent flag leaves the stored one alone. If true is stored and the new row has no value,
    // true stays; turning it off takes an explicit false. For the same reason such an upsert
    // cannot set a column back to NULL.
    std::optional<bool> isActive;
    std::optional<QString> createdAt;  // the back office's text, never parsed
    // A stored number, not a count of the rows in shops, so the two can differ.
    std::optional<qint64> shopsCount;
    std::optional<QString> lastPurchaseDate;  // the back office's text, never parsed
    std::optional<QString> segmentId;
    std::optional<QString> segmentName;
    std::optional<bool> isBlocked;
    std::optional<QString> timeZoneName;
    std::optional<QString> timeZoneGmt;
    std::optional<bool> isPaid;
    std::optional<bool> isTest;
    std::optional<bool> loginFromWeb;
    std::optional<bool> financesEnabled;
    std::optional<QString> salesManager;
    std::optional<QString> serviceManager;
    std::optional<QString> linkToAmocrm;
    std::optional<QString> chargebeeClientId;
};

// The names here are the C++ member names, while TableOf below lists the SQL names for the same
// members. A member missing from either list still compiles, so both need checking when the struct
// changes.
template <>
struct Fields<CompanyTableData> {
    using T = CompanyTableData;
    static constexpr auto name = "CompanyTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("countryId", &T::countryId),
        field("timeZoneId", &T::timeZoneId),
        field("name", &T::name),
        field("email", &T::email),
        field("legalName", &T::legalName),
        field("address", &T::address),
        field("legalCountryId", &T::legalCountryId),
        field("postcode", &T::postcode),
        field("inn", &T::inn),
        field("mfo", &T::mfo),
        field("subdomen", &T::subdomen),
        field("isActive", &T::isActive),
        field("createdAt", &T::createdAt),
        field("shopsCount", &T::shopsCount),
        field("lastPurchaseDate", &T::lastPurchaseDate),
        field("segmentId", &T::segmentId),
        field("segmentName", &T::segmentName),
        field("isBlocked", &T::isBlocked),
        field("timeZoneName", &T::timeZoneName),
        field("timeZoneGmt", &T::timeZoneGmt),
        field("isPaid", &T::isPaid),
        field("isTest", &T::isTest),
        field("loginFromWeb", &T::loginFromWeb),
        field("financesEnabled", &T::financesEnabled),
        field("salesManager", &T::salesManager),
        field("serviceManager", &T::serviceManager),
        field("linkToAmocrm", &T::linkToAmocrm),
        field("chargebeeClientId", &T::chargebeeClientId)
    );
};
template <>
struct TableOf<CompanyTableData> {
    using R = CompanyTableData;
    // The name is singular, unlike shops and cashboxes, and hand-written SQL has to use it that
    // way.
    static constexpr const char* name = "company";
    // created_at and last_purchase_date hold text, so SQL compares and sorts them character by
    // character, not as points in time.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("country_id", &R::countryId),
        col("time_zone_id", &R::timeZoneId),
        col("name", &R::name),
        col("email", &R::email),
        col("legal_name", &R::legalName),
        col("address", &R::address),
        col("legal_country_id", &R::legalCountryId),
        col("postcode", &R::postcode),
        col("inn", &R::inn),
        col("mfo", &R::mfo),
        col("subdomen", &R::subdomen),
        col("is_active", &R::isActive),
        col("created_at", &R::createdAt),
        col("shops_count", &R::shopsCount),
        col("last_purchase_date", &R::lastPurchaseDate),
        col("segment_id", &R::segmentId),
        col("segment_name", &R::segmentName),
        col("is_blocked", &R::isBlocked),
        col("time_zone_name", &R::timeZoneName),
        col("time_zone_gmt", &R::timeZoneGmt),
        col("is_paid", &R::isPaid),
        col("is_test", &R::isTest),
        col("login_from_web", &R::loginFromWeb),
        col("finances_enabled", &R::financesEnabled),
        col("sales_manager", &R::salesManager),
        col("service_manager", &R::serviceManager),
        col("link_to_amocrm", &R::linkToAmocrm),
        col("chargebee_client_id", &R::chargebeeClientId)
    );
};

}  // namespace marvo
