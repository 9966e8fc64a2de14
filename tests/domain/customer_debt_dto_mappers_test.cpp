/*
 * Checks two mappers that work in opposite directions: a stored customer snapshot becomes a
 * network DTO, and a downloaded client debt becomes a database snapshot. The customer tests build
 * their input by hand, while the debt test parses JSON text first and so depends on fromJson as
 * well. Parts missing from the input are expected to stay nullopt, except for phone lists, which
 * come out empty.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/models/client_debt_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/debts/client_debt_records.h"
#include "shared/data/customer_debt_dto_mappers.h"

using namespace marvo;

namespace {

TEST(CustomerSnapshotDtoMapper, copiesTheStoredCustomerWithItsParts) {
    CustomerSnapshot s;
    s.id = "c-1";
    s.serverConfirmedAtMs = 99;
    s.localRevision = 4;
    s.firstName = "Ivan";
    s.phoneNumbers = QStringList{"+998 1", "+998 2"};
    s.registeredShop = CustomerRegisteredShopRecord{.id = "shop-1", .name = "Main"};
    s.channel = CustomerChannelRecord{.id = "ch", .companyId = "co", .name = "Instagram"};
    s.purchaseAmount = 1500.5;
    s.balance = 20.0;
    s.deletedAt = 1700000000;
    s.cards = std::vector<CustomerCardRecord>{{.id = "k1", .code = "001", .isActive = true}, {.id = "k2"}};

    const customers::CustomerDto dto = CustomerSnapshotDtoMapper::toDto(s);
    EXPECT_EQ(dto.id, "c-1");
    EXPECT_EQ(dto.firstName, "Ivan");
    // The stored QStringList becomes a std::vector<QString> in the same order.
    EXPECT_EQ(dto.phoneNumbers, (std::vector<QString>{"+998 1", "+998 2"}));
    EXPECT_EQ(dto.registeredShop, (customers::RegisteredShopDto{.id = "shop-1", .name = "Main"}));
    EXPECT_EQ(dto.channel, (customers::ChannelDto{.id = "ch", .companyId = "co", .name = "Instagram"}));
    // 1500.5 has an exact binary form, so plain equality of doubles is enough here.
    EXPECT_EQ(dto.purchaseAmount->toDouble(), 1500.5);
    EXPECT_EQ(dto.balance->toDouble(), 20.0);
    EXPECT_EQ(dto.deletedAt, Num(qint64{1700000000}));
    // Guards the dereference below: reading an empty optional is undefined, so the test must stop
    // here if cards are missing.
    ASSERT_TRUE(dto.cards);
    // The second card has just an id, which shows that code and isActive stay absent for that card
    // and are not taken from its neighbour.
    EXPECT_EQ(*dto.cards, (std::vector<customers::CardDto>{{.id = "k1", .code = "001", .isActive = true}, {.id = "k2"}}));
    EXPECT_EQ(dto.groups, std::nullopt);
}

// Compares the whole DTO with one that has just an id, so a default invented by the mapper for
// some other field fails here too.
TEST(CustomerSnapshotDtoMapper, absentPartsStayAbsentAndPhonesBecomeEmpty) {
    const customers::CustomerDto dto = CustomerSnapshotDtoMapper::toDto(CustomerSnapshot{.id = "c-2"});
    EXPECT_EQ(dto, (customers::CustomerDto{.id = "c-2"}));
    EXPECT_TRUE(dto.phoneNumbers.empty());
    EXPECT_EQ(dto.cards, std::nullopt);
}

TEST(ClientDebtItemDtoTableMapper, storesADownloadedDebtUnderTheGivenCompany) {
    // The transaction's debt_id "d-0" differs from the enclosing "d-1", so a mapper that copied
    // the parent's id would be caught.
    const auto dto = fromJson<debts::ClientDebtItemDto>(Json::parse(R"({
        "id": "d-1", "amount": 1500, "comment": "later", "deleted_at": "2024-01-01",
        "customer": {"id": "c-1", "name": "Ivan I"},
        "shop": {"id": "s-1", "name": "Main"},
        "payments": ["p-1"], "contact_phones": ["+998"],
        "transactions": [{
            "id": "t-1", "debt_id": "d-0", "amount": 2.5,
            "customer": {"id": "c-1", "customer_type": "person"},
            "created_by": {"id": "u-1", "first_name": "Anna"},
            "payments": [{"id": "tp-1", "amount": 7, "payment_type": {"id": "cpt", "payment_type_id": "pt"}},
                         {"id": "tp-2"}]
        }]
    })"));

    const ClientDebtSnapshot s = ClientDebtItemDtoTableMapper::toSqliteSnapshot(dto, "company-a");
    // The JSON names no company; the value can come only from the second argument.
    EXPECT_EQ(s.companyId, "company-a");
    // The integer 1500 in the JSON is stored as a real number, while the missing paid amount stays
    // absent and does not become 0.
    EXPECT_EQ(s.amount, 1500.0);
    EXPECT_EQ(s.paidAmount, std::nullopt);
    EXPECT_EQ(s.comment, "later");
    EXPECT_EQ(s.customer, (ClientDebtCustomerRecord{.id = "c-1", .name = "Ivan I"}));
    EXPECT_EQ(s.shop, (ClientDebtShopRecord{.id = "s-1", .name = "Main"}));
    EXPECT_EQ(s.createdBy, std::nullopt);
    EXPECT_EQ(s.payments, QStringList{"p-1"});
    EXPECT_EQ(s.contactPhones, QStringList{"+998"});

    ASSERT_EQ(s.transactions.size(), 1u);
    const ClientDebtTransactionRecord& t = s.transactions.front();
    EXPECT_EQ(t.debtId, "d-0");
    EXPECT_EQ(t.amount, 2.5);
    EXPECT_EQ(t.createdBy, (ClientDebtCreatedByRecord{.id = "u-1", .firstName = "Anna"}));
    EXPECT_EQ(t.shop, std::nullopt);
    ASSERT_TRUE(t.customer);
    EXPECT_EQ(t.customer->customerType, "person");
    EXPECT_TRUE(t.customer->phoneNumbers.isEmpty());
    // For "tp-2" the amount and payment type must stay absent; a 0 or an empty record would make
    // the lists differ.
    EXPECT_EQ(t.payments,
              (std::vector<ClientDebtPaymentRecord>{
                  {.id = "tp-1", .amount = 7.0, .paymentType = ClientDebtPaymentTypeRecord{.id = "cpt", .paymentTypeId = "pt"}},
                  {.id = "tp-2"}}));

    // The same record from another company's page is filed under the signed-in company.
    EXPECT_EQ(ClientDebtItemDtoTableMapper::toSqliteSnapshot(dto, "company-b").companyId, "company-b");
}

}  // namespace
