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
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/debts/debt_records.h"
#include "core/network/clients/favourites/bookmark_dtos.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/http/http_client.h"
#include "core/network/clients/marvo_pay/marvo_pay_records.h"
#include "core/network/clients/orders/order_responses.h"
#include "core/network/clients/product_import/product_import_dtos.h"
#include "core/network/clients/products/product_responses.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/clients/shops/shops_dtos.h"
#include "core/network/clients/users/users_dtos.h"
#include "core/network/json_record.h"
#include "shared/data/order_dto_snapshot_mapper.h"
#include "core/utils/extensions/format_number.h"
#include "demo_company.h"
#include "demo_options.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// A demo company served by a fake back office, with a client to talk to it; a test makes one and
// works through call() and login(). The order of the members matters: company is constructed from
// server, and members are initialised in the order they are declared, so server has to stand above
// it. On the way out http goes first, then company, then server.
struct DemoServer {
    explicit DemoServer(int products = demo::DemoCompany::defaultProductCount)
        : company(server, QStringLiteral("cashier-pw"), QStringLiteral("admin-pw"), products) {}
    FakeBackOffice server;
    demo::DemoCompany company;
    QNetworkAccessManager http;

    // A status of 0 means that no HTTP status arrived. A body that is not JSON becomes the
    // parser's discarded value, not an exception.
    struct Answer {
        int status = 0;
        Json body;
    };
    // Sends one request and blocks until the reply is finished, which keeps the tests free of
    // callbacks. A null body means an empty request body, so JSON null itself cannot be sent. The
    // path is appended to the API base as it stands, with any query the caller has put in it. With
    // withToken false the Authorization header is left out, which is how the tests act as a client
    // without a session.
    Answer call(const QByteArray& method, const QString& path, const Json& body = nullptr, bool withToken = true) {
        QNetworkRequest request(QUrl(server.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (withToken) request.setRawHeader("Authorization", "Bearer " + server.accessToken.toUtf8());
        QNetworkReply* reply = http.sendCustomRequest(request, method, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        // EXPECT, because ASSERT cannot be used in a function that returns a value. If the wait
        // fails the code goes on, and the caller's status check is what stops the test.
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        // Both parts are taken before deleteLater() hands the reply to the event loop. An absent
        // attribute is an invalid QVariant and converts to 0; the false argument turns parse
        // exceptions off.
        Answer out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   Json::parse(reply->readAll().toStdString(), nullptr, false)};
        reply->deleteLater();
        return out;
    }
    // Returns the answer whatever its status, so a test can check a refusal as well as a success.
    // The phone and password vary with the caller; the device fields are the same for every login.
    Answer login(const demo::DemoUser& user, const QString& password) {
        return call("POST", QStringLiteral("/v2/auth/standard/login"),
                    {{"company_id", company.companyId().toStdString()}, {"password", password.toStdString()},
                     {"phone", user.phone.toStdString()}, {"device_guid", "g-1"}, {"device_name", "Till"}});
    }
};

}  // namespace

// The table checks which argument lists are accepted, then the defaults and the password variable
// are checked on their own. parseDemoOptions is called afresh for each check, and the password
// checks depend on it reading the environment at that moment.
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
        // Exactly one of options and error is filled: an accepted list leaves the error empty, a
        // refused one has to give a message and no options.
        EXPECT_EQ(parsed.error.isEmpty(), c.accepted) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(demo::parseDemoOptions({}).options->productCount, 1000);
    EXPECT_EQ(demo::parseDemoOptions({"--products", "2500"}).options->productCount, 2500);
    // Removed first, so that a value set in the shell that runs the tests cannot hide the default.
    qunsetenv("MARVO_DEMO_CASHIER_PASSWORD");
    EXPECT_EQ(demo::parseDemoOptions({}).options->cashierPassword, QString::fromLatin1(demo::defaultCashierPassword));
    qputenv("MARVO_DEMO_CASHIER_PASSWORD", "s3cret");
    EXPECT_EQ(demo::parseDemoOptions({}).options->cashierPassword, QStringLiteral("s3cret"));
    // The environment belongs to the whole process, so the value is taken out again before other
    // tests run in it.
    qunsetenv("MARVO_DEMO_CASHIER_PASSWORD");
}

