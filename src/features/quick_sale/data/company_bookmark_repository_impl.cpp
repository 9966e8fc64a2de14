/*
 * Keeps favourites usable offline by storing changes as local rows and sending them to the back
 * office at the next remote refresh. A row's pendingOp says what the server still has to be told,
 * and its syncStatus whether to try: process is queued, fail waits for retryFailed, success is
 * settled. Public methods run their underscore counterparts through _chain; those read the stored
 * rows and save the whole list back, so overlapping runs would lose changes. remoteRefresh drains
 * the queue, lists the server and merges what is still pending, and resolve turns rows into tiles.
 */
#include "features/quick_sale/data/company_bookmark_repository_impl.h"

#include <QDateTime>

#include <algorithm>

#include "core/async/clock.h"
#include "core/async/id_generator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/favourites/bookmarks_api_client.h"
#include "core/network/http/back_office_answer.h"
#include "core/network/http/http_types.h"
#include "core/services/logging/log.h"

namespace marvo {

using Rows = std::vector<BookmarkLocalModel>;

// The prefix keeps a product and a category with the same id apart: id 7 gives "product:7" or
// "category:7". _replaceFavorites looks tiles up among rows by this text, so it has to agree with
// the row's own key().
QString GroceryFavorite::key() const {
    return (type == Type::category ? QStringLiteral("category:") : QStringLiteral("product:")) + entityId;
}

namespace {

const QString kProduct = QStringLiteral("product");
const QString kCategory = QStringLiteral("category");

qint64 nowMs() { return Clock::instance().nowMs(); }

// 0 stands for no known server time, whether the text is missing, empty or unreadable. merge and
// deliverPositions do not treat a local row with time 0 as outdated.
qint64 serverTimeOf(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return 0;
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

// The status of a failure when it is the back office's own verdict; none for a failure without an
// answer, or with a proxy's or gateway's page instead (a 404 or 400 page of a proxy says nothing
// about the bookmark). Such a failure keeps the change queued: sending it again is safe, as the
// back office keeps one bookmark per entity (409) and answers 404 for one already deleted.
std::optional<int> verdictStatus(const RequestFailure& failure) {
    if (!failure.response() || !carriesBackOfficeVerdict(*failure.response())) return std::nullopt;
    return failure.status();
}

// The verdict status of a request failure (see verdictStatus). Other errors rethrow.
struct HttpOutcome {
    bool failed = false;
    std::optional<int> status;
};
// Takes a non-null exception. One that is not a RequestFailure leaves this function again and
// reaches the caller.
HttpOutcome httpOutcomeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        return {true, verdictStatus(failure)};
    }
}

// Searches by local id, because a row that was never delivered has no server id yet.
Rows::iterator findLocal(Rows& rows, const QString& localId) {
    return std::find_if(rows.begin(), rows.end(), [&](const BookmarkLocalModel& r) { return r.localId == localId; });
}

}  // namespace

CompanyBookmarkRepositoryImpl::CompanyBookmarkRepositoryImpl(BookmarksApiClient& api, BookmarkLocalDataSource& rows,
                                                             FavouriteEntities& entities, LocalStorage& settings)
    : _api(api), _rows(rows), _entities(entities), _settings(settings) {}

QCoro::Task<std::vector<GroceryFavorite>> CompanyBookmarkRepositoryImpl::getFavorites(FavoritesSource source) {
    // The lambda is not a coroutine itself. It passes its captures by value into the method's own
    // coroutine frame, so the task does not depend on the lambda staying alive. The other public
    // methods do the same.
    auto body = [this, source]() { return _getFavorites(source); };
    return _chain.run(body);
}

QCoro::Task<> CompanyBookmarkRepositoryImpl::addFavorite(QString productId, std::optional<QString> image,
                                                         std::optional<QString> name) {
    auto body = [this, productId, image, name]() { return _addFavorite(productId, image, name); };
    return _chain.run(body);
}

QCoro::Task<> CompanyBookmarkRepositoryImpl::replaceFavorites(std::vector<GroceryFavorite> favorites,
                                                              std::set<QString> deletableKeys) {
    auto body = [this, favorites, deletableKeys]() { return _replaceFavorites(favorites, deletableKeys); };
    return _chain.run(body);
}

QCoro::Task<> CompanyBookmarkRepositoryImpl::retryFailed() {
    auto body = [this]() { return _retryFailed(); };
    return _chain.run(body);
}

