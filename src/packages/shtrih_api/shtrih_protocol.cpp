/*
 * Builds the scale's binary packets and reads its answers, without any input or output of its own.
 * writePlu() checks the values, then joins password, numbers and text into fields of fixed width,
 * so each field's offset depends on the exact length of those before it. On the way back
 * validate() calls parse(), which records oddities as a warning, and turns a warning, an
 * unexpected command or an error code into an exception. The error code travels in its own
 * exception type so that a caller can act on it.
 */
#include "packages/shtrih_api/shtrih_protocol.h"

#include <QHash>

#include <stdexcept>

namespace marvo::shtrih_api {
namespace {

constexpr char stx = 0x02;

// Letters that neither single-byte encoder below can express, mapped to ones that both can. The
// lookup falls back to the letter itself, so others pass unchanged.
const QHash<char32_t, char32_t>& uzbekLetters() {
    static const QHash<char32_t, char32_t> table{
        {U'ғ', U'г'}, {U'Ғ', U'Г'}, {U'қ', U'к'}, {U'Қ', U'К'}, {U'ў', U'у'},
        {U'Ў', U'У'}, {U'ҳ', U'х'}, {U'Ҳ', U'Х'}, {U'ң', U'н'}, {U'Ң', U'Н'},
    };
    return table;
}

// The letters from U+0410 to U+044F form one run from 0xC0 to 0xFF, so U+0411 becomes 0xC1. The
// letter io lies outside that run in both cases and is mapped by hand. Anything else becomes a
// question mark, which keeps one byte per character.
char windows1251Byte(char32_t c) {
    if (c <= 0x7F) return static_cast<char>(c);
    if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
    if (c == 0x0401) return static_cast<char>(0xA8);
    if (c == 0x0451) return static_cast<char>(0xB8);
    return '?';
}

// Here the alphabet is split: U+0410 to U+043F fill 0x80 to 0xAF, and U+0440 goes on at 0xE0.
char cp866Byte(char32_t c) {
    if (c <= 0x7F) return static_cast<char>(c);
    if (c >= 0x0410 && c <= 0x043F) return static_cast<char>(0x80 + (c - 0x0410));
    if (c >= 0x0440 && c <= 0x044F) return static_cast<char>(0xE0 + (c - 0x0440));
    if (c == 0x0401) return static_cast<char>(0xF0);
    if (c == 0x0451) return static_cast<char>(0xF1);
    return '?';
}

// Lowest byte first: 258 (0x0102) in two bytes gives 02 01. Higher bytes are dropped silently, so
// the range must be checked beforehand.
void appendLe(QByteArray& out, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

}  // namespace

QByteArray ShtrihTextEncoder::encodeFixed(const QString& text, const QString& codePage) {
    const QString page = codePage.toLower();
    const bool utf8 = page == QLatin1String("utf8") || page == QLatin1String("utf-8");
    const bool cp866 = page == QLatin1String("cp866") || page == QLatin1String("codepage866");
    QByteArray out;
    // UCS-4 makes a character outside the basic plane one item instead of a surrogate pair, so it
    // yields a single question mark in the single-byte pages.
    for (char32_t c : text.trimmed().toUcs4()) {
        if (out.size() >= fieldLength) break;
        c = uzbekLetters().value(c, c);
        if (utf8) {
            out.append(QString::fromUcs4(&c, 1).toUtf8());
        } else {
            out.append(cp866 ? cp866Byte(c) : windows1251Byte(c));
        }
    }
    // Only UTF-8 can overshoot: 27 bytes and a two-byte letter make 29. The cut also keeps the
    // padding length below from going negative.
    if (out.size() > fieldLength) out.truncate(fieldLength);
    out.append(QByteArray(fieldLength - out.size(), '\0'));
    return out;
}

QByteArray ShtrihPacketBuilder::fixedPassword(const QString& password) {
    // "12" becomes "1200" and "123456" becomes "1234". The ASCII check covers just the characters
    // kept and ensures that they make exactly four bytes.
    QString fixed = password.size() >= 4 ? password.left(4) : password.leftJustified(4, QLatin1Char('0'));
    for (QChar c : fixed) {
        if (c.unicode() > 0x7F) throw std::invalid_argument("password must be ASCII");
    }
    return fixed.toLatin1();
}

QByteArray ShtrihPacketBuilder::clearDatabase(const QString& password) {
    QByteArray packet;
    packet.append(stx).append(char(0x05)).append(char(0x18)).append(fixedPassword(password));
    return packet;
}

// Reports the first problem only, in the order PLU, code, price. Zero is allowed for code and
// price but not for the PLU.
std::optional<QString> ShtrihPacketBuilder::problemOf(const ShtrihProduct& product) {
    if (product.plu < 1 || product.plu > maxPlu) return QStringLiteral("PLU %1 is outside 1-65535").arg(product.plu);
    if (product.code < 0 || product.code > maxUint32) {
        return QStringLiteral("product code %1 is outside 0-4294967295").arg(product.code);
    }
    if (product.price < 0 || product.price > maxUint32) {
        return QStringLiteral("price %1 is outside 0-4294967295").arg(product.price);
    }
    return std::nullopt;
}

QByteArray ShtrihPacketBuilder::writePlu(const QString& password, const ShtrihProduct& product, const QString& codePage) {
    // Must come before the casts to unsigned, where a negative price would turn into a huge number
    // and lose its upper bytes.
    if (const auto problem = problemOf(product)) throw std::invalid_argument(problem->toStdString());
    QByteArray params = fixedPassword(password);
    appendLe(params, static_cast<quint64>(product.plu), 2);
    appendLe(params, static_cast<quint64>(product.code), 4);
    params.append(ShtrihTextEncoder::encodeFixed(product.name, codePage));
    // The second text field is always sent blank, but it must be there to keep the price at its
    // offset.
    params.append(ShtrihTextEncoder::encodeFixed(QString(), codePage));
    appendLe(params, static_cast<quint64>(product.price), 4);
    params.append(QByteArray(2 * 4 + 1 + 4, '\0'));
    // 4 password + 2 PLU + 4 code + 28 + 28 text + 4 price + 13 zero bytes = 83. A changed field
    // width stops here instead of shifting the fields after it.
    if (params.size() != 83) {
        throw std::logic_error("params length mismatch: " + std::to_string(params.size()) + " (expected 83)");
    }
    QByteArray packet;
    packet.append(stx).append(char(0x54)).append(char(0x50)).append(params);
    if (packet.size() != 86) throw std::logic_error("unexpected packet length " + std::to_string(packet.size()));
    return packet;
}

// Does not throw for a bad answer; command and error code stay 0 where the bytes do not supply
// them. The bytes 02 02 50 7B give command 0x50 and error code 123; the second byte is not
// examined.
ShtrihParsedResponse ShtrihResponseValidator::parse(const QByteArray& answer) {
    ShtrihParsedResponse parsed{answer, 0, 0, std::nullopt};
    if (answer.isEmpty()) {
        parsed.warning = QStringLiteral("empty response");
        return parsed;
    }
    // Plain char may be signed, so without the cast a byte from 0x80 up would compare as negative.
    const auto first = static_cast<quint8>(answer.at(0));
    if (first == 0x0B) {
        parsed.command = 0x0B;
        parsed.warning = QStringLiteral("device is busy");
    } else if (answer.size() == 1 && (first == 0x05 || first == 0x06 || first == 0x15)) {
        parsed.command = first;
    } else if (first == static_cast<quint8>(stx)) {
        if (answer.size() < 3) {
            parsed.warning = QStringLiteral("response too short");
        } else {
            parsed.command = static_cast<quint8>(answer.at(2));
            if (answer.size() == 3) {
                parsed.warning = QStringLiteral("response has no error code");
            } else {
                parsed.errorCode = static_cast<quint8>(answer.at(3));
            }
        }
    } else {
        parsed.warning = QStringLiteral("unexpected first byte: 0x") + QString::number(first, 16);
    }
    return parsed;
}

void ShtrihResponseValidator::validate(const QByteArray& answer) {
    const ShtrihParsedResponse parsed = parse(answer);
    if (parsed.warning) {
        throw std::logic_error(("parse response warning: " + *parsed.warning + " (raw=" + hex(answer) + ")").toStdString());
    }
    // A lone 0x05 or 0x06 is accepted, but the same value as the command of a longer frame is not.
    // A lone 0x15 parses without a warning and is refused here.
    const bool single = answer.size() == 1;
    const bool known = parsed.command == 0x50 || parsed.command == 0x13 || parsed.command == 0x18 ||
                       (single && (parsed.command == 0x06 || parsed.command == 0x05));
    if (!known) {
        throw std::logic_error(("unexpected response cmd=0x" + QString::number(parsed.command, 16) + " (raw=" +
                                hex(answer) + ")")
                                   .toStdString());
    }
    // Checked last, so a status exception is raised only for a well-formed answer with a known
    // command.
    if (parsed.errorCode != 0) {
        throw StateErrorWithStatusCode(parsed.errorCode, QStringLiteral("device returned error code ") +
                                                             QString::number(parsed.errorCode) +
                                                             QStringLiteral(" (raw=") + hex(answer) + QLatin1Char(')'));
    }
}

}  // namespace marvo::shtrih_api
