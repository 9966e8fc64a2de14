#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/async/completer.h"

namespace marvo {

// Turns the receipt template's logo file into image bytes small enough to embed (at most 1200
// pixels on the long side), off the event loop, once per file content. The cache is keyed by
// the path and a hash of the file's content: a logo replaced by another of the same size is
// prepared again.
class ReceiptLogoLoader {
public:
    static constexpr int maxSide = 1200;

    // The image bytes, or none when there is no path, no file, or no decodable image.
    QCoro::Task<std::optional<QByteArray>> load(std::optional<QString> path);

    // How many times an image was decoded and prepared; a cached or shared load adds none.
    [[nodiscard]] int preparations() const { return _preparations; }

private:
    struct CachedLogo {
        QByteArray contentHash;
        QByteArray bytes;
    };
    QCoro::Task<std::optional<QByteArray>> _load(QString path);

    QHash<QString, CachedLogo> _cache;
    QHash<QString, Completer<std::optional<QByteArray>>> _inFlight;
    int _preparations = 0;
};

// The logo bytes for the receipt: the file unchanged when its long side is at most `maxSide`,
// else shrunk to it (area average) and encoded as PNG; none when the bytes are no image.
[[nodiscard]] std::optional<QByteArray> prepareReceiptLogo(const QByteArray& file, int maxSide);

}  // namespace marvo
