#pragma once

#include <QFile>
#include <QString>

#include <string>

#include "core/network/json_record.h"
#include "support/source_tree.h"

namespace marvo::test {

// A JSON fixture of tests/catalog_api/fixtures.
inline Json catalogFixture(const char* name) {
    QFile file(marvo::test::sourceDir() + QStringLiteral("/tests/catalog_api/fixtures/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("missing fixture ") + name);
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

}  // namespace marvo::test
