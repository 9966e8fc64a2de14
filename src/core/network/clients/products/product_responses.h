#pragma once

// Products in bulk: one page of a search, and the announcement of the products bootstrap cache
// with the descriptors of its chunk files.

#include "core/network/clients/products/product_dto.h"
#include "core/network/json_record.h"

namespace marvo::products {

struct ProductsResponse {
    std::optional<std::vector<ProductDto>> products;
    std::optional<qint64> count;  // matches over all pages
    bool operator==(const ProductsResponse&) const = default;
};

struct ProductCacheDto {
    std::optional<QString> companyId, createdAt;
    std::optional<Num> currentRecords;
    std::optional<Num> id;  // a number on the wire, not a text
    std::optional<QString> method;  // carried, not interpreted
    std::optional<Num> totalRecords;
    std::optional<QString> unionId, updatedAt;
    std::optional<QString> url;  // absolute address of the chunk file
    // When the chunk's products were taken: "updated_at", or "created_at" when that is null or empty.
    [[nodiscard]] std::optional<QString> takenAt() const {
        return updatedAt && !updatedAt->isEmpty() ? updatedAt : createdAt;
    }
    bool operator==(const ProductCacheDto&) const = default;
};

struct ProductCacheResponse {
    std::optional<std::vector<ProductCacheDto>> productCache;  // in download order
    bool operator==(const ProductCacheResponse&) const = default;
};

}  // namespace marvo::products

namespace marvo {

template <>
struct Fields<products::ProductsResponse> {
    using R = products::ProductsResponse;
    static constexpr auto name = "ProductsResponse";
    static constexpr auto fields = entries(
        field("products", &R::products),
        field("count", &R::count)
    );
};

template <>
struct Fields<products::ProductCacheDto> {
    using R = products::ProductCacheDto;
    static constexpr auto name = "ProductCacheDto";
    static constexpr auto fields = entries(
        field("company_id", &R::companyId),
        field("created_at", &R::createdAt),
        field("current_records", &R::currentRecords),
        field("id", &R::id),
        field("method", &R::method, lenient),
        field("total_records", &R::totalRecords),
        field("union_id", &R::unionId),
        field("updated_at", &R::updatedAt),
        field("url", &R::url)
    );
};

// The three totals of the announcement are not used; an odd value there is noted, not fatal.
template <>
struct Fields<products::ProductCacheResponse> {
    using R = products::ProductCacheResponse;
    static constexpr auto name = "ProductCacheResponse";
    static constexpr auto fields = entries(
        check("current_records", JsonKind::number, lenient),
        field("product_cache", &R::productCache),
        check("total_records", JsonKind::number, lenient),
        check("union_id", JsonKind::text, lenient)
    );
};

}  // namespace marvo