// Covers refused logins, a request without a session, and a login whose identity then shows in the
// next request.
TEST(DemoBackOffice, onlyTheDemoUsersWithTheirPasswordsSignIn) {
    DemoServer d;
    // Both passwords exist, but with the other user: a server that compared a password with a list
    // of known ones would let these two through.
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

// A path and a reader go together in a row, and a single loop runs them. The count checks are tied
// to the demo company's contents (two users, two shops, three payment types, eight categories, one
// customer), so a change in what the company is seeded with has to be matched here.
TEST(DemoBackOffice, everyAnswerReadsAsTheProgramsRecord) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    d.company.openShift(d.company.cashboxId(0), d.company.cashier().id);
    // The device row needs the id of the shift just opened, so it is read from the server before
    // the table is built. A missing history makes get<std::string>() throw, outside the loop's try
    // block.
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
             // Taken out of the temporary record into a local, because the loop below runs over it
             // after that record is gone.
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
             // The set holds distinct option ids, so a repeated option adds nothing: eight lines
             // plus one barcode give 9.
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
             // Two pages of 400 come before this one, which leaves products 801 to 1000. count is
             // the size of the whole result, not of the page.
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
        // Readers that check no value still do their part here: an exception during the conversion
        // to the record is a failure in itself, and the next row still runs.
        try {
            c.read(answer.body);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Works on the company objects directly, without requests. Two companies built on separate servers
// must come out equal, then the products of one are checked for valid barcodes and units and
// counted by kind.
TEST(DemoBackOffice, theCatalogueIsTheSameAtEveryStartWithWeightedAndMarkedGoodsAndUniqueBarcodes) {
    FakeBackOffice one, two;
    demo::DemoCompany a(one, "x", "y"), b(two, "x", "y");
    ASSERT_EQ(a.products().size(), 1000u);
    // The comparison is deep and ordered: a different id, price or position of one product is
    // enough to fail.
    EXPECT_EQ(a.products(), b.products());
    std::set<std::string> barcodes;
    int weighted = 0, marked = 0;
    for (const Json& p : a.products()) {
        const std::string code = p["barcode"];
        EXPECT_EQ(code.size(), 13u);
        int sum = 0;
        // EAN-13 check sum: of the first twelve digits those at even indices count once and those
        // at odd indices three times. For 4782000000025 that is 4 + 7x3 + 8 + 2x3 + 2x3 = 45.
        for (int i = 0; i < 12; ++i) sum += (code[std::size_t(i)] - '0') * (i % 2 ? 3 : 1);
        // The check digit fills the sum up to the next ten: 45 gives 10 - 5 = 5. The outer % 10 is
        // for a sum that is already a multiple of ten, such as 40 for 4782000000100, where 10 - 0
        // has to become 0.
        EXPECT_EQ((10 - sum % 10) % 10, code[12] - '0') << code << ": check digit";
        barcodes.insert(code);
        weighted += p["is_scalable"].get<bool>();
        marked += p["is_marked"].get<bool>();
        // The unit's precision is its step as the program reads it: grams for weighed goods, whole
        // pieces otherwise.
        const QString step = QString::fromStdString(p["measurement_unit"]["precision"].get<std::string>());
        // One value, 1.234, tells the two steps apart: three decimals survive for a weighed
        // product and none for a piece.
        EXPECT_EQ(FormatNumber::formatMeasure(1.234, step), p["is_scalable"].get<bool>() ? "1.234" : "1") << p["name"];
    }
    EXPECT_EQ(barcodes.size(), 1000u);
    EXPECT_GT(weighted, 0);
    EXPECT_GT(marked, 0);
    // A product that is both weighed and marked would count twice here; the sum has to stay below
    // half of the 1000.
    EXPECT_LT(weighted + marked, 500);
}

// The demo company's products agree with its currencies: each shop's purchase price is kept in a
// currency the company buys in, its sale price in the one it sells in, and the purchase price at
// the company's rate lies below the sale price (a dollar figure read as sum, or sum at the dollar's
// rate, would not).
TEST(DemoBackOffice, theSeededPricesAreInTheCompanysCurrenciesAndSellAboveTheirCost) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const Json currencies = d.call("GET", QStringLiteral("/v2/company-currencies")).body;
    const std::string retail = currencies["retail_currency"]["code"];
    std::set<std::string> bought;
    for (const Json& c : currencies["supply_currencies"]) bought.insert(c["code"].get<std::string>());
    // Without this stop an empty list would make the currency check fail for each price in the
    // catalogue.
    ASSERT_FALSE(bought.empty());
    // Gives the factor from a supply currency to the retail one: 1 for the retail currency itself,
    // otherwise the rate of the row that goes directly from one to the other; a row in the
    // opposite direction is not inverted. An unknown pair records a failure and yields 0, which
    // the check for a positive cost then also rejects.
    const auto rateOf = [&](const std::string& from) {
        if (from == retail) return 1.0;
        for (const Json& r : currencies["currency_rates"])
            if (r["source_currency"] == from && r["target_currency"] == retail) return r["rate"].get<double>();
        ADD_FAILURE() << "no rate from " << from;
        return 0.0;
    };
    for (const Json& p : d.company.products()) {
        for (const Json& price : p["shop_prices"]) {
            const std::string supplyCurrency = price["supply_currency"];
            EXPECT_TRUE(bought.contains(supplyCurrency)) << p["name"] << ": " << supplyCurrency;
            EXPECT_EQ(price["retail_currency"], retail) << p["name"];
            // Brings the cost into the retail currency before comparing. If the rate were 12000, a
            // supply price of 1.5 would cost 18000, and the sale price would have to be above
            // that.
            const double cost = price["supply_price"].get<double>() * rateOf(supplyCurrency);
            EXPECT_GT(cost, 0) << p["name"];
            EXPECT_LT(cost, price["retail_price"].get<double>()) << p["name"];
        }
    }
}

// `--products N` makes a catalogue of N products, served in the program's pages and in the first
// load's cache files; the names go round with a number, so no two products look alike.
TEST(DemoBackOffice, theProductsOptionServesACatalogueOfThatManyProducts) {
    // 1003 is a multiple of neither the page size 1000 nor the cache file's 250, so both the pages
    // and the files end in a short one with 3 products.
    const auto parsed = demo::parseDemoOptions({QStringLiteral("--products"), QStringLiteral("1003")});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    DemoServer d(parsed.options->productCount);
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    // The sets gather both pages, so a product served twice, or two products with one name, would
    // leave a set short of 1003.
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
    // Five files: 4 x 250 + 3 = 1003. They are asked for without the token.
    for (int file = 1; file <= 5; ++file) {
        const auto answer = d.call("GET", QStringLiteral("/cache/products-%1.json").arg(file), nullptr, false);
        ASSERT_EQ(answer.status, 200) << file;
        cached += int(fromJson<products::ProductsResponse>(answer.body).products->size());
    }
    EXPECT_EQ(cached, 1003);
    // The number after the last file gives a 404, not an empty list.
    EXPECT_EQ(d.call("GET", QStringLiteral("/cache/products-6.json"), nullptr, false).status, 404);
    // The categories count what they hold, and a product asked for by id is found.
    int counted = 0;
    for (const auto& c : fromJson<products::CategoriesResponse>(d.call("GET", QStringLiteral("/v2/category-list?limit=500&page=1")).body).categories)
        counted += int(c.productCount);
    EXPECT_EQ(counted, 1003);
    const Json last = d.company.products().back();
    // Two ids go in and one product comes back: an id the catalogue does not have is left out of
    // the answer and does not fail the request.
    const auto byId = d.call("POST", QStringLiteral("/v2/product-search-with-filters"), {{"product_ids", Json::array({last["id"], "de000007-0000-4000-8000-000000001004"})}});
    ASSERT_EQ(byId.status, 200);
    EXPECT_EQ(byId.body["count"], 1);
    EXPECT_EQ(byId.body["products"][0]["name"], last["name"]);
}

// A till that got no answer may send its batch again, so a repeat has to be answered like the
// first time without adding orders.
TEST(DemoBackOffice, anOrderSentTwiceTakesEffectOnce) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const Json batch = {{"orders", Json::array({{{"order_id", "o-1"}, {"total_price", 5000}}, {{"order_id", "o-2"}, {"total_price", 7000}}})}};
    for (int i = 0; i < 2; ++i) {
        const auto answer = d.call("POST", QStringLiteral("/v2/order-offline"), batch);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body["data"]["orders"][1]["order_id"], "o-2");
        EXPECT_EQ(answer.body["data"]["orders"][1]["type"], "success");
    }
    // Two sendings of two orders leave 2 accepted, not 4.
    ASSERT_EQ(d.company.acceptedOrders().size(), 2u);
    EXPECT_EQ(d.company.acceptedOrders()[0]["order_id"], "o-1");
    EXPECT_EQ(d.company.acceptedOrder(QStringLiteral("o-2"))["total_price"], 7000);
    // Arrivals are counted apart from acceptance, so the repeat can be seen even though it changed
    // nothing.
    EXPECT_EQ(d.company.orderDeliveries(QStringLiteral("o-1")), 2);
}

