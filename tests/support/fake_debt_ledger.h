#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "support/fake_back_office.h"

namespace marvo::test {

// The back office's customer debts, served on a FakeBackOffice:
//   GET  /v1/debt                  pages of debts with their transactions, "last_update" keeping
//                                  those changed since (server time, "yyyy-MM-dd HH:mm:ss" UTC);
//   GET  /v1/debt/<id>             one debt;
//   POST /v1/debt/<id>             a repayment: one transaction on the debt;
//   POST /v1/bulk-repay-debts      a customer's repayment, spread over their open debts oldest
//                                  first, one transaction on each debt it reaches;
//   GET  /v1/customer-debt/<id>    the customer's summary, with the server's time in "Date".
// A repayment is booked as the debt's history then shows it: a transaction with an id of its own,
// the cashier who sent it, its payments with their company payment types, the server's time; the
// debt's paid amount, status and update time follow. More than is owed is refused (422).
class FakeDebtLedger {
public:
    explicit FakeDebtLedger(FakeBackOffice& server);

    // A debt as the back office sends it (its "customer" names whose it is).
    void add(Json debt);
    [[nodiscard]] Json debt(const QString& id) const;
    // Repayments booked (those booked elsewhere too); a bulk one counts once however many debts it
    // reached.
    [[nodiscard]] int bookings() const { return _bookings; }

    // The user whose token the requests carry: the server names them as each transaction's creator.
    Json cashier = {{"id", "U1"}, {"name", "Aziz"}, {"first_name", "Aziz"}, {"last_name", nullptr}};
    // Runs after each repayment is booked, before its answer goes out.
    std::function<void()> onBooked;
    // The answer the next repayment gets once it is booked, in place of its own: a proxy's page,
    // an answer that does not read.
    std::optional<FakeReply> nextBookingAnswer;
    // Whether the debts it serves list each transaction's payments; the back office may send them
    // empty.
    bool listsPayments = true;
    // The back office's clock: its records' times and its answers' "Date" (the computer's clock
    // unless a test runs it in virtual time).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Takes a debt away, as the back office does when it is deleted there.
    void remove(const QString& id);
    // A repayment booked elsewhere (another till, another user): one transaction of `amount` on
    // the debt, by `by`, in `shopId`, paid with one company payment type.
    void bookElsewhere(const QString& debtId, double amount, const QString& companyPaymentTypeId, Json by,
                       const QString& shopId = QStringLiteral("shop-1"));

private:
    Json* find(const QString& id);
    [[nodiscard]] static double open(const Json& debt);
    // Books `amount` on `debt`, paid by the front of `payments` (what it takes is taken off them).
    void book(Json& debt, double amount, std::vector<Json>& payments, const QString& shopId, const Json& by);
    [[nodiscard]] QString now() const;
    // An answer with the server's time in "Date".
    [[nodiscard]] FakeReply dated(FakeReply reply) const;
    // The debt as it is served.
    [[nodiscard]] Json served(const Json& debt) const;
    // The answer of a booked repayment.
    [[nodiscard]] FakeReply bookedAnswer(Json own);

    std::vector<Json> _debts;
    int _bookings = 0;
    int _nextTransaction = 1;
};

}  // namespace marvo::test
