/*
 * Builds payment type values and in-memory repositories, so that a payment can be driven with
 * scripted answers. A test sets the public fields of a fake before the payment runs, the code
 * under test calls the fake through its repository interface, and the test then reads what was
 * recorded. The fake methods await nothing themselves, so their answers depend only on those
 * fields and callbacks, not on timing. Failures are thrown inside the coroutines and so reach the
 * caller through the awaited task.
 */
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/async/stream.h"
#include "features/open_cashbox/public/open_cashbox_repository.h"
#include "features/payment/domain/entities/marvo_pay_availability.h"
#include "shared/domain/payment_type_ids.h"
#include "features/till/public/company_payment_types_repository.h"
#include "features/payment/domain/repositories/make_payment_repository.h"
#include "features/payment/presentation/bloc/make_payment_bloc.h"

namespace marvo::test {

// The id is what the precheck request carries as company_payment_type_id, while base fills
// paymentTypeId, the field that sets the QR type apart. With the defaults the result is an active,
// visible, non-cash type.
inline PaymentTypeEntity aPaymentType(const QString& id, const QString& name, std::optional<bool> cash = false,
                                      const QString& base = QStringLiteral("base")) {
    PaymentTypeEntity t;
    t.id = id;
    t.companyId = QStringLiteral("company-1");
    t.paymentTypeId = base;
    t.name = name;
    t.isCashPaymentType = cash;
    t.isActive = true;
    t.dontShowInMakePayment = false;
    return t;
}
inline PaymentTypeEntity cashType() { return aPaymentType(QStringLiteral("pt-cash"), QStringLiteral("Наличные"), true); }
inline PaymentTypeEntity cardType() { return aPaymentType(QStringLiteral("pt-card"), QStringLiteral("Uzcard")); }
// Differs from the card type in its paymentTypeId, not just in its name: it takes the shared
// constant instead of "base".
inline PaymentTypeEntity qrType() {
    return aPaymentType(QStringLiteral("pt-qr"), QStringLiteral("MarvoPay"), false, QString::fromLatin1(kMarvoPayPaymentTypeId));
}
// Both ids are "debt", and the company, cash and active fields keep their defaults. The amount
// goes into initialAmount only, so a caller that puts this type in a payment map must give the
// amount again as the map value.
inline PaymentTypeEntity debtPayment(double amount) {
    PaymentTypeEntity t;
    t.id = QStringLiteral("debt");
    t.paymentTypeId = QStringLiteral("debt");
    t.name = QStringLiteral("On credit");
    t.isEditable = false;
    t.initialAmount = amount;
    return t;
}

class FakeTypes final : public CompanyPaymentTypesRepository {
public:
    std::vector<PaymentTypeEntity> types;
    // One entry for each getCompanyPaymentTypes call, recorded before the failure check, so a call
    // that throws is counted too. getAllCompanyPaymentTypes neither records nor obeys fail.
    std::vector<std::optional<QString>> asked;
    bool fail = false;
    QCoro::Task<std::vector<PaymentTypeEntity>> getCompanyPaymentTypes(std::optional<QString> cashboxId) override {
        asked.push_back(cashboxId);
        if (fail) throw std::runtime_error("Get cashbox error: disk");
        // A copy: GCC 12 moves a member named in co_return.
        std::vector<PaymentTypeEntity> copy = types;
        co_return copy;
    }
    QCoro::Task<std::vector<PaymentTypeEntity>> getAllCompanyPaymentTypes() override {
        std::vector<PaymentTypeEntity> copy = types;
        co_return copy;
    }
};

class FakeCashboxes final : public OpenCashboxRepository {
public:
    // Returned for whatever id is asked; left empty, it stands for a cashbox that is not found.
    std::optional<CashboxEntity> cashbox;
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString) override {
        std::optional<CashboxEntity> copy = cashbox;
        co_return copy;
    }
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QString) override { co_return {}; }
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override { co_return CashBoxStatusEntity{}; }
    QCoro::Task<ShiftOpening> cashBoxAction(std::optional<double>, QString, QString, QString, QString, QString,
                                            CancellationToken) override {
        co_return ShiftOpening{};
    }
    QCoro::Task<EposCashboxEntity> openEposCashbox() override { co_return EposCashboxEntity{}; }
    QCoro::Task<ShiftJoining> joinCashboxShift(QString, QString, CancellationToken) override { co_return ShiftJoining{}; }
};

// Records what the controller asks; answers as told.
class FakePayments final : public MakePaymentRepository {
public:
    // Filled before the fiscal callback runs, so a transaction whose callback throws is still
    // listed; written works the same way with write.
    std::vector<EposTransactionEntity> sent;
    std::vector<MakePaymentRequest> written;
    // Replace it to return another receipt or to throw, which makes sendTransaction fail. The
    // default always answers with the sign "sign-1".
    std::function<EposInfoEntity(const EposTransactionEntity&)> fiscal = [](const EposTransactionEntity&) {
        EposInfoEntity info;
        info.fiscalSign = QStringLiteral("sign-1");
        return info;
    };
    std::function<void(const MakePaymentRequest&)> write = [](const MakePaymentRequest&) {};
    // Set to false, it makes checkDebtOrder throw with the order id in the message; no other
    // method looks at it.
    bool orderStored = true;
    std::map<QString, CustomerEntity> customers;

    QCoro::Task<double> getTotalOrderPrice(QString) override { co_return 0.0; }
    QCoro::Task<bool> isOrderPaid(QString) override { co_return false; }
    QCoro::Task<EposInfoEntity> sendTransaction(EposTransactionEntity tx) override {
        sent.push_back(tx);
        co_return fiscal(tx);
    }
    QCoro::Task<QString> makePayment(MakePaymentRequest request) override {
        written.push_back(request);
        write(request);
        co_return QString();
    }
    QCoro::Task<std::optional<qint64>> precheckOrder(QString, bool, QString, PaymentTypeMap<double>, bool, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<CustomerEntity> getCustomer(QString id) override {
        auto found = customers.find(id);
        // An unknown id gives an empty customer rather than an error, so a test that needs a real
        // one must add it to customers first.
        co_return found == customers.end() ? CustomerEntity{} : found->second;
    }
    QCoro::Task<CustomerDebtEntity> getClientDebt(QString) override { co_return CustomerDebtEntity{}; }
    QCoro::Task<> checkDebtOrder(QString orderId) override {
        if (!orderStored) throw std::runtime_error(("add debt error: order " + orderId + " could not be read").toStdString());
        co_return;
    }
    // The co_return after the throw is never reached, but it makes the function a coroutine.
    // Without it the exception would leave the call itself instead of the awaited task.
    QCoro::Task<> searchGiftCard(QString) override {
        throw std::runtime_error("searchGiftCard is not implemented");
        co_return;
    }
};

class FakeMarvoPay final : public MarvoPayAvailabilitySource {
public:
    // Read at each resolve call, so a test can change the answer between calls; the argument is
    // ignored and asked counts the calls.
    MarvoPayAvailability answer = MarvoPayAvailability::available;
    int asked = 0;
    Stream<bool> connectivity;
    QCoro::Task<MarvoPayAvailability> resolve(QString) override {
        ++asked;
        const MarvoPayAvailability copy = answer;
        co_return copy;
    }
    Stream<bool> connectivityChanges() override { return connectivity; }
};

}  // namespace marvo::test
