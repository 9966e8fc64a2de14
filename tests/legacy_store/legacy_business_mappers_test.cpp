// The mappings of legacy orders, product cards, customers and client debts into the SQLite
// snapshots: every legacy value arrives under its own name, absent stays absent, and the delivery
// statuses of earlier releases become the confirmation time.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/utils/ordered_json.h"
#include "database/app_db/legacy_customer_mapper.h"
#include "database/app_db/legacy_order_mapper.h"
#include "database/app_db/legacy_product_mapper.h"
#include "legacy_test_support.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace {

// A fixed clock value passed to the mappers, so a confirmed record can be compared with an exact
// time whatever moment the test runs at.
constexpr qint64 now = 1767225600000;

// Keeps a missing value and an empty one apart: nullptr gives nullopt, while "" gives a present
// but empty QString. The order table below has a row for each.
std::optional<QString> text(const char* v) { return v ? std::optional<QString>(QString::fromUtf8(v)) : std::nullopt; }

// Puts an underscore before each ASCII capital and lowers it, so orderItems becomes order_items.
// Capitals in a row are split one by one: shopID would give shop_i_d, and the record's key would
// have to match that. Digits and other characters pass unchanged.
std::string snake(const char* key) {
    std::string out;
    for (const char* c = key; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            out += '_';
            out += char(*c - 'A' + 'a');
        } else {
            out += *c;
        }
    }
    return out;
}

// Every property of the legacy object against the record's JSON under the same (snake_case) name.
template <LegacyType T>
void expectCarried(const T& object, const nlohmann::ordered_json& json, const std::string& path,
                   const std::set<std::string>& notCarried = {});

// Picks the comparison from the static type of the field, and recurses with expectCarried until it
// reaches plain values; that function has to be declared before this template for the call to
// resolve. A type without its own branch falls into the last one, which needs size() and indexing,
// so a new scalar type such as int will not compile until a branch is added.
template <class V>
void expectValue(const V& v, const nlohmann::ordered_json& json, const std::string& path) {
    if constexpr (fill_detail::Optional<V>::value) {
        // An absent value must show up as an explicit JSON null. The key itself must still exist,
        // because expectCarried checks for it before coming here.
        if (!v) {
            EXPECT_TRUE(json.is_null()) << path << " should be absent, is " << json.dump();
        } else {
            // ASSERT only leaves this call of the function, so the failure is recorded and the
            // caller goes on to compare the remaining fields.
            ASSERT_FALSE(json.is_null()) << path << " lost its value";
            expectValue(*v, json, path);
        }
    } else if constexpr (std::is_same_v<V, QString>) {
        EXPECT_EQ(json, v.toStdString()) << path;
    } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, bool> || std::is_same_v<V, qint64>) {
        // Numbers are compared exactly, with no tolerance: a double that was rounded or sent
        // through text with fewer digits on the way would fail.
        EXPECT_EQ(json, v) << path;
    } else if constexpr (LegacyType<V>) {
        // No exclusions are passed down, so a name skipped at the top level is still checked when
        // a nested object has a field of the same name.
        expectCarried(v, json, path);
    } else {
        // The type is checked before the size, because size() also answers for null (0) and for
        // objects. The equal size then keeps json[i] in range, as indexing a const array past its
        // end is undefined. An empty legacy list must therefore arrive as an empty array and not
        // as null.
        ASSERT_TRUE(json.is_array()) << path;
        ASSERT_EQ(json.size(), v.size()) << path;
        for (std::size_t i = 0; i < v.size(); ++i) expectValue(v[i], json[i], path + "[" + std::to_string(i) + "]");
    }
}

// The default for notCarried stands on the declaration above and may not be repeated here. Its
// names are the snake_case keys, not the legacy spelling.
template <LegacyType T>
void expectCarried(const T& object, const nlohmann::ordered_json& json, const std::string& path,
                   const std::set<std::string>& notCarried) {
    // The walk goes over the legacy fields only, so the check is one-way: keys that exist just in
    // the record, such as a confirmation time, raise no failure.
    forEachField<T>([&](const auto& f) {
        const std::string key = snake(f.key);
        // Returning from the lambda skips this one field; the walk continues with the next.
        if (notCarried.contains(key)) return;
        // Must come before json[key]: the JSON is const, and looking up a missing key there is not
        // allowed to insert one and is undefined.
        ASSERT_TRUE(json.contains(key)) << path << "." << key << " has no field in the record";
        expectValue(object.*(f.member), json[key], path + "." + key);
    });
}

