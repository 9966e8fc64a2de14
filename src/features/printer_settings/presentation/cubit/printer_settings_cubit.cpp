/*
 * Drives the state of the printer settings page and of the receipt print mode chooser over the
 * settings repository. The select and print calls share one path: return if the same kind of work
 * is running, raise a flag, run the work through attempt, turn a failure into a log entry and a
 * notice, and lower the flag. State takes a new choice only after the repository has saved it.
 * Choosing a printer loads its paper widths, which may select another width, which in turn renders
 * the preview again.
 */
#include "features/printer_settings/presentation/cubit/printer_settings_cubit.h"

#include <algorithm>
#include <exception>

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/printer/system_print_service.h"
#include "features/printer_settings/public/printer_settings_repository.h"

namespace marvo {

namespace {

// Keeps the order of arrival and skips duplicates: adding 58 and then 80 to {80} gives {80, 58}.
void appendWidth(std::vector<int>& widths, int width) {
    if (std::find(widths.begin(), widths.end(), width) == widths.end()) widths.push_back(width);
}

}  // namespace

namespace {

// What the cashier is told of a test print that failed: the paper the printer lacks, or the plain
// failure.
const char* printFailureKey(const std::exception_ptr& failure) {
    // The type behind an exception_ptr can only be examined by rethrowing it. Other exceptions are
    // swallowed here and get the general message.
    try {
        std::rethrow_exception(failure);
    } catch (const PaperSizeUnavailable&) {
        return msgKey("PRINT_FAILED_PAPER_SIZE");
    } catch (...) {
    }
    return msgKey("PRINT_FAILED");
}

}  // namespace

// Leaves the state alone; callers lower their own busy flags afterwards.
void PrinterSettingsCubit::_fail(const std::exception_ptr& failure, const char* what, const char* key) {
    Log::e(QStringLiteral("PrinterSettingsCubit: ") + QLatin1String(what), failure);
    effect(PrinterSettingsNotice{QString::fromLatin1(key)});
}

QCoro::Task<> PrinterSettingsCubit::init() {
    const Emit emit = emitter();
    auto reading = emit.guard(attempt(_repository.getPreferences()));
    const Attempt<PrintingPreferencesEntity> preferences = co_await std::move(reading);
    // A failure here does not end the start-up: the printers and the preview are still loaded,
    // with the width the state already has.
    if (preferences.failure) {
        _fail(preferences.failure, "loading the preferences failed", msgKey("PRINT_PRINTER_LOAD_FAILED"));
    } else {
        // Must come before _buildPreview, which renders the width found in the state.
        _update([&](PrinterSettingsState& s) {
            s.paperSizeMm = preferences.value->paperSizeMm;
            appendWidth(s.paperSizesMm, preferences.value->paperSizeMm);
        });
    }
    // Printers and the preview side by side.
    auto printers = loadPrinters();
    // QCoro tasks start when called, so both are under way before the first co_await. If loading
    // the printers changes the width, that starts a newer preview and this one is dropped by its
    // number.
    auto preview = _buildPreview();
    co_await printers;
    co_await preview;
}

QCoro::Task<> PrinterSettingsCubit::loadPrinters() {
    const Emit emit = emitter();
    _update([](PrinterSettingsState& s) { s.isLoading = true; });
    // attempt turns an exception into a value, so the line that lowers isLoading is reached after
    // a failure too.
    auto loading = emit.guard(attempt(_loadDevices(emit)));
    const Attempt<void> loaded = co_await std::move(loading);
    if (loaded.failure) _fail(loaded.failure, "loading the printers failed", msgKey("PRINT_PRINTER_LOAD_FAILED"));
    _update([](PrinterSettingsState& s) { s.isLoading = false; });
}

QCoro::Task<> PrinterSettingsCubit::_loadDevices(Emit emit) {
    auto listing = emit.guard(_repository.getDevices());
    const PrinterDevicesEntity devices = co_await std::move(listing);
    // Published before the widths are asked for, so the printers are shown even if that question
    // fails or takes long.
    _update([&](PrinterSettingsState& s) {
        s.printers = devices.printers;
        s.receiptPrinterUrl = devices.receiptPrinterUrl;
        s.priceTagPrinterUrl = devices.priceTagPrinterUrl;
    });
    if (devices.receiptPrinterUrl) {
        auto widths = _loadPaperSizes(*devices.receiptPrinterUrl, emit);
        co_await std::move(widths);
    }
}

QCoro::Task<> PrinterSettingsCubit::_loadPaperSizes(QString url, Emit emit) {
    auto asking = emit.guard(_repository.getReceiptPaperWidthsMm(url));
    const std::vector<int> widths = co_await std::move(asking);
    // loadPrinters does not look at isSaving, so a selection can change the printer while this
    // answer is pending. The widths of the former printer must not be added then.
    if (state().receiptPrinterUrl != url) co_return;  // another printer is chosen now
    _update([&](PrinterSettingsState& s) {
        for (int width : widths) appendWidth(s.paperSizesMm, width);
    });
    // Read again from the repository because the state holds only the number, not whether it was
    // saved.
    auto reading = emit.guard(_repository.getPreferences());
    const PrintingPreferencesEntity preferences = co_await std::move(reading);
    // A printer that cannot take the shown width gets its own first width, unless a width was saved.
    if (!preferences.hasExplicitPaperSize && !widths.empty() &&
        std::find(widths.begin(), widths.end(), state().paperSizeMm) == widths.end()) {
        // With 80 shown, nothing saved and a printer that reports {58}, this selects 58. The
        // choice is also stored, so it counts as explicit from then on and a later printer does
        // not change it. selectPaperSize reports its own failures, and does nothing if a width is
        // already being saved.
        auto choosing = selectPaperSize(widths.front());
        co_await std::move(choosing);
    }
}

QCoro::Task<> PrinterSettingsCubit::selectPaperSize(int paperSizeMm) {
    // A call during a running save is dropped, not queued. The flag is raised before the first
    // suspension, so a second call is sure to see it.
    if (state().isSizeSaving || isClosed()) co_return;
    const Emit emit = emitter();
    _update([](PrinterSettingsState& s) { s.isSizeSaving = true; });
    // The work includes the new preview, so isSizeSaving stays set until that rendering has ended.
    auto saving = emit.guard(attempt(_savePaperSize(paperSizeMm, emit)));
    const Attempt<void> saved = co_await std::move(saving);
    if (saved.failure) _fail(saved.failure, "saving the paper size failed", msgKey("PRINT_SETTINGS_SAVE_FAILED"));
    _update([](PrinterSettingsState& s) { s.isSizeSaving = false; });
}

QCoro::Task<> PrinterSettingsCubit::_savePaperSize(int paperSizeMm, Emit emit) {
    auto saving = emit.guard(_repository.savePaperSize(paperSizeMm));
    co_await std::move(saving);
    // Reached only when the save succeeded; after a failure the page keeps the former width.
    _update([&](PrinterSettingsState& s) {
        s.paperSizeMm = paperSizeMm;
        appendWidth(s.paperSizesMm, paperSizeMm);
    });
    // Comes after the update because the rendering takes its width from the state. _buildPreview
    // handles a failed rendering itself, so that is not reported as a failed save.
    auto preview = _buildPreview();
    co_await std::move(preview);
}

QCoro::Task<> PrinterSettingsCubit::selectReceiptPrinter(QString url) {
    // isSaving is shared with selectPriceTagPrinter, so only one of the two printers can be
    // changed at a time.
    if (state().isSaving || isClosed()) co_return;
    const Emit emit = emitter();
    _update([](PrinterSettingsState& s) { s.isSaving = true; });
    auto saving = emit.guard(attempt(_saveReceiptPrinter(url, emit)));
    const Attempt<void> saved = co_await std::move(saving);
    if (saved.failure) _fail(saved.failure, "saving the receipt printer failed", msgKey("PRINT_SETTINGS_SAVE_FAILED"));
    _update([](PrinterSettingsState& s) { s.isSaving = false; });
}

QCoro::Task<> PrinterSettingsCubit::_saveReceiptPrinter(QString url, Emit emit) {
    auto saving = emit.guard(_repository.saveReceiptPrinter(url));
    co_await std::move(saving);
    // The url must be in the state before _loadPaperSizes runs, since that compares the two and
    // discards the widths when they differ.
    _update([&](PrinterSettingsState& s) { s.receiptPrinterUrl = url; });
    auto widths = _loadPaperSizes(url, emit);
    co_await std::move(widths);
}

QCoro::Task<> PrinterSettingsCubit::selectPriceTagPrinter(QString url) {
    if (state().isSaving || isClosed()) co_return;
    const Emit emit = emitter();
    _update([](PrinterSettingsState& s) { s.isSaving = true; });
    // No paper widths are loaded here; they belong to the receipt printer alone.
    auto saving = emit.guard(attempt(_repository.savePriceTagPrinter(url)));
    const Attempt<void> saved = co_await std::move(saving);
    if (saved.failure) _fail(saved.failure, "saving the price tag printer failed", msgKey("PRINT_SETTINGS_SAVE_FAILED"));
    else _update([&](PrinterSettingsState& s) { s.priceTagPrinterUrl = url; });
    _update([](PrinterSettingsState& s) { s.isSaving = false; });
}

QCoro::Task<> PrinterSettingsCubit::_buildPreview() {
    const Emit emit = emitter();
    // Numbers the renderings so that only the latest may set the state. If rendering 1 ends after
    // rendering 2 has started, it finds the counter at 2 and leaves without touching the preview.
    const int n = ++_previewCounter;
    // Clears the former image at once, so it is not shown beside a width it was not rendered for.
    _update([](PrinterSettingsState& s) {
        s.preview.reset();
        s.previewFailed = false;
    });
    auto building = emit.guard(attempt(_repository.buildDemoReceipt(state().paperSizeMm)));
    const Attempt<std::optional<QByteArray>> built = co_await std::move(building);
    // Logged before the number is compared, so the failure of an outdated rendering is still
    // recorded although the user is not told.
    if (built.failure) Log::e(QStringLiteral("PrinterSettingsCubit: building the demo receipt failed"), built.failure);
    if (_previewCounter != n) co_return;  // a newer rendering is under way
    if (built.failure) {
        _update([](PrinterSettingsState& s) { s.previewFailed = true; });
        effect(PrinterSettingsNotice{QString::fromLatin1(msgKey("PRINT_PREVIEW_FAILED"))});
        co_return;
    }
    _update([&](PrinterSettingsState& s) {
        s.preview = *built.value;
        // A rendering that ends without an exception but yields no bytes also counts as failed,
        // only without a notice.
        s.previewFailed = !built.value->has_value();
    });
}

QCoro::Task<> PrinterSettingsCubit::printDemoReceipt() {
    if (state().isPrinting || isClosed()) co_return;
    const Emit emit = emitter();
    _update([](PrinterSettingsState& s) { s.isPrinting = true; });
    // Neither width nor printer is passed; the repository decides what to print with.
    auto printing = emit.guard(attempt(_repository.printDemoReceipt()));
    const Attempt<bool> printed = co_await std::move(printing);
    // Two outcomes count as failure: an exception, which may name the missing paper size, and a
    // plain false, which gets the general message.
    if (printed.failure) _fail(printed.failure, "the test print failed", printFailureKey(printed.failure));
    else if (!*printed.value) effect(PrinterSettingsNotice{QString::fromLatin1(msgKey("PRINT_FAILED"))});
    _update([](PrinterSettingsState& s) { s.isPrinting = false; });
}

QCoro::Task<> ReceiptPrintModeCubit::load() {
    if (isClosed()) co_return;
    const Emit emit = emitter();
    {
        ReceiptPrintModeState next = state();
        next.isLoading = true;
        next.loadFailed = false;
        emit(next);
    }
    auto reading = emit.guard(attempt(_repository.getPreferences()));
    const Attempt<PrintingPreferencesEntity> preferences = co_await std::move(reading);
    // Copied afresh after the wait, since the state may have changed while the coroutine was
    // suspended.
    ReceiptPrintModeState next = state();
    if (preferences.failure) {
        Log::e(QStringLiteral("ReceiptPrintModeCubit: loading the mode failed"), preferences.failure);
        // isLoading stays set on this path, so select does nothing until a later load succeeds.
        next.loadFailed = true;
        emit(next);
        emit.effect(PrinterSettingsNotice{QString::fromLatin1(msgKey("PRINT_SETTINGS_LOAD_FAILED"))});
        co_return;
    }
    next.mode = int(preferences.value->receiptPrintMode);
    next.isLoading = false;
    emit(next);
}

QCoro::Task<> ReceiptPrintModeCubit::select(ReceiptPrintMode mode) {
    // Choosing the mode already shown is ignored, so it causes no write.
    if (isClosed() || state().isLoading || state().isSaving || state().mode == int(mode)) co_return;
    const Emit emit = emitter();
    {
        ReceiptPrintModeState next = state();
        next.isSaving = true;
        emit(next);
    }
    auto saving = emit.guard(attempt(_repository.saveReceiptPrintMode(mode)));
    const Attempt<void> saved = co_await std::move(saving);
    ReceiptPrintModeState next = state();
    next.isSaving = false;
    if (saved.failure) {
        Log::e(QStringLiteral("ReceiptPrintModeCubit: saving the mode failed"), saved.failure);
        emit(next);
        emit.effect(PrinterSettingsNotice{QString::fromLatin1(msgKey("PRINT_SETTINGS_SAVE_FAILED"))});
        co_return;
    }
    // The mode changes only once the save is confirmed; on the failure path above, the chooser
    // keeps the former one.
    next.mode = int(mode);
    emit(next);
}

}  // namespace marvo
