#pragma once

#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/network/json_record.h"
#include "core/presentation/bloc.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo {

class EarlyAnswerCache;
class LocalStorage;
class OpenCashboxRepository;

namespace open_cashbox {

struct OpenCashboxState {
    Progress getCashBoxesStatus = Progress::inProgress;
    Progress getCashboxStatus = Progress::initial;
    Progress openCashBoxStatus = Progress::initial;
    Progress joinCashboxShiftStatus = Progress::initial;
    std::vector<CashboxEntity> cashBoxes;
    std::optional<CashBoxStatusEntity> cashBoxStatus;
    std::optional<QString> errorMessage;
    bool operator==(const OpenCashboxState&) const = default;
};

struct ChangeStatusEvent {
    std::optional<Progress> openCashBoxStatus;
    std::optional<Progress> joinCashboxShiftStatus;
};
struct GetCashBoxesEvent {
    std::optional<QString> shopId;
};
struct GetCashBoxStatusEvent {
    std::optional<QString> cashboxId;
};
struct DoOpenCashBoxEvent {
    std::optional<QString> cashBoxId;
    QString comment;
    QString currencyId;
    QString deviceName;
    double amount = 0;
    std::optional<QString> shopId;
    [[nodiscard]] Json toJson() const;
};
struct JoinCashboxShift {
    QString deviceName;
    QString cashboxId;
};

// Opens or joins the shift of a cashbox. Both writes are accepted over HTTP and answered over the
// websocket by correlation id; an answer that does not come within 20 s fails the request.
class OpenCashboxBloc final : public Bloc<OpenCashboxState> {
public:
    static constexpr std::chrono::seconds answerWait{20};
    static constexpr const char* kindOpen = "open/cashBox";
    static constexpr const char* kindJoin = "joinHistory";

    OpenCashboxBloc(OpenCashboxRepository& repository, LocalStorage& storage, Stream<Json> messages,
                    std::shared_ptr<EarlyAnswerCache> answers, TimerSource& timers = TimerSource::instance());
    ~OpenCashboxBloc() override;

    // The cashbox's state, or none when it cannot be read. Changes no state.
    QCoro::Task<std::optional<CashBoxStatusEntity>> getCashboxStatus(QString cashboxId);
    void close() override;

    // Correlation ids still awaited, with their kind.
    [[nodiscard]] const QHash<QString, QString>& pendingConfirmations() const { return _pending; }

private:
    QCoro::Task<> _onChangeStatus(ChangeStatusEvent e);
    QCoro::Task<> _onGetCashBoxes(GetCashBoxesEvent e, Emitter<OpenCashboxState> emit);
    QCoro::Task<> _onGetCashBoxStatus(GetCashBoxStatusEvent e, Emitter<OpenCashboxState> emit);
    QCoro::Task<> _onOpenCashBox(DoOpenCashBoxEvent e, Emitter<OpenCashboxState> emit);
    QCoro::Task<> _joinCashboxShift(JoinCashboxShift e, Emitter<OpenCashboxState> emit);
    QCoro::Task<> _onMessage(Json message);
    QCoro::Task<> _confirmJoin(Emitter<OpenCashboxState> emit);
    void _awaitConfirmation(const QString& correlationId, const QString& kind);
    [[nodiscard]] bool _isCashboxEpos(const std::optional<QString>& cashboxId) const;
    void _failOpening(Emitter<OpenCashboxState>& emit, std::optional<QString> message);

    OpenCashboxRepository& _repository;
    LocalStorage& _storage;
    std::shared_ptr<EarlyAnswerCache> _answers;
    TimerSource& _timers;
    QHash<QString, QString> _pending;
    std::map<QString, std::unique_ptr<Timer>> _confirmationTimers;
    Subscription _subscription;
    // The cashbox the state's status was read for: an opening decides on that cashbox's status only.
    std::optional<QString> _statusOf;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace open_cashbox
}  // namespace marvo