// An order with every property present down to the prices and promos of a line's product.
IsarOrder fullOrder() {
    IsarOrder o = filled<IsarOrder>(1);
    o.id = QStringLiteral("order-1");
    // A reference, so the edits below change the order itself. The dereference relies on filled
    // having set orderDetail.
    auto& detail = *o.orderDetail;
    // Two lines, of which only the first gets its product and sellers set here, so the list
    // comparison runs over more than one element.
    detail.orderItems = std::vector<OrderItem>{filled<OrderItem>(2), filled<OrderItem>(3)};
    (*detail.orderItems)[0].product = filled<Product>(4);
    (*detail.orderItems)[0].sellers = std::vector<Sellers>{filled<Sellers>(5)};
    detail.orderPayments = std::vector<OrderPayment>{filled<OrderPayment>(6)};
    detail.customer = filled<OrderCustomer>(7);
    o.debt = filled<Debt>(8);
    return o;
}

}  // namespace

TEST(LegacyOrderMapping, CarriesEveryLegacyValueUnderItsOwnName) {
    const IsarOrder order = fullOrder();
    // Guards the fixture. Without shop prices the comparison would only meet a null at that point
    // and pass without looking at the deepest level.
    ASSERT_TRUE((*order.orderDetail->orderItems)[0].product->shopPrices);
    const OrderSnapshot s = IsarOrderTableMapper::toSqliteSnapshot(order, now);
    // The three statuses have no field of the same name to be compared with; what becomes of them
    // is covered by the next test.
    expectCarried(order, toJson(s), "order", {"sync_status", "edit_status", "delete_status"});
    // Absent values stay absent, down the tree.
    IsarOrder sparse;
    // Each level is present but holds as little as possible: a detail with one blank line and an
    // empty payment list. This separates an empty list, which must stay an array, from a field
    // that was not set, which must be null.
    sparse.id = QStringLiteral("order-2");
    sparse.orderDetail = OrderDetail{};
    sparse.orderDetail->orderItems = std::vector<OrderItem>{OrderItem{}};
    sparse.orderDetail->orderPayments = std::vector<OrderPayment>{};
    expectCarried(sparse, toJson(IsarOrderTableMapper::toSqliteSnapshot(sparse, now)), "sparse",
                  {"sync_status", "edit_status", "delete_status"});
}

TEST(LegacyOrderMapping, TheDeliveryStatusesGiveTheConfirmationTimeAndTheOfflineMark) {
    // A null pointer in a status column means that the legacy field is absent.
    struct Case {
        const char* sync;
        const char* edit;
        const char* del;
        const char* park;
        bool confirmed;
        bool offline;
    };
    // The rows follow two rules. An order is confirmed when sync, edit or delete is exactly
    // "SUCCESS", or when sync is absent or empty and park is exactly "completed". It counts as
    // created offline when sync is present and not empty. So PROCESS with "completed" is offline
    // and unconfirmed, while no sync with "completed" is confirmed and not offline. Case matters:
    // "success" and "Completed" confirm nothing.
    const Case cases[] = {
        {"FAIL", "SUCCESS", nullptr, nullptr, true, true},
        {"SUCCESS", nullptr, nullptr, nullptr, true, true},
        {"PROCESS", nullptr, "SUCCESS", nullptr, true, true},
        {"PROCESS", nullptr, nullptr, "completed", false, true},
        {"PROCESS", "FAIL", "FAIL", nullptr, false, true},
        {nullptr, nullptr, nullptr, "completed", true, false},
        {"", nullptr, nullptr, "completed", true, false},
        {nullptr, nullptr, nullptr, nullptr, false, false},
        {nullptr, nullptr, nullptr, "parked", false, false},
        {"success", nullptr, nullptr, nullptr, false, true},
        {nullptr, nullptr, nullptr, "Completed", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sync ? c.sync : "-") << "/" << (c.edit ? c.edit : "-") << "/"
                                        << (c.del ? c.del : "-") << "/" << (c.park ? c.park : "-"));
        IsarOrder o;
        o.id = QStringLiteral("order-1");
        o.syncStatus = text(c.sync);
        o.editStatus = text(c.edit);
        o.deleteStatus = text(c.del);
        o.parkStatus = text(c.park);
        const OrderSnapshot s = IsarOrderTableMapper::toSqliteSnapshot(o, now);
        EXPECT_EQ(s.serverConfirmedAtMs, c.confirmed ? std::optional<qint64>(now) : std::nullopt);
        EXPECT_EQ(s.createdOffline, c.offline);
        // The local revision starts at 0 for each combination of statuses, confirmed or not.
        EXPECT_EQ(s.localRevision, 0);
    }
}

