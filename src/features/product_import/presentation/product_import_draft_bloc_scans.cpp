// The editor's scanning (a scanned code adds a unit of its card, or narrows the table to what it
// finds), and the whole-document requests: acceptance and deletion.
#include <QRegularExpression>

#include "core/async/attempt.h"
#include "features/product_import/presentation/product_import_draft_bloc.h"

namespace marvo {

namespace {
// Handles scanned and submitted codes and the two requests that finish a document. A code goes to
// the repository, and the outcome becomes a report, an offer of a new card, a notice, or a table
// narrowed to the code. Scanning and searching share the state's search text and shut each other
// out. Acceptance and deletion block one another through their progress flags, and end with an
// effect that makes the page leave.
const QString kSaveRefused = QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED");
const QString kNotReceivable = QStringLiteral("PRODUCT_IMPORT_NOT_RECEIVABLE");
}  // namespace

// Handlers capture `this`, while the event and `emit` are moved into the coroutine, which keeps
// them across its waits.
void ProductImportDraftBloc::registerScanHandlers() {
    on<ProductImportDraftScanToggled>([this](ProductImportDraftScanToggled, Emit emit) { return onScanToggled(std::move(emit)); });
    on<ProductImportDraftBarcodeScanned>([this](ProductImportDraftBarcodeScanned e, Emit emit) {
        return onBarcodeScanned(std::move(e), std::move(emit));
    });
    on<ProductImportDraftSearchSubmitted>([this](ProductImportDraftSearchSubmitted e, Emit emit) {
        return onSearchSubmitted(std::move(e), std::move(emit));
    });
}

void ProductImportDraftBloc::registerActionHandlers() {
    on<ProductImportDraftAcceptRequested>([this](ProductImportDraftAcceptRequested, Emit emit) {
        return onAcceptRequested(std::move(emit));
    });
    on<ProductImportDraftDeleteRequested>([this](ProductImportDraftDeleteRequested, Emit emit) {
        return onDeleteRequested(std::move(emit));
    });
}

QCoro::Task<> ProductImportDraftBloc::onScanToggled(Emit emit) {
    auto next = emit.state();
    // Switching off comes before the draft test, so scanning can be ended even if the document has
    // stopped being a draft.
    if (next.isScanEnabled) {
        next.isScanEnabled = false;
        emit(std::move(next));
        co_return;
    }
    if (!next.isDraft()) co_return;
    // Noted before the search is cleared, because it decides whether the rows must be watched anew
    // or a plain emit will do.
    const bool searched = !next.search.isEmpty();
    next.isScanEnabled = true;
    next.search.clear();
    if (!searched) {
        emit(std::move(next));
        co_return;
    }
    // The table now shows the unfiltered list.
    next.page = 1;
    showRows(std::move(next), emit);
}

QCoro::Task<> ProductImportDraftBloc::onBarcodeScanned(ProductImportDraftBarcodeScanned e, Emit emit) {
    const QString code = e.barcode.trimmed();
    // Guards run on the trimmed code: a scan of blanks, or one that comes while the mode is off,
    // ends without a request or a notice.
    if (code.isEmpty() || !emit.state().isScanEnabled) co_return;
    if (!allowed(emit)) co_return;
    auto adding = attempt(_repository->addScannedCard(code, emit.state().document.id));
    const Attempt<ProductImportScanEntity> added = co_await emit.guard(std::move(adding));
    // A thrown error is handled first, as `value` is read only once `failure` is known to be
    // empty.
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
        next.isLoading = true;
        // The code now fills the search, which cannot stand beside scan mode. The user picks the
        // product from the list and has to switch scanning on again to go on.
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

QCoro::Task<> ProductImportDraftBloc::onSearchSubmitted(ProductImportDraftSearchSubmitted e, Emit emit) {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    const QString code = e.search.trimmed();
    const auto& now = emit.state();
    // A code is a single word: "12345" goes on, "12 345" does not. `now` refers to the live state
    // and is used before the wait, not after it.
    if (code.isEmpty() || code.contains(blank) || now.isScanEnabled || !now.isDraft() || !e.canOfferCard) co_return;
    auto checking = attempt(_repository->isUnknownCode(code, now.document.id));
    const Attempt<bool> unknown = co_await emit.guard(std::move(checking));
    if (unknown.failure) co_return report(unknown.failure);
    if (*unknown.value) emit.effect(ProductImportDraftOfferCard{code});
}

QCoro::Task<> ProductImportDraftBloc::onAcceptRequested(Emit emit) {
    const auto& now = emit.state();
    if (now.isAccepting || now.isDeleting) co_return;
    // An empty document is turned away here, before any request and before the permission check.
    if (now.receivingLineCount < 1) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_ACCEPT_EMPTY"));
    if (!allowed(emit)) co_return;
    bool taken = false;
    auto accepting = emit.track(
        &ProductImportDraftState::isAccepting, _repository->acceptDraft(now.document.id),
        [&taken](ProductImportDraftState& s, bool accepted) { s.isAccepted = taken = accepted; }, {},
        QStringLiteral("ProductImportDraftBloc error"));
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
            wasDeleted = s.isDeleted;
            done = deleted;
            // Set on success alone, so a refusal does not overwrite an `isDeleted` that is already
            // true. Acceptance differs: it stores the answer either way.
            if (deleted) s.isDeleted = true;
        },
        {}, QStringLiteral("ProductImportDraftBloc error"));
    const bool answered = co_await std::move(deleting);
    // Three endings: no answer is a failure, an answer of false a refusal, and true lets the page
    // leave unless the state already said deleted before this answer.
    if (!answered) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_FAILED"));
    if (!done) co_return fail(emit, QStringLiteral("PRODUCT_IMPORT_DELETE_REFUSED"));
    // The document stream may have told of the deletion first; the page leaves once.
    if (!wasDeleted) emit.effect(ProductImportDraftLeave{false});
}

}  // namespace marvo
