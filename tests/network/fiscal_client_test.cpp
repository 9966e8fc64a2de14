/*
 * Runs the clients of the fiscal service against a local fake and checks both directions of the
 * exchange. A request built from typed fields is sent through the client made by the factory, the
 * fake keeps the JSON it received, and the test reads that JSON and the decoded answer. Assigning
 * nextAnswer before a call chooses what the fake replies. The tests also separate an error
 * reported by the service, which is returned as an answer, from a wrong field type or a missing
 * service, which throws.
 */
#include <gtest/gtest.h>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/clients/epos/epos_api_clients.h"
#include "core/network/errors/server_error.h"
#include "support/fake_fiscal_service.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Members are built in the order they are declared, and that order matters: the service must exist
// before env can ask for its port, and env before urls. The constructor switches config to
// production after urls and the factory are made, which works because ApiUrls consults the config
// when an address is asked for.
struct FiscalFixture {
    FakeFiscalService service;
    FakeServerConfig config;
    FakeDevice device;
    FakeLanguage language;
    EnvConfig env = [this] {
        return EnvConfig(std::map<QString, QString>{{QStringLiteral("MARVO_EPOS_LOCAL_PORT"), QString::number(service.port())},
                                                    {QStringLiteral("MARVO_EPOS_TOKEN"), QStringLiteral("QWPLM85TR4073911KZVB6")}});
    }();
    ApiUrls urls{config, env};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("platform")};
    std::unique_ptr<HttpClient> epos = factory.createEpos();
    FiscalFixture() { config.env = ServerEnvironment::production; }

    static epos::EposTransactionRequest sale() {
        epos::EposTransactionRequest r;
        r.externalId = QStringLiteral("order-1");
        r.method = QStringLiteral("sale");
        r.companyName = QStringLiteral("Shop One");
        // The tax is contained in the price: 1500000 * 12 / 112 = 160714.28, kept as the whole
        // number 160714.
        r.params.items.push_back({.discount = 0, .price = 1500000, .barcode = QStringLiteral("4780000000017"),
                                  .amount = 1000, .vatPercent = 12, .vat = 160714, .name = QStringLiteral("Tea")});
        r.params.receivedCash = 1500000;
        r.params.paycheckNumber = QStringLiteral("17");
        return r;
    }
};

}  // namespace

TEST(FiscalClient, saleIsRegisteredWithTheConfiguredToken) {
    FiscalFixture f;
    EposTransactionsApiClient client(*f.epos, f.urls, eposTokenFrom(f.env));
    auto answer = runSync(client.sendTransaction(FiscalFixture::sale()));
    EXPECT_EQ(answer.error, false);
    ASSERT_TRUE(answer.info);
    EXPECT_EQ(answer.info->receiptSeq, QStringLiteral("45"));
    ASSERT_EQ(f.service.received.size(), 1u);
    const auto& sent = f.service.received[0];
    EXPECT_EQ(sent["token"], "QWPLM85TR4073911KZVB6");
    // Unset optional fields are sent as explicit nulls, while refundInfo is dropped from the
    // object altogether.
    EXPECT_TRUE(sent["companyAddress"].is_null());
    EXPECT_EQ(sent["printerSize"], 80);
    EXPECT_TRUE(sent["params"]["extraInfos"].is_null());
    EXPECT_TRUE(sent["params"]["items"][0]["label"].is_null());
    EXPECT_FALSE(sent.contains("refundInfo")) << "a sale sends no refund key at all";
    std::vector<std::string> keys;
    for (const auto& [k, v] : sent.items()) keys.push_back(k);
    // The order is not alphabetical, so the comparison also fails if Json stops keeping the order
    // in which keys were inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"externalID", "token", "method", "companyName", "companyAddress",
                                              "companyINN", "staffName", "printerSize", "params"}));
}

TEST(FiscalClient, refundCarriesItsReceiptAndErrorAnswersAreReturned) {
    FiscalFixture f;
    EposTransactionsApiClient client(*f.epos, f.urls, eposTokenFrom(f.env));
    auto refund = FiscalFixture::sale();
    refund.method = QStringLiteral("refund");
    refund.refundInfo = epos::RefundInfoDto{QStringLiteral("EP1"), QStringLiteral("45"), QStringLiteral("2024-05-01"), {}};
    f.service.nextAnswer = Json{{"error", true}, {"message", "receipt not found"}};
    auto answer = runSync(client.sendTransaction(refund));
    EXPECT_EQ(answer.error, true);
    EXPECT_EQ(answer.message, QStringLiteral("receipt not found"));
    const auto& info = f.service.received[0]["refundInfo"];
    // All four keys are present although the last value was left unset; it travels as null.
    EXPECT_EQ(info.size(), 4u);
    EXPECT_TRUE(info["fiscalSign"].is_null());
}

TEST(FiscalClient, openCashboxReadsTheZreportCountAndRejectsWrongTypes) {
    FiscalFixture f;
    EposCashboxApiClient client(*f.epos, ServerEnvironment::production, f.env);
    f.service.nextAnswer = Json{{"error", false}, {"message", "ok"}, {"leftZreportCount", 3.0}};
    auto answer = runSync(client.openCashbox(EposCashboxApiClient::openZreportBody(eposTokenFrom(f.env))));
    EXPECT_EQ(answer.leftZreportCount, 3);
    EXPECT_EQ(f.service.received[0]["method"], "openZreport");
    f.service.nextAnswer = Json{{"message", "no error key"}};
    EXPECT_EQ(runSync(client.openCashbox(Json::object())).error, std::nullopt);
    EposTransactionsApiClient transactions(*f.epos, f.urls, eposTokenFrom(f.env));
    // receiptSeq is text in the answer type, so a bare number 45 is refused instead of being
    // converted.
    f.service.nextAnswer = Json{{"error", false}, {"info", {{"receiptSeq", 45}}}};
    EXPECT_THROW(runSync(transactions.sendTransaction(FiscalFixture::sale())), JsonDecodeError);
}

TEST(FiscalClient, noServiceIsAConnectionFailure) {
    FiscalFixture f;
    // The port was read into env while the service was running, so the request goes to an address
    // where nothing listens any more.
    f.service.stop();
    EposTransactionsApiClient client(*f.epos, f.urls, eposTokenFrom(f.env));
    try {
        runSync(client.sendTransaction(FiscalFixture::sale()));
        FAIL() << "the call succeeded without a service";
    } catch (const RequestFailure& failure) {
        EXPECT_EQ(failure.kind(), RequestFailure::Kind::connectionError);
        const ServerError error(failure);
        EXPECT_EQ(error.message(), QStringLiteral("Connection error"));
        EXPECT_FALSE(error.statusCode()) << "no answer is not reported as a server status";
    }
}