// A customer made at the till goes out through the program's own delivery: the back office keeps
// the card once and confirms every sending of it over the websocket, so the creation is settled on
// its first answer and a repeat changes nothing.
TEST(DemoBackOffice, aCustomerMadeAtTheTillIsConfirmedOverTheWebsocketAndKeptOnce) {
    DeliveryFixture f;
    // The company is built on the fixture's server, so the program's delivery talks to the demo
    // back office and not to a bare fake.
    demo::DemoCompany company{f.api.server, QStringLiteral("cashier-pw"), QStringLiteral("admin-pw")};
    f.api.credentials.access = f.api.server.accessToken;  // as a sign-in would have issued it
    f.customerDelivery->verdictWait = std::chrono::milliseconds(5000);
    // The creation itself makes no request to /v1/customer, as the hit count of 2 after two
    // sendings shows; it leaves an operation that is found below under a key ending in the
    // customer's id.
    ASSERT_FALSE(runSync(f.intents.createOfflineCustomer(
        f.session.company, aCustomer(QStringLiteral("c-till"), {QStringLiteral("+998 90 555 44 33")}))));
    const auto operation = f.d.byKey(QStringLiteral("customer:create:c-till"));
    ASSERT_TRUE(operation);
    for (int sending = 0; sending < 2; ++sending) {
        SCOPED_TRACE(sending);
        const OutboundSendOutcome outcome = runSync(f.customerDelivery->send(*operation));
        // get_if gives a null pointer for any other alternative of the outcome, so a null here
        // means the sending did not fail.
        const auto* failed = std::get_if<OutboundFailed>(&outcome.result);
        EXPECT_FALSE(failed) << (failed ? (failed->error.code + u' ' + failed->error.message).toStdString() : "");
    }
    // Both sendings reached the server, so the single card below comes from the server recognising
    // the repeat and not from the client holding it back.
    EXPECT_EQ(f.api.server.hits(QStringLiteral("/v1/customer")), 2);
    ASSERT_EQ(company.createdCustomers().size(), 1u);
    EXPECT_EQ(company.createdCustomers()[0]["id"], "c-till");
}

