// The label scale's packets, name fields and answer checks.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <stdexcept>

#include "packages/shtrih_api/shtrih_client.h"
#include "packages/shtrih_api/shtrih_protocol.h"

using namespace marvo::shtrih_api;

namespace {
// Spaces are removed, so that the tables can show packets byte by byte.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
QByteArray zeros(int n) { return QByteArray(n, '\0'); }
}  // namespace

// The name field is 28 bytes whatever the text: shorter names are padded with zero bytes and
// longer ones are cut.
TEST(ShtrihTextEncoder, namesFillTheFixedField) {
    struct Case {
        const char* name;
        QString text;
        QString codePage;
        QByteArray expected;
    };
    const QString thirty = QString(30, QChar(0x0430));  // "а" x 30
    const QString fourteenTwoByte = QString(14, QChar(0x0436));
    // The limit counts bytes, not letters: 30 Cyrillic letters in a one-byte page keep 28, but
    // two-byte UTF-8 letters only 14. The cut can split a character: after 27 letters "a" only the
    // first of the three bytes of "€" fits. Letters that the page cannot hold become a similar
    // letter or "?" (3f).
    const Case cases[] = {
        {"Ёлка in windows-1251", QStringLiteral("Ёлка"), "windows1251", hex("a8 eb ea e0") + zeros(24)},
        {"Uzbek letters replaced (as Гуза)", QStringLiteral("Ғўза"), "windows1251", hex("c3 f3 e7 e0") + zeros(24)},
        {"trimmed, three letters", QStringLiteral("  мёд "), "windows1251", hex("ec b8 e4") + zeros(25)},
        {"30 letters keep 28", thirty, "windows1251", QByteArray(28, char(0xE0))},
        {"outside the page", QStringLiteral("1€"), "windows1251", hex("31 3f") + zeros(26)},
        {"cp866", QStringLiteral("Ёлка"), "cp866", hex("f0 ab aa a0") + zeros(24)},
        {"utf8, 14 two-byte letters", fourteenTwoByte, "utf8", fourteenTwoByte.toUtf8()},
        {"utf8, 15 stop after 14", fourteenTwoByte + QChar(0x0436), "UTF-8", fourteenTwoByte.toUtf8()},
        {"utf8, three bytes after 27 cut", QString(27, QLatin1Char('a')) + QStringLiteral("€"), "utf8",
         QByteArray(27, 'a') + QStringLiteral("€").toUtf8().left(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as hex text, so that a failure prints readable bytes.
        EXPECT_EQ(ShtrihTextEncoder::encodeFixed(c.text, c.codePage).toHex(' '), c.expected.toHex(' '));
    }
}

// The password always takes four bytes: "12" is padded to "1200" and "123456" is cut to "1234". A
// letter outside ASCII is refused with an exception.
TEST(ShtrihPacketBuilder, clearDatabaseAndPasswordForms) {
    EXPECT_EQ(ShtrihPacketBuilder::clearDatabase("8652"), hex("02 05 18") + "8652");
    EXPECT_EQ(ShtrihPacketBuilder::clearDatabase("12"), hex("02 05 18") + "1200");
    EXPECT_EQ(ShtrihPacketBuilder::clearDatabase("123456"), hex("02 05 18") + "1234");
    EXPECT_THROW((void)ShtrihPacketBuilder::clearDatabase(QStringLiteral("12й4")), std::invalid_argument);
}

// Numbers are written with the lowest byte first: 1234567 is 0x12D687 and becomes 87 d6 12 00, and
// price 15000 is 0x3A98 and becomes 98 3a 00 00. The second byte, 0x54, is 84, the packet's 86
// bytes without the first two.
TEST(ShtrihPacketBuilder, writePluPutsEachFieldAtItsOffset) {
    const QByteArray p = ShtrihPacketBuilder::writePlu("8652", {5, 1234567, QStringLiteral("Ёлка"), 15000});
    ASSERT_EQ(p.size(), 86);
    EXPECT_EQ(p.left(7), hex("02 54 50") + "8652");
    EXPECT_EQ(p.mid(7, 2), hex("05 00"));
    EXPECT_EQ(p.mid(9, 4), hex("87 d6 12 00"));
    EXPECT_EQ(p.mid(13, 28), hex("a8 eb ea e0") + zeros(24));
    // A second stretch of 28 bytes after the name. It stays zero here, as the short name fits in
    // the first.
    EXPECT_EQ(p.mid(41, 28), zeros(28));
    EXPECT_EQ(p.mid(69, 4), hex("98 3a 00 00"));
    EXPECT_EQ(p.mid(73), zeros(13));
}

TEST(ShtrihPacketBuilder, valuesBeyondTheirFieldsAreRefusedNotWrapped) {
    // PLU 70000 would be written as 4464 and overwrite that record; a negative price would wrap.
    struct Case {
        const char* name;
        ShtrihProduct product;
        bool accepted;
    };
    // Each limit is tested on both sides where it matters. The PLU has two bytes and starts at 1;
    // the code and the price have four bytes and may be 0. The values around 2^32 need 64-bit
    // literals, or they would not reach the check intact.
    const Case cases[] = {
        {"PLU 70000", {70000, 1, "a", 1}, false},
        {"PLU 0", {0, 1, "a", 1}, false},
        {"PLU 65535", {65535, 1, "a", 1}, true},
        {"PLU 1", {1, 0, "a", 0}, true},
        {"negative price", {1, 1, "a", -1}, false},
        {"price 2^32", {1, 1, "a", 4294967296LL}, false},
        {"price 2^32 - 1", {1, 1, "a", 4294967295LL}, true},
        {"negative code", {1, -5, "a", 1}, false},
        {"code 2^32", {1, 4294967296LL, "a", 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW((void)ShtrihPacketBuilder::writePlu("8652", c.product));
        } else {
            EXPECT_THROW((void)ShtrihPacketBuilder::writePlu("8652", c.product), std::invalid_argument);
        }
    }
}

// A lone 06 or 05 is accepted without an error code, while a packet starting with 02 needs a known
// command and a zero code after it. The raw bytes are repeated in each message.
TEST(ShtrihResponseValidator, answersAreCheckedInOrder) {
    struct Case {
        const char* name;
        QByteArray answer;
        QString error;  // empty: accepted
        // Stays -1 unless the device itself reported an error; then it is the fourth byte, so 7b
        // gives 123.
        int code = -1;
    };
    const Case cases[] = {
        {"write PLU ok", hex("02 03 50 00"), {}},
        {"clear ok", hex("02 03 18 00"), {}},
        {"ACK", hex("06"), {}},
        {"ENQ", hex("05"), {}},
        {"NAK", hex("15"), "unexpected response cmd=0x15 (raw=15)"},
        {"device error 5", hex("02 03 50 05"), "device returned error code 5 (raw=02035005)", 5},
        {"busy code", hex("02 03 50 7b"), "device returned error code 123 (raw=0203507b)", 123},
        {"empty", QByteArray(), "parse response warning: empty response (raw=)"},
        {"busy byte", hex("0b 00"), "parse response warning: device is busy (raw=0b00)"},
        {"short", hex("02 03"), "parse response warning: response too short (raw=0203)"},
        {"no error code", hex("02 03 50"), "parse response warning: response has no error code (raw=020350)"},
        {"foreign first byte", hex("aa 01"), "parse response warning: unexpected first byte: 0xaa (raw=aa01)"},
        {"other command", hex("02 03 31 00"), "unexpected response cmd=0x31 (raw=02033100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ShtrihResponseValidator::validate(c.answer);
            // Reached only if nothing was thrown, so a case that expects an error fails here.
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const StateErrorWithStatusCode& e) {
            // This handler stands first because handlers are tried in order and only this type
            // carries a code to compare.
            EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
            EXPECT_EQ(e.code(), c.code);
        } catch (const std::logic_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
            EXPECT_EQ(c.code, -1);
        }
    }
}

TEST(ShtrihAddresses, broadcastAndMulticastAreRefusedLoopbackIsNot) {
    for (const char* refused : {"0.0.0.0", "255.255.255.255", "224.0.0.1", "239.255.255.250"}) {
        EXPECT_TRUE(isRefusedScaleAddress(refused)) << refused;
    }
    for (const char* allowed : {"127.0.0.1", "192.168.1.20", "10.0.0.255"}) {
        EXPECT_FALSE(isRefusedScaleAddress(allowed)) << allowed;
    }
}

TEST(ShtrihClient, busyRetryWaitsFollowFibonacci) {
    // Milliseconds by attempt, counted from 0. From the third on, each wait is the sum of the two
    // before it: 2000 + 3000 gives 5000.
    const int expected[] = {1000, 1000, 2000, 3000, 5000};
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(ShtrihClient::busyRetryDelay(attempt).count(), expected[attempt]);
    }
}
