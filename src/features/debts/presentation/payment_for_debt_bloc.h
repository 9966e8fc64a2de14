#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/debts/domain/client_debt_repository.h"
#include "shared/domain/request_progress.h"

namespace marvo {
class Clock;
}

namespace marvo::debts {

struct ChosenRepaymentType {
    PaymentTypeEntity type;
    Num amount;
    bool operator==(const ChosenRepaymentType& o) const;
};

struct PaymentForDebtState {
    Num totalPrice;  // what may be repaid now
    Num payAmount;   // the sum of the chosen amounts
    std::vector<PaymentTypeEntity> paymentTypes;
    std::vector<ChosenRepaymentType> selectedPaymentTypes;  // in the order chosen
    Progress status = Progress::initial;
    std::optional<ClientDebtEntity> debt;
    std::optional<UserEntity> currentUser;
    std::optional<CustomerDebtStatisticsEntity> customerDebtStatistics;
    // A repayment got no answer: nothing more is sent until the debt has been read again.
    bool awaitingServerCopy = false;

    // The most one chosen type may take while the others keep theirs.
    [[nodiscard]] Num limitOf(const QString& typeId) const;
    [[nodiscard]] bool canPay() const;
    bool operator==(const PaymentForDebtState& o) const;
};

// The repayment is done: the sheet closes with true.
struct DebtRepaid {};
// A message key the sheet shows once as an error notice.
struct DebtRepaymentNotice {
    QString key;
};
using PaymentForDebtEffect = std::variant<DebtRepaid, DebtRepaymentNotice>;

struct FetchDebtDetailsEvent {
    QString debtId;
};
struct FetchCustomerDebtStatisticsEvent {
    QString customerId;
};
struct FetchCurrentUserDetailsEvent {};
struct FetchPaymentTypesEvent {};
struct SelectPaymentTypeForDebtEvent {
    PaymentTypeEntity paymentType;
};
struct ChangeDebtPayAmountEvent {
    Num payAmount;
    QString paymentTypeId;
};
struct RemoveDebtPaymentTypeEvent {
    QString paymentTypeId;
};
struct MakePaymentForDebtEvent {};
struct BulkRepaymentEvent {
    QString customerId;
};

// The repayment sheet's controller: one debt, or every debt of one customer, repaid over the
// company's payment types. Once the server has taken a repayment the sheet closes whatever the
// local refresh does; a repayment without an answer is never sent again before the debt has been
// read back from the server.
class PaymentForClientDebtBloc : public Bloc<PaymentForDebtState, PaymentForDebtEffect> {
public:
    PaymentForClientDebtBloc(std::shared_ptr<ClientDebtRepository> repository, Num totalPrice, Clock& clock);

private:
    QCoro::Task<> onFetchDebt(QString debtId, Emit emit);
    QCoro::Task<> onCustomerStatistics(QString customerId, Emit emit);
    QCoro::Task<> onPay(Emit emit);
    QCoro::Task<> onBulk(QString customerId, Emit emit);
    QCoro::Task<> recordLocally(ClientDebtEntity debt, PaymentForDebtEntity payment);
    // Sends a repayment; false, once the cashier was told, when the server did not take it. One that
    // got no answer is never offered again before `reread` has read the debt back.
    template <typename Reread>
    QCoro::Task<bool> submit(QCoro::Task<DebtOperationEntity> sending, Reread reread, Emit emit);
    void choose(Emit& emit, const std::function<void(std::vector<ChosenRepaymentType>&)>& change);

    std::shared_ptr<ClientDebtRepository> _repository;
    Clock& _clock;
};

}  // namespace marvo::debts