// Builds a card whose child lists have different lengths and owners, then checks the flat rows by
// position, so both the parent keys and the order of the rows are pinned down.
TEST(LegacyProductMapping, FlattensTheCardIntoItsRowAndChildRows) {
    IsarProduct p = filled<IsarProduct>(1);
    p.id = QStringLiteral("p-1");
    ShopPrice a = filled<ShopPrice>(2);
    a.shopId = QStringLiteral("shop-a");
    a.currencyPrices = std::vector<CurrencyPrice>{filled<CurrencyPrice>(3), filled<CurrencyPrice>(4)};
    IsarProductPromo promo = filled<IsarProductPromo>(5);
    promo.id = QStringLiteral("promo-1");
    // The shops listed by the promo differ from the shop that holds it, so a mix-up of promoShopId
    // and shopId in the child rows would be noticed.
    promo.shopIds = std::vector<QString>{QStringLiteral("s-1"), QStringLiteral("s-2")};
    a.promos = std::vector<IsarProductPromo>{promo};
    ShopPrice b = filled<ShopPrice>(6);
    b.shopId = QStringLiteral("shop-b");
    b.currencyPrices = std::vector<CurrencyPrice>{filled<CurrencyPrice>(7), filled<CurrencyPrice>(8)};
    // The second shop has no promos at all, which must simply add no rows: the single promo
    // expected below comes from shop-a.
    b.promos = std::nullopt;
    p.shopPrices = std::vector<ShopPrice>{a, b};
    Category category = filled<Category>(9);
    category.allParentIds = std::vector<QString>{QStringLiteral("c-1"), QStringLiteral("c-2"), QStringLiteral("c-3")};
    p.categories = std::vector<Category>{category};
    Supplier withoutId = filled<Supplier>(10);
    // The supplier without an id sits in the middle on purpose of position: it must be dropped
    // without disturbing its neighbours, so row 1 of the result is legacy entry 2.
    withoutId.id.reset();
    p.suppliers = std::vector<Supplier>{filled<Supplier>(11), withoutId, filled<Supplier>(12)};
    p.additionalBarcodes = std::vector<QString>{QStringLiteral("200"), QStringLiteral("300")};

    const ProductSnapshot s = IsarProductTableMapper::toSqliteSnapshot(p, now);
    const ProductTableData& row = s.product();
    EXPECT_EQ(row.id, QStringLiteral("p-1"));
    EXPECT_EQ(row.name, p.name);
    EXPECT_EQ(row.barcode, p.barcode);
    // Nested objects turn into prefixed columns of the one row, here measurementUnit.shortName
    // into measurementUnitShortName.
    EXPECT_EQ(row.measurementUnitShortName, p.measurementUnit->shortName);
    EXPECT_EQ(row.measurementUnitIsDefault, p.measurementUnit->isDefault);
    EXPECT_EQ(row.archivedByName, p.archivedBy->name);
    EXPECT_EQ(row.totalInactiveRetailPrice, p.prices->totalInactiveRetailPrice);
    EXPECT_EQ(row.totalActiveMeasurementValue, p.measurementValues->totalActiveMeasurementValue);
    EXPECT_EQ(row.scalePlu, p.scalePlu);
    EXPECT_EQ(row.outboundProfitMargin, p.outboundProfitMargin);
    EXPECT_FALSE(row.isVisible);
    // The mapper leaves the lower-case name unset, and likewise the lower-case barcode checked
    // further down; code that needs them cannot expect them from this snapshot.
    EXPECT_FALSE(row.nameLower);

    ASSERT_EQ(s.shopPrices().size(), 2u);
    // Two shops with two currencies each give four rows, grouped by shop in legacy order. Row 3 is
    // therefore the second currency of shop-b.
    ASSERT_EQ(s.currencyPrices().size(), 4u);
    EXPECT_EQ(s.currencyPrices()[0].shopId, QStringLiteral("shop-a"));
    EXPECT_EQ(s.currencyPrices()[1].shopId, QStringLiteral("shop-a"));
    EXPECT_EQ(s.currencyPrices()[2].shopId, QStringLiteral("shop-b"));
    EXPECT_EQ(s.currencyPrices()[3].currency, b.currencyPrices->at(1).currency);
    ASSERT_EQ(s.promos().size(), 1u);
    EXPECT_EQ(s.promos()[0].shopId, QStringLiteral("shop-a"));
    EXPECT_EQ(s.promos()[0].promoId, QStringLiteral("promo-1"));
    ASSERT_EQ(s.promoShops().size(), 2u);
    // A promo shop row carries the whole chain of keys: the holding shop, the promo and the listed
    // shop.
    EXPECT_EQ(s.promoShops()[1].promoShopId, QStringLiteral("s-2"));
    EXPECT_EQ(s.promoShops()[1].shopId, QStringLiteral("shop-a"));
    EXPECT_EQ(s.promoShops()[1].promoId, QStringLiteral("promo-1"));
    ASSERT_EQ(s.categories().size(), 1u);
    ASSERT_EQ(s.categoryParentIds().size(), 3u);
    EXPECT_EQ(s.categoryParentIds()[2].categoryId, category.id);
    EXPECT_EQ(s.categoryParentIds()[2].parentId, QStringLiteral("c-3"));
    ASSERT_EQ(s.suppliers().size(), 2u);
    EXPECT_EQ(s.suppliers()[1].supplierId, p.suppliers->at(2).id);
    ASSERT_EQ(s.barcodes().size(), 2u);
    EXPECT_EQ(s.barcodes()[0].barcode, QStringLiteral("200"));
    EXPECT_TRUE(s.barcodes()[0].barcodeLower.isEmpty());
    ASSERT_EQ(s.shopStocks().size(), p.shopMeasurementValues->size());
    EXPECT_EQ(s.shopStocks()[1].totalInactiveRetailSum, p.shopMeasurementValues->at(1).totalInactiveRetailSum);
    // This list and the three after it are not set in this test; their two entries come from
    // filled.
    ASSERT_EQ(s.setProducts().size(), 2u);
    EXPECT_EQ(s.setProducts()[0].kitId, QStringLiteral("p-1"));
    EXPECT_EQ(s.setProducts()[0].productId, p.setProducts->at(0).productId);
    ASSERT_EQ(s.productAttributes().size(), 2u);
    EXPECT_EQ(s.productAttributes()[1].productAttributeId, p.productAttributes->at(1).id);
    ASSERT_EQ(s.productSupplierStock().size(), 2u);
    EXPECT_EQ(s.productSupplierStock()[0].wholesalePrice, p.productSupplierStock->at(0).wholesalePrice);
    ASSERT_EQ(s.customFields().size(), 2u);
    EXPECT_EQ(s.customFields()[1].customFieldValue, p.customFields->at(1).customFieldValue);
    for (const auto& c : s.currencyPrices()) EXPECT_EQ(c.productId, QStringLiteral("p-1"));
}

