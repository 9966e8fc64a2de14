#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "features/product_import/domain/product_import_line_reader.h"
#include "features/product_import/public/product_import_entities.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// Writes one goods receipt as a spreadsheet where the user chooses to save it.
class ProductImportExporter {
public:
    virtual ~ProductImportExporter() = default;
    // The lines above 0 of `lines`, in their order, with the columns not hidden: each part is read
    // as the rows before it go to the file, so only one part is held. The sheet is built and
    // written off the user-interface thread: `progress` hears the share done (0 to 1), and once
    // `wanted` answers false the export stops and writes nothing. Answers the path written, or
    // nothing when the user cancelled the save dialog or the export was stopped. Encoding,
    // writing and reading failures are thrown on.
    virtual QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity document, ProductImportColumns hidden,
                                                               ProductImportLineReader lines,
                                                               std::vector<SupplierEntity> suppliers,
                                                               std::function<void(double)> progress,
                                                               std::function<bool()> wanted) = 0;
};

}  // namespace marvo
