#pragma once

#include <QDateTime>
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
    QCoro::Task<std::vector<GroceryCategoryEntity>> searchCategories(QString query) override;
    QCoro::Task<std::vector<SaleProductEntity>> getCategoryProducts(QString categoryId) override;
    void invalidateLastSoldCache() override;

    // The merge of the server's rows with the pending local ones, in grid order.
    [[nodiscard]] static std::vector<BookmarkLocalModel> merge(std::vector<BookmarkLocalModel> server,
                                                               const std::vector<BookmarkLocalModel>& pending);
    static constexpr int kMaxPages = 100;
    // How long the sale times are kept, and how far back they reach.
    static constexpr qint64 kLastSoldMinutes = 5;
    static constexpr qint64 kLastSoldDays = 90;
    // How many times the sale history was read (each read scans it once).
    [[nodiscard]] int soldLineReads() const { return _soldLineReads; }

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
    // Product id to the time of its latest sale in the last 90 days; kept for five minutes.
    QCoro::Task<std::map<QString, QDateTime>> lastSoldByProduct();

    BookmarksApiClient& _api;
    BookmarkLocalDataSource& _rows;
    FavouriteEntities& _entities;
    LocalStorage& _settings;
    SerialQueue _chain;
    struct LastSold {
        std::map<QString, QDateTime> byProduct;
        QDateTime computedAt;
    };
    std::optional<LastSold> _lastSold;
    int _lastSoldGeneration = 0;
    int _soldLineReads = 0;
};

}  // namespace marvo
