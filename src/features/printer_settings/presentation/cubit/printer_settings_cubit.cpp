#include "features/printer_settings/presentation/cubit/printer_settings_cubit.h"

#include <algorithm>
#include <exception>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/printer_settings/domain/repositories/printer_settings_repository.h"

namespace marvo {

namespace {

void appendWidth(std::vector<int>& widths, int width) {
    if (std::find(widths.begin(), widths.end(), width) == widths.end()) widths.push_back(width);
}

void report(const char* where) { Log::e(QStringLiteral("PrinterSettingsCubit: ") + QLatin1String(where), std::current_exception()); }

}  // namespace

void PrinterSettingsCubit::_emitFailure(const char* key) {
    if (isClosed()) return;
    _update([key](PrinterSettingsState& s) { s.failureKey = QString::fromLatin1(key); });
    _update([](PrinterSettingsState& s) { s.failureKey.clear(); });
}

QCoro::Task<> PrinterSettingsCubit::init() {
    auto loadingPreferences = _loadPreferences();
    co_await loadingPreferences;
    if (isClosed()) co_return;
    // Printers and the preview side by side.
    auto printers = loadPrinters();
    auto preview = _buildPreview();
    co_await printers;
    co_await preview;
}

QCoro::Task<> PrinterSettingsCubit::_loadPreferences() {
    try {
        auto reading = _repository.getPreferences();
        const PrintingPreferencesEntity preferences = co_await reading;
        _update([&](PrinterSettingsState& s) {
            s.paperSizeMm = preferences.paperSizeMm;
            appendWidth(s.paperSizesMm, preferences.paperSizeMm);
        });
    } catch (...) {
        report("loading the preferences failed");
        _emitFailure(msgKey("PRINT_PRINTER_LOAD_FAILED"));
    }
}

QCoro::Task<> PrinterSettingsCubit::loadPrinters() {
    _update([](PrinterSettingsState& s) { s.isLoading = true; });
    try {
        auto listing = _repository.getDevices();
        const PrinterDevicesEntity devices = co_await listing;
        if (isClosed()) co_return;
        _update([&](PrinterSettingsState& s) {
            s.printers = devices.printers;
            s.receiptPrinterUrl = devices.receiptPrinterUrl;
            s.priceTagPrinterUrl = devices.priceTagPrinterUrl;
        });
        if (devices.receiptPrinterUrl) {
            auto widths = _loadPaperSizes(*devices.receiptPrinterUrl);
            co_await widths;
        }
    } catch (...) {
        report("loading the printers failed");
        _emitFailure(msgKey("PRINT_PRINTER_LOAD_FAILED"));
    }
    _update([](PrinterSettingsState& s) { s.isLoading = false; });
}

QCoro::Task<> PrinterSettingsCubit::_loadPaperSizes(QString url) {
    auto asking = _repository.getReceiptPaperWidthsMm(url);
    const std::vector<int> widths = co_await asking;
    if (isClosed() || state().receiptPrinterUrl != url) co_return;  // another printer is chosen now
    _update([&](PrinterSettingsState& s) {
        for (int width : widths) appendWidth(s.paperSizesMm, width);
    });
    auto reading = _repository.getPreferences();
    const PrintingPreferencesEntity preferences = co_await reading;
    if (isClosed()) co_return;
    // A printer that cannot take the shown width gets its own first width, unless a width was saved.
    if (!preferences.hasExplicitPaperSize && !widths.empty() &&
        std::find(widths.begin(), widths.end(), state().paperSizeMm) == widths.end()) {
        auto choosing = selectPaperSize(widths.front());
        co_await choosing;
    }
}

QCoro::Task<> PrinterSettingsCubit::selectPaperSize(int paperSizeMm) {
    if (state().isSizeSaving || isClosed()) co_return;
    _update([](PrinterSettingsState& s) { s.isSizeSaving = true; });
    try {
        auto saving = _repository.savePaperSize(paperSizeMm);
        co_await saving;
        _update([&](PrinterSettingsState& s) {
            s.paperSizeMm = paperSizeMm;
            appendWidth(s.paperSizesMm, paperSizeMm);
        });
        auto preview = _buildPreview();
        co_await preview;
    } catch (...) {
        report("saving the paper size failed");
        _emitFailure(msgKey("PRINT_SETTINGS_SAVE_FAILED"));
    }
    _update([](PrinterSettingsState& s) { s.isSizeSaving = false; });
}

QCoro::Task<> PrinterSettingsCubit::selectReceiptPrinter(QString url) {
    if (state().isSaving || isClosed()) co_return;
    _update([](PrinterSettingsState& s) { s.isSaving = true; });
    try {
        auto saving = _repository.saveReceiptPrinter(url);
        co_await saving;
        _update([&](PrinterSettingsState& s) { s.receiptPrinterUrl = url; });
        auto widths = _loadPaperSizes(url);
        co_await widths;
    } catch (...) {
        report("saving the receipt printer failed");
        _emitFailure(msgKey("PRINT_SETTINGS_SAVE_FAILED"));
    }
    _update([](PrinterSettingsState& s) { s.isSaving = false; });
}

QCoro::Task<> PrinterSettingsCubit::selectPriceTagPrinter(QString url) {
    if (state().isSaving || isClosed()) co_return;
    _update([](PrinterSettingsState& s) { s.isSaving = true; });
    try {
        auto saving = _repository.savePriceTagPrinter(url);
        co_await saving;
        _update([&](PrinterSettingsState& s) { s.priceTagPrinterUrl = url; });
    } catch (...) {
        report("saving the price tag printer failed");
        _emitFailure(msgKey("PRINT_SETTINGS_SAVE_FAILED"));
    }
    _update([](PrinterSettingsState& s) { s.isSaving = false; });
}

QCoro::Task<> PrinterSettingsCubit::_buildPreview() {
    const int n = ++_previewCounter;
    _update([](PrinterSettingsState& s) {
        s.preview.reset();
        s.previewFailed = false;
    });
    try {
        auto building = _repository.buildDemoReceipt(state().paperSizeMm);
        const std::optional<QByteArray> bytes = co_await building;
        if (_previewCounter != n) co_return;  // a newer rendering is under way
        _update([&](PrinterSettingsState& s) {
            s.preview = bytes;
            s.previewFailed = !bytes.has_value();
        });
    } catch (...) {
        report("building the demo receipt failed");
        if (_previewCounter == n) {
            _update([](PrinterSettingsState& s) { s.previewFailed = true; });
            _emitFailure(msgKey("PRINT_PREVIEW_FAILED"));
        }
    }
}

QCoro::Task<> PrinterSettingsCubit::printDemoReceipt() {
    if (state().isPrinting || isClosed()) co_return;
    _update([](PrinterSettingsState& s) { s.isPrinting = true; });
    try {
        auto printing = _repository.printDemoReceipt();
        const bool printed = co_await printing;
        if (!printed) _emitFailure(msgKey("PRINT_FAILED"));
    } catch (...) {
        report("the test print failed");
        _emitFailure(msgKey("PRINT_FAILED"));
    }
    _update([](PrinterSettingsState& s) { s.isPrinting = false; });
}

QCoro::Task<> ReceiptPrintModeCubit::load() {
    if (isClosed()) co_return;
    {
        ReceiptPrintModeState next = state();
        next.isLoading = true;
        next.failureKey.clear();
        emit(next);
    }
    try {
        auto reading = _repository.getPreferences();
        const PrintingPreferencesEntity preferences = co_await reading;
        if (isClosed()) co_return;
        ReceiptPrintModeState next = state();
        next.mode = int(preferences.receiptPrintMode);
        next.isLoading = false;
        emit(next);
    } catch (...) {
        Log::e(QStringLiteral("ReceiptPrintModeCubit: loading the mode failed"), std::current_exception());
        if (isClosed()) co_return;
        ReceiptPrintModeState next = state();
        next.failureKey = QString::fromLatin1(msgKey("PRINT_SETTINGS_LOAD_FAILED"));
        emit(next);
    }
}

QCoro::Task<> ReceiptPrintModeCubit::select(ReceiptPrintMode mode) {
    if (isClosed() || state().isLoading || state().isSaving || state().mode == int(mode)) co_return;
    {
        ReceiptPrintModeState next = state();
        next.isSaving = true;
        next.failureKey.clear();
        emit(next);
    }
    try {
        auto saving = _repository.saveReceiptPrintMode(mode);
        co_await saving;
        if (isClosed()) co_return;
        ReceiptPrintModeState next = state();
        next.mode = int(mode);
        next.isSaving = false;
        emit(next);
    } catch (...) {
        Log::e(QStringLiteral("ReceiptPrintModeCubit: saving the mode failed"), std::current_exception());
        if (isClosed()) co_return;
        ReceiptPrintModeState next = state();
        next.isSaving = false;
        next.failureKey = QString::fromLatin1(msgKey("PRINT_SETTINGS_SAVE_FAILED"));
        emit(next);
    }
}

}  // namespace marvo
