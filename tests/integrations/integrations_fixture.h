/*
 * Supplies the JSON the fake back office answers with and a fixture that runs the repositories
 * down to the HTTP requests. A test sets the currency, catalogue or shops, runs a repository call,
 * and then reads the request log. GET and PUT share the onboarding path, so puts and gets filter
 * that log by method.
 */
#pragma once

#include <QString>

#include "../database/database_test_support.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/clients/marvo_pay/marvo_pay_api_client.h"
#include "features/integrations/data/applications_repository_impl.h"
#include "features/payment/public/marvo_pay_onboarding.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"

namespace marvo::test {

inline const QString catalogue = QStringLiteral("/v1/application");
inline const QString onboardingPath = QStringLiteral("/v1/marvo-pay/onboarding");
inline const QString activatePath = QStringLiteral("/v1/application/activate");
inline const QString deactivatePath = QStringLiteral("/v1/application/deactivate");

// The activation date is left out altogether when none is given, instead of being sent as null.
inline Json marvoPayEntry(int companyStatus = 0, const char* activated = nullptr) {
    Json j = {{"id", marvoPayApplicationId.toStdString()},
              {"name", "MarvoPay"},
              {"category", "Payments"},
              {"short_description", "QR payments through Payme, Click and Uzum"},
              {"full_description", "Customers pay by scanning a QR code with their wallet."},
              {"created_by", "Marvo"},
              {"phone_numbers", Json::array({"+998 78 113 00 00"})},
              {"site", "marvo.uz"},
              {"app_company_status", companyStatus}};
    if (activated) j["app_activate_date"] = activated;
    return j;
}

// Values not given become empty strings with their keys present; a test that needs a missing key
// erases it afterwards.
inline Json shopConfig(const char* shopId, const char* status, const char* click, const char* paymeId = "",
                       const char* secret = "", const char* ikpu = "", const char* package = "") {
    return {{"shop_id", shopId},        {"status", status},      {"multicard_store_id", click},
            {"paymego_cashbox_id", paymeId}, {"paymego_secret", secret}, {"default_ikpu", ikpu},
            {"default_package_code", package}, {"fiscal_as_single_item_enabled", false}};
}

// A real database file, the two API clients against the fake back office and the repositories
// over them, as the session builds them.
struct IntegrationsFixture : BackOfficeApi {
    // The order follows the dependencies: currencies refers into the database, the repositories
    // use the clients, and applications also uses onboarding.
    TempDatabase t;
    CompanyCurrencyDao& currencies = t.db->dao<CompanyCurrencyDao>();
    ApplicationsApiClient applicationsApi{*client, urls.baseUrlFor()};
    MarvoPayApiClient marvoPayApi{*client, urls.baseUrlFor()};
    MarvoPayOnboardingRepositoryImpl onboarding{marvoPayApi};
    ApplicationsRepositoryImpl applications{applicationsApi, currencies, onboarding};

    // The starting point is a company trading in UZS, a catalogue with the one application, no
    // shops, and writes that succeed. Derived fixtures and tests override parts of this later.
    IntegrationsFixture() {
        setCurrency(QStringLiteral("UZS"));
        setCatalogue({marvoPayEntry()});
        setShops(Json::array());
        server.json("POST", activatePath, Json::object());
        server.json("POST", deactivatePath, Json::object());
        server.json("PUT", onboardingPath, Json::object());
    }
    // Passing nullopt removes the currency record, which differs from storing an empty code. A
    // failing ASSERT leaves this helper alone; the calling test goes on.
    void setCurrency(const std::optional<QString>& code) {
        if (!code) {
            runSync(currencies.clear());
            return;
        }
        CompanyCurrencySnapshot s;
        s.companyId = QStringLiteral("C1");
        s.retailCurrency = RetailCurrencySnapshot{QStringLiteral("retail"), *code, 2};
        ASSERT_TRUE(runSync(currencies.replace(s)));
    }
    void setCatalogue(const std::vector<Json>& entries) {
        Json list = Json::array();
        for (const auto& e : entries) list.push_back(e);
        server.json("GET", catalogue, {{"applications", list}, {"count", list.size()}});
    }
    void setShops(const Json& shops) { server.json("GET", onboardingPath, {{"shops", shops}}); }
    // The parsed bodies are in sending order, so with a switch-off followed by a restore, entry 1
    // is the restore.
    [[nodiscard]] std::vector<Json> puts() const {
        std::vector<Json> out;
        for (const auto& r : server.requests(onboardingPath))
            if (r.method == "PUT") out.push_back(r.json());
        return out;
    }
    [[nodiscard]] int gets() const {
        int n = 0;
        // The comparison adds 1 for a GET and 0 for anything else.
        for (const auto& r : server.requests(onboardingPath)) n += r.method == "GET";
        return n;
    }
};

}  // namespace marvo::test
