#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

#include "core/presentation/cubit.h"
#include "shared/domain/receipt_print_mode.h"
#include "features/printer_settings/presentation/cubit/printer_settings_state.h"

namespace marvo {

class PrinterSettingsRepository;

// The printer settings page: printers, receipt width, demo receipt and test print. Every choice
// is saved at once; a failure is a notice (a message key) sent once.
class PrinterSettingsCubit : public Cubit<PrinterSettingsState, PrinterSettingsNotice> {
public:
    explicit PrinterSettingsCubit(PrinterSettingsRepository& repository)
        : Cubit(PrinterSettingsState{}), _repository(repository) {}

    QCoro::Task<> init();
    QCoro::Task<> loadPrinters();
    QCoro::Task<> selectReceiptPrinter(QString url);
    QCoro::Task<> selectPriceTagPrinter(QString url);
    QCoro::Task<> selectPaperSize(int paperSizeMm);
    QCoro::Task<> printDemoReceipt();

private:
    QCoro::Task<> _loadDevices(Emit emit);
    QCoro::Task<> _loadPaperSizes(QString url, Emit emit);
    QCoro::Task<> _savePaperSize(int paperSizeMm, Emit emit);
    QCoro::Task<> _saveReceiptPrinter(QString url, Emit emit);
    QCoro::Task<> _buildPreview();
    // Logs `failure` under `what` and sends the notice `key`.
    void _fail(const std::exception_ptr& failure, const char* what, const char* key);
    template <typename Change>
    void _update(Change change) {
        PrinterSettingsState next = state();
        change(next);
        emit(next);
    }

    PrinterSettingsRepository& _repository;
    int _previewCounter = 0;
};

// The receipt print mode chooser's controller; a failure is a notice sent once.
class ReceiptPrintModeCubit : public Cubit<ReceiptPrintModeState, PrinterSettingsNotice> {
public:
    explicit ReceiptPrintModeCubit(PrinterSettingsRepository& repository)
        : Cubit(ReceiptPrintModeState{}), _repository(repository) {}

    QCoro::Task<> load();
    QCoro::Task<> select(ReceiptPrintMode mode);

private:
    PrinterSettingsRepository& _repository;
};

}  // namespace marvo
