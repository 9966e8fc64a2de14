#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "features/product_import/public/product_import_entities.h"
#include "core/database_sqlite/models/product_snapshot.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// The goods-receipt document editor's state: the document, one page of its table, the totals
// over all of its lines, the view settings and the progress of the document's own requests. One-shot
// outcomes (notices, scan reports, the card offer, leaving) are effects. The line edits and the
// document's files (its sheet, its price tags) have controllers of their own beside it.
struct ProductImportDraftState {
    ProductImportEntity document;
    bool isLoading = true;
    bool isSavingHeader = false;
    bool isAccepting = false;
    bool isDeleting = false;
    bool isScanEnabled = false;
    int receivingLineCount = 0;  // lines with a quantity above 0
    std::vector<ProductImportDraftRowEntity> rows;
    int totalCount = 0;      // rows the tab's query matches
    int catalogueCount = 0;  // catalogue products the search matches
    double totalQuantity = 0;
    double totalSupplySum = 0;
    double totalRetailSum = 0;
    bool isStatisticsShown = true;
    ProductImportDraftTab tab = ProductImportDraftTab::all;
    QString search;
    int page = 1;
    int limit = 10;
    bool isFiltersShown = false;
    std::optional<double> supplyPriceFrom;
    std::optional<double> supplyPriceTo;
    std::set<ProductImportColumn> hiddenColumns;
    std::vector<ShopEntity> shops;
    std::vector<SupplierEntity> suppliers;
    bool isDeleted = false;
    bool isAccepted = false;
    // The user may work on goods receipts ("catalog-operations"); read when the editor starts.
    bool canOperate = false;

    // A fresh editor for `document`: a draft opens on the catalogue, anything else on its lines.
    [[nodiscard]] static ProductImportDraftState initial(ProductImportEntity document);
    [[nodiscard]] bool isDraft() const { return document.status == ProductImportStatus::draft; }
    [[nodiscard]] int pageCount() const { return limit > 0 ? (totalCount + limit - 1) / limit : 1; }
    bool operator==(const ProductImportDraftState& other) const;
};

// Effects: what the page does once.
struct ProductImportDraftNotice {
    QString key;  // localisation key
    bool success = false;
    bool operator==(const ProductImportDraftNotice&) const = default;
};
// What one scan or new card did: a product name when a unit was added, empty when the code
// matched nothing.
struct ProductImportDraftScanReport {
    QString productName;
    bool operator==(const ProductImportDraftScanReport&) const = default;
};
// What a user who may not work on goods receipts is told when they try.
[[nodiscard]] inline ProductImportDraftNotice productImportNotAllowed() {
    return {QStringLiteral("PRODUCT_IMPORT_NOT_ALLOWED"), false};
}
// A code nothing knows, to be offered to the unknown-barcode flow.
struct ProductImportDraftOfferCard {
    QString barcode;
    bool operator==(const ProductImportDraftOfferCard&) const = default;
};
struct ProductImportDraftPrintPriceTags {
    std::vector<ProductSnapshot> products;  // the catalogue cards of the receiving lines, in line order
    QString shopId;
};
// The document was deleted (anywhere) or accepted here: the page leaves.
struct ProductImportDraftLeave {
    bool accepted = false;
    bool operator==(const ProductImportDraftLeave&) const = default;
};
using ProductImportDraftEffect = std::variant<ProductImportDraftNotice, ProductImportDraftScanReport,
                                              ProductImportDraftOfferCard, ProductImportDraftPrintPriceTags,
                                              ProductImportDraftLeave>;

// Events.
struct ProductImportDraftStarted {};
struct ProductImportDraftTabChanged {
    ProductImportDraftTab tab = ProductImportDraftTab::all;
};
struct ProductImportDraftSearchChanged {
    QString search;
};
struct ProductImportDraftPageChanged {
    int page = 1;
};
struct ProductImportDraftLimitChanged {
    int limit = 10;
};
struct ProductImportDraftStatisticsToggled {};
struct ProductImportDraftFiltersToggled {};
struct ProductImportDraftSupplyPriceFilterApplied {
    std::optional<double> from;
    std::optional<double> to;
};
struct ProductImportDraftColumnsChanged {
    std::set<ProductImportColumn> hiddenColumns;
};
struct ProductImportDraftDownloadRequested {};
struct ProductImportDraftDownloadCancelled {};
struct ProductImportDraftPriceTagsRequested {};
struct ProductImportDraftQuantityChanged {
    ProductImportDraftRowEntity row;
    std::optional<double> measurementValue;
};
struct ProductImportDraftSupplyPriceChanged {
    ProductImportDraftRowEntity row;
    std::optional<double> supplyPrice;
};
struct ProductImportDraftRetailPriceChanged {
    ProductImportDraftRowEntity row;
    std::optional<double> retailPrice;
};
struct ProductImportDraftSupplierChanged {
    ProductImportDraftRowEntity row;
    std::optional<QString> supplierId;
};
struct ProductImportDraftSupplyPriceAppliedToAll {
    std::optional<double> supplyPrice;
};
struct ProductImportDraftRetailPriceAppliedToAll {
    std::optional<double> retailPrice;
};
struct ProductImportDraftMarkupAppliedToAll {
    double percent = 0;
};
struct ProductImportDraftSupplierAppliedToAll {
    std::optional<QString> supplierId;
};
struct ProductImportDraftAcceptRequested {};
struct ProductImportDraftDeleteRequested {};
struct ProductImportDraftScanToggled {};
struct ProductImportDraftBarcodeScanned {
    QString barcode;
    bool canOfferCard = false;
};
struct ProductImportDraftSearchSubmitted {
    QString search;
    bool canOfferCard = false;
};
struct ProductImportDraftCardCreated {
    QString productId;
};
struct ProductImportDraftHeaderSaveRequested {
    QString name;
    QString shopId;
};
// The totals of the statistics cards and the accept dialog.
struct ProductImportSummary {
    int receivingLineCount = 0;
    double totalQuantity = 0;
    double totalSupplySum = 0;
    double totalRetailSum = 0;
    bool operator==(const ProductImportSummary&) const = default;
};
[[nodiscard]] ProductImportSummary summaryOf(const ProductImportDraftState& state);

}  // namespace marvo
