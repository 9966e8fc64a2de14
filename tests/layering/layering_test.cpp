/*
 * Checks the include graph of src/ against the layer table in src/layers.txt, and checks the
 * checker itself on small trees, tables and edge lists made up here. The LayeringOfSrc and
 * NewFilePlacement tests read the real table, so a change to src/ or layers.txt can fail them; the
 * other tests carry their own input. In most of them files go into a temporary folder, a table is
 * parsed from text, and layerViolations or unitCycles returns one line per problem. Those lines
 * are compared word for word, so rewording a message in the checker means changing the expected
 * strings too.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "include_layers.h"
#include "support/source_tree.h"

using marvo::test::LayerTable;
using ::testing::UnorderedElementsAre;

namespace {

// Set during static initialisation, so sourceDir() must not depend on anything main() sets up.
// Table patterns and reported paths are relative to this folder, which is why none of them starts
// with "src/".
const QString sourceRoot = marvo::test::sourceDir() + QStringLiteral("/src");

// The real tree: every #include "..." in src/ goes where the table lets it go.
TEST(LayeringOfSrc, everyIncludeFollowsTheLayerTable) {
    // A table line that cannot be read makes load throw, which fails the test before any include
    // is judged.
    const auto table = LayerTable::load(sourceRoot + QStringLiteral("/layers.txt"));
    const QStringList problems = marvo::test::layerViolations(sourceRoot, table);
    // An empty list also means that some pattern places each source file and that no "allow" line
    // has outlived its include, because both are reported in the same list.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// No two feature folders depend on each other, directly or through others: a change inside one
// can then break only the features standing on it.
TEST(LayeringOfSrc, noFeatureFoldersIncludeEachOther) {
    const auto table = LayerTable::load(sourceRoot + QStringLiteral("/layers.txt"));
    // Such a cycle can consist of includes that the layers allow and that go only to public faces,
    // so layerViolations can be empty while this list is not.
    const QStringList cycles = marvo::test::unitCycles(marvo::test::includeEdges(sourceRoot), table);
    EXPECT_TRUE(cycles.isEmpty()) << cycles.join(QLatin1Char('\n')).toStdString();
}

// A layer may include only layers declared above it in the table. That order rules out a cycle
// between the layers' libraries.
TEST(LayeringOfSrc, theLayersLinkInOneDirection) {
    const auto table = LayerTable::load(sourceRoot + QStringLiteral("/layers.txt"));
    // A table without layers would have no problems to report, so finding "base" first shows that
    // the table was really read.
    EXPECT_THAT(table.layers(), ::testing::Contains(QStringLiteral("base")));
    const QStringList problems = marvo::test::tableProblems(table);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Where files that do not exist yet will land: the build places them by the same table.
struct PlacementCase {
    // Below src/, without that prefix. The file need not exist, because layerOf matches the text
    // of the path and the test does not touch the disk for it.
    const char* path;
    const char* layer;
};

class NewFilePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(NewFilePlacement, landsInItsLayer) {
    // Static, so the table is read once and shared by all the cases, which only query it.
    static const auto table = LayerTable::load(sourceRoot + QStringLiteral("/layers.txt"));
    const auto& c = GetParam();
    EXPECT_EQ(table.layerOf(QString::fromLatin1(c.path)).value_or(QStringLiteral("<none>")), QString::fromLatin1(c.layer))
        << c.path;
}

// Some cases share a folder but not a layer: core/presentation/cubit.h is base while
// scaling_box.cpp beside it is ui. There a pattern narrower than the folder has to decide, and
// where it overlaps a wider one it must stand first in layers.txt, since the first match wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewFilePlacement,
    ::testing::Values(PlacementCase{"core/record/fields.h", "base"},
                      PlacementCase{"core/presentation/cubit.h", "base"},
                      PlacementCase{"core/presentation/scaling_box.cpp", "ui"},
                      PlacementCase{"core/database_sqlite/db_exception.h", "base"},
                      PlacementCase{"core/database_sqlite/daos/new_dao.cpp", "store"},
                      PlacementCase{"core/network/clients/auth/auth_client.cpp", "net"},
                      PlacementCase{"core/debugging/network_inspector_service.cpp", "capture"},
                      PlacementCase{"core/services/session/session_engine.cpp", "domain"},
                      PlacementCase{"features/auth/domain/login_use_case.h", "domain"},
                      PlacementCase{"features/auth/data/auth_repository_impl.cpp", "domain"},
                      PlacementCase{"features/auth/presentation/login_page.cpp", "ui"},
                      PlacementCase{"features/sync_engine/outbound_sync/data/queue_writer.cpp", "domain"},
                      PlacementCase{"features/sync_engine/core/sync_clock.cpp", "domain"},
                      PlacementCase{"features/sync_engine/di/sync_registration.cpp", "app"},
                      PlacementCase{"features/till/di/till_registration.cpp", "app"},
                      PlacementCase{"database/legacy_store.cpp", "domain"},
                      PlacementCase{"packages/weight_sdk/scale_driver.cpp", "domain"},
                      PlacementCase{"packages/custom_keyboard/key_button.cpp", "ui"},
                      PlacementCase{"app/di/auth_registration.cpp", "app"}));

struct PatternCase {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    const char* pattern;
    const char* path;
    bool matches;
};

class LayerPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(LayerPattern, matchesWholePathsOnly) {
    const auto& c = GetParam();
    // hasMatch() is also true for a match in the middle of a text, so the cases that expect false
    // rely on patternRegex anchoring the expression at both ends.
    EXPECT_EQ(LayerTable::patternRegex(QString::fromLatin1(c.pattern)).match(QString::fromLatin1(c.path)).hasMatch(),
              c.matches)
        << c.pattern << " against " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerPattern,
    ::testing::Values(
        PatternCase{"folderTakesItsFiles", "core/async/**", "core/async/stream.h", true},
        PatternCase{"folderTakesDeeperFiles", "core/async/**", "core/async/x/y.cpp", true},
        PatternCase{"folderIsNotAPrefixOfANeighbour", "core/async/**", "core/asyncx/a.h", false},
        PatternCase{"anyFeatureScreens", "features/**/presentation/**", "features/sale/presentation/a.h", true},
        PatternCase{"nestedFeatureScreens", "features/**/presentation/**",
                    "features/sync_engine/outbound_sync/presentation/p/b.cpp", true},
        PatternCase{"aFileNamedLikeAFolderIsNotTheFolder", "features/**/presentation/**",
                    "features/sale/data/presentation_mapper.h", false},
        PatternCase{"registrationAtFeatureRoot", "features/**/*_registration.*",
                    "features/till/di/till_registration.cpp", true},
        PatternCase{"registrationDeeper", "features/**/*_registration.*", "features/a/b/c_registration.h", true},
        PatternCase{"registrationMustEndTheName", "features/**/*_registration.*",
                    "features/sale/registration_queue.cpp", false},
        PatternCase{"starStaysInOneFolder", "core/debugging/*_dialog.*", "core/debugging/sub/x_dialog.h", false},
        PatternCase{"starMatchesInsideAName", "core/debugging/*_dialog.*",
                    "core/debugging/proxy_settings_dialog.cpp", true},
        PatternCase{"dotIsADot", "core/services/app_paths.*", "core/services/app_pathsXh", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A small tree with one file per kind of include the checker must judge.
class IncludeChecker : public ::testing::Test {
protected:
    // Creates the parent folders as needed and replaces a file that is already there. The path is
    // relative to the temporary root.
    void write(const QString& path, const QString& text) {
        const QString full = _dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        // ASSERT_TRUE returns from this function only, which must therefore be void. After a
        // failure the calling test goes on without the file, but already counts as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope at the end of this function, so the text is
        // on disk before the checker reads the tree.
        file.write(text.toUtf8());
    }
    QString root() const { return _dir.path(); }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder, which is deleted with its contents afterwards.
    QTemporaryDir _dir;
};

// The "never" line joins two folders of the one layer domain, an include the matrix alone would
// let through. Of the two "allow" lines, the first matches an include the test writes and the
// second names a file it does not write, so the second must be reported as unused.
const char* fixtureTable = R"(# three layers
layer base
layer domain base
layer ui domain base
never domain/shared/** domain/feature/**
allow base/legacy.cpp domain/d.h
allow base/gone.cpp domain/d.h
domain/**   domain
base/**     base
ui/**       ui
)";

TEST_F(IncludeChecker, namesFileLineAndBothLayersOfEveryRefusedInclude) {
    write(QStringLiteral("base/a.h"), QStringLiteral("#pragma once\n\n#include \"domain/d.h\"\n"));
    // Only the first include counts. No sqlite3.h lies in the tree, and <domain/d.h> is in angle
    // brackets; read as a quoted include, it would be a base file reaching up into domain.
    write(QStringLiteral("base/b.cpp"),
          QStringLiteral("#include \"base/a.h\"\n#include \"sqlite3.h\"\n#include <domain/d.h>\n"));
    // The same step from base to domain as in base/a.h, but an "allow" line names this file and
    // target. It gives no problem and keeps that line in use.
    write(QStringLiteral("base/legacy.cpp"), QStringLiteral("#include \"domain/d.h\"\n"));
    write(QStringLiteral("domain/d.h"), QStringLiteral("#pragma once\n"));
    // Neither include gives a problem: "d.h" is found beside the file, and domain may include
    // base. Blanks before and after the "#" are legal in a directive.
    write(QStringLiteral("domain/d.cpp"), QStringLiteral("#include \"d.h\"\n  #  include \"base/a.h\"\n"));
    write(QStringLiteral("domain/shared/x.h"), QStringLiteral("#include \"domain/feature/y.h\"\n"));
    write(QStringLiteral("domain/feature/y.h"), QStringLiteral("#include \"../d.h\"\n#include \"ui/u.h\"\n"));
    write(QStringLiteral("ui/u.h"), QStringLiteral("#pragma once\n"));
    write(QStringLiteral("ui/u.cpp"), QStringLiteral("#include \"u.h\"\n#include \"../base/a.h\"\n"));
    // No pattern places this file, so it is reported once, without a line number, and its include
    // of ui/u.h brings no second message.
    write(QStringLiteral("stray/z.h"), QStringLiteral("#include \"ui/u.h\"\n"));

    const auto table = LayerTable::parse(QString::fromLatin1(fixtureTable));
    // The order of the messages is free, but there must be exactly these five, so one false alarm
    // fails the test as surely as one missed include.
    EXPECT_THAT(marvo::test::layerViolations(root(), table),
                UnorderedElementsAre(
                    QStringLiteral("base/a.h:3: includes domain/d.h: layer base may not include layer domain"),
                    QStringLiteral("domain/feature/y.h:2: includes ui/u.h: layer domain may not include layer ui"),
                    QStringLiteral("domain/shared/x.h:1: includes domain/feature/y.h: refused by \"never "
                                   "domain/shared/** domain/feature/**\""),
                    QStringLiteral("stray/z.h: in no layer of the table"),
                    QStringLiteral("\"allow base/gone.cpp domain/d.h\": no such include any more; remove the line")));
}

TEST_F(IncludeChecker, resolvesIncludesBesideTheFileBeforeTheRoot) {
    // "d.h" beside domain/x.cpp is domain/d.h, not a root-level d.h.
    write(QStringLiteral("d.h"), QStringLiteral("#pragma once\n"));
    write(QStringLiteral("domain/d.h"), QStringLiteral("#pragma once\n"));
    write(QStringLiteral("domain/x.cpp"), QStringLiteral("#include \"d.h\"\n"));
    const auto edges = marvo::test::includeEdges(root());
    // Stops here if the count is wrong, since edges[0] must not be read from an empty vector. The
    // two headers include nothing, so the only edge is that of domain/x.cpp.
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].file, QStringLiteral("domain/x.cpp"));
    EXPECT_EQ(edges[0].target, QStringLiteral("domain/d.h"));
    EXPECT_EQ(edges[0].line, 1);
}

// A feature shows others only its public folder; the root composition reaches the public folders
// and each feature's composition headers besides; screens and controllers stay off the websocket.
// One including file and one included file per case.
struct FaceCase {
    const char* name;
    const char* from;
    const char* to;
    const char* problem;  // empty: the include is let through
};

const char* faceTable = R"(layer base
layer net base
layer domain net base
layer ui domain net base
layer app ui domain net base
never features/**/presentation/** net/websocket/**
face features/* public app/** di/*.h
net/**                        net
features/**/presentation/**   ui
features/**/di/**             app
features/**                   domain
shared/**                     domain
app/**                        app
)";

class PublicFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(PublicFace, judgesIncludesAcrossFeatures) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    const auto write = [&dir](const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).path());
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // The included file must exist, because an include that names no file of the tree is skipped
    // and a case that expects a refusal would find none.
    write(QString::fromLatin1(c.to), QStringLiteral("#pragma once\n"));
    // The target is spelled from the root. Nothing of that name lies beside the including file, so
    // the lookup falls through to its second step.
    write(QString::fromLatin1(c.from), QStringLiteral("#include \"%1\"\n").arg(QString::fromLatin1(c.to)));
    const QStringList problems = marvo::test::layerViolations(dir.path(), LayerTable::parse(QString::fromLatin1(faceTable)));
    // Empty text means that no problem of any kind may be reported; otherwise there must be
    // exactly one.
    if (*c.problem == 0)
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_THAT(problems, ::testing::ElementsAre(QStringLiteral("%1:1: includes %2: %3")
                                                         .arg(QString::fromLatin1(c.from), QString::fromLatin1(c.to),
                                                              QString::fromLatin1(c.problem))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublicFace,
    ::testing::Values(
        FaceCase{"ownInsides", "features/sale/presentation/p.cpp", "features/sale/data/d.h", ""},
        FaceCase{"anotherFeaturesFace", "features/payment/domain/x.h", "features/sale/public/order.h", ""},
        FaceCase{"anotherFeaturesInsides", "features/payment/presentation/p.cpp", "features/sale/presentation/state.h",
                 "outside the public face features/sale/public/"},
        FaceCase{"aDeeperFolderNamedPublicIsNoFace", "features/payment/data/x.cpp", "features/sale/data/public/y.h",
                 "outside the public face features/sale/public/"},
        FaceCase{"sharedCodeSeesOnlyFaces", "shared/s.cpp", "features/sale/data/d.h",
                 "outside the public face features/sale/public/"},
        FaceCase{"featureCompositionReachesItsOwnInsides", "features/payment/di/r.cpp",
                 "features/payment/presentation/page.h", ""},
        FaceCase{"featureCompositionSeesAnotherFeaturesFace", "features/payment/di/r.cpp", "features/till/public/port.h",
                 ""},
        FaceCase{"featureCompositionStaysOffAnotherFeaturesData", "features/quick_sale/di/r.cpp",
                 "features/sale/data/repository_impl.h", "outside the public face features/sale/public/"},
        FaceCase{"featureCompositionStaysOffAnotherFeaturesScreens", "features/payment/di/r.cpp",
                 "features/sale/presentation/state.h", "outside the public face features/sale/public/"},
        FaceCase{"featureCompositionStaysOffAnotherFeaturesComposition", "features/quick_sale/di/r.h",
                 "features/payment/di/registration.h", "outside the public face features/payment/public/"},
        FaceCase{"rootCompositionSeesAFeaturesFace", "app/di/routes.cpp", "features/sale/public/order.h", ""},
        FaceCase{"rootCompositionSeesAFacesFactories", "app/startup.cpp", "features/payment/public/di/opener.h", ""},
        FaceCase{"rootCompositionTakesACompositionHeader", "app/di/routes.cpp", "features/sale/di/sale_routes.h", ""},
        FaceCase{"rootCompositionTakesANestedEnginesCompositionHeader", "app/di/routes.cpp",
                 "features/sync_engine/di/first_load_route.h", ""},
        FaceCase{"rootCompositionStaysOffAFeaturesData", "app/di/routes.cpp", "features/sale/data/d.h",
                 "outside the public face features/sale/public/ and the composition headers features/sale/di/*.h"},
        FaceCase{"rootCompositionStaysOffAFeaturesScreens", "app/startup.cpp",
                 "features/sale/presentation/pages/page.h",
                 "outside the public face features/sale/public/ and the composition headers features/sale/di/*.h"},
        FaceCase{"rootCompositionStaysOffAnEnginesInsides", "app/session/gateway.h",
                 "features/sync_engine/outbound_sync/domain/engine.h",
                 "outside the public face features/sync_engine/public/ and the composition headers "
                 "features/sync_engine/di/*.h"},
        FaceCase{"rootCompositionStaysOffFilesDeeperInAComposition", "app/di/routes.cpp",
                 "features/sale/di/detail/parts.h",
                 "outside the public face features/sale/public/ and the composition headers features/sale/di/*.h"},
        FaceCase{"screensStayOffTheWebsocket", "features/sale/presentation/p.cpp", "net/websocket/w.h",
                 "refused by \"never features/**/presentation/** net/websocket/**\""},
        FaceCase{"dataLayerReadsTheWebsocket", "features/sale/data/d.cpp", "net/websocket/w.h", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The include graph between feature folders: a cycle through several folders is found and named
// with the include of each step; a one-way chain is no cycle.
TEST(UnitCycles, namesEachCycleWithTheIncludeOfEachStep) {
    QTemporaryDir dir;
    const auto write = [&dir](const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).path());
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // The first three files form the circle: sale includes payment, payment includes till, and
    // till includes sale on its third line.
    write(QStringLiteral("features/sale/di/a.cpp"), QStringLiteral("#include \"features/payment/public/p.h\"\n"));
    write(QStringLiteral("features/payment/public/p.h"), QStringLiteral("#include \"features/till/public/t.h\"\n"));
    write(QStringLiteral("features/till/public/t.h"),
          QStringLiteral("#pragma once\n\n#include \"features/sale/public/s.h\"\n"));
    write(QStringLiteral("features/sale/public/s.h"), QStringLiteral("#pragma once\n"));
    // quick_sale reaches the circle, but nothing in the circle leads back to it, so it must not
    // appear in the result.
    write(QStringLiteral("features/quick_sale/di/q.cpp"), QStringLiteral("#include \"features/till/public/t.h\"\n"));
    // This file lies in no unit and no other file includes it, so it ties no features together.
    write(QStringLiteral("shared/x.h"), QStringLiteral("#include \"features/till/public/t.h\"\n"));
    const auto table = LayerTable::parse(QString::fromLatin1(faceTable));
    const QStringList cycles = marvo::test::unitCycles(marvo::test::includeEdges(dir.path()), table);
    // One line for the whole circle, not one per feature in it. It starts at features/payment, the
    // first of the three names in sort order, although the include in sale was written first.
    EXPECT_THAT(cycles, ::testing::ElementsAre(QStringLiteral(
                            "features/payment -> features/till (features/payment/public/p.h:1) -> features/sale "
                            "(features/till/public/t.h:3) -> features/payment (features/sale/di/a.cpp:1)")));

    // Without the step back from the till to the sale, the rest is a chain.
    write(QStringLiteral("features/till/public/t.h"), QStringLiteral("#pragma once\n"));
    // The tree is read again because the earlier edges came from the old t.h. What remains is sale
    // to payment to till, and quick_sale to till, with no way back.
    EXPECT_TRUE(marvo::test::unitCycles(marvo::test::includeEdges(dir.path()), table).isEmpty());
}

// A feature that includes the root composition is tied to every feature the composition
// includes, although no feature includes another: the graph follows includes through files
// outside the features, and through a public header that only hands on the feature's insides.
TEST(UnitCycles, followsIncludesThroughTheRootCompositionAndPublicForwards) {
    using marvo::test::IncludeEdge;
    // Only the units of the face line matter here. The edges are given directly, so none of the
    // files named below has to exist.
    const auto table = LayerTable::parse(QString::fromLatin1(faceTable));
    // The path enters main_window at main_window_module.h and leaves it from
    // main_window_module.cpp, with no edge between the two. The circle closes only because all
    // files of a unit count as one node.
    const std::vector<IncludeEdge> throughApp{
        {QStringLiteral("features/payment/di/r.cpp"), 4, QStringLiteral("app/di/registrations.h")},
        {QStringLiteral("app/di/registrations.h"), 7, QStringLiteral("app/di/modules.h")},
        {QStringLiteral("app/di/modules.h"), 2, QStringLiteral("features/main_window/di/main_window_module.h")},
        {QStringLiteral("features/main_window/di/main_window_module.cpp"), 3,
         QStringLiteral("features/payment/public/opener.h")},
    };
    EXPECT_THAT(marvo::test::unitCycles(throughApp, table),
                ::testing::ElementsAre(QStringLiteral(
                    "features/main_window -> features/payment (features/main_window/di/main_window_module.cpp:3) -> "
                    "features/main_window (features/payment/di/r.cpp:4 via app/di/registrations.h:7 via "
                    "app/di/modules.h:2)")));

    // The step from port.h to port_impl.h stays inside till and is no edge between units, but
    // till's tie back to sale starts behind it.
    const std::vector<IncludeEdge> throughAForward{
        {QStringLiteral("features/sale/di/s.cpp"), 1, QStringLiteral("features/till/public/port.h")},
        {QStringLiteral("features/till/public/port.h"), 3, QStringLiteral("features/till/data/port_impl.h")},
        {QStringLiteral("features/till/data/port_impl.h"), 5, QStringLiteral("features/sale/public/cart.h")},
    };
    // The step back names port_impl.h:5, the include that leaves till. port.h is not listed with
    // "via", which is kept for files outside the units.
    EXPECT_THAT(marvo::test::unitCycles(throughAForward, table),
                ::testing::ElementsAre(QStringLiteral(
                    "features/sale -> features/till (features/sale/di/s.cpp:1) -> features/sale "
                    "(features/till/data/port_impl.h:5)")));

    // The composition including the features is no tie between them.
    const std::vector<IncludeEdge> composition(throughApp.begin() + 1, throughApp.end());
    // Starting at the second edge drops payment's include of app/. The app still reaches
    // main_window, and main_window reaches payment, but nothing leads back.
    EXPECT_TRUE(marvo::test::unitCycles(composition, table).isEmpty());
}

// The real tree with one include planted: a feature's composition that includes the app's list
// of modules closes a cycle with the features that list names.
TEST(LayeringOfSrc, aFeatureIncludingTheAppsModuleListIsACycle) {
    const auto table = LayerTable::load(sourceRoot + QStringLiteral("/layers.txt"));
    std::vector<marvo::test::IncludeEdge> edges = marvo::test::includeEdges(sourceRoot);
    // The tree must be free of cycles before the extra include is added; otherwise a cycle found
    // below might not come from it.
    ASSERT_TRUE(marvo::test::unitCycles(edges, table).isEmpty());
    // Only the edge is added, and no file is changed. The circle closes through the real
    // app/di/app_modules.h, so the test needs that header to lead, directly or through others, to
    // a feature that reaches payment.
    edges.push_back({QStringLiteral("features/payment/di/payment_module.cpp"), 1, QStringLiteral("app/di/app_modules.h")});
    const QStringList cycles = marvo::test::unitCycles(edges, table);
    ASSERT_FALSE(cycles.isEmpty());
    // The expected text stops after "app_modules.h:" because the line number that follows shifts
    // when the real header is edited.
    EXPECT_THAT(cycles.join(QLatin1Char('\n')).toStdString(),
                ::testing::HasSubstr("(features/payment/di/payment_module.cpp:1 via app/di/app_modules.h:"));
}

TEST(LayerTableRead, firstMatchingPatternWins) {
    const auto table = LayerTable::parse(QStringLiteral("layer base\nlayer ui base\ncore/x/page.* ui\ncore/** base\n"));
    EXPECT_EQ(table.layerOf(QStringLiteral("core/x/page.h")), QStringLiteral("ui"));
    EXPECT_EQ(table.layerOf(QStringLiteral("core/x/cubit.h")), QStringLiteral("base"));
    // A path that matches no pattern gives an empty optional, not a default layer.
    EXPECT_EQ(table.layerOf(QStringLiteral("other/a.h")), std::nullopt);
}

TEST(LayerTableRead, refusesLayersThatLinkBackwardsAndUnknownLayers) {
    // parse accepts both mistakes, since each line can be read by itself; tableProblems finds them
    // by comparing the lines. "layer ui base" is in order, because base is declared above it.
    const auto table = LayerTable::parse(QStringLiteral("layer base ui\nlayer ui base\na/** app\n"));
    EXPECT_THAT(marvo::test::tableProblems(table),
                UnorderedElementsAre(QStringLiteral("layer base may include ui, which is not declared before it"),
                                     QStringLiteral("pattern a/** names the unknown layer app")));
}

TEST(LayerTableRead, refusesLinesItCannotRead) {
    // In turn: a layer without a name, a pattern line with a third word, a pattern with a blank in
    // it, a "never" with one pattern, a "face" with three of its four fields, and a face folder
    // written as a pattern where a plain name belongs. EXPECT_THROW lets the loop go on after a
    // failure, and the text shows which input it was.
    for (const char* text : {"layer\n", "core/a base extra\n", "core/a b(c base\n", "never core/**\n",
                             "face features/* public app/**\n", "face features/* pub/* app/** di/*.h\n"})
        EXPECT_THROW(LayerTable::parse(QString::fromLatin1(text)), std::runtime_error) << text;
}

}  // namespace
