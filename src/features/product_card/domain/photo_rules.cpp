#include "features/product_card/domain/photo_rules.h"

#include <QFileInfo>
#include <QImageReader>

namespace marvo::product_card {

namespace {

// The decoder's kind that the file's name promises: "jpeg" or "png", empty for any other name.
QByteArray promisedFormat(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QByteArrayLiteral("jpeg");
    if (ext == QLatin1String("png")) return QByteArrayLiteral("png");
    return {};
}

}  // namespace

PhotoFileCheck checkPhotoFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return PhotoFileCheck::unreadable;
    const QByteArray promised = promisedFormat(path);
    if (promised.isEmpty()) return PhotoFileCheck::notAnImage;
    if (info.size() > maxPhotoBytes) return PhotoFileCheck::tooLarge;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || reader.format() != promised) return PhotoFileCheck::notAnImage;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return PhotoFileCheck::notAnImage;
    if (size.width() > maxPhotoSide || size.height() > maxPhotoSide) return PhotoFileCheck::tooLarge;
    return PhotoFileCheck::accepted;
}

QImage readPhotoThumbnail(const QString& path, int width) {
    if (checkPhotoFile(path) != PhotoFileCheck::accepted) return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.width() > width) reader.setScaledSize(QSize(width, std::max(1, size.height() * width / size.width())));
    return reader.read();
}

QString photoFileName(const QString& path) { return path.section(QLatin1Char('/'), -1); }

}  // namespace marvo::product_card
