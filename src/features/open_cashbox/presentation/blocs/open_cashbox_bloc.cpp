#include "features/open_cashbox/presentation/blocs/open_cashbox_bloc.h"

#include <QTimer>

#include "core/local_source/local_storage.h"
#include "core/network/websocket/early_answer_cache.h"
#include "core/network/websocket/websocket_data.h"
#include "core/services/logging/log.h"
#include "features/open_cashbox/domain/repositories/open_cashbox_repository.h"

namespace marvo::open_cashbox {
namespace {

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool isStatus200(const Json& message) {
    const auto found = message.find("status_code");
    return found != message.end() && found->is_number() && found->get<double>() == 200.0;
}

QString statusCodeText(const Json& message) {
    const auto found = message.find("status_code");
    return found == message.end() ? QStringLiteral("null") : QString::fromStdString(found->dump());
}

}  // namespace

Json DoOpenCashBoxEvent::toJson() const {
    Json out = Json::object();
    out["cashBoxId"] = cashBoxId ? Json(cashBoxId->toStdString()) : Json(nullptr);
    out["comment"] = comment.toStdString();
    out["currencyId"] = currencyId.toStdString();
    out["deviceName"] = deviceName.toStdString();
    out["amount"] = amount;
    out["shopId"] = shopId ? Json(shopId->toStdString()) : Json(nullptr);
    return out;
}

OpenCashboxBloc::OpenCashboxBloc(OpenCashboxRepository& repository, LocalStorage& storage, Stream<Json> messages,
                                 std::shared_ptr<EarlyAnswerCache> answers, TimerSource& timers)
    : Bloc(OpenCashboxState{}, timers),
      _repository(repository),
      _storage(storage),
      _answers(answers ? std::move(answers) : std::make_shared<EarlyAnswerCache>()),
      _timers(timers) {
    _subscription = messages.listen([this](const Json& message) {
        if (isClosed()) return;
        startDetached(_onMessage(message), QStringLiteral("OpenCashboxBloc: websocket answer"));
    });
    on<ChangeStatusEvent>([this](ChangeStatusEvent e) { return _onChangeStatus(std::move(e)); });
    on<GetCashBoxesEvent>(
        [this](GetCashBoxesEvent e, Emitter<OpenCashboxState> emit) { return _onGetCashBoxes(std::move(e), emit); });
    on<GetCashBoxStatusEvent>([this](GetCashBoxStatusEvent e, Emitter<OpenCashboxState> emit) {
        return _onGetCashBoxStatus(std::move(e), emit);
    });
    on<DoOpenCashBoxEvent>(
        [this](DoOpenCashBoxEvent e, Emitter<OpenCashboxState> emit) { return _onOpenCashBox(std::move(e), emit); });
    on<JoinCashboxShift>(
        [this](JoinCashboxShift e, Emitter<OpenCashboxState> emit) { return _joinCashboxShift(std::move(e), emit); });
}

OpenCashboxBloc::~OpenCashboxBloc() { OpenCashboxBloc::close(); }

void OpenCashboxBloc::close() {
    *_alive = false;
    _subscription.cancel();
    _confirmationTimers.clear();
    Bloc::close();
}

QCoro::Task<> OpenCashboxBloc::_onMessage(Json message) {
    const QString id = correlationIdText(message);
    if (!_pending.contains(id)) co_return;
    Log::d(QStringLiteral("listened websocket: open_cash_box_bloc"));
    const QString kind = _pending.take(id);
    _confirmationTimers.erase(id);
    // The service files the answer in its table after the broadcast: take it out on the next turn.
    QTimer::singleShot(0, [answers = _answers, id] { answers->remove(id); });
    if (kind == QLatin1String(kindOpen)) {
        if (isStatus200(message))
            add(ChangeStatusEvent{Progress::success, std::nullopt});
        else
            add(ChangeStatusEvent{Progress::failure, Progress::initial});
    } else {
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: join confirmed over websocket (status=%1)")
                   .arg(statusCodeText(message)));
        // Only an accepted join joins: a refusal leaves the settings as they were.
        if (isStatus200(message)) {
            auto alive = _alive;
            auto clear = _storage.clearClosingRequestedHistoryId();
            co_await clear;
            if (!*alive) co_return;
            auto reconnect = _storage.setCashboxReconnectRequired(false);
            co_await reconnect;
            if (!*alive) co_return;
            add(ChangeStatusEvent{std::nullopt, Progress::success});
        } else {
            add(ChangeStatusEvent{std::nullopt, Progress::failure});
        }
    }
}