QCoro::Task<std::vector<GroceryFavorite>> CompanyBookmarkRepositoryImpl::_getFavorites(FavoritesSource source) {
    Rows rows;
    // The cache source stays off the network. From either source the rows may include some
    // awaiting deletion, which resolve leaves out.
    if (source == FavoritesSource::cache) {
        auto reading = _rows.getAll();
        rows = co_await std::move(reading);
    } else {
        auto refreshing = remoteRefresh();
        rows = co_await std::move(refreshing);
    }
    auto resolving = resolve(std::move(rows));
    co_return co_await std::move(resolving);
}

QCoro::Task<> CompanyBookmarkRepositoryImpl::_addFavorite(QString productId, std::optional<QString> image,
                                                          std::optional<QString> name) {
    // Nothing is sent from here. The new row is stored as a pending create and goes out with the
    // next remote refresh.
    auto reading = _rows.getAll();
    Rows rows = co_await std::move(reading);
    auto found = std::find_if(rows.begin(), rows.end(),
                              [&](const BookmarkLocalModel& r) { return r.entityType == kProduct && r.entityId == productId; });
    if (found == rows.end()) {
        qint64 position = 0;
        if (!rows.empty())
            position = std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                           return a.position < b.position;
                       })->position + 1;
        rows.push_back(BookmarkLocalModel{IdGenerator::instance().newId(), kProduct, productId, position, std::nullopt, name,
                                          image, BookmarkSync::process, BookmarkOp::create, nowMs(), 0});
    } else if (found->pendingOp == BookmarkOp::delete_) {
        // Removed here, not yet on the server: it comes back as a new favourite.
        found->serverId.reset();
        found->syncStatus = BookmarkSync::process;
        // This replaces the pending deletion, so the server may still hold the old bookmark. The
        // create is then answered with 409, and deliverCreate looks the server id up again.
        found->pendingOp = BookmarkOp::create;
        found->updatedAtMs = nowMs();
        found->serverUpdatedAtMs = 0;
    } else {
        // Already a favourite: the stored row keeps its position, name and image, and nothing is
        // written.
        co_return;
    }
    auto saving = _rows.saveAll(std::move(rows));
    co_await std::move(saving);
}

// The list gives the new order, but a stored row missing from it is deleted only if its key is in
// `deletableKeys`. Tiles the caller could not show are thus kept. With A, B and C stored and C, A
// passed, the positions become C 0, A 1 and B 2; naming B as deletable removes it instead.
QCoro::Task<> CompanyBookmarkRepositoryImpl::_replaceFavorites(std::vector<GroceryFavorite> favorites,
                                                               std::set<QString> deletableKeys) {
    auto reading = _rows.getAll();
    const Rows stored = co_await std::move(reading);
    std::map<QString, BookmarkLocalModel> byKey;
    std::vector<QString> keyOrder;
    for (const auto& row : stored) {
        // The map sorts by key, so the stored order is kept separately. If two rows share a key,
        // the later row is used in the place of the first.
        if (!byKey.contains(row.key())) keyOrder.push_back(row.key());
        byKey[row.key()] = row;
    }
    const qint64 now = nowMs();
    qint64 position = 0;
    Rows next;
    std::set<QString> listed;
    for (const auto& tile : favorites) {
        // Skipped before the position is raised, so empty and repeated tiles leave no gaps in the
        // numbering.
        if (tile.entityId.isEmpty() || listed.contains(tile.key())) continue;
        listed.insert(tile.key());
        const auto found = byKey.find(tile.key());
        if (found == byKey.end()) {
            const bool category = tile.type == GroceryFavorite::Type::category;
            // The name and image are stored with the row, so that resolve can still show a
            // category that is not in the local catalogue.
            std::optional<QString> name = category ? (tile.category ? std::optional(tile.category->name) : std::nullopt)
                                                   : (tile.product ? tile.product->name : std::nullopt);
            std::optional<QString> image = category ? (tile.category ? tile.category->image : std::nullopt)
                                                    : (tile.product ? tile.product->image : std::nullopt);
            next.push_back(BookmarkLocalModel{IdGenerator::instance().newId(), category ? kCategory : kProduct, tile.entityId,
                                              position, std::nullopt, name, image, BookmarkSync::process, BookmarkOp::create,
                                              now, 0});
        } else {
            BookmarkLocalModel row = found->second;
            row.position = position;
            row.syncStatus = BookmarkSync::process;
            // An undelivered create has to stay a create, because deliverPositions passes over
            // rows without a server id. Other operations become a reorder, which also cancels a
            // pending deletion when the tile is listed again.
            row.pendingOp = row.pendingOp == BookmarkOp::create ? BookmarkOp::create : BookmarkOp::reorder;
            row.updatedAtMs = now;
            next.push_back(row);
        }
        ++position;
    }
    for (const auto& key : keyOrder) {
        if (listed.contains(key)) continue;
        BookmarkLocalModel row = byKey[key];
        if (deletableKeys.contains(key)) {
            if (!row.serverId) continue;  // never reached the server: gone at once
            row.syncStatus = BookmarkSync::process;
            // The row stays stored as a marker until the server confirms the deletion. Without it
            // the next listing would bring the tile back.
            row.pendingOp = BookmarkOp::delete_;
            row.updatedAtMs = now;
        } else {
            // Kept rows move behind the listed ones in their stored order. Their sync state is
            // left as it was.
            row.position = position++;
        }
        next.push_back(row);
    }
    auto saving = _rows.saveAll(std::move(next));
    co_await std::move(saving);
}

