#include "features/price_tags/data/template_image_fetcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

#include "core/services/logging/log.h"

namespace marvo {

bool TemplateImageFetcher::isWebAddress(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString TemplateImageFetcher::fileFor(const QString& url) const {
    return QDir(_folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

QCoro::Task<QByteArray> TemplateImageFetcher::fetch(QString url) {
    try {
        if (!isWebAddress(url)) throw std::invalid_argument("not an http(s) address");
        const QString path = fileFor(url);
        QFile cached(path);
        if (cached.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = cached.readAll();
            if (!QImage::fromData(bytes).isNull()) co_return bytes;
        }
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(int(_timeout.count()));
        // A redirect must not lead to another scheme either.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(_network.get(request));
        auto finished = qCoro(reply.get()).waitForFinished();
        co_await finished;
        if (reply->error() != QNetworkReply::NoError) throw std::runtime_error(reply->errorString().toStdString());
        const QByteArray bytes = reply->readAll();
        if (QImage::fromData(bytes).isNull()) throw std::runtime_error("not an image");
        QDir().mkpath(_folder);
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.commit();
        }
        co_return bytes;
    } catch (const std::exception& error) {
        Log::e(QStringLiteral("[PriceTag] template image load failed url=") + url, error);
        throw PriceTagImageUnavailableException(url);
    }
}

}  // namespace marvo
