// The program is killed at random moments while the cashier scans: a child process of this test
// program drives the real quick-sale controller and page over a real database file, tells each
// state the screen is given as it is given, and dies at a moment chosen by the round's seed (a
// scan about to be sent, a state just shown, or on the database's thread just before a saved
// state is written). The program started again over the file shows exactly the last state told.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <random>
#include <string>

#include "quick_sale_over_sale.h"

namespace marvo::test::scan_kill_test {
namespace {

constexpr auto kDirVar = "MARVO_QUICK_SCAN_KILL_DIR";
constexpr auto kMomentVar = "MARVO_QUICK_SCAN_KILL_AT";
constexpr auto kSeedVar = "MARVO_QUICK_SCAN_KILL_SEED";
constexpr auto kReportVar = "MARVO_QUICK_SCAN_KILL_REPORT";
const QStringList kBarcodes{QStringLiteral("4781001"), QStringLiteral("4781002"), QStringLiteral("4781003")};
constexpr int kBursts = 5;

// The cheques as the screen shows them: each cheque's order and its lines with their quantities.
std::string shownCheques(const GroceryState& state) {
    QStringList cheques;
    for (const auto& cheque : state.cheques) {
        QStringList lines;
        for (const auto& line : cheque.items)
            lines << line.id.value_or(QString()) + u'=' + QString::number(valueOf(line.measurementValue));
        cheques << cheque.chequeId + u':' + lines.join(u',');
    }
    return cheques.join(u'|').toStdString();
}

// The saved-state storage as the program has it, with `moment` run on the database's thread right
// before each write of a saved state: a kill there stops the program with the write not made.
class MomentBeforeEachWrite final : public HydratedStorage {
public:
    MomentBeforeEachWrite(HydratedStorage& inner, MarvoSqliteDatabase& db, std::function<void()> moment)
        : _inner(inner), _db(db), _moment(std::move(moment)) {}
    std::optional<nlohmann::ordered_json> read(const QString& key) override { return _inner.read(key); }
    QCoro::Task<> write(QString key, nlohmann::ordered_json value) override {
        before();
        return _inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<> writeText(QString key, std::string text) override {
        before();
        return _inner.writeText(std::move(key), std::move(text));
    }
    QCoro::Task<> remove(QString key) override { return _inner.remove(std::move(key)); }
    QCoro::Task<> clear() override { return _inner.clear(); }

private:
    // A job of its own, queued right before the write's: the database runs its jobs in order.
    void before() {
        _db.submit(DbJobKind::read, [moment = _moment](Sql&) { moment(); }, [](const std::exception_ptr&) {});
    }
    HydratedStorage& _inner;
    MarvoSqliteDatabase& _db;
    std::function<void()> _moment;
};

// The cashier's run: bursts of one to three quick actions (mostly scans, now and then a new cheque
// or a raise of the first line) as fast as a scanner types, with a pause after each burst. Every
// state the screen is given is told through `tell` as it is given; `moment` runs before each
// action, after each state told and before each write of the saved state.
void scanRun(const QString& dir, unsigned seed, const std::function<void()>& moment,
             const std::function<void(const std::string&)>& tell) {
    QuickSaleOverSale w(dir);
    // The moments count from the first state told: the program's start is no part of the run.
    auto armed = std::make_shared<std::atomic<bool>>(false);
    MomentBeforeEachWrite storage(*w.saved, *w.store.db, [armed, moment] {
        if (*armed) moment();
    });
    w.savedThrough = &storage;
    w.openPage();
    tell(shownCheques(w.state()));
    *armed = true;
    const auto shown = w.bloc->stream().listen([&](const GroceryState& state) {
        tell(shownCheques(state));
        moment();
    });
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> burstSize(1, 3);
    std::uniform_int_distribution<int> action(0, 9);
    std::uniform_int_distribution<int> product(0, static_cast<int>(kBarcodes.size()) - 1);
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int n = burstSize(random); n > 0; --n) {
            const int a = action(random);
            moment();
            if (a == 0) {
                w.bloc->add(GroceryCreateChequeEvent{});
            } else if (a == 1 && w.state().activeCheque() && !w.state().activeCheque()->items.empty()) {
                w.lines->add(GroceryIncrementQuantityEvent{w.state().activeCheque()->items.front().id.value_or(QString())});
            } else {
                w.lines->add(GroceryAddByBarcodeEvent{kBarcodes[product(random)]});
            }
        }
        w.settle();
    }
}

void copyDatabase(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const auto& name : QDir(from).entryList({QStringLiteral("marvo.sqlite*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name)) << name.toStdString();
}

QProcess::ExitStatus runChild(const QString& dir, int moment, unsigned seed, const QString& report) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDirVar), dir);
    env.insert(QString::fromLatin1(kMomentVar), QString::number(moment));
    env.insert(QString::fromLatin1(kSeedVar), QString::number(seed));
    env.insert(QString::fromLatin1(kReportVar), report);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QuickSaleScanKillChild.*")});
    EXPECT_TRUE(child.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    return child.exitStatus();
}

// The last whole line the child told: a line cut short by the kill was never told.
std::string lastTold(const QString& report) {
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) return "<nothing told>";
    const QByteArray all = file.readAll();
    const qsizetype end = all.lastIndexOf('\n');
    if (end < 0) return "<nothing told>";
    const qsizetype start = all.lastIndexOf('\n', end - 1) + 1;
    return all.mid(start, end - start).toStdString();
}

}  // namespace

