// The program is killed at random moments of a quick-sale payment: the cashier has scanned two
// units into a cheque and presses pay; the payment is stored and the cheque closed. After each
// kill the program starts again over the same file and the cashier goes on. No paid cheque comes
// back, no paid order is written again, and the scans of a sale that was not paid are all there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>

#include "quick_sale_over_sale.h"

namespace marvo::test::payment_kill_test {
namespace {

constexpr auto kDirVar = "MARVO_QUICK_PAY_KILL_DIR";
constexpr auto kMomentVar = "MARVO_QUICK_PAY_KILL_AT";
const QString kBarcode = QStringLiteral("4780001");
const QString kProduct = QStringLiteral("p-1");

// The cheque on screen has its two scanned units; the cashier presses pay and, once the payment
// is stored, the checkout prints the receipt and closes the cheque, and a fresh one opens.
// `moment` is called at every step of the payment: each committed write of the database, the
// payment's write just before its commit (on the database's thread) and just after it, as the
// receipt's print starts and as the print job is sent, and as the paid cheque's close starts.
void scanTwiceAndPay(QuickSaleOverSale& w, const std::function<void()>& moment) {
    w.openPage();
    w.scan(kBarcode);
    w.scan(kBarcode);
    ASSERT_EQ(w.state().cheques.size(), 1U);
    const QString paidCheque = w.state().cheques.front().chequeId;
    ASSERT_EQ(w.state().cheques.front().items.size(), 1U);
    ASSERT_DOUBLE_EQ(valueOf(w.state().cheques.front().items.front().measurementValue), 2);
    w.flush();  // the scans are stored, as they are long before a cashier reaches for pay

    w.store.client->setFaultPoint([moment](const char* step) {
        if (std::strcmp(step, "write:before-commit") == 0 || std::strcmp(step, "write:committed") == 0) moment();
    });
    const auto commits = w.store.db->tableChanges().listen([moment](const QSet<QString>&) { moment(); });
    const auto phases = w.page->checkout().stream().listen([moment](const TillCheckoutState& s) {
        if (s.phase == CheckoutPhase::printing || s.phase == CheckoutPhase::closing) moment();
    });
    w.receipts.printer->onPrint = moment;
    w.pressPay();
    ASSERT_TRUE(waitUntil([&] {
        const auto& cheques = w.state().cheques;
        return w.payments == 1 && cheques.size() == 1 && cheques.front().chequeId != paidCheque && w.bloc->runningHandlers() == 0 &&
               !w.page->checkout().state().busy();
    }, 30000));
    EXPECT_EQ(w.receipts.printed(), std::vector<QString>{paidCheque});
    w.settle();
    w.flush();
}

QProcess::ExitStatus runChild(const QString& dir, int moment) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDirVar), dir);
    env.insert(QString::fromLatin1(kMomentVar), QString::number(moment));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QuickSalePaymentKillChild.*")});
    EXPECT_TRUE(child.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    return child.exitStatus();
}

double paidQuantity(const OrderSnapshot& order) {
    double q = 0;
    if (order.orderDetail && order.orderDetail->orderItems)
        for (const auto& line : *order.orderDetail->orderItems) q += line.measurementValue.value_or(0);
    return q;
}

double linesTotal(const OrderSnapshot& order) {
    double total = 0;
    if (order.orderDetail && order.orderDetail->orderItems)
        for (const auto& line : *order.orderDetail->orderItems) total += line.totalPrice.value_or(0);
    return total;
}

double paymentsOf(const OrderSnapshot& order) {
    double paid = 0;
    if (order.orderDetail && order.orderDetail->orderPayments)
        for (const auto& p : *order.orderDetail->orderPayments) paid += p.paidAmount.value_or(0) - p.returnedAmount.value_or(0);
    return paid;
}

