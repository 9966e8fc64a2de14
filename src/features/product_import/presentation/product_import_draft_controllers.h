#pragma once

#include <memory>

#include "features/product_import/presentation/product_import_draft_bloc.h"
#include "features/product_import/presentation/product_import_draft_files_bloc.h"
#include "features/product_import/presentation/product_import_line_edits_bloc.h"

namespace marvo {

// The goods-receipt editor's controllers, each over a state of its own, as the page composes them:
// the document with its table, the line edits, and the document's files. The other two follow what
// they need of the editor as streams (whether the user may write; what the sheet is made of); none
// reads another's state.
struct ProductImportDraftControllers {
    std::shared_ptr<ProductImportDraftBloc> draft;
    std::shared_ptr<ProductImportLineEditsBloc> edits;
    std::shared_ptr<ProductImportDraftFilesBloc> files;

    void close() const;
};

[[nodiscard]] ProductImportDraftControllers makeProductImportDraftControllers(
    ProductImportEntity document, std::shared_ptr<ProductImportExporter> exporter,
    std::shared_ptr<ProductImportRepository> repository);

}  // namespace marvo