TEST(LegacyProductMapping, ConfirmationRevisionAndAbsentParts) {
    using S = OutboundProductSyncState;
    struct Case {
        std::optional<bool> createdOffline;
        std::optional<S> state;
        bool confirmed;
    };
    // A product is unconfirmed only when createdOffline is true and the state is anything but
    // synced, a missing state included. With createdOffline absent or false, even pending and
    // failed count as confirmed.
    const Case cases[] = {
        {std::nullopt, S::pending, true}, {false, S::failed, true},    {true, S::synced, true},   {true, S::pending, false},
        {true, S::syncing, false},        {true, S::conflict, false},  {true, S::failed, false},  {true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // In the trace, -1 stands for a missing state, and an absent createdOffline prints the
        // same as false.
        SCOPED_TRACE(testing::Message() << c.createdOffline.value_or(false) << " " << (c.state ? int(*c.state) : -1));
        IsarProduct p;
        p.id = QStringLiteral("p-1");
        p.createdOffline = c.createdOffline;
        p.outboundSyncState = c.state;
        EXPECT_EQ(IsarProductTableMapper::toSqliteSnapshot(p, now).product().serverConfirmedAtMs,
                  c.confirmed ? std::optional<qint64>(now) : std::nullopt);
    }
    // With nothing set, the id comes out empty, columns taken from missing nested objects stay
    // absent, and the child lists are empty.
    IsarProduct bare;
    ProductSnapshot s = IsarProductTableMapper::toSqliteSnapshot(bare, now);
    EXPECT_EQ(s.product().id, QString());
    EXPECT_EQ(s.product().localRevision, 0);
    EXPECT_FALSE(s.product().measurementUnitId);
    EXPECT_FALSE(s.product().measurementUnitIsDefault);
    EXPECT_FALSE(s.product().archivedById);
    EXPECT_FALSE(s.product().totalSupplyPrice);
    EXPECT_FALSE(s.product().totalMeasurementValue);
    EXPECT_TRUE(s.barcodes().empty() && s.shopPrices().empty() && s.categories().empty() && s.suppliers().empty());
    // Shows where the revision comes from: the same product gave 0 above while outboundRevision
    // was unset, and gives 7 now.
    bare.outboundRevision = 7;
    EXPECT_EQ(IsarProductTableMapper::toSqliteSnapshot(bare, now).product().localRevision, 7);
}

TEST(LegacyCustomerMapping, UnsentCustomersAreUnconfirmedAndAbsentListsStayAbsent) {
    struct Case {
        const char* status;
        bool confirmed;
    };
    // Here the default is the reverse of orders: only the exact words PROCESS and FAIL leave a
    // customer unconfirmed. An absent status and the lower-case "process" both count as confirmed.
    const Case cases[] = {{"PROCESS", false}, {"FAIL", false}, {"SUCCESS", true}, {nullptr, true}, {"process", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "absent");
        IsarCustomer customer = filled<IsarCustomer>(1);
        customer.syncStatus = text(c.status);
        const CustomerSnapshot s = LegacyCustomerSnapshotMapper::toSqliteSnapshot(customer, now);
        EXPECT_EQ(s.serverConfirmedAtMs, c.confirmed ? std::optional<qint64>(now) : std::nullopt);
    }
    const IsarCustomer full = filled<IsarCustomer>(2);
    const CustomerSnapshot s = LegacyCustomerSnapshotMapper::toSqliteSnapshot(full, now);
    EXPECT_EQ(s.id, full.id);
    EXPECT_EQ(s.middleName, full.middleName);
    // The legacy list is a vector, so it is rebuilt as a QStringList to be compared, order
    // included.
    EXPECT_EQ(s.phoneNumbers, QStringList(full.phoneNumbers->begin(), full.phoneNumbers->end()));
    EXPECT_EQ(s.registeredShop->name, full.registeredShop->name);
    EXPECT_EQ(s.channel->companyId, full.channel->companyId);
    EXPECT_EQ(s.debtAmount, full.debtAmount);
    EXPECT_EQ(s.deletedAt, full.deletedAt);
    ASSERT_EQ(s.cards->size(), 2u);
    EXPECT_EQ(s.cards->at(1).code, full.cards->at(1).code);
    EXPECT_EQ(s.cards->at(1).isActive, full.cards->at(1).isActive);

    IsarCustomer bare;
    bare.id = QStringLiteral("c-1");
    const CustomerSnapshot b = LegacyCustomerSnapshotMapper::toSqliteSnapshot(bare, now);
    // Absent lists remain absent here and do not turn into empty ones, unlike the lists of a
    // client debt.
    EXPECT_FALSE(b.phoneNumbers);
    EXPECT_FALSE(b.cards);
    EXPECT_FALSE(b.registeredShop);
    EXPECT_FALSE(b.balance);
}

// The company is an argument of the mapping and not read from the debt, and no clock value is
// passed in.
TEST(LegacyClientDebtMapping, CopiesTheDebtWithItsTransactionsUnderTheCallersCompany) {
    IsarClientDebt d = filled<IsarClientDebt>(1);
    // The three transactions cover a complete one, one without customer and payments, and one
    // whose customer lacks only phone numbers. They keep this order in the snapshot, so indexes 0,
    // 1 and 2 below refer to them.
    ClientDebtIsarTransaction withoutCustomer = filled<ClientDebtIsarTransaction>(2);
    withoutCustomer.customer.reset();
    withoutCustomer.payments.reset();
    ClientDebtIsarTransaction noPhones = filled<ClientDebtIsarTransaction>(3);
    noPhones.customer->phoneNumbers.reset();
    d.transactions = std::vector<ClientDebtIsarTransaction>{filled<ClientDebtIsarTransaction>(4), withoutCustomer, noPhones};

    const ClientDebtSnapshot s = LegacyClientDebtTableMapper::toSqliteSnapshot(d, QStringLiteral("company-1"));
    EXPECT_EQ(s.id, d.id);
    EXPECT_EQ(s.companyId, QStringLiteral("company-1"));
    EXPECT_EQ(s.paidAmount, d.paidAmount);
    EXPECT_EQ(s.repaymentAtTz, d.repaymentAtTz);
    EXPECT_EQ(s.customer->lastName, d.customer->lastName);
    EXPECT_EQ(s.shop->name, d.shop->name);
    EXPECT_EQ(s.createdBy->firstName, d.createdBy->firstName);
    EXPECT_EQ(s.payments, QStringList(d.payments->begin(), d.payments->end()));
    EXPECT_EQ(s.contactPhones, QStringList(d.contactPhones->begin(), d.contactPhones->end()));
    ASSERT_EQ(s.transactions.size(), 3u);
    const auto& first = s.transactions[0];
    const auto& legacyFirst = d.transactions->at(0);
    EXPECT_EQ(first.debtId, legacyFirst.debtId);
    EXPECT_EQ(first.cashboxId, legacyFirst.cashboxId);
    EXPECT_EQ(first.createdBy->lastName, legacyFirst.createdBy->lastName);
    EXPECT_EQ(first.customer->customerType, legacyFirst.customer->customerType);
    ASSERT_EQ(first.payments.size(), 2u);
    EXPECT_EQ(first.payments[1].amount, legacyFirst.payments->at(1).amount);
    EXPECT_EQ(first.payments[1].paymentType->paymentTypeId, legacyFirst.payments->at(1).paymentType->paymentTypeId);
    // The two absent parts end differently: a missing customer stays absent, while missing
    // payments become an empty list.
    EXPECT_FALSE(s.transactions[1].customer);
    EXPECT_TRUE(s.transactions[1].payments.empty());
    // Missing phone numbers must not cost the transaction its customer. The check also has to
    // precede the dereference on the next line.
    ASSERT_TRUE(s.transactions[2].customer);
    EXPECT_TRUE(s.transactions[2].customer->phoneNumbers.isEmpty());

    // Another company changes only the company.
    ClientDebtSnapshot other = LegacyClientDebtTableMapper::toSqliteSnapshot(d, QStringLiteral("company-2"));
    EXPECT_EQ(other.companyId, QStringLiteral("company-2"));
    // With the company made equal, comparing whole snapshots proves that no other compared field
    // depends on it.
    other.companyId = s.companyId;
    EXPECT_EQ(other, s);

    IsarClientDebt bare;
    bare.id = QStringLiteral("d-1");
    const ClientDebtSnapshot b = LegacyClientDebtTableMapper::toSqliteSnapshot(bare, QStringLiteral("company-1"));
    EXPECT_FALSE(b.customer);
    EXPECT_FALSE(b.shop);
    EXPECT_FALSE(b.createdBy);
    EXPECT_FALSE(b.amount);
    EXPECT_FALSE(b.paidAmount);
    // Lists that were never set come out empty, while the objects and amounts above stay absent.
    EXPECT_TRUE(b.payments.isEmpty() && b.contactPhones.isEmpty() && b.transactions.empty());
}