// Puts back in the queue the rows that a 401 or 403 answer had set to fail. Their pendingOp is
// untouched, so the next remote refresh repeats the same operation.
QCoro::Task<> CompanyBookmarkRepositoryImpl::_retryFailed() {
    auto reading = _rows.getAll();
    Rows rows = co_await std::move(reading);
    bool any = false;
    for (auto& row : rows) {
        if (row.syncStatus != BookmarkSync::fail) continue;
        row.syncStatus = BookmarkSync::process;
        any = true;
    }
    // Without a failed row there is nothing to change, and the stored list is not rewritten.
    if (!any) co_return;
    auto saving = _rows.saveAll(std::move(rows));
    co_await std::move(saving);
}

// Reads pages from 1 until one is shorter than pageSize, or until kMaxPages. When the last page is
// exactly full, one more request returns an empty page. A failure on a later page throws and
// discards the earlier ones, so remoteRefresh never merges against a list cut short by an error.
QCoro::Task<std::vector<bookmarks::BookmarkDto>> CompanyBookmarkRepositoryImpl::serverList() {
    std::vector<bookmarks::BookmarkDto> all;
    for (int page = 1; page <= kMaxPages; ++page) {
        auto reading = _api.getBookmarks(page);
        const auto answer = co_await std::move(reading);
        all.insert(all.end(), answer.bookmarks.begin(), answer.bookmarks.end());
        if (static_cast<qint64>(answer.bookmarks.size()) < BookmarksApiClient::pageSize) break;
    }
    co_return all;
}

QCoro::Task<std::vector<BookmarkLocalModel>> CompanyBookmarkRepositoryImpl::remoteRefresh() {
    // The order matters: legacy favourites become pending creates first, so that the drain sends
    // them in this same refresh, and the drain comes before the listing, so that the listing
    // already shows what was sent.
    auto uploading = uploadLegacy();
    co_await std::move(uploading);
    try {
        auto draining = drainOutbox();
        co_await std::move(draining);
    } catch (const std::exception& e) {
        // A failed drain does not stop the refresh. The changes stay queued, and merge lays them
        // over the server's list.
        Log::e(QStringLiteral("drainOutbox error"), e);
    }
    std::vector<bookmarks::BookmarkDto> server;
    bool listed = true;
    try {
        auto listing = serverList();
        server = co_await std::move(listing);
    } catch (const RequestFailure& e) {
        Log::e(QStringLiteral("getFavorites remote error"), e);
        // Only noted here, because co_await is not allowed inside a catch handler; the stored rows
        // are read after it.
        listed = false;
    }
    if (!listed) {
        // Offline: the stored rows, pending changes included.
        auto reading = _rows.getAll();
        co_return co_await std::move(reading);
    }
    // Read after the drain, since its saved result decides which changes are still pending.
    auto reading = _rows.getAll();
    const Rows stored = co_await std::move(reading);
    std::map<QString, BookmarkLocalModel> byKey;
    Rows pending;
    for (const auto& row : stored) {
        byKey[row.key()] = row;
        if (row.pendingOp != BookmarkOp::none) pending.push_back(row);
    }
    Rows serverRows;
    for (const auto& dto : server) {
        BookmarkLocalModel row;
        // A row from the server takes the server id as its local id too. A row created here
        // therefore changes its local id once it is listed, unless merge puts a pending reorder in
        // its place.
        row.localId = dto.id.value_or(IdGenerator::instance().newId());
        row.entityType = dto.entityType;
        row.entityId = dto.entityId;
        row.position = dto.position;
        row.serverId = dto.id;
        const auto known = byKey.find(row.key());
        // The server's name comes first, then the stored one, so a listing without entity details
        // does not wipe a known name. The image follows the same rule.
        row.entityName = dto.entityInfo && dto.entityInfo->name ? dto.entityInfo->name
                         : known != byKey.end()                 ? known->second.entityName
                                                                : std::nullopt;
        row.entityImage = dto.entityInfo && dto.entityInfo->image ? dto.entityInfo->image
                          : known != byKey.end()                  ? known->second.entityImage
                                                                  : std::nullopt;
        row.syncStatus = BookmarkSync::success;
        row.pendingOp = BookmarkOp::none;
        row.serverUpdatedAtMs = serverTimeOf(dto.updatedAt);
        serverRows.push_back(row);
    }
    // A stored row with nothing pending that the server did not list is in neither argument, so it
    // disappears here. This is how a deletion made elsewhere reaches the till.
    Rows merged = merge(std::move(serverRows), pending);
    auto saving = _rows.saveAll(merged);
    co_await std::move(saving);
    co_return merged;
}

