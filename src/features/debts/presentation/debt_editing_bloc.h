#pragma once

#include <QDate>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/debts/domain/client_debt_repository.h"
#include "shared/domain/request_progress.h"

namespace marvo::debts {

struct DebtEditingState {
    Progress editDebtStatus = Progress::initial;
    Progress getDebtStatus = Progress::initial;
    std::vector<UserEntity> users;
    std::vector<PaymentTypeEntity> paymentTypes;
    ClientDebtEntity clientDebt;  // its transactions carry the edited payments
    bool offline = false;
    QString note;
    std::optional<ClientDebtCreatedBy> seller;
    std::optional<QDate> repaymentDate;

    // Online the update cannot carry the seller, so it is shown but not changed.
    [[nodiscard]] bool sellerEditable() const { return offline; }
    bool operator==(const DebtEditingState& o) const;
    [[nodiscard]] static DebtEditingState init(const ClientDebtEntity& debt, bool hasInternet);
};

// The edit is saved: the sheet closes with the saved debt.
struct DebtEdited {
    ClientDebtEntity debt;
};
// A failure the sheet shows once: a message key, or the server's own text.
struct DebtEditFailed {
    QString message;
};
using DebtEditingEffect = std::variant<DebtEdited, DebtEditFailed>;

struct LoadDebtForEditEvent {};
struct SetNewSellerToDebtEvent {
    std::optional<ClientDebtCreatedBy> seller;
};
struct SetNewCommentToDebtEvent {
    QString comment;
};
struct SetRepaymentDateToDebtEvent {
    std::optional<QDate> date;
};
struct UpdateDebtTransactionPaymentEvent {
    QString transactionId;
    std::vector<ClientDebtPaymentEntity> updatedPayments;
};
// A payment type added to a repayment: it takes what is left of the repayment's amount.
struct AddDebtTransactionPaymentTypeEvent {
    QString transactionId;
    PaymentTypeEntity type;
};
// A payment's amount as typed; more than the repayment leaves is cut to that, a minus is refused.
struct SetDebtTransactionPaymentAmountEvent {
    QString transactionId;
    int index = 0;
    Num amount;
};
struct SaveDebtEvent {};

// The debt editing sheet's controller. Online the edit goes to the back office and counts only
// once the websocket confirms it (an answer that came early counts too; after `confirmationWait`
// without one the cashier is told it was not confirmed). Offline, allowed only while the debt's
// sale still waits for upload, debt and sale are changed together and the sale's upload carries it.
class DebtEditingBloc : public Bloc<DebtEditingState, DebtEditingEffect> {
public:
    DebtEditingBloc(std::shared_ptr<ClientDebtRepository> repository, ClientDebtEntity debt, bool hasInternet,
                    std::chrono::milliseconds confirmationWait = std::chrono::seconds(30));

private:
    // The state with the payments of one repayment replaced (online only: offline they stay).
    void changePayments(const QString& transactionId,
                        const std::function<std::optional<std::vector<ClientDebtPaymentEntity>>(const ClientDebtTransactionEntity&)>& change);
    QCoro::Task<> onLoad(Emit emit);
    QCoro::Task<std::optional<ClientDebtEntity>> freshCopy(bool offline, QString id);
    // What the editing page picks from, read beside the debt (none: unreadable, the last kept).
    struct EditingLists {
        std::optional<std::vector<UserEntity>> users;
        std::optional<std::vector<PaymentTypeEntity>> paymentTypes;
    };
    // The debt's fresh copy, with the lists read into `lists`; throws what failed of the debt.
    QCoro::Task<std::optional<ClientDebtEntity>> loadForEditing(EditingLists& lists, Emit emit);
    QCoro::Task<> onSave(Emit emit);
    // The edit sent and confirmed (or written here), as it is now kept; throws what refused it.
    QCoro::Task<ClientDebtEntity> saveOnline(Emit emit);
    QCoro::Task<ClientDebtEntity> saveOffline(Emit emit);

    std::shared_ptr<ClientDebtRepository> _repository;
    std::chrono::milliseconds _wait;
};

}  // namespace marvo::debts
