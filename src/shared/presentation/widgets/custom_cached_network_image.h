#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/presentation/task_scope.h"

class QNetworkAccessManager;

namespace marvo {

// Product pictures by address: kept on disk under the application's data folder, so an address
// is downloaded once and read from the disk afterwards (across restarts too).
class ImageCache {
public:
    // The folder the pictures are kept in.
    [[nodiscard]] static QString folder();
    // The picture at `url`; none when the address is not a web address, cannot be fetched or is
    // not a picture. A picture read from the disk does not touch the network. It is decoded (and,
    // when `fit` is given, brought down to fit it) on a worker thread, so that a photo of many
    // megapixels never holds the window's thread.
    [[nodiscard]] static QCoro::Task<std::optional<QImage>> load(QString url, QSize fit = {});
    // The picture in `file` (or `bytes`) decoded on a worker thread, brought down to just cover
    // `fit` when given and larger; a null image when it is not a picture.
    [[nodiscard]] static QCoro::Task<QImage> decode(QString file, QSize fit = {});
    [[nodiscard]] static QCoro::Task<QImage> decodeBytes(QByteArray bytes, QSize fit = {});
    [[nodiscard]] static QString fileFor(const QString& url);
    // The network access the cache uses; tests point it at a local server.
    static QNetworkAccessManager& network();
};

// A product picture in a box: a local file or a web address through the image cache; the
// placeholder picture when there is none or it cannot be read.
class CustomCachedNetworkImage : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString path;
        int height = 40;
        int width = 40;
        int iconSize = 24;
        std::function<void()> onTap;
        // Whether an absolute path is read from this computer's disk: only for a picture this
        // device chose itself. An address from the back office is fetched from the web or not at
        // all, so that its text can never make the till open a file of its own.
        bool localFile = false;
    };
    enum class Shown { loading, image, placeholder };

    explicit CustomCachedNetworkImage(Params params, QWidget* parent = nullptr);
    [[nodiscard]] Shown shown() const { return _shown; }
    [[nodiscard]] const QImage& image() const { return _image; }

Q_SIGNALS:
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> fetch(QString url);
    QCoro::Task<> readLocal(QString file);
    void settle(std::optional<QImage> image);

    Params _p;
    Shown _shown = Shown::loading;
    QImage _image;
    TaskScope _tasks;  // the fetch ends with the image
};

}  // namespace marvo
