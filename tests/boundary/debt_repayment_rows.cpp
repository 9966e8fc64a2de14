// The debts' requests: the repayment of one debt and the repayment of a customer's debts.

#include "boundary/lost_answer_row.h"
#include "debts/repayment_fixture.h"

namespace marvo::test {
namespace debt_repayment_rows {

// The repayment sheet's controller over the debt repository, a real database file and the fake
// back office's ledger (RepaymentFixture): 250 in cash on debt-1 or, in bulk, on the customer's
// debts, which the back office takes from debt-1, the older one.
template <bool bulk>
struct RepaymentWorld {
    RepaymentFixture f;

    void loseAnswer() { f.api.server.dropAnswerNextOf("POST", f.postPath(bulk)); }
    void press() {
        f.openAs(bulk);
        f.chooseCash(Num(250));
        f.pay(bulk);
        ASSERT_TRUE(waitUntil([&] { return f.closed > 0 || isFinal(f.lastNotice()); }));
    }
    // What the sheet told the cashier, whether it closed as repaid, and debt-1 as the till keeps it.
    [[nodiscard]] QString shown() {
        QStringList out(f.notices.begin(), f.notices.end());
        out << (f.closed > 0 ? QStringLiteral("repaid") : QStringLiteral("open"));
        const auto kept = f.stored(QStringLiteral("debt-1"));
        out << QStringLiteral("debt-1 paid ") + (kept && kept->paidAmount ? QString::number(*kept->paidAmount) : QStringLiteral("-"));
        return out.join(QStringLiteral(" / "));
    }
    // A notice after which the sheet waits for nothing more.
    static bool isFinal(const QString& notice) {
        return notice == u"DEBT_PAYMENT_FAILED" || notice == u"DEBT_PAYMENT_IN_DOUBT" || notice == u"DEBT_PAYMENT_UNSETTLED" ||
               notice == u"DEBT_PAYMENT_UNSETTLED_LOOKALIKE";
    }
};

template <bool bulk>
LostAnswerRow repaymentRow(std::string name) {
    using W = RepaymentWorld<bulk>;
    // The sheet says at once that the answer is missing; the server's copy then shows the one
    // repayment of its amount made in its flight by this login: done, without sending it again.
    return lostAnswerRow<W>(
        std::move(name), [](W& w) { w.loseAnswer(); }, [](W& w) { w.press(); }, [](W& w) { return w.f.ledger.bookings(); },
        [](W& w) { return w.shown(); },
        QStringLiteral("DEBT_PAYMENT_UNKNOWN / repaid / debt-1 paid 250"));
}

}  // namespace debt_repayment_rows

std::vector<LostAnswerRow> debtRepaymentRows() {
    return {
        debt_repayment_rows::repaymentRow<false>("debtRepayment"),
        debt_repayment_rows::repaymentRow<true>("customerDebtsBulkRepayment"),
    };
}

}  // namespace marvo::test
