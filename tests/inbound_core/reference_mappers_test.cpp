/*
 * Passes small JSON texts through the wire records and the reference data mappers, then compares
 * the snapshots with values written out here. Most tests stay in memory; the permission test also
 * writes a permission tree and a category to a temporary database and expects to read back exactly
 * what went in. Many checks are about input with gaps: which missing values become empty lists or
 * zeros, and which stay absent. Price tags are built directly as records, because their test is
 * about how a tag and its summary are combined.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/loyalty/loyalty_records.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "core/network/clients/users/users_dtos.h"
#include "database/database_test_support.h"
#include "core/network/clients/price_tags/price_tag_dtos.h"
#include "features/sync_engine/inbound_sync/data/mappers/reference_snapshot_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_price_tag_rows.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The wire type has to be named at the call, since a text argument gives the compiler nothing to
// deduce it from.
template <class Dto>
Dto read(const char* json) {
    return fromJson<Dto>(Json::parse(json));
}

}  // namespace

TEST(ReferenceSnapshotMappers, loyaltyProgramsAndLevels) {
    const auto none = LoyaltyProgramSnapshotMapper::toSnapshot(read<loyalty::LoyaltyProgramResponse>(R"({"id": "lp"})"));
    // A program sent without levels gets an empty list, so code that walks the levels needs no
    // check for absence.
    EXPECT_TRUE(none.loyaltyProgramLevels.empty());
    const auto full = LoyaltyProgramSnapshotMapper::toSnapshot(read<loyalty::LoyaltyProgramResponse>(R"({
        "id": "lp", "company_id": "c", "loyalty_program_type": "cashback", "one_time_purchase_amount": 100,
        "cashback_payment_percent": 2.5, "joining_point": 10, "notify_on_entrance": true,
        "loyalty_program_levels": [{"id": "l1", "name": "Gold", "purchase_price": 1000, "discount": 5,
                                    "sequence_number": 2.0, "loyalty_program_id": "lp"}]})"));
    // Starts from the defaults and sets only what the JSON holds, so the comparison also fails if
    // the mapper fills a field that was not sent.
    LoyaltyProgramSnapshot expected;
    expected.id = "lp";
    expected.companyId = "c";
    expected.loyaltyProgramType = "cashback";
    expected.oneTimePurchaseAmount = 100.0;
    expected.cashbackPaymentPercent = 2.5;
    expected.joiningPoint = 10.0;
    expected.notifyOnEntrance = true;
    // The sequence number is sent as 2.0 and becomes the whole number 2. The level's own
    // loyalty_program_id is sent too, but is not among the values expected here.
    expected.loyaltyProgramLevels = {{"l1", "Gold", 1000.0, 5.0, 2}};
    EXPECT_EQ(full, expected);
}

// Missing values turn into plain defaults here: no phone numbers, a balance of zero, no ancestors
// and a deletion mark of 0.
TEST(ReferenceSnapshotMappers, catalogueReferencesKeepTheirDefaults) {
    const auto supplier = SupplierSnapshotMapper::toSnapshot(read<products::SupplierDto>(R"({"id": "s", "name": "S"})"));
    EXPECT_TRUE(supplier.phoneNumbers.empty());
    EXPECT_EQ(supplier.balance, 0.0);
    // The counterpart with the values present, which shows that the defaults above do not override
    // what was sent.
    const auto paid = SupplierSnapshotMapper::toSnapshot(
        read<products::SupplierDto>(R"({"id": "s", "phone_numbers": ["+1"], "balance": 7, "debt_value": 1.5})"));
    EXPECT_EQ(paid.phoneNumbers, std::vector<QString>{"+1"});
    EXPECT_EQ(paid.balance, 7.0);
    EXPECT_EQ(paid.debtValue, 1.5);

    const auto category = CatalogCategorySnapshotMapper::toSnapshot(
        read<products::ProductCategoryDto>(R"({"id": "k", "name": "K", "parent_id": "", "product_count": 7, "company_id": "c", "is_open": false,
               "level_number": 1, "from_parent": false, "super_parent_id": "", "deleted_at": 0})"));
    EXPECT_EQ(category.productCount, 7.0);
    EXPECT_TRUE(category.allParentIds.empty());
    EXPECT_EQ(category.levelNumber, 1);

    const auto characteristic = ProductCharacteristicSnapshotMapper::toSnapshot(read<products::ProductCharacteristicDto>(
        R"({"id": "pc", "name": "Color", "system_name": "color", "is_dynamic": true, "type": "text"})"));
    EXPECT_EQ(characteristic.systemName, "color");
    EXPECT_TRUE(characteristic.isDynamic);
    // The text has no deleted_at; 0 is the value for a characteristic that is not deleted.
    EXPECT_EQ(characteristic.deletedAt, 0);
}

TEST(ReferenceSnapshotMappers, receiptTemplatesTakeTheLogoReferenceGiven) {
    struct Case {
        const char* json;
        // Given to the mapper as a separate argument next to the record. The first case has a
        // logo_url in its JSON, and the local reference is still the empty text passed here.
        std::optional<QString> localLogo;
        std::function<void(const ChequeSnapshot&)> expect;
    };
    const Case cases[] = {
        {R"({"id": "t", "logo_url": "https://x/logo.png"})", QString(""),
         [](const ChequeSnapshot& s) {
             EXPECT_TRUE(s.chequeItems.empty());
             // Only a logo_image object makes an image; the logo_url that was sent does not.
             EXPECT_FALSE(s.logoImage.has_value());
             EXPECT_EQ(s.localLogoUrl, QString(""));  // exactly as passed, the empty text included
         }},
        {R"({"id": "t", "width": 80, "logo_image": {}, "cheque_items": [
             {"id": "i2", "sequence_number": 2.7, "cheque_option": {"id": "o", "name": "Total", "sequence_number": 1}},
             {"id": "i1", "is_active": false}]})",
         std::nullopt,
         [](const ChequeSnapshot& s) {
             EXPECT_EQ(s.width, 80.0);
             ASSERT_TRUE(s.logoImage.has_value());  // all parts absent still gives an image
             EXPECT_EQ(*s.logoImage, ChequeLogoImageSnapshot{});
             ASSERT_EQ(s.chequeItems.size(), 2U);
             // The items keep the order in which they were sent, i2 before i1, and are not sorted
             // by number. The number itself goes from 2.7 to 2.
             EXPECT_EQ(s.chequeItems[0].sequenceNumber, 2);
             // The parentheses are needed: the preprocessor does not see braces as a group and
             // would split the macro's arguments at the commas. The second value is absent because
             // the option was sent without it.
             EXPECT_EQ(s.chequeItems[0].chequeOption, (ChequeOptionSnapshot{"o", std::nullopt, "Total", 1}));
             EXPECT_EQ(s.chequeItems[1].isActive, false);
         }},
    };
    for (const auto& c : cases) {
        // These cases have no name, so the JSON itself identifies the one that failed.
        SCOPED_TRACE(c.json);
        c.expect(ChequeSnapshotMapper::toSnapshot(read<receipts::ChequesDto>(c.json), c.localLogo));
    }
}

TEST(ReferenceSnapshotMappers, companyCurrenciesAndPaymentTypes) {
    const auto empty = CompanyCurrencySnapshotMapper::toSnapshot(read<company::CompanyCurrenciesResponse>(R"({"company_id": "c"})"));
    EXPECT_TRUE(empty.supplyCurrencies.empty());
    EXPECT_TRUE(empty.currencyRates.empty());
    // Lists that were not sent become empty, but a missing single record stays absent, so callers
    // have to check for it.
    EXPECT_FALSE(empty.retailCurrency.has_value());
    const auto full = CompanyCurrencySnapshotMapper::toSnapshot(read<company::CompanyCurrenciesResponse>(R"({
        "company_id": "c", "retail_currency": {"type": "retail", "code": "UZS", "precision": 2},
        "supply_currencies": [{"type": "supply", "code": "USD"}],
        "currency_rates": [{"source_currency": "USD", "target_currency": "UZS", "rate": 12650}]})"));
    EXPECT_EQ(full.retailCurrency, (RetailCurrencySnapshot{"retail", "UZS", 2}));
    EXPECT_EQ(full.supplyCurrencies, (std::vector<SupplyCurrencySnapshot>{{"supply", "USD"}}));
    EXPECT_EQ(full.currencyRates, (std::vector<CurrencyRateSnapshot>{{"USD", "UZS", 12650.0}}));

    const auto cash = CompanyPaymentTypeSnapshotMapper::toSnapshot(read<company::CompanyPaymentTypesDto>(
        R"({"id": "p", "name": "Cash", "token": "cash-token", "is_cash_payment_type": true,
            "payment_type": {"id": "pt", "name": "cash"}})"));
    // The outer name is "Cash" and the inner one "cash", so using the wrong one for the nested
    // type would show.
    EXPECT_EQ(cash.paymentType, (PaymentTypeSnapshot{"pt", "cash"}));
    EXPECT_EQ(cash.token, QString("cash-token"));
}

TEST(ReferenceSnapshotMappers, permissionTreeRoundTripsThroughTheStore) {
    const auto tree = UserPermissionsSnapshotMapper::toSnapshot(read<users::UserPermissionsResponse>(R"({
        "user_id": "u1",
        "sections": [{"id": "s", "key": "sales", "sequence_number": 1.5, "permissions": [
            {"id": "a", "slug": "orders", "is_active": true, "sequence_number": 1, "parent_id": "x", "children": [
                {"id": "b", "slug": "order-return", "is_active": false, "children": [
                    {"id": "c", "slug": "order-debt", "is_active": true}]}]}]}]})"));
    // Ends the test if the section is missing, because the lines below index into it.
    ASSERT_EQ(tree.sections.size(), 1U);
    // Sent as 1.5 and cut to the whole number.
    EXPECT_EQ(tree.sections[0].sequenceNumber, 1);
    // Walks down from orders through order-return to order-debt. The middle node is inactive and
    // its child is still present, so the mapper keeps the full tree and leaves judging activity to
    // its readers.
    const auto& deep = tree.sections[0].permissions[0].children[0].children[0];
    EXPECT_EQ(deep.slug, QString("order-debt"));
    EXPECT_TRUE(deep.children.empty());

    TempDatabase t;
    auto& dao = t.db->dao<UserPermissionsDao>();
    ASSERT_TRUE(runSync(dao.replace(tree)));
    // Equality covers the whole tree, so nesting, the order of children and inactive nodes must
    // all survive the tables.
    EXPECT_EQ(runSync(dao.get()), tree);

    auto& categories = t.db->dao<CatalogCategoryDao>();
    // Two ancestors are given so that the stored list has an order to keep: p first, then r.
    const auto category = CatalogCategorySnapshotMapper::toSnapshot(read<products::ProductCategoryDto>(
        R"({"id": "k", "name": "K", "parent_id": "p", "all_parent_ids": ["p", "r"], "product_count": 3,
            "company_id": "c", "is_open": true, "level_number": 2, "from_parent": false, "super_parent_id": "r",
            "deleted_at": 0})"));
    runSync(categories.putAll({category}));
    // The write's own result is not looked at; this read shows whether it worked.
    EXPECT_EQ(runSync(categories.find("k")), category);
}

TEST(ReferenceSnapshotMappers, priceTagRowsFallBackToTheirSummary) {
    const price_tags::PriceTagSummaryDto summary{"t1", "Shelf"};
    // Compared only with itself further down, so the local time zone it is created in does not
    // matter.
    const QDateTime fetched(QDate(2024, 5, 1), QTime(9, 0));
    struct Case {
        price_tags::PriceTagDto tag;
        QString id;
        QString name;
    };
    // The first tag has an empty id and name and takes both from the summary: t1 and Shelf. The
    // second has its own and keeps them. An empty text is what triggers the fallback.
    const Case cases[] = {
        {{"", "", 58.0, 40.0, "EAN13", {}}, "t1", "Shelf"},
        {{"own", "Own name", 58.0, 40.0, "EAN13", {}}, "own", "Own name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // The time and the position are not part of the tag. They come from the caller and must
        // reach the row as given.
        const auto row = SyncPriceTagDtoX::toTemplateRow(c.tag, fetched, 3, summary);
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.sortOrder, 3);
        EXPECT_EQ(row.widthMm, 58.0);
        EXPECT_EQ(row.heightMm, 40.0);  // the layout's length
        // Compared with the tag's own encoding, which ties the row to that function without fixing
        // its text here.
        EXPECT_EQ(row.propertiesJson, c.tag.encodeProperties());
        EXPECT_EQ(row.updatedAt, fetched);
    }
    // A summary alone has no layout, so the row has neither properties nor an update time. That is
    // how it differs from a row made from a full tag.
    const auto bare = SyncPriceTagSummaryDtoX::toTemplateRow(summary, 4);
    EXPECT_EQ(bare.id, "t1");
    EXPECT_EQ(bare.sortOrder, 4);
    EXPECT_FALSE(bare.propertiesJson.has_value());
    EXPECT_FALSE(bare.updatedAt.has_value());
}
