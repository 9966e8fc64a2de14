#include <gtest/gtest.h>

#include <algorithm>

#include "company_fixtures.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/store_state_error.h"
#include "core/database_sqlite/db_exception.h"
#include "database/database_test_support.h"

using namespace marvo;
using marvo::test::aCashbox;
using marvo::test::aCompany;
using marvo::test::aShop;
using marvo::test::runSync;
using marvo::test::TempDatabase;
using marvo::test::waitUntil;

namespace {

struct CompanyStores : ::testing::Test {
    TempDatabase t;
    CompanyDao& companies = t.db->dao<CompanyDao>();
    ShopDao& shops = t.db->dao<ShopDao>();
    CashboxDao& cashboxes = t.db->dao<CashboxDao>();

    qint64 count(const QString& table) {
        return std::get<qint64>(t.scalar(QStringLiteral("SELECT count(*) FROM ") + table));
    }
    std::vector<ShopSnapshot> sortedShops() {
        auto all = runSync(shops.getAll());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.shop.id < b.shop.id; });
        return all;
    }
    // The message of the StoreStateError that starting the write throws.
    template <typename Start>
    QString refusal(Start start) {
        try {
            runSync(start());
        } catch (const StoreStateError& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }
};

}  // namespace

TEST_F(CompanyStores, companyRoundTripsAndReplaceKeepsStoredValuesOfAbsentFields) {
    EXPECT_EQ(runSync(companies.get("c1")), std::nullopt);
    EXPECT_TRUE(runSync(companies.getAll()).empty());
    const auto stored = aCompany();
    runSync(companies.replace(stored));
    EXPECT_EQ(runSync(companies.get("c1")), stored);

    auto update = aCompany();
    update.email = std::nullopt;
    update.name = QStringLiteral("Acme 2");
    update.financesEnabled = false;
    runSync(companies.replace(update));
    auto expected = stored;
    expected.name = QStringLiteral("Acme 2");
    expected.financesEnabled = false;
    EXPECT_EQ(runSync(companies.get("c1")), expected) << "an absent e-mail must keep the stored address";
}

// The company row is the parent of shops and cashboxes: updating it must not fire their cascade.
TEST_F(CompanyStores, replacingTheSameCompanyKeepsItsShopsAndCashboxes) {
    runSync(companies.replace(aCompany()));
    runSync(shops.replaceAll({aShop("s1"), aShop("s2")}));
    runSync(cashboxes.replaceAll({aCashbox("k1")}));
    auto renamed = aCompany();
    renamed.name = QStringLiteral("Renamed");
    runSync(companies.replace(renamed));
    EXPECT_EQ(sortedShops(), (std::vector<ShopSnapshot>{aShop("s1"), aShop("s2")}));
    EXPECT_EQ(runSync(cashboxes.getAll()), std::vector<CashboxSnapshot>{aCashbox("k1")});
}

TEST_F(CompanyStores, anotherCompanyOrClearTakesShopsAndCashboxesWithIt) {
    runSync(companies.replace(aCompany()));
    runSync(shops.replaceAll({aShop("s1")}));
    runSync(cashboxes.replaceAll({aCashbox("k1")}));
    runSync(companies.replace(aCompany("c2")));
    EXPECT_EQ(runSync(companies.getAll()), std::vector<CompanyTableData>{aCompany("c2")});
    for (const auto* table : {"shops", "shop_phone_numbers", "shop_working_hours", "shop_cash_boxes", "cashboxes",
                              "cashbox_payment_types"})
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;

    runSync(shops.replaceAll({aShop("s1", "c2")}));
    runSync(companies.clear());
    EXPECT_EQ(count("company"), 0);
    EXPECT_EQ(count("shops"), 0);
    EXPECT_EQ(count("shop_phone_numbers"), 0);
}

TEST_F(CompanyStores, watchCompanyFollowsReplaceAndClear) {
    std::vector<std::optional<CompanyTableData>> seen;
    auto stream = companies.watchCompany("c1");
    auto sub = stream.listen([&](const std::optional<CompanyTableData>& c) { seen.push_back(c); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], std::nullopt);
    runSync(companies.replace(aCompany()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    runSync(companies.replace(aCompany()));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; })) << "an unchanged replace still emits";
    runSync(companies.clear());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen[1], aCompany());
    EXPECT_EQ(seen[2], aCompany());
    EXPECT_EQ(seen[3], std::nullopt);
}

TEST_F(CompanyStores, shopOrCashboxOfAMissingCompanyIsRefusedByTheForeignKey) {
    EXPECT_THROW(runSync(shops.replaceAll({aShop("s1", "ghost")})), DbException);
    EXPECT_THROW(runSync(cashboxes.replaceAll({aCashbox("k1", "s1", "ghost")})), DbException);
}

TEST_F(CompanyStores, shopsRoundTripAndGetById) {
    runSync(companies.replace(aCompany()));
    EXPECT_TRUE(runSync(shops.getAll()).empty());
    runSync(shops.replaceAll({aShop("s1"), aShop("s2")}));
    EXPECT_EQ(sortedShops(), (std::vector<ShopSnapshot>{aShop("s1"), aShop("s2")}));
    EXPECT_EQ(runSync(shops.get(QString("s2"))), aShop("s2"));
    EXPECT_EQ(runSync(shops.get(QString("none"))), std::nullopt);
    EXPECT_EQ(runSync(shops.get(std::nullopt)), std::nullopt);
}

