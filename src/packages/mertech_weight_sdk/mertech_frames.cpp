/*
 * Finds, checks and decodes the byte frames of two scale protocols, and builds the request for one
 * of them. The extract functions pick a whole frame out of a growing read buffer and return
 * nothing while there is none; the parse functions check the bytes again and throw on what does
 * not hold, so they don't depend on the extract step. Weights leave here in kilograms. Only the
 * validator keeps state between calls, namely the checksum range it has learned.
 */
#include "packages/mertech_weight_sdk/mertech_frames.h"

#include <QStringList>

#include "packages/mertech_weight_sdk/mertech_exceptions.h"

namespace marvo::mertech_weight_sdk {
namespace {

constexpr int casMFrameLength = 15;
constexpr double kilogramsPerPound = 0.45359237;

quint8 at(const QByteArray& bytes, qsizetype i) { return static_cast<quint8>(bytes.at(i)); }

// Both ends are inclusive and must lie within the array.
quint8 xorRange(const QByteArray& bytes, qsizetype from, qsizetype to) {
    quint8 value = 0;
    for (qsizetype i = from; i <= to; ++i) value ^= at(bytes, i);
    return value;
}

// Position of the first SOH of a frame whose shape (length, STX, terminators) holds.
qsizetype checkedCasMStart(const QByteArray& bytes) {
    const qsizetype a = bytes.indexOf(control::soh);
    // The size test comes before the indexed read: it guarantees 15 bytes from a, which also makes
    // the offsets up to a + 14 valid here and in the callers.
    if (a < 0 || bytes.size() - a < casMFrameLength || bytes.at(a + 1) != control::stx) {
        throw MertechScaleParseException(QStringLiteral("CAS-M response is too short"));
    }
    if (bytes.at(a + 13) != control::etx || bytes.at(a + 14) != control::eot) {
        throw MertechScaleParseException(QStringLiteral("CAS-M response has an invalid terminator"));
    }
    return a;
}

// Needs a start that passed checkedCasMStart. The ranges differ only by SOH (0x01) and STX (0x02),
// so at most one can match: if the payload alone XORs to 0x40, the three results are 0x43, 0x42
// and 0x40.
std::optional<CasMBccCoverage> coverageAt(const QByteArray& bytes, qsizetype a) {
    const quint8 bcc = at(bytes, a + 12);
    for (auto [coverage, from] : {std::pair{CasMBccCoverage::sohToUnit, a}, std::pair{CasMBccCoverage::stxToUnit, a + 1},
                                  std::pair{CasMBccCoverage::payloadToUnit, a + 2}}) {
        if (xorRange(bytes, from, a + 11) == bcc) return coverage;
    }
    return std::nullopt;
}

qint32 readSignedInt32LittleEndian(const QByteArray& bytes, qsizetype offset) {
    // Lowest byte first, combined as unsigned so that no sign bits spread while shifting; 18 FC FF
    // FF becomes 0xFFFFFC18, which is -1000 as a signed value.
    const quint32 value = quint32(at(bytes, offset)) | quint32(at(bytes, offset + 1)) << 8 |
                          quint32(at(bytes, offset + 2)) << 16 | quint32(at(bytes, offset + 3)) << 24;
    return static_cast<qint32>(value);
}

}  // namespace

QString protocolName(MertechProtocol protocol) {
    switch (protocol) {
    case MertechProtocol::pos2m: return QStringLiteral("pos2m");
    case MertechProtocol::casMPassive: return QStringLiteral("casMPassive");
    case MertechProtocol::casM: return QStringLiteral("casM");
    }
    return {};
}

std::optional<MertechProtocol> protocolFromName(const QString& name) {
    // Inverts protocolName by trying each value, so the names are spelt once. A new protocol must
    // be added to this list too, or its name would not resolve.
    for (auto p : {MertechProtocol::pos2m, MertechProtocol::casMPassive, MertechProtocol::casM}) {
        if (protocolName(p) == name) return p;
    }
    return std::nullopt;
}

QString formatBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QStringLiteral("<no bytes>");
    QStringList parts;
    // The cast keeps bytes from 0x80 up from turning negative, so 0xFF prints as ff.
    for (char byte : bytes) parts << QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

std::optional<QByteArray> extractCasMFrame(const QByteArray& bytes) {
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes.at(i) != control::soh || bytes.at(i + 1) != control::stx) continue;
        // The frame may still be arriving, so the caller has to read on. Any later header would
        // have even fewer bytes behind it, so the search can end here.
        if (bytes.size() - i < casMFrameLength) return std::nullopt;
        // With other bytes in the terminator places, this SOH STX pair did not open a frame and
        // the scan moves on by one byte.
        if (bytes.at(i + 13) == control::etx && bytes.at(i + 14) == control::eot) return bytes.mid(i, casMFrameLength);
    }
    return std::nullopt;
}

CasMBccCoverage detectCasMBccCoverage(const QByteArray& bytes) {
    const qsizetype a = checkedCasMStart(bytes);
    if (auto coverage = coverageAt(bytes, a)) return *coverage;
    throw MertechScaleParseException(QStringLiteral("CAS-M response has an invalid BCC"));
}

