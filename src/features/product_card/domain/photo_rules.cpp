#include "features/product_card/domain/photo_rules.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>

namespace marvo::product_card {

namespace {

// The decoder's kind that the file's name promises: "jpeg" or "png", empty for any other name.
QByteArray promisedFormat(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QByteArrayLiteral("jpeg");
    if (ext == QLatin1String("png")) return QByteArrayLiteral("png");
    return {};
}

std::uint32_t bigEndian32(const QByteArray& bytes, qsizetype at) {
    const auto b = [&](qsizetype i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Whether the PNG's chunks run from its signature to its closing chunk, each with all its bytes:
// a file cut anywhere loses the closing chunk at least. (The decoder does not notice a file cut in
// that chunk, nor, as it tolerates such files, one without it.)
bool wholePng(const QByteArray& bytes) {
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    if (!bytes.startsWith(signature)) return false;
    qsizetype at = signature.size();
    bool first = true;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = bigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (length > 0x7fffffffu || qint64(length) > bytes.size() - at - 12) return false;
        if (first && type != "IHDR") return false;
        first = false;
        if (type == "IEND") return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

// Whether the JPEG's segments and the coded data of its scans run from its start to its end
// marker: a file cut anywhere loses that marker. (The decoder fills in a cut picture with grey and
// takes it.) Bytes after the end marker are let be, as cameras leave some.
bool wholeJpeg(const QByteArray& bytes) {
    const auto byteAt = [&](qsizetype i) { return std::uint8_t(bytes[i]); };
    const qsizetype size = bytes.size();
    if (size < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return false;
    qsizetype at = 2;
    bool scanned = false;
    while (at < size) {
        if (byteAt(at) != 0xFF) return false;
        while (at < size && byteAt(at) == 0xFF) ++at;  // fill bytes before a marker
        if (at >= size) return false;
        const std::uint8_t marker = byteAt(at++);
        if (marker == 0xD9) return scanned;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
        if (marker == 0xD8 || marker == 0x00 || size - at < 2) return false;
        const qsizetype length = qsizetype(byteAt(at)) << 8 | byteAt(at + 1);
        if (length < 2 || length > size - at) return false;
        at += length;
        if (marker != 0xDA) continue;
        // The scan's coded data, up to the next marker: in it a 0xFF is followed by 0x00 (the
        // byte itself) or by a restart marker.
        scanned = true;
        for (;;) {
            if (at >= size) return false;
            if (byteAt(at) != 0xFF) {
                ++at;
                continue;
            }
            if (at + 1 >= size) return false;
            const std::uint8_t next = byteAt(at + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
            } else if (next == 0xFF) {
                ++at;
            } else {
                break;
            }
        }
    }
    return false;
}

// A file read whole, whose header and layout passed; its decoder set up over its bytes.
struct ReadPhoto {
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
    QSize size;
};

// The file's bytes when it is a whole picture of its promised kind within the limits (without
// decoding it); the refusal otherwise.
PhotoFileCheck openPhoto(const QString& path, ReadPhoto& out) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return PhotoFileCheck::unreadable;
    const QByteArray promised = promisedFormat(path);
    if (promised.isEmpty()) return PhotoFileCheck::notAnImage;
    if (info.size() > maxPhotoBytes) return PhotoFileCheck::tooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return PhotoFileCheck::unreadable;
    out.bytes = file.read(maxPhotoBytes + 1);
    if (out.bytes.size() > maxPhotoBytes) return PhotoFileCheck::tooLarge;  // grown since
    out.buffer.setBuffer(&out.bytes);
    out.buffer.open(QIODevice::ReadOnly);
    out.reader.setDevice(&out.buffer);
    out.reader.setDecideFormatFromContent(true);
    if (!out.reader.canRead() || out.reader.format() != promised) return PhotoFileCheck::notAnImage;
    out.size = out.reader.size();
    if (!out.size.isValid() || out.size.isEmpty()) return PhotoFileCheck::notAnImage;
    if (out.size.width() > maxPhotoSide || out.size.height() > maxPhotoSide) return PhotoFileCheck::tooLarge;
    const bool whole = promised == "png" ? wholePng(out.bytes) : wholeJpeg(out.bytes);
    if (!whole) return PhotoFileCheck::notAnImage;
    return PhotoFileCheck::accepted;
}

}  // namespace

PhotoFileCheck checkPhotoFile(const QString& path) {
    ReadPhoto photo;
    const PhotoFileCheck opened = openPhoto(path, photo);
    if (opened != PhotoFileCheck::accepted) return opened;
    // Decoded at an eighth of its size: every part of its data is decoded all the same (a PNG row
    // by row, a JPEG at a fraction of the time), without holding the whole picture (a quarter of a
    // gigabyte at the largest size, over the decoder's own limit).
    photo.reader.setScaledSize(QSize(std::max(1, photo.size.width() / 8), std::max(1, photo.size.height() / 8)));
    return photo.reader.read().isNull() ? PhotoFileCheck::notAnImage : PhotoFileCheck::accepted;
}

QCoro::Task<PhotoFileCheck> checkPhotoFileApart(QString path) {
    QFuture<PhotoFileCheck> checking = QtConcurrent::run([path] { return checkPhotoFile(path); });
    co_return co_await checking;
}

QImage readPhotoThumbnail(const QString& path, int width) {
    ReadPhoto photo;
    if (openPhoto(path, photo) != PhotoFileCheck::accepted) return {};
    photo.reader.setAutoTransform(true);
    if (photo.size.width() > width)
        photo.reader.setScaledSize(QSize(width, std::max(1, photo.size.height() * width / photo.size.width())));
    return photo.reader.read();
}

QString photoFileName(const QString& path) { return path.section(QLatin1Char('/'), -1); }

}  // namespace marvo::product_card
