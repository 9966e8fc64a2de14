/*
 * Turns the page-size document into sync limits and keeps the last good copy in memory. Each run
 * either reuses that copy or fetches anew, then derives the limits from whichever document is
 * held.
 */
#include "features/sync_engine/inbound_sync/data/repositories/sync_configuration_source.h"

#include <exception>

#include "core/async/clock.h"
#include "core/network/json_worker.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/data/models/git_limit_config_dto.h"

namespace marvo {

SyncLimits SyncConfigurationSource::limitsFrom(const std::optional<GitLimitConfig>& d) {
    SyncLimits l;
    if (!d) return l;
    // Fields fall back one by one: a document with only products 200 gives orders 100 and
    // customers 500.
    l.products = d->products.value_or(500);
    l.orders = d->orders.value_or(100);
    l.customers = d->customers.value_or(500);
    l.categories = 500;
    // Debts follow the products size, so 200 there means 200 here.
    l.debts = d->products.value_or(500);
    return l;
}

QCoro::Task<int> SyncConfigurationSource::syncConfigurations() {
    const QDateTime now = _clock.nowUtc();
    if (_document && _readAt && _readAt->secsTo(now) < 600) {
        _limits = limitsFrom(_document);
        co_return 0;
    }
    try {
        auto fetch = _fetch();
        QByteArray body = co_await fetch;
        auto reading = JsonWorker::execute([body = std::move(body)] {
            const Json json = Json::parse(body.constData(), body.constData() + body.size());
            if (!json.is_object()) throw JsonDecodeError("", "a JSON object");
            return GitLimitConfigMapper::toModel(fromJson<GitLimitConfigDto>(json));
        });
        const GitLimitConfig document = co_await std::move(reading);
        // Reached only after fetching and decoding both succeeded. A failure leaves the old
        // document and its read time, so the next call tries again.
        _document = document;
        _readAt = _clock.nowUtc();
        _limits = limitsFrom(_document);
        co_return 1;
    } catch (const std::exception& e) {
        Log::w(QStringLiteral("inbound sync: reading conf.json failed — keeping the page sizes already in force"), e);
    }
    _limits = limitsFrom(_document);
    co_return 0;
}

}  // namespace marvo
