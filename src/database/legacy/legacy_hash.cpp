/*
 * Derives signed 64-bit numbers from text; equal input must keep giving equal numbers, or stored
 * keys stop matching.
 */
#include "database/legacy/legacy_hash.h"

#include <xxhash.h>

namespace marvo {

qint64 fastHash(const QString& text) noexcept {
    constexpr quint64 prime = 0x100000001B3ULL;
    quint64 h = 0xCBF29CE484222325ULL;
    for (const QChar c : text) {
        const quint16 unit = c.unicode();
        // 'A' (0x0041) feeds 0x00, then 0x41; the zero byte still multiplies h.
        h ^= static_cast<quint64>(unit >> 8);
        h *= prime;
        h ^= static_cast<quint64>(unit & 0xFF);
        h *= prime;
    }
    return static_cast<qint64>(h);
}

qint64 legacyNameId(QByteArrayView utf8Name) noexcept {
    return static_cast<qint64>(XXH3_64bits(utf8Name.data(), static_cast<size_t>(utf8Name.size())));
}

}  // namespace marvo
