/*
 * Loads pictures by web address through a disk cache and draws them in a fixed-size box. The
 * widget picks a source from its path, runs the read or fetch as a task, and ends in settle(),
 * which stores the result and repaints. The cache tries its file first and goes to the network
 * only when that is missing or unreadable. Decoding and scaling run on worker threads, while the
 * network and file writing stay with the calling coroutine.
 */
#include "shared/presentation/widgets/custom_cached_network_image.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include "core/async/detached.h"
#include "core/services/app_paths.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "shared/presentation/widgets/scaling_box.h"

namespace marvo {

QString ImageCache::folder() { return AppPaths::appDataDir() + QStringLiteral("/image_cache"); }

QString ImageCache::fileFor(const QString& url) {
    // The address never becomes part of a path: its hash names the file.
    return folder() + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Created on first use and owned by the application object, which therefore has to exist before
// the first call.
QNetworkAccessManager& ImageCache::network() {
    static auto* manager = new QNetworkAccessManager(qApp);
    return *manager;
}

namespace {

// The picture brought down until it just covers `fit` (its shorter side at the box's), as the boxes
// draw it stretched or cropped to fill; one already as small is left as it is.
QImage fitted(QImage image, QSize fit) {
    // An image that is no larger than the box on either side is returned as it is, and so is any
    // image when `fit` is the default, invalid QSize. For a fit of 80 x 80, 4000 x 3000 becomes
    // about 106 x 80, while 4000 x 60 stays.
    if (image.isNull() || !fit.isValid() || image.width() <= fit.width() || image.height() <= fit.height()) return image;
    return image.scaled(fit, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

// Twice the box, for a screen of two pixels a point: the picture is drawn stretched to the box.
QSize thumbnailOf(int width, int height) { return QSize(width, height) * 2; }

}  // namespace

QCoro::Task<QImage> ImageCache::decode(QString file, QSize fit) {
    // The lambda holds its own copies, so the worker does not depend on the coroutine's frame.
    // QImage may be used off the GUI thread, unlike QPixmap.
    QFuture<QImage> decoding = QtConcurrent::run([file, fit] { return fitted(QImage(file), fit); });
    QImage image = co_await decoding;
    co_return image;
}

QCoro::Task<QImage> ImageCache::decodeBytes(QByteArray bytes, QSize fit) {
    QFuture<QImage> decoding = QtConcurrent::run([bytes, fit] {
        QImage image;
        if (!image.loadFromData(bytes)) return QImage();
        return fitted(std::move(image), fit);
    });
    QImage image = co_await decoding;
    co_return image;
}

// The parameters are taken by value because the coroutine goes on after the caller's arguments may
// be gone. Two loads of an uncached address at the same time each download it.
QCoro::Task<std::optional<QImage>> ImageCache::load(QString url, QSize fit) {
    const QUrl address(url);
    // Only web addresses are fetched; other schemes could read local or odd resources.
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        co_return std::nullopt;
    const QString file = fileFor(url);
    if (QFile::exists(file)) {
        QImage cached = co_await decode(file, fit);
        if (!cached.isNull()) co_return cached;
        QFile::remove(file);  // a damaged copy is fetched again
    }
    QNetworkRequest request(address);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network().get(request);
    auto finished = qCoro(reply).waitForFinished();
    co_await finished;
    // Deletion waits for the event loop, so the reply can still be read below. The error and the
    // bytes must be taken before the next co_await, which may return to that loop.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        Log::w(QStringLiteral("ImageCache: picture not loaded, ") + reply->errorString());
        co_return std::nullopt;
    }
    const QByteArray bytes = reply->readAll();
    // Decoded before anything is stored, so bytes that are not a picture do not get into the
    // cache.
    QImage image = co_await decodeBytes(bytes, fit);
    if (image.isNull()) co_return std::nullopt;
    QDir().mkpath(folder());
    // QSaveFile puts the file in place only on commit, so an interrupted write leaves no half
    // picture under the final name. The downloaded bytes are kept unscaled, so a later load can
    // ask for another `fit`. A failed save still returns the picture.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(bytes);
        if (!out.commit()) Log::w(QStringLiteral("ImageCache: picture not kept on disk"));
    }
    co_return image;
}

CustomCachedNetworkImage::CustomCachedNetworkImage(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)) {
    setFixedSize(_p.width, _p.height);
    if (!_p.path.isEmpty() && _p.onTap) setCursor(Qt::PointingHandCursor);
    // When settle() is called directly from here, settled() is emitted before a host can connect
    // to it; shown() gives the outcome in that case.
    if (isLocalImagePath(_p.path)) {
        if (_p.localFile) _tasks.start(readLocal(_p.path), QStringLiteral("CustomCachedNetworkImage: read"));
        else settle(std::nullopt);
    } else if (_p.path.isEmpty()) {
        settle(std::nullopt);
    } else {
        _tasks.start(fetch(_p.path), QStringLiteral("CustomCachedNetworkImage: fetch"));
    }
}

QCoro::Task<> CustomCachedNetworkImage::readLocal(QString file) {
    auto reading = _tasks.guard(ImageCache::decode(file, thumbnailOf(_p.width, _p.height)));
    QImage local = co_await std::move(reading);
    // A null image means the file could not be decoded; it is turned into "none" so that settle()
    // picks the placeholder.
    settle(local.isNull() ? std::nullopt : std::optional(std::move(local)));
}

QCoro::Task<> CustomCachedNetworkImage::fetch(QString url) {
    auto loading = _tasks.guard(ImageCache::load(url, thumbnailOf(_p.width, _p.height)));
    std::optional<QImage> image = co_await std::move(loading);
    settle(std::move(image));
}

void CustomCachedNetworkImage::settle(std::optional<QImage> image) {
    _shown = image ? Shown::image : Shown::placeholder;
    _image = image ? *image : QImage(QStringLiteral(":/images/placeholder.png"));
    update();
    Q_EMIT settled();
}

void CustomCachedNetworkImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_shown == Shown::loading) {
        const QPixmap icon = AppIcons::get(QStringLiteral("image"), AppColors::color(AppColors::disabledGrey), _p.iconSize);
        // The pixmap's size is in device pixels; dividing by its ratio gives the size it is drawn
        // at, which the centring needs.
        const QSizeF s = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), icon);
        return;
    }
    if (_shown == Shown::image) {
        p.drawImage(QRectF(rect()), _image);  // stretched to the box
        return;
    }
    // The placeholder covers the box: cropped to fill, centred.
    const QSizeF box = size();
    QSizeF src = _image.size();
    // The larger ratio makes the picture cover both sides. For a 200 x 100 source in a 40 x 40
    // box, scale is 0.4, crop is 100 x 100 and the part drawn starts at x = 50.
    const double scale = std::max(box.width() / src.width(), box.height() / src.height());
    const QSizeF crop(box.width() / scale, box.height() / scale);
    const QRectF from(QPointF((src.width() - crop.width()) / 2, (src.height() - crop.height()) / 2), crop);
    p.drawImage(QRectF(rect()), _image, from);
}

// The tap does not depend on what is shown, so it also works while loading and on the placeholder.
// A release outside the box does not count.
void CustomCachedNetworkImage::mouseReleaseEvent(QMouseEvent* event) {
    if (_p.path.isEmpty() || !_p.onTap) return;
    if (rect().contains(event->position().toPoint())) _p.onTap();
}

}  // namespace marvo
