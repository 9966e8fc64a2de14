// The token refresh outside the queue. A lost refresh answer may have spent the stored refresh
// token (the back office rotates it): the request fails, and the next refresh, refused by the
// back office itself, ends the session, which asks the cashier to sign in again. Nothing is sent
// twice on its own. Only the back office's own refusal ends the session: a proxy's page does not.

#include <gtest/gtest.h>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"
#include "support/run_sync.h"

namespace marvo::test {
namespace token_refresh_test {

struct RefreshingSession {
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
    int expiries = 0;
    std::shared_ptr<AuthInterceptor> auth = std::make_shared<AuthInterceptor>(
        1, *client, factory, urls, credentials, [this](int) -> QCoro::Task<> {
            ++expiries;
            co_return;
        });
    RefreshingSession() {
        client->addInterceptor(auth);
        server.accessToken = QStringLiteral("rotated-on-server");  // the stored one is refused: a refresh follows
    }
    bool getShops() {
        HttpRequest request;
        request.baseUrl = urls.baseUrlFor();
        request.path = QStringLiteral("/v1/shop");
        try {
            runSync(client->send(std::move(request)));
            return true;
        } catch (const RequestFailure&) {
            return false;
        }
    }
};

TEST(TokenRefresh, onlyTheBackOfficesOwnRefusalEndsTheSession) {
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> answer;
        int expiries;
    };
    const QString refresh = QStringLiteral("/v2/auth/refresh");
    const Case cases[] = {
        {"the back office refuses the token", [](FakeBackOffice& s) { s.refreshStatus = 401; }, 1},
        {"a proxy knows no such path",
         [&](FakeBackOffice& s) { s.failNext(refresh, 404, 1, "<html><body>404 Not Found</body></html>"); }, 0},
        {"a proxy refuses the size",
         [&](FakeBackOffice& s) { s.failNext(refresh, 413, 1, "<html><body>413 Request Entity Too Large</body></html>"); }, 0},
        {"the answer is lost after the token was rotated", [&](FakeBackOffice& s) { s.dropAnswerNext(refresh); }, 0},
    };
    for (const Case& c : cases) {
        RefreshingSession s;
        c.answer(s.server);
        EXPECT_FALSE(s.getShops()) << c.name;
        EXPECT_EQ(s.server.hits(refresh), 1) << c.name << ": the refresh was sent again";
        // The expiry starts at once, inside the failed refresh.
        EXPECT_EQ(s.expiries, c.expiries) << c.name;
    }
}

}  // namespace token_refresh_test
}  // namespace marvo::test
