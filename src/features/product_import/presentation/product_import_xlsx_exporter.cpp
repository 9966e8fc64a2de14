/*
 * Writes a goods receipt to an Excel file part by part, so the rows need not all be built at once.
 * exportDocument first asks for the path, then hands the sheet writer a callback that reads the
 * next part of lines until the reader has no more. The reader, the column setup and the running
 * count live in one shared object for the whole export.
 */
#include "features/product_import/presentation/product_import_xlsx_exporter.h"

#include <algorithm>
#include <memory>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/product_import/data/product_import_workbook.h"
#include "shared/presentation/dialogs/sheet_export.h"

namespace marvo {

ProductImportXlsxExporter::ProductImportXlsxExporter(QString currency, SaveFileChooser choose, ShopClock shopClock)
    : _currency(std::move(currency)), _choose(std::move(choose)), _shopClock(std::move(shopClock)) {}

namespace {

// The sheet's pages: the rows of each part of the lines as it is read.
struct ImportSheetPages {
    ProductImportLineReader reader;
    ProductImportSheetSource columns;  // the hidden columns, the suppliers' names, the currency; no lines
    // Counts the lines read, including those left out of the sheet.
    std::size_t given = 0;
};

QCoro::Task<std::optional<SheetPage>> nextImportPage(std::shared_ptr<ImportSheetPages> pages) {
    auto reading = pages->reader.next();
    std::optional<std::vector<ProductImportLineEntity>> part = co_await std::move(reading);
    if (!part) co_return std::nullopt;
    // Counted before the filter below, so progress follows what was read: 100 of 200 lines give
    // 0.5 even if 40 of them are dropped.
    pages->given += part->size();
    // Each page owns its copy, which its rows function keeps alive, so reading a later part cannot
    // change it.
    auto source = std::make_shared<ProductImportSheetSource>(pages->columns);
    // Lines without a positive quantity are left out; the negated comparison would drop NaN too.
    std::erase_if(*part, [](const ProductImportLineEntity& line) { return !(line.measurementValue > 0); });
    source->lines = std::move(*part);
    SheetPage page;
    page.rows = [source] { return productImportSheetRows(*source, 0, source->lines.size()); };
    // A total of zero gives 1.0 instead of a division by zero, and a total set too low cannot push
    // the share above 1.
    page.share = pages->reader.total ? std::min(1.0, double(pages->given) / double(pages->reader.total)) : 1.0;
    co_return page;
}

}  // namespace

QCoro::Task<std::optional<QString>> ProductImportXlsxExporter::exportDocument(
    ProductImportEntity document, ProductImportColumns hidden, ProductImportLineReader lines,
    std::vector<SupplierEntity> suppliers, std::function<void(double)> progress, std::function<bool()> wanted) {
    SaveFileRequest request{l10n("CATALOG_XLSX_SAVE_DIALOG_TITLE"),
                            suggestedExcelFileName(productImportFileNameOf(document.name), _shopClock), QStringLiteral("xlsx")};
    auto asking = _choose(std::move(request));
    const std::optional<QString> chosen = co_await asking;
    // No path and an empty path both count as the user backing out.
    if (!chosen || chosen->isEmpty()) co_return std::nullopt;
    const QString path = withExcelExtension(*chosen);
    // Built before hidden is moved into the column setup below.
    auto header = productImportSheetHeader(hidden);
    auto pages = std::make_shared<ImportSheetPages>(
        ImportSheetPages{std::move(lines), productImportSheetSource({}, std::move(hidden), suppliers, _currency)});
    SheetStream job{path, QString::fromLatin1(productImportSheetName), std::move(header),
                    [pages] { return nextImportPage(pages); }};
    try {
        auto exporting = exportSheetStreamed(std::move(job), std::move(progress), std::move(wanted));
        const SheetExportEnd end = co_await exporting;
        if (end == SheetExportEnd::stopped) co_return std::nullopt;
    } catch (...) {
        // Rethrown after logging, so the caller can tell a failure from a cancelled or stopped
        // export, which returns nothing.
        Log::e(QStringLiteral("Error saving Excel file"), std::current_exception());
        throw;
    }
    co_return path;
}

}  // namespace marvo
