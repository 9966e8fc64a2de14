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
#include "features/product_import/domain/product_import_exporter.h"
#include "features/product_import/domain/product_import_repository.h"
#include "features/product_import/presentation/product_import_draft_state.h"

namespace marvo {

// The permission a user needs to work on goods receipts: lines, acceptance, deletion, header.
inline constexpr const char* productImportPermission = "catalog-operations";

// The goods-receipt document editor. It shows one document as a paged table (the whole catalogue
// with this document's lines, or the lines alone), its totals, and writes every change through the
// repository: nothing is patched into the state by hand, the repository's watches bring the
// change back. Events are not queued behind each other; the long requests guard themselves with
// their progress flags, and every handler re-reads the state after each wait.
class ProductImportDraftBloc : public Bloc<ProductImportDraftState, ProductImportDraftEffect> {
public:
    ProductImportDraftBloc(ProductImportEntity document, std::shared_ptr<ProductImportExporter> exporter,
                           std::shared_ptr<ProductImportRepository> repository);
    ~ProductImportDraftBloc() override;

    void close() override;

    static constexpr std::size_t exportPart = 500;  // lines read and written a page at a time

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
    void registerStreamHandlers();
    void registerEditHandlers();
    void registerActionHandlers();

    QCoro::Task<> onStarted(Emit emit);
    void watchRows(const ProductImportDraftState& state);
    // Follows `stream`: each value becomes the event `toEvent` makes of it, an error `Failed`.
    template <typename T, typename ToEvent>
    void follow(Watch<T>& watch, Stream<T> stream, QString failureKey, ToEvent toEvent);
    void onRowsLoaded(ProductImportDraftRowsLoaded event, const Emit& emit);
    void onDocumentLoaded(ProductImportDraftDocumentLoaded event, const Emit& emit);
    void onLinesLoaded(const ProductImportDraftLinesLoaded& event, const Emit& emit);
    // Emits `next` and watches its rows (a view setting changed what the table shows).
    void showRows(ProductImportDraftState next, const Emit& emit);
    QCoro::Task<> onColumnsChanged(ProductImportDraftColumnsChanged event, Emit emit);
    QCoro::Task<> onHeaderSave(ProductImportDraftHeaderSaveRequested event, Emit emit);

    QCoro::Task<> onScanToggled(Emit emit);
    QCoro::Task<> onBarcodeScanned(ProductImportDraftBarcodeScanned event, Emit emit);
    QCoro::Task<> onSearchSubmitted(ProductImportDraftSearchSubmitted event, Emit emit);
    QCoro::Task<> onCardCreated(ProductImportDraftCardCreated event, Emit emit);
    QCoro::Task<> onQuantityChanged(ProductImportDraftQuantityChanged event, Emit emit);
    QCoro::Task<> onSupplyPriceChanged(ProductImportDraftSupplyPriceChanged event, Emit emit);
    QCoro::Task<> onRetailPriceChanged(ProductImportDraftRetailPriceChanged event, Emit emit);
    QCoro::Task<> onSupplierChanged(ProductImportDraftSupplierChanged event, Emit emit);
    // A row without a line gets one that starts from the row's catalogue values.
    QCoro::Task<> startLine(ProductImportDraftRowEntity row, std::optional<double> supplyPrice,
                            std::optional<double> retailPrice, std::optional<QString> supplierId, Emit emit);
    // One stored change: a refusal or failure resets the table's typed values and says so.
    QCoro::Task<> write(QCoro::Task<bool> change, Emit emit);
    // One value of the event written to every line of the document through `apply`.
    template <typename Event, typename Value>
    void onApplyToAll(Value Event::*value, QCoro::Task<bool> (ProductImportRepository::*apply)(QString, Value)) {
        on<Event>([this, value, apply](Event e, Emit emit) -> QCoro::Task<> {
            if (!allowed(emit)) co_return;
            if (refusedOutOfRange(e.*value, emit)) co_return;
            auto change = ((*_repository).*apply)(emit.state().document.id, e.*value);
            co_await write(std::move(change), emit);
        });
    }

    QCoro::Task<> onPriceTagsRequested(Emit emit);
    QCoro::Task<> onDownloadRequested(Emit emit);
    QCoro::Task<> onAcceptRequested(Emit emit);
    QCoro::Task<> onDeleteRequested(Emit emit);

    // False, with the notice, when the user may not work on goods receipts.
    static bool allowed(const Emit& emit);
    // A number beyond its field's range (an infinity among them) is never written: the table
    // shows the stored values again and the notice says why. Quantities of 0 or less remove the
    // line; prices are not negative; a markup may be.
    bool refusedOutOfRange(std::optional<double> value, const Emit& emit, double min = 0);
    bool refusedOutOfRange(double markupPercent, const Emit& emit);
    static bool refusedOutOfRange(const std::optional<QString>&, const Emit&) { return false; }
    static void fail(const Emit& emit, QString key) { emit.effect(ProductImportDraftNotice{std::move(key), false}); }
    static void report(const std::exception_ptr& error);

    std::shared_ptr<ProductImportExporter> _exporter;
    std::shared_ptr<ProductImportRepository> _repository;
    std::shared_ptr<bool> _exportWanted;  // the running export goes on while true
    Watch<ProductImportDraftPageEntity> _rows;
    Watch<std::optional<ProductImportEntity>> _document;
    Watch<std::vector<ShopEntity>> _shops;
    Watch<std::vector<SupplierEntity>> _suppliers;
    Watch<std::vector<ProductImportLineEntity>> _lines;
};

}  // namespace marvo
