/*
 * Builds the three controllers of an import draft and wires them together: the line edits and the
 * files each follow a stream derived from the draft's state.
 */
#include "features/product_import/presentation/product_import_draft_controllers.h"

namespace marvo {

void ProductImportDraftControllers::close() const {
    draft->close();
    edits->close();
    files->close();
}

ProductImportDraftControllers makeProductImportDraftControllers(ProductImportEntity document,
                                                                std::shared_ptr<ProductImportExporter> exporter,
                                                                std::shared_ptr<ProductImportRepository> repository) {
    // Copied first, because the document is moved into the draft controller on the next line.
    const QString id = document.id;
    auto draft = std::make_shared<ProductImportDraftBloc>(std::move(document), repository);
    ProductImportDraftControllers made{
        draft,
        std::make_shared<ProductImportLineEditsBloc>(id, repository),
        std::make_shared<ProductImportDraftFilesBloc>(productImportSheetOf(draft->state()), std::move(exporter), repository),
    };
    const auto states = draft->stream();
    // The current value is passed next to the stream as a starting point, and distinct() drops
    // repeats, so unrelated draft changes do not reach the followers.
    made.edits->follow(states.map([](const ProductImportDraftState& s) { return s.canOperate; }).distinct(),
                       draft->state().canOperate);
    made.files->follow(states.map(productImportSheetOf).distinct(), productImportSheetOf(draft->state()));
    return made;
}

}  // namespace marvo
