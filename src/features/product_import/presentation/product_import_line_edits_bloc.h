#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/product_import/domain/product_import_repository.h"
#include "features/product_import/presentation/product_import_draft_state.h"

namespace marvo {

// The line edits of one goods-receipt document: its cells, the values applied to every line and
// the cards made for it. `editResetVersion` is raised when an edit was refused or failed: the
// table drops what was typed and shows the stored values again.
struct ProductImportLineEditsState {
    QString documentId;
    bool canOperate = false;  // followed from the editor, which reads it as it starts
    int editResetVersion = 0;
    bool operator==(const ProductImportLineEditsState&) const = default;
};
using ProductImportLineEditsEffect = std::variant<ProductImportDraftNotice, ProductImportDraftScanReport>;

// Writes each edit through the repository, whose watches bring the change back to the editor's
// table; nothing is kept here but whether the user may write and the table's reset.
class ProductImportLineEditsBloc : public Bloc<ProductImportLineEditsState, ProductImportLineEditsEffect> {
public:
    ProductImportLineEditsBloc(QString documentId, std::shared_ptr<ProductImportRepository> repository);
    ~ProductImportLineEditsBloc() override;
    void close() override;

    // Follows whether the user may work on goods receipts: `now`, then every change.
    void follow(Stream<bool> canOperate, bool now);

private:
    void registerLineHandlers();
    void registerApplyToAllHandlers();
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
            auto change = ((*_repository).*apply)(emit.state().documentId, e.*value);
            co_await write(std::move(change), emit);
        });
    }

    // False, with the notice, when the user may not work on goods receipts.
    static bool allowed(const Emit& emit);
    // A number beyond its field's range (an infinity among them) is never written: the table
    // shows the stored values again and the notice says why. Quantities of 0 or less remove the
    // line; prices are not negative; a markup may be.
    static bool refusedOutOfRange(std::optional<double> value, const Emit& emit, double min = 0);
    static bool refusedOutOfRange(double markupPercent, const Emit& emit);
    static bool refusedOutOfRange(const std::optional<QString>&, const Emit&) { return false; }
    static void fail(const Emit& emit, QString key) { emit.effect(ProductImportDraftNotice{std::move(key), false}); }
    static void report(const std::exception_ptr& error);

    std::shared_ptr<ProductImportRepository> _repository;
    Stream<bool> _canOperate;
    Subscription _canOperateHeard;
};

}  // namespace marvo
