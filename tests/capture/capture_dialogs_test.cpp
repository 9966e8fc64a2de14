/*
 * Drives the two debugging dialogs through their widgets and reads the outcome from their state.
 * The export dialog ties its check boxes to its download button. The proxy tests start the static
 * DebugProxyService on an in-memory source, so an apply can be followed from the typed fields
 * through validation to the stored config and then to the route in force. The service's state
 * outlives a dialog, so the fixture resets it around each test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "core/debugging/debug_proxy_service.h"
#include "shared/presentation/debugging/diagnostic_export_dialog.h"
#include "shared/presentation/debugging/proxy_settings_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "support/run_sync.h"

using namespace marvo;

namespace {

class MemorySettings final : public DebugProxySettingsSource {
public:
    QCoro::Task<std::optional<DebugProxyConfig>> read() override { co_return stored; }
    QCoro::Task<> write(DebugProxyConfig config) override {
        stored = config;
        ++writes;
        co_return;
    }
    // Empty until the first write, so a dialog opened before that sees no saved config and has to
    // show its defaults.
    std::optional<DebugProxyConfig> stored;
    int writes = 0;
};

struct ProxyDialogFixture : ::testing::Test {
    MemorySettings settings;
    // The reset comes first because the service is static and may still hold the state of an
    // earlier test. The source is handed over as a pointer into this fixture, which is why
    // TearDown resets the service again before settings is destroyed.
    void SetUp() override {
        DebugProxyService::reset();
        test::runSync(DebugProxyService::initialize([this] { return &settings; }));
    }
    void TearDown() override { DebugProxyService::reset(); }
};

}  // namespace

TEST(DiagnosticExportDialog, downloadIsOfferedOnlyWhileSomethingIsChosen) {
    DiagnosticExportDialog dialog;
    EXPECT_FALSE(dialog.downloadButton()->params().isDisabled);
    for (auto source : {DiagnosticExportSource::marvoLogs, DiagnosticExportSource::networkLogs,
                        DiagnosticExportSource::isar, DiagnosticExportSource::sqlite})
        dialog.checkBox(source)->setChecked(false);
    EXPECT_TRUE(dialog.downloadButton()->params().isDisabled);

    dialog.checkBox(DiagnosticExportSource::sqlite)->setChecked(true);
    ASSERT_FALSE(dialog.downloadButton()->params().isDisabled);
    // The handler is called directly, so the test needs no shown window or mouse event.
    dialog.downloadButton()->params().onPressed();
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(*dialog.result(), DiagnosticExportSources{DiagnosticExportSource::sqlite});
}

TEST_F(ProxyDialogFixture, opensWithDefaultsAndShowsTheRouteAsTyped) {
    ProxySettingsDialog dialog;
    EXPECT_FALSE(dialog.enableSwitch()->isChecked());
    EXPECT_EQ(dialog.hostField()->text(), "127.0.0.1");
    EXPECT_EQ(dialog.portField()->text(), "8888");
    EXPECT_EQ(dialog.subtitle()->text(), "Direct connection");
    dialog.enableSwitch()->setChecked(true);
    dialog.portField()->setText("3128");
    EXPECT_EQ(dialog.subtitle()->text(), "127.0.0.1:3128");
}

TEST_F(ProxyDialogFixture, refusesAnInvalidEnabledEntryAndStoresAValidOne) {
    ProxySettingsDialog dialog;
    dialog.show();
    dialog.enableSwitch()->setChecked(true);
    // Ports run from 1 to 65535, so 0 and 65536 lie just outside each end. The host is still the
    // valid default here, which leaves the port as the sole reason for refusal.
    for (const char* port : {"0", "65536", ""}) {
        dialog.portField()->setText(port);
        test::runSync(dialog.apply());
        EXPECT_EQ(settings.writes, 0) << port;
        EXPECT_TRUE(dialog.isVisible()) << port;
    }
    dialog.hostField()->setText("  ");
    dialog.portField()->setText("8888");
    test::runSync(dialog.apply());
    EXPECT_EQ(settings.writes, 0);

    // The blanks around the address must be gone in both the stored config and the route.
    dialog.hostField()->setText(" 10.0.0.5 ");
    test::runSync(dialog.apply());
    ASSERT_EQ(settings.writes, 1);
    EXPECT_EQ(*settings.stored, (DebugProxyConfig{true, "10.0.0.5", "8888"}));
    EXPECT_EQ(DebugProxyService::current().proxyRule(), "PROXY 10.0.0.5:8888");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProxyDialogFixture, aSwitchedOffEntryIsAcceptedWithItsAddress) {
    ProxySettingsDialog dialog;
    dialog.show();
    // Port 0 is refused while the switch is on; with it off the entry is stored as typed and the
    // route stays direct.
    dialog.portField()->setText("0");
    test::runSync(dialog.apply());
    ASSERT_EQ(settings.writes, 1);
    EXPECT_EQ(*settings.stored, (DebugProxyConfig{false, "127.0.0.1", "0"}));
    EXPECT_EQ(DebugProxyService::current().proxyRule(), "DIRECT");
}

TEST_F(ProxyDialogFixture, aSettingThatCannotBeStoredKeepsTheDialogOpenAndTheRouteUnchanged) {
    class FailingSettings final : public DebugProxySettingsSource {
    public:
        QCoro::Task<std::optional<DebugProxyConfig>> read() override { co_return std::nullopt; }
        QCoro::Task<> write(DebugProxyConfig) override {
            throw std::runtime_error("disk I/O error");
            // Never reached, but it makes write a coroutine: the exception then surfaces when the
            // task is awaited, not at the call itself.
            co_return;
        }
    } failing;
    DebugProxyService::reset();
    test::runSync(DebugProxyService::initialize([&failing] { return &failing; }));
    ProxySettingsDialog dialog;
    dialog.show();
    // The default address is valid, so apply gets past validation and fails at the write.
    dialog.enableSwitch()->setChecked(true);
    test::runSync(dialog.apply());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.applyButton()->params().isLoading);
    EXPECT_EQ(DebugProxyService::current().proxyRule(), "DIRECT");
}
