/*
 * Requests the version file, reads it in the JSON worker and turns it into an optional update
 * notice. A file without a latest object gives an empty result that passes through both
 * coroutines. Values of the wrong type raise std::invalid_argument instead.
 */
#include "features/app_update/data/app_update_remote_data_source.h"

#include <stdexcept>

#include "core/network/http/http_client.h"
#include "core/network/json_worker.h"

namespace marvo::app_update {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and a null both give nullopt. Any other type throws, so a number under url_macos
// reports "url_macos must be a string".
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw std::invalid_argument(std::string(key) + " must be a string");
    return QString::fromStdString(found->get<std::string>());
}

std::optional<bool> optionalBool(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_boolean()) throw std::invalid_argument(std::string(key) + " must be a boolean");
    return found->get<bool>();
}

// The version file's document, read in the JSON worker.
std::optional<VersionInfoModel> versionInfoOf(const QByteArray& body) {
    const Json document = Json::parse(body.constData(), body.constData() + body.size());
    if (!document.is_object()) throw std::invalid_argument("The version file is not a JSON object");
    const auto latest = document.find("latest");
    // Only a missing key means no version; "latest": null goes on to the next check and throws.
    if (latest == document.end()) return std::nullopt;
    if (!latest->is_object()) throw std::invalid_argument("latest must be an object");
    return VersionInfoModel{optionalText(*latest, "mac_new_version"), optionalBool(*latest, "force_macos"),
                            optionalText(*latest, "url_macos"), document};
}

}  // namespace

QCoro::Task<std::optional<VersionInfoModel>> AppUpdateRemoteDataSource::fetchVersionInfo() {
    HttpRequest request;
    request.baseUrl = _fileUrl;
    auto sending = _client.send(std::move(request));
    HttpResponse response = co_await sending;
    // The lambda takes over the body, so the bytes live as long as the worker needs them.
    auto reading = JsonWorker::execute([body = std::move(response.body)] { return versionInfoOf(body); });
    std::optional<VersionInfoModel> model = co_await std::move(reading);
    co_return model;
}

QCoro::Task<std::optional<NewVersion>> AppUpdateRepositoryImpl::checkNewVersion(QString installedVersion) {
    auto fetching = _source.fetchVersionInfo();
    const std::optional<VersionInfoModel> info = co_await fetching;
    if (!info) co_return std::nullopt;
    bool force = info->force.value_or(false);
    const auto exact = info->versions.find(installedVersion.toStdString());
    // An entry can only raise the flag: with force_macos false, "1.4.2": true at the top level
    // forces installed version 1.4.2, while "1.4.2": false changes nothing.
    if (exact != info->versions.end() && exact->is_boolean() && exact->get<bool>()) force = true;
    co_return NewVersion{info->newVersion, force, info->url};
}

}  // namespace marvo::app_update
