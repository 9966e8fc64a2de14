/*
 * Runs a label scale upload as a sequence of states. The start handler saves the connection, loads
 * the products, marks the stored fingerprint as incomplete, uploads, and only then records the new
 * fingerprint and count. Failures in loading and uploading are turned into return values by two
 * helpers, so the handler decides by checking optionals. The last connection values stay in
 * members, which is what a retry starts from.
 */
#include "features/scales/presentation/scales_upload_bloc.h"

#include "core/services/logging/log.h"

namespace marvo {

namespace {

void reportError(const std::exception_ptr& error) { Log::e(QStringLiteral("ScalesUploadBloc error"), error); }

// The products to send; none when they could not be read (logged).
QCoro::Task<std::optional<std::vector<ScalableProductEntity>>> productsOrNone(ScalableProductLoader loader) {
    try {
        std::vector<ScalableProductEntity> products = co_await loader();
        // An empty list still counts as loaded, so the upload goes ahead and clears the scale.
        co_return products;
    } catch (...) {
        reportError(std::current_exception());
    }
    co_return std::nullopt;
}

// How an upload that did not go through ends: the state that shows why, when the scale said why.
struct UploadFailure {
    // Empty when the failure was not a ShtrihScalesUploadException; the bloc then emits no error
    // state for it.
    std::optional<ScalesUploadState> shown;
};

// Runs the upload; its failure (logged), when it failed.
QCoro::Task<std::optional<UploadFailure>> uploadFailureOf(QCoro::Task<> upload) {
    // The outer nullopt means that the upload returned without an exception, which includes one
    // stopped by its listener.
    try {
        co_await std::move(upload);
        co_return std::nullopt;
    } catch (const ShtrihScalesUploadException& e) {
        reportError(std::current_exception());
        // The phase decides what the user is told: connect means the scale was not reached, check
        // means a product was refused before anything was sent, and the remaining phase means the
        // upload broke off midway.
        const ScalesErrorType type = e.phase() == ShtrihScalesUploadPhase::connect ? ScalesErrorType::connectionRefused
                                     : e.phase() == ShtrihScalesUploadPhase::check ? ScalesErrorType::invalidProducts
                                                                                    : ScalesErrorType::connectionLost;
        co_return UploadFailure{ScalesUploadState::error(type, e.message())};
    } catch (...) {
        reportError(std::current_exception());
    }
    co_return UploadFailure{};
}

}  // namespace

ScalesUploadBloc::ScalesUploadBloc(ScalableProductLoader loader, std::shared_ptr<ShtrihScalesRepository> repository)
    : Bloc(ScalesUploadState::idle()), _loader(std::move(loader)), _repository(std::move(repository)) {
    on<ScalesUploadStartedEvent>([this](ScalesUploadStartedEvent e, Emit emit) {
        return onStarted(std::move(e), std::move(emit));
    });
    on<ScalesUploadRetried>([this](ScalesUploadRetried) -> QCoro::Task<> {
        // A retry goes through the normal start event, so it saves the settings and loads the
        // products again instead of reusing the earlier list.
        add(ScalesUploadStartedEvent{_host, _port, _pin});
        co_return;
    });
}

QCoro::Task<> ScalesUploadBloc::onStarted(ScalesUploadStartedEvent event, Emit emit) {
    _host = event.host.trimmed();
    _port = event.port.trimmed();
    _pin = event.pin.trimmed();
    // Local copies keep this upload on its own host and port even if the members change while the
    // handler is suspended.
    const QString host = _host;
    const QString port = _port;
    emit(ScalesUploadState::connecting());
    auto savedHost = _repository->saveHost(_host);
    co_await emit.guard(std::move(savedHost));
    auto savedPort = _repository->savePort(_port);
    co_await emit.guard(std::move(savedPort));
    // This has to finish before the upload starts, because uploadProducts takes no PIN and reads
    // the stored one.
    auto savedPin = _repository->savePin(_pin);
    co_await emit.guard(std::move(savedPin));

    std::optional<std::vector<ScalableProductEntity>> products = co_await emit.guard(productsOrNone(_loader));
    // The scale has not been touched yet, so the previous fingerprint is left in place.
    if (!products) {
        emit(ScalesUploadState::error(ScalesErrorType::connectionLost, std::nullopt));
        co_return;
    }
    // Until the whole list is on the scale, the stored fingerprint matches no list: a cancelled or
    // failed upload (the scale emptied or partial) keeps the catalogue asking for a new one.
    auto incomplete = _repository->saveSnapshot(QString::fromLatin1(ShtrihScalesSnapshot::incomplete));
    co_await emit.guard(std::move(incomplete));

    std::optional<int> finishedTotal;
    // The listener holds a reference to finishedTotal in this coroutine's frame, so it must not be
    // called after onStarted has ended.
    ShtrihUploadListener listener = [emit, &finishedTotal](const ShtrihScalesUploadProgress& progress) {
        // Answering false makes the repository stop before the next chunk.
        if (emit.isDone()) return false;
        if (const auto* started = std::get_if<ShtrihScalesUploadStarted>(&progress)) {
            emit(ScalesUploadState::inProgress(0, started->total));
            emit.effect(ScaleConnectedEffect{});
        } else if (const auto* step = std::get_if<ShtrihScalesUploadProgressed>(&progress)) {
            emit(ScalesUploadState::inProgress(step->uploaded, step->total));
        } else {
            // Only noted here: success is emitted after the fingerprint and count are saved.
            finishedTotal = std::get<ShtrihScalesUploadFinished>(progress).total;
        }
        return true;
    };
    auto upload = uploadFailureOf(
        _repository->uploadProducts(host, port, PluProductListMapper::toPluProducts(*products), listener));
    const std::optional<UploadFailure> failure = co_await emit.guard(std::move(upload));
    if (failure) {
        if (failure->shown) emit(*failure->shown);
        co_return;
    }
    // No failure and no finished event means the listener stopped the upload, so the incomplete
    // mark has to stay.
    if (!finishedTotal) co_return;
    // The list can be moved away now, as the upload worked on its own converted records.
    auto snapshot = saveSnapshot(std::move(*products), emit);
    co_await emit.guard(std::move(snapshot));
    emit(ScalesUploadState::success(*finishedTotal));
    emit.effect(ScalesUploadFinishedEffect{});
}

QCoro::Task<> ScalesUploadBloc::saveSnapshot(std::vector<ScalableProductEntity> products, Emit emit) {
    // Replaces the incomplete mark, and must cover the same list that was loaded for this upload.
    auto fingerprint = _repository->saveSnapshot(ShtrihScalesSnapshot::hashOf(products));
    co_await emit.guard(std::move(fingerprint));
    // Counts the whole list, including products the mapper left out: with 10 products and 2
    // without a PLU, 10 is stored while the success state shows 8.
    auto count = _repository->saveCount(static_cast<int>(products.size()));
    co_await emit.guard(std::move(count));
}

}  // namespace marvo
