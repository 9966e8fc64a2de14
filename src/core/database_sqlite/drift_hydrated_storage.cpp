#include "core/database_sqlite/drift_hydrated_storage.h"

#include "core/async/detached.h"
#include "core/database_sqlite/daos/device_settings_daos.h"

namespace marvo {

QCoro::Task<std::unique_ptr<DriftHydratedStorage>> DriftHydratedStorage::build(HydratedStateDao& dao) {
    auto rows = co_await dao.readAll();
    co_return std::make_unique<DriftHydratedStorage>(dao, std::move(rows));
}

std::optional<nlohmann::ordered_json> DriftHydratedStorage::read(const QString& key) {
    const auto it = _cache.constFind(key);
    if (it == _cache.constEnd()) return std::nullopt;
    try {
        return nlohmann::ordered_json::parse(it->toStdString());
    } catch (const nlohmann::json::parse_error&) {
        _cache.remove(key);
        startDetached(_dao.deleteByKey(key), QStringLiteral("DriftHydratedStorage: dropping an unreadable state"));
        return std::nullopt;
    }
}

QCoro::Task<> DriftHydratedStorage::write(QString key, nlohmann::ordered_json value) {
    return writeText(std::move(key), value.dump());
}

QCoro::Task<> DriftHydratedStorage::writeText(QString key, std::string text) {
    const QString stored = QString::fromStdString(text);
    _cache.insert(key, stored);
    return _dao.put(key, stored);
}

QCoro::Task<> DriftHydratedStorage::remove(QString key) {
    _cache.remove(key);
    return _dao.deleteByKey(key);
}

QCoro::Task<> DriftHydratedStorage::clear() {
    _cache.clear();
    return _dao.deleteAll();
}

}  // namespace marvo
