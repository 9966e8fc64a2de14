#include "core/network/clients/favourites/bookmarks_api_client.h"

namespace marvo {

using namespace bookmarks;

QCoro::Task<CompanyBookmarksResponse> BookmarksApiClient::getBookmarks(qint64 page) {
    QueryParams query{{QStringLiteral("limit"), text(pageSize)},
                      {QStringLiteral("page"), text(page)},
                      {QStringLiteral("search"), QString()}};
    HttpResponse response = co_await call("GET", QStringLiteral("/v2/company-bookmark"), std::move(query));
    auto out = co_await decode<CompanyBookmarksResponse>(std::move(response));
    co_return out;
}

QCoro::Task<BookmarkDto> BookmarksApiClient::createBookmark(BookmarkRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    HttpResponse response = co_await call("POST", QStringLiteral("/v2/company-bookmark"), {}, std::move(body));
    auto out = co_await decode<BookmarkDto>(std::move(response));
    co_return out;
}

QCoro::Task<> BookmarksApiClient::deleteBookmark(QString bookmarkId) {
    co_await call("DELETE", QStringLiteral("/v2/company-bookmark/") + segment(bookmarkId));
}

QCoro::Task<> BookmarksApiClient::updatePositions(BookmarkPositionsRequest request) {
    QByteArray body = co_await encode(std::move(request), DecodeOn::caller);
    co_await call("PATCH", QStringLiteral("/v2/company-bookmark/positions"), {}, std::move(body));
}

}  // namespace marvo
