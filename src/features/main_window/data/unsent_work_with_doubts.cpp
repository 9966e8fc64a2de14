/*
 * Adds the count of repayments in doubt to the summary of the wrapped source, so that one awaited
 * call serves the logout warning.
 */
#include "features/main_window/data/unsent_work_with_doubts.h"

#include "core/database_sqlite/daos/request_in_doubt_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"

namespace marvo {

QCoro::Task<UnsentWorkSummary> UnsentWorkWithDoubts::exitSummary() {
    UnsentWorkSummary summary;
    // With no wrapped source the summary keeps its defaults.
    if (_unsent) {
        auto counting = _unsent->exitSummary();
        summary = co_await std::move(counting);
    }
    // Only this count is guarded: an exception from the wrapped source goes on to the caller.
    try {
        auto counting = _doubts.count(_storage.companyId(), {QLatin1String(RequestInDoubtKind::debtRepayment),
                                                             QLatin1String(RequestInDoubtKind::bulkRepayment)});
        summary.repaymentsInDoubt = co_await std::move(counting);
    } catch (...) {
        // They stay whatever the logout does; the warning only names them.
        Log::e(QStringLiteral("MainPage: the repayments in doubt could not be counted"), std::current_exception());
    }
    co_return summary;
}

}  // namespace marvo
