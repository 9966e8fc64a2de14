// The category side of the favourites store: the category search of the favourites editor and
// the products of an opened category tile, sold most recently first.
#include <QDateTime>

#include <algorithm>
#include <numeric>

#include "core/async/clock.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/data/company_bookmark_repository_impl.h"

namespace marvo {

// Every id found goes into a single countByCategories call, which is skipped when the search finds
// nothing. A failure is logged and rethrown, so the caller can tell it from an empty result;
// getCategoryProducts, by contrast, answers a failure with an empty list.
QCoro::Task<std::vector<GroceryCategoryEntity>> CompanyBookmarkRepositoryImpl::searchCategories(QString query) {
    try {
        auto searching = _entities.searchCategories(query);
        const auto found = co_await std::move(searching);
        std::set<QString> ids;
        for (const auto& c : found) ids.insert(c.id);
        std::map<QString, qint64> counts;
        if (!ids.empty()) {
            auto counting = _entities.countByCategories(ids);
            counts = co_await std::move(counting);
        }
        std::vector<GroceryCategoryEntity> out;
        out.reserve(found.size());
        for (const auto& c : found) {
            const auto count = counts.find(c.id);
            // The counts map may lack a category: with ids A and B found and only A counted as 4,
            // B is still listed, with 0.
            out.push_back(GroceryCategoryEntity{c.id, c.name, count == counts.end() ? 0 : count->second, std::nullopt});
        }
        co_return out;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("searchCategories error"), e);
        throw;
    }
}

QCoro::Task<std::vector<SaleProductEntity>> CompanyBookmarkRepositoryImpl::getCategoryProducts(QString categoryId) {
    try {
        auto reading = _entities.categoryProducts(categoryId);
        auto products = co_await std::move(reading);
        auto timing = lastSoldByProduct();
        const auto lastSold = co_await std::move(timing);
        // Positions are sorted rather than the products, so soldAt can keep reading the untouched
        // list while the sort runs. The products are moved out only afterwards.
        std::vector<std::size_t> order(products.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        auto soldAt = [&](std::size_t i) -> const QDateTime* {
            const auto found = lastSold.find(products[i].id.value_or(QString()));
            return found == lastSold.end() ? nullptr : &found->second;
        };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const QDateTime* ta = soldAt(a);
            const QDateTime* tb = soldAt(b);
            // Latest sale first, then products without a known sale. With P1 sold at 10:00, P2
            // never and P3 at 12:00, the order is P3, P1, P2. Equal times, or two unsold products,
            // keep the order they were read in.
            if (ta && tb && *ta != *tb) return *ta > *tb;
            if ((ta != nullptr) != (tb != nullptr)) return ta != nullptr;
            return a < b;
        });
        std::vector<SaleProductEntity> sorted;
        sorted.reserve(products.size());
        for (const auto i : order) sorted.push_back(std::move(products[i]));
        co_return sorted;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("getCategoryProducts error"), e);
        co_return std::vector<SaleProductEntity>{};
    }
}

void CompanyBookmarkRepositoryImpl::invalidateLastSoldCache() {
    _lastSold.reset();
    // Dropping the kept map does not reach a read that is already suspended in lastSoldByProduct;
    // the changed number tells that read not to store its result.
    ++_lastSoldGeneration;
}

QCoro::Task<std::map<QString, QDateTime>> CompanyBookmarkRepositoryImpl::lastSoldByProduct() {
    const QDateTime now = Clock::instance().nowLocal();
    // Whole minutes are compared: a map 4 min 59 s old counts as 4 and is reused, one exactly 5
    // min old counts as 5 and is read again.
    if (_lastSold && _lastSold->computedAt.msecsTo(now) / 60000 < kLastSoldMinutes) co_return _lastSold->byProduct;
    const int generation = _lastSoldGeneration;
    std::map<QString, QDateTime> byProduct;
    try {
        ++_soldLineReads;
        auto reading = _entities.soldLines();
        const auto lines = co_await std::move(reading);
        const QDateTime cutOff = now.addSecs(-kLastSoldDays * 24 * 3600);
        // Lines of one order share its sale time: parse each run of equal texts once.
        QString lastText;
        QDateTime lastParsed;
        bool parsedOnce = false;
        for (const auto& line : lines) {
            // A line without a sale time becomes an empty text, which parses to an invalid date
            // and is skipped below.
            const QString text = line.soldAtUtc.value_or(QString());
            if (!parsedOnce || text != lastText) {
                lastText = text;
                lastParsed = QDateTime::fromString(text, Qt::ISODateWithMs);
                parsedOnce = true;
            }
            if (!lastParsed.isValid() || lastParsed < cutOff) continue;
            // The lines may come in any order: for one product sold on the 3rd, the 7th and the
            // 5th, the entry goes from the 3rd to the 7th and stays there.
            auto [entry, fresh] = byProduct.try_emplace(line.productId, lastParsed);
            if (!fresh && entry->second < lastParsed) entry->second = lastParsed;
        }
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("lastSoldByProduct error"), e);
        // A partly filled map would rank some products and not others. Emptied, it leaves the
        // products in the order they were read, and the caller still gets its list.
        byProduct.clear();
    }
    // A sale completed while the history was read makes this result old: it is not kept.
    if (generation == _lastSoldGeneration) _lastSold = LastSold{byProduct, Clock::instance().nowLocal()};
    co_return byProduct;
}

}  // namespace marvo
