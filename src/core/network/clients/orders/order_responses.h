/*
 * Models the answers to order search, orders cache and number prefix requests, with the tables
 * that read them. A search answer nests orders in date groups; a cache answer lists chunk records,
 * each with its own url. The tables separate keys that callers depend on, where a wrong type is an
 * error, from lenient ones. Before calling code starts to read a lenient key, drop its flag, or a
 * wrongly typed value goes unnoticed.
 */
#pragma once

#include "core/network/clients/orders/order_dto.h"
#include "core/network/json_record.h"

namespace marvo::orders {

// One date group. Its length is not the page's row count: groups of 3 and 4 orders make a page of
// 7.
struct OrdersSortedByDateListDto {
    std::optional<QString> date;
    std::optional<std::vector<OrderDto>> orders;
    bool operator==(const OrdersSortedByDateListDto&) const = default;
};
struct OrderSearchResponse {
    // Optional, so an absent count is not the same as a count of 0.
    std::optional<qint64> count;
    std::optional<std::vector<OrdersSortedByDateListDto>> ordersSortedByDateList;
    bool operator==(const OrderSearchResponse&) const = default;
};
// One chunk file of the orders cache.
struct OrderCacheDto {
    // Times stay as received text; parse them before comparing moments.
    std::optional<QString> companyId, createdAt;
    std::optional<Num> currentRecords, id;
    std::optional<QString> method;
    std::optional<Num> totalRecords;
    std::optional<QString> unionId, updatedAt, url;
    bool operator==(const OrderCacheDto&) const = default;
};
// "OrderCache{companyId: ..., ...}", each value as its text form.
QString toString(const OrderCacheDto& cache);

// The data of the websocket answer that reports a finished orders cache.
struct OrderCacheResponse {
    std::optional<Num> currentRecords;
    std::optional<std::vector<OrderCacheDto>> orderCache;
    std::optional<Num> totalRecords;
    std::optional<QString> unionId;
    bool operator==(const OrderCacheResponse&) const = default;
};
struct PrefixResponse {
    std::optional<QString> companyId, macAddress, prefix;
    // A qint64 and not a Num, as is the count of a search answer.
    std::optional<qint64> sequence;
    bool operator==(const PrefixResponse&) const = default;
};

}  // namespace marvo::orders

namespace marvo {

// Keys marked lenient are carried but never read by a caller: a wrongly typed one is logged and
// ignored instead of failing a whole page of the synchronisation.
template <>
struct Fields<orders::OrdersSortedByDateListDto> {
    using R = orders::OrdersSortedByDateListDto;
    static constexpr auto name = "OrdersSortedByDateListDto";
    // orders is strict on purpose: ignoring a wrongly typed list would pass for a date without
    // orders.
    static constexpr auto fields = entries(field("date", &R::date, lenient), field("orders", &R::orders));
};
template <>
struct Fields<orders::OrderSearchResponse> {
    using R = orders::OrderSearchResponse;
    static constexpr auto name = "OrderSearchResponse";
    static constexpr auto fields = entries(field("count", &R::count),
                                              field("orders_sorted_by_date_list", &R::ordersSortedByDateList));
};
template <>
struct Fields<orders::OrderCacheDto> {
    using R = orders::OrderCacheDto;
    static constexpr auto name = "OrderCacheDto";
    // These keys also shape the text of toString, which turns total_records into totalRecords.
    // Renaming a key changes that text too.
    static constexpr auto fields = entries(
        field("company_id", &R::companyId),       field("created_at", &R::createdAt),
        field("current_records", &R::currentRecords), field("id", &R::id),
        field("method", &R::method),              field("total_records", &R::totalRecords),
        field("union_id", &R::unionId),           field("updated_at", &R::updatedAt),
        field("url", &R::url));
};
template <>
struct Fields<orders::OrderCacheResponse> {
    using R = orders::OrderCacheResponse;
    static constexpr auto name = "OrderCacheResponse";
    // order_cache alone is strict, since it carries the chunks; the totals and union_id beside it
    // are lenient.
    static constexpr auto fields = entries(
        field("current_records", &R::currentRecords, lenient), field("order_cache", &R::orderCache),
        field("total_records", &R::totalRecords, lenient), field("union_id", &R::unionId, lenient));
};
template <>
struct Fields<orders::PrefixResponse> {
    using R = orders::PrefixResponse;
    static constexpr auto name = "PrefixResponse";
    // prefix and sequence are strict, the other two are lenient.
    static constexpr auto fields =
        entries(field("company_id", &R::companyId, lenient), field("mac_address", &R::macAddress, lenient),
                   field("prefix", &R::prefix), field("sequence", &R::sequence));
};

}  // namespace marvo