// Starts from the server's rows and lays the pending local changes over them, one rule per
// operation.
Rows CompanyBookmarkRepositoryImpl::merge(Rows list, const Rows& pending) {
    for (const auto& row : pending) {
        if (row.pendingOp == BookmarkOp::create) {
            const bool listed = std::any_of(list.begin(), list.end(), [&](const auto& r) {
                return r.entityType == row.entityType && r.entityId == row.entityId;
            });
            // If the server already lists the entity, its row stands and the pending create is
            // dropped, which avoids a duplicate tile.
            if (!listed) list.push_back(row);
        } else if (row.pendingOp == BookmarkOp::delete_) {
            // The server's row gives way to the local marker, so the tile stays hidden and the
            // deletion stays queued.
            if (row.serverId)
                std::erase_if(list, [&](const auto& r) { return r.serverId && *r.serverId == *row.serverId; });
            list.push_back(row);
        } else if (row.pendingOp == BookmarkOp::reorder) {
            auto found = std::find_if(list.begin(), list.end(),
                                      [&](const auto& r) { return r.serverId && row.serverId && *r.serverId == *row.serverId; });
            if (found == list.end()) continue;  // the server no longer has it
            // The local position wins unless the server's row has changed since the time the local
            // one carries. A local time of 1000 loses to a server time of 2000, but wins against
            // 1000 or when it is 0.
            if (row.serverUpdatedAtMs <= 0 || row.serverUpdatedAtMs >= found->serverUpdatedAtMs) {
                const qint64 serverTime = found->serverUpdatedAtMs;
                *found = row;
                // The copied row brought its older time along. Putting the server's time back
                // keeps the next deliverPositions from taking this row for stale.
                found->serverUpdatedAtMs = serverTime;
            }
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        // Equal positions fall back to the entity id, so the order does not depend on how the list
        // was put together.
        return a.position != b.position ? a.position < b.position : a.entityId < b.entityId;
    });
    return list;
}

QCoro::Task<> CompanyBookmarkRepositoryImpl::drainOutbox() {
    auto reading = _rows.getAll();
    Rows rows = co_await std::move(reading);
    Rows due;
    for (const auto& row : rows)
        if (row.syncStatus == BookmarkSync::process) due.push_back(row);
    // Oldest change first, so creates and deletions reach the server in the order they were made.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.updatedAtMs < b.updatedAtMs; });
    // `due` is a snapshot that supplies just the ids and operations. The live list is moved into
    // each deliver method and comes back with the outcome, since these calls may change or erase
    // rows.
    for (const auto& row : due) {
        if (row.pendingOp == BookmarkOp::create) {
            auto creating = deliverCreate(std::move(rows), row.localId);
            rows = co_await std::move(creating);
        } else if (row.pendingOp == BookmarkOp::delete_) {
            auto deleting = deliverDelete(std::move(rows), row.localId);
            rows = co_await std::move(deleting);
        }
    }
    // Checked after the loop, because a create delivered there has turned into a reorder. Its
    // position then goes out in this same drain.
    const bool positions = std::any_of(rows.begin(), rows.end(), [](const auto& r) {
        return r.pendingOp == BookmarkOp::reorder && r.serverId && r.syncStatus == BookmarkSync::process;
    });
    if (positions) {
        auto sending = deliverPositions(std::move(rows));
        rows = co_await std::move(sending);
    }
    // Saved once, at the end. If an error cuts the drain short, the stored rows keep their old
    // operations and are sent again; a repeated create then meets 409 and a repeated deletion 404,
    // both of which are handled.
    auto saving = _rows.saveAll(std::move(rows));
    co_await std::move(saving);
}