// The back office serves back the orders it received, as the program reads orders: the order
// search and the first load's order cache give each one named (shop, cashbox, cashier, customer,
// payment types), on the company's wall clock, with what a later return took back from its lines,
// its fiscal log and its deletion. An order it never received cannot be deleted.
TEST(DemoBackOffice, theOrdersItReceivedAreServedBackAsTheProgramReadsThem) {
    // Three writes set up the state: a batch of orders, a fiscal log for o-1 and the deletion of
    // o-3. Then the same server is read through the search and through the cache. o-1 and o-3 have
    // equal lines and totals, so apart from ids and times what differs between them afterwards
    // comes from the return, the log and the deletion.
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const Json& product = d.company.firstProduct(false, false);
    const std::string cashier = d.company.cashier().id.toStdString();
    // The arguments cover what differs between the three orders; shop, cashbox, customer and
    // cashier are common. These four are sent as ids without names, which matters for the checks
    // on names further down.
    const auto order = [&](const char* id, const char* type, const char* soldAt, Json lines, double total, Json extra = Json::object()) {
        Json o = {{"order_id", id},
                  {"order_number", std::string("N-") + id},
                  {"order_type", type},
                  {"created_at", soldAt},
                  {"sold_at", soldAt},
                  {"customer_id", d.company.debtorCustomerId().toStdString()},
                  {"cashbox_id", d.company.cashboxId(0).toStdString()},
                  {"shop_id", d.company.shopId(0).toStdString()},
                  {"user_id", cashier},
                  {"cashbox_history_id", "h-1"},
                  {"total_price", total},
                  {"order_items", lines},
                  {"order_payments", Json::array({{{"company_payment_type_id", "de000008-0000-4000-8000-000000000001"},
                                                   {"id", std::string("pay-") + id},
                                                   {"paid_amount", total},
                                                   {"returned_amount", 0}}})}};
        o.update(extra);
        return o;
    };
    // Two pieces for 20000, of which the return takes back one for 10000. Json::array is written
    // out so that a list of one object remains an array.
    const Json sold = Json::array({{{"id", "l-1"}, {"product_id", product["id"]}, {"measurement_value", 2}, {"total_price", 20000},
                                    {"sellers", Json::array({{{"seller_id", cashier}, {"name", nullptr}}})}}});
    const Json back = Json::array({{{"id", "l-2"}, {"product_id", product["id"]}, {"measurement_value", 0},
                                    {"returned_measurement_value", 1}, {"total_price", -10000}}});
    const Json batch = {{"orders", Json::array({order("o-1", "SALE", "2026-12-30 10:00:00", sold, 20000),
                                                order("o-2", "RETURN", "2026-12-30 10:05:00", back, -10000, {{"parent_id", "o-1"}}),
                                                order("o-3", "SALE", "2026-12-30 10:10:00", sold, 20000)})}};
    ASSERT_EQ(d.call("POST", QStringLiteral("/v2/order-offline"), batch).status, 200);
    ASSERT_EQ(d.call("POST", QStringLiteral("/v1/order/add-e-pos-log"),
                     {{"order_id", "o-1"}, {"terminal_id", "T-1"}, {"receipt_seq", "7"}, {"qr_code", "https://ofd/qr/7"},
                      {"fiscal_sign", "sign-7"}, {"created_at", "2026-12-30 15:00:01"}})
                  .status,
              200);
    const auto deleted = d.call("DELETE", QStringLiteral("/v2/order/o-3"));
    ASSERT_EQ(deleted.status, 200);
    EXPECT_FALSE(fromJson<BaseResponse>(deleted.body).message.value_or(QString()).isEmpty()) << "the verdict comes over the socket";
    EXPECT_EQ(d.call("DELETE", QStringLiteral("/v2/order/o-404")).status, 404);

    // Runs a search and turns the day groups into a flat map by order id, passing each order
    // through the mapper that makes the program's snapshots. Lists absent from the answer count as
    // empty. The query is added straight after limit=100, so it has to begin with & or be empty.
    const auto search = [&](const QString& query) {
        std::map<QString, OrderSnapshot> out;
        const auto answer = d.call("GET", QStringLiteral("/v3/order-search?company_id=%1&page=1&limit=100%2").arg(d.company.companyId(), query));
        EXPECT_EQ(answer.status, 200);
        const auto page = fromJson<orders::OrderSearchResponse>(answer.body);
        for (const auto& day : page.ordersSortedByDateList.value_or(std::vector<orders::OrdersSortedByDateListDto>{}))
            for (const auto& dto : day.orders.value_or(std::vector<orders::OrderDto>{}))
                out[dto.id.value_or(QString())] = OrderTableMapper::toSqliteSnapshot(dto);
        return out;
    };
    auto all = search(QStringLiteral("&with_deleted=true"));
    ASSERT_EQ(all.size(), 3u);
    const OrderSnapshot& sale = all[QStringLiteral("o-1")];
    ASSERT_TRUE(sale.orderDetail);
    EXPECT_EQ(sale.orderNumber, QStringLiteral("N-o-1"));
    EXPECT_EQ(sale.displaySoldAt, QStringLiteral("2026-12-30 15:00:00")) << "Tashkent time";
    EXPECT_EQ(sale.soldAtUtc, QStringLiteral("2026-12-30 10:00:00"));
    // The batch had only a customer_id; this name, like those of the shop, cashbox, cashier and
    // payment type below, was filled in by the server from the id.
    EXPECT_EQ(sale.orderDetail->customer->name, QString::fromUtf8("Дилшод Рахимов"));
    EXPECT_EQ(sale.orderDetail->shop->name, QString::fromUtf8("Demo Market Чиланзар"));
    EXPECT_EQ(sale.orderDetail->cashboxName, d.company.cashboxName(0));
    EXPECT_EQ(sale.orderDetail->user->name, d.company.cashier().firstName + u' ' + d.company.cashier().lastName);
    EXPECT_EQ(sale.orderDetail->totalPrice, 20000.0);
    EXPECT_EQ(sale.orderDetail->totalProductsMeasurementValue, 2.0);
    ASSERT_EQ(sale.orderDetail->orderPayments->size(), 1u);
    EXPECT_EQ(sale.orderDetail->orderPayments->front().companyPaymentType->name, QString::fromUtf8("Наличные"));
    ASSERT_EQ(sale.orderDetail->orderItems->size(), 1u);
    // 2 were sold and o-2 returned 1: the server has brought the return's quantity to the line of
    // its parent order.
    EXPECT_EQ(sale.orderDetail->orderItems->front().returnedMeasurementValue, 1.0) << "the return took one back";
    EXPECT_EQ(sale.orderDetail->orderItems->front().product->name, QString::fromStdString(product["name"].get<std::string>()));
    ASSERT_TRUE(sale.eposInfo);
    EXPECT_EQ(sale.eposInfo->qrCodeUrl, QStringLiteral("https://ofd/qr/7"));
    EXPECT_EQ(sale.eposLogQty, 1.0);
    EXPECT_EQ(all[QStringLiteral("o-2")].parentId, QStringLiteral("o-1"));
    EXPECT_EQ(all[QStringLiteral("o-3")].deleted, true);
    // Holds for a flag that is false and for one that is absent.
    EXPECT_NE(all[QStringLiteral("o-1")].deleted, true);

    EXPECT_FALSE(search(QString()).contains(QStringLiteral("o-3"))) << "deleted orders only when asked for";
    // %20 is an encoded space, so the value reads 2999-01-01 00:00:00, later than any change made
    // here.
    EXPECT_TRUE(search(QStringLiteral("&with_deleted=true&last_update=2999-01-01%2000:00:00")).empty());
    EXPECT_TRUE(search(QStringLiteral("&with_deleted=true&start_date=2026-12-31")).empty()) << "sold on the 30th";

    // The first load's cache: one file, the same orders.
    const auto cache = d.call("GET", QStringLiteral("/v2/order-by-date-with-items/cache"));
    ASSERT_EQ(cache.status, 200);
    EXPECT_FALSE(fromJson<BaseResponse>(cache.body).message.value_or(QString()).isEmpty());
    // Made by hand and not through call(), because the address lies outside the API base: its last
    // four characters are cut off first.
    QNetworkRequest file(QUrl(d.server.apiBase().chopped(4) + QStringLiteral("/cache/orders-1.json")));
    QNetworkReply* reply = d.http.get(file);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    // The file is a bare list of orders, with no day groups around it. Parsing throws here if the
    // body is not JSON.
    const auto chunk = listFromJson<orders::OrderDto>(Json::parse(reply->readAll().toStdString()));
    reply->deleteLater();
    ASSERT_EQ(chunk.size(), 3u);
    EXPECT_EQ(chunk[0].orderDetail->customer->name, QString::fromUtf8("Дилшод Рахимов"));
}

