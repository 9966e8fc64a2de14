/*
 * Checks the DAOs for the catalogue's reference data (categories, suppliers, brands, measurement
 * units, characteristics) and for the product settings against a temporary database. Each test
 * writes through a DAO and reads back through the same DAO, comparing what was stored rather than
 * how. The tests share no state, since each one builds its own database. The settings test also
 * builds its own schema registry, because the settings refer to a company table that is described
 * here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/schema_registry.h"
#include "product_fixtures.h"

using namespace marvo;
using namespace marvo::test;

namespace marvo {
// Declared by hand instead of through a header, so the signature and the namespace must match the
// definition or the test program does not link.
void registerProductTables(SchemaRegistry& r);

// The company table belongs to the company store; its key is all the settings refer to.
struct CompanyKeyRow {
    QString id;
    bool operator==(const CompanyKeyRow&) const = default;
};
template <>
struct Fields<CompanyKeyRow> {
    using T = CompanyKeyRow;
    static constexpr auto name = "CompanyKeyRow";
    static constexpr auto fields = entries(
        field("id", &T::id)
    );
};
// Maps the row to a table named "company" with a single key column, which is enough for a settings
// row to have a company to point at.
template <>
struct TableOf<CompanyKeyRow> {
    static constexpr const char* name = "company";
    static constexpr auto columns = entries(col("id", &CompanyKeyRow::id, PrimaryKey));
};
}  // namespace marvo

namespace {

// The defaults give a live category without ancestors. A deletedAt of 0 is a set value and differs
// from nullopt; the tests below use both.
CatalogCategorySnapshot category(const QString& id, const QString& name, std::vector<QString> parents = {},
                                 std::optional<qint64> deletedAt = std::nullopt) {
    CatalogCategorySnapshot c;
    c.id = id;
    c.name = name;
    c.allParentIds = std::move(parents);
    c.deletedAt = deletedAt;
    return c;
}

// Keeps the order of the list, so comparing the result checks the order as well as the membership.
std::vector<QString> idsOf(const std::vector<CatalogCategorySnapshot>& list) {
    std::vector<QString> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

}  // namespace

TEST(CatalogCategories, writesKeepOrderAndAncestors) {
    TempDatabase t;
    auto& dao = t.db->dao<CatalogCategoryDao>();
    runSync(dao.putAll({category("X", "x"), category("Y", "y", {"A", "B", "A"}), category("Y", "dropped", {"Z"})}));
    // Y is already stored and Z is new. The list read next holds Y once, between X and Z, so a
    // rewrite neither adds a second row nor moves the category.
    runSync(dao.putAll({category("Y", "y2"), category("Z", "z")}));
    const auto all = runSync(dao.getAll());
    EXPECT_EQ(idsOf(all), (std::vector<QString>{"X", "Y", "Z"}));
    EXPECT_EQ(all[1].name, "y2");
    EXPECT_TRUE(all[1].allParentIds.empty());  // rewritten with its latest (empty) ancestor list
    // The repeated "A" is stored once, at its first place: A, B, A reads back as A, B.
    runSync(dao.putAll({category("Y", "y3", {"A", "B", "A"})}));
    EXPECT_EQ(runSync(dao.find("Y"))->allParentIds, (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(runSync(dao.find("nope")), std::nullopt);
    runSync(dao.clear());
    EXPECT_TRUE(runSync(dao.getAll()).empty());
}

TEST(CatalogCategories, searchIgnoresLetterCaseLikeTheProductSearch) {
    TempDatabase t;
    auto& dao = t.db->dao<CatalogCategoryDao>();
    // Category 3 has a deletion time and must not be found. Category 4 has deletedAt 0, which
    // counts as live, so it must be.
    runSync(dao.putAll({category("1", "Drinks"), category("2", "НАПИТКИ"), category("3", "drinks old", {}, 1700000000000),
                        category("4", "soft drinks", {}, 0)}));
    struct Case {
        QString text;
        std::vector<QString> ids;
    };
    // "RIN" finds "Drinks" and "soft drinks", so the match may start inside a word. The Cyrillic
    // case needs folding beyond ASCII, which SQLite's built-in lower() does not do. An empty text
    // returns each live category, and a text without a match gives an empty list.
    for (const auto& c : {Case{"drinks", {"1", "4"}}, Case{"RIN", {"1", "4"}}, Case{"напит", {"2"}}, Case{"", {"1", "2", "4"}},
                          Case{"cola", {}}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(idsOf(runSync(dao.search(c.text))), c.ids);
    }
}

TEST(CatalogCategories, markDeletedExceptStampsLiveCategoriesAndFailsLoudly) {
    Log::init();
    TempDatabase t;
    auto& dao = t.db->dao<CatalogCategoryDao>();
    runSync(dao.putAll({category("a", "a"), category("b", "b", {}, 0), category("c", "c", {}, 5)}));
    // Only "a" is on the keep list. "b" holds 0, counts as live and is stamped with 99, while "c"
    // already holds a real time.
    runSync(dao.markDeletedExcept({"a"}, 99));
    const auto all = runSync(dao.getAll());
    EXPECT_EQ(all[0].deletedAt, std::nullopt);
    EXPECT_EQ(all[1].deletedAt, 99);
    EXPECT_EQ(all[2].deletedAt, 5);  // already deleted: keeps its time

    // A failure must reach the caller, so that a sync pass is not counted as complete.
    runSync(t.db->write({}, [](Sql& sql) {
        // The trigger aborts an update of the table as soon as a row is touched, and its text 'no'
        // becomes the error message looked for below.
        sql.execScript("CREATE TRIGGER refuse BEFORE UPDATE ON catalog_categories BEGIN SELECT RAISE(ABORT, 'no'); END;");
    }));
    try {
        // With an empty keep list "a" is the one category still live, so the update has a row to
        // touch and the trigger fires.
        runSync(dao.markDeletedExcept({}, 100));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no")) << e.what();
    }
    EXPECT_TRUE(logged("mark deleted product categories error"));
    // The failed call left no trace: "a" still has no deletion time.
    EXPECT_EQ(runSync(dao.find("a"))->deletedAt, std::nullopt);
}

TEST(CatalogReferences, suppliersBrandsUnitsAndCharacteristicsUpsertInPlace) {
    TempDatabase t;
    auto& suppliers = t.db->dao<SupplierDao>();
    // The listener appends to this by reference. It is declared before the subscription and so
    // destroyed after it.
    std::vector<std::vector<SupplierSnapshot>> seen;
    auto stream = suppliers.watchAll();
    auto sub = stream.listen([&](const std::vector<SupplierSnapshot>& v) { seen.push_back(v); });
    // Waits for the first list before writing, so that it is not merged with the lists that the
    // writes cause.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    // "s1" comes twice in one call, with different names and phone numbers.
    runSync(suppliers.putAll({{"s1", "", "co", "One", 0, 0, 0, 0, {"+1", "+2", "+1"}, 0},
                              {"s2", "", "co", "Two", 0, 0, 0, 0, {"+3"}, 0},
                              {"s1", "", "co", "Dup", 0, 0, 0, 0, {"+9"}, 0}}));
    // The put carries no phone numbers, so those stored for "s1" must go while those of "s2" stay.
    runSync(suppliers.put({"s1", "e", "co", "One again", 1, 2, 3, 4, {}, 5}));
    const auto all = runSync(suppliers.getAll());
    // An ASSERT, because the lines after it index into the list.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "One again");
    EXPECT_TRUE(all[0].phoneNumbers.empty());
    EXPECT_EQ(all[1].phoneNumbers, std::vector<QString>{"+3"});
    // One list from the start and one for each of the two writes make three; more are accepted.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 3; }));

    auto& brands = t.db->dao<BrandDao>();
    runSync(brands.putAll({{"b1", "B", "co", QString("logo")}, {"b2", "C", "co", std::nullopt}}));
    // The missing logo overwrites the stored one instead of leaving it alone, and "b2", absent
    // from this call, is kept.
    runSync(brands.putAll({{"b1", "B2", "co", std::nullopt}}));
    EXPECT_EQ(runSync(brands.getAll()), (std::vector<BrandSnapshot>{{"b1", "B2", "co", std::nullopt}, {"b2", "C", "co", std::nullopt}}));

    auto& units = t.db->dao<MeasurementUnitDao>();
    // Within one call the first entry for an id wins: "kg" is stored and "dup" is ignored.
    runSync(units.putAll({{"u1", "kg", "co", "kg", "0.000", true, false}, {"u1", "dup", "co", "d", "1", true, true}}));
    EXPECT_EQ(runSync(units.getAll()), (std::vector<MeasurementUnitSnapshot>{{"u1", "kg", "co", "kg", "0.000", true, false}}));

    auto& characteristics = t.db->dao<ProductCharacteristicDao>();
    runSync(characteristics.putAll({{"c1", "co", "Colour", "colour", true, false, true, true, "text", 7}}));
    // The same characteristic sent again without a deletion time is live again: the stored 7 is
    // cleared.
    runSync(characteristics.putAll({{"c1", "co", "Colour", "colour", true, false, true, true, "text", std::nullopt}}));
    EXPECT_EQ(runSync(characteristics.getAll()).front().deletedAt, std::nullopt);
    runSync(characteristics.clear());
    EXPECT_TRUE(runSync(characteristics.getAll()).empty());
}

TEST(ProductSettings, replaceKeepsOneCompanyAndRefusesInconsistentInput) {
    TempDatabase t(false);
    SchemaRegistry registry;
    registerProductTables(registry);
    registry.addTable<CompanyKeyRow>(8);
    DatabaseOpenOptions options;
    options.registry = &registry;
    t.reopen(options);
    // Both companies are stored before any settings, so that each settings row written below has
    // its company.
    runSync(t.db->write({}, [](Sql& sql) {
        insert(sql, CompanyKeyRow{"A"});
        insert(sql, CompanyKeyRow{"B"});
    }));
    auto& dao = t.db->dao<ProductSettingsDao>();
    // The discount id "d1" is used here for company B and again for A below, which works because
    // replacing the settings removes B's discounts too.
    runSync(dao.replace({{"B", true, 10, false, false}, {{"d1", "B", 5, 0}}}));
    // The discounts are listed against their sequence, d2 with 2 before d1 with 1, so the order
    // read back cannot come from the input.
    const ProductSettingsSnapshot a{{"A", true, 15, true, false}, {{"d2", "A", 7, 2}, {"d1", "A", 3, 1}}};
    runSync(dao.replace(a));
    EXPECT_EQ(runSync(dao.get("B")), std::nullopt);
    const auto read = runSync(dao.get("A"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->discounts.front().id, "d1");  // by sequence
    // Counts the whole table, not just A's rows: 2 means that B's discount is gone.
    EXPECT_EQ(t.scalar("SELECT count(*) FROM product_setting_discounts"), SqlValue(qint64{2}));

    // The first input has an empty company id; the second puts a discount of company B into the
    // settings of A. Both must be refused with a logic_error carrying exactly this message.
    for (const auto& [bad, message] : {std::pair{ProductSettingsSnapshot{{"", true, 1, true, true}, {}},
                                                 "product settings have no company id"},
                                       std::pair{ProductSettingsSnapshot{{"A", true, 1, true, true}, {{"x", "B", 1, 0}}},
                                                 "quick discount belongs to a different company"}}) {
        try {
            runSync(dao.replace(bad));
            ADD_FAILURE() << message;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // Compares the complete settings with those read before the refused calls, so a refusal that
    // had already removed or changed something would show.
    EXPECT_EQ(runSync(dao.get("A")), read);
    runSync(dao.clear());
    EXPECT_EQ(runSync(dao.get("A")), std::nullopt);
}
