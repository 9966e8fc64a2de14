/*
 * Checks the way from entity to table row, where the activation flag becomes a number and the
 * phones become a list value. It also supplies a row without phones for the tests that read rows
 * back.
 */
#include <gtest/gtest.h>

#include "application_mapper_test_support.h"
#include "core/database_sqlite/tables/application_table.h"
#include "shared/data/application_mappers.h"

using namespace marvo;

namespace marvo::test {
std::shared_ptr<const ApplicationTableData> applicationRowWithoutPhones(const QString& site) {
    // Fields other than the id and the site keep their defaults, so the phones stay unset.
    ApplicationTableData row;
    row.id = "app";
    row.site = site;
    return std::make_shared<const ApplicationTableData>(row);
}
}  // namespace marvo::test

TEST(ApplicationMappers, entityToRowWritesActivationAsOneOrZero) {
    const auto active = ApplicationEntityMapper::toTableData(*test::applicationEntity(true, {"+1", "+2"}));
    EXPECT_EQ(active.appCompanyStatus, 1);
    EXPECT_EQ(active.phoneNumbersJson, (PhoneNumberList{{"+1", "+2"}}));
    EXPECT_EQ(active.name, "Весы");
    EXPECT_EQ(active.price, 1.5);
    const auto inactive = ApplicationEntityMapper::toTableData(*test::applicationEntity(false, {}));
    EXPECT_EQ(inactive.appCompanyStatus, 0);
    EXPECT_EQ(inactive.phoneNumbersJson, PhoneNumberList{});
}
