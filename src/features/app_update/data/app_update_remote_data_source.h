#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/utils/ordered_json.h"
#include "features/app_update/public/app_update_repository.h"

namespace marvo {
class HttpClient;
}

namespace marvo::app_update {

// The environment-file key of the version file's address ("desktop_semantics.json" on a file host).
inline constexpr const char* versionFileUrlKey = "MARVO_VERSION_FILE_URL";

// The decoded version file.
struct VersionInfoModel {
    std::optional<QString> newVersion;
    std::optional<bool> force;
    std::optional<QString> url;
    nlohmann::ordered_json versions;  // the whole document
    bool operator==(const VersionInfoModel&) const = default;
};

class AppUpdateRemoteDataSource {
public:
    AppUpdateRemoteDataSource(HttpClient& client, QString fileUrl) : _client(client), _fileUrl(std::move(fileUrl)) {}
    // None when the file has no "latest"; a body that is not an object, or a value of the wrong
    // type, fails.
    QCoro::Task<std::optional<VersionInfoModel>> fetchVersionInfo();

private:
    HttpClient& _client;
    QString _fileUrl;
};

class AppUpdateRepositoryImpl final : public AppUpdateRepository {
public:
    explicit AppUpdateRepositoryImpl(AppUpdateRemoteDataSource& source) : _source(source) {}
    QCoro::Task<std::optional<NewVersion>> checkNewVersion(QString installedVersion) override;

private:
    AppUpdateRemoteDataSource& _source;
};

}  // namespace marvo::app_update