MertechWeightSample parseCasMWeightFrame(const QByteArray& bytes, CasMBccCoverage expected) {
    const qsizetype a = checkedCasMStart(bytes);
    // A frame that matches no range gives nullopt, which also differs from the expected value and
    // is rejected.
    if (coverageAt(bytes, a) != expected) {
        throw MertechScaleParseException(QStringLiteral("CAS-M response has an invalid BCC"));
    }
    const char stability = bytes.at(a + 2);
    if (stability != 'S' && stability != 'U') {
        throw MertechScaleParseException(QStringLiteral("invalid CAS-M stability flag: ") + QString::number(at(bytes, a + 2)));
    }
    const char sign = bytes.at(a + 3);
    if (sign == 'F') throw MertechScaleParseException(QStringLiteral("CAS-M scale reports overload"));
    // The number field is six characters and may be padded: "  1.25" becomes 1.25. Its sign comes
    // from the byte before it.
    const QString text = QString::fromLatin1(bytes.mid(a + 4, 6)).trimmed();
    bool ok = false;
    double weight = text.toDouble(&ok);
    if (!ok || text.isEmpty()) throw MertechScaleParseException(QStringLiteral("invalid CAS-M weight: ") + text);
    if (sign == '-') {
        weight = -weight;
    } else if (sign != ' ' && sign != '+') {
        throw MertechScaleParseException(QStringLiteral("invalid CAS-M weight sign: ") + QString::number(at(bytes, a + 3)));
    }
    const QString unit = QString::fromLatin1(bytes.mid(a + 10, 2)).trimmed().toLower();
    // The sign is already applied here; 10 lb becomes 4.5359237 kg.
    if (unit == QLatin1String("lb")) {
        weight *= kilogramsPerPound;
    } else if (unit != QLatin1String("kg")) {
        throw MertechScaleParseException(QStringLiteral("unsupported CAS-M unit: ") + unit);
    }
    return {weight, stability == 'S'};
}

MertechWeightSample CasMBccValidator::parse(const QByteArray& bytes) {
    const CasMBccCoverage coverage = _coverage ? *_coverage : detectCasMBccCoverage(bytes);
    MertechWeightSample sample = parseCasMWeightFrame(bytes, coverage);
    // Stored only after the whole frame has parsed. A frame with a matching BCC but a bad weight
    // or unit throws above and teaches nothing.
    _coverage = coverage;
    return sample;
}

QByteArray buildPos2MStatusRequest(const QByteArray& password) {
    QByteArray request;
    // The 0x05 counts the command byte and four password bytes, so the password needs at least
    // four; a longer one is cut.
    request.append(control::stx).append(char(0x05)).append(char(0x3A)).append(password.left(4));
    // The LRC runs from the length byte to the end of the password and leaves out STX, as in the
    // frames read back.
    request.append(static_cast<char>(xorRange(request, 1, request.size() - 1)));
    return request;
}

std::optional<QByteArray> extractPos2MFrame(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != control::stx || i + 1 >= bytes.size()) continue;
        const int length = at(bytes, i + 1);
        // The length counts from the command byte to the last data byte; STX, the length byte and
        // the LRC add three, so length 8 means 11 bytes. A candidate that is too short does not
        // end the search, since 0x02 may be plain data with an unrelated byte after it.
        if (length < 8 || bytes.size() - i < length + 3) continue;
        if (at(bytes, i + 2) != 0x3A) continue;
        // With i = 0 and length 8 this XORs bytes 1 to 9 and compares them with byte 10.
        if (xorRange(bytes, i + 1, i + 1 + length) != at(bytes, i + 2 + length)) continue;
        return bytes.mid(i, length + 3);
    }
    return std::nullopt;
}

MertechWeightSample parsePos2MStatusFrame(const QByteArray& bytes) {
    const qsizetype a = bytes.indexOf(control::stx);
    if (a < 0 || bytes.size() - a < 11) throw MertechScaleParseException(QStringLiteral("POS2-M response is too short"));
    const int length = at(bytes, a + 1);
    if (length < 8) throw MertechScaleParseException(QStringLiteral("POS2-M payload is too short: ") + QString::number(length));
    if (a + 2 + length >= bytes.size()) {
        throw MertechScaleParseException(QStringLiteral("POS2-M response has an incomplete frame"));
    }
    if (xorRange(bytes, a + 1, a + 1 + length) != at(bytes, a + 2 + length)) {
        throw MertechScaleParseException(QStringLiteral("POS2-M response has an invalid LRC"));
    }
    if (at(bytes, a + 2) != 0x3A) {
        throw MertechScaleParseException(QStringLiteral("unexpected POS2-M command: ") + QString::number(at(bytes, a + 2)));
    }
    // A non-zero status is the device's own refusal, so it is thrown with its code before the
    // flags and weight are read.
    if (const int code = at(bytes, a + 3); code != 0) {
        throw MertechScaleProtocolException(code, QStringLiteral("POS2-M device error ") + QString::number(code));
    }
    // Low byte first: 10 01 gives 0x0110.
    const int flags = at(bytes, a + 4) + 256 * at(bytes, a + 5);
    if (flags & 0x40) throw MertechScaleParseException(QStringLiteral("POS2-M scale reports overload"));
    if (bytes.size() - (a + 6) < 4) {
        throw MertechScaleParseException(QStringLiteral("POS2-M response does not include mass bytes"));
    }
    // The raw value counts thousandths: E2 04 00 00 is 1250 and gives 1.25.
    const double weight = readSignedInt32LittleEndian(bytes, a + 6) / 1000.0;
    // No flags at all counts as stable. Otherwise bit 0x01 or 0x10 must be set, so 0x10 is stable
    // and 0x20 is not.
    const bool stable = flags == 0 || (flags & 0x01) != 0 || (flags & 0x10) != 0;
    return {weight, stable};
}

}  // namespace marvo::mertech_weight_sdk
