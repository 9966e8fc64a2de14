#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "packages/shtrih_api/shtrih_models.h"

namespace marvo::shtrih_api {

// Names in the scale's fixed 28-byte text fields.
class ShtrihTextEncoder {
public:
    static constexpr int fieldLength = 28;
    // Trimmed, Uzbek letters replaced by their Russian neighbours, encoded in the code page
    // ("utf8", "cp866", anything else windows-1251), padded with zeros or cut to 28 bytes.
    [[nodiscard]] static QByteArray encodeFixed(const QString& text, const QString& codePage = QStringLiteral("windows1251"));
};

class ShtrihPacketBuilder {
public:
    static constexpr qint64 maxPlu = 65535;
    static constexpr qint64 maxUint32 = 4294967295LL;

    // STX, 0x05, 0x18 and the password: 7 bytes.
    [[nodiscard]] static QByteArray clearDatabase(const QString& password);
    // STX, 0x54, 0x50, the password and the 79 parameter bytes: 86 bytes. Throws
    // std::invalid_argument for a PLU outside 1-65535 or a code or price outside 0-4294967295
    // (the wire fields would keep only their low bits and overwrite another record).
    [[nodiscard]] static QByteArray writePlu(const QString& password, const ShtrihProduct& product,
                                             const QString& codePage = QStringLiteral("windows1251"));
    // Why `product` cannot be written (a value beyond its field), or none.
    [[nodiscard]] static std::optional<QString> problemOf(const ShtrihProduct& product);
    // The first four characters, or the password padded with "0" to four.
    [[nodiscard]] static QByteArray fixedPassword(const QString& password);
};

struct ShtrihParsedResponse {
    QByteArray raw;
    int command = 0;
    int errorCode = 0;
    std::optional<QString> warning;
};

class ShtrihResponseValidator {
public:
    [[nodiscard]] static ShtrihParsedResponse parse(const QByteArray& answer);
    // Throws std::logic_error (warning, unexpected command) or StateErrorWithStatusCode.
    static void validate(const QByteArray& answer);
};

}  // namespace marvo::shtrih_api