// An edit of an order made on the till reaches the back office as it was sent; its answer is the
// correlation the program then awaits over the socket.
TEST(DemoBackOffice, anOrderEditIsKeptAsItArrived) {
    // No order o-1 is sent first: the edit is accepted and kept without one.
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const auto answer = d.call("PUT", QStringLiteral("/v2/order/o-1"), {{"comment", "Delivered to the back door"}, {"last_update", nullptr}});
    ASSERT_EQ(answer.status, 200);
    ASSERT_TRUE(answer.body.contains("message") && answer.body["message"].is_string()) << answer.body.dump();
    EXPECT_FALSE(fromJson<BaseResponse>(answer.body).message.value_or(QString()).isEmpty());
    ASSERT_EQ(d.company.orderEdits().size(), 1u);
    // order_id was not in the body; it was taken from the path and stored with the edit.
    EXPECT_EQ(d.company.orderEdits()[0]["order_id"], "o-1");
    EXPECT_EQ(d.company.orderEdits()[0]["comment"], "Delivered to the back door");
}

// Follows the two amounts of one cashbox through an opening, a mix of orders and a closing. The
// balance is read back from the current status after each of these steps, so the figures are the
// server's own sums.
TEST(DemoBackOffice, theCashboxBalanceFollowsTheOpeningAmountSalesAndReturns) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const std::string box = d.company.cashboxId(0).toStdString();
    const Json types = d.call("GET", QStringLiteral("/v1/company-payment-type")).body["company_payment_types"];
    std::string cash, card;
    // The conditional picks which variable is assigned. With three payment types and two variables
    // the last of a kind wins, which is enough, since just one of each is needed.
    for (const Json& t : types) (t["is_cash_payment_type"].get<bool>() ? cash : card) = t["id"].get<std::string>();
    ASSERT_FALSE(cash.empty());
    ASSERT_FALSE(card.empty());
    // Gives cash and cashless as a pair. A missing amount becomes -1, so it cannot pass for a
    // balance of 0.
    const auto balance = [&] {
        const Json status = d.call("GET", QStringLiteral("/v1/cashbox-current-status?cashbox_id=") + d.company.cashboxId(0)).body;
        const auto read = fromJson<cashbox::CashboxStatusDto>(status);
        EXPECT_EQ(read.balances->size(), 1u);
        return std::pair(read.balances->front().cashAmount.value_or(Num(-1)).toDouble(),
                         read.balances->front().cashlessAmount.value_or(Num(-1)).toDouble());
    };
    EXPECT_EQ(balance(), std::pair(0.0, 0.0));

    ASSERT_EQ(d.call("POST", QStringLiteral("/v1/cashbox-history"),
                     {{"cashbox_id", box}, {"action_type", "open"}, {"user_id", d.company.cashier().id.toStdString()},
                      {"amount", Json::array({{{"type", "debit"}, {"amount", 100000}, {"currency_id", "UZS"}}})}})
                  .status,
              200);
    EXPECT_EQ(balance(), std::pair(100000.0, 0.0));

    // paid is what was handed over and change what went back, so the cashbox gains paid - change.
    const auto payment = [](const std::string& type, double paid, double change) {
        return Json{{"company_payment_type_id", type}, {"paid_amount", paid}, {"returned_amount", change}};
    };
    // A split sale (cash with 890 change), a return paid back in cash, another shop's sale, and the
    // split sale sent again.
    const Json sale = {{"order_id", "s-1"}, {"order_type", "SALE"}, {"cashbox_id", box},
                       {"order_payments", Json::array({payment(card, 10000, 0), payment(cash, 24000, 890)})}};
    const Json back = {{"order_id", "r-1"}, {"order_type", "RETURN"}, {"cashbox_id", box},
                       {"order_payments", Json::array({payment(cash, -6500, 0)})}};
    // Belongs to the second cashbox, so its 5000 must not show in the first one's balance.
    const Json elsewhere = {{"order_id", "s-2"}, {"order_type", "SALE"}, {"cashbox_id", d.company.cashboxId(1).toStdString()},
                            {"order_payments", Json::array({payment(cash, 5000, 0)})}};
    ASSERT_EQ(d.call("POST", QStringLiteral("/v2/order-offline"), {{"orders", Json::array({sale, back, elsewhere})}}).status, 200);
    ASSERT_EQ(d.call("POST", QStringLiteral("/v2/order-offline"), {{"orders", Json::array({sale})}}).status, 200);
    // Cash: 100000 + (24000 - 890) - 6500 = 116610; cashless: the 10000 paid by card. Counting the
    // repeated sale again would give 139720 and 20000.
    EXPECT_EQ(balance(), std::pair(100000.0 + 23110 - 6500, 10000.0));

    // Closing the shift leaves the money in the cashbox.
    ASSERT_EQ(d.call("POST", QStringLiteral("/v1/cashbox-history"), {{"cashbox_id", box}, {"action_type", "close"}}).status, 200);
    EXPECT_EQ(balance(), std::pair(100000.0 + 23110 - 6500, 10000.0));
}

