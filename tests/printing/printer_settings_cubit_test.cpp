/*
 * Tests the two cubits behind the printer settings, PrinterSettingsCubit and
 * ReceiptPrintModeCubit, on an in-memory repository. The expectations cover what the state shows
 * and which notices come out when saving, loading or printing fails. Gates in the repository hold
 * a save or the device listing open, so that a test can act while work is in flight. Such calls
 * are started detached, and the test then waits on the event loop for the state it needs.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "features/printer_settings/presentation/cubit/printer_settings_cubit.h"
#include "support/qt_printers.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

// Unlike a stub, it stores what is saved, so a test can compare the stored value with the one the
// cubit shows.
class FakeRepository : public PrinterSettingsRepository {
public:
    PrintingPreferencesEntity preferences;
    PrinterDevicesEntity devices;
    std::vector<int> widths;
    bool failSave = false;
    bool failLoadMode = false;
    bool printResult = true;
    std::optional<Completer<void>> saveGate;
    std::optional<Completer<void>> devicesGate;
    int paperSaves = 0;

    QCoro::Task<PrintingPreferencesEntity> getPreferences() override {
        if (failLoadMode) throw std::runtime_error("store unreadable");
        PrintingPreferencesEntity p = preferences;
        co_return p;
    }
    // Shared by the saves, which await it before they touch `preferences`; a save that fails
    // therefore leaves the stored value as it was.
    QCoro::Task<> waitSave() {
        if (saveGate) {
            const Completer<void> gate = *saveGate;
            auto waiting = gate.future();
            co_await waiting;
        }
        if (failSave) throw PrinterSettingsSaveException("Failed to persist");
    }
    QCoro::Task<> saveReceiptPrinter(QString url) override {
        auto w = waitSave();
        co_await w;
        preferences.receiptPrinterUrl = url;
    }
    QCoro::Task<> savePriceTagPrinter(QString url) override {
        auto w = waitSave();
        co_await w;
        preferences.priceTagPrinterUrl = url;
    }
    QCoro::Task<> savePaperSize(int mm) override {
        // Counted before the gate and the failure, so it tells how many saves were attempted and
        // not how many succeeded.
        ++paperSaves;
        auto w = waitSave();
        co_await w;
        preferences.paperSizeMm = mm;
        // A saved width counts as chosen from then on, even when it equals the default.
        preferences.hasExplicitPaperSize = true;
    }
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode mode) override {
        auto w = waitSave();
        co_await w;
        preferences.receiptPrintMode = mode;
    }
    QCoro::Task<PrinterDevicesEntity> getDevices() override {
        if (devicesGate) {
            const Completer<void> gate = *devicesGate;
            auto waiting = gate.future();
            co_await waiting;
        }
        PrinterDevicesEntity d = devices;
        co_return d;
    }
    QCoro::Task<std::vector<int>> getReceiptPaperWidthsMm(QString) override {
        std::vector<int> w = widths;
        co_return w;
    }
    QCoro::Task<std::optional<QByteArray>> buildDemoReceipt(int mm) override {
        // The width is written into the bytes, so a test can tell from the preview which width it
        // was built for.
        std::optional<QByteArray> bytes = QByteArray("%PDF demo ") + QByteArray::number(mm);
        co_return bytes;
    }
    bool noPaper = false;
    QCoro::Task<bool> printDemoReceipt() override {
        // Takes precedence over `printResult`: this is an exception with a notice of its own, not
        // a print that answers false.
        if (noPaper) throw PaperSizeUnavailable("no paper for 204 x 1262 pt");
        co_return printResult;
    }
};

struct CubitFixture : ::testing::Test {
    FakeRepository repository;
    PrinterSettingsCubit cubit{repository};
    std::vector<QString> failures;
    // Notices arrive apart from the state, one per failure, so equal failures in a row are all
    // recorded.
    Subscription notices = cubit.listenEffects([this](const PrinterSettingsNotice& n) { failures.push_back(n.key); });
    void SetUp() override {
        // Filled in before a test calls init(), which then shows printer "a" for both receipts and
        // price tags; picking "b" is thus a visible change.
        repository.devices = {{{QStringLiteral("a"), QStringLiteral("A"), true}, {QStringLiteral("b"), QStringLiteral("B"), false}},
                              QStringLiteral("a"),
                              QStringLiteral("a")};
    }
};

TEST_F(CubitFixture, widthsGrowWithTheSavedAndThePrintersAndASavedWidthStays) {
    struct Case {
        const char* name;
        std::optional<int> saved;
        std::vector<int> reported;
        std::vector<int> offered;
        int shown;
        int saves;
    };
    // The offer starts with 80, 72 and 58, and other widths follow: reported 76 and 48 give 80,
    // 72, 58, 76, 48. The printer's widths override the default only if nothing was saved and the
    // default is not among them: with {58} the shown 80 becomes 58 and is saved once, with {58,
    // 80} it stays and nothing is saved.
    const Case cases[] = {
        {"nothing saved, printer has only 58: 58 is taken and saved", std::nullopt, {58}, {80, 72, 58}, 58, 1},
        {"saved 80 stays", 80, {58}, {80, 72, 58}, 80, 0},
        {"nothing saved, printer has 80: nothing saved", std::nullopt, {58, 80}, {80, 72, 58}, 80, 0},
        {"odd widths are offered", 80, {76, 48}, {80, 72, 58, 76, 48}, 80, 0},
        {"a saved odd width is offered", 76, {}, {80, 72, 58, 76}, 76, 0},
    };
    for (const Case& c : cases) {
        FakeRepository repo;
        repo.devices = repository.devices;
        repo.widths = c.reported;
        repo.preferences.paperSizeMm = c.saved.value_or(80);
        // An unsaved width also reads as 80, so this flag is all that tells the default from a
        // saved 80.
        repo.preferences.hasExplicitPaperSize = c.saved.has_value();
        PrinterSettingsCubit fresh(repo);
        runSync(fresh.init());
        EXPECT_EQ(fresh.state().paperSizesMm, c.offered) << c.name;
        EXPECT_EQ(fresh.state().paperSizeMm, c.shown) << c.name;
        EXPECT_EQ(repo.paperSaves, c.saves) << c.name;
        EXPECT_EQ(fresh.state().preview, QByteArray("%PDF demo ") + QByteArray::number(c.shown)) << c.name;
        EXPECT_FALSE(fresh.state().isBusy()) << c.name;
    }
}

TEST_F(CubitFixture, aSecondPickWhileSavingIsIgnored) {
    runSync(cubit.init());
    repository.saveGate = Completer<void>();
    // Sizes and printers have separate guards. While 58 is being saved, 72 is dropped, but receipt
    // printer "b" may be saved alongside it. The price tag pick is dropped because it shares the
    // guard of the receipt printer.
    startDetached(cubit.selectPaperSize(58), QStringLiteral("first"));
    startDetached(cubit.selectPaperSize(72), QStringLiteral("second"));
    startDetached(cubit.selectReceiptPrinter(QStringLiteral("b")), QStringLiteral("printer"));
    startDetached(cubit.selectPriceTagPrinter(QStringLiteral("b")), QStringLiteral("ignored, same guard"));
    EXPECT_TRUE(cubit.state().isSizeSaving);
    EXPECT_TRUE(cubit.state().isSaving);
    // Both accepted saves wait on this one gate, so opening it releases the two together.
    repository.saveGate->complete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cubit.state().isBusy(); }, 5000));
    EXPECT_EQ(repository.paperSaves, 1);
    EXPECT_EQ(cubit.state().paperSizeMm, 58);
    EXPECT_EQ(cubit.state().receiptPrinterUrl, QStringLiteral("b"));
    EXPECT_EQ(cubit.state().priceTagPrinterUrl, QStringLiteral("a"));
}

TEST_F(CubitFixture, failuresAreShownOnceEachAndKeepWhatWasShown) {
    runSync(cubit.init());
    repository.failSave = true;
    runSync(cubit.selectReceiptPrinter(QStringLiteral("b")));
    // The new choice is shown only once it is saved, so after a failed save the old one still
    // stands.
    EXPECT_EQ(cubit.state().receiptPrinterUrl, QStringLiteral("a"));
    EXPECT_FALSE(cubit.state().isSaving);
    runSync(cubit.selectPaperSize(58));
    EXPECT_EQ(cubit.state().paperSizeMm, 80);
    repository.printResult = false;
    runSync(cubit.printDemoReceipt());
    runSync(cubit.printDemoReceipt());
    repository.noPaper = true;  // the printer's driver offers no paper the receipt fits on
    runSync(cubit.printDemoReceipt());
    // One notice for each of the five failed actions, in order: two saves, two prints that
    // answered false, and one print without a fitting paper.
    EXPECT_EQ(failures, (std::vector<QString>{QStringLiteral("PRINT_SETTINGS_SAVE_FAILED"),
                                              QStringLiteral("PRINT_SETTINGS_SAVE_FAILED"), QStringLiteral("PRINT_FAILED"),
                                              QStringLiteral("PRINT_FAILED"), QStringLiteral("PRINT_FAILED_PAPER_SIZE")}));
    EXPECT_FALSE(cubit.state().isBusy());
}

TEST_F(CubitFixture, aClosedPageHearsNothingMore) {
    repository.devicesGate = Completer<void>();
    startDetached(cubit.init(), QStringLiteral("init"));
    // The preview is ready while the devices are still awaited, so the test closes the cubit with
    // only the listing outstanding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cubit.state().isLoading && cubit.state().preview; }, 5000));
    int emitted = 0;
    // Subscribed after that wait, so states emitted during the first part of init() are not
    // counted.
    Subscription counting = cubit.stream().listen([&](const PrinterSettingsState&) { ++emitted; });
    cubit.close();
    repository.devicesGate->complete();
    // Gives the event loop time to deliver a late state; without the wait the zero below could
    // merely mean too early.
    QTest::qWait(50);
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(cubit.state().printers.empty());
}

TEST(ReceiptPrintModeCubitTest, loadsSavesAndKeepsTheModeOnFailure) {
    FakeRepository repository;
    repository.preferences.receiptPrintMode = ReceiptPrintMode::never;
    ReceiptPrintModeCubit cubit(repository);
    std::vector<QString> failures;
    Subscription notices = cubit.listenEffects([&](const PrinterSettingsNotice& n) { failures.push_back(n.key); });
    // Brings in a mode that was stored before the cubit existed.
    runSync(cubit.load());
    EXPECT_EQ(cubit.state().mode, int(ReceiptPrintMode::never));
    EXPECT_FALSE(cubit.state().isLoading);

    runSync(cubit.select(ReceiptPrintMode::ask));
    EXPECT_EQ(repository.preferences.receiptPrintMode, ReceiptPrintMode::ask);

    repository.failSave = true;
    // The same failing pick twice: each attempt gives its own notice, and the mode stays at the
    // last one saved.
    runSync(cubit.select(ReceiptPrintMode::always));
    runSync(cubit.select(ReceiptPrintMode::always));
    EXPECT_EQ(cubit.state().mode, int(ReceiptPrintMode::ask));
    EXPECT_FALSE(cubit.state().isSaving);
    EXPECT_EQ(failures, (std::vector<QString>{QStringLiteral("PRINT_SETTINGS_SAVE_FAILED"), QStringLiteral("PRINT_SETTINGS_SAVE_FAILED")}));

    // Fails a load after an earlier one succeeded, so the cubit has to go back to its loading
    // state and not keep offering the old mode.
    repository.failLoadMode = true;
    runSync(cubit.load());
    EXPECT_TRUE(cubit.state().isLoading) << "the chooser stays off until a retry succeeds";
    EXPECT_TRUE(cubit.state().loadFailed);
    EXPECT_EQ(failures.back(), QStringLiteral("PRINT_SETTINGS_LOAD_FAILED"));
}

}  // namespace
