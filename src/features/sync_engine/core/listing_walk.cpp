#include "features/sync_engine/core/listing_walk.h"

namespace marvo {

ListingWalk::Next ListingWalk::takePage(const std::vector<QString>& ids) {
    ++_pages;
    if (ids.empty()) return Next::complete;
    // A row twice on one page is the server's own repetition, not a move of the listing.
    QSet<QString> page;
    for (const QString& id : ids) {
        if (id.isEmpty()) continue;
        if (_seen.contains(id)) _stop = Stop::repeated;
        page.insert(id);
    }
    _seen.unite(page);
    if (_stop == Stop::repeated) return Next::incomplete;
    if (_pages >= _maxPages) {
        _stop = Stop::pageLimit;
        return Next::incomplete;
    }
    return Next::nextPage;
}

}  // namespace marvo
