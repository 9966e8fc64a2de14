#pragma once

#include <qcoro/qcorotask.h>

#include "core/presentation/cubit.h"
#include "features/printer_settings/domain/entities/receipt_print_mode.h"
#include "features/printer_settings/presentation/cubit/printer_settings_state.h"

namespace marvo {

class PrinterSettingsRepository;

// The printer settings page: printers, receipt width, demo receipt and test print. Every choice
// is saved at once; failures become a message key for one state.
class PrinterSettingsCubit : public Cubit<PrinterSettingsState> {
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
    QCoro::Task<> _loadPreferences();
    QCoro::Task<> _loadPaperSizes(QString url);
    QCoro::Task<> _buildPreview();
    void _emitFailure(const char* key);
    template <typename Change>
    void _update(Change change) {
        if (isClosed()) return;
        PrinterSettingsState next = state();
        change(next);
        emit(next);
    }

    PrinterSettingsRepository& _repository;
    int _previewCounter = 0;
};

// The receipt print mode chooser's controller.
class ReceiptPrintModeCubit : public Cubit<ReceiptPrintModeState> {
public:
    explicit ReceiptPrintModeCubit(PrinterSettingsRepository& repository)
        : Cubit(ReceiptPrintModeState{}), _repository(repository) {}

    QCoro::Task<> load();
    QCoro::Task<> select(ReceiptPrintMode mode);

private:
    PrinterSettingsRepository& _repository;
};

}  // namespace marvo
