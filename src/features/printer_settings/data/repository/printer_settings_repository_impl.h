/*
 * Declares the store-backed settings repository, which works in two forms: over the store alone,
 * or with the printer listing, demo receipt and capabilities services as well.
 */
#pragma once

#include "features/printer_settings/public/printer_settings_repository.h"

namespace marvo {

class DemoReceiptLocalSource;
class KeyValueStore;
class PrinterCapabilitiesService;
class PrinterDeviceLocalSource;

// Holds references and plain pointers and owns none of them, so whoever builds it must keep the
// store and the services alive for as long as it and its running tasks.
class PrinterSettingsRepositoryImpl : public PrinterSettingsRepository {
public:
    // Preferences only: for callers that never list printers nor render the demo receipt.
    explicit PrinterSettingsRepositoryImpl(KeyValueStore& store) : _store(store) {}
    PrinterSettingsRepositoryImpl(KeyValueStore& store, PrinterDeviceLocalSource& devices, DemoReceiptLocalSource& demo,
                                  PrinterCapabilitiesService& capabilities)
        : _store(store), _devices(&devices), _demo(&demo), _capabilities(&capabilities) {}

    QCoro::Task<PrintingPreferencesEntity> getPreferences() override;
    QCoro::Task<> saveReceiptPrinter(QString url) override;
    QCoro::Task<> savePriceTagPrinter(QString url) override;
    QCoro::Task<> savePaperSize(int paperSizeMm) override;
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode mode) override;
    QCoro::Task<PrinterDevicesEntity> getDevices() override;
    QCoro::Task<std::vector<int>> getReceiptPaperWidthsMm(QString printerUrl) override;
    QCoro::Task<std::optional<QByteArray>> buildDemoReceipt(int paperSizeMm) override;
    QCoro::Task<bool> printDemoReceipt() override;

private:
    [[nodiscard]] PrintingPreferencesEntity _readPreferences() const;
    // Writes the value, reads it back and throws with `failure` as the message if they differ.
    QCoro::Task<> saveVerified(QString key, QString value, const char* failure);

    KeyValueStore& _store;
    // These three are set together or stay null together. When null, getDevices throws, while the
    // other calls give an empty list, nullopt or false.
    PrinterDeviceLocalSource* _devices = nullptr;
    DemoReceiptLocalSource* _demo = nullptr;
    PrinterCapabilitiesService* _capabilities = nullptr;
};

}  // namespace marvo
