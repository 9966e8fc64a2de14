/*
 * Checks how shop, cashbox and company records turn into table rows, with plain values and no
 * database. Each test fills a record, maps it and compares the resulting fields, then blanks a
 * required id and maps again to see the refusal. Refusals pass through one helper that turns the
 * thrown StoreStateError into its message, so the exact wording is pinned as well.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/store_state_error.h"
#include "shared/data/company_dto_table_mappers.h"

using namespace marvo;

namespace {
// Gives back the error's message, or "no error" when the mapping succeeds, so a missing refusal
// shows up as a readable mismatch. Other exception types are not caught and fail the test.
template <typename F>
QString refusal(F map) {
    try {
        map();
    } catch (const StoreStateError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}
}  // namespace

TEST(ShopDtoTableMapper, recordBecomesRowsUnderTheChosenCompany) {
    shops::ShopDto d;
    d.id = "s1";
    d.companyId = "";
    d.quadrature = Num(12);
    // The fraction is dropped, not rounded: 2.9 is stored as 2.
    d.cashBoxesCount = Num(2.9);
    // The repeated "+1" must give one row; the first occurrence decides the order.
    d.phoneNumbers = {"+1", "+2", "+1"};
    shops::WorkingHoursDto hour;
    hour.id = "h1";
    // This id must not reach the row, which is filed under "s1", the shop that holds the hour.
    hour.shopId = "other";
    hour.weekDay = Num(3.0);
    d.workingHours = std::vector{hour};
    d.cashBoxes = std::vector{shops::CashBoxesDto{"b1", "Till", true, 1, 0}};
    const ShopSnapshot s = ShopDtoTableMapper::toSqliteSnapshot(d, "signed-in");
    EXPECT_EQ(s.shop.companyId, "signed-in");
    EXPECT_EQ(s.shop.quadrature, 12.0);
    EXPECT_EQ(s.shop.cashBoxesCount, 2);
    EXPECT_EQ(s.phoneNumbers, (std::vector<ShopPhoneNumberTableData>{{"s1", "+1"}, {"s1", "+2"}}));
    EXPECT_EQ(s.workingHours, (std::vector<ShopWorkingHourTableData>{{"s1", "h1", 3, {}, {}, {}}}));
    EXPECT_EQ(s.cashBoxes, (std::vector<ShopCashBoxTableData>{{"s1", "b1", "Till", true, 1, 0}}));
    EXPECT_EQ(refusal([&] { ShopDtoTableMapper::toSqliteSnapshot(d, ""); }), "shop snapshot has no shop or company id");
    // Now the company is given and the shop id is empty; either gap alone is enough for the same
    // message.
    d.id = "";
    d.companyId = "c1";
    EXPECT_EQ(refusal([&] { ShopDtoTableMapper::toSqliteSnapshot(d, "c1"); }), "shop snapshot has no shop or company id");
}

TEST(CashboxDtoTableMapper, recordBecomesCashboxAndConfigurationRows) {
    cashbox::CashBoxDto d;
    d.id = "k1";
    d.shopId = "s1";
    d.ePos = Num(1);
    d.localPaymentTypes = true;
    cashbox::EditOrderCompanyPaymentTypeDto type;
    type.id = "pt1";
    type.companyId = "c1";
    type.paymentType = cashbox::PaymentTypeDto{"base", "Cash"};
    type.name = "Cash";
    type.isCashPaymentType = true;
    d.paymentTypes = std::vector{cashbox::PaymentTypesDto{"cfg1", type, true},
                                 cashbox::PaymentTypesDto{"cfg2", std::nullopt, false}};
    const CashboxSnapshot s = CashboxDtoTableMapper::toSqliteSnapshot(d, "c1");
    EXPECT_EQ(s.cashbox, (CashboxTableData{"k1", "c1", "s1", {}, {}, 1, true}));
    ASSERT_EQ(s.paymentTypes.size(), 2u);
    EXPECT_EQ(s.paymentTypes[0].companyPaymentTypeId, QString("pt1"));
    EXPECT_EQ(s.paymentTypes[0].paymentTypeName, QString("Cash"));
    EXPECT_EQ(s.paymentTypes[0].sequence, std::nullopt);
    // Without a company payment type, cfg2 fills just the keys and the active flag; the other
    // columns keep their defaults.
    CashboxPaymentTypeTableData bare;
    bare.cashboxId = "k1";
    bare.id = "cfg2";
    bare.isActive = false;
    EXPECT_EQ(s.paymentTypes[1], bare);
    // The cashbox and company ids are still present, so the absent shop id alone causes the
    // refusal.
    d.shopId = std::nullopt;
    EXPECT_EQ(refusal([&] { CashboxDtoTableMapper::toSqliteSnapshot(d, "c1"); }),
              "cashbox snapshot has no cashbox, company or shop id");
}

TEST(CompanyTableMapper, copiesTheRecordAndRefusesAMissingId) {
    company::CompanyResponse r;
    r.id = "c1";
    r.name = "Acme";
    r.shopsCount = Num(3.7);
    r.financesEnabled = true;
    r.chargebeeClientId = "cb";
    const CompanyTableData row = CompanyTableMapper::toTableData(r);
    EXPECT_EQ(row.id, "c1");
    EXPECT_EQ(row.name, QString("Acme"));
    EXPECT_EQ(row.shopsCount, 3);
    EXPECT_EQ(row.financesEnabled, true);
    EXPECT_EQ(row.chargebeeClientId, QString("cb"));
    r.id = "";
    EXPECT_EQ(refusal([&] { CompanyTableMapper::toTableData(r); }), "company response has no id");
}

