#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/services/key_value_store/key_value_table.h"

namespace marvo {

class MarvoSqliteDatabase;
class Sql;

// The key-value table with an in-memory copy for synchronous reads. Writes and removals run one
// after another in call order (the database worker is FIFO); a failed one reaches only its caller.
class LocalStorageDao final : public KeyValueTable {
public:
    explicit LocalStorageDao(MarvoSqliteDatabase& db);

    // Loads the table into memory after every write queued before it; then the object is ready.
    QCoro::Task<> initialize();
    // Throws std::logic_error "LocalStorageDao must be initialized before use" before initialize.
    [[nodiscard]] std::optional<QString> read(const QString& key) const override;
    [[nodiscard]] QSet<QString> keys() const override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    // The stored value of one key (nothing when absent), now and after every change of it.
    [[nodiscard]] Stream<std::optional<QString>> watch(const QString& key) override;
    // Only before initialize, inside the caller's transaction (the legacy import).
    void replaceAll(Sql& sql, const QMap<QString, QString>& entries) const;

private:
    void checkReady() const;

    MarvoSqliteDatabase& _db;
    QHash<QString, QString> _cache;
    bool _ready = false;
    // Read on the worker when a queued write starts; set on the worker by initialize's load, so a
    // write queued after initialize finds the object ready in queue order.
    std::shared_ptr<std::atomic<bool>> _readyForWrites = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace marvo
