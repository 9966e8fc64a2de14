/*
 * Turns a logo path into image bytes for a receipt. load() rejects a missing path or file and
 * joins a load already running for the same path; otherwise it starts _load(), which reads, hashes
 * and scales on a pool thread and then updates the cache. The cache, the in-flight map and the
 * counter have no lock and the worker never touches them, so load() must be called from one
 * thread. Failures are logged and come back as nullopt, not as exceptions.
 */
#include "features/printing/data/receipt_logo_loader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/services/logging/log.h"

namespace marvo {

namespace {

// What the worker hands back. With neither flag set and no bytes, the file was read but is not a
// decodable image.
struct Prepared {
    QByteArray contentHash;
    std::optional<QByteArray> bytes;
    bool reused = false;
    bool readFailed = false;
};

Prepared prepareOnWorker(const QString& path, const QByteArray& cachedHash) {
    Prepared result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.readFailed = true;
        return result;
    }
    const QByteArray content = file.readAll();
    result.contentHash = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    // An empty cached hash means this path has no cache entry. The file is read and hashed on
    // every load; a match saves only the decoding and scaling.
    if (!cachedHash.isEmpty() && cachedHash == result.contentHash) {
        result.reused = true;
        return result;
    }
    result.bytes = prepareReceiptLogo(content, ReceiptLogoLoader::maxSide);
    return result;
}

}  // namespace

std::optional<QByteArray> prepareReceiptLogo(const QByteArray& file, int maxSide) {
    const QImage image = QImage::fromData(file);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const int longSide = std::max(image.width(), image.height());
    // A small enough image keeps its original encoding; decoding it served only to check and
    // measure it.
    if (longSide <= maxSide) return file;
    // With maxSide 1200, 2400 x 600 becomes 1200 x 300. The floor of 1 keeps a very thin image
    // valid: 5000 x 1 would otherwise round 0.24 down to a height of 0.
    const auto scaled = [&](int side) { return std::max(1, int(std::lround(double(side) * maxSide / longSide))); };
    const QImage small = image.scaled(scaled(image.width()), scaled(image.height()), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return png;
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoLoader::load(std::optional<QString> path) {
    if (!path || path->isEmpty()) co_return std::nullopt;
    const QString file = *path;
    try {
        if (!QFileInfo::exists(file)) {
            Log::i(QStringLiteral("[ReceiptLogo] file missing ") + file);
            co_return std::nullopt;
        }
        if (_inFlight.contains(file)) {
            // Copied out of the map because the first caller removes the entry when its load ends,
            // while this one may still be waiting.
            const Completer<std::optional<QByteArray>> pending = _inFlight.value(file);
            auto waiting = pending.future();
            std::optional<QByteArray> shared = co_await waiting;
            co_return shared;
        }
        Completer<std::optional<QByteArray>> pending;
        _inFlight.insert(file, pending);
        std::optional<QByteArray> result;
        try {
            auto loading = _load(file);
            result = co_await loading;
        } catch (...) {
            // The entry goes before the waiters are told, so a later load starts afresh instead of
            // joining a finished one. Waiters get nullopt; only the first caller passes through
            // the outer handler, so the failure is logged once.
            _inFlight.remove(file);
            pending.complete(std::nullopt);
            throw;
        }
        _inFlight.remove(file);
        pending.complete(result);
        co_return result;
    } catch (...) {
        Log::w(QStringLiteral("[ReceiptLogo] skipped ") + file, std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoLoader::_load(QString path) {
    const QByteArray cachedHash = _cache.contains(path) ? _cache.value(path).contentHash : QByteArray();
    QFuture<Prepared> preparing = QtConcurrent::run(prepareOnWorker, path, cachedHash);
    const Prepared prepared = co_await preparing;
    if (prepared.readFailed) throw std::runtime_error("cannot read the logo file");
    if (prepared.reused) co_return _cache.value(path).bytes;
    ++_preparations;
    // Nothing is cached for an undecodable file, so the next load tries it again.
    if (!prepared.bytes) {
        Log::w(QStringLiteral("[ReceiptLogo] decode failed ") + path);
        co_return std::nullopt;
    }
    _cache.insert(path, CachedLogo{prepared.contentHash, *prepared.bytes});
    co_return prepared.bytes;
}

}  // namespace marvo