// Runs only inside the child process that QuickSaleScanKill starts: it dies at its moment, or at
// rest once the run is over.
TEST(QuickSaleScanKillChild, scanAndDie) {
    const QString dir = qEnvironmentVariable(kDirVar);
    if (dir.isEmpty()) GTEST_SKIP() << "started by QuickSaleScanKill only";
    const int killAt = qEnvironmentVariableIntValue(kMomentVar);
    const auto seed = static_cast<unsigned>(qEnvironmentVariableIntValue(kSeedVar));
    const int report = ::open(qEnvironmentVariable(kReportVar).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(report, 0);
    auto seen = std::make_shared<std::atomic<int>>(0);
    scanRun(dir, seed, [seen, killAt] { if (++*seen == killAt) std::raise(SIGKILL); },
            [report](const std::string& shown) {
                // One write a line: the kill leaves a line whole or not there at all.
                const std::string line = shown + '\n';
                ASSERT_EQ(::write(report, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            });
    std::raise(SIGKILL);
}

TEST(QuickSaleScanKill, aKillAtAnyMomentOfTheScansRestoresExactlyWhatWasShown) {
    TempFolders shop;
    const QString shopFiles = shop.documents();  // taken once: every store points the folders elsewhere
    {
        QuickSaleOverSale seed(shopFiles);
        for (int i = 0; i < kBarcodes.size(); ++i) seed.store.put(shelfProduct(QStringLiteral("p-%1").arg(i), kBarcodes[i], 1000));
    }
    // The moments of one run, counted on a run that is not killed.
    int moments = 0;
    {
        TempFolders folders;
        copyDatabase(shopFiles, folders.documents());
        std::atomic<int> seen{0};
        scanRun(folders.documents(), 1, [&seen] { ++seen; }, [](const std::string&) {});
        moments = seen.load();
    }
    ASSERT_GE(moments, 2 * kBursts);

    std::mt19937 random(105);
    std::uniform_int_distribution<int> anyMoment(1, moments);
    for (unsigned round = 1; round <= 32; ++round) {
        const int moment = anyMoment(random);
        SCOPED_TRACE(QStringLiteral("round %1, killed at moment %2 of about %3").arg(round).arg(moment).arg(moments).toStdString());
        TempFolders folders;
        const QString dir = folders.documents();
        copyDatabase(shopFiles, dir);
        const QString report = folders.root() + QStringLiteral("/shown.txt");
        ASSERT_EQ(runChild(dir, moment, round, report), QProcess::CrashExit);

        const std::string told = lastTold(report);
        QuickSaleOverSale restarted(dir);
        restarted.start();
        EXPECT_EQ(shownCheques(restarted.state()), told);
    }
}

}  // namespace marvo::test::scan_kill_test
