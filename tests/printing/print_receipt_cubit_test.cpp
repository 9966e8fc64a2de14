/*
 * Runs PrintReceiptCubit with a real PrintJobGuard and PrinterServiceResolver, against fake
 * settings and a fake printer. A request reads the settings, after a sale may ask for
 * confirmation, and then prints under a key made from the order; a failure comes out as a key on
 * the state stream. The fixture collects those keys, the logged errors, the questions asked and
 * the printer's calls. Optional gates in the fakes hold a request at a chosen step, so that a test
 * can repeat it, close the cubit or destroy it in the middle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/services/logging/log.h"
#include "core/utils/printer/print_job_guard.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printer_settings/public/printer_settings_repository.h"
#include "shared/presentation/blocs/print_receipt/print_receipt_cubit.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

// Settings that answer from memory. The saves do nothing, since the tests change `preferences`
// directly.
class FakeSettings : public PrinterSettingsRepository {
public:
    PrintingPreferencesEntity preferences{"ipp://receipt", std::nullopt, 58, true, ReceiptPrintMode::always};
    bool fails = false;
    std::optional<Completer<bool>> gate;  // when set, reading waits for it

    QCoro::Task<PrintingPreferencesEntity> getPreferences() override {
        if (gate) {
            // The copy keeps the completer in this frame for the whole wait, whatever the test
            // does to the optional meanwhile.
            const Completer<bool> waiting = *gate;
            co_await waiting.future();
        }
        // Checked after the gate, so a gated read can still be made to fail while it waits.
        if (fails) throw std::runtime_error("settings unreadable");
        PrintingPreferencesEntity result = preferences;
        co_return result;
    }
    QCoro::Task<> saveReceiptPrinter(QString) override { co_return; }
    QCoro::Task<> savePriceTagPrinter(QString) override { co_return; }
    QCoro::Task<> savePaperSize(int) override { co_return; }
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode) override { co_return; }

    // What the system's printers answer when listed (it may throw); unset: no listing here.
    std::function<PrinterDevicesEntity()> devices;
    std::optional<Completer<bool>> devicesGate;  // when set, the listing waits for it
    QCoro::Task<PrinterDevicesEntity> getDevices() override {
        // With no listing set, the base class answers, so the cubit meets the repository's own
        // default instead of an invented reply.
        if (!devices) {
            auto unsupported = PrinterSettingsRepository::getDevices();
            co_return co_await unsupported;
        }
        if (devicesGate) {
            const Completer<bool> waiting = *devicesGate;
            co_await waiting.future();
        }
        // An exception thrown by devices() is kept in the task and surfaces where the cubit awaits
        // it, just like a listing that fails.
        PrinterDevicesEntity listed = devices();
        co_return listed;
    }
};

// The arguments of one print as the printer received them, with an empty optional kept apart from
// an empty string.
struct PrintCall {
    std::optional<OrderEntity> order;
    int paperSizeMm = 0;
    std::optional<QString> printerUrl;
    std::optional<QString> orderId;
};

class FakePrinter : public PrinterService {
public:
    std::vector<PrintCall> calls;
    bool result = true;
    bool throws = false;
    std::optional<Completer<bool>> gate;  // when set, the print answers what the gate gives

    QCoro::Task<bool> printOrderReceipt(std::optional<OrderEntity> order, int paperSizeMm,
                                        std::optional<QString> printerUrl, std::optional<QString> orderId) override {
        // Recorded before the throw and before the gate, so `calls` counts prints that were begun,
        // including those that fail or are still waiting.
        calls.push_back({std::move(order), paperSizeMm, std::move(printerUrl), std::move(orderId)});
        if (throws) throw std::runtime_error("renderer crashed");
        if (gate) {
            const Completer<bool> waiting = *gate;
            // With a gate set, its value is the print's answer and `result` is not consulted.
            const bool answer = co_await waiting.future();
            co_return answer;
        }
        co_return result;
    }
};

// Member order matters: the cubit's initializer uses the guard, resolver and settings, which must
// be built before it. Members are destroyed in reverse, so both subscriptions end before the cubit
// does.
struct PrintReceiptFixture : ::testing::Test {
    PrintJobGuard guard;
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    PrinterServiceResolver resolver{printer};
    FakeSettings settings;
    std::unique_ptr<PrintReceiptCubit> cubit = std::make_unique<PrintReceiptCubit>(guard, resolver, settings);
    std::vector<QString> keys;
    // Collects the failure key of each state emitted from here on. Listening does not deliver the
    // current state, which is why a test without failures finds `keys` empty.
    Subscription states = cubit->stream().listen([this](const PrintReceiptState& s) { keys.push_back(s.failureKey); });
    int errors = 0;
    Stream<LogEntry> logEntries = Log::viewer().entries();
    Subscription errorLog = logEntries.listen([this](const LogEntry& e) {
        // The log is shared by the whole program, so only error entries that start with the
        // cubit's name are counted.
        if (e.level == LogLevel::error && e.message.startsWith("PrintReceiptCubit")) ++errors;
    });

    int confirmCalls = 0;
    std::optional<bool> confirmAnswer = true;
    std::optional<Completer<bool>> confirmGate;
    PrintReceiptCubit::Confirm confirm() {
        // The question's state lives in the fixture and not in the closure, so the callback stays
        // usable for as long as the fixture does.
        return [this]() -> QCoro::Task<bool> { return ask(); };
    }
    QCoro::Task<bool> ask() {
        ++confirmCalls;
        if (confirmGate) {
            const Completer<bool> waiting = *confirmGate;
            const bool answer = co_await waiting.future();
            co_return answer;
        }
        // `confirmAnswer` must hold a value whenever no gate is set, as it is read without a
        // check.
        co_return *confirmAnswer;
    }

    // One reported failure makes two states: the key, then an empty key. The reset makes a second
    // failure with the same key a change again.
    const std::vector<QString> failedOnce{"PRINT_FAILED", ""};
};

}  // namespace

TEST_F(PrintReceiptFixture, afterSaleFollowsTheReceiptPrintMode) {
    struct Case {
        const char* name;
        ReceiptPrintMode mode;
        bool confirmed;
        bool printed;
        int expectedConfirms;
        std::size_t expectedPrints;
        std::vector<QString> expectedKeys;
    };
    using M = ReceiptPrintMode;
    // The "never" row would confirm if asked, so zero questions and zero prints show that the mode
    // alone decides. In the "ask and no" row the printer would succeed, so the missing print comes
    // from the refusal.
    const std::vector<Case> cases = {
        {"always prints without asking", M::always, false, true, 0, 1, {}},
        {"never prints nothing", M::never, true, true, 0, 0, {}},
        {"ask and yes prints", M::ask, true, true, 1, 1, {}},
        {"ask and no prints nothing", M::ask, false, true, 1, 0, {}},
        {"a failed print is reported", M::always, false, false, 0, 1, failedOnce},
        {"a failed print after yes is reported", M::ask, true, false, 1, 1, failedOnce},
    };
    // All rows share one cubit and one order id, so the counters are cleared first, and each row
    // also needs the key freed by the row before.
    for (const auto& c : cases) {
        printer->calls.clear();
        keys.clear();
        confirmCalls = 0;
        settings.preferences.receiptPrintMode = c.mode;
        confirmAnswer = c.confirmed;
        printer->result = c.printed;
        runSync(cubit->afterSale(confirm(), "order-1"));
        EXPECT_EQ(confirmCalls, c.expectedConfirms) << c.name;
        EXPECT_EQ(printer->calls.size(), c.expectedPrints) << c.name;
        EXPECT_EQ(keys, c.expectedKeys) << c.name;
    }
    // A printer that answers false is a failure for the user but not a logged error; only
    // exceptions are logged.
    EXPECT_EQ(errors, 0);
}

TEST_F(PrintReceiptFixture, thePrintGetsTheSavedWidthAndPrinter) {
    runSync(cubit->afterSale(confirm(), "order-1"));
    ASSERT_EQ(printer->calls.size(), 1u);
    // Both values come from the fake's preferences. afterSale() was given just an id, so the
    // printer gets that id and no order.
    EXPECT_EQ(printer->calls[0].paperSizeMm, 58);
    EXPECT_EQ(printer->calls[0].printerUrl, "ipp://receipt");
    EXPECT_EQ(printer->calls[0].orderId, "order-1");
    EXPECT_EQ(printer->calls[0].order, std::nullopt);
}

TEST_F(PrintReceiptFixture, everyFailedPrintIsReportedOnce) {
    printer->result = false;
    runSync(cubit->printReceipt("order-1"));
    runSync(cubit->printReceipt("order-1"));
    // Two equal failures give four states, so the second is not swallowed as a repeat of the
    // first.
    EXPECT_EQ(keys, (std::vector<QString>{"PRINT_FAILED", "", "PRINT_FAILED", ""}));
    EXPECT_EQ(cubit->state().failureKey, "");
}

TEST_F(PrintReceiptFixture, aRepeatedRequestWhilePrintingIsDroppedSilently) {
    printer->gate = Completer<bool>();
    // The call runs at once up to the gated printer, so the order's key is already held when the
    // second request comes.
    auto first = cubit->printReceipt("order-1");
    // This returns although the first print is still waiting, which shows that the repeat is
    // dropped and not queued.
    runSync(cubit->printReceipt("order-1"));
    EXPECT_EQ(printer->calls.size(), 1u);
    printer->gate->complete(false);
    runSync(std::move(first));
    EXPECT_EQ(printer->calls.size(), 1u);
    EXPECT_EQ(keys, failedOnce) << "only the print that ran reports its failure";
}

TEST_F(PrintReceiptFixture, errorsGoToTheErrorChannelAndReportAFailure) {
    struct Case {
        const char* name;
        bool settingsFail;
        bool printerThrows;
        bool viaAfterSale;
    };
    // Covers both places an exception can come from, the settings before printing and the printer
    // itself, through both ways into the cubit.
    const std::vector<Case> cases = {
        {"unreadable settings after a sale", true, false, true},
        {"unreadable settings on request", true, false, false},
        {"printer error after a sale", false, true, true},
        {"printer error on request", false, true, false},
    };
    for (const auto& c : cases) {
        keys.clear();
        errors = 0;
        settings.fails = c.settingsFail;
        printer->throws = c.printerThrows;
        if (c.viaAfterSale) {
            runSync(cubit->afterSale(confirm(), "order-1"));
        } else {
            runSync(cubit->printReceipt("order-1"));
        }
        EXPECT_EQ(errors, 1) << c.name;
        EXPECT_EQ(keys, failedOnce) << c.name;
    }
    settings.fails = false;
    printer->throws = false;
    printer->calls.clear();
    // The same order id as in the rows above: had one of the exceptions left its key taken, this
    // request would be dropped and the printer not called.
    runSync(cubit->printReceipt("order-1"));
    EXPECT_EQ(printer->calls.size(), 1u) << "an error must not leave the order's key busy";
}

TEST_F(PrintReceiptFixture, theJobKeyComesFromTheIdOrTheOrder) {
    OrderEntity order;
    order.id = "order-9";
    struct Case {
        const char* name;
        std::optional<QString> orderId;
        std::optional<OrderEntity> order;
        QString expectedKey;
    };
    // The id is preferred over the order: "order-7" together with an order whose id is "order-9"
    // gives "receipt:order-7". With neither, the key is the bare prefix "receipt:", so requests
    // that name nothing share one key.
    const std::vector<Case> cases = {
        {"order id", "order-7", std::nullopt, "receipt:order-7"},
        {"order id wins over the order", "order-7", order, "receipt:order-7"},
        {"the order's id", std::nullopt, order, "receipt:order-9"},
        {"neither", std::nullopt, std::nullopt, "receipt:"},
    };
    for (const auto& c : cases) {
        printer->calls.clear();
        printer->gate = Completer<bool>();
        auto printing = cubit->printReceipt(c.orderId, c.order);
        PrintJobGuard::Job other = []() -> QCoro::Task<bool> { co_return true; };
        // Probes the key from outside: no answer means the cubit holds exactly this key. Under any
        // other key the probe would be queued behind the print, which is still waiting at its
        // gate.
        EXPECT_EQ(runSync(guard.run(c.expectedKey, other)), std::nullopt) << c.name << ": the key is busy while printing";
        printer->gate->complete(true);
        runSync(std::move(printing));
        ASSERT_EQ(printer->calls.size(), 1u) << c.name;
        // The id taken from the order serves the key only. In the third row the printer gets an
        // empty id and finds "order-9" in the order itself.
        EXPECT_EQ(printer->calls[0].orderId, c.orderId) << c.name << ": the printer gets only the named id";
        EXPECT_EQ(printer->calls[0].order, c.order) << c.name;
    }
    EXPECT_TRUE(keys.empty());
}

TEST_F(PrintReceiptFixture, ordersPrintOneAfterAnother) {
    printer->gate = Completer<bool>();
    auto first = cubit->printReceipt("order-1");
    auto second = cubit->printReceipt("order-2");
    EXPECT_EQ(printer->calls.size(), 1u) << "the second order waits for the first";
    // One gate serves both prints. The second order reaches the printer when the gate is already
    // open, so it goes straight through.
    printer->gate->complete(true);
    runSync(std::move(first));
    runSync(std::move(second));
    ASSERT_EQ(printer->calls.size(), 2u);
    EXPECT_EQ(printer->calls[1].orderId, "order-2");
}

TEST_F(PrintReceiptFixture, nothingHappensAfterTheCubitClosedMeanwhile) {
    struct Case {
        const char* name;
        ReceiptPrintMode mode;
        bool closeWhileReadingSettings;
        std::size_t expectedPrints;
    };
    const std::vector<Case> cases = {
        {"closed while reading the settings", ReceiptPrintMode::always, true, 0},
        {"closed while the cashier is asked", ReceiptPrintMode::ask, false, 0},
    };
    for (const auto& c : cases) {
        printer->calls.clear();
        // A cubit of its own for each row, since closing is final; the guard, the printer and the
        // settings stay shared.
        auto open = std::make_unique<PrintReceiptCubit>(guard, resolver, settings);
        settings.preferences.receiptPrintMode = c.mode;
        // Decides where the request stops: with this gate it waits in getPreferences(), without it
        // the settings are read at once and it waits at the question.
        if (c.closeWhileReadingSettings) settings.gate = Completer<bool>();
        confirmGate = Completer<bool>();
        auto running = open->afterSale(confirm(), "order-1");
        open->close();
        // Opened only after close(), so the request resumes on a closed cubit and has to notice
        // that before it prints.
        if (settings.gate) settings.gate->complete(true);
        confirmGate->complete(true);
        runSync(std::move(running));
        EXPECT_EQ(printer->calls.size(), c.expectedPrints) << c.name;
        // Both gates are removed so that the next row waits only where it sets a gate itself.
        settings.gate.reset();
        confirmGate.reset();
    }
}

TEST_F(PrintReceiptFixture, aFailureAfterClosingEmitsNothing) {
    // The closed round has to come first, because the destroyed round leaves no cubit to call.
    for (const bool destroyed : {false, true}) {
        printer->result = false;
        printer->gate = Completer<bool>();
        auto printing = cubit->printReceipt("order-1");
        if (destroyed) {
            // The listener goes before the cubit whose stream it listens to, the same order in
            // which the fixture tears down its members.
            states = Subscription();
            cubit.reset();
        } else {
            cubit->close();
        }
        printer->gate->complete(false);
        // The request outlives the cubit here: its coroutine resumes after reset(), so what
        // follows the print must not rely on the cubit still being there.
        runSync(std::move(printing));
        EXPECT_TRUE(keys.empty()) << (destroyed ? "destroyed" : "closed");
        EXPECT_EQ(errors, 0);
    }
}

// A failed print says why when the system's printers tell: no print service to ask, or no printer
// added; printers that are there (or a listing that cannot be had) leave the plain failure.
TEST_F(PrintReceiptFixture, aFailedPrintSaysWhyWhenThePrintersTell) {
    struct Case {
        const char* name;
        std::function<PrinterDevicesEntity()> devices;
        const char* key;
    };
    const PrinterDeviceEntity receipts{QStringLiteral("receipts"), QStringLiteral("Receipt printer"), true};
    // Only a SystemPrintException counts as a missing print service; another exception from the
    // listing leaves the plain key. An empty list names the missing printer. The null function in
    // the last row leaves `devices` unset, so the base class answers.
    const std::vector<Case> cases = {
        {"no print service", [] () -> PrinterDevicesEntity { throw SystemPrintException("cannot list printers: No such file or directory"); },
         "PRINT_FAILED_NO_PRINT_SERVICE"},
        {"no printer", [] { return PrinterDevicesEntity{}; }, "PRINT_FAILED_NO_PRINTER"},
        {"a printer that failed the job", [&] { return PrinterDevicesEntity{{receipts}, QStringLiteral("receipts"), std::nullopt}; },
         "PRINT_FAILED"},
        {"a listing that fails otherwise", [] () -> PrinterDevicesEntity { throw std::runtime_error("worker gone"); }, "PRINT_FAILED"},
        {"no listing here", nullptr, "PRINT_FAILED"},
    };
    printer->result = false;
    for (const auto& c : cases) {
        keys.clear();
        settings.devices = c.devices;
        runSync(cubit->afterSale(confirm(), "order-1"));
        // The reason replaces the plain key and is not added to it: still one key followed by one
        // empty state.
        EXPECT_EQ(keys, (std::vector<QString>{QString::fromLatin1(c.key), QString()})) << c.name;
    }
    // A print that throws asks the same.
    settings.devices = [] { return PrinterDevicesEntity{}; };
    printer->throws = true;
    keys.clear();
    runSync(cubit->printReceipt("order-2"));
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("PRINT_FAILED_NO_PRINTER"), QString()}));
    // Closed while the printers are being listed: nothing is reported.
    printer->throws = false;
    errors = 0;
    settings.devicesGate = Completer<bool>();
    keys.clear();
    // Runs through the failed print, as `result` is still false, and stops at the gated listing.
    // The empty list set above would otherwise give PRINT_FAILED_NO_PRINTER.
    auto printing = cubit->printReceipt("order-3");
    states = Subscription();
    cubit.reset();
    settings.devicesGate->complete(true);
    runSync(std::move(printing));
    EXPECT_TRUE(keys.empty());
}

TEST(PrintReceiptState, textForm) {
    EXPECT_EQ(toString(PrintReceiptState{"PRINT_FAILED"}), "PrintReceiptState(failureKey: PRINT_FAILED)");
}
