#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/presentation/page.h"
#include "features/debts/public/client_debt_entities.h"
#include "shared/domain/payment_type_entity.h"

class QBoxLayout;

namespace marvo {
class CustomButton;
class FormattedLineEdit;
}  // namespace marvo

namespace marvo::debts {

// What the editing sheet's payments section shows: the debt's repayments with their payments, and
// the payment types a repayment may take more of.
struct DebtRepaymentPaymentsSlice {
    bool loaded = false;  // nothing is shown before the debt is read
    std::vector<ClientDebtTransactionEntity> repayments;
    std::vector<PaymentTypeEntity> paymentTypes;
    bool operator==(const DebtRepaymentPaymentsSlice& o) const;
};

// One card per repayment: when and where it was taken, its amount and cashier, a line per payment
// with its type and an amount field, and the types that can be added while the payments leave part
// of the amount uncovered. A typed amount goes to the owner when the field is left (or Enter).
class DebtRepaymentPayments : public Section<DebtRepaymentPaymentsSlice> {
public:
    struct Callbacks {
        std::function<void(const QString& repaymentId, const PaymentTypeEntity& type)> onAddType;
        std::function<void(const QString& repaymentId, int index, const Num& amount)> onAmount;
    };
    DebtRepaymentPayments(Callbacks callbacks, QString currency, QWidget* parent = nullptr);

    // The amount field of a repayment's payment of the named type, and the tile that adds a type.
    [[nodiscard]] FormattedLineEdit* amountField(const QString& repaymentId, const QString& typeName) const;
    [[nodiscard]] CustomButton* addTile(const QString& repaymentId, const QString& typeName) const;

protected:
    void render(const DebtRepaymentPaymentsSlice& slice) override;

private:
    [[nodiscard]] QWidget* card(const ClientDebtTransactionEntity& repayment, const std::vector<PaymentTypeEntity>& types);
    [[nodiscard]] QWidget* paymentLine(const QString& repaymentId, int index, const ClientDebtPaymentEntity& payment);

    Callbacks _cb;
    QString _currency;
    QBoxLayout* _cards = nullptr;
};

}  // namespace marvo::debts