// The payment application sits beside the scales one; the wizard's write and the installation are
// kept, so the payment screen then reads the shop as connected.
TEST(DemoBackOffice, thePaymentApplicationIsInstalledAndKeepsTheShopsTheWizardWrites) {
    DemoServer d;
    // Fetches the list again on every use, so it shows the state after the latest write. The
    // return type is spelled out because the two returns, a Json and nullptr, would not deduce to
    // one type. Null stands for an application that is not listed.
    const auto marvoPay = [&d]() -> Json {
        const Json listed = d.call("GET", QStringLiteral("/v1/application?limit=1000")).body["applications"];
        for (const Json& a : listed)
            if (a["id"] == "fba7245c-8522-48fb-a1a4-9afd778878e9") return a;
        return nullptr;
    };
    const auto apps = d.call("GET", QStringLiteral("/v1/application?limit=1000")).body["applications"];
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]["id"], demo::DemoCompany::scalesApplicationId);
    ASSERT_FALSE(marvoPay().is_null());
    EXPECT_EQ(marvoPay()["app_company_status"], 0);

    const std::string shop = d.company.shopId(0).toStdString();
    const Json row = {{"shop_id", shop}, {"status", "active"}, {"multicard_store_id", "6f1c2a44-93b1-4c55-8d1e-0a9b8c7d6e5f"},
                      {"paymego_cashbox_id", ""}, {"paymego_secret", ""}, {"default_ikpu", ""}, {"default_package_code", ""}};
    ASSERT_EQ(d.call("PUT", QStringLiteral("/v1/marvo-pay/onboarding"), {{"shops", Json::array({row})}}).status, 200);
    ASSERT_EQ(d.call("POST", QStringLiteral("/v1/application/activate"),
                     {{"application_id", "fba7245c-8522-48fb-a1a4-9afd778878e9"}}).status, 200);
    EXPECT_EQ(marvoPay()["app_company_status"], 1);
    EXPECT_TRUE(marvoPay().contains("app_activate_date"));
    const auto shops = fromJson<marvo_pay::MarvoPayShopsResponse>(d.call("GET", QStringLiteral("/v1/marvo-pay/onboarding")).body).shops;
    // The size is read after the optional is known to hold a list, and both are needed before [0]
    // below.
    ASSERT_TRUE(shops && shops->size() == 1u);
    EXPECT_EQ((*shops)[0].shopId, d.company.shopId(0));
    EXPECT_EQ((*shops)[0].status, marvo_pay::MarvoPayShopStatusDto::active);

    // A copy with another status and the same shop_id: the shop id decides which row a write
    // replaces.
    Json off = row;
    off["status"] = "inactive";
    ASSERT_EQ(d.call("PUT", QStringLiteral("/v1/marvo-pay/onboarding"), {{"shops", Json::array({off})}}).status, 200);
    ASSERT_EQ(d.call("POST", QStringLiteral("/v1/application/deactivate"),
                     {{"application_id", "fba7245c-8522-48fb-a1a4-9afd778878e9"}}).status, 200);
    EXPECT_EQ(marvoPay()["app_company_status"], 0);
    EXPECT_EQ(d.call("GET", QStringLiteral("/v1/marvo-pay/onboarding")).body["shops"][0]["status"], "inactive")
        << "a write replaces the shop it names";
}

// Reads the seeded favourites, then takes one product through creation, a refused duplicate, a
// move and a deletion, which brings the count back to where it began.
TEST(DemoBackOffice, twelveFavouritesAreSeededAndKeptAsTheProgramChangesThem) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const auto listed = d.call("GET", QStringLiteral("/v2/company-bookmark?limit=100&page=1&search="));
    ASSERT_EQ(listed.status, 200);
    const auto page = fromJson<bookmarks::CompanyBookmarksResponse>(listed.body);
    ASSERT_EQ(page.bookmarks.size(), 12u);
    std::set<QString> products;
    for (const auto& p : d.company.products()) products.insert(QString::fromStdString(p["id"].get<std::string>()));
    int productTiles = 0;
    for (const auto& b : page.bookmarks) {
        EXPECT_TRUE(b.id);
        if (b.entityType == u"product") {
            ++productTiles;
            EXPECT_TRUE(products.contains(b.entityId)) << "a favourite of a product the catalogue has";
        }
    }
    EXPECT_EQ(productTiles, 10);

    // A product that is no favourite yet (the first ten are).
    const Json& other = d.company.products()[10];
    const auto created = d.call("POST", QStringLiteral("/v2/company-bookmark"), {{"entity_type", "product"},
                                                                                {"entity_id", other["id"]}});
    ASSERT_EQ(created.status, 200);
    const QString id = fromJson<bookmarks::BookmarkDto>(created.body).id.value_or(QString());
    // The same product again is a conflict and adds nothing, as the final count confirms.
    EXPECT_EQ(d.call("POST", QStringLiteral("/v2/company-bookmark"),
                     {{"entity_type", "product"}, {"entity_id", other["id"]}}).status, 409);
    EXPECT_EQ(d.call("PATCH", QStringLiteral("/v2/company-bookmark/positions"),
                     {{"bookmarks", {{{"id", id.toStdString()}, {"position", 0}}}}}).status, 200);
    EXPECT_EQ(d.call("DELETE", QStringLiteral("/v2/company-bookmark/") + id).status, 200);
    EXPECT_EQ(d.call("DELETE", QStringLiteral("/v2/company-bookmark/") + id).status, 404);
    // 12 seeded, 1 added and 1 deleted leave 12.
    EXPECT_EQ(d.company.bookmarks().size(), 12u);
}

