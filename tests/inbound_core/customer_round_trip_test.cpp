/*
 * Follows customers from the server's JSON through record, entity and table mapper into SQLite and
 * back, comparing with a hand-written snapshot after mapping and again after reading. The table of
 * cases supplies JSON and expected result side by side, and entityOf performs the decoding for
 * both tests. The second test stays at the entity, where details that the stored form does not
 * show, such as untyped numbers and groups, can still be checked.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/network/clients/customers/customer_records.h"
#include "database/database_test_support.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"

using namespace marvo;
using namespace marvo::test;

namespace {

SyncCustomerEntity entityOf(const char* json) {
    return SyncCustomerEntityMapper::toEntity(fromJson<customers::CustomerDto>(Json::parse(json)));
}

// The expected snapshot is a function rather than a value, so it is built when the test asks for
// it and not while the static table is being initialised.
struct CustomerCase {
    const char* name;
    const char* json;
    std::function<CustomerSnapshot()> expected;
};

// The phone list is set to an empty list, not left absent, because both a missing and a null
// "phone_numbers" arrive as an empty list. The other fields keep their defaults, so a case states
// just what differs.
CustomerSnapshot withId(const QString& id) {
    CustomerSnapshot s;
    s.id = id;
    s.phoneNumbers = QStringList();
    return s;
}

const CustomerCase customerCases[] = {
    {"every scalar; integral and real numbers; cards and groups", R"({
        "id": "k1", "external_id": "e1", "company_id": "c1", "first_name": "Ali", "last_name": "Valiev",
        "middle_name": "M", "language": "uz", "date_of_birth": "1990-01-02", "gender": "male",
        "phone_numbers": ["+998901112233", "+998907776655"], "marital_status": "single",
        "registered_shop": {"id": "s1", "name": "Main"}, "last_purchase_date": "2024-05-01T10:00:00.123456",
        "channel": {"id": "ch", "company_id": "c1", "name": "Instagram"},
        "sms_notification": true, "phone_notification": false, "social_network_notification": true,
        "purchase_amount": 150, "debt_amount": 12.5, "email_notification": false,
        "groups": [{"id": "g1", "segment_conditions": {"a": [1, 2]}}, {"id": "g2"}, {"id": "g3"}],
        "created_at": "2023-01-01T00:00:00Z", "loyalty_program_id": "lp", "loyalty_program_level_id": "lv",
        "last_update_date": "2024-05-02T00:00:00+05:00", "balance": 150, "company_name": "Firm",
        "chat_id": "42", "first_purchase_date": "2023-02-02", "source_id": "src", "deleted_at": 1714550400.9,
        "cards": [{"id": "cd1", "name": "Gold", "code": "0001", "is_active": true}, {"id": "cd2"}]})",
     [] {
         // The JSON carries three groups, but nothing is set for them here; the entity test below
         // covers them.
         CustomerSnapshot s = withId("k1");
         s.externalId = "e1";
         s.companyId = "c1";
         s.firstName = "Ali";
         s.lastName = "Valiev";
         s.middleName = "M";
         s.language = "uz";
         s.dateOfBirth = "1990-01-02";
         s.gender = "male";
         s.phoneNumbers = QStringList{"+998901112233", "+998907776655"};
         s.maritalStatus = "single";
         s.registeredShop = CustomerRegisteredShopRecord{"s1", "Main"};
         s.lastPurchaseDate = "2024-05-01T10:00:00.123456";
         s.channel = CustomerChannelRecord{"ch", "c1", "Instagram"};
         s.smsNotification = true;
         s.phoneNotification = false;
         s.socialNetworkNotification = true;
         // Sent as the integer 150 and expected as a real number. The entity still holds it as an
         // integer, so the change of type happens in the table mapper.
         s.purchaseAmount = 150.0;
         s.debtAmount = 12.5;
         s.emailNotification = false;
         s.createdAt = "2023-01-01T00:00:00Z";
         s.loyaltyProgramId = "lp";
         s.loyaltyProgramLevelId = "lv";
         // Date texts pass through untouched: the +05:00 offset and the fraction in the last
         // purchase date are not normalised.
         s.lastUpdateDate = "2024-05-02T00:00:00+05:00";
         s.balance = 150.0;
         s.companyName = "Firm";
         s.chatId = "42";
         s.firstPurchaseDate = "2023-02-02";
         s.sourceId = "src";
         s.deletedAt = 1714550400;  // cut toward zero
         // The second card was sent with an id alone, so its remaining members keep their
         // defaults.
         s.cards = std::vector<CustomerCardRecord>{{"cd1", "Gold", "0001", true}, {"cd2"}};
         return s;
     }},
    {"missing lists: phones empty, cards absent", R"({"id": "k2"})", [] { return withId("k2"); }},
    {"null records and empty lists stay as sent", R"({"id": "k3", "phone_numbers": null, "cards": [], "groups": [],
        "registered_shop": null, "channel": null})",
     [] {
         CustomerSnapshot s = withId("k3");
         // An empty list that was sent stays a present, empty list, unlike the case before it,
         // where "cards" was missing and the field has no value. Null for the shop or the channel
         // counts as absent.
         s.cards = std::vector<CustomerCardRecord>{};
         return s;
     }},
};

}  // namespace

TEST(InboundCustomerRoundTrip, fixtureThroughEntityAndMapperToStoredRows) {
    for (const auto& c : customerCases) {
        SCOPED_TRACE(c.name);
        const SyncCustomerEntity entity = entityOf(c.json);
        const CustomerSnapshot mapped = SyncCustomerTableMapper::toSqliteSnapshot(entity);
        const CustomerSnapshot expected = c.expected();
        EXPECT_EQ(mapped, expected);

        // A new database for each case, so rows from an earlier customer cannot influence the
        // lookup.
        TempDatabase t;
        auto& dao = t.db->dao<CustomerDao>();
        ASSERT_TRUE(runSync(dao.addBulk({mapped})));
        auto stored = runSync(dao.find(*mapped.id));
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->serverConfirmedAtMs.has_value());  // the store stamps the merge
        // The stamp is set by the store and has no counterpart in the JSON, so it is checked for
        // presence and then cleared; left in place, it would make the comparison below fail.
        stored->serverConfirmedAtMs.reset();
        EXPECT_EQ(*stored, expected);

        // Decodes the same text a second time: two entities built separately must be equal by
        // value and share a hash.
        EXPECT_EQ(entityOf(c.json), entity);
        EXPECT_EQ(hashOf(entityOf(c.json)), hashOf(entity));
    }
}

TEST(InboundCustomerEntity, keepsAbsenceOrderAndUntypedValues) {
    // Relies on the full customer being the first entry of the table; a case inserted before it
    // would change what this test checks.
    const auto full = entityOf(customerCases[0].json);
    ASSERT_TRUE(full.groups.has_value());
    EXPECT_EQ(full.groups->size(), 3U);
    EXPECT_EQ((*full.groups)[0].segmentConditions, JsonValue(Json::parse(R"({"a": [1, 2]})")));
    // The number keeps the kind it had in the JSON, 150 being an integer, until the mapper turns
    // it into 150.0.
    EXPECT_TRUE(full.balance->isInt());
    EXPECT_FALSE(entityOf(R"({"id": "k2"})").cards.has_value());
    EXPECT_FALSE(entityOf(R"({"id": "k2"})").groups.has_value());
    EXPECT_TRUE(entityOf(R"({"id": "k2"})").phoneNumbers.empty());

    // Works on a copy, and the swap changes nothing but the order of two phone numbers, so the
    // inequality shows that order is part of equality.
    auto swapped = full;
    std::swap(swapped.phoneNumbers[0], swapped.phoneNumbers[1]);
    EXPECT_NE(swapped, full);
    // A member without a value is printed as null, not skipped or shown as empty text.
    EXPECT_TRUE(toString(SyncCustomerCardEntity{"cd1"}).startsWith("SyncCustomerCardEntity(id: cd1, name: null"));
}