QCoro::Task<Rows> CompanyBookmarkRepositoryImpl::deliverCreate(Rows rows, QString localId) {
    auto row = findLocal(rows, localId);
    if (row == rows.end()) co_return rows;
    const QString type = row->entityType;
    const QString id = row->entityId;
    std::exception_ptr failure;
    std::optional<bookmarks::BookmarkDto> created;
    try {
        auto creating = _api.createBookmark(bookmarks::BookmarkRequest{type, id});
        created = co_await std::move(creating);
    } catch (const RequestFailure&) {
        // Kept for later, because the 409 branch awaits another request and co_await is not
        // allowed in a catch handler.
        failure = std::current_exception();
    }
    row = findLocal(rows, localId);
    if (created) {
        row->serverId = created->id;
        row->syncStatus = BookmarkSync::process;
        // The create request carries the type and id but no position, so the row stays queued as a
        // reorder to deliver that as well.
        row->pendingOp = BookmarkOp::reorder;
        row->serverUpdatedAtMs = serverTimeOf(created->updatedAt);
        co_return rows;
    }
    // Without a verdict the status is empty and matches none of the branches. The row then stays a
    // queued create, as it does for a status not listed here, such as 500.
    const auto status = httpOutcomeOf(failure).status;
    if (status == 400) {
        // The back office refused the request itself, and repeating it would send the same type
        // and id, so the favourite is dropped.
        rows.erase(row);
    } else if (status == 401 || status == 403) {
        // Takes the row out of the queue until retryFailed, as drainOutbox picks up only rows in
        // process.
        row->syncStatus = BookmarkSync::fail;
    } else if (status == 409) {
        // The bookmark already exists on the server. Its id is needed before the position can be
        // sent or the bookmark deleted later.
        auto looking = findServerId(type, id);
        const auto serverId = co_await std::move(looking);
        row = findLocal(rows, localId);
        if (serverId) {
            row->serverId = serverId;
            row->syncStatus = BookmarkSync::process;
            row->pendingOp = BookmarkOp::reorder;
        } else {
            // No id was found, or the lookup failed. The row leaves the queue, and the next
            // successful listing decides whether it stays.
            row->syncStatus = BookmarkSync::success;
            row->pendingOp = BookmarkOp::none;
        }
    }
    co_return rows;
}

QCoro::Task<Rows> CompanyBookmarkRepositoryImpl::deliverDelete(Rows rows, QString localId) {
    auto row = findLocal(rows, localId);
    if (row == rows.end()) co_return rows;
    // The server has no known bookmark for this row, so removing it locally is enough.
    if (!row->serverId) {
        rows.erase(row);
        co_return rows;
    }
    std::optional<int> status;
    bool failed = false;
    try {
        auto deleting = _api.deleteBookmark(*row->serverId);
        co_await std::move(deleting);
    } catch (const RequestFailure& e) {
        failed = true;
        status = verdictStatus(e);
    }
    row = findLocal(rows, localId);
    // A 404 verdict means the bookmark is already gone, which is the wanted result. Failures other
    // than 404, 401 and 403 leave the row queued for the next drain.
    if (!failed || status == 404) {
        rows.erase(row);
    } else if (status == 401 || status == 403) {
        row->syncStatus = BookmarkSync::fail;
    }
    co_return rows;
}

