// The editor's writes: scanning, new cards, line edits, apply-to-all, and the whole-document
// requests (price tags, download, acceptance, deletion).
#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>

#include "core/async/attempt.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/product_import/presentation/product_import_draft_bloc.h"
#include "shared/presentation/dialogs/sheet_export.h"

namespace marvo {

namespace {
// Turns the editor's events into repository calls and their answers into state changes or one-off
// effects. A handler first tests its guards on the current state, then waits for the repository
// through `emit`, and reads the state afresh before changing it. Cell edits converge on `write`: a
// change that succeeds emits nothing here, because the watched data brings it back, while one that
// does not makes the table drop the typed text. An edit of a row with no line yet creates the
// line, in most cases through `startLine`. The download shares `_exportWanted` with the cancel
// event and with the progress reports of its own run.
const QString kSaveRefused = QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED");
// Told when a write threw or gave an answer that makes no sense for it, whereas the refused key
// above is for a repository that answered and said no.
const QString kSaveFailed = QStringLiteral("PRODUCT_IMPORT_SAVE_FAILED");
const QString kNotReceivable = QStringLiteral("PRODUCT_IMPORT_NOT_RECEIVABLE");
const QString kOutOfRange = QStringLiteral("NUMBER_OUT_OF_RANGE");
}  // namespace

// Returns true when the value was refused and the user told, so callers must stop there. An empty
// optional is a cleared field, not a bad number, and passes. On refusal nothing is written, so no
// watch would refresh the cell; raising `editResetVersion` and showing the rows again is what
// removes the rejected text.
bool ProductImportDraftBloc::refusedOutOfRange(std::optional<double> value, const Emit& emit, double min) {
    if (!value || ParseExtensions::isFieldNumber(*value, min)) return false;
    auto next = emit.state();
    ++next.editResetVersion;
    showRows(std::move(next), emit);
    fail(emit, kOutOfRange);
    return true;
}

// A markup may lie below zero: the lower limit handed on is the negative of the field maximum, so
// -10 percent is not turned away for its sign.
bool ProductImportDraftBloc::refusedOutOfRange(double markupPercent, const Emit& emit) {
    return refusedOutOfRange(std::optional<double>(markupPercent), emit, -ParseExtensions::maxFieldNumber);
}

// Binds the scanning, card and cell events to their coroutines. Events and `emit` are moved in by
// value, so they live in the coroutine's frame and stay valid after the handler lambda has
// returned at the first wait.
void ProductImportDraftBloc::registerEditHandlers() {
    on<ProductImportDraftScanToggled>([this](ProductImportDraftScanToggled, Emit emit) { return onScanToggled(std::move(emit)); });
    on<ProductImportDraftBarcodeScanned>([this](ProductImportDraftBarcodeScanned e, Emit emit) {
        return onBarcodeScanned(std::move(e), std::move(emit));
    });
    on<ProductImportDraftSearchSubmitted>([this](ProductImportDraftSearchSubmitted e, Emit emit) {
        return onSearchSubmitted(std::move(e), std::move(emit));
    });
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
    // An apply-to-all event is described by two pointers, the member that carries its value and
    // the repository method that stores it. The pair must agree in meaning as well as type: supply
    // and retail price are easily swapped.
    onApplyToAll(&ProductImportDraftSupplyPriceAppliedToAll::supplyPrice, &ProductImportRepository::applySupplyPriceToLines);
    onApplyToAll(&ProductImportDraftRetailPriceAppliedToAll::retailPrice, &ProductImportRepository::applyRetailPriceToLines);
    onApplyToAll(&ProductImportDraftMarkupAppliedToAll::percent, &ProductImportRepository::applyMarkupToLines);
    onApplyToAll(&ProductImportDraftSupplierAppliedToAll::supplierId, &ProductImportRepository::applySupplierToLines);
}

void ProductImportDraftBloc::registerActionHandlers() {
    on<ProductImportDraftPriceTagsRequested>([this](ProductImportDraftPriceTagsRequested, Emit emit) {
        return onPriceTagsRequested(std::move(emit));
    });
    on<ProductImportDraftDownloadRequested>([this](ProductImportDraftDownloadRequested, Emit emit) {
        return onDownloadRequested(std::move(emit));
    });
    on<ProductImportDraftDownloadCancelled>([this](ProductImportDraftDownloadCancelled, Emit) -> QCoro::Task<> {
        // Cancelling merely lowers the flag of the latest export, which may not exist yet, hence
        // the null test. `isDownloading` stays set until the exporter returns to
        // `onDownloadRequested`, so a second download cannot start while the first is winding
        // down.
        if (_exportWanted) *_exportWanted = false;
        co_return;
    });
    on<ProductImportDraftDownloadProgressed>([](ProductImportDraftDownloadProgressed e, Emit emit) -> QCoro::Task<> {
        // A progress event can still be waiting when the download ends; without this test it would
        // put an old share back after the reset to 0.
        if (!emit.state().isDownloading) co_return;
        auto next = emit.state();
        next.downloadShare = e.share;
        emit(std::move(next));
    });
    on<ProductImportDraftAcceptRequested>([this](ProductImportDraftAcceptRequested, Emit emit) {
        return onAcceptRequested(std::move(emit));
    });
    on<ProductImportDraftDeleteRequested>([this](ProductImportDraftDeleteRequested, Emit emit) {
        return onDeleteRequested(std::move(emit));
    });
}

// Scan mode and a search text exclude each other: turning scanning on clears the search. Turning
// it off works in any document, turning it on needs a draft.
QCoro::Task<> ProductImportDraftBloc::onScanToggled(Emit emit) {
    auto next = emit.state();
    if (next.isScanEnabled) {
        next.isScanEnabled = false;
        emit(std::move(next));
        co_return;
    }
    if (!next.isDraft()) co_return;
    const bool searched = !next.search.isEmpty();
    next.isScanEnabled = true;
    next.search.clear();
    // Without a search the rows stay the same, so a plain emit is enough and the running watch of
    // the rows is left alone.
    if (!searched) {
        emit(std::move(next));
        co_return;
    }
    // The table now shows the unfiltered list.
    next.page = 1;
    showRows(std::move(next), emit);
}

// Adds the scanned card and chooses the feedback by the repository's outcome. A code of blanks, or
// a scan arriving after the mode was switched off, is dropped without a notice. The mode is not
// tested again after the wait, so a scan already sent is still reported if the user switches
// scanning off meanwhile.
QCoro::Task<> ProductImportDraftBloc::onBarcodeScanned(ProductImportDraftBarcodeScanned e, Emit emit) {
    const QString code = e.barcode.trimmed();
    if (code.isEmpty() || !emit.state().isScanEnabled) co_return;
    if (!allowed(emit)) co_return;
    auto adding = attempt(_repository->addScannedCard(code, emit.state().document.id));
    const Attempt<ProductImportScanEntity> added = co_await emit.guard(std::move(adding));
    if (added.failure) {
        report(added.failure);
        co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_SCAN_FAILED"));
    }
    switch (added.value->outcome) {
    case ProductImportScanOutcome::added:
        emit.effect(ProductImportDraftScanReport{added.value->productName});
        break;
    case ProductImportScanOutcome::unknown:
        if (e.canOfferCard) emit.effect(ProductImportDraftOfferCard{code});
        else emit.effect(ProductImportDraftScanReport{});
        break;
    case ProductImportScanOutcome::ambiguous: {
        // The table lists the catalogue products that a search for the code finds.
        auto next = emit.state();
        // Several settings change together before one `showRows`, so the table is asked once for
        // the final view. Scanning has to go off because the code becomes the search text, and the
        // page returns to 1 because the old number belonged to another list.
        next.isLoading = true;
        next.isScanEnabled = false;
        next.tab = ProductImportDraftTab::all;
        next.search = code;
        next.page = 1;
        showRows(std::move(next), emit);
        fail(emit, QStringLiteral("PRODUCT_IMPORT_SCAN_AMBIGUOUS"));
        break;
    }
    case ProductImportScanOutcome::refused:
        fail(emit, kSaveRefused);
        break;
    case ProductImportScanOutcome::notReceivable:
        fail(emit, kNotReceivable);
        break;
    }
}

// Offers a new card when a submitted search looks like a code nobody knows. "12345" is checked,
// while "green tea" holds a blank and is taken as words. During scanning nothing is asked here,
// since `onBarcodeScanned` makes that offer itself.
QCoro::Task<> ProductImportDraftBloc::onSearchSubmitted(ProductImportDraftSearchSubmitted e, Emit emit) {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const QString code = e.search.trimmed();
    const auto& now = emit.state();
    if (code.isEmpty() || code.contains(blank) || now.isScanEnabled || !now.isDraft() || !e.canOfferCard) co_return;
    auto checking = attempt(_repository->isUnknownCode(code, now.document.id));
    const Attempt<bool> unknown = co_await emit.guard(std::move(checking));
    // The search itself has not failed, just the extra check, so the error is reported without a
    // notice to the user.
    if (unknown.failure) co_return report(unknown.failure);
    if (*unknown.value) emit.effect(ProductImportDraftOfferCard{code});
}

// Puts a newly created card into the document. An empty product id means there is nothing to add,
// so it ends as a failed save before the permission check or any request.
QCoro::Task<> ProductImportDraftBloc::onCardCreated(ProductImportDraftCardCreated e, Emit emit) {
    if (e.productId.isEmpty()) co_return fail(emit, kSaveFailed);
    if (!allowed(emit)) co_return;
    auto adding = attempt(_repository->addCard(emit.state().document.id, e.productId));
    const Attempt<ProductImportScanEntity> added = co_await emit.guard(std::move(adding));
    if (added.failure) {
        report(added.failure);
        co_return fail(emit, kSaveFailed);
    }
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
    // These outcomes belong to looking up a code; for a card named by its id they give no usable
    // result and are told as a failed save.
    case ProductImportScanOutcome::unknown:
    case ProductImportScanOutcome::ambiguous:
        fail(emit, kSaveFailed);
        break;
    }
}

