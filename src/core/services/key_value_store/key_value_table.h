#pragma once

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/async/stream.h"

namespace marvo {

// Where the key-value store keeps its values: synchronous reads from memory, writes and removals
// in call order. The database's key-value table implements it (LocalStorageDao).
class KeyValueTable {
public:
    virtual ~KeyValueTable() = default;
    [[nodiscard]] virtual std::optional<QString> read(const QString& key) const = 0;
    [[nodiscard]] virtual QSet<QString> keys() const = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    // The stored value of one key (nothing when absent), now and after every change of it.
    [[nodiscard]] virtual Stream<std::optional<QString>> watch(const QString& key) = 0;
};

}  // namespace marvo
