#pragma once

// What inbound synchronisation knows about each of its thirty resources without running it: the
// resources in their fixed order, how each is written, what it needs first, which permission lets
// it run. All plain values declared through their field lists.

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// The order is the scheduler's tie-break; a cursor is stored under the value's name.
enum class SyncResource {
    serverUtcTime,
    configurations,
    deviceId,
    userSelf,
    userPermissions,
    users,
    company,
    companyCurrencies,
    shops,
    companyPaymentTypes,
    cheques,
    cashBoxes,
    orderPrefix,
    applications,
    productSettings,
    categories,
    brands,
    suppliers,
    productCharacteristics,
    measurementUnits,
    priceTags,
    loyaltyProgram,
    productsBootstrap,
    ordersBootstrap,
    customersBootstrap,
    productsDelta,
    ordersDelta,
    customersDelta,
    clientDebts,
    deletedProductsReconcile,
};

template <>
struct EnumDescription<SyncResource> {
    using E = SyncResource;
    static constexpr auto name = "SyncResource";
    static constexpr std::array values{
        std::pair{E::serverUtcTime, "serverUtcTime"},
        std::pair{E::configurations, "configurations"},
        std::pair{E::deviceId, "deviceId"},
        std::pair{E::userSelf, "userSelf"},
        std::pair{E::userPermissions, "userPermissions"},
        std::pair{E::users, "users"},
        std::pair{E::company, "company"},
        std::pair{E::companyCurrencies, "companyCurrencies"},
        std::pair{E::shops, "shops"},
        std::pair{E::companyPaymentTypes, "companyPaymentTypes"},
        std::pair{E::cheques, "cheques"},
        std::pair{E::cashBoxes, "cashBoxes"},
        std::pair{E::orderPrefix, "orderPrefix"},
        std::pair{E::applications, "applications"},
        std::pair{E::productSettings, "productSettings"},
        std::pair{E::categories, "categories"},
        std::pair{E::brands, "brands"},
        std::pair{E::suppliers, "suppliers"},
        std::pair{E::productCharacteristics, "productCharacteristics"},
        std::pair{E::measurementUnits, "measurementUnits"},
        std::pair{E::priceTags, "priceTags"},
        std::pair{E::loyaltyProgram, "loyaltyProgram"},
        std::pair{E::productsBootstrap, "productsBootstrap"},
        std::pair{E::ordersBootstrap, "ordersBootstrap"},
        std::pair{E::customersBootstrap, "customersBootstrap"},
        std::pair{E::productsDelta, "productsDelta"},
        std::pair{E::ordersDelta, "ordersDelta"},
        std::pair{E::customersDelta, "customersDelta"},
        std::pair{E::clientDebts, "clientDebts"},
        std::pair{E::deletedProductsReconcile, "deletedProductsReconcile"},
    };
};

inline constexpr std::size_t syncResourceCount = EnumDescription<SyncResource>::values.size();

// How a resource is written; selects its runner.
enum class SyncWritePolicy { snapshot, bootstrap, delta, reconcile };
template <>
struct EnumDescription<SyncWritePolicy> {
    static constexpr auto name = "SyncWritePolicy";
    static constexpr std::array values{
        std::pair{SyncWritePolicy::snapshot, "snapshot"}, std::pair{SyncWritePolicy::bootstrap, "bootstrap"},
        std::pair{SyncWritePolicy::delta, "delta"}, std::pair{SyncWritePolicy::reconcile, "reconcile"}};
};

// How fresh a prerequisite must be.
enum class DependencyFreshness { everSucceeded, maxAge };
template <>
struct EnumDescription<DependencyFreshness> {
    static constexpr auto name = "DependencyFreshness";
    static constexpr std::array values{std::pair{DependencyFreshness::everSucceeded, "everSucceeded"},
                                       std::pair{DependencyFreshness::maxAge, "maxAge"}};
};

template <>
struct ValueOps<std::chrono::seconds> {
    static std::size_t hash(std::chrono::seconds v) { return std::hash<qint64>{}(v.count()) ^ 0x5EC; }
    static void text(QString& out, std::chrono::seconds v) { out += QString::number(v.count()) + u's'; }
};

