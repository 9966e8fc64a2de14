#include "features/main_window/data/unsent_work_with_open_sales.h"

#include <QSet>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/logging/log.h"

namespace marvo {

QCoro::Task<UnsentWorkSummary> UnsentWorkWithOpenSales::exitSummary() {
    UnsentWorkSummary summary;
    if (_unsent) {
        auto counting = _unsent->exitSummary();
        summary = co_await std::move(counting);
    }
    const QStringList cheques = _openCheques ? _openCheques() : QStringList();
    summary.openCheques = static_cast<int>(cheques.size());
    const QSet<QString> onCheques(cheques.begin(), cheques.end());
    try {
        const QString company = _storage.companyId();
        auto readingDrafts = _orders.draftPostponeRows(company, QString(), true, {}, QString(), std::nullopt);
        const auto drafts = co_await std::move(readingDrafts);
        // A parked sale stays "active" until it is continued; one paid meanwhile is no longer at risk.
        auto readingParked =
            _orders.draftPostponeRows(company, QString(), false, {QStringLiteral("active")}, QString(), std::nullopt);
        const auto parked = co_await std::move(readingParked);
        QSet<QString> counted;
        for (const auto& row : drafts)
            if (!onCheques.contains(row.id)) counted.insert(row.id);
        for (const auto& row : parked)
            if (!row.isPaid.value_or(false) && !onCheques.contains(row.id)) counted.insert(row.id);
        summary.drafts = static_cast<int>(counted.size());
    } catch (...) {
        // The warning then names what it could count; the logout asks all the same when it does.
        Log::e(QStringLiteral("MainPage: the drafts and postponed sales could not be counted"), std::current_exception());
    }
    co_return summary;
}

}  // namespace marvo
