#include "features/scales/presentation/scales_upload_bloc.h"

#include "core/services/logging/log.h"

namespace marvo {

namespace {
void reportError(const std::exception_ptr& error) { Log::e(QStringLiteral("ScalesUploadBloc error"), error); }
}  // namespace

ScalesUploadBloc::ScalesUploadBloc(ScalableProductLoader loader, std::shared_ptr<ShtrihScalesRepository> repository)
    : Bloc(ScalesUploadState::idle()), _loader(std::move(loader)), _repository(std::move(repository)) {
    on<ScalesUploadStartedEvent>([this](ScalesUploadStartedEvent e, Emitter<ScalesUploadState> emit) {
        return onStarted(std::move(e), std::move(emit));
    });
    on<ScalesUploadRetried>([this](ScalesUploadRetried) -> QCoro::Task<> {
        add(ScalesUploadStartedEvent{_host, _port, _pin});
        co_return;
    });
}

QCoro::Task<> ScalesUploadBloc::onStarted(ScalesUploadStartedEvent event, Emitter<ScalesUploadState> emit) {
    _host = event.host.trimmed();
    _port = event.port.trimmed();
    _pin = event.pin.trimmed();
    const QString host = _host;
    const QString port = _port;
    emit(ScalesUploadState::connecting());
    co_await emit.guard(_repository->saveHost(_host));
    co_await emit.guard(_repository->savePort(_port));
    co_await emit.guard(_repository->savePin(_pin));

    std::vector<ScalableProductEntity> products;
    try {
        products = co_await emit.guard(_loader());
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        reportError(std::current_exception());
        emit(ScalesUploadState::error(ScalesErrorType::connectionLost, std::nullopt));
        co_return;
    }
    // Until the whole list is on the scale, the stored fingerprint matches no list: a cancelled or
    // failed upload (the scale emptied or partial) keeps the catalogue asking for a new one.
    co_await emit.guard(_repository->saveSnapshot(QString::fromLatin1(ShtrihScalesSnapshot::incomplete)));

    std::optional<int> finishedTotal;
    ShtrihUploadListener listener = [emit, &finishedTotal](const ShtrihScalesUploadProgress& progress) {
        if (emit.isDone()) return false;
        if (const auto* started = std::get_if<ShtrihScalesUploadStarted>(&progress)) {
            emit(ScalesUploadState::inProgress(0, started->total));
        } else if (const auto* step = std::get_if<ShtrihScalesUploadProgressed>(&progress)) {
            emit(ScalesUploadState::inProgress(step->uploaded, step->total));
        } else {
            finishedTotal = std::get<ShtrihScalesUploadFinished>(progress).total;
        }
        return true;
    };
    try {
        co_await emit.guard(_repository->uploadProducts(host, port, PluProductListMapper::toPluProducts(products), listener));
    } catch (const HandlerEnded&) {
        throw;
    } catch (const ShtrihScalesUploadException& e) {
        reportError(std::current_exception());
        const ScalesErrorType type = e.phase() == ShtrihScalesUploadPhase::connect ? ScalesErrorType::connectionRefused
                                     : e.phase() == ShtrihScalesUploadPhase::check ? ScalesErrorType::invalidProducts
                                                                                    : ScalesErrorType::connectionLost;
        emit(ScalesUploadState::error(type, e.message()));
        co_return;
    } catch (...) {
        reportError(std::current_exception());
        co_return;
    }
    if (!finishedTotal) co_return;
    co_await emit.guard(saveSnapshot(std::move(products), emit));
    emit(ScalesUploadState::success(*finishedTotal));
}

QCoro::Task<> ScalesUploadBloc::saveSnapshot(std::vector<ScalableProductEntity> products, Emitter<ScalesUploadState> emit) {
    co_await emit.guard(_repository->saveSnapshot(ShtrihScalesSnapshot::hashOf(products)));
    co_await emit.guard(_repository->saveCount(static_cast<int>(products.size())));
}

}  // namespace marvo
