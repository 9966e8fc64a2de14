/*
 * Checks the value types behind the desktop update, without a controller or any fakes: the version
 * text shown to users, the sorting of exceptions into failure kinds, the comparison and reset of
 * states, and the ordering and parsing of semantic versions. The tests share nothing and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/utils/semantic_version.h"
#include "features/desktop_update/public/desktop_update_model.h"

namespace marvo {
namespace {

TEST(DesktopUpdateDisplayVersion, replacesOnlyAFinalBuildSuffixWithoutLeadingZero) {
    // Only a "-build.N" at the very end, with N not starting with 0, turns into "+N". That leaves
    // "build.0" and "build.012" as they are, and so is a suffix with more text after it.
    const std::vector<std::pair<QString, QString>> cases = {
        {"2.3.0-build.12", "2.3.0+12"},     {"2.3.0-build.0", "2.3.0-build.0"},
        {"2.3.0-build.012", "2.3.0-build.012"}, {"2.3.0", "2.3.0"},
        {"2.3.0-build.7-hotfix", "2.3.0-build.7-hotfix"},
    };
    for (const auto& [version, shown] : cases) EXPECT_EQ(desktopUpdateDisplayVersion(version), shown) << version.toStdString();
}

TEST(DesktopUpdateError, theFirstClassificationWins) {
    const auto first = std::make_exception_ptr(
        DesktopUpdateError(DesktopUpdateFailure::trackStorage, std::make_exception_ptr(std::runtime_error("disk"))));
    // The error already carries a kind, so the fallback passed here must be ignored and the
    // original cause kept.
    const DesktopUpdateError again = DesktopUpdateError::from(first, {}, DesktopUpdateFailure::nativeOperation);
    EXPECT_EQ(again.kind(), DesktopUpdateFailure::trackStorage);
    EXPECT_EQ(again.causeText(), QStringLiteral("disk"));

    // A bare failure kind thrown as an exception is taken over as the kind, again ahead of the
    // fallback.
    const auto thrownKind = std::make_exception_ptr(DesktopUpdateFailure::shutdownNotReady);
    EXPECT_EQ(DesktopUpdateError::from(thrownKind, {}, DesktopUpdateFailure::nativeOperation).kind(),
              DesktopUpdateFailure::shutdownNotReady);

    const auto plain = std::make_exception_ptr(std::runtime_error("boom"));
    // A foreign exception says nothing about the kind, so the fallback decides, and without one it
    // is `unknown`.
    EXPECT_EQ(DesktopUpdateError::from(plain).kind(), DesktopUpdateFailure::unknown);
    EXPECT_EQ(DesktopUpdateError::from(plain, {}, DesktopUpdateFailure::nativeOperation).kind(),
              DesktopUpdateFailure::nativeOperation);
}

TEST(DesktopUpdateState, everyProgressStepIsANewStateAndEmptyKeepsTheRest) {
    DesktopUpdateState a;
    a.progress = 41;
    DesktopUpdateState b = a;
    b.progress = 42;
    // Progress has to take part in the comparison, or a step from 41 to 42 would look like no
    // change.
    EXPECT_NE(a, b);

    DesktopUpdateState full;
    full.phase = DesktopUpdatePhase::failed;
    full.update = DesktopUpdate{"2.0.0", "notes", 10, std::nullopt};
    full.error = DesktopUpdateError(DesktopUpdateFailure::unknown);
    full.progress = 50;
    full.failureCount = 3;
    full.internalUpdates = true;
    // Clears what belongs to the current offer but keeps the failure count, which the retry delay
    // depends on, and the chosen track.
    const DesktopUpdateState empty = full.empty();
    EXPECT_EQ(empty.phase, DesktopUpdatePhase::idle);
    EXPECT_FALSE(empty.update);
    EXPECT_FALSE(empty.error);
    EXPECT_EQ(empty.progress, 0);
    EXPECT_EQ(empty.failureCount, 3);
    EXPECT_TRUE(empty.internalUpdates);
}

TEST(SemanticVersion, ordersByPrecedence) {
    struct Case {
        const char* lower;
        const char* higher;
    };
    // Numeric parts compare as numbers, so beta.2 is below beta.11 and 1.9.0 below 1.10.0. A
    // number ranks below a word, and a shorter prerelease below its longer form.
    const Case cases[] = {
        {"1.4.0", "1.5.0"},           {"1.5.0-beta", "1.5.0"},      {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"}, {"1.9.0", "1.10.0"},
    };
    for (const auto& c : cases) {
        EXPECT_LT(SemanticVersion::parse(c.lower), SemanticVersion::parse(c.higher)) << c.lower << " < " << c.higher;
    }
    // The text after "+" has no say in the order.
    EXPECT_TRUE(SemanticVersion::parse("1.0.0+a").samePrecedence(SemanticVersion::parse("1.0.0+b")));
    // In turn: a missing part, a leading zero, an empty prerelease, a leading zero in a numeric
    // prerelease part, a letter in front, and an empty part between dots.
    for (const char* bad : {"1.2", "01.2.3", "1.2.3-", "1.2.3-01", "v1.2.3", "1.2.3-a..b"}) {
        EXPECT_FALSE(SemanticVersion::tryParse(QString::fromLatin1(bad))) << bad;
    }
}

}  // namespace
}  // namespace marvo
