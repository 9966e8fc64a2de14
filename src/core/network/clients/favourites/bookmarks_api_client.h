#pragma once

#include "core/network/clients/favourites/bookmark_dtos.h"
#include "core/network/rest_client.h"

namespace marvo {

// Company bookmarks (quick-sale favourites), read and written on the calling thread. The two
// calls without an answer finish when the server accepts the request; a refusal raises the
// request failure with its status, which the favourites store inspects.
class BookmarksApiClient : public RestClient {
public:
    using RestClient::RestClient;
    static constexpr qint64 pageSize = 100;

    QCoro::Task<bookmarks::CompanyBookmarksResponse> getBookmarks(qint64 page = 1);
    QCoro::Task<bookmarks::BookmarkDto> createBookmark(bookmarks::BookmarkRequest request);
    QCoro::Task<> deleteBookmark(QString bookmarkId);
    QCoro::Task<> updatePositions(bookmarks::BookmarkPositionsRequest request);
};

}  // namespace marvo