// The common end of cell edits. An exception is reported and told as a failed save; an answer of
// false is an ordinary refusal and is told without a report. In both cases the stored value did
// not change, so no watch would fire and the table has to be reset by hand.
QCoro::Task<> ProductImportDraftBloc::write(QCoro::Task<bool> change, Emit emit) {
    auto writing = attempt(std::move(change));
    const Attempt<bool> written = co_await emit.guard(std::move(writing));
    if (!written.failure && *written.value) co_return;  // the watches bring the change
    if (written.failure) report(written.failure);
    // The table drops what was typed into its cells and shows the stored values again.
    auto next = emit.state();
    ++next.editResetVersion;
    showRows(std::move(next), emit);
    fail(emit, written.failure ? kSaveFailed : kSaveRefused);
}

// Creates a line with quantity 0 for a product that has none, when a price or supplier is typed
// before the quantity. Values not passed come from the row: with a row retail price of 120 and a
// typed supply price of 80, the line gets 0, 120 and 80. An empty argument therefore means "keep
// the row's value" and cannot clear it; with all three empty nothing is written.
QCoro::Task<> ProductImportDraftBloc::startLine(ProductImportDraftRowEntity row, std::optional<double> supplyPrice,
                                                std::optional<double> retailPrice, std::optional<QString> supplierId,
                                                Emit emit) {
    if (!supplyPrice && !retailPrice && !supplierId) co_return;
    const auto retail = retailPrice ? retailPrice : row.retailPrice;
    const auto supplier = supplierId ? supplierId : row.supplierId;
    const auto supply = supplyPrice ? supplyPrice : row.supplyPrice;
    // `putLine` takes its values in another order than this method, retail price before the row
    // and supply price last. Both prices have the same type, so a swap would compile.
    auto change = _repository->putLine(emit.state().document.id, 0, retail, row, supplier, supply);
    co_await write(std::move(change), emit);
}

