/*
 * Pins down the number type that remembers whether it is an integer or a real: comparison goes by
 * value, printing by kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/utils/num.h"

using marvo::Num;

TEST(Num, keepsItsKindAndComparesByValue) {
    EXPECT_TRUE(Num(12).isInt());
    EXPECT_FALSE(Num(12.0).isInt());
    EXPECT_EQ(Num(12), Num(12.0));
    EXPECT_EQ(Num(12).hash(), Num(12.0).hash());
    EXPECT_NE(Num(12), Num(12.5));
    // A large integer must not equal a real that only rounds to it.
    EXPECT_NE(Num(qint64{9007199254740993}), Num(9007199254740992.0));
    EXPECT_NE(Num(std::nan("")), Num(std::nan("")));
}

TEST(Num, printsIntegersAndRealsApart) {
    struct Case {
        Num value;
        const char* text;
    };
    const Case cases[] = {{Num(1500), "1500"}, {Num(1500.0), "1500.0"}, {Num(12.5), "12.5"},
                          {Num(-0.25), "-0.25"}, {Num(1e21), "1e+21"}};
    for (const auto& c : cases) EXPECT_EQ(c.value.toString(), QString(c.text));
}

TEST(Num, cutsRealsTowardZero) {
    struct Case {
        double value;
        qint64 expected;
    };
    // Values outside the 64-bit range clamp to its nearest end and NaN becomes 0, since a plain
    // cast of either would be undefined behaviour.
    const Case cases[] = {{3.9, 3},
                          {-2.5, -2},
                          {7.0, 7},
                          {std::nan(""), 0},
                          {1e300, std::numeric_limits<qint64>::max()},
                          {-1e300, std::numeric_limits<qint64>::min()}};
    for (const auto& c : cases) EXPECT_EQ(Num(c.value).toInt(), c.expected) << c.value;
}
