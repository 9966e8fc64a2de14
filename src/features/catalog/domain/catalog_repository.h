#pragma once

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_entities.h"
#include "features/scales/public/shtrih_scales_repository.h"
#include "shared/data/user_permissions_snapshot_entity_mapper.h"

namespace marvo {

// Every product a filter finds, handed out a part at a time in the catalogue's order: about
// `total` of them (those gone meanwhile are left out), `next` giving the next part, none once all
// are given. A failed read throws.
struct CatalogExportReader {
    std::size_t total = 0;
    std::function<QCoro::Task<std::optional<std::vector<CatalogProductEntity>>>()> next;
};

// The catalogue as the screen reads it: the local database only.
class CatalogRepository {
public:
    virtual ~CatalogRepository() = default;
    // One page with its tab's count. A failed read throws (the screen shows the failure, never an
    // empty catalogue in its place).
    virtual QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) = 0;
    // The tab labels' figures and the statistics of what the search and the filter's narrowing
    // find (`count` is left 0: the page's read gives it). Read beside the pages, never in their
    // way; a failed read throws.
    virtual QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) = 0;
    // Every product the filter finds across its pages, for the export, `part` at a time: only the
    // part being handed out is held. This one reads them all at once through getProducts; the
    // store's own reads the list of matches first and each part when it is asked for, each product
    // with only the fields the catalogue's sheet writes (the rest left empty).
    virtual QCoro::Task<CatalogExportReader> readForExport(CatalogSearchFilter filter, std::size_t part);
    // One product with the shops; none when it is gone.
    virtual QCoro::Task<std::optional<CatalogProductDetails>> getDetails(QString productId) = 0;
    // The column choice stored for a company and shop; none when nothing is stored. A stored
    // choice that cannot be read throws.
    virtual QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString companyId, QString shopId) = 0;
    virtual QCoro::Task<> saveTableSettings(CatalogTableSettingsEntity settings, QString companyId, QString shopId) = 0;
    // The company's second currency; one currency (rate 1) when none is kept or it cannot be read.
    virtual QCoro::Task<CatalogCurrency> getCurrency() = 0;
    // What the filter panel offers: the company's shops, the categories, brands and suppliers.
    virtual QCoro::Task<CatalogFilterChoices> getFilterChoices() = 0;
    // One event whenever products, their barcodes, stock or prices change.
    [[nodiscard]] virtual Stream<bool> watchProducts() = 0;
    // The signed-in user's permissions by slug now and after every change.
    [[nodiscard]] virtual Stream<PermissionsBySlug> watchPermissions() = 0;
    // The ids of the shops the signed-in user works in, once the user is read and after every
    // change of the user; nothing while no user is stored.
    [[nodiscard]] virtual Stream<std::vector<QString>> watchUserShops() = 0;
    // The weighed products a label scale gets: those stocked in the company's shops (in the till's
    // shop when it has one), newest first, each with the till's shop's retail price. A failed read
    // is logged and thrown.
    virtual QCoro::Task<std::vector<ScalableProductEntity>> getScalableProducts() = 0;
    // Whether the company has the scales integration on; an unreadable answer is no.
    virtual QCoro::Task<bool> isScalesInstalled() = 0;
    // One event whenever the company's integrations change.
    [[nodiscard]] virtual Stream<bool> watchScalesIntegration() = 0;
};

}  // namespace marvo