void OpenCashboxBloc::_awaitConfirmation(const QString& correlationId, const QString& kind) {
    _pending.insert(correlationId, kind);
    _confirmationTimers.erase(correlationId);
    auto alive = _alive;
    _confirmationTimers[correlationId] =
        _timers.singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(answerWait), [this, alive, correlationId] {
            // The fired handle stays in the table until the id is awaited again or the controller
            // closes: destroying it here would destroy this callback while it runs.
            if (!*alive || isClosed() || !_pending.contains(correlationId)) return;
            const QString awaited = _pending.take(correlationId);
            if (awaited == QLatin1String(kindOpen))
                add(ChangeStatusEvent{Progress::failure, Progress::initial});
            else
                add(ChangeStatusEvent{std::nullopt, Progress::failure});
        });
}

QCoro::Task<> OpenCashboxBloc::_onChangeStatus(ChangeStatusEvent e) {
    auto next = state();
    if (e.openCashBoxStatus) next.openCashBoxStatus = *e.openCashBoxStatus;
    if (e.joinCashboxShiftStatus) next.joinCashboxShiftStatus = *e.joinCashboxShiftStatus;
    emit(next);
    co_return;
}

QCoro::Task<> OpenCashboxBloc::_onGetCashBoxes(GetCashBoxesEvent e, Emitter<OpenCashboxState> emit) {
    auto next = emit.state();
    next.getCashBoxesStatus = Progress::inProgress;
    emit(next);
    const QString shopId = e.shopId.value_or(QString());
    try {
        auto task = _repository.getCashBoxes(shopId);
        auto boxes = co_await emit.guard(std::move(task));
        QStringList ids;
        for (const auto& b : boxes) ids << b.id.value_or(QString());
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: cashboxes of shopId=%1 ok=true ids=[%2]")
                   .arg(shopId, ids.join(QStringLiteral(", "))));
        next = emit.state();
        next.getCashBoxesStatus = Progress::success;
        next.cashBoxes = std::move(boxes);
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("OpenCashboxBloc: get cashboxes error"), std::current_exception());
        next = emit.state();
        next.getCashBoxesStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> OpenCashboxBloc::_onGetCashBoxStatus(GetCashBoxStatusEvent e, Emitter<OpenCashboxState> emit) {
    if (!e.cashboxId) {
        OpenCashboxState fresh;
        fresh.getCashBoxesStatus = Progress::initial;
        fresh.cashBoxes = emit.state().cashBoxes;
        _statusOf.reset();
        emit(fresh);
        co_return;
    }
    auto next = emit.state();
    next.getCashboxStatus = Progress::inProgress;
    emit(next);
    try {
        auto task = _repository.getCashBoxStatus(*e.cashboxId);
        auto status = co_await emit.guard(std::move(task));
        _statusOf = e.cashboxId;
        next = emit.state();
        next.getCashboxStatus = Progress::success;
        next.cashBoxStatus = std::move(status);
        emit(next);
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("OpenCashboxBloc: get cashbox status error"), std::current_exception());
        // The status still held is no longer known to be this cashbox's: an opening reads it again.
        _statusOf.reset();
        next = emit.state();
        next.getCashboxStatus = Progress::failure;
        emit(next);
    }
}

void OpenCashboxBloc::_failOpening(Emitter<OpenCashboxState>& emit, std::optional<QString> message) {
    auto next = emit.state();
    next.openCashBoxStatus = Progress::failure;
    next.joinCashboxShiftStatus = Progress::initial;
    if (message) next.errorMessage = std::move(message);
    emit(next);
}

bool OpenCashboxBloc::_isCashboxEpos(const std::optional<QString>& cashboxId) const {
    if (!cashboxId || cashboxId->isEmpty()) return false;
    for (const auto& box : state().cashBoxes)
        if (box.id == cashboxId) return box.ePos && box.ePos->toDouble() == 1.0;
    return false;
}