// The README's first sale names demo barcodes, products, prices and the scale label: they are the
// demo's own.
TEST(DemoBackOffice, theReadmesBarcodesAreTheProductsItNames) {
    DemoServer demo;
    struct Case {
        const char* barcode;
        const char* name;
        double price;
    };
    const Case cases[] = {
        {"4782000000025", "Хлеб Non Bakery 250 г", 4000},
        {"4782000000049", "Рис Девзира 500 г", 12000},
        {"4782000000100", "Батон Non Bakery 250 г", 4500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        const Json& product = demo.company.productByBarcode(QString::fromLatin1(c.barcode));
        EXPECT_EQ(product["name"], c.name);
        EXPECT_EQ(product["retail_price"].get<double>(), c.price);
        EXPECT_FALSE(product["is_marked"].get<bool>()) << "a marked product asks for marking codes";
    }
    // "2000001010006": "20", scale code 00001, 01000 grams, the check digit.
    const Json& weighed = demo.company.firstProduct(true, false);
    EXPECT_EQ(weighed["name"], "Яблоки отборные Фергана");
    // Matches the digits 00001 in the label. The label's check digit follows the EAN-13 rule: 2 +
    // 1 + 1 = 4, and 10 - 4 = 6.
    EXPECT_EQ(weighed["scale_code"], 1);
    EXPECT_EQ(weighed["retail_price"].get<double>(), 15000);
    EXPECT_EQ(demo.company.cashboxName(0), QStringLiteral("Касса 1"));
}

namespace {

// The demo debtor's debt reads as the program's record, and a repayment of part of it is held
// once, with its payment, and lowers what the debtor owes.
// The debtor owes 150,000 and has repaid 25,000 of it in cash; a repayment adds to that.
TEST(DemoBackOffice, theDebtorsDebtIsListedWithItsRepaymentAndTakesAnother) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const auto page = fromJson<debts::ClientDebtsResponse>(d.call("GET", QStringLiteral("/v1/debt?limit=100&page=1&with_transactions=true")).body);
    ASSERT_EQ(page.data.size(), 1U);
    EXPECT_EQ(page.data[0].amount, Num(150000));
    EXPECT_EQ(page.data[0].paidAmount, Num(25000));
    EXPECT_EQ(page.data[0].customer->id, d.company.debtorCustomerId());
    ASSERT_EQ(page.data[0].transactions.size(), 1U) << "the debt starts with one repayment";
    ASSERT_EQ(page.data[0].transactions[0].payments.size(), 1U);
    EXPECT_EQ(page.data[0].transactions[0].payments[0].amount, Num(25000));
    const QString path = QStringLiteral("/v1/debt/") + d.company.debtorDebtId();
    const Json repayment = {{"amount", 50000}, {"shop_id", d.company.shopId(0).toStdString()}, {"finances_active", 0},
                            {"payments", Json::array({{{"amount", 50000}, {"company_payment_type_id", "cash"}}})}};
    EXPECT_EQ(d.call("POST", path, repayment).status, 200);
    EXPECT_EQ(d.call("POST", path, {{"amount", 80000}, {"payments", Json::array()}}).status, 422);  // more than is owed
    const auto debt = fromJson<debts::ClientDebtItemDto>(d.call("GET", path).body);
    EXPECT_EQ(debt.paidAmount, Num(75000.0));
    // The seeded repayment and the accepted one; the refused attempt left no transaction.
    ASSERT_EQ(debt.transactions.size(), 2U);
    EXPECT_EQ(debt.transactions[1].payments.size(), 1U);
    EXPECT_NE(debt.transactions[0].id, debt.transactions[1].id);
    const auto summary = fromJson<debts::CustomerDebtStatusResponse>(
        d.call("GET", QStringLiteral("/v1/customer-debt/") + d.company.debtorCustomerId()).body);
    // What is still owed, 150000 - 75000. It happens to equal the repaid sum above but is a
    // different quantity.
    EXPECT_EQ(summary.totalActiveDebtAmount, Num(75000.0));
}

// A photo picked in the product form under the demo goes up through the program's own client and
// comes back from the address the answer names, without a session, as stored files do.
TEST(DemoBackOffice, aPhotoUploadedFromTheProductFormIsKeptAndServedBack) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tea.png"));
    // 328 bytes: the eight of the PNG signature, twenty that look like a multipart delimiter line,
    // and 300 of one value. The lengths are given explicitly, so the arrays do not depend on a
    // terminating zero.
    const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("--not-a-boundary\r\n\r\n", 20) + QByteArray(300, '\x07');
    {
        // The file is closed at the end of this block, so its bytes are written out before the
        // upload reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    HttpClientOptions options;
    // This client is separate from d.http and call(), so it needs the token as a default header of
    // its own.
    options.defaultHeaders = {{"Authorization", "Bearer " + d.server.accessToken.toUtf8()}};
    HttpClient http(options);
    FilesApiClient files(http, d.server.apiBase());
    const UploadFileResponse uploaded = runSync(files.uploadFile(path));
    ASSERT_TRUE(uploaded.filename && uploaded.fileUrl);
    EXPECT_TRUE(uploaded.filename->endsWith(QStringLiteral(".png")));
    ASSERT_EQ(d.company.uploadedFiles().size(), 1U);
    EXPECT_EQ(d.company.uploadedFiles().begin()->second.data, bytes) << "the file's bytes, a line that looks like a delimiter included";

    QNetworkReply* reply = d.http.get(QNetworkRequest(QUrl(*uploaded.fileUrl)));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), QByteArray("image/png"));
    EXPECT_EQ(reply->readAll(), bytes);
    reply->deleteLater();

    // call() sends JSON, not multipart, so the server finds no file part in it.
    EXPECT_EQ(d.call("POST", QStringLiteral("/v1/upload"), {{"file", "tea.png"}}).status, 400) << "a body without a file part";
}

}  // namespace

