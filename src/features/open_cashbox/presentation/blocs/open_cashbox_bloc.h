#pragma once

#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "core/network/json_record.h"
#include "core/presentation/bloc.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/request_progress.h"

namespace marvo {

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
// After an accepted opening, once the screen has shown it (sent by the controller itself): reads
// the new shift's id, then joins this device to it.
struct JoinOpenedShift {
    QString deviceName;
    QString cashboxId;
};

// What the page does once (a notice, the host's callback), decided here.
struct ShiftOpened {
    bool operator==(const ShiftOpened&) const = default;
};
struct OpeningFailed {
    // What the screen says instead of the plain failure, when there is more to say (the answer
    // was lost and the outcome could not be settled).
    std::optional<QString> messageKey;
    bool operator==(const OpeningFailed&) const = default;
};
// The opening's answer was lost: the shift may be open, and the controller is looking.
struct OpeningInDoubt {
    bool operator==(const OpeningInDoubt&) const = default;
};
struct ShiftJoined {
    std::optional<QString> shiftId;
    bool operator==(const ShiftJoined&) const = default;
};
struct JoiningFailed {
    std::optional<QString> messageKey;  // as OpeningFailed's
    bool operator==(const JoiningFailed&) const = default;
};
// The list or the status read ended (either way): a press that waited for it goes ahead.
struct ReadFinished {
    bool operator==(const ReadFinished&) const = default;
};
using OpenCashboxEffect =
    std::variant<ShiftOpened, OpeningFailed, OpeningInDoubt, ShiftJoined, JoiningFailed, ReadFinished>;

// Opens or joins the shift of a cashbox. Both writes are answered once the back office confirmed
// them (the repository waits for that and refuses after OpenCashboxRepository::kAnswerWait).
// The outcome of an opening or a join leaves its status at success or failure (the page puts it
// back to initial once it has shown it) and sends the matching effect; an accepted opening, once
// put back, is followed by the join of this device to the new shift.
class OpenCashboxBloc final : public Bloc<OpenCashboxState, OpenCashboxEffect> {
public:
    OpenCashboxBloc(OpenCashboxRepository& repository, LocalStorage& storage,
                    TimerSource& timers = TimerSource::instance());
    ~OpenCashboxBloc() override;

    // The cashbox's state, or none when it cannot be read. Changes no state.
    QCoro::Task<std::optional<CashBoxStatusEntity>> getCashboxStatus(QString cashboxId);

private:
    QCoro::Task<> _onChangeStatus(ChangeStatusEvent e, Emit emit);
    QCoro::Task<> _onGetCashBoxes(GetCashBoxesEvent e, Emit emit);
    QCoro::Task<> _onGetCashBoxStatus(GetCashBoxStatusEvent e, Emit emit);
    QCoro::Task<> _onOpenCashBox(DoOpenCashBoxEvent e, Emit emit);
    // The opening proper once the cashbox's status is known to be closed.
    QCoro::Task<> _openClosedShift(DoOpenCashBoxEvent e, Emit emit);
    QCoro::Task<> _joinCashboxShift(JoinCashboxShift e, Emit emit);
    QCoro::Task<> _joinOpenedShift(JoinOpenedShift e, Emit emit);
    // Clears what a closing or a lost connection left in the settings once a join is accepted.
    QCoro::Task<> _confirmJoin();
    // After an opening whose answer was lost: looks at the cashbox's shift until it shows open,
    // for as long as a confirmation would have been awaited; never sends the opening again.
    QCoro::Task<> _settleLostOpening(QString cashboxId, Emit emit);
    QCoro::Task<bool> _shiftIsOpen(QString cashboxId);
    [[nodiscard]] bool _isCashboxEpos(const std::optional<QString>& cashboxId) const;
    void _failOpening(const Emit& emit, std::optional<QString> message, std::optional<QString> messageKey = std::nullopt);
    // Emits `next`; an opening or join that reached success or failure sends its effect (a
    // failure with `messageKey`).
    void _settle(const Emit& emit, OpenCashboxState next, std::optional<QString> messageKey = std::nullopt);

    OpenCashboxRepository& _repository;
    LocalStorage& _storage;
    // The cashbox the state's status was read for: an opening decides on that cashbox's status only.
    std::optional<QString> _statusOf;
    // The shift an opening created, reported when the join that follows it succeeds.
    std::optional<QString> _openedShiftId;
    // The last opening sent: once accepted and shown, this device joins the shift it opened.
    std::optional<JoinOpenedShift> _opening;
    TimerSource& _timers;
};

}  // namespace open_cashbox
}  // namespace marvo
