#pragma once

// Frames as the scales send them, for the tests.

#include <QByteArray>

#include "packages/mertech_weight_sdk/mertech_frames.h"

namespace marvo::test {

inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A CAS-M frame with the BCC over the given coverage.
inline QByteArray casM(char stability, char sign, const char* weight6, const char* unit2,
                       mertech_weight_sdk::CasMBccCoverage coverage = mertech_weight_sdk::CasMBccCoverage::sohToUnit) {
    using mertech_weight_sdk::CasMBccCoverage;
    QByteArray f;
    f.append(char(0x01)).append(char(0x02)).append(stability).append(sign).append(weight6, 6).append(unit2, 2);
    const int from = coverage == CasMBccCoverage::sohToUnit ? 0 : coverage == CasMBccCoverage::stxToUnit ? 1 : 2;
    char bcc = 0;
    for (int i = from; i <= 11; ++i) bcc = static_cast<char>(bcc ^ f.at(i));
    f.append(bcc).append(char(0x03)).append(char(0x04));
    return f;
}

// A POS2-M status frame: L = 8 + extra bytes, LRC appended.
inline QByteArray pos2m(quint8 error, quint16 flags, quint32 mass, QByteArray extra = {}) {
    QByteArray f;
    f.append(char(0x02)).append(static_cast<char>(8 + extra.size())).append(char(0x3A)).append(static_cast<char>(error));
    f.append(static_cast<char>(flags & 0xFF)).append(static_cast<char>(flags >> 8));
    for (int i = 0; i < 4; ++i) f.append(static_cast<char>((mass >> (8 * i)) & 0xFF));
    f.append(extra);
    char lrc = 0;
    for (int i = 1; i < f.size(); ++i) lrc = static_cast<char>(lrc ^ f.at(i));
    return f.append(lrc);
}

// The weight-SDK answer to "P": SOH STX, a status byte, the sign and six weight characters.
inline QByteArray weightSdk(const char* weight6, char sign = ' ') {
    QByteArray f;
    f.append(char(0x01)).append(char(0x02)).append('S').append(sign).append(weight6, 6).append(char(0x03)).append(char(0x04));
    return f;
}

}  // namespace marvo::test