QCoro::Task<> ProductImportDraftBloc::onQuantityChanged(ProductImportDraftQuantityChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    // Negative numbers are let through on purpose of the next step: -3 passes this check and then
    // counts as a removal.
    if (refusedOutOfRange(e.measurementValue, emit, -ParseExtensions::maxFieldNumber)) co_return;
    const QString id = emit.state().document.id;
    // Empty, zero and negative all mean that the product is not received. An existing line is
    // deleted; a row without a line has nothing to remove and is left as it is. Past this point
    // the optional is known to hold a value above 0, which is why it may be dereferenced below.
    const bool removes = !e.measurementValue || *e.measurementValue <= 0;
    if (e.row.line) {
        auto change = removes ? _repository->deleteLine(id, e.row.productId)
                              : _repository->changeLineQuantity(id, *e.measurementValue, e.row.productId);
        co_await write(std::move(change), emit);
        co_return;
    }
    if (removes) co_return;
    auto change = _repository->putLine(id, *e.measurementValue, e.row.retailPrice, e.row, e.row.supplierId,
                                       e.row.supplyPrice);
    co_await write(std::move(change), emit);
}

// On an existing line an empty price is passed on as it is. On a row without a line `startLine`
// sees three empty values and writes nothing.
QCoro::Task<> ProductImportDraftBloc::onSupplyPriceChanged(ProductImportDraftSupplyPriceChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    if (refusedOutOfRange(e.supplyPrice, emit)) co_return;
    if (e.row.line) {
        auto change = _repository->changeLineSupplyPrice(emit.state().document.id, e.row.productId, e.supplyPrice);
        co_await write(std::move(change), emit);
        co_return;
    }
    auto starting = startLine(e.row, e.supplyPrice, std::nullopt, std::nullopt, emit);
    co_await std::move(starting);
}

