#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/product_import/domain/product_import_repository.h"
#include "features/product_import/presentation/product_import_draft_state.h"

namespace marvo {

// The permission a user needs to work on goods receipts: lines, acceptance, deletion, header.
inline constexpr const char* productImportPermission = "catalog-operations";

// The goods-receipt document editor: one document as a paged table (the whole catalogue with this
// document's lines, or the lines alone), its totals, its header, scanning, acceptance and deletion.
// Every change goes through the repository: nothing is patched into the state by hand, the
// repository's watches bring the change back and are folded into the state as they come. Events
// are not queued behind each other; the long requests guard themselves with their progress flags,
// and every handler re-reads the state after each wait.
class ProductImportDraftBloc : public Bloc<ProductImportDraftState, ProductImportDraftEffect> {
public:
    ProductImportDraftBloc(ProductImportEntity document, std::shared_ptr<ProductImportRepository> repository);
    ~ProductImportDraftBloc() override;

    void close() override;

private:
    template <typename T>
    struct Watch {
        Stream<T> stream;  // kept: the subscription alone does not hold the stream
        Subscription subscription;
        void cancel() {
            subscription.cancel();
            stream = Stream<T>();
        }
    };

    void registerViewHandlers();
    void registerScanHandlers();
    void registerActionHandlers();

    QCoro::Task<> onStarted(Emit emit);
    void watchRows(const ProductImportDraftState& state);
    // Follows `stream`: each value is folded into the state by `onValue`, an error is told as
    // `failureKey`.
    template <typename T, typename OnValue>
    void follow(Watch<T>& watch, Stream<T> stream, QString failureKey, OnValue onValue);
    void onRowsLoaded(const ProductImportDraftPageEntity& page);
    void onDocumentLoaded(const std::optional<ProductImportEntity>& document);
    void onLinesLoaded(const std::vector<ProductImportLineEntity>& lines);
    void onWatchFailed(const std::exception_ptr& error, const QString& failureKey);
    // Emits `next` and watches its rows (a view setting changed what the table shows).
    void showRows(ProductImportDraftState next, const Emit& emit);
    QCoro::Task<> onColumnsChanged(ProductImportDraftColumnsChanged event, Emit emit);
    QCoro::Task<> onHeaderSave(ProductImportDraftHeaderSaveRequested event, Emit emit);

    QCoro::Task<> onScanToggled(Emit emit);
    QCoro::Task<> onBarcodeScanned(ProductImportDraftBarcodeScanned event, Emit emit);
    QCoro::Task<> onSearchSubmitted(ProductImportDraftSearchSubmitted event, Emit emit);

    QCoro::Task<> onAcceptRequested(Emit emit);
    QCoro::Task<> onDeleteRequested(Emit emit);

    // False, with the notice, when the user may not work on goods receipts.
    static bool allowed(const Emit& emit);
    static void report(const std::exception_ptr& error);
    static void fail(const Emit& emit, QString key) { emit.effect(ProductImportDraftNotice{std::move(key), false}); }

    std::shared_ptr<ProductImportRepository> _repository;
    Watch<ProductImportDraftPageEntity> _rows;
    Watch<std::optional<ProductImportEntity>> _document;
    Watch<std::vector<ShopEntity>> _shops;
    Watch<std::vector<SupplierEntity>> _suppliers;
    Watch<std::vector<ProductImportLineEntity>> _lines;
};

}  // namespace marvo
