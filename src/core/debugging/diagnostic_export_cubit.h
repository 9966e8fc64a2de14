/*
 * Carries the progress of an export as a single status that starts at idle and, after a run, keeps
 * its result until the next call sets inProgress. The cubit holds the service by reference, so the
 * service must outlive it.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include "core/debugging/diagnostic_export_service.h"
#include "core/presentation/cubit.h"

namespace marvo {

enum class DiagnosticExportStatus { idle, inProgress, success, failure };

struct DiagnosticExportState {
    DiagnosticExportStatus status = DiagnosticExportStatus::idle;
    bool operator==(const DiagnosticExportState&) const = default;
};

// Runs one diagnostic export at a time and publishes its status.
class DiagnosticExportCubit : public Cubit<DiagnosticExportState> {
public:
    explicit DiagnosticExportCubit(DiagnosticExportService& service)
        : Cubit(DiagnosticExportState{}), _service(service) {}

    QCoro::Task<> shareLogs(DiagnosticExportSources sources);

private:
    DiagnosticExportService& _service;
};

}  // namespace marvo
