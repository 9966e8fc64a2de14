#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/async/stream.h"
#include "core/services/key_value_store/key_value_table.h"

namespace marvo {

// Where every change is copied for the legacy object store (set by its binding; may be absent).
class KeyValueMirror {
public:
    virtual ~KeyValueMirror() = default;
    // Never fail towards the caller; they log their own failures.
    virtual QCoro::Task<> put(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The persistent store of small device and login settings (text keys to text values). Reads are
// synchronous from memory; writes run in call order. The value encoding is shared by every reader:
// booleans "true"/"false", integers in decimal, lists joined with "|||".
class KeyValueStore {
public:
    static constexpr const char* listSeparator = "|||";

    explicit KeyValueStore(KeyValueTable& table, KeyValueMirror* mirror = nullptr) : _table(table), _mirror(mirror) {}

    [[nodiscard]] std::optional<QString> get(const QString& key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;
    [[nodiscard]] QSet<QString> getKeys() const;

    // A failed write is logged ("KeyValueStore put error") and raised to the caller; the table and
    // the copy keep the previous value and the mirror is not written.
    QCoro::Task<> put(QString key, QString value);
    QCoro::Task<> setBool(QString key, bool value);
    QCoro::Task<> setInt(QString key, qint64 value);
    QCoro::Task<> setStringList(QString key, QStringList value);
    QCoro::Task<> remove(QString key);

    [[nodiscard]] Stream<std::optional<QString>> watch(const QString& key);

private:
    KeyValueTable& _table;
    KeyValueMirror* _mirror;
};

}  // namespace marvo
