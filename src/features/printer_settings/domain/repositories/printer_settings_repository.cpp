/*
 * Gives the repository interface its derived queries and its fallbacks. The two queries are built
 * on getPreferences and getDevices, so they follow whatever an implementation overrides; the
 * fallbacks fail with a logic_error, which lets a preferences-only implementation leave them out.
 */
#include "features/printer_settings/public/printer_settings_repository.h"

namespace marvo {

namespace {
[[noreturn]] void unsupported(const char* what) {
    throw std::logic_error(std::string("PrinterSettingsRepository: ") + what + " is not provided here");
}
}  // namespace

QCoro::Task<ReceiptPrintPreferences> PrinterSettingsRepository::receiptPrintPreferences() {
    auto reading = getPreferences();
    const PrintingPreferencesEntity preferences = co_await reading;
    // Carries the saved printer url, not the one that getDevices would resolve among the installed
    // printers.
    co_return ReceiptPrintPreferences{preferences.receiptPrintMode, preferences.paperSizeMm, preferences.receiptPrinterUrl};
}

// Runs a whole printer listing, and fails like getDevices where that is not overridden.
QCoro::Task<bool> PrinterSettingsRepository::hasPrinters() {
    auto listing = getDevices();
    const PrinterDevicesEntity devices = co_await listing;
    co_return !devices.printers.empty();
}

QCoro::Task<PrinterDevicesEntity> PrinterSettingsRepository::getDevices() {
    unsupported("getDevices");
    // Never reached, but the co_return makes this a coroutine, so the exception is kept in the
    // task and thrown at the co_await instead of at the call.
    co_return PrinterDevicesEntity{};
}

QCoro::Task<std::vector<int>> PrinterSettingsRepository::getReceiptPaperWidthsMm(QString) {
    unsupported("getReceiptPaperWidthsMm");
    co_return std::vector<int>{};
}

QCoro::Task<std::optional<QByteArray>> PrinterSettingsRepository::buildDemoReceipt(int) {
    unsupported("buildDemoReceipt");
    co_return std::nullopt;
}

QCoro::Task<bool> PrinterSettingsRepository::printDemoReceipt() {
    unsupported("printDemoReceipt");
    co_return false;
}

}  // namespace marvo
