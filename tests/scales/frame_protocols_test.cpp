// Byte-level frames of the checkout scales: CAS-M, POS2-M and the weight-SDK answer to "P".
#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

#include "packages/mertech_weight_sdk/mertech_exceptions.h"
#include "packages/mertech_weight_sdk/mertech_frames.h"
#include "packages/weight_sdk/scale_exceptions.h"
#include "packages/weight_sdk/weight_frame.h"
#include "scale_frames.h"

using namespace marvo::mertech_weight_sdk;
using namespace marvo::test;
namespace wsdk = marvo::weight_sdk;

namespace {

// Runs f and returns the message of the E it throws, so a test can compare one string. An
// exception of another type passes through and fails the test.
template <typename E>
QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    // Reached when f throws nothing. The text equals no expected message, so a frame wrongly
    // accepted shows up as a mismatch.
    return QStringLiteral("<no failure>");
}

}  // namespace

// A new validator takes the coverage that makes the first frame's BCC right and holds to it until
// reset. Each round starts with its own validator, so nothing learned for one coverage helps the
// next.
TEST(CasMFrames, everyBccCoverageIsLearnedAndThenHeld) {
    for (auto coverage : {CasMBccCoverage::sohToUnit, CasMBccCoverage::stxToUnit, CasMBccCoverage::payloadToUnit}) {
        CasMBccValidator validator;
        EXPECT_EQ(validator.parse(casM('S', ' ', " 1.250", "kg", coverage)), (MertechWeightSample{1.25, true}));
        EXPECT_EQ(validator.coverage(), coverage);
        // Locked: a frame checked over another coverage is refused.
        const auto other = coverage == CasMBccCoverage::sohToUnit ? CasMBccCoverage::payloadToUnit
                                                                  : CasMBccCoverage::sohToUnit;
        EXPECT_EQ(failure<MertechScaleParseException>([&] { (void)validator.parse(casM('S', ' ', " 1.250", "kg", other)); }),
                  "CAS-M response has an invalid BCC");
        // After the reset the frame refused just above is accepted, so only the remembered
        // coverage stood against it.
        validator.reset();
        EXPECT_NO_THROW((void)validator.parse(casM('S', ' ', " 1.250", "kg", other)));
    }
}

