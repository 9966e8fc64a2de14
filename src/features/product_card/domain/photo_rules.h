#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace marvo::product_card {

// A card's photo is a JPEG or PNG file the back office can take: at most `maxPhotoBytes` on disk
// and `maxPhotoSide` pixels on either side, its content of the kind its name says, and whole.
inline constexpr qint64 maxPhotoBytes = 10LL * 1024 * 1024;
inline constexpr int maxPhotoSide = 8000;
// The width a thumbnail is decoded at, whatever the file's own size.
inline constexpr int photoThumbnailWidth = 220;

enum class PhotoFileCheck { accepted, unreadable, notAnImage, tooLarge };

// The file's size, its header and the layout of its parts read, then the picture decoded: a file
// cut short (its last parts missing) or whose picture the decoder refuses is no picture. A large
// picture takes a second or more to decode: the window's thread calls checkPhotoFileApart().
[[nodiscard]] PhotoFileCheck checkPhotoFile(const QString& path);
// checkPhotoFile() on a thread of the shared pool; the caller's thread goes on meanwhile.
[[nodiscard]] QCoro::Task<PhotoFileCheck> checkPhotoFileApart(QString path);

// The photo scaled down to `width` pixels (never up), decoded at that size; a null image for a
// file that is missing, of another kind, cut short or over the limits. Blocking: a thread of the
// pool reads it.
[[nodiscard]] QImage readPhotoThumbnail(const QString& path, int width = photoThumbnailWidth);

// The part of a path after its last "/".
[[nodiscard]] QString photoFileName(const QString& path);

}  // namespace marvo::product_card