// Works as the supply price does, but fills the other price slot of `startLine`; the position of
// the argument alone decides which price is stored.
QCoro::Task<> ProductImportDraftBloc::onRetailPriceChanged(ProductImportDraftRetailPriceChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    if (refusedOutOfRange(e.retailPrice, emit)) co_return;
    if (e.row.line) {
        auto change = _repository->changeLineRetailPrice(emit.state().document.id, e.row.productId, e.retailPrice);
        co_await write(std::move(change), emit);
        co_return;
    }
    auto starting = startLine(e.row, std::nullopt, e.retailPrice, std::nullopt, emit);
    co_await std::move(starting);
}

QCoro::Task<> ProductImportDraftBloc::onSupplierChanged(ProductImportDraftSupplierChanged e, Emit emit) {
    if (!allowed(emit)) co_return;
    const QString id = emit.state().document.id;
    if (e.row.line) {
        auto change = _repository->changeLineSupplier(id, e.row.productId, e.supplierId);
        co_await write(std::move(change), emit);
        co_return;
    }
    // `startLine` would read the empty supplier as "keep the row's" and bring it back, so this
    // case calls `putLine` directly. If the row has no supplier either, the code falls through and
    // `startLine` does nothing.
    if (!e.supplierId && e.row.supplierId) {
        // Removing the catalogue's supplier from a product not yet received: a line without one.
        auto change = _repository->putLine(id, 0, e.row.retailPrice, e.row, std::nullopt, e.row.supplyPrice);
        co_await write(std::move(change), emit);
        co_return;
    }
    auto starting = startLine(e.row, std::nullopt, std::nullopt, e.supplierId, emit);
    co_await std::move(starting);
}

// Reads the products to print and hands them to the page as an effect. `products` is filled by the
// callback through a reference, which holds because this coroutine's frame outlives the awaited
// task. A failed read and an empty result get different notices.
QCoro::Task<> ProductImportDraftBloc::onPriceTagsRequested(Emit emit) {
    if (emit.state().isPreparingPriceTags) co_return;
    std::vector<ProductSnapshot> products;
    auto reading = emit.track(
        &ProductImportDraftState::isPreparingPriceTags, _repository->readPriceTagProducts(emit.state().document.id),
        [&products](ProductImportDraftState&, std::vector<ProductSnapshot> read) { products = std::move(read); }, {},
        QStringLiteral("ProductImportDraftBloc error"));
    const bool read = co_await std::move(reading);
    if (!read) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_FAILED"));
    if (products.empty()) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_EMPTY"));
    emit.effect(ProductImportDraftPrintPriceTags{std::move(products), emit.state().document.shopId});
}

