// The grid's column choice: its stored form, columns added since, and moves.
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/database_sqlite/daos/device_settings_daos.h"
#include "features/catalog/domain/catalog_columns.h"

namespace marvo {
namespace {

using namespace marvo::test;
using T = CatalogColumnType;

// Checks the grid's column choice as a list of type and shown flag in which order matters, so most
// cases compare whole lists. Decoding, encoding, building and moving are called directly with
// values. The last test saves and reads a choice through the repository, then writes a row through
// the DAO to reach text the repository's own save would not produce. Table cases put their name in
// the failure message and go on to the next case after a mismatch.
std::vector<TableSettingOption> shownOnly(std::vector<T> types) {
    std::vector<TableSettingOption> out;
    for (const T t : types) out.push_back({t, true});
    return out;
}

TEST(CatalogColumns, storedColumnsAreReadLenientlyAndUnknownOnesLeftOut) {
    struct Case {
        const char* what;
        const char* json;
        std::vector<TableSettingOption> options;
    };
    const std::vector<Case> cases{
        {"as written", R"([{"type":"brand","shop_id":null,"is_selected":false},{"type":"name","shop_id":null,"is_selected":true}])",
         {{T::brand, false}, {T::name, true}}},
        {"no is_selected counts as shown", R"([{"type":"barcode"},{"type":"name","is_selected":null}])",
         {{T::barcode, true}, {T::name, true}}},
        {"a type this program does not know", R"([{"type":"gallery","shop_id":null},{"type":"name"}])", {{T::name, true}}},
        {"empty", "[]", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTableColumns(QString::fromUtf8(c.json)), c.options) << c.what;
    // Leniency ends at the shape of the data: an object instead of a list, an entry without a
    // type, an entry that is a number and text that is not JSON must each throw. An unknown type,
    // by contrast, is only skipped.
    for (const char* broken : {R"({"type":"name"})", R"([{"is_selected":true}])", R"([3])", "not json"})
        EXPECT_THROW((void)decodeTableColumns(QString::fromUtf8(broken)), std::runtime_error) << broken;
    EXPECT_EQ(encodeTableColumns({{T::brand, false}, {T::name, true}}),
              QStringLiteral(R"([{"type":"brand","shop_id":null,"is_selected":false},{"type":"name","shop_id":null,"is_selected":true}])"));
}

TEST(CatalogColumns, aStoredChoiceKeepsItsOrderAndGainsColumnsAddedSince) {
    EXPECT_EQ(buildTableOptions(std::nullopt), defaultTableOptions());
    // Retail price is stored twice with opposite flags. The first entry decides, so it stays
    // shown, and the second is dropped: the built list is exactly as long as the default one.
    const auto built = buildTableOptions(CatalogTableSettingsEntity{{{T::retailPrice, true}, {T::name, false}, {T::retailPrice, false}}});
    ASSERT_EQ(built.size(), defaultTableOptions().size());
    EXPECT_EQ(built[0], (TableSettingOption{T::retailPrice, true}));
    EXPECT_EQ(built[1], (TableSettingOption{T::name, false}));
    EXPECT_EQ(built[2], (TableSettingOption{T::photo, true}));  // then every other column, shown, in default order
    EXPECT_EQ(built[3], (TableSettingOption{T::articule, true}));
    EXPECT_EQ(built.back(), (TableSettingOption{T::description, true}));
}

TEST(CatalogColumns, aMovedColumnTakesItsPlaceAmongTheShownOnes) {
    struct Case {
        const char* what;
        std::vector<TableSettingOption> options;
        T moved;
        // A zero-based place among the shown columns, counted with the moved one taken out. Moving
        // brand to 1 in name, category (hidden), barcode, brand leaves name and barcode shown;
        // place 1 is barcode, so brand goes right before it and category stays where it was.
        int to;
        std::vector<TableSettingOption> after;
    };
    const std::vector<Case> cases{
        {"to the front", shownOnly({T::name, T::barcode, T::brand}), T::brand, 0, shownOnly({T::brand, T::name, T::barcode})},
        {"one place on", shownOnly({T::name, T::barcode, T::brand}), T::name, 1, shownOnly({T::barcode, T::name, T::brand})},
        {"to the last place: after the last shown, ahead of hidden ones",
         {{T::name, true}, {T::barcode, true}, {T::brand, false}}, T::name, 1,
         {{T::barcode, true}, {T::name, true}, {T::brand, false}}},
        {"past the end is the last place", {{T::name, true}, {T::barcode, true}, {T::brand, false}}, T::name, 9,
         {{T::barcode, true}, {T::name, true}, {T::brand, false}}},
        {"every other column hidden: to the end", {{T::name, true}, {T::barcode, false}, {T::brand, false}}, T::name, 0,
         {{T::barcode, false}, {T::brand, false}, {T::name, true}}},
        {"a hidden column does not move", {{T::name, true}, {T::barcode, false}}, T::barcode, 0,
         {{T::name, true}, {T::barcode, false}}},
        {"hidden ones keep their places between", {{T::name, true}, {T::category, false}, {T::barcode, true}, {T::brand, true}},
         T::brand, 1, {{T::name, true}, {T::category, false}, {T::brand, true}, {T::barcode, true}}},
    };
    for (const auto& c : cases) EXPECT_EQ(reorderVisibleTableOption(c.moved, c.to, c.options), c.after) << c.what;
}

TEST(CatalogColumns, theChoiceIsStoredPerCompanyAndShop) {
    CatalogFixture f;
    // With nothing stored the repository answers with no choice, not with the defaults; filling
    // those in is left to buildTableOptions.
    EXPECT_FALSE(runSync(f.repo.getTableSettings("c1", "s1")));
    const CatalogTableSettingsEntity mine{{{T::brand, true}, {T::name, false}}, false};
    runSync(f.repo.saveTableSettings(mine, "c1", "s1"));
    EXPECT_EQ(runSync(f.repo.getTableSettings("c1", "s1")), mine);
    // Still empty after the save for s1: a choice does not spill over to another shop of the same
    // company.
    EXPECT_FALSE(runSync(f.repo.getTableSettings("c1", "s2")));
    // A row another program wrote as an object instead of a list cannot be read.
    runSync(f.t.db->dao<CatalogTableSettingsDao>().write("c1", "s2", R"({"type":"name"})", false, QDateTime::currentDateTime()));
    // Reading must fail here rather than answer empty, as it did for s2 above, so an unreadable
    // row is not taken for a choice never made.
    EXPECT_ANY_THROW(runSync(f.repo.getTableSettings("c1", "s2")));
}

}  // namespace
}  // namespace marvo
