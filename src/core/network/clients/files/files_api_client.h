#pragma once

#include "core/network/rest_client.h"

namespace marvo {

struct UploadFileResponse {
    std::optional<QString> filename, fileUrl;
    bool operator==(const UploadFileResponse&) const = default;
};
template <>
struct Fields<UploadFileResponse> {
    static constexpr auto name = "UploadFileResponse";
    static constexpr auto fields =
        entries(field("filename", &UploadFileResponse::filename), field("file_url", &UploadFileResponse::fileUrl));
};

class FilesApiClient : public RestClient {
public:
    using RestClient::RestClient;
    // Uploads one file as the form part "file"; a file that cannot be read fails before sending.
    QCoro::Task<UploadFileResponse> uploadFile(QString path);
    // The media type of a product photo: image/ + extension (jpg as jpeg; jpeg without one).
    static QString mediaTypeFor(const QString& fileName);
};

}  // namespace marvo
