#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/async/serial_queue.h"
#include "features/quick_sale/data/bookmark_local_data_source.h"
#include "features/quick_sale/public/company_bookmark_repository.h"

namespace marvo {

class BookmarksApiClient;
class LocalStorage;
namespace bookmarks {
struct BookmarkDto;
}

// The favourites store: local rows first, each carrying its pending create, delete or reorder;
// a remote read first uploads the favourites of earlier releases once, delivers the outbox, then
// merges the server's list with what is still pending.
class CompanyBookmarkRepositoryImpl final : public CompanyBookmarkRepository {
public:
    CompanyBookmarkRepositoryImpl(BookmarksApiClient& api, BookmarkLocalDataSource& rows, FavouriteEntities& entities,
                                  LocalStorage& settings);

    QCoro::Task<std::vector<GroceryFavorite>> getFavorites(FavoritesSource source = FavoritesSource::remote) override;
    QCoro::Task<> addFavorite(QString productId, std::optional<QString> image, std::optional<QString> name) override;
    QCoro::Task<> replaceFavorites(std::vector<GroceryFavorite> favorites, std::set<QString> deletableKeys) override;
    QCoro::Task<> retryFailed() override;

    // The merge of the server's rows with the pending local ones, in grid order.
    [[nodiscard]] static std::vector<BookmarkLocalModel> merge(std::vector<BookmarkLocalModel> server,
                                                               const std::vector<BookmarkLocalModel>& pending);
    static constexpr int kMaxPages = 100;

private:
    QCoro::Task<std::vector<GroceryFavorite>> _getFavorites(FavoritesSource source);
    QCoro::Task<> _addFavorite(QString productId, std::optional<QString> image, std::optional<QString> name);
    QCoro::Task<> _replaceFavorites(std::vector<GroceryFavorite> favorites, std::set<QString> deletableKeys);
    QCoro::Task<> _retryFailed();

    QCoro::Task<std::vector<BookmarkLocalModel>> remoteRefresh();
    QCoro::Task<> uploadLegacy();
    QCoro::Task<> drainOutbox();
    QCoro::Task<std::vector<BookmarkLocalModel>> deliverCreate(std::vector<BookmarkLocalModel> rows, QString localId);
    QCoro::Task<std::vector<BookmarkLocalModel>> deliverDelete(std::vector<BookmarkLocalModel> rows, QString localId);
    QCoro::Task<std::vector<BookmarkLocalModel>> deliverPositions(std::vector<BookmarkLocalModel> rows);
    QCoro::Task<std::vector<bookmarks::BookmarkDto>> serverList();
    QCoro::Task<std::optional<QString>> findServerId(QString entityType, QString entityId);
    QCoro::Task<std::vector<GroceryFavorite>> resolve(std::vector<BookmarkLocalModel> rows);

    BookmarksApiClient& _api;
    BookmarkLocalDataSource& _rows;
    FavouriteEntities& _entities;
    LocalStorage& _settings;
    SerialQueue _chain;
};

}  // namespace marvo
