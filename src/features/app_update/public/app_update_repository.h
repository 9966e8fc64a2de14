#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo::app_update {

// An offered version of the legacy distribution's version file.
struct NewVersion {
    std::optional<QString> newVersion;
    bool force = false;
    std::optional<QString> url;
    bool operator==(const NewVersion&) const = default;
};

class AppUpdateRepository {
public:
    virtual ~AppUpdateRepository() = default;
    // The offer for `installedVersion`, or none when the file offers nothing.
    virtual QCoro::Task<std::optional<NewVersion>> checkNewVersion(QString installedVersion) = 0;
};

}  // namespace marvo::app_update
