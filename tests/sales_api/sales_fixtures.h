#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <stdexcept>

#include "core/network/json_record.h"
#include "support/source_tree.h"

namespace marvo::test {

// A JSON answer of tests/sales_api/fixtures, found beside this header.
inline Json salesFixture(const QString& name) {
    const QString path = marvo::test::sourceDir() + QStringLiteral("/tests/sales_api/fixtures/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture " + path.toStdString());
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

// Decodes as R and writes back: the whole round trip through one record's declaration.
template <typename R>
Json roundTrip(const Json& json) {
    return toJson(fromJson<R>(json));
}

}  // namespace marvo::test
