#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/catalog/domain/catalog_access.h"
#include "features/catalog/domain/catalog_cells.h"
#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

class CatalogRepository;

// Who looks at the catalogue: what the signed-in user may see and do here, and the shops they
// work in.
struct CatalogViewer {
    CatalogAccess access;
    std::vector<QString> userShopIds;
    bool operator==(const CatalogViewer&) const = default;

    // The shops whose stock and prices the user may see by shop: every shop of the company with
    // "product-list", else those the user works in (none until the permissions are read).
    [[nodiscard]] std::optional<std::vector<QString>> shopIdsByRight() const;
    [[nodiscard]] std::vector<CatalogShop> shopsByRight(const std::vector<CatalogShop>& shops) const;
    // Whose stock and prices the grid and the sheet add up, for `tab`.
    [[nodiscard]] CatalogCounting counting(ProductQuantityTab tab) const;
};

// The viewer as the database tells it, now and after every change of the permissions or of the
// user's shops: read once for the screen however many of its controllers follow it, so that all of
// them know the same at the same moment.
class CatalogViewerSource {
public:
    explicit CatalogViewerSource(CatalogRepository& repository);
    CatalogViewerSource(const CatalogViewerSource&) = delete;
    CatalogViewerSource& operator=(const CatalogViewerSource&) = delete;

    [[nodiscard]] const CatalogViewer& current() const { return _current; }
    // Hands `onChange` the viewer known now, then every change, until the subscription ends.
    [[nodiscard]] Subscription follow(std::function<void(const CatalogViewer&)> onChange) const;

private:
    void changed();

    Stream<PermissionsBySlug> _permissions;
    Subscription _permissionsHeard;
    Stream<std::vector<QString>> _userShops;
    Subscription _userShopsHeard;
    CatalogViewer _current;
    Stream<CatalogViewer> _changes;
};

}  // namespace marvo
