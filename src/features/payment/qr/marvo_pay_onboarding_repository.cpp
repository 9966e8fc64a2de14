/*
 * Reads, saves and switches off the payment service's shop configurations, sharing one cached read
 * among its callers. getMarvoPayShops starts a detached fetch, which completes the shared Read for
 * whoever waits and drops it from the cache on failure. Saving and switching off both go through
 * put, which sends one request and, when the answer was lost, reads the shops back to learn
 * whether the write landed. The _owner holder outlives the repository, so code resuming after a
 * wait can tell whether it still exists.
 */
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/payment/public/marvo_pay_onboarding.h"

#include <QHashFunctions>

#include <algorithm>

#include "core/async/detached.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "core/network/errors/answer_lost.h"
#include "shared/data/lost_answer_guard.h"
#include "shared/data/settle_by_looking.h"

namespace marvo {

QString toString(MarvoPayShopStatus status) {
    switch (status) {
    case MarvoPayShopStatus::active: return QStringLiteral("active");
    case MarvoPayShopStatus::inactive: return QStringLiteral("inactive");
    case MarvoPayShopStatus::unknown: break;
    }
    // Also reached by a value outside the enum, so a text is returned in every case.
    return QStringLiteral("unknown");
}

QString toString(const MarvoPayShopConfigEntity& c) {
    // An empty secret stays empty, so a log still shows whether one is set.
    const QString secret = c.paymegoSecret.isEmpty() ? QString() : QStringLiteral("***");
    // The multi-argument arg() fills all places in one pass, so a "%1" inside a stored value is
    // not replaced again.
    return QStringLiteral("MarvoPayShopConfigEntity(shopId: %1, multicardStoreId: %2, paymegoCashboxId: %3, "
                          "paymegoSecret: %4, defaultIkpu: %5, defaultPackageCode: %6, status: %7)")
        .arg(c.shopId, c.multicardStoreId, c.paymegoCashboxId, secret, c.defaultIkpu, c.defaultPackageCode,
             toString(c.status));
}

// Covers the same seven fields as the defaulted operator==, so equal configurations hash alike. A
// field that takes no part in the comparison must not be added here.
size_t qHash(const MarvoPayShopConfigEntity& c, size_t seed) {
    return qHashMulti(seed, c.shopId, c.multicardStoreId, c.paymegoCashboxId, c.paymegoSecret, c.defaultIkpu,
                      c.defaultPackageCode, static_cast<int>(c.status));
}

namespace {

// Missing fields become empty texts and a missing status becomes unknown. An answer holding just a
// shop id therefore gives an entity whose isConfigured() is false.
MarvoPayShopConfigEntity entityOf(const marvo_pay::MarvoPayShopResponse& s) {
    MarvoPayShopConfigEntity e;
    e.shopId = s.shopId.value_or(QString());
    e.multicardStoreId = s.multicardStoreId.value_or(QString());
    e.paymegoCashboxId = s.paymegoCashboxId.value_or(QString());
    e.paymegoSecret = s.paymegoSecret.value_or(QString());
    e.defaultIkpu = s.defaultIkpu.value_or(QString());
    e.defaultPackageCode = s.defaultPackageCode.value_or(QString());
    switch (s.status.value_or(marvo_pay::MarvoPayShopStatusDto::unknown)) {
    case marvo_pay::MarvoPayShopStatusDto::active: e.status = MarvoPayShopStatus::active; break;
    case marvo_pay::MarvoPayShopStatusDto::inactive: e.status = MarvoPayShopStatus::inactive; break;
    case marvo_pay::MarvoPayShopStatusDto::unknown: e.status = MarvoPayShopStatus::unknown; break;
    }
    return e;
}

// The shop id goes as stored; the ids and codes without surrounding blanks.
marvo_pay::MarvoPayOnboardingShopRequest requestOf(const MarvoPayShopConfigEntity& c, MarvoPayShopStatus status) {
    marvo_pay::MarvoPayOnboardingShopRequest r;
    r.shopId = c.shopId;
    // Taken from the argument, not from c.status, so put can send a shop as inactive while the
    // caller's entity keeps its former status.
    r.status = toString(status);
    r.multicardStoreId = c.multicardStoreId.trimmed();
    r.paymegoCashboxId = c.paymegoCashboxId.trimmed();
    r.paymegoSecret = c.paymegoSecret.trimmed();
    r.defaultIkpu = c.defaultIkpu.trimmed();
    r.defaultPackageCode = c.defaultPackageCode.trimmed();
    return r;
}

}  // namespace

QCoro::Task<std::vector<MarvoPayShopConfigEntity>> MarvoPayOnboardingRepositoryImpl::getMarvoPayShops() {
    if (!_cache) {
        // Stored before the fetch starts, so a caller arriving meanwhile joins this read. The id
        // tells reads apart: if read 1 fails after an invalidation and the start of read 2, 1
        // differs from 2 and the cache keeps read 2.
        _cache = Read{Completer<Shops>(), ++_reads};
        // The read runs to its end even when every caller has gone away.
        startDetached(fetch(_owner, &_api, *_cache), QStringLiteral("MarvoPay: shop configurations"));
    }
    auto waiting = _cache->done.future();
    Shops shops = co_await std::move(waiting);
    co_return shops;
}

// Static and given everything by value, because it runs detached and may finish after the
// repository is destroyed. The destructor nulls *owner, which is why the pointer is checked before
// the cache is touched.
QCoro::Task<> MarvoPayOnboardingRepositoryImpl::fetch(std::shared_ptr<MarvoPayOnboardingRepositoryImpl*> owner,
                                                      MarvoPayApiClient* api, Read read) {
    std::exception_ptr failure;
    Shops shops;
    try {
        auto call = api->getMarvoPayShops();
        const marvo_pay::MarvoPayShopsResponse answer = co_await std::move(call);
        for (const auto& s : answer.shops.value_or(std::vector<marvo_pay::MarvoPayShopResponse>{}))
            shops.push_back(entityOf(s));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed read is never kept; a newer read started after an invalidation stays.
        if (*owner && (*owner)->_cache && (*owner)->_cache->id == read.id) (*owner)->_cache.reset();
        // Comes after the cache is emptied, so a waiter that asks again on this error starts a new
        // read instead of joining the failed one.
        read.done.completeError(failure);
    } else {
        read.done.complete(std::move(shops));
    }
}

namespace {

// Whether the service holds every shop of `sent` as it was sent.
bool holdsAll(const std::vector<marvo_pay::MarvoPayOnboardingShopRequest>& sent, const marvo_pay::MarvoPayShopsResponse& read) {
    const auto shops = read.shops.value_or(std::vector<marvo_pay::MarvoPayShopResponse>{});
    for (const auto& wanted : sent) {
        const auto held = std::find_if(shops.begin(), shops.end(), [&](const auto& s) { return s.shopId == wanted.shopId; });
        if (held == shops.end()) return false;
        const MarvoPayShopConfigEntity now = entityOf(*held);
        // The sent values are already trimmed, so " 55 " in the entity is compared as "55". A
        // field absent on either side counts as empty, and a status that is missing in the answer
        // matches a sent "unknown".
        if (toString(now.status) != wanted.status.value_or(QString()) ||
            now.multicardStoreId != wanted.multicardStoreId.value_or(QString()) ||
            now.paymegoCashboxId != wanted.paymegoCashboxId.value_or(QString()) ||
            now.paymegoSecret != wanted.paymegoSecret.value_or(QString()) ||
            now.defaultIkpu != wanted.defaultIkpu.value_or(QString()) ||
            now.defaultPackageCode != wanted.defaultPackageCode.value_or(QString()))
            return false;
    }
    return true;
}

QCoro::Task<bool> savedAsSent(MarvoPayApiClient* api, std::vector<marvo_pay::MarvoPayOnboardingShopRequest> sent) {
    auto reading = api->getMarvoPayShops();
    const marvo_pay::MarvoPayShopsResponse read = co_await std::move(reading);
    co_return holdsAll(sent, read);
}

}  // namespace

QCoro::Task<> MarvoPayOnboardingRepositoryImpl::put(const std::vector<MarvoPayShopConfigEntity>& configs,
                                                    std::optional<MarvoPayShopStatus> status) {
    marvo_pay::MarvoPayOnboardingRequest request;
    for (const auto& c : configs) request.shops.push_back(requestOf(c, status.value_or(c.status)));
    // Copied before the request is moved away; the look after a lost answer compares against
    // exactly what was sent.
    const auto sent = request.shops;
    bool lost = false;
    try {
        auto sending = _api.putMarvoPayOnboarding(std::move(request));
        co_await std::move(sending);
    } catch (...) {
        try {
            throwIfAnswerLost(std::current_exception(), QStringLiteral("MarvoPay onboarding"));
        } catch (const AnswerLost&) {
            lost = true;
        }
        // The inner handler has ended here, so this rethrows the request's own exception and not
        // AnswerLost.
        if (!lost) throw;
    }
    if (!lost) co_return;
    // The settings are the service's to read back. Saving the same settings again on a new press
    // is harmless (they replace what the service holds), so one look settles it.
    MarvoPayApiClient* api = &_api;
    // The lambda owns its copy of the sent shops and a plain client pointer, so the look does not
    // reach through this repository.
    auto looking = settleByLooking([api, sent] { return savedAsSent(api, sent); }, QStringLiteral("MarvoPay onboarding"),
                                   TimerSource::instance(), std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    const Settlement settled = co_await std::move(looking);
    // A look that finds all shops as sent falls through both checks, and the save counts as done.
    if (settled == Settlement::notLanded) throw NotCarriedOut(QStringLiteral("MARVO_PAY_ONBOARDING_NOT_SAVED"));
    if (settled == Settlement::unknown) throw OutcomeUnknown(QStringLiteral("MARVO_PAY_ONBOARDING_UNKNOWN"));
}

QCoro::Task<> MarvoPayOnboardingRepositoryImpl::saveMarvoPayOnboarding(std::vector<MarvoPayShopConfigEntity> configs) {
    // Copied into the coroutine while the repository surely exists; after the wait the check below
    // goes through this copy, not through a member.
    const auto owner = _owner;
    std::exception_ptr failure;
    try {
        auto sending = put(configs, std::nullopt);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // Readers after a save see the service's new state, whatever the answer was.
    if (*owner) (*owner)->invalidateShops();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::vector<MarvoPayShopConfigEntity>> MarvoPayOnboardingRepositoryImpl::deactivateConfiguredShops() {
    // Without this the list could come from an older cached read, and outdated settings would be
    // sent back along with the inactive status.
    invalidateShops();
    auto reading = getMarvoPayShops();
    const Shops all = co_await std::move(reading);
    Shops configured;
    for (const auto& c : all)
        if (c.isConfigured()) configured.push_back(c);
    // No request is sent for an empty list.
    if (configured.empty()) co_return configured;
    auto sending = put(configured, MarvoPayShopStatus::inactive);
    co_await std::move(sending);
    co_return configured;
}

namespace {

// Warms the cache by calling getMarvoPayShops, so later readers share its result until it is
// invalidated. It answers the number of shops, passes a failed read on to its caller, and keeps
// the repository alive through its shared pointer.
class OnboardingShopsPrefetch final : public MarvoPayShopsPrefetch {
public:
    explicit OnboardingShopsPrefetch(std::shared_ptr<MarvoPayOnboardingRepository> onboarding) : _onboarding(std::move(onboarding)) {}
    QCoro::Task<qint64> prefetch() override {
        auto fetch = _onboarding->getMarvoPayShops();
        const auto shops = co_await std::move(fetch);
        co_return static_cast<qint64>(shops.size());
    }

private:
    std::shared_ptr<MarvoPayOnboardingRepository> _onboarding;
};

}  // namespace

std::shared_ptr<MarvoPayShopsPrefetch> marvoPayShopsPrefetch(std::shared_ptr<MarvoPayOnboardingRepository> onboarding) {
    return std::make_shared<OnboardingShopsPrefetch>(std::move(onboarding));
}

}  // namespace marvo
