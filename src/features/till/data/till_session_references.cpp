/*
 * Answers the till's questions about settings, people, shops and synchronisation by passing them
 * to the session's parts in _p. One-off reads await a task and hand on its result or exception,
 * while the listen and watch methods return streams. The till switches are the one stream put
 * together here: five sources are merged and followed just while somebody listens. Payment types,
 * payment-service shops, inbound sync, feature flags and storage may be null and are checked
 * before use; the reference data and the discount limits are used unchecked and must be set.
 */
#include "features/till/data/till_session_references.h"

#include "core/local_source/local_storage.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/feature_flags/feature_flags_service.h"
#include "core/services/logging/log.h"
#include "features/return_exchange/public/order_marvo_pay_coverage.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/till/data/discount_limit_repository.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/till/public/marvo_pay_shops_prefetch.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

namespace {

// Does not return, so a caller can test a part for null, call this and use the part on the next
// line. Inside a coroutine the exception is kept in the task and comes out when the caller awaits
// it, not at the call.
[[noreturn]] void unavailable(const char* operation) { throw SaleOperationUnavailable(QString::fromLatin1(operation)); }

// The switches' sources, followed while the switches are listened to.
struct SwitchSources {
    // The last value of each source, so a change in one goes out together with the other four. A
    // source that has not spoken yet shows the default of TillSwitches.
    TillSwitches told;
    std::vector<Subscription> subscriptions;
};

// One stream of the five switches: each source's value is put in its place and the switches as
// told so far go out; a source's error goes out unchanged.
Stream<TillSwitches> switchesOf(Stream<bool> allowNegativeBalance, Stream<bool> gs1, Stream<bool> multipleBarcodes,
                                Stream<bool> epos, Stream<std::optional<DiscountLimitSettings>> limits) {
    Stream<TillSwitches> out;
    auto sources = std::make_shared<SwitchSources>();
    // The callbacks hold the stream and the sources weakly. The stream's hooks own the sources and
    // the sources own the subscriptions, so strong references in the callbacks could close a ring
    // that keeps them all alive.
    const auto weakOut = out.weakRef();
    out.setOnFirstListen([=] {
        const std::weak_ptr<SwitchSources> weak = sources;
        auto told = [weak, weakOut](auto put) {
            return [weak, weakOut, put](const auto& value) {
                auto live = weak.lock();
                auto o = weakOut.lock();
                if (!live || !o) return;
                // If gs1 tells true first, listeners get gs1Enabled true beside four defaults;
                // when epos then tells true, they get both. Listeners must accept such partial
                // values until all five have spoken.
                put(live->told, value);
                o->add(live->told);
            };
        };
        auto failed = [weakOut](std::exception_ptr error) {
            if (auto o = weakOut.lock()) o->addError(error);
        };
        auto& subs = sources->subscriptions;
        subs.push_back(allowNegativeBalance.listen(told([](TillSwitches& t, bool v) { t.allowNegativeBalance = v; }), failed));
        subs.push_back(gs1.listen(told([](TillSwitches& t, bool v) { t.gs1Enabled = v; }), failed));
        subs.push_back(multipleBarcodes.listen(told([](TillSwitches& t, bool v) { t.multipleBarcodesEnabled = v; }), failed));
        subs.push_back(epos.listen(told([](TillSwitches& t, bool v) { t.eposEnabled = v; }), failed));
        subs.push_back(limits.listen(
            told([](TillSwitches& t, const std::optional<DiscountLimitSettings>& v) { t.discountLimitSettings = v; }), failed));
    });
    out.setOnLastCancel([sources] {
        // The subscriptions end before the values are reset, so a source cannot write into the
        // cleared state. The next first listener subscribes anew and starts from the defaults.
        sources->subscriptions.clear();
        sources->told = {};
    });
    return out;
}

}  // namespace

