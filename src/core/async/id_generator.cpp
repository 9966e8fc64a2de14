/*
 * Supplies UUID text either from Qt or from 16 bytes drawn out of a RandomSource; the installed
 * generator is an unowned pointer that must stay valid while in use.
 */
#include "core/async/id_generator.h"

#include <QUuid>

#include <array>

#include "core/async/random_source.h"

namespace marvo {
namespace {

class SystemIdGenerator final : public IdGenerator {
public:
    [[nodiscard]] QString newId() override { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
};

SystemIdGenerator systemIds;
IdGenerator* current = &systemIds;

}  // namespace

IdGenerator& IdGenerator::instance() { return *current; }
void IdGenerator::setInstance(IdGenerator* generator) { current = generator ? generator : &systemIds; }

QString UuidV4Generator::newId() {
    std::array<uchar, 16> bytes{};
    for (int half = 0; half < 2; ++half) {
        // Each draw fills eight bytes, lowest byte first, so a given seed yields the same text on
        // any byte order.
        quint64 bits = _random.nextU64();
        for (int i = 0; i < 8; ++i) {
            bytes[static_cast<std::size_t>(half * 8 + i)] = static_cast<uchar>(bits >> (8 * i));
        }
    }
    // Only the high bits are replaced: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    bytes[6] = static_cast<uchar>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uchar>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const QUuid uuid = QUuid::fromRfc4122(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return uuid.toString(QUuid::WithoutBraces);
}

}  // namespace marvo
