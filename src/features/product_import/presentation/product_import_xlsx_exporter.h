#pragma once

#include <QString>

#include "features/product_import/domain/product_import_exporter.h"
#include "shared/presentation/dialogs/save_excel_dialog.h"

namespace marvo {

class Clock;

// The goods receipt as a one-sheet workbook ("Import") where the user chooses to save it,
// proposed as the document's safe name, "_", the local time and ".xlsx".
class ProductImportXlsxExporter final : public ProductImportExporter {
public:
    // `currency`: the retail currency, which sets the money cells' decimals.
    ProductImportXlsxExporter(QString currency, SaveFileChooser choose, const Clock& clock);

    QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity document, ProductImportColumns hidden,
                                                       ProductImportLineReader lines,
                                                       std::vector<SupplierEntity> suppliers,
                                                       std::function<void(double)> progress,
                                                       std::function<bool()> wanted) override;

private:
    QString _currency;
    SaveFileChooser _choose;
    const Clock& _clock;
};

}  // namespace marvo