QCoro::Task<Rows> CompanyBookmarkRepositoryImpl::deliverPositions(Rows rows) {
    std::map<QString, qint64> seen;
    // Fetches the server's current update times to notice positions changed elsewhere. If this
    // fails, or a bookmark is not on the first page, its time counts as 0 and the local position
    // is sent.
    try {
        auto reading = _api.getBookmarks(1);
        const auto page = co_await std::move(reading);
        for (const auto& dto : page.bookmarks)
            if (dto.id) seen[*dto.id] = serverTimeOf(dto.updatedAt);
    } catch (const RequestFailure&) {
    }
    // Indexes into `rows`, which stay valid because this method neither adds nor removes rows.
    std::vector<std::size_t> send;
    std::vector<std::size_t> stale;
    bookmarks::BookmarkPositionsRequest request;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.pendingOp != BookmarkOp::reorder || !r.serverId || r.syncStatus != BookmarkSync::process) continue;
        const qint64 serverTime = seen.contains(*r.serverId) ? seen[*r.serverId] : 0;
        // The server changed the bookmark after the state this row was based on, for example 1000
        // here against 2000 there. The local position is then given up instead of overwriting the
        // newer one.
        if (r.serverUpdatedAtMs > 0 && r.serverUpdatedAtMs < serverTime) {
            stale.push_back(i);
        } else {
            send.push_back(i);
            request.bookmarks.push_back(bookmarks::BookmarkPositionItemDto{r.serverId, r.position});
        }
    }
    // Takes stale rows out of the queue with the server's time. It runs when there is nothing to
    // send or after a successful send; if the send fails, stale rows stay queued and are judged
    // again next time.
    auto settleStale = [&] {
        for (const auto i : stale) {
            auto& r = rows[i];
            r.pendingOp = BookmarkOp::none;
            r.syncStatus = BookmarkSync::success;
            if (seen.contains(*r.serverId)) r.serverUpdatedAtMs = seen[*r.serverId];
        }
    };
    if (send.empty()) {
        settleStale();
        co_return rows;
    }
    // The positions are one list that replaces the server's: after a lost answer the rows stay
    // queued and the next refresh sends the same list again, which is harmless.
    std::optional<int> status;
    bool failed = false;
    try {
        auto sending = _api.updatePositions(request);
        co_await std::move(sending);
    } catch (const RequestFailure& e) {
        failed = true;
        status = verdictStatus(e);
    }
    if (!failed) {
        for (const auto i : send) {
            rows[i].pendingOp = BookmarkOp::none;
            rows[i].syncStatus = BookmarkSync::success;
            // The update just made gives the server a newer time that is not read back. Keeping
            // the old one would make the next local reorder look stale, so it is set to 0, not
            // known.
            rows[i].serverUpdatedAtMs = 0;
        }
        settleStale();
    } else if (status == 401 || status == 403) {
        // Just the rows that were sent are set to fail. After any other failure they remain in
        // process and go out again.
        for (const auto i : send) rows[i].syncStatus = BookmarkSync::fail;
    }
    co_return rows;
}

// Pages through the server's list and stops at the first match. A request failure ends as an empty
// result too, so the caller cannot tell it from a bookmark that is not there.
QCoro::Task<std::optional<QString>> CompanyBookmarkRepositoryImpl::findServerId(QString entityType, QString entityId) {
    try {
        for (int page = 1; page <= kMaxPages; ++page) {
            auto reading = _api.getBookmarks(page);
            const auto answer = co_await std::move(reading);
            for (const auto& dto : answer.bookmarks)
                if (dto.entityType == entityType && dto.entityId == entityId) co_return dto.id;
            if (static_cast<qint64>(answer.bookmarks.size()) < BookmarksApiClient::pageSize) break;
        }
    } catch (const RequestFailure&) {
    }
    co_return std::nullopt;
}

// Moves the product ids kept in the settings into bookmark rows, once. The migrated flag ends the
// method early on later refreshes.
QCoro::Task<> CompanyBookmarkRepositoryImpl::uploadLegacy() {
    if (_settings.bookmarksMigratedToBackend()) co_return;
    const QStringList legacy = _settings.bookmarkProducts();
    if (legacy.isEmpty()) {
        auto marking = _settings.setBookmarksMigratedToBackend();
        co_await std::move(marking);
        co_return;
    }
    try {
        auto reading = _api.getBookmarks(1);
        const auto page = co_await std::move(reading);
        // The server already holds bookmarks, so they stand and the old list is not added to them.
        if (!page.bookmarks.empty()) {
            auto marking = _settings.setBookmarksMigratedToBackend();
            co_await std::move(marking);
            co_return;
        }
    } catch (const RequestFailure& e) {
        Log::w(QStringLiteral("CompanyBookmarkRepository: favourites of the earlier release wait for the server"), e);
        // Returns without setting the flag, so the next remote refresh tries again.
        co_return;
    }
    for (const auto& id : legacy) {
        if (id.isEmpty()) continue;
        auto finding = _entities.liveProduct(id);
        const auto product = co_await std::move(finding);
        // Calls the underscore method directly, since this code already runs inside a _chain body.
        // Each call appends behind the last position, which keeps the old order. A product that is
        // no longer live is added as well, without name or image.
        auto adding = _addFavorite(id, product ? product->image : std::nullopt, product ? product->name : std::nullopt);
        co_await std::move(adding);
    }
    // Set last, so an interrupted run is repeated. Ids stored by then are found by _addFavorite
    // and not added twice.
    auto marking = _settings.setBookmarksMigratedToBackend();
    co_await std::move(marking);
}

