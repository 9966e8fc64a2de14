/*
 * Checks how stored shop and cheque template snapshots become the entities used above the
 * database. The snapshots are built by hand and mapped directly, so no table is read. Besides the
 * plain copies, the tests pin how empty columns, empty lists and missing nested records are read.
 */
#include <gtest/gtest.h>

#include "shared/data/cheque_mappings.h"
#include "shared/data/shop_table_mapper.h"

using namespace marvo;

TEST(ShopTableMapper, storedShopBecomesTheEntityWithFiscalFlagsReadStrictly) {
    ShopSnapshot s;
    s.shop.id = "s1";
    s.shop.companyId = "c1";
    s.shop.quadrature = 40.0;
    s.shop.cashBoxesCount = 2;
    s.phoneNumbers = {{"s1", "+1"}, {"s1", "+2"}};
    s.workingHours = {{"s1", "h1", 1, "09:00", "18:00", true}};
    // The last two numbers become ePos and webKassa. Box b1 holds 1 and nothing, which reads as
    // active and inactive; b2 holds 2 and 1, which reads as inactive and active.
    s.cashBoxes = {{"s1", "b1", "One", true, 1, std::nullopt}, {"s1", "b2", "Two", false, 2, 1}};
    const ShopEntity e = ShopTableMapper::toEntity(s);
    EXPECT_EQ(e.id, QString("s1"));
    EXPECT_EQ(e.phoneNumbers, (std::vector<QString>{"+1", "+2"}));
    EXPECT_EQ(e.quadrature, std::optional<Num>(Num(40)));
    EXPECT_EQ(e.cashBoxesCount, std::optional<Num>(Num(2)));
    ASSERT_EQ(e.cashBoxes->size(), 2u);
    EXPECT_EQ((*e.cashBoxes)[0].ePos, Status::active);
    EXPECT_EQ((*e.cashBoxes)[0].webKassa, Status::inactive) << "an empty column is inactive";
    EXPECT_EQ((*e.cashBoxes)[1].ePos, Status::inactive) << "only 1 is active";
    EXPECT_EQ((*e.cashBoxes)[1].webKassa, Status::active);
    // The row starts with the shop id and the entity with the hour's own id, so the first two
    // texts change places.
    EXPECT_EQ(e.workingHours, (std::vector<WorkingHourEntity>{{"h1", "s1", 1, "09:00", "18:00", true}}));
    EXPECT_EQ(ShopTableMapper::toEntity(ShopSnapshot{}).cashBoxes, std::vector<ShopCashBoxEntity>{})
        << "lists are present even when empty";
}

TEST(ChequeMappings, storedTemplateBecomesThePrintingEntity) {
    ChequeSnapshot s;
    s.id = "t1";
    // The local path goes to logoUrl and the server address stays in logo; different values here
    // would expose a swap.
    s.localLogoUrl = "/data/logo.png";
    s.logo = "https://server/logo.png";
    s.width = 80.0;
    s.logoImage = ChequeLogoImageSnapshot{"img", {}, {}, 10.5, {}, {}, {}, {}, {}};
    // Sequence 9 stands before 1 on purpose: a mapper that sorted by sequence would move the item
    // without an option to the front.
    s.chequeItems = {{"i2", "o2", "pc", ChequeOptionSnapshot{"o2", "footer", "Footer", 2}, 9, true},
                     {"i1", "o1", {}, std::nullopt, 1, false}};
    const ChequeEntity e = dbChequeToEntity(s);
    EXPECT_EQ(e.logoUrl, QString("/data/logo.png"));
    EXPECT_EQ(e.logo, QString("https://server/logo.png"));
    EXPECT_EQ(e.width, std::optional<Num>(Num(80)));
    ASSERT_TRUE(e.logoImage);
    EXPECT_EQ(e.logoImage->width, std::optional<Num>(Num(10.5)));
    ASSERT_EQ(e.chequeItems.size(), 2u);
    EXPECT_EQ(e.chequeItems[0].chequeOption.name, QString("Footer")) << "stored order, not sequence order";
    EXPECT_EQ(e.chequeItems[1].chequeOption, ChequeOptionEntity{}) << "a missing option reads as an empty one";
    EXPECT_TRUE(dbChequeToEntity(ChequeSnapshot{}).chequeItems.empty());
    EXPECT_EQ(dbChequeLogoImageToEntity(std::nullopt), std::nullopt);
}