QCoro::Task<OrderSyncCounts> TillSessionReferences::getOrderSyncCounts() {
    auto read = _p.reference->getOrderSyncCounts();
    co_return co_await std::move(read);
}
QCoro::Task<CustomerDebtEntity> TillSessionReferences::getClientDebt(QString customerId) {
    auto read = _p.reference->getClientDebt(customerId);
    co_return co_await std::move(read);
}
QCoro::Task<std::optional<CompanyEntity>> TillSessionReferences::getCompany(QString companyId) {
    auto read = _p.reference->getCompany(companyId);
    co_return co_await std::move(read);
}
Stream<CompanyEntity> TillSessionReferences::listenCompany(QString companyId) {
    return _p.reference->listenCompany(companyId);
}
Stream<std::map<QString, PermissionEntity>> TillSessionReferences::listenUserPermissions() {
    return _p.reference->listenUserPermissions().map([](const PermissionsBySlug& permissions) {
        std::map<QString, PermissionEntity> bySlug;
        for (const auto& [slug, permission] : permissions) bySlug.emplace(slug, permission);
        return bySlug;
    });
}
Stream<std::vector<ChequeEntity>> TillSessionReferences::listenCheques() { return _p.reference->listenCheques(); }
Stream<LoyaltyProgramEntity> TillSessionReferences::listenLoyaltyProgram() {
    return _p.reference->listenLoyaltyProgram();
}
QCoro::Task<std::vector<ShopEntity>> TillSessionReferences::getShops() {
    auto read = _p.reference->getShops();
    co_return co_await std::move(read);
}
Stream<std::vector<ShopEntity>> TillSessionReferences::watchShops() { return _p.reference->watchShops(); }
Stream<std::vector<UserEntity>> TillSessionReferences::watchUsers() { return _p.reference->watchUsers(); }
// The first four arguments have the same type, so a swapped pair would compile and set the wrong
// switch. Keep them in the order of switchesOf's parameters.
Stream<TillSwitches> TillSessionReferences::watchSwitches() {
    return switchesOf(_p.reference->watchAllowNegativeBalance(), _p.reference->watchGs1Enabled(),
                      _p.reference->watchMultipleBarcodesEnabled(), _p.reference->watchEposEnabled(),
                      _p.discountLimits->watchSettings());
}

QCoro::Task<std::vector<PaymentTypeEntity>> TillSessionReferences::getCompanyPaymentTypes(QString cashboxId) {
    if (!_p.paymentTypes) unavailable("the cashbox payment types");
    auto read = _p.paymentTypes->getCompanyPaymentTypes(cashboxId);
    co_return co_await std::move(read);
}
QCoro::Task<> TillSessionReferences::prefetchMarvoPayShops() {
    if (!_p.marvoPayShops) unavailable("the payment service's shops");
    // The repository keeps the first answer for the payment screen; a failure is kept by nobody.
    auto fetch = _p.marvoPayShops->prefetch();
    // The count is just logged; a failed fetch throws here, before the log line, and reaches the
    // caller.
    const qint64 shops = co_await std::move(fetch);
    Log::d(QStringLiteral("TillSessionReferences: payment service shops: %1").arg(shops));
}
bool TillSessionReferences::isFullyPaidByMarvoPay(const OrderEntity& order) {
    return return_exchange::OrderMarvoPayCoverage::isFullyPaidByMarvoPay(order);
}
bool TillSessionReferences::isSalesQuickCreateProductEnabled() {
    return _p.featureFlags && _p.featureFlags->isSalesQuickCreateProductEnabled();
}
// Judge the outcome by its flag, not by its error: a missing engine and an unknown resource name
// both give false with a null error. An exception thrown by the run itself is not turned into an
// outcome.
QCoro::Task<InboundSyncOutcome> TillSessionReferences::runInboundSync(QString resource) {
    if (!_p.inboundSync)
        co_return InboundSyncOutcome{false, resource + QStringLiteral(" synchronisation is not available"), nullptr};
    const auto which = enumFromName<SyncResource>(resource);
    if (!which) co_return InboundSyncOutcome{false, QStringLiteral("unknown resource ") + resource, nullptr};
    auto run = _p.inboundSync->runResource(*which);
    const InboundSyncResult result = co_await std::move(run);
    if (result.success()) co_return InboundSyncOutcome{true, result.toString(), nullptr};
    std::exception_ptr error;
    if (const auto* failure = result.failure()) error = failure->error;
    co_return InboundSyncOutcome{false, result.toString(), error};
}
void TillSessionReferences::sendAnalytics(QString event) {
    AnalyticsService::sendEvent(_p.storage ? _p.storage->serverType() : QString(), event);
}

}  // namespace marvo
