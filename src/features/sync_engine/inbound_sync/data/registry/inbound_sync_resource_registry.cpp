/*
 * Builds the table that tells the sync engine what to fetch, how often, and what must come first.
 * Four factories (snapshot, bootstrap, delta, reconcile) each fix the settings of one write
 * policy, and the group functions call them to append descriptors to a shared list that build()
 * returns. Each resource named in a dependsOn or after list is registered earlier in the table
 * than the entry naming it, so the graph has no cycles. Keep that property when adding or moving
 * an entry.
 */
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"

namespace marvo {

namespace {

using std::chrono::seconds;
using R = SyncResource;

// Met by a success at any time in the past, so it carries no age limit.
SyncDependency needs(R resource) { return {resource, DependencyFreshness::everSucceeded, std::nullopt}; }
// Stricter than needs(): the age limit travels with the dependency, so an old success stops
// counting once it exceeds maxAge.
SyncDependency fresh(R resource, seconds maxAge) { return {resource, DependencyFreshness::maxAge, maxAge}; }

// The optional parts of a snapshot. Callers fill it with designated initializers, which must
// follow the order of declaration here; whatever they leave out keeps its default, such as no gate
// and a 300 s time limit.
struct SnapshotOptions {
    std::vector<R> after;
    std::vector<SyncDependency> dependsOn;
    std::optional<SyncGate> permission;
    bool requiredForInitialFlow = false;
    seconds timeout{300};
};

// Cadence has no default, so each caller must state it; std::nullopt is passed on as no cadence.
// The fields for exclusive, one-shot and watermark handling are not touched and keep the
// descriptor's own defaults.
SyncResourceDescriptor snapshot(R resource, std::optional<seconds> cadence, QString endpoint, SnapshotOptions o = {}) {
    SyncResourceDescriptor d;
    d.resource = resource;
    d.displayNameKey = InboundSyncResourceRegistry::displayNameKey(resource);
    d.endpoint = std::move(endpoint);
    d.writePolicy = SyncWritePolicy::snapshot;
    d.requiredForInitialFlow = o.requiredForInitialFlow;
    d.cadence = cadence;
    d.dependsOn = std::move(o.dependsOn);
    d.after = std::move(o.after);
    d.permission = std::move(o.permission);
    d.timeout = o.timeout;
    d.maxRetries = 2;
    return d;
}

// Describes a first full load: required for the initial flow, run once, exclusive, and watched for
// progress under a 900 s limit, three times that of an ordinary snapshot. Callers cannot vary
// these settings, only the ordering, endpoint and gate.
SyncResourceDescriptor bootstrap(R resource, std::vector<SyncDependency> dependsOn, QString endpoint,
                                 std::vector<R> after = {}, std::optional<SyncGate> permission = std::nullopt) {
    SyncResourceDescriptor d;
    d.resource = resource;
    d.displayNameKey = InboundSyncResourceRegistry::displayNameKey(resource);
    d.endpoint = std::move(endpoint);
    d.writePolicy = SyncWritePolicy::bootstrap;
    d.requiredForInitialFlow = true;
    d.oneShot = true;
    d.cadence = seconds(900);
    d.dependsOn = std::move(dependsOn);
    d.after = std::move(after);
    d.permission = std::move(permission);
    d.exclusive = true;
    d.timeout = seconds(900);
    d.watchProgress = true;
    d.maxRetries = 2;
    return d;
}

// Describes a repeating incremental fetch. Its watermark is flagged as coming from the data, which
// no other factory here does, and it is not marked as required for the initial flow.
SyncResourceDescriptor delta(R resource, seconds cadence, std::vector<SyncDependency> dependsOn, QString endpoint,
                             bool exclusive = false, std::optional<SyncGate> permission = std::nullopt) {
    SyncResourceDescriptor d;
    d.resource = resource;
    d.displayNameKey = InboundSyncResourceRegistry::displayNameKey(resource);
    d.endpoint = std::move(endpoint);
    d.writePolicy = SyncWritePolicy::delta;
    d.cadence = cadence;
    d.dependsOn = std::move(dependsOn);
    d.permission = std::move(permission);
    d.exclusive = exclusive;
    d.timeout = seconds(300);
    d.maxRetries = 2;
    d.watermarkFromData = true;
    return d;
}

// Unlike the other three kinds this one gets no retries, so a failed run is not repeated under the
// retry count. It has the longest time limit in the table, 1800 s, and a cadence of six hours
// (21600 s).
SyncResourceDescriptor reconcile(const SyncGate& gate) {
    SyncResourceDescriptor d;
    d.resource = R::deletedProductsReconcile;
    d.displayNameKey = InboundSyncResourceRegistry::displayNameKey(d.resource);
    d.endpoint = "/v2/product-search-with-filters";
    d.writePolicy = SyncWritePolicy::reconcile;
    d.cadence = seconds(21600);
    // The bootstrap is a hard dependency, whereas the products delta below is only listed as an
    // ordering.
    d.dependsOn = {needs(R::productsBootstrap)};
    d.after = {R::productsDelta};
    d.permission = gate;
    d.timeout = seconds(1800);
    d.maxRetries = 0;
    return d;
}

void referenceSnapshots(std::vector<SyncResourceDescriptor>& out) {
    // Forces the initial-flow flag on whatever options it is given, so an entry wrapped in it is
    // required even if the caller left the flag out.
    const auto first = [](SnapshotOptions o = {}) {
        o.requiredForInitialFlow = true;
        return o;
    };
    out.push_back(snapshot(R::serverUtcTime, seconds(1800), "/v1/system/current-utc-time", first()));
    out.push_back(snapshot(R::configurations, seconds(600), "conf.json", first()));
    // There is no cadence here, and the endpoint is a plain word rather than a server path.
    out.push_back(snapshot(R::deviceId, std::nullopt, "local", first()));
    out.push_back(snapshot(R::userSelf, seconds(300), "/v1/user-self", first()));
    out.push_back(snapshot(R::userPermissions, seconds(300), "/v2/user/{id}/permissions", first()));
    out.push_back(snapshot(R::users, seconds(300), "/v1/user", first({.after = {R::userSelf}})));
    // Accepts a server time up to a day old (86400 s), although that resource has a cadence of
    // 1800 s, so many missed refreshes in a row do not hold back the company.
    out.push_back(snapshot(R::company, seconds(300), "/v1/company",
                           first({.dependsOn = {fresh(R::serverUtcTime, seconds(86400))}})));
    // Replaces dependsOn instead of adding to it: a dependency passed in through the options would
    // be lost. Use it only for entries whose sole dependency is the company, and pass other
    // options such as the time limit.
    const auto afterCompany = [&](SnapshotOptions o = {}) {
        o.dependsOn = {needs(R::company)};
        return first(std::move(o));
    };
    out.push_back(snapshot(R::companyCurrencies, seconds(3600), "/v2/company-currencies", afterCompany()));
    out.push_back(snapshot(R::shops, seconds(3600), "/v1/shop", afterCompany()));
    out.push_back(snapshot(R::companyPaymentTypes, seconds(3600), "/v1/company-payment-type", afterCompany()));
    out.push_back(snapshot(R::cheques, seconds(3600), "/v1/cheque", afterCompany({.timeout = seconds(600)})));
    // Uses first() directly because it has two dependencies of its own; the company is still
    // implied, since shops needs it.
    out.push_back(snapshot(R::cashBoxes, seconds(3600), "/v1/cash-box",
                           first({.dependsOn = {needs(R::users), needs(R::shops)}, .permission = SyncGate::cashboxes()})));
    out.push_back(snapshot(R::orderPrefix, seconds(86400), "/v1/order-number-prefix",
                           first({.dependsOn = {needs(R::deviceId)}})));
    out.push_back(snapshot(R::applications, seconds(300), "/v1/application", afterCompany()));
    out.push_back(snapshot(R::productSettings, seconds(1800), "/v2/product-setting", afterCompany()));
    // The one reference snapshot not wrapped in first(), so the initial flow does not wait for it.
    out.push_back(snapshot(R::loyaltyProgram, std::nullopt, "/v1/loyalty-program", {.dependsOn = {needs(R::company)}}));
}

void catalogSnapshots(std::vector<SyncResourceDescriptor>& out) {
    // Gives the catalogue entries their common dependency on the user permissions, including the
    // one without a gate. The initial-flow flag stays false for all of them.
    const auto catalog = [](std::optional<SyncGate> gate, seconds timeout = seconds(300)) {
        return SnapshotOptions{
            .dependsOn = {needs(R::userPermissions)}, .permission = std::move(gate), .timeout = timeout};
    };
    out.push_back(snapshot(R::categories, seconds(1800), "/v2/category-list", catalog(SyncGate::categories())));
    out.push_back(snapshot(R::brands, seconds(1800), "/v2/brand", catalog(SyncGate::catalog())));
    out.push_back(snapshot(R::suppliers, seconds(1800), "/v2/supplier", catalog(SyncGate::catalog())));
    out.push_back(
        snapshot(R::productCharacteristics, seconds(1800), "/v2/product-characteristic", catalog(SyncGate::catalog())));
    out.push_back(snapshot(R::measurementUnits, seconds(3600), "/v2/measurement-unit", catalog(std::nullopt)));
    out.push_back(snapshot(R::priceTags, seconds(3600), "/v1/price-tag", catalog(SyncGate::catalog(), seconds(600))));
}

void bootstraps(std::vector<SyncResourceDescriptor>& out) {
    // The configurations resource has a cadence of 600 s, so a limit of 900 s leaves 300 s for a
    // late refresh before a bootstrap is held back.
    const SyncDependency config = fresh(R::configurations, seconds(900));
    out.push_back(bootstrap(R::productsBootstrap, {config, needs(R::userPermissions)}, "/v2/product-search/cache",
                            {R::serverUtcTime}, SyncGate::products()));
    out.push_back(bootstrap(R::ordersBootstrap, {config, needs(R::company), needs(R::serverUtcTime)},
                            "/v2/order-by-date-with-items/cache", {}, SyncGate::orders()));
    // The only bootstrap without a permission gate; it waits for nothing but a recent
    // configuration.
    out.push_back(bootstrap(R::customersBootstrap, {config}, "/v1/customer/cache"));
}

void deltas(std::vector<SyncResourceDescriptor>& out) {
    // The only delta that is exclusive, and the only one that asks for a recent configuration; the
    // others accept any earlier success.
    out.push_back(delta(R::productsDelta, seconds(60),
                        {fresh(R::configurations, seconds(900)), needs(R::productsBootstrap)}, "/v2/product-search",
                        true, SyncGate::products()));
    out.push_back(delta(R::ordersDelta, seconds(60),
                        {needs(R::configurations), needs(R::company), needs(R::serverUtcTime),
                         needs(R::ordersBootstrap)},
                        "/v3/order-search", false, SyncGate::orders()));
    out.push_back(delta(R::customersDelta, seconds(120), {needs(R::configurations), needs(R::customersBootstrap)},
                        "/v1/customer"));
    // Debts have no bootstrap of their own. They wait for the customers delta, which in turn needs
    // the customers bootstrap.
    out.push_back(delta(R::clientDebts, seconds(300), {needs(R::configurations), needs(R::customersDelta)}, "/v1/debt",
                        false, SyncGate::debts()));
}

}  // namespace

QString InboundSyncResourceRegistry::displayNameKey(SyncResource resource) {
    const QString name = QString::fromLatin1(enumName(resource));
    QString out = QStringLiteral("SYNC_OP_");
    for (const QChar c : name) {
        // A character equal to its own upper case counts as a capital, so a digit would get a "_"
        // as well. The prefix already ends in "_", so a name must start with a lower-case letter
        // to avoid a double one: userSelf gives SYNC_OP_USER_SELF.
        if (c == c.toUpper()) out += u'_';
        out += c.toUpper();
    }
    return out;
}

std::vector<SyncResourceDescriptor> InboundSyncResourceRegistry::build() {
    std::vector<SyncResourceDescriptor> out;
    // Only a capacity hint; the length of the list comes from the push_back calls.
    out.reserve(syncResourceCount);
    referenceSnapshots(out);
    catalogSnapshots(out);
    bootstraps(out);
    deltas(out);
    // Carries the same gate as the products bootstrap and delta, so the three are allowed or
    // refused together.
    out.push_back(reconcile(SyncGate::products()));
    return out;
}

}  // namespace marvo
