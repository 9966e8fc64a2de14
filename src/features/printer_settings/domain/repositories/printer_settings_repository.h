#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "features/printer_settings/domain/entities/printing_preferences_entity.h"

namespace marvo {

// A printer setting that did not read back as written.
class PrinterSettingsSaveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The workstation's printer settings. Every read is taken from the settings store at the
// moment of the call; every save is verified by reading the key back.
class PrinterSettingsRepository {
public:
    virtual ~PrinterSettingsRepository() = default;

    virtual QCoro::Task<PrintingPreferencesEntity> getPreferences() = 0;
    virtual QCoro::Task<> saveReceiptPrinter(QString url) = 0;
    virtual QCoro::Task<> savePriceTagPrinter(QString url) = 0;
    virtual QCoro::Task<> savePaperSize(int paperSizeMm) = 0;
    virtual QCoro::Task<> saveReceiptPrintMode(ReceiptPrintMode mode) = 0;
};

}  // namespace marvo
