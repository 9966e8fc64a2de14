#pragma once

#include "features/printer_settings/domain/repositories/printer_settings_repository.h"

namespace marvo {

class KeyValueStore;

class PrinterSettingsRepositoryImpl : public PrinterSettingsRepository {
public:
    explicit PrinterSettingsRepositoryImpl(KeyValueStore& store) : _store(store) {}

    QCoro::Task<PrintingPreferencesEntity> getPreferences() override;
    QCoro::Task<> saveReceiptPrinter(QString url) override;
    QCoro::Task<> savePriceTagPrinter(QString url) override;
    QCoro::Task<> savePaperSize(int paperSizeMm) override;
    QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode mode) override;

private:
    [[nodiscard]] PrintingPreferencesEntity _readPreferences() const;
    QCoro::Task<> saveVerified(QString key, QString value, const char* failure);

    KeyValueStore& _store;
};

}  // namespace marvo
