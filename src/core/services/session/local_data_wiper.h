#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace marvo {

// What a wipe keeps of the account's local data: after an expired refresh token, everything that
// unsent outbound work still needs; after a confirmed logout, nothing.
enum class OutboundRetentionPolicy { keepUnresolved, discardEverything };

// Clears the account's local data after a session ended, store by store. Each step is guarded:
// a failure is logged as "LocalDataWiper: <step> failed" and the next step still runs, so a wipe
// never fails and the session always ends.
class LocalDataWiper {
public:
    using Operation = std::function<QCoro::Task<>(OutboundRetentionPolicy)>;
    struct Step {
        QString name;
        Operation run;
    };

    // The steps in the order they run (see makeSteps for the program's own four).
    explicit LocalDataWiper(std::vector<Step> steps) : _steps(std::move(steps)) {}
    virtual ~LocalDataWiper() = default;

    // The program's steps: the settings keys, the local database, the saved screen states, the
    // synchronisation cursors.
    static std::vector<Step> makeSteps(Operation settings, Operation database, Operation savedScreens,
                                       Operation syncCursors);

    // The names of the steps that failed (each logged); empty when everything was cleared.
    QCoro::Task<QStringList> wipe(OutboundRetentionPolicy policy);

private:
    std::vector<Step> _steps;
};

}  // namespace marvo
