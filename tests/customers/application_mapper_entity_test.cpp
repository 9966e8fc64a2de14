/*
 * Checks how server records and stored rows become application entities. Records come from JSON
 * text and rows from a helper, both behind shared pointers, and each is passed through its mapper
 * before the entity's fields are compared. The file also supplies the entity that the tests of the
 * opposite direction start from.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "application_mapper_test_support.h"
#include "shared/data/application_mappers.h"
#include "shared/domain/application_entity.h"

using namespace marvo;

namespace marvo::test {
// The shared pointer remembers how to delete the entity, so callers that see only its forward
// declaration can still release it.
std::shared_ptr<const ApplicationEntity> applicationEntity(bool active, QStringList phones) {
    ApplicationEntity e;
    e.id = "app";
    e.name = "Весы";
    e.phoneNumbers.assign(phones.begin(), phones.end());
    e.isCompanyStatusActive = active;
    e.price = 1.5;
    return std::make_shared<const ApplicationEntity>(e);
}
}  // namespace marvo::test

TEST(ApplicationMappers, serverRecordWithoutIdIsRejectedAndAnEmptyIdPasses) {
    try {
        (void)ApplicationDtoMapper::toEntity(*test::applicationDtoFromJson(R"({"name": "x"})"));
        // Reached only if the conversion did not throw; FAIL also ends the test here.
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "application response has no id");
    }
    EXPECT_EQ(ApplicationDtoMapper::toEntity(*test::applicationDtoFromJson(R"({"id": ""})")).id, "");
}

TEST(ApplicationMappers, serverRecordNumbersAndActivation) {
    const auto active = ApplicationDtoMapper::toEntity(*test::applicationDtoFromJson(
        R"({"id": "a", "price": 15000, "trial_days_limit": 7.0, "status": 2, "app_company_status": 1,
            "phone_numbers": ["+1"], "site": ""})"));
    EXPECT_TRUE(active.isCompanyStatusActive);
    EXPECT_EQ(active.price, 15000.0);
    EXPECT_EQ(active.trialDaysLimit, 7);
    EXPECT_EQ(active.status, 2);
    EXPECT_TRUE(hasContactInfo(active));
    // Only 1 means active: 2, 0 and a missing status all give false, so a test for non-zero would
    // be wrong.
    for (const char* json : {R"({"id": "a", "app_company_status": 2})", R"({"id": "a", "app_company_status": 0})",
                             R"({"id": "a"})"})
        EXPECT_FALSE(ApplicationDtoMapper::toEntity(*test::applicationDtoFromJson(json)).isCompanyStatusActive) << json;
}

TEST(ApplicationMappers, storedRowWithoutPhonesGivesAnEmptyListSoTheSiteDecides) {
    const auto withoutSite = ApplicationTableDataMapper::toEntity(*test::applicationRowWithoutPhones(""));
    EXPECT_TRUE(withoutSite.phoneNumbers.empty());
    EXPECT_FALSE(withoutSite.isCompanyStatusActive);
    EXPECT_FALSE(hasContactInfo(withoutSite));
    // The phone list is empty in both rows, so the site alone makes the difference.
    EXPECT_TRUE(hasContactInfo(ApplicationTableDataMapper::toEntity(*test::applicationRowWithoutPhones("x.uz"))));
}