// A copy of the database files of `from` in `to`.
void copyDatabase(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const auto& name : QDir(from).entryList({QStringLiteral("marvo.sqlite*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
}

QStringList paidOrderIds(QuickSaleOverSale& w) {
    return runSync(w.store.db->read([](Sql& sql) {
        QStringList ids;
        auto rows = sql.query(QStringLiteral("SELECT id FROM orders WHERE is_paid = 1 ORDER BY id"));
        while (rows.next()) ids << std::get<QString>(rows.value(0));
        return ids;
    }));
}

}  // namespace

// Runs only inside the child process that QuickSalePaymentKill starts: it dies at its moment.
TEST(QuickSalePaymentKillChild, scanPayAndDie) {
    const QString dir = qEnvironmentVariable(kDirVar);
    if (dir.isEmpty()) GTEST_SKIP() << "started by QuickSalePaymentKill only";
    const int killAt = qEnvironmentVariableIntValue(kMomentVar);
    auto seen = std::make_shared<std::atomic<int>>(0);
    QuickSaleOverSale w(dir);
    scanTwiceAndPay(w, [seen, killAt] {
        if (++*seen == killAt) std::raise(SIGKILL);
    });
    ADD_FAILURE() << "the process was not killed at moment " << killAt << " of " << seen->load();
}

TEST(QuickSalePaymentKill, aKillAtAnyMomentOfThePaymentNeverBringsAPaidChequeBack) {
    // The moments of one payment, counted on a run that is not killed.
    int moments = 0;
    {
        TempFolders folders;
        QuickSaleOverSale whole(folders.documents());
        whole.store.put(shelfProduct(kProduct, kBarcode, 10));
        scanTwiceAndPay(whole, [&moments] { ++moments; });
        ASSERT_EQ(paidOrderIds(whole).size(), 1);
    }
    ASSERT_GE(moments, 4);
    // The shop before the sale, copied for every round.
    TempFolders shop;
    const QString shopFiles = shop.documents();  // taken once: every store points the folders elsewhere
    {
        QuickSaleOverSale seed(shopFiles);
        seed.store.put(shelfProduct(kProduct, kBarcode, 10));
    }

    std::mt19937 random(79);
    std::uniform_int_distribution<int> anyMoment(1, moments);
    // Every moment once (the print's and the cheque close's among them), then moments at random.
    for (int round = 0; round < std::max(30, moments); ++round) {
        const int moment = round < moments ? round + 1 : anyMoment(random);
        SCOPED_TRACE(QStringLiteral("round %1, killed at moment %2 of %3").arg(round).arg(moment).arg(moments).toStdString());
        TempFolders folders;
        const QString dir = folders.documents();
        copyDatabase(shopFiles, dir);
        ASSERT_EQ(runChild(dir, moment), QProcess::CrashExit);

        QuickSaleOverSale restarted(dir);
        restarted.start();
        const QStringList paidBefore = paidOrderIds(restarted);
        ASSERT_LE(paidBefore.size(), 1);
        for (const auto& cheque : restarted.state().cheques)
            EXPECT_FALSE(paidBefore.contains(cheque.chequeId)) << "cheque " << cheque.chequeNumber.toStdString() << " came back paid";
        const auto* cheque = restarted.state().activeCheque();
        ASSERT_NE(cheque, nullptr);
        if (paidBefore.isEmpty()) {
            // Not paid: the sale is still there with both scans.
            ASSERT_EQ(cheque->items.size(), 1U);
            EXPECT_DOUBLE_EQ(valueOf(cheque->items.front().measurementValue), 2);
        } else {
            EXPECT_TRUE(cheque->items.empty());
        }

        // The cashier goes on: one more scan, and pay.
        restarted.openPage();
        restarted.scan(kBarcode);
        const QString chequeId = restarted.state().activeCheque()->chequeId;
        restarted.pressPay();
        ASSERT_TRUE(waitUntil([&] {
            return restarted.payments == 1 && restarted.state().activeCheque() &&
                   restarted.state().activeCheque()->chequeId != chequeId && restarted.bloc->runningHandlers() == 0 &&
                   !restarted.page->checkout().state().busy();
        }, 30000));
        restarted.settle();
        EXPECT_EQ(restarted.receipts.printed(), std::vector<QString>{chequeId}) << "the sale after the restart printed otherwise than once";

        // Three units sold, each once: every paid order holds what it was paid for.
        const QStringList paid = paidOrderIds(restarted);
        double sold = 0;
        for (const auto& id : paid) {
            const auto order = restarted.store.order(id);
            sold += paidQuantity(order);
            EXPECT_DOUBLE_EQ(linesTotal(order), 100 * paidQuantity(order)) << id.toStdString();
            EXPECT_DOUBLE_EQ(paymentsOf(order), linesTotal(order)) << id.toStdString();
            EXPECT_DOUBLE_EQ(order.orderDetail->totalPrice.value_or(-1), linesTotal(order)) << id.toStdString();
            EXPECT_EQ(restarted.store.count(QStringLiteral("SELECT count(*) FROM outbound_operations WHERE deduplication_key = 'order:create:%1'").arg(id)), 1);
        }
        if (!paidBefore.isEmpty()) {
            EXPECT_TRUE(paid.contains(paidBefore.front()));
            EXPECT_DOUBLE_EQ(paidQuantity(restarted.store.order(paidBefore.front())), 2) << "the paid order was written again";
        }
        EXPECT_DOUBLE_EQ(sold, 3);
        EXPECT_DOUBLE_EQ(restarted.store.active(kProduct), 7);
    }
}

}  // namespace marvo::test::payment_kill_test
