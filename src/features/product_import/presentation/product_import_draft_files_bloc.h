#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/product_import/domain/product_import_exporter.h"
#include "features/product_import/domain/product_import_repository.h"
#include "features/product_import/presentation/product_import_draft_state.h"

namespace marvo {

// What the document's files are made of, as the editor shows it: the document, the columns the
// table hides, the suppliers by name and the supply-price narrowing of the receipt's lines.
struct ProductImportDraftSheet {
    ProductImportEntity document;
    std::set<ProductImportColumn> hiddenColumns;
    std::vector<SupplierEntity> suppliers;
    std::optional<double> supplyPriceFrom;
    std::optional<double> supplyPriceTo;
    bool operator==(const ProductImportDraftSheet& other) const;  // suppliers by id and name
};
[[nodiscard]] ProductImportDraftSheet productImportSheetOf(const ProductImportDraftState& state);

// The document's files: its spreadsheet and its price tags, each with its progress.
struct ProductImportDraftFilesState {
    ProductImportDraftSheet sheet;  // followed from the editor
    bool isDownloading = false;
    double downloadShare = 0;  // share of the running export done, 0 to 1
    bool isPreparingPriceTags = false;
    bool operator==(const ProductImportDraftFilesState&) const = default;
};
using ProductImportDraftFilesEffect = std::variant<ProductImportDraftNotice, ProductImportDraftPrintPriceTags>;

// Makes the document's spreadsheet (its lines a part at a time, cancellable) and reads the cards of
// its price tags; one of each at a time.
class ProductImportDraftFilesBloc : public Bloc<ProductImportDraftFilesState, ProductImportDraftFilesEffect> {
public:
    static constexpr std::size_t exportPart = 500;  // lines read and written a page at a time

    ProductImportDraftFilesBloc(ProductImportDraftSheet sheet, std::shared_ptr<ProductImportExporter> exporter,
                                std::shared_ptr<ProductImportRepository> repository);
    ~ProductImportDraftFilesBloc() override;
    void close() override;

    // Follows what the editor shows: `now`, then every change.
    void follow(Stream<ProductImportDraftSheet> sheet, ProductImportDraftSheet now);

private:
    QCoro::Task<> onPriceTagsRequested(Emit emit);
    QCoro::Task<> onDownloadRequested(Emit emit);
    static void fail(const Emit& emit, QString key) { emit.effect(ProductImportDraftNotice{std::move(key), false}); }
    static void report(const std::exception_ptr& error);

    std::shared_ptr<ProductImportExporter> _exporter;
    std::shared_ptr<ProductImportRepository> _repository;
    std::shared_ptr<bool> _exportWanted;  // the running export goes on while true
    Stream<ProductImportDraftSheet> _sheet;
    Subscription _sheetHeard;
};

}  // namespace marvo