// Turns rows into tiles, keeping their order. A row whose entity cannot be shown gives no tile but
// stays stored, which is why _replaceFavorites keeps unlisted rows.
QCoro::Task<std::vector<GroceryFavorite>> CompanyBookmarkRepositoryImpl::resolve(Rows rows) {
    // Categories first, in one read, so that their product counts come in one read too.
    std::vector<QString> categoryIds;
    for (const auto& row : rows)
        if (row.pendingOp != BookmarkOp::delete_ && row.entityType == kCategory) categoryIds.push_back(row.entityId);
    // An empty value marks a category that is not stored locally. A deleted one keeps its entry
    // but is left out of `live`, so its products are not counted.
    std::map<QString, std::optional<FavouriteEntities::Category>> categories;
    std::set<QString> live;
    if (!categoryIds.empty()) {
        auto finding = _entities.categories(categoryIds);
        auto found = co_await std::move(finding);
        for (const auto& id : categoryIds) {
            const auto stored = found.find(id);
            if (stored == found.end()) {
                // A category the till has not synchronised (the cashier holds no catalogue right):
                // its products are stored all the same, and count.
                categories[id] = std::nullopt;
                live.insert(id);
                continue;
            }
            if (!stored->second.deleted) live.insert(stored->second.id);
            categories[id] = stored->second;
        }
    }
    std::map<QString, qint64> counts;
    if (!live.empty()) {
        try {
            auto counting = _entities.countByCategories(live);
            counts = co_await std::move(counting);
        } catch (const std::exception& e) {
            // A failed count is logged and the tiles show 0, so the favourites still appear.
            Log::e(QStringLiteral("activeCategoryProductCount error"), e);
        }
    }
    // The product tiles' products in one read.
    std::vector<QString> productIds;
    for (const auto& row : rows)
        if (row.pendingOp != BookmarkOp::delete_ && row.entityType == kProduct) productIds.push_back(row.entityId);
    std::map<QString, SaleProductEntity> products;
    if (!productIds.empty()) {
        auto finding = _entities.liveProducts(std::move(productIds));
        products = co_await std::move(finding);
    }
    std::vector<GroceryFavorite> tiles;
    for (const auto& row : rows) {
        if (row.pendingOp == BookmarkOp::delete_ || row.entityType == u"folder") continue;
        GroceryFavorite tile;
        tile.entityId = row.entityId;
        tile.position = row.position;
        tile.bookmarkId = row.serverId;
        if (row.entityType == kCategory) {
            tile.type = GroceryFavorite::Type::category;
            // The entry exists, because the loop above added one for each category row not
            // awaiting deletion.
            const auto& category = categories[row.entityId];
            if (!category) {
                if (!row.entityName) continue;  // nothing to show it by
                // A category without an entry in `counts` shows 0 products.
                const auto count = counts.find(row.entityId);
                tile.category = GroceryCategoryEntity{row.entityId, *row.entityName, count == counts.end() ? 0 : count->second,
                                                      row.entityImage};
            } else {
                // Deleted in the local catalogue: the tile is hidden even though the bookmark row
                // remains.
                if (category->deleted) continue;
                const auto count = counts.find(category->id);
                tile.category = GroceryCategoryEntity{category->id, category->name, count == counts.end() ? 0 : count->second,
                                                      row.entityImage};
            }
        } else {
            const auto product = products.find(row.entityId);
            // The product is missing, archived or deleted locally, so there is nothing to show or
            // sell.
            if (product == products.end()) continue;
            tile.product = product->second;
        }
        tiles.push_back(std::move(tile));
    }
    co_return tiles;
}

}  // namespace marvo
