/*
 * Turns one run of the export service into states: inProgress, then success or failure. A call
 * during a run returns at once, and a std::exception is logged here instead of reaching the
 * caller.
 */
#include "core/debugging/diagnostic_export_cubit.h"

#include "core/services/logging/log.h"

namespace marvo {

QCoro::Task<> DiagnosticExportCubit::shareLogs(DiagnosticExportSources sources) {
    if (state().status == DiagnosticExportStatus::inProgress) co_return;
    auto emit = emitter();
    emit(DiagnosticExportState{DiagnosticExportStatus::inProgress});
    try {
        co_await _service.shareLogs(std::move(sources));
        emit(DiagnosticExportState{DiagnosticExportStatus::success});
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("DiagnosticExportCubit: export failed"), e);
        emit(DiagnosticExportState{DiagnosticExportStatus::failure});
    }
}

}  // namespace marvo
