/*
 * Puts typed values on top of a table of texts: the typed setters encode and go through put, the
 * typed getters decode what get returns. Changes reach the table first and the mirror, if there is
 * one, second.
 */
#include "core/services/key_value_store/key_value_store.h"

#include "core/services/logging/log.h"

namespace marvo {

std::optional<QString> KeyValueStore::get(const QString& key) const { return _table.read(key); }

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
    const auto v = get(key);
    // A missing key equals neither text and ends as no value, as does "1" or "TRUE".
    if (v == QLatin1String("true")) return true;
    if (v == QLatin1String("false")) return false;
    return std::nullopt;
}

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
    const auto v = get(key);
    if (!v) return std::nullopt;
    bool ok = false;
    const qint64 n = v->toLongLong(&ok);
    // Text that is no whole number, or one beyond 64 bits, reads as no value rather than 0.
    if (!ok) return std::nullopt;
    return n;
}

std::optional<QStringList> KeyValueStore::getStringList(const QString& key) const {
    const auto v = get(key);
    if (!v) return std::nullopt;
    // "a|||b" gives "a" and "b"; an item holding the separator itself would come back as several.
    return v->split(QLatin1String(listSeparator));
}

QSet<QString> KeyValueStore::getKeys() const { return _table.keys(); }

QCoro::Task<> KeyValueStore::put(QString key, QString value) {
    try {
        co_await _table.write(key, value);
    } catch (const std::exception& e) {
        // Reported as success before; a caller that saved a setting must learn that it was not.
        Log::e(QStringLiteral("KeyValueStore put error"), e);
        throw;
    }
    // Reached only after the table took the value, so the mirror never gets one the table refused.
    if (_mirror) co_await _mirror->put(key, value);
}

QCoro::Task<> KeyValueStore::setBool(QString key, bool value) {
    return put(std::move(key), value ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<> KeyValueStore::setInt(QString key, qint64 value) { return put(std::move(key), QString::number(value)); }

QCoro::Task<> KeyValueStore::setStringList(QString key, QStringList value) {
    return put(std::move(key), value.join(QLatin1String(listSeparator)));
}

QCoro::Task<> KeyValueStore::remove(QString key) {
    // A failure here goes to the caller unlogged and leaves the mirror untouched.
    co_await _table.remove(key);
    if (_mirror) co_await _mirror->remove(key);
}

Stream<std::optional<QString>> KeyValueStore::watch(const QString& key) { return _table.watch(key); }

}  // namespace marvo
