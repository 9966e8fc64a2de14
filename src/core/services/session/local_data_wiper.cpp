/*
 * Runs a list of named clearing operations one after another, gives each the same retention
 * policy, and collects the names of those that failed.
 */
#include "core/services/session/local_data_wiper.h"

#include <exception>
#include <stdexcept>

#include "core/services/logging/log.h"

namespace marvo {

// All four parameters have the same type, so swapped arguments still compile and would run, and be
// reported, under the wrong name.
std::vector<LocalDataWiper::Step> LocalDataWiper::makeSteps(Operation settings, Operation database,
                                                            Operation savedScreens, Operation syncCursors) {
    return {
        {QStringLiteral("clearing the key-value storage"), std::move(settings)},
        {QStringLiteral("clearing the local database"), std::move(database)},
        {QStringLiteral("clearing the hydrated storage"), std::move(savedScreens)},
        {QStringLiteral("clearing the sync cursors"), std::move(syncCursors)},
    };
}

QCoro::Task<QStringList> LocalDataWiper::wipe(OutboundRetentionPolicy policy) {
    QStringList failed;
    for (const Step& step : _steps) {
        std::exception_ptr failure;
        try {
            // A step without an operation counts as failed, so a store that was not wired up is
            // reported rather than taken for cleared.
            if (!step.run) throw std::logic_error("no operation");
            co_await step.run(policy);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        Log::e(QStringLiteral("LocalDataWiper: ") + step.name + QStringLiteral(" failed"), failure);
        failed << step.name;
    }
    co_return failed;
}

}  // namespace marvo
