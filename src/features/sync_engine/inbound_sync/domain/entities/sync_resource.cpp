/*
 * Decides whether a user's permission slugs open a gate. `of` sorts the slugs so that `hasSlug`
 * can binary-search them, and `allows` tries the gate's slugs until one matches. The named gates
 * are static locals, built on first call and shared by reference.
 */
#include "features/sync_engine/inbound_sync/domain/entities/sync_resource.h"

#include <algorithm>

namespace marvo {

SyncPermissionSnapshot SyncPermissionSnapshot::of(std::vector<QString> slugs, bool admin, bool loaded) {
    // Sorting must come first, since `unique` drops only adjacent repeats: b, a, b becomes a, b,
    // b, then a, b.
    std::sort(slugs.begin(), slugs.end());
    slugs.erase(std::unique(slugs.begin(), slugs.end()), slugs.end());
    return {std::move(slugs), admin, loaded};
}

// A snapshot built without `of` must already be sorted, or matches can be missed.
bool SyncPermissionSnapshot::hasSlug(const QString& slug) const {
    return std::binary_search(slugs.begin(), slugs.end(), slug);
}

// `loaded` plays no part here; a gate without slugs admits administrators only.
bool SyncGate::allows(const SyncPermissionSnapshot& permissions) const {
    if (permissions.admin) return true;
    return std::any_of(slugs.begin(), slugs.end(), [&](const QString& s) { return permissions.hasSlug(s); });
}

SyncGate SyncGate::anyOf(QString name, std::vector<QString> slugs) { return {std::move(name), std::move(slugs)}; }
SyncGate SyncGate::adminOr(QString name, QString slug) { return {std::move(name), {std::move(slug)}}; }

const SyncGate& SyncGate::products() {
    static const SyncGate gate = anyOf("products", {"catalog-operations", "product-list", "order-new"});
    return gate;
}
const SyncGate& SyncGate::orders() {
    static const SyncGate gate = anyOf("orders", {"all-sales", "orders", "order-return"});
    return gate;
}
const SyncGate& SyncGate::debts() {
    static const SyncGate gate = adminOr("debts", "order-debt");
    return gate;
}
const SyncGate& SyncGate::catalog() {
    static const SyncGate gate = adminOr("catalog", "catalog-operations");
    return gate;
}
// Returns the same object, so its `name` reads "products".
const SyncGate& SyncGate::categories() { return products(); }
const SyncGate& SyncGate::cashboxes() {
    static const SyncGate gate = adminOr("cashboxes", "cashbox-shifts");
    return gate;
}

}  // namespace marvo
