#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include "core/record/value_ops.h"

namespace marvo {

// Instants in entities: equal when they name the same moment; printed as ISO 8601.
template <>
struct ValueOps<QDateTime> {
    static std::size_t hash(const QDateTime& v) { return qHash(v); }
    static void text(QString& out, const QDateTime& v) { out += v.toString(Qt::ISODateWithMs); }
};

}  // namespace marvo
