#include "core/network/clients/files/files_api_client.h"

#include <QFile>
#include <QFileInfo>

namespace marvo {

QString FilesApiClient::mediaTypeFor(const QString& fileName) {
    QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext.isEmpty() || ext == QStringLiteral("jpg")) ext = QStringLiteral("jpeg");
    return QStringLiteral("image/") + ext;
}

QCoro::Task<UploadFileResponse> FilesApiClient::uploadFile(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("uploadFile: the file cannot be read");
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/v1/upload");
    const QString name = QFileInfo(path).fileName();
    request.multipart.push_back({QStringLiteral("file"), name, mediaTypeFor(name), file.readAll()});
    HttpResponse response = co_await sendRequest(std::move(request));
    UploadFileResponse out = co_await decode<UploadFileResponse>(std::move(response));
    co_return out;
}

}  // namespace marvo