TEST(CasMFrames, fieldsDecodeOrFailWithTheirReason) {
    struct Case {
        const char* name;
        QByteArray frame;
        std::optional<MertechWeightSample> sample;
        QString error;
    };
    QByteArray badBcc = casM('S', ' ', " 1.000", "kg");
    // Byte 12 is the BCC, after two header bytes, the stability flag, the sign, six weight
    // characters and two unit characters. XOR with 0x7F is sure to change it.
    badBcc[12] = static_cast<char>(badBcc[12] ^ 0x7F);
    QByteArray badEnd = casM('S', ' ', " 1.000", "kg");
    badEnd[14] = 0x00;
    // The texts also fix the order of the checks: 'X' with 'F' fails on the flag, not on the
    // overload. A bad flag or sign is reported as its character code, 88 for 'X' and 42 for '*'.
    // Pounds come back as kilograms.
    const Case cases[] = {
        {"negative", casM('S', '-', " 0.125", "kg"), MertechWeightSample{-0.125, true}, {}},
        {"plus sign", casM('S', '+', " 2.000", "kg"), MertechWeightSample{2.0, true}, {}},
        {"pounds, upper case", casM('S', ' ', " 1.000", "LB"), MertechWeightSample{0.45359237, true}, {}},
        {"unstable", casM('U', ' ', " 0.500", "kg"), MertechWeightSample{0.5, false}, {}},
        {"overload with a valid weight", casM('S', 'F', " 1.000", "kg"), std::nullopt, "CAS-M scale reports overload"},
        {"stability before overload", casM('X', 'F', " 1.000", "kg"), std::nullopt, "invalid CAS-M stability flag: 88"},
        {"bad sign", casM('S', '*', " 1.000", "kg"), std::nullopt, "invalid CAS-M weight sign: 42"},
        {"bad weight", casM('S', ' ', " 1.a00", "kg"), std::nullopt, "invalid CAS-M weight: 1.a00"},
        {"bad unit", casM('S', ' ', " 1.000", "oz"), std::nullopt, "unsupported CAS-M unit: oz"},
        {"bad BCC", badBcc, std::nullopt, "CAS-M response has an invalid BCC"},
        {"bad terminator", badEnd, std::nullopt, "CAS-M response has an invalid terminator"},
        {"too short", casM('S', ' ', " 1.000", "kg").left(14), std::nullopt, "CAS-M response is too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One validator per case, so a BCC failure can't come from a coverage locked by the case
        // before.
        CasMBccValidator validator;
        if (c.sample) {
            const MertechWeightSample s = validator.parse(c.frame);
            EXPECT_DOUBLE_EQ(s.weight, c.sample->weight);
            EXPECT_EQ(s.stable, c.sample->stable);
        } else {
            EXPECT_EQ(failure<MertechScaleParseException>([&] { (void)validator.parse(c.frame); }), c.error);
        }
    }
}

TEST(CasMFrames, extractionSkipsNoiseAndWaitsForTheWholeFrame) {
    const QByteArray frame = casM('S', ' ', " 3.300", "kg");
    // Noise with a false start (SOH STX without terminators) before, the start of a second after.
    const QByteArray noisy = hex("ff 01 02 55 00 01") + QByteArray(12, 'x') + frame + frame.left(7);
    EXPECT_EQ(extractCasMFrame(noisy), frame);
    // One byte short gives no frame rather than an exception, so a caller can keep the bytes and
    // try again when more arrive.
    EXPECT_EQ(extractCasMFrame(frame.left(14)), std::nullopt);
    EXPECT_EQ(extractCasMFrame(hex("00 05 06")), std::nullopt);
}

TEST(Pos2MFrames, statusRequestCarriesThePasswordAndItsLrc) {
    // Length 5 counts the command and the four password digits. The LRC is the XOR of everything
    // after the STX, the length byte included.
    EXPECT_EQ(buildPos2MStatusRequest(), hex("02 05 3a 38 36 35 32") + char(0x05 ^ 0x3A ^ '8' ^ '6' ^ '5' ^ '2'));
    const QByteArray a = buildPos2MStatusRequest("8652");
    const QByteArray b = buildPos2MStatusRequest("8653");
    ASSERT_EQ(a.size(), 8);
    // Byte 6 is the last password digit and byte 7 the LRC; '2' ^ '3' is 1, so the two LRCs differ
    // in their lowest bit.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i] == b[i], i != 6 && i != 7) << "byte " << i;
}

TEST(Pos2MFrames, statusFramesDecode) {
    struct Case {
        const char* name;
        QByteArray frame;
        double weight;
        bool stable;
    };
    // The weight is a signed 32-bit count of grams, 1250 giving 1.25. Bytes after it don't disturb
    // the reading.
    const Case cases[] = {
        {"FF FF FF FF is -1 g", pos2m(0, 0x0000, 0xFFFFFFFF), -0.001, true},
        {"flags 0 are stable", pos2m(0, 0x0000, 1250), 1.25, true},
        {"bit 0 stable", pos2m(0, 0x0001, 1250), 1.25, true},
        {"bit 4 stable", pos2m(0, 0x0010, 1250), 1.25, true},
        {"flags 2 are unstable", pos2m(0, 0x0002, 1250), 1.25, false},
        {"L = 10 with two further bytes", pos2m(0, 0x0001, 500, hex("aa bb")), 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MertechWeightSample s = parsePos2MStatusFrame(c.frame);
        EXPECT_DOUBLE_EQ(s.weight, c.weight);
        EXPECT_EQ(s.stable, c.stable);
    }
    EXPECT_EQ(failure<MertechScaleParseException>([] { (void)parsePos2MStatusFrame(pos2m(0, 0x0040, 1000)); }),
              "POS2-M scale reports overload");
    // A device error has its own exception type with a code, and the helper above returns the
    // message alone, so both are checked by hand.
    try {
        (void)parsePos2MStatusFrame(pos2m(7, 0, 0));
        ADD_FAILURE() << "device error accepted";
    } catch (const MertechScaleProtocolException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_EQ(e.message(), "POS2-M device error 7");
    }
    QByteArray badLrc = pos2m(0, 0, 1000);
    badLrc[badLrc.size() - 1] = static_cast<char>(badLrc.back() ^ 1);
    EXPECT_EQ(failure<MertechScaleParseException>([&] { (void)parsePos2MStatusFrame(badLrc); }),
              "POS2-M response has an invalid LRC");
    // These 11 bytes are as long as a normal status frame, whose length byte is 8. The declared
    // length 5 gets it refused, and before the LRC is compared, since the final 00 would fail that
    // too.
    EXPECT_EQ(failure<MertechScaleParseException>([] { (void)parsePos2MStatusFrame(hex("02 05 3a 00 00 00 00 00 00 00 00")); }),
              "POS2-M payload is too short: 5");
}

TEST(Pos2MFrames, extractionSkipsBadStartsAndFindsTheValidFrame) {
    const QByteArray good = pos2m(0, 0x0001, 2000);
    QByteArray badLrc = pos2m(0, 0x0001, 2000);
    badLrc[badLrc.size() - 1] = static_cast<char>(badLrc.back() ^ 1);
    // An STX with a short length, then a frame with a wrong LRC, then the good one.
    const QByteArray stream = hex("02 03 00") + badLrc + good;
    EXPECT_EQ(extractPos2MFrame(stream), good);
    EXPECT_EQ(extractPos2MFrame(good.left(good.size() - 1)), std::nullopt);
}

TEST(WeightSdkFrames, answersToPollDecodeOrFail) {
    // "  1.250" from byte 4: the six weight bytes are "  1.25"; byte 10 onward is not read.
    EXPECT_DOUBLE_EQ(wsdk::parseWeightFrame(hex("01 02 53 20") + QByteArray("  1.250")), 1.25);
    EXPECT_DOUBLE_EQ(wsdk::parseWeightFrame(hex("01 02 53 2d") + QByteArray("  1.250")), -1.25);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
        QString code;
    };
    // The 8-byte answer passes the general minimum of 6 and fails on the 10 that a four-byte head
    // and six weight characters need. Code 12315 is kept for an unstable weight; the unreadable
    // answers here share 12316.
    const Case cases[] = {
        {"STX-led frame is unstable", hex("02 20 20 20 20 20 20"), "unstable weight", "12315"},
        {"8 bytes after SOH STX", hex("01 02 53 20 20 31 2e 32"), "response too short: got 8 bytes, need 10", "12316"},
        {"0x05 first", hex("05 00 00 00 00 00"), "unknown response format: 5", "12316"},
        {"fewer than 6 bytes", hex("01 02 53"), "short response", "12316"},
        {"blank weight", hex("01 02 53 20") + QByteArray("      "), "no weight data in response", "12316"},
        {"letters", hex("01 02 53 20") + QByteArray(" 1.x5 "), "invalid weight data: 1.x5", "12316"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)wsdk::parseWeightFrame(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const wsdk::ScaleException& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.code(), c.code);
        }
    }
}
