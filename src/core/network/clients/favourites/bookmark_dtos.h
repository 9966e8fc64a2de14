#pragma once

// Company bookmarks: the favourite products of the quick-sale mode with their grid positions.

#include "core/network/json_record.h"

namespace marvo::bookmarks {

struct BookmarkEntityInfoDto {
    std::optional<QString> name, image;
    bool operator==(const BookmarkEntityInfoDto&) const = default;
};

struct BookmarkDto {
    std::optional<QString> id, companyId;
    QString entityType, entityId;  // "product" for quick-sale favourites
    std::optional<BookmarkEntityInfoDto> entityInfo;
    qint64 position = 0;  // place in the favourites grid
    std::optional<QString> updatedAt;
    bool operator==(const BookmarkDto&) const = default;
};

struct CompanyBookmarksResponse {
    std::vector<BookmarkDto> bookmarks;
    bool operator==(const CompanyBookmarksResponse&) const = default;
};

struct BookmarkRequest {
    std::optional<QString> entityType, entityId;
};

struct BookmarkPositionItemDto {
    std::optional<QString> id;
    qint64 position = 0;
};

struct BookmarkPositionsRequest {
    std::vector<BookmarkPositionItemDto> bookmarks;
};

}  // namespace marvo::bookmarks

namespace marvo {

template <>
struct Fields<bookmarks::BookmarkEntityInfoDto> {
    using R = bookmarks::BookmarkEntityInfoDto;
    static constexpr auto name = "BookmarkEntityInfoDto";
    static constexpr auto fields = entries(field("name", &R::name), field("image", &R::image));
};

template <>
struct Fields<bookmarks::BookmarkDto> {
    using R = bookmarks::BookmarkDto;
    static constexpr auto name = "BookmarkDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("company_id", &R::companyId),
        field("entity_type", &R::entityType),
        field("entity_id", &R::entityId),
        field("entity_info", &R::entityInfo),
        field("position", &R::position),
        field("updated_at", &R::updatedAt)
    );
};

// "count" is not kept; an odd value there is noted, not fatal.
template <>
struct Fields<bookmarks::CompanyBookmarksResponse> {
    using R = bookmarks::CompanyBookmarksResponse;
    static constexpr auto name = "CompanyBookmarksResponse";
    static constexpr auto fields = entries(
        check("count", JsonKind::number, lenient),
        field("bookmarks", &R::bookmarks)
    );
};

template <>
struct Fields<bookmarks::BookmarkRequest> {
    using R = bookmarks::BookmarkRequest;
    static constexpr auto name = "BookmarkRequest";
    static constexpr auto fields = entries(field("entity_type", &R::entityType), field("entity_id", &R::entityId));
};

template <>
struct Fields<bookmarks::BookmarkPositionItemDto> {
    using R = bookmarks::BookmarkPositionItemDto;
    static constexpr auto name = "BookmarkPositionItemDto";
    static constexpr auto fields = entries(field("id", &R::id), field("position", &R::position));
};

template <>
struct Fields<bookmarks::BookmarkPositionsRequest> {
    using R = bookmarks::BookmarkPositionsRequest;
    static constexpr auto name = "BookmarkPositionsRequest";
    static constexpr auto fields = entries(field("bookmarks", &R::bookmarks));
};

}  // namespace marvo
