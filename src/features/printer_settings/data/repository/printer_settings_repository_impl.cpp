/*
 * Reads and writes the printer settings as text under four keys of the key-value store, and passes
 * printer listing, paper widths and the demo receipt on to the services it was given. Nothing is
 * cached: _readPreferences goes to the store each time, so a print or a listing uses what is saved
 * at that moment. Saves write first and then read the key back, and throw
 * PrinterSettingsSaveException when the two differ.
 */
#include "features/printer_settings/data/repository/printer_settings_repository_impl.h"

#include <QLatin1String>

#include <optional>
#include <stdexcept>
#include <utility>

#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/printer/printer_capabilities_service.h"
#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"
#include "features/printer_settings/data/data_source/printer_device_local_source.h"

namespace marvo {

namespace {

const QString printerKey = QStringLiteral("printer");
const QString priceTagPrinterKey = QStringLiteral("priceTagPrinter");
const QString paperSizeKey = QStringLiteral("paperSize");
const QString receiptPrintModeKey = QStringLiteral("receiptPrintMode");

// Used when no width is stored or the stored text cannot be read.
constexpr int defaultPaperSizeMm = 80;

// Older releases stored the width as the label of their chooser.
int paperSizeFromText(const std::optional<QString>& text) {
    if (!text) return defaultPaperSizeMm;
    bool ok = false;
    // Plain numbers come first, as savePaperSize writes them: "58" gives 58. "72/80 mm" fails
    // toInt and is matched as a label, giving 80; a text that is neither also gives 80.
    const int mm = text->toInt(&ok);
    if (ok) return mm;
    if (*text == QLatin1String("72/80 mm")) return 80;
    if (*text == QLatin1String("58 mm")) return 58;
    return defaultPaperSizeMm;
}

}  // namespace

PrintingPreferencesEntity PrinterSettingsRepositoryImpl::_readPreferences() const {
    const std::optional<QString> paperSize = _store.get(paperSizeKey);
    PrintingPreferencesEntity preferences;
    preferences.receiptPrinterUrl = _store.get(printerKey);
    preferences.priceTagPrinterUrl = _store.get(priceTagPrinterKey);
    preferences.paperSizeMm = paperSizeFromText(paperSize);
    // True for any stored text, even one that could not be read and fell back to the default, so
    // it tells a saved 80 from an assumed 80.
    preferences.hasExplicitPaperSize = paperSize.has_value();
    preferences.receiptPrintMode = parseReceiptPrintMode(_store.get(receiptPrintModeKey));
    return preferences;
}

QCoro::Task<PrintingPreferencesEntity> PrinterSettingsRepositoryImpl::getPreferences() {
    PrintingPreferencesEntity preferences = _readPreferences();
    co_return preferences;
}

// The key and value are taken by value because the coroutine needs them again after the write has
// suspended it. `failure` is only a pointer and must outlive the task; the callers pass string
// literals.
QCoro::Task<> PrinterSettingsRepositoryImpl::saveVerified(QString key, QString value, const char* failure) {
    co_await _store.put(key, value);
    // The read-back catches a write that the store accepted but did not keep.
    if (_store.get(key) != value) throw PrinterSettingsSaveException(failure);
}

QCoro::Task<> PrinterSettingsRepositoryImpl::saveReceiptPrinter(QString url) {
    return saveVerified(printerKey, std::move(url), "Failed to persist the receipt printer");
}

QCoro::Task<> PrinterSettingsRepositoryImpl::savePriceTagPrinter(QString url) {
    return saveVerified(priceTagPrinterKey, std::move(url), "Failed to persist the price tag printer");
}

QCoro::Task<> PrinterSettingsRepositoryImpl::savePaperSize(int paperSizeMm) {
    co_await _store.put(paperSizeKey, QString::number(paperSizeMm));
    // Compared as a number through the same parser that later reads use, so the check covers the
    // width that _readPreferences will report.
    if (paperSizeFromText(_store.get(paperSizeKey)) != paperSizeMm)
        throw PrinterSettingsSaveException("Failed to persist the paper size");
}

QCoro::Task<> PrinterSettingsRepositoryImpl::saveReceiptPrintMode(ReceiptPrintMode mode) {
    return saveVerified(receiptPrintModeKey, receiptPrintModeName(mode), "Failed to persist the receipt print mode");
}

QCoro::Task<PrinterDevicesEntity> PrinterSettingsRepositoryImpl::getDevices() {
    // Thrown inside a coroutine, so the caller meets it when awaiting the task.
    if (!_devices) throw std::logic_error("PrinterSettingsRepositoryImpl: no printer listing configured");
    const PrintingPreferencesEntity preferences = _readPreferences();
    auto listing = _devices->getDevices(preferences.priceTagPrinterUrl, preferences.receiptPrinterUrl);
    PrinterDevicesEntity devices = co_await listing;
    co_return devices;
}

QCoro::Task<std::vector<int>> PrinterSettingsRepositoryImpl::getReceiptPaperWidthsMm(QString printerUrl) {
    // Without a capabilities service the answer is an empty list, not an error.
    if (!_capabilities) co_return std::vector<int>{};
    auto asking = _capabilities->getReceiptPaperWidthsMm(printerUrl);
    std::vector<int> widths = co_await asking;
    co_return widths;
}

QCoro::Task<std::optional<QByteArray>> PrinterSettingsRepositoryImpl::buildDemoReceipt(int paperSizeMm) {
    if (!_demo) co_return std::nullopt;
    auto rendering = _demo->render(paperSizeMm);
    std::optional<QByteArray> bytes = co_await rendering;
    co_return bytes;
}

QCoro::Task<bool> PrinterSettingsRepositoryImpl::printDemoReceipt() {
    if (!_demo) co_return false;
    // The test print takes the saved width and the saved printer url, while buildDemoReceipt
    // renders the width its caller passes.
    const PrintingPreferencesEntity preferences = _readPreferences();
    auto submitting = _demo->submit(preferences.paperSizeMm, preferences.receiptPrinterUrl);
    const bool printed = co_await submitting;
    co_return printed;
}

}  // namespace marvo
