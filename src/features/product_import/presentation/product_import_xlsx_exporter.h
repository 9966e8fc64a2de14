#pragma once

#include <QString>

#include "core/local_source/shop_clock.h"
#include "features/product_import/domain/product_import_exporter.h"
#include "shared/presentation/dialogs/save_excel_dialog.h"

namespace marvo {

// The goods receipt as a one-sheet workbook ("Import") where the user chooses to save it,
// proposed as the document's safe name, "_", the time on the shop's clock and ".xlsx".
class ProductImportXlsxExporter final : public ProductImportExporter {
public:
    // `currency`: the retail currency, which sets the money cells' decimals.
    ProductImportXlsxExporter(QString currency, SaveFileChooser choose, ShopClock shopClock);

    QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity document, ProductImportColumns hidden,
                                                       ProductImportLineReader lines,
                                                       std::vector<SupplierEntity> suppliers,
                                                       std::function<void(double)> progress,
                                                       std::function<bool()> wanted) override;

private:
    QString _currency;
    SaveFileChooser _choose;
    ShopClock _shopClock;
};

}  // namespace marvo