// Runs in two waits, first for the line reader and then for the export. `isDownloading` is raised
// before the first one to shut out a second request, so every way out from there must lower it
// again.
QCoro::Task<> ProductImportDraftBloc::onDownloadRequested(Emit emit) {
    if (emit.state().isDownloading) co_return;
    auto busy = emit.state();
    busy.isDownloading = true;
    emit(std::move(busy));
    // Only the list of the lines is read here; the lines follow a part at a time as the rows
    // before them go to the file.
    auto reading = attempt(_repository->readLinesForExport(emit.state().document.id, emit.state().supplyPriceFrom,
                                                           emit.state().supplyPriceTo, exportPart));
    Attempt<ProductImportLineReader> read = co_await emit.guard(std::move(reading));
    // Shared by both failure points. It takes the state at the moment of failure, not the copy
    // made at the start, so changes that arrived during the wait are kept.
    auto failed = [&emit](const std::exception_ptr& error) {
        report(error);
        auto next = emit.state();
        next.isDownloading = false;
        next.downloadShare = 0;
        emit(std::move(next));
        fail(emit, exportFailureKey(error, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_FAILED")));
    };
    if (read.failure) co_return failed(read.failure);
    // The total must be read before the reader is moved into the exporter further down.
    if (read.value->total == 0) {
        auto next = emit.state();
        next.isDownloading = false;
        emit(std::move(next));
        co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_EMPTY"));
    }
    const auto& s = emit.state();
    // Each run gets its own flag, shared by the cancel event and the callbacks. A late report from
    // an earlier run thus looks at its own lowered flag and cannot move the share of a newer
    // download.
    auto wanted = std::make_shared<bool>(true);
    _exportWanted = wanted;
    // The export reports from its worker: the share reaches the state on the event loop.
    std::function<void(double)> progress = [this, wanted](double share) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, wanted, share] {
                // Tested when the queued call runs, not when it was posted, and before `this` is
                // used. The lambda holds its own share of the flag, so the flag itself can be read
                // at that time.
                if (*wanted) add(ProductImportDraftDownloadProgressed{share});
            },
            Qt::QueuedConnection);
    };
    std::function<bool()> stillWanted = [wanted] { return *wanted; };
    auto exporting = attempt(_exporter->exportDocument(s.document, s.hiddenColumns, std::move(*read.value), s.suppliers,
                                                       std::move(progress), std::move(stillWanted)));
    const Attempt<std::optional<QString>> saved = co_await emit.guard(std::move(exporting));
    *wanted = false;
    if (saved.failure) co_return failed(saved.failure);
    auto next = emit.state();
    next.isDownloading = false;
    next.downloadShare = 0;
    emit(std::move(next));
    // An export that ends without an error but also without a value, gets no success notice; the
    // state has already been reset.
    if (*saved.value) emit.effect(ProductImportDraftNotice{QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_SUCCESS"), true});
}

// Accepts the document and leaves the page. A request is ignored while acceptance or deletion is
// running, so the two cannot overlap. The empty-document check comes before the permission check,
// so that notice wins when both apply.
QCoro::Task<> ProductImportDraftBloc::onAcceptRequested(Emit emit) {
    const auto& now = emit.state();
    if (now.isAccepting || now.isDeleting) co_return;
    if (now.receivingLineCount < 1) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_EMPTY"));
    if (!allowed(emit)) co_return;
    bool taken = false;
    auto accepting = emit.track(
        &ProductImportDraftState::isAccepting, _repository->acceptDraft(now.document.id),
        [&taken](ProductImportDraftState& s, bool accepted) { s.isAccepted = taken = accepted; }, {},
        QStringLiteral("ProductImportDraftBloc error"));
    // `answered` tells whether the request came through, `taken` what the repository decided. They
    // are tested in that order, since `taken` is also false when no answer came.
    const bool answered = co_await std::move(accepting);
    if (!answered) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_FAILED"));
    if (!taken) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_REFUSED"));
    emit.effect(ProductImportDraftLeave{true});
}

QCoro::Task<> ProductImportDraftBloc::onDeleteRequested(Emit emit) {
    const auto& now = emit.state();
    if (now.isDeleting || now.isAccepting) co_return;
    if (!allowed(emit)) co_return;
    bool done = false;
    bool wasDeleted = false;
    auto deleting = emit.track(
        &ProductImportDraftState::isDeleting, _repository->deleteDraft(now.document.id),
        [&done, &wasDeleted](ProductImportDraftState& s, bool deleted) {
            // The old value must be read before it is set two lines below; afterwards it would be
            // true for every successful deletion, and the page would not be told to leave.
            wasDeleted = s.isDeleted;
            done = deleted;
            if (deleted) s.isDeleted = true;
        },
        {}, QStringLiteral("ProductImportDraftBloc error"));
    const bool answered = co_await std::move(deleting);
    if (!answered) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_FAILED"));
    if (!done) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_REFUSED"));
    // The document stream may have told of the deletion first; the page leaves once.
    if (!wasDeleted) emit.effect(ProductImportDraftLeave{false});
}

}  // namespace marvo
