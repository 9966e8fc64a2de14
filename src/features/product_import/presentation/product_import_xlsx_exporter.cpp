#include "features/product_import/presentation/product_import_xlsx_exporter.h"

#include <memory>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/product_import/data/product_import_workbook.h"
#include "shared/presentation/dialogs/sheet_export.h"

namespace marvo {

ProductImportXlsxExporter::ProductImportXlsxExporter(QString currency, SaveFileChooser choose, const Clock& clock)
    : _currency(std::move(currency)), _choose(std::move(choose)), _clock(clock) {}

QCoro::Task<std::optional<QString>> ProductImportXlsxExporter::exportDocument(
    ProductImportEntity document, ProductImportColumns hidden, std::vector<ProductImportLineEntity> lines,
    std::vector<SupplierEntity> suppliers, std::function<void(double)> progress, std::function<bool()> wanted) {
    SaveFileRequest request{l10n("CATALOG_XLSX_SAVE_DIALOG_TITLE"),
                            suggestedExcelFileName(productImportFileNameOf(document.name), _clock), QStringLiteral("xlsx")};
    auto asking = _choose(std::move(request));
    const std::optional<QString> chosen = co_await asking;
    if (!chosen || chosen->isEmpty()) co_return std::nullopt;
    const QString path = withExcelExtension(*chosen);
    auto header = productImportSheetHeader(hidden);
    auto source = std::make_shared<const ProductImportSheetSource>(
        productImportSheetSource(std::move(lines), std::move(hidden), suppliers, _currency));
    SheetExport job{path,
                    QString::fromLatin1(productImportSheetName),
                    std::move(header),
                    source->lines.size(),
                    [source](std::size_t first, std::size_t count) { return productImportSheetRows(*source, first, count); },
                    exportPart};
    try {
        auto exporting = exportSheetInParts(std::move(job), std::move(progress), std::move(wanted));
        const SheetExportEnd end = co_await exporting;
        if (end == SheetExportEnd::stopped) co_return std::nullopt;
    } catch (...) {
        Log::e(QStringLiteral("Error saving Excel file"), std::current_exception());
        throw;
    }
    co_return path;
}

}  // namespace marvo
