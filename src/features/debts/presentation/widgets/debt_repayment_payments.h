#pragma once

#include <QSet>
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
class WidgetButton;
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

// One card per repayment: when and where it was taken, its amount and cashier. A tap on that head
// opens the card (they start folded) on a line per payment with its type and an amount field, and
// the types that can be added while the payments leave part of the amount uncovered; another tap
// folds it again. A typed amount goes to the owner when the field is left (or Enter).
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
    // The head of a repayment's card (a tap opens or folds it), and whether it is open.
    [[nodiscard]] WidgetButton* cardHead(const QString& repaymentId) const;
    [[nodiscard]] bool isOpen(const QString& repaymentId) const { return _open.contains(repaymentId); }

protected:
    void render(const DebtRepaymentPaymentsSlice& slice) override;

private:
    [[nodiscard]] QWidget* card(const ClientDebtTransactionEntity& repayment, const std::vector<PaymentTypeEntity>& types);
    [[nodiscard]] WidgetButton* head(const ClientDebtTransactionEntity& repayment);
    void addPayments(QBoxLayout* lines, const ClientDebtTransactionEntity& repayment, const std::vector<PaymentTypeEntity>& types);
    void toggle(const QString& repaymentId);
    [[nodiscard]] QWidget* paymentLine(const QString& repaymentId, int index, const ClientDebtPaymentEntity& payment);

    Callbacks _cb;
    QString _currency;
    QBoxLayout* _cards = nullptr;
    QSet<QString> _open;  // the repayments whose card is open
    std::optional<DebtRepaymentPaymentsSlice> _slice;  // the one drawn, drawn again when a card opens or folds
};

}  // namespace marvo::debts
