/*
 * Keeps one picture of the user's rights and shops, fed by two repository streams, and turns it
 * into shop filters for the catalogue. Each stream's callback replaces its half of the shared
 * state, then sends a snapshot to the followers. An absent shop list means no restriction, while
 * an empty one lets no shop through.
 */
#include "features/catalog/presentation/catalog_viewer.h"

#include <algorithm>

#include "features/catalog/domain/catalog_repository.h"

namespace marvo {

std::optional<std::vector<QString>> CatalogViewer::shopIdsByRight() const {
    if (access.productList) return std::nullopt;
    return userShopIds;
}

std::vector<CatalogShop> CatalogViewer::shopsByRight(const std::vector<CatalogShop>& shops) const {
    const auto ids = shopIdsByRight();
    if (!ids) return shops;
    // The result keeps the order of `shops`, not of the ids: shops A, B, C with ids C, A give A,
    // C.
    std::vector<CatalogShop> out;
    for (const auto& shop : shops)
        if (std::find(ids->begin(), ids->end(), shop.id) != ids->end()) out.push_back(shop);
    return out;
}

CatalogCounting CatalogViewer::counting(ProductQuantityTab tab) const {
    CatalogCounting out;
    if (!access.productList) out.shopIds = userShopIds;
    out.tab = tab;
    return out;
}

CatalogViewerSource::CatalogViewerSource(CatalogRepository& repository)
    : _permissions(repository.watchPermissions()), _userShops(repository.watchUserShops()) {
    _permissionsHeard = _permissions.listen([this](const PermissionsBySlug& permissions) {
        _current.access = CatalogAccess::of(permissions);
        changed();
    });
    _userShopsHeard = _userShops.listen([this](const std::vector<QString>& ids) {
        _current.userShopIds = ids;
        changed();
    });
}

void CatalogViewerSource::changed() {
    // A copy: a change that arrives while the followers hear this one does not alter what the
    // later followers hear of it.
    const CatalogViewer now = _current;
    _changes.add(now);
}

Subscription CatalogViewerSource::follow(std::function<void(const CatalogViewer&)> onChange) const {
    // The current state goes out before the listener is registered, so `onChange` already runs
    // inside this call.
    onChange(_current);
    return _changes.listen(std::move(onChange));
}

}  // namespace marvo