// A goods receipt is booked once under its idempotency key; a repeat and the outcome asked for
// get the kept verdict.
TEST(DemoBackOffice, aGoodsReceiptIsBookedOnceUnderItsKey) {
    DemoServer demo;
    // Written out because call() has no way to add a header. A null key leaves the Idempotency-Key
    // header out, which is different from sending an empty one.
    const auto send = [&](const char* key) {
        QNetworkRequest request(QUrl(demo.server.apiBase() + QStringLiteral("/v2/product-import/create-with-products")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + demo.server.accessToken.toUtf8());
        if (key) request.setRawHeader("Idempotency-Key", key);
        const Json body = {{"shop_id", "shop"}, {"products", Json::array({{{"operation", "attach"}, {"measurement_value", 10}}})}};
        QNetworkReply* reply = demo.http.post(request, QByteArray::fromStdString(body.dump()));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    };
    EXPECT_EQ(send("receipt-1"), 200);
    EXPECT_EQ(send("receipt-1"), 200);
    EXPECT_EQ(send(nullptr), 400);
    // Of three requests one is booked: the second repeats a key, the third has none.
    ASSERT_EQ(demo.company.bookedReceipts().size(), 1u);
    EXPECT_EQ(demo.company.bookedReceipts()[0]["products"][0]["measurement_value"], 10);
    EXPECT_EQ(demo.call("GET", QStringLiteral("/v2/product-import/outcome?idempotency_key=receipt-1")).status, 200);
    // An unknown key has no outcome, which the 404 tells apart from a kept verdict.
    EXPECT_EQ(demo.call("GET", QStringLiteral("/v2/product-import/outcome?idempotency_key=other")).status, 404);
}

// The README's receipt in the form the program sends it (the rice, 10 received in the till's
// shop): booked with its line, and both the answer and the outcome asked for later read as the
// program's record of a verdict without errors.
TEST(DemoBackOffice, theReadmesReceiptAsTheProgramSendsItIsBookedAndItsVerdictReads) {
    // The request is built and serialised by the program's own types, so this checks the form of
    // the body and of the verdict, where a hand-written body would prove little about either.
    DemoServer demo;
    ASSERT_EQ(demo.login(demo.company.admin(), QStringLiteral("admin-pw")).status, 200);
    const Json& rice = demo.company.productByBarcode(QStringLiteral("4782000000049"));
    product_import::ProductImportRequest request;
    request.shopId = demo.company.shopId(0);
    // The last argument is the quantity: it comes back as measurement_value 10 below.
    request.products.push_back(product_import::ProductImportItemDto::attach(
        QStringLiteral("line-1"), QString::fromStdString(rice["id"].get<std::string>()), QString::fromStdString(rice["name"].get<std::string>()),
        std::nullopt, QStringLiteral("4782000000049"), QString(), Num(9600), Num(12000), Num(10)));
    QNetworkRequest post(QUrl(demo.server.apiBase() + QStringLiteral("/v2/product-import/create-with-products")));
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    post.setRawHeader("Authorization", "Bearer " + demo.server.accessToken.toUtf8());
    post.setRawHeader("Idempotency-Key", "readme-receipt");
    QNetworkReply* reply = demo.http.post(post, QByteArray::fromStdString(toJson(request).dump()));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    const auto outcome = demo.call("GET", QStringLiteral("/v2/product-import/outcome?idempotency_key=readme-receipt"));
    ASSERT_EQ(outcome.status, 200);
    // The immediate answer and the outcome asked for later go through the same checks, so the two
    // have to carry the same form of verdict. SCOPED_TRACE puts the body in the failure text.
    for (const Json& body : {answer, outcome.body}) {
        SCOPED_TRACE(body.dump());
        const auto verdict = fromJson<product_import::ProductImportAcceptResponse>(body);
        EXPECT_TRUE(verdict.hasVerdict());
        EXPECT_FALSE(verdict.error.has_value());
        // The error list has to be present and empty: a missing list is not taken as success.
        ASSERT_TRUE(verdict.data && verdict.data->errors);
        EXPECT_TRUE(verdict.data->errors->empty());
    }
    ASSERT_EQ(demo.company.bookedReceipts().size(), 1u);
    const Json& booked = demo.company.bookedReceipts()[0];
    EXPECT_EQ(booked["shop_id"], demo.company.shopId(0).toStdString());
    ASSERT_EQ(booked["products"].size(), 1u);
    EXPECT_EQ(booked["products"][0]["id"], rice["id"]);
    EXPECT_EQ(booked["products"][0]["operation"], "attach");
    EXPECT_EQ(booked["products"][0]["measurement_value"].get<double>(), 10.0);
}