TEST_F(CompanyStores, shopReplacementMergesTheRowAndReplacesDetailsWhole) {
    runSync(companies.replace(aCompany()));
    runSync(shops.replaceAll({aShop("s1"), aShop("s2")}));
    auto next = aShop("s1");
    next.shop.legalName = std::nullopt;
    next.shop.name = QStringLiteral("New name");
    next.phoneNumbers = {{"s1", "+1"}};
    next.workingHours = {};
    runSync(shops.replaceAll({next}));

    auto expected = next;
    expected.shop.legalName = aShop("s1").shop.legalName;
    EXPECT_EQ(runSync(shops.getAll()), std::vector<ShopSnapshot>{expected});
    EXPECT_EQ(count("shop_cash_boxes"), 1) << "s2's details go with it";
    runSync(shops.replaceAll({}));
    EXPECT_EQ(count("shops") + count("shop_phone_numbers") + count("shop_working_hours") + count("shop_cash_boxes"), 0);
}

TEST_F(CompanyStores, shopChecksRefuseTheWholeReplacement) {
    runSync(companies.replace(aCompany()));
    runSync(shops.replaceAll({aShop("s1")}));
    auto emptyId = aShop("");
    auto strayHour = aShop("s3");
    strayHour.workingHours[0].shopId = "s1";
    auto repeatedPhone = aShop("s4");
    repeatedPhone.phoneNumbers.push_back(repeatedPhone.phoneNumbers[0]);

    // The call itself throws: the checks run before the asynchronous part.
    EXPECT_THROW((void)shops.replaceAll({aShop("s2"), emptyId}), StoreStateError);
    const struct {
        const char* name;
        std::vector<ShopSnapshot> input;
        QString message;
    } cases[] = {
        {"empty shop id after valid ones", {aShop("s2"), aShop("s3"), emptyId}, "shop snapshot has no shop or company id"},
        {"detail of another shop", {strayHour}, "shop detail belongs to a different shop"},
        {"same id under two companies", {aShop("s2"), aShop("s2", "c9")}, "duplicate shop id"},
        {"check failure wins over a duplicate", {aShop("s2"), aShop("s2"), strayHour},
         "shop detail belongs to a different shop"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal([&] { return shops.replaceAll(c.input); }), c.message) << c.name;
    EXPECT_THROW(runSync(shops.replaceAll({repeatedPhone})), DbException);
    EXPECT_EQ(runSync(shops.getAll()), std::vector<ShopSnapshot>{aShop("s1")}) << "nothing may change";
}

TEST_F(CompanyStores, watchAllEmitsACompleteListPerReplacement) {
    runSync(companies.replace(aCompany()));
    std::vector<std::vector<ShopSnapshot>> seen;
    auto stream = shops.watchAll();
    auto sub = stream.listen([&](const std::vector<ShopSnapshot>& v) { seen.push_back(v); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runSync(shops.replaceAll({aShop("s1")}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    runSync(companies.clear());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; })) << "the cascade must reach the shop watchers";
    EXPECT_TRUE(seen[0].empty());
    EXPECT_EQ(seen[1], std::vector<ShopSnapshot>{aShop("s1")});
    EXPECT_TRUE(seen[2].empty());
}

TEST_F(CompanyStores, cashboxesRoundTripByIdAndShop) {
    runSync(companies.replace(aCompany()));
    auto bare = aCashbox("k3", "s2");
    bare.paymentTypes.clear();
    runSync(cashboxes.replaceAll({aCashbox("k1"), aCashbox("k2"), bare}));
    EXPECT_EQ(runSync(cashboxes.get("k2")), aCashbox("k2"));
    EXPECT_EQ(runSync(cashboxes.get("none")), std::nullopt);
    EXPECT_EQ(runSync(cashboxes.getCashBoxes(QString("s2"))), std::vector<CashboxSnapshot>{bare});
    EXPECT_TRUE(runSync(cashboxes.getCashBoxes(QString("empty"))).empty());
    EXPECT_EQ(runSync(cashboxes.getAll()).size(), 3u);
}

TEST_F(CompanyStores, cashboxReplacementIsWholeAndChecked) {
    runSync(companies.replace(aCompany()));
    runSync(cashboxes.replaceAll({aCashbox("k1")}));
    auto stray = aCashbox("k5");
    stray.paymentTypes[1].cashboxId = "k1";
    auto noShop = aCashbox("k6", "");
    EXPECT_EQ(refusal([&] { return cashboxes.replaceAll({aCashbox("k2"), aCashbox("k3"), noShop}); }),
              "cashbox snapshot has no cashbox, company or shop id");
    EXPECT_EQ(refusal([&] { return cashboxes.replaceAll({stray}); }), "payment configuration belongs to a different cashbox");
    EXPECT_THROW(runSync(cashboxes.replaceAll({aCashbox("k2"), aCashbox("k2", "s2")})), DbException)
        << "a cashbox id is unique across shops";
    EXPECT_EQ(runSync(cashboxes.getAll()), std::vector<CashboxSnapshot>{aCashbox("k1")});

    auto nullIds = aCashbox("k2");
    nullIds.paymentTypes[0].id = std::nullopt;
    nullIds.paymentTypes[1].id = std::nullopt;
    nullIds.paymentTypes[1].companyPaymentTypeId = nullIds.paymentTypes[0].companyPaymentTypeId;
    runSync(cashboxes.replaceAll({nullIds}));
    EXPECT_EQ(runSync(cashboxes.getAll()), std::vector<CashboxSnapshot>{nullIds}) << "k1 is gone, NULL keys never clash";
    runSync(cashboxes.replaceAll({}));
    EXPECT_EQ(count("cashboxes") + count("cashbox_payment_types"), 0);
}
