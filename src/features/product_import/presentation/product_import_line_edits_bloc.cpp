/*
 * Each edit event becomes at most one repository call. A handler first checks the permission held
 * in the state, then the range of a typed number, then whether the row already has a line: an
 * existing line has one field changed or is deleted, and a missing one is put with the row's own
 * values filled in. Cell and apply-to-all edits end in write(), which stays silent on success and
 * otherwise raises the reset counter and sends a notice. follow() has to run before edits are
 * accepted, because the permission starts as false.
 */
#include "features/product_import/presentation/product_import_line_edits_bloc.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"

namespace marvo {

namespace {
// Refused stands for a repository that answered no; failed stands for an exception or an outcome
// that leaves no card added.
const QString kSaveRefused = QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED");
const QString kSaveFailed = QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED");
const QString kNotReceivable = QStringLiteral("PRODUCT_IMPORT_NOT_RECEIVABLE");
const QString kOutOfRange = QStringLiteral("NUMBER_OUT_OF_RANGE");
}  // namespace

ProductImportLineEditsBloc::ProductImportLineEditsBloc(QString documentId, std::shared_ptr<ProductImportRepository> repository)
    : Bloc(ProductImportLineEditsState{.documentId = std::move(documentId)}), _repository(std::move(repository)) {
    registerLineHandlers();
    registerApplyToAllHandlers();
}

// Qualified, since virtual calls in a destructor don't reach further overrides. It runs while the
// members still exist.
ProductImportLineEditsBloc::~ProductImportLineEditsBloc() { ProductImportLineEditsBloc::close(); }

void ProductImportLineEditsBloc::close() {
    // The listener captures `this`, so it is cancelled before the base closes.
    _canOperateHeard.cancel();
    Bloc::close();
}

void ProductImportLineEditsBloc::follow(Stream<bool> canOperate, bool now) {
    _canOperate = std::move(canOperate);
    const auto fold = [this](bool allowed) {
        if (isClosed()) return;
        auto next = state();
        next.canOperate = allowed;
        emit(std::move(next));
    };
    // `now` goes through the same fold as later changes, so the state holds it once follow()
    // returns.
    _canOperateHeard = _canOperate.listen(fold);
    fold(now);
}

void ProductImportLineEditsBloc::report(const std::exception_ptr& error) {
    Log::e(QStringLiteral("ProductImportLineEditsBloc error"), error);
}

bool ProductImportLineEditsBloc::allowed(const Emit& emit) {
    if (emit.state().canOperate) return true;
    emit.effect(productImportNotAllowed());
    return false;
}

void ProductImportLineEditsBloc::registerLineHandlers() {
    // The lambda only forwards: event and emitter are moved into the handler's own parameters,
    // which live in its coroutine frame and so survive its suspensions.
    on<ProductImportDraftCardCreated>([this](ProductImportDraftCardCreated e, Emit emit) {
        return onCardCreated(std::move(e), std::move(emit));
    });
    on<ProductImportDraftQuantityChanged>([this](ProductImportDraftQuantityChanged e, Emit emit) {
        return onQuantityChanged(std::move(e), std::move(emit));
    });
    on<ProductImportDraftSupplyPriceChanged>([this](ProductImportDraftSupplyPriceChanged e, Emit emit) {
        return onSupplyPriceChanged(std::move(e), std::move(emit));
    });
    on<ProductImportDraftRetailPriceChanged>([this](ProductImportDraftRetailPriceChanged e, Emit emit) {
        return onRetailPriceChanged(std::move(e), std::move(emit));
    });
    on<ProductImportDraftSupplierChanged>([this](ProductImportDraftSupplierChanged e, Emit emit) {
        return onSupplierChanged(std::move(e), std::move(emit));
    });
}

void ProductImportLineEditsBloc::registerApplyToAllHandlers() {
    // The two member pointers fix the event and value types, and the value type picks the
    // refusedOutOfRange() overload: prices must not be negative, markups may be, supplier ids
    // always pass. An empty price passes too and is handed on to the repository.
    onApplyToAll(&ProductImportDraftSupplyPriceAppliedToAll::supplyPrice, &ProductImportRepository::applySupplyPriceToLines);
    onApplyToAll(&ProductImportDraftRetailPriceAppliedToAll::retailPrice, &ProductImportRepository::applyRetailPriceToLines);
    onApplyToAll(&ProductImportDraftMarkupAppliedToAll::percent, &ProductImportRepository::applyMarkupToLines);
    onApplyToAll(&ProductImportDraftSupplierAppliedToAll::supplierId, &ProductImportRepository::applySupplierToLines);
}

bool ProductImportLineEditsBloc::refusedOutOfRange(std::optional<double> value, const Emit& emit, double min) {
    // No value means a cleared cell, which is not a range error.
    if (!value || ParseExtensions::isFieldNumber(*value, min)) return false;
    auto next = emit.state();
    // A counter rather than a flag, so a second refusal in a row still gives a state that differs
    // from the first.
    ++next.editResetVersion;
    emit(std::move(next));
    fail(emit, kOutOfRange);
    return true;
}

bool ProductImportLineEditsBloc::refusedOutOfRange(double markupPercent, const Emit& emit) {
    return refusedOutOfRange(std::optional<double>(markupPercent), emit, -ParseExtensions::maxFieldNumber);
}

QCoro::Task<> ProductImportLineEditsBloc::onCardCreated(ProductImportDraftCardCreated e, Emit emit) {
    // Checked before the permission, so an empty id gives the save failure whoever the user is.
    if (e.productId.isEmpty()) co_return fail(emit, kSaveFailed);
    if (!allowed(emit)) co_return;
    auto adding = attempt(_repository->addCard(emit.state().documentId, e.productId));
    const Attempt<ProductImportScanEntity> added = co_await emit.guard(std::move(adding));
    if (added.failure) {
        report(added.failure);
        co_return fail(emit, kSaveFailed);
    }
    // The value is read only once a failure is ruled out. No branch raises editResetVersion, as no
    // typed cell text is involved.
    switch (added.value->outcome) {
    case ProductImportScanOutcome::added:
        emit.effect(ProductImportDraftScanReport{added.value->productName});
        break;
    case ProductImportScanOutcome::refused:
        fail(emit, kSaveRefused);
        break;
    case ProductImportScanOutcome::notReceivable:
        fail(emit, kNotReceivable);
        break;
    case ProductImportScanOutcome::unknown:
    case ProductImportScanOutcome::ambiguous:
        fail(emit, kSaveFailed);
        break;
    }
}

// True ends quietly, false gives the refused notice, and an exception is logged and gives the
// failed one.
QCoro::Task<> ProductImportLineEditsBloc::write(QCoro::Task<bool> change, Emit emit) {
    auto writing = attempt(std::move(change));
    const Attempt<bool> written = co_await emit.guard(std::move(writing));
    if (!written.failure && *written.value) co_return;  // the watches bring the change
    if (written.failure) report(written.failure);
    // The table drops what was typed into its cells and shows the stored values again.
    auto next = emit.state();
    // The state was read after the wait, so a permission change that arrived during the write is
    // kept.
    ++next.editResetVersion;
    emit(std::move(next));
    fail(emit, written.failure ? kSaveFailed : kSaveRefused);
}

QCoro::Task<> ProductImportLineEditsBloc::startLine(ProductImportDraftRowEntity row, std::optional<double> supplyPrice,
                                                std::optional<double> retailPrice, std::optional<QString> supplierId,
                                                Emit emit) {
    // Here nullopt means "not given", not "clear". Emptying a price on a row without a line
    // therefore writes nothing.
    if (!supplyPrice && !retailPrice && !supplierId) co_return;
    const auto retail = retailPrice ? retailPrice : row.retailPrice;
    const auto supplier = supplierId ? supplierId : row.supplierId;
    const auto supply = supplyPrice ? supplyPrice : row.supplyPrice;
    // Quantity 0 keeps the line from counting goods as received. With a supply price of 12.5 given
    // and a row holding retail 20 and supplier S, the call stores 0, 20, S and 12.5.
    auto change = _repository->putLine(emit.state().documentId, 0, retail, row, supplier, supply);
    co_await write(std::move(change), emit);
}

QCoro::Task<> ProductImportLineEditsBloc::onQuantityChanged(ProductImportDraftQuantityChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    // The lower limit is negative because such quantities are valid input meaning removal.
    if (refusedOutOfRange(e.measurementValue, emit, -ParseExtensions::maxFieldNumber)) co_return;
    const QString id = emit.state().documentId;
    // Empty, 0 and -2 all remove; 3 does not. The value is dereferenced below only when this is
    // false, so it is present there.
    const bool removes = !e.measurementValue || *e.measurementValue <= 0;
    if (e.row.line) {
        auto change = removes ? _repository->deleteLine(id, e.row.productId)
                              : _repository->changeLineQuantity(id, *e.measurementValue, e.row.productId);
        co_await write(std::move(change), emit);
        co_return;
    }
    // Without a line there is nothing to delete.
    if (removes) co_return;
    auto change = _repository->putLine(id, *e.measurementValue, e.row.retailPrice, e.row, e.row.supplierId,
                                       e.row.supplyPrice);
    co_await write(std::move(change), emit);
}

QCoro::Task<> ProductImportLineEditsBloc::onSupplyPriceChanged(ProductImportDraftSupplyPriceChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    if (refusedOutOfRange(e.supplyPrice, emit)) co_return;
    // On an existing line an empty price is passed on as it is, unlike in startLine().
    if (e.row.line) {
        auto change = _repository->changeLineSupplyPrice(emit.state().documentId, e.row.productId, e.supplyPrice);
        co_await write(std::move(change), emit);
        co_return;
    }
    auto starting = startLine(e.row, e.supplyPrice, std::nullopt, std::nullopt, emit);
    co_await std::move(starting);
}

QCoro::Task<> ProductImportLineEditsBloc::onRetailPriceChanged(ProductImportDraftRetailPriceChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    if (refusedOutOfRange(e.retailPrice, emit)) co_return;
    if (e.row.line) {
        auto change = _repository->changeLineRetailPrice(emit.state().documentId, e.row.productId, e.retailPrice);
        co_await write(std::move(change), emit);
        co_return;
    }
    // Supply price and supplier are left out, so startLine() takes both from the row.
    auto starting = startLine(e.row, std::nullopt, e.retailPrice, std::nullopt, emit);
    co_await std::move(starting);
}

QCoro::Task<> ProductImportLineEditsBloc::onSupplierChanged(ProductImportDraftSupplierChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    const QString id = emit.state().documentId;
    if (e.row.line) {
        auto change = _repository->changeLineSupplier(id, e.row.productId, e.supplierId);
        co_await write(std::move(change), emit);
        co_return;
    }
    // Must come before startLine(), which would read the missing id as "keep the row's supplier".
    // When the row has no supplier either, startLine() returns without writing.
    if (!e.supplierId && e.row.supplierId) {
        // Removing the catalogue's supplier from a product not yet received: a line without one.
        auto change = _repository->putLine(id, 0, e.row.retailPrice, e.row, std::nullopt, e.row.supplyPrice);
        co_await write(std::move(change), emit);
        co_return;
    }
    auto starting = startLine(e.row, std::nullopt, std::nullopt, e.supplierId, emit);
    co_await std::move(starting);
}

}  // namespace marvo