QCoro::Task<> OpenCashboxBloc::_onOpenCashBox(DoOpenCashBoxEvent e, Emitter<OpenCashboxState> emit) {
    auto next = emit.state();
    next.openCashBoxStatus = Progress::inProgress;
    next.joinCashboxShiftStatus = Progress::inProgress;
    emit(next);
    const QString cashboxId = e.cashBoxId.value_or(QString());

    // The fiscal step and the choice between opening and joining rest on this cashbox's state:
    // without it, nothing is opened.
    if (!emit.state().cashBoxStatus || _statusOf != cashboxId) {
        try {
            auto task = _repository.getCashBoxStatus(cashboxId);
            auto status = co_await emit.guard(std::move(task));
            _statusOf = cashboxId;
            next = emit.state();
            next.cashBoxStatus = std::move(status);
            next.getCashboxStatus = Progress::success;
            emit(next);
        } catch (const HandlerEnded&) {
            throw;
        } catch (...) {
            Log::e(QStringLiteral("OpenCashboxBloc: cashbox status unknown, opening refused"), std::current_exception());
            _failOpening(emit, QStringLiteral("Cashbox status unknown"));
            co_return;
        }
    }
    const CashBoxStatusEntity status = *emit.state().cashBoxStatus;
    if (status.history.actionType == ActionType::open) {
        // An open shift is joined, never opened a second time.
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: shift of cashboxId=\"%1\" is open, joining").arg(cashboxId));
        next = emit.state();
        next.openCashBoxStatus = Progress::initial;
        emit(next);
        auto join = _joinCashboxShift(JoinCashboxShift{e.deviceName, cashboxId}, emit);
        co_await join;
        co_return;
    }

    if (_isCashboxEpos(e.cashBoxId)) {
        try {
            auto task = _repository.openEposCashbox();
            co_await emit.guard(std::move(task));
        } catch (const HandlerEnded&) {
            throw;
        } catch (...) {
            const auto error = std::current_exception();
            Log::e(QStringLiteral("OpenCashboxBloc: open Z-report error"), error);
            _failOpening(emit, QStringLiteral("Epos error: ") + errorText(error));
            co_return;
        }
    }

    try {
        auto task = _repository.cashBoxAction(e.amount, cashboxId, e.comment, _storage.companyId(), e.currencyId,
                                              _storage.userId());
        const QString correlationId = co_await emit.guard(std::move(task));
        if (auto early = _answers->take(correlationId)) {
            if (early->statusCode == StatusCode::success) {
                auto clear = _storage.clearClosingRequestedHistoryId();
                co_await emit.guard(std::move(clear));
                next = emit.state();
                next.openCashBoxStatus = Progress::success;
                emit(next);
            } else {
                std::optional<QString> message;
                if (early->error.is_object() && early->error.contains("message") && early->error["message"].is_string())
                    message = QString::fromStdString(early->error["message"].get<std::string>());
                _failOpening(emit, message);
            }
        } else {
            _awaitConfirmation(correlationId, QLatin1String(kindOpen));
        }
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("OpenCashboxBloc: open cashbox error"), std::current_exception());
        _failOpening(emit, std::nullopt);
    }
}

QCoro::Task<> OpenCashboxBloc::_joinCashboxShift(JoinCashboxShift e, Emitter<OpenCashboxState> emit) {
    Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: join requested for cashboxId=\"%1\"").arg(e.cashboxId));
    auto next = emit.state();
    next.joinCashboxShiftStatus = Progress::inProgress;
    emit(next);
    try {
        auto task = _repository.joinCashboxShift(e.cashboxId, e.deviceName);
        const QString correlationId = co_await emit.guard(std::move(task));
        if (auto early = _answers->take(correlationId)) {
            if (early->statusCode == StatusCode::success) {
                auto confirm = _confirmJoin(emit);
                co_await confirm;
            } else {
                add(ChangeStatusEvent{std::nullopt, Progress::failure});
            }
        } else {
            _awaitConfirmation(correlationId, QLatin1String(kindJoin));
        }
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("OpenCashboxBloc: join cashbox shift error"), std::current_exception());
        next = emit.state();
        next.joinCashboxShiftStatus = Progress::failure;
        emit(next);
    }
}

QCoro::Task<> OpenCashboxBloc::_confirmJoin(Emitter<OpenCashboxState> emit) {
    auto clear = _storage.clearClosingRequestedHistoryId();
    co_await emit.guard(std::move(clear));
    auto reconnect = _storage.setCashboxReconnectRequired(false);
    co_await emit.guard(std::move(reconnect));
    add(ChangeStatusEvent{std::nullopt, Progress::success});
}

QCoro::Task<std::optional<CashBoxStatusEntity>> OpenCashboxBloc::getCashboxStatus(QString cashboxId) {
    try {
        auto task = _repository.getCashBoxStatus(cashboxId);
        auto status = co_await task;
        co_return status;
    } catch (...) {
        Log::e(QStringLiteral("OpenCashboxBloc: get cashbox status error"), std::current_exception());
        co_return std::nullopt;
    }
}

}  // namespace marvo::open_cashbox