// One prerequisite of a resource. `maxAge` is set for `DependencyFreshness::maxAge` only.
struct SyncDependency {
    SyncResource resource = SyncResource::serverUtcTime;
    DependencyFreshness freshness = DependencyFreshness::everSucceeded;
    std::optional<std::chrono::seconds> maxAge;
};
template <>
struct Fields<SyncDependency> {
    using T = SyncDependency;
    static constexpr auto name = "SyncDependency";
    static constexpr auto fields =
        entries(field("resource", &T::resource), field("freshness", &T::freshness), field("maxAge", &T::maxAge));
};

// What the permission gates test: the active permission slugs of the signed-in user (sorted,
// each once), whether the user is an administrator, and whether a permission tree was read at
// all (when not, no gate applies).
struct SyncPermissionSnapshot {
    std::vector<QString> slugs;
    bool admin = false;
    bool loaded = false;

    static SyncPermissionSnapshot of(std::vector<QString> slugs, bool admin, bool loaded);
    [[nodiscard]] bool hasSlug(const QString& slug) const;
};
template <>
struct Fields<SyncPermissionSnapshot> {
    using T = SyncPermissionSnapshot;
    static constexpr auto name = "SyncPermissionSnapshot";
    static constexpr auto fields =
        entries(field("slugs", &T::slugs), field("admin", &T::admin), field("loaded", &T::loaded));
};

// A permission gate: an administrator passes; anyone else needs one of the slugs. The two
// construction kinds of the gate table (any of several slugs, or one slug) are the same rule.
struct SyncGate {
    QString name;
    std::vector<QString> slugs;

    [[nodiscard]] bool allows(const SyncPermissionSnapshot& permissions) const;

    static SyncGate anyOf(QString name, std::vector<QString> slugs);
    static SyncGate adminOr(QString name, QString slug);

    // The six gates of the registry.
    static const SyncGate& products();
    static const SyncGate& orders();
    static const SyncGate& debts();
    static const SyncGate& catalog();
    static const SyncGate& categories();  // the products gate itself
    static const SyncGate& cashboxes();
};
template <>
struct Fields<SyncGate> {
    using T = SyncGate;
    static constexpr auto name = "SyncGate";
    static constexpr auto fields = entries(field("name", &T::name), field("slugs", &T::slugs));
};

// One registered resource.
struct SyncResourceDescriptor {
    SyncResource resource = SyncResource::serverUtcTime;
    QString displayNameKey;
    QString endpoint;
    SyncWritePolicy writePolicy = SyncWritePolicy::snapshot;
    bool requiredForInitialFlow = false;
    bool oneShot = false;
    std::optional<std::chrono::seconds> cadence;  // absent: never planned by a periodic pass
    std::vector<SyncDependency> dependsOn;
    std::vector<SyncResource> after;  // ordering only, no condition
    std::optional<SyncGate> permission;
    bool exclusive = false;
    std::chrono::seconds timeout{300};
    bool watchProgress = false;  // `timeout` is a stall limit
    qint64 maxRetries = 2;
    bool watermarkFromData = false;
};
template <>
struct Fields<SyncResourceDescriptor> {
    using T = SyncResourceDescriptor;
    static constexpr auto name = "SyncResourceDescriptor";
    static constexpr auto fields = entries(
        field("resource", &T::resource),
        field("displayNameKey", &T::displayNameKey),
        field("endpoint", &T::endpoint),
        field("writePolicy", &T::writePolicy),
        field("requiredForInitialFlow", &T::requiredForInitialFlow),
        field("oneShot", &T::oneShot),
        field("cadence", &T::cadence),
        field("dependsOn", &T::dependsOn),
        field("after", &T::after),
        field("permission", &T::permission),
        field("exclusive", &T::exclusive),
        field("timeout", &T::timeout),
        field("watchProgress", &T::watchProgress),
        field("maxRetries", &T::maxRetries),
        field("watermarkFromData", &T::watermarkFromData)
    );
};

}  // namespace marvo
