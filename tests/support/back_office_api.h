#pragma once

#include <QString>

#include <memory>

#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "support/fake_back_office.h"
#include "support/network_fakes.h"

namespace marvo::test {

// The REST side of a session against the fake back office: its addresses, the transport factory
// over a fake device, language and credentials, and the API client made from it. Test fixtures
// derive from it and build their API clients over `client`.
struct BackOfficeApi {
    FakeBackOffice server;
    FakeServerConfig config;
    FakeCredentials credentials;
    FakeDevice device;
    FakeLanguage language;
    ApiUrls urls{config, envFor(server.apiBase(), server.wsUrl())};
    ApiTransportFactory factory{device, language, urls, QStringLiteral("7c51e9d2-4f8a-4b16-9e3d-a2c6f0b8d4e7")};
    std::unique_ptr<HttpClient> client = factory.createApi(&credentials);
};

}  // namespace marvo::test
