#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/cancellation.h"

namespace marvo {

// The self-update framework as the program uses it: a feed, the installed release, packages that
// it downloads and a helper that swaps the installation once the program has exited. Another
// framework can take the place of the feed adapter behind this interface.
class UpdateFramework {
public:
    struct Release {
        QString version;
        QString notes;
        quint64 size = 0;
    };
    struct UpdateInfo {
        Release target;
        std::optional<Release> base;
        std::vector<Release> deltas;
    };

    virtual ~UpdateFramework() = default;
    // Works against `feed` and `channel` from now on.
    virtual void initialise(QUrl feed, QString channel, bool option) = 0;
    virtual QCoro::Task<QString> currentVersion() = 0;
    // The release to install for `targetVersion`, or none.
    virtual QCoro::Task<std::optional<UpdateInfo>> latestUpdateInfo(bool allowDowngrade, QString targetVersion,
                                                                    std::optional<QString> unset) = 0;
    // Downloads the release that the last latestUpdateInfo found, reporting integer percentages
    // that reach 100 once the package is complete, checked and staged.
    virtual QCoro::Task<> checkAndDownload(bool allowDowngrade, std::optional<QString> unset,
                                           std::function<void(int)> onProgress, CancellationToken cancel) = 0;
    // The helper applies the staged release once the program has exited and starts it.
    virtual QCoro::Task<> waitExitThenUpdate(bool allowDowngrade) = 0;
    // Applies a release that an earlier run staged, when its version is `targetVersion`.
    virtual QCoro::Task<bool> applyCompletedOnStartup(std::optional<QString> targetVersion) = 0;
};

}  // namespace marvo
