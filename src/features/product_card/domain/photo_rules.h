#pragma once

#include <QImage>
#include <QString>

namespace marvo::product_card {

// A card's photo is a JPEG or PNG file the back office can take: at most `maxPhotoBytes` on disk
// and `maxPhotoSide` pixels on either side, its content of the kind its name says.
inline constexpr qint64 maxPhotoBytes = 10LL * 1024 * 1024;
inline constexpr int maxPhotoSide = 8000;
// The width a thumbnail is decoded at, whatever the file's own size.
inline constexpr int photoThumbnailWidth = 220;

enum class PhotoFileCheck { accepted, unreadable, notAnImage, tooLarge };

// Reads only the file's size and the image header: nothing is decoded.
[[nodiscard]] PhotoFileCheck checkPhotoFile(const QString& path);

// The photo scaled down to `width` pixels (never up), decoded at that size; a null image for a
// file that is missing, of another kind, or over the limits.
[[nodiscard]] QImage readPhotoThumbnail(const QString& path, int width = photoThumbnailWidth);

// The part of a path after its last "/".
[[nodiscard]] QString photoFileName(const QString& path);

}  // namespace marvo::product_card
