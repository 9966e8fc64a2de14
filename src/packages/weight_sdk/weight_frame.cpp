/*
 * Decodes a scale's answer into a weight and decides from timestamps whether that weight can be
 * reported.
 */
#include "packages/weight_sdk/weight_frame.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "packages/weight_sdk/scale_exceptions.h"

namespace marvo::weight_sdk {

// Bytes 0 and 1 identify a weight frame, byte 3 holds the sign and bytes 4 to 9 the digits. With
// '-' in byte 3 and " 1.250" after it, the result is -1.25.
double parseWeightFrame(const QByteArray& bytes) {
    if (bytes.size() < 6) throw ScaleParseException(QStringLiteral("short response"));
    if (bytes.at(0) == 0x02) throw UnstableScaleFrameException();
    if (bytes.at(0) == 0x01 && bytes.at(1) == 0x02) {
        if (bytes.size() < 10) {
            throw ScaleParseException(QStringLiteral("response too short: got %1 bytes, need 10").arg(bytes.size()));
        }
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList pieces = QString::fromLatin1(bytes.mid(4, 6)).trimmed().split(blanks, Qt::SkipEmptyParts);
        if (pieces.isEmpty()) throw ScaleParseException(QStringLiteral("no weight data in response"));
        bool ok = false;
        double weight = pieces.first().toDouble(&ok);
        if (!ok) throw ScaleParseException(QStringLiteral("invalid weight data: ") + pieces.first());
        if (bytes.at(3) == '-') weight = -weight;
        return weight;
    }
    // The cast to quint8 keeps bytes from 0x80 up from printing as negative numbers: 0xFF gives
    // "FF".
    throw ScaleParseException(QStringLiteral("unknown response format: ") +
                              QString::number(static_cast<quint8>(bytes.at(0)), 16).toUpper());
}

void WeightStore::set(double weight) {
    const std::int64_t now = _now();
    // Only a changed weight, or the first after an unstable frame, restarts the hold. With 1.25 at
    // 0 ms and 300 ms, get succeeds from 500 ms.
    if (!_lastUpdate || !_stableSince || weight != _weight) {
        _weight = weight;
        _stableSince = now;
    }
    _lastUpdate = now;
}

void WeightStore::markUnstable() {
    // Updating _lastUpdate makes get report an unstable weight, not a disconnected scale.
    _stableSince.reset();
    _lastUpdate = _now();
}

double WeightStore::get() const {
    const std::int64_t now = _now();
    if (!_lastUpdate || now - *_lastUpdate > disconnectLimitMicros) throw ScaleDisconnectedException();
    if (_stableSince && now - *_stableSince >= stableHoldMicros) return _weight;
    throw WeightUnstableException();
}

}  // namespace marvo::weight_sdk
