#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace marvo {

// Goods receipts: local documents that list products with the quantity to receive into one
// shop's stock, their supply and retail prices and suppliers. Edited while a draft, accepted once.

enum class ProductImportStatus { draft, accepted, unknown };

// The optional columns of the document table, the spreadsheet and the columns dialog, in the
// order they are always shown. Stored by name when hidden.
enum class ProductImportColumn { quantity, supplyPrice, markup, retailPrice, supplier };
using ProductImportColumns = std::set<ProductImportColumn>;

// What adding one unit to a document came to.
enum class ProductImportScanOutcome { added, unknown, ambiguous, refused, notReceivable };

// `all` lists catalogue products, `toImport` the document's lines.
enum class ProductImportDraftTab { all, toImport };

// The back office's product types that are never received into stock.
inline constexpr const char* productImportServiceTypeId = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
inline constexpr const char* productImportKitTypeId = "864c77c7-5407-45dc-8289-3162b71dc653";

[[nodiscard]] QString productImportStatusName(ProductImportStatus status);  // "draft", "accepted", "unknown"
// "draft" and "accepted" read as themselves, any other text as unknown.
[[nodiscard]] ProductImportStatus productImportStatusOf(const QString& stored);
[[nodiscard]] const std::array<ProductImportColumn, 5>& productImportColumnsInOrder();
[[nodiscard]] QString productImportColumnName(ProductImportColumn column);  // "quantity", "supplyPrice", ...
[[nodiscard]] std::optional<ProductImportColumn> productImportColumnOf(const QString& name);

// A document header.
struct ProductImportEntity {
    QString id;
    qint64 number = 0;  // the company's running number from 1; 0 while it has none
    QString shopId;     // the shop whose stock receives the goods
    QString name;
    ProductImportStatus status = ProductImportStatus::draft;
    QString createdByUserId;
    QString createdByName;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<qint64> serverConfirmedAtMs;  // set once the server confirmed the accepted document
    qint64 localRevision = 0;                   // raised by every local change of the document or its lines
    bool operator==(const ProductImportEntity&) const = default;
};

// One line of a document. Name, SKU, barcode and unit are the product's when the line was made.
struct ProductImportLineEntity {
    QString id;
    QString productId;
    double measurementValue = 0;  // quantity to receive
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<QString> supplierId;
    QString productName;
    QString sku;
    QString barcode;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    bool operator==(const ProductImportLineEntity&) const = default;
};

// One row of the document table: a catalogue product with the document's line for it, if any.
// Prices and supplier are the catalogue's for the document's shop, not the line's.
// The currency a goods receipt's purchase prices are typed, shown and summed in (the one answer to
// which currency a new purchase price is in), and how many units of the retail currency one unit of
// it is worth for the sale prices a markup gives.
struct ProductImportPurchase {
    QString currency = QStringLiteral("USD");
    double rate = 1;
    bool operator==(const ProductImportPurchase&) const = default;
};

struct ProductImportDraftRowEntity {
    QString productId;
    QString name;
    QString sku;
    QString barcode;
    QString imageUrl;
    std::optional<QString> measurementUnitId;
    std::optional<QString> measurementUnitName;
    double stock = 0;  // active stock in the document's shop
    std::optional<double> supplyPrice;
    std::optional<double> retailPrice;
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;
    std::optional<ProductImportLineEntity> line;
    ProductImportPurchase purchase;  // of the row's purchase price
    bool operator==(const ProductImportDraftRowEntity&) const = default;
};

struct ProductImportDraftPageEntity {
    std::vector<ProductImportDraftRowEntity> rows;
    qint64 total = 0;           // rows of the tab over all pages
    qint64 catalogueTotal = 0;  // catalogue products matching the search, whatever the tab
    bool operator==(const ProductImportDraftPageEntity&) const = default;
};

struct ProductImportScanEntity {
    ProductImportScanOutcome outcome = ProductImportScanOutcome::unknown;
    QString productName;  // the added product's name; empty for every other outcome
    bool operator==(const ProductImportScanEntity&) const = default;
};

// One row of the document list: the header with its figures over the lines.
struct ProductImportSummaryEntity {
    ProductImportEntity document;
    qint64 lineCount = 0;  // lines with a quantity above 0
    double totalQuantity = 0;
    double totalSupplySum = 0;
    double totalRetailSum = 0;
    bool operator==(const ProductImportSummaryEntity&) const = default;
};

struct ProductImportPageEntity {
    std::vector<ProductImportSummaryEntity> imports;
    qint64 total = 0;  // matching documents on all pages
    bool operator==(const ProductImportPageEntity&) const = default;
};

// The list filter; the default value is the empty filter.
struct ProductImportListFilterEntity {
    QString shopId;  // empty: any shop
    std::optional<QDate> createdFrom;
    std::optional<QDate> createdTo;  // the whole day is included
    std::optional<double> supplySumFrom;
    std::optional<double> supplySumTo;
    std::optional<ProductImportStatus> status;
    [[nodiscard]] bool isEmpty() const { return *this == ProductImportListFilterEntity{}; }
    bool operator==(const ProductImportListFilterEntity&) const = default;
};

}  // namespace marvo
