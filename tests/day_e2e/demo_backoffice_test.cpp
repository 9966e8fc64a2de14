// The demo back office: its options refuse every address beyond loopback, and every answer the
// program reads is in the form of the program's own wire records.
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/network/clients/cashbox/cashbox_dtos.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/marvo_pay/marvo_pay_records.h"
#include "core/network/clients/orders/order_responses.h"
#include "core/network/clients/products/product_responses.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "core/network/clients/shops/shops_dtos.h"
#include "core/network/clients/users/users_dtos.h"
#include "core/network/json_record.h"
#include "core/utils/extensions/format_number.h"
#include "demo_company.h"
#include "demo_options.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"
#include "demo_server.h"

using namespace marvo;
using namespace marvo::test;

TEST(DemoOptions, theBackOfficeListensOnLoopbackOnlyAndReadsItsPasswordsFromTheEnvironment) {
    struct Case {
        QStringList arguments;
        bool accepted;
    };
    const Case cases[] = {
        {{}, true},
        {{"--host", "127.0.0.1", "--port", "8080"}, true},
        {{"--host", "localhost"}, true},
        {{"--host", "0.0.0.0"}, false},
        {{"--host", "192.168.1.10"}, false},
        {{"--host", "::"}, false},
        {{"--host", "127.0.0.1.example.com"}, false},
        {{"--port", "70000"}, false},
        {{"--port"}, false},
        {{"--listen-anywhere", "1"}, false},
        {{"--products", "2500"}, true},
        {{"--products", "200000"}, true},
        {{"--products", "200001"}, false},
        {{"--products", "0"}, false},
        {{"--products", "-3"}, false},
        {{"--products", "1e4"}, false},
        {{"--products"}, false},
    };
    for (const auto& c : cases) {
        const auto parsed = demo::parseDemoOptions(c.arguments);
        EXPECT_EQ(parsed.options.has_value(), c.accepted) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.error.isEmpty(), c.accepted) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(demo::parseDemoOptions({}).options->productCount, 1000);
    EXPECT_EQ(demo::parseDemoOptions({"--products", "2500"}).options->productCount, 2500);
    qunsetenv("MARVO_DEMO_CASHIER_PASSWORD");
    EXPECT_EQ(demo::parseDemoOptions({}).options->cashierPassword, QString::fromLatin1(demo::defaultCashierPassword));
    qputenv("MARVO_DEMO_CASHIER_PASSWORD", "s3cret");
    EXPECT_EQ(demo::parseDemoOptions({}).options->cashierPassword, QStringLiteral("s3cret"));
    qunsetenv("MARVO_DEMO_CASHIER_PASSWORD");
}

TEST(DemoBackOffice, onlyTheDemoUsersWithTheirPasswordsSignIn) {
    DemoServer d;
    EXPECT_EQ(d.login(d.company.cashier(), QStringLiteral("admin-pw")).status, 401);
    EXPECT_EQ(d.login(d.company.admin(), QStringLiteral("cashier-pw")).status, 401);
    EXPECT_EQ(d.call("GET", QStringLiteral("/v1/user-self"), nullptr, false).status, 401) << "no session before a login";
    const auto signedIn = d.login(d.company.admin(), QStringLiteral("admin-pw"));
    ASSERT_EQ(signedIn.status, 200);
    EXPECT_EQ(signedIn.body["data"]["user"]["id"], d.company.admin().id.toStdString());
    const auto self = d.call("GET", QStringLiteral("/v1/user-self"));
    ASSERT_EQ(self.status, 200);
    EXPECT_EQ(self.body["id"], d.company.admin().id.toStdString());
    EXPECT_EQ(self.body["roles"][0]["role"]["name"], "Админ");
}

