/*
 * Keeps the label scale's settings and the last upload's data as text in the secure store, one key
 * for each value. Host, port and password fall back to a default when nothing usable is stored,
 * while the count and the snapshot report absence to the caller.
 */
#include "features/scales/data/scales_local_source.h"

#include "core/services/secure_store/secure_store.h"
#include "packages/shtrih_api/shtrih_models.h"

namespace marvo {
namespace {
const QString kAddress = QStringLiteral("shtrih_address");
const QString kPort = QStringLiteral("shtrih_port");
const QString kPin = QStringLiteral("shtrih_pin");
const QString kCount = QStringLiteral("scales_count");
const QString kSnapshot = QStringLiteral("scales_snapshot");
}  // namespace

// An empty stored value counts as missing, so saving an empty host, port or password brings the
// default back on the next read. Key and fallback are taken by value so that they live in the
// coroutine while the store is awaited.
QCoro::Task<QString> ScalesLocalSource::readOr(QString key, QString fallback) {
    auto read = _store.read(key);
    const std::optional<QString> value = co_await read;
    co_return value && !value->isEmpty() ? *value : fallback;
}

QCoro::Task<QString> ScalesLocalSource::getHost() {
    auto read = readOr(kAddress, QString::fromLatin1(defaultHost));
    QString value = co_await read;
    co_return value;
}
QCoro::Task<QString> ScalesLocalSource::getPort() {
    auto read = readOr(kPort, QString::fromLatin1(defaultPort));
    QString value = co_await read;
    co_return value;
}
QCoro::Task<QString> ScalesLocalSource::getPin() {
    auto read = readOr(kPin, QString::fromLatin1(shtrih_api::shtrihFactoryPassword));
    QString value = co_await read;
    co_return value;
}
QCoro::Task<> ScalesLocalSource::saveHost(QString host) {
    auto written = _store.write(kAddress, host);
    co_await written;
}
QCoro::Task<> ScalesLocalSource::savePort(QString port) {
    auto written = _store.write(kPort, port);
    co_await written;
}
QCoro::Task<> ScalesLocalSource::savePin(QString pin) {
    auto written = _store.write(kPin, pin);
    co_await written;
}
// Missing text and text that isn't a whole number both give nothing: "12" gives 12, "abc" gives no
// count, and "0" is a real count of zero.
QCoro::Task<std::optional<int>> ScalesLocalSource::getCount() {
    auto read = _store.read(kCount);
    const std::optional<QString> value = co_await read;
    if (!value) co_return std::nullopt;
    bool ok = false;
    const int count = value->toInt(&ok);
    co_return ok ? std::optional<int>(count) : std::nullopt;
}
QCoro::Task<> ScalesLocalSource::saveCount(int count) {
    // Written as plain decimal text, the form getCount parses.
    auto written = _store.write(kCount, QString::number(count));
    co_await written;
}
// Doesn't go through readOr, so an empty snapshot comes back as an empty string and not as absent.
QCoro::Task<std::optional<QString>> ScalesLocalSource::getSnapshot() {
    auto read = _store.read(kSnapshot);
    std::optional<QString> value = co_await read;
    co_return value;
}
QCoro::Task<> ScalesLocalSource::saveSnapshot(QString snapshot) {
    auto written = _store.write(kSnapshot, snapshot);
    co_await written;
}

}  // namespace marvo
