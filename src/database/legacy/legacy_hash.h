#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace marvo {

// The 64-bit key of a legacy object from its text id: FNV-1a over the UTF-16 code units, each fed
// high byte first, read as a signed number. Never fails, allocates nothing.
[[nodiscard]] qint64 fastHash(const QString& text) noexcept;

// The id of a legacy schema or index: XXH3-64 (seed 0) over the UTF-8 bytes of its name, read as
// a signed number.
[[nodiscard]] qint64 legacyNameId(QByteArrayView utf8Name) noexcept;

}  // namespace marvo