TEST(DemoBackOffice, everyAnswerReadsAsTheProgramsRecord) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    d.company.openShift(d.company.cashboxId(0), d.company.cashier().id);
    const QString history = QString::fromStdString(
        d.call("GET", QStringLiteral("/v1/cashbox-current-status?cashbox_id=") + d.company.cashboxId(0)).body["history"]["id"].get<std::string>());
    struct Case {
        QString path;
        std::function<void(const Json&)> read;
    };
    const Case cases[] = {
        {QStringLiteral("/v1/user-self"), [](const Json& j) { EXPECT_TRUE(fromJson<users::UserDto>(j).currentCashboxId); }},
        {QStringLiteral("/v1/user?limit=100"), [](const Json& j) { EXPECT_EQ(fromJson<users::UsersResponse>(j).users->size(), 2u); }},
        {QStringLiteral("/v2/user/%1/permissions").arg(d.company.cashier().id),
         [](const Json& j) { EXPECT_FALSE(fromJson<users::UserPermissionsResponse>(j).sections->empty()); }},
        {QStringLiteral("/v1/shop"),
         [&d](const Json& j) {
             const auto shops = fromJson<shops::ShopsResponse>(j).shops;
             ASSERT_EQ(shops->size(), 2u);
             for (const auto& shop : *shops) {
                 EXPECT_EQ(shop.chequeId, d.company.receiptTemplateId()) << "the receipt template the shop prints with";
                 EXPECT_EQ(shop.phoneNumbers.size(), 1u);
                 EXPECT_TRUE(shop.address && shop.inn && shop.workingHours && shop.workingHours->size() == 7u);
             }
         }},
        {QStringLiteral("/v1/cheque?company_id=%1&limit=1000").arg(d.company.companyId()),
         [&d](const Json& j) {
             const auto cheques = fromJson<receipts::ChequeResponse>(j).cheques;
             ASSERT_EQ(cheques->size(), 1u);
             const auto& cheque = cheques->front();
             EXPECT_EQ(cheque.id, d.company.receiptTemplateId());
             EXPECT_EQ(cheque.hasInformationBlock, true);
             // The information block's eight lines and the order number's barcode, each switched on.
             std::set<QString> options;
             for (const auto& item : cheque.chequeItems.value_or(std::vector<receipts::ChequeItemsDto>{}))
                 if (item.isActive == true && item.chequeOption && item.chequeOption->name) options.insert(*item.chequeOptionId);
             EXPECT_EQ(options.size(), 9u);
             EXPECT_TRUE(options.contains(QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087")));
         }},
        {QStringLiteral("/v1/company"), [](const Json& j) { EXPECT_EQ(fromJson<company::CompanyResponse>(j).financesEnabled, true); }},
        {QStringLiteral("/v2/company-currencies"), [](const Json& j) { (void)fromJson<company::CompanyCurrenciesResponse>(j); }},
        {QStringLiteral("/v1/company-payment-type"),
         [](const Json& j) { EXPECT_EQ(fromJson<company::CompanyPaymentTypeResponse>(j).companyPaymentTypes->size(), 3u); }},
        {QStringLiteral("/v1/cash-box?shop_id=%1&limit=1000").arg(d.company.shopId(1)),
         [](const Json& j) { EXPECT_EQ(fromJson<cashbox::CashBoxesResponse>(j).cashBoxes->size(), 1u); }},
        {QStringLiteral("/v1/cashbox-current-status?cashbox_id=%1").arg(d.company.cashboxId(0)),
         [](const Json& j) { EXPECT_EQ(fromJson<cashbox::CashboxStatusDto>(j).history->actionType, QStringLiteral("open")); }},
        {QStringLiteral("/v1/cashbox-history/%1/device?device_id=1").arg(history),
         [](const Json& j) { EXPECT_TRUE(listFromJson<cashbox::HistoryDeviceDto>(j).empty()) << "nobody joined yet"; }},
        {QStringLiteral("/v2/category-list?limit=500&page=1"),
         [](const Json& j) { EXPECT_EQ(fromJson<products::CategoriesResponse>(j).categories.size(), 8u); }},
        {QStringLiteral("/v2/measurement-unit"), [](const Json& j) { (void)fromJson<products::MeasurementUnitsResponse>(j); }},
        {QStringLiteral("/v2/product-setting"), [](const Json& j) { (void)fromJson<products::ProductSettingResponse>(j); }},
        {QStringLiteral("/v2/product-search?page=3&limit=400&with_archived=true&with_deleted=true"),
         [](const Json& j) {
             const auto page = fromJson<products::ProductsResponse>(j);
             EXPECT_EQ(page.count, 1000);
             EXPECT_EQ(page.products->size(), 200u) << "the last page holds the rest";
         }},
        {QStringLiteral("/v1/customer?page=1&limit=500"),
         [](const Json& j) { EXPECT_EQ(fromJson<customers::CustomersResponse>(j).customers.size(), 1u); }},
        {QStringLiteral("/v1/order-number-prefix/1"), [](const Json& j) { EXPECT_TRUE(fromJson<orders::PrefixResponse>(j).prefix); }},
        {QStringLiteral("/v1/marvo-pay/onboarding"),
         [](const Json& j) { EXPECT_EQ(fromJson<marvo_pay::MarvoPayShopsResponse>(j).shops, std::vector<marvo_pay::MarvoPayShopResponse>{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto answer = d.call("GET", c.path);
        ASSERT_EQ(answer.status, 200);
        try {
            c.read(answer.body);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(DemoBackOffice, theCatalogueIsTheSameAtEveryStartWithWeightedAndMarkedGoodsAndUniqueBarcodes) {
    FakeBackOffice one, two;
    demo::DemoCompany a(one, "x", "y"), b(two, "x", "y");
    ASSERT_EQ(a.products().size(), 1000u);
    EXPECT_EQ(a.products(), b.products());
    std::set<std::string> barcodes;
    int weighted = 0, marked = 0;
    for (const Json& p : a.products()) {
        const std::string code = p["barcode"];
        EXPECT_EQ(code.size(), 13u);
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += (code[std::size_t(i)] - '0') * (i % 2 ? 3 : 1);
        EXPECT_EQ((10 - sum % 10) % 10, code[12] - '0') << code << ": check digit";
        barcodes.insert(code);
        weighted += p["is_scalable"].get<bool>();
        marked += p["is_marked"].get<bool>();
        // The unit's precision is its step as the program reads it: grams for weighed goods, whole
        // pieces otherwise.
        const QString step = QString::fromStdString(p["measurement_unit"]["precision"].get<std::string>());
        EXPECT_EQ(FormatNumber::formatMeasure(1.234, step), p["is_scalable"].get<bool>() ? "1.234" : "1") << p["name"];
    }
    EXPECT_EQ(barcodes.size(), 1000u);
    EXPECT_GT(weighted, 0);
    EXPECT_GT(marked, 0);
    EXPECT_LT(weighted + marked, 500);
}

// `--products N` makes a catalogue of N products, served in the program's pages and in the first
// load's cache files; the names go round with a number, so no two products look alike.
TEST(DemoBackOffice, theProductsOptionServesACatalogueOfThatManyProducts) {
    const auto parsed = demo::parseDemoOptions({QStringLiteral("--products"), QStringLiteral("1003")});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    DemoServer d(parsed.options->productCount);
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    std::set<QString> ids, names, barcodes;
    for (int page = 1; page <= 2; ++page) {
        const auto answer = d.call("GET", QStringLiteral("/v2/product-search?page=%1&limit=1000&with_archived=true&with_deleted=true").arg(page));
        ASSERT_EQ(answer.status, 200);
        const auto read = fromJson<products::ProductsResponse>(answer.body);
        EXPECT_EQ(read.count, 1003);
        for (const auto& p : *read.products) {
            ids.insert(*p.id);
            names.insert(*p.name);
            barcodes.insert(*p.barcode);
        }
    }
    EXPECT_EQ(ids.size(), 1003u);
    EXPECT_EQ(names.size(), 1003u);
    EXPECT_EQ(barcodes.size(), 1003u);
    // The first load's cache: 250 products a file, the last one holding the rest.
    int cached = 0;
    for (int file = 1; file <= 5; ++file) {
        const auto answer = d.call("GET", QStringLiteral("/cache/products-%1.json").arg(file), nullptr, false);
        ASSERT_EQ(answer.status, 200) << file;
        cached += int(fromJson<products::ProductsResponse>(answer.body).products->size());
    }
    EXPECT_EQ(cached, 1003);
    EXPECT_EQ(d.call("GET", QStringLiteral("/cache/products-6.json"), nullptr, false).status, 404);
    // The categories count what they hold, and a product asked for by id is found.
    int counted = 0;
    for (const auto& c : fromJson<products::CategoriesResponse>(d.call("GET", QStringLiteral("/v2/category-list?limit=500&page=1")).body).categories)
        counted += int(c.productCount);
    EXPECT_EQ(counted, 1003);
    const Json last = d.company.products().back();
    const auto byId = d.call("POST", QStringLiteral("/v2/product-search-with-filters"), {{"product_ids", Json::array({last["id"], "de000007-0000-4000-8000-000000001004"})}});
    ASSERT_EQ(byId.status, 200);
    EXPECT_EQ(byId.body["count"], 1);
    EXPECT_EQ(byId.body["products"][0]["name"], last["name"]);
}
