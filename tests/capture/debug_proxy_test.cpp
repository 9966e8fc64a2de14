/*
 * Exercises how a debug proxy setting becomes a route rule, is stored and reloaded, and reaches
 * HTTP clients. The fixture tests initialise DebugProxyService with a function that hands out
 * in-memory settings, save a setting, then configure a client from the service before it sends.
 * Two loopback servers play the proxy and record the first line of what they receive, which shows
 * the route a request took. The target hosts end in .invalid, a reserved name that does not
 * resolve, so a reply has to come through a proxy.
 */
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "core/debugging/debug_proxy_service.h"
#include "core/network/http/http_client.h"
#include "support/run_sync.h"
#include "support/source_tree.h"

namespace debug_proxy_test {

using namespace marvo;

namespace {

// Empty until the first write. It belongs to the fixture, not the service, so its value survives
// DebugProxyService::reset() and a test can act out a restart.
class MemorySettings final : public DebugProxySettingsSource {
public:
    QCoro::Task<std::optional<DebugProxyConfig>> read() override { co_return stored; }
    QCoro::Task<> write(DebugProxyConfig config) override {
        stored = config;
        co_return;
    }
    std::optional<DebugProxyConfig> stored;
};

// A plain HTTP proxy that answers every request itself and remembers the request lines.
class FakeProxy : public QTcpServer {
public:
    FakeProxy() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // drains the queue until it returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer += socket->readAll();
                    // TCP may deliver the request head in pieces; nothing is answered until the
                    // blank line that ends it has arrived.
                    if (!buffer.contains("\r\n\r\n")) return;
                    requestLines << buffer.left(buffer.indexOf("\r\n"));
                    buffer.clear();
                    // The Content-Length of 9 is the exact size of "via proxy"; change both
                    // together or the client waits for more or cuts the body short.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n\r\nvia proxy");
                    socket->flush();
                });
            }
        });
        // No port is given, so the system picks a free one and the tests read it from
        // serverPort().
        listen(QHostAddress::LocalHost);
    }
    QList<QByteArray> requestLines;
    QByteArray buffer;
};

QByteArray fixture(const char* name) {
    QFile f(marvo::test::sourceDir() + QStringLiteral("/tests/capture/tls/") + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A proxy that opens the tunnel a client asks for with CONNECT and then itself plays the server,
// with a certificate nobody trusts: what an intercepting proxy looks like to the client.
class InterceptingProxy : public QTcpServer {
public:
    InterceptingProxy() { listen(QHostAddress::LocalHost); }
    QList<QByteArray> requestLines;
    bool handshakeStarted = false;

protected:
    // Overridden because the base class would create a plain QTcpSocket, while this connection has
    // to switch to TLS halfway through.
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(QSslCertificate(fixture("self_signed_cert.pem")));
        socket->setPrivateKey(QSslKey(fixture("self_signed_key.pem"), QSsl::Rsa));
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            // Once the handshake has begun, incoming bytes belong to TLS and must not be read here
            // as a CONNECT head. The flag sits on the server, so one instance plays one tunnel.
            if (socket->isEncrypted() || handshakeStarted) return;
            const QByteArray head = socket->readAll();
            requestLines << head.left(head.indexOf("\r\n"));
            // This reply has to leave unencrypted, before startServerEncryption(), because the
            // client starts its own handshake after reading it.
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            socket->flush();
            handshakeStarted = true;
            socket->startServerEncryption();
        });
    }
};

struct ProxyFixture : ::testing::Test {
    MemorySettings settings;
    void SetUp() override { DebugProxyService::reset(); }
    // The source functions given to the service capture the fixture, so the service is reset while
    // settings still exists.
    void TearDown() override { DebugProxyService::reset(); }
};

}  // namespace

TEST(DebugProxyConfig, ruleIsProxyOnlyForAnEnabledValidSetting) {
    struct Case {
        DebugProxyConfig config;
        const char* rule;
    };
    // Host and port are trimmed first, so " 8888 " counts as 8888. The port must be a whole number
    // from 1 to 65535: 65535 passes, 65536 and "80a" fall back to DIRECT, as does a host that is
    // blank after trimming.
    const std::vector<Case> cases = {
        {{true, " 127.0.0.1 ", " 8888 "}, "PROXY 127.0.0.1:8888"},
        {{true, "127.0.0.1", "0"}, "DIRECT"},
        {{true, "127.0.0.1", "65536"}, "DIRECT"},
        {{true, "127.0.0.1", "65535"}, "PROXY 127.0.0.1:65535"},
        {{true, "  ", "8888"}, "DIRECT"},
        {{true, "proxy.local", "80a"}, "DIRECT"},
        {{false, "127.0.0.1", "8888"}, "DIRECT"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.config.proxyRule(), c.rule) << c.config.host.toStdString() << ":" << c.config.port.toStdString();
}

TEST_F(ProxyFixture, savedSettingIsTrimmedStoredAndLoadedAtStart) {
    test::runSync(DebugProxyService::initialize([this] { return &settings; }));
    EXPECT_EQ(DebugProxyService::current(), DebugProxyConfig{});
    test::runSync(DebugProxyService::saveConfig({false, " 10.0.0.2 ", " 3128 "}));
    ASSERT_TRUE(settings.stored);
    EXPECT_EQ(*settings.stored, (DebugProxyConfig{false, "10.0.0.2", "3128"})) << "a switched-off setting keeps its address";

    // Reset drops the value held in memory, so what current() returns next must have been read
    // back from the stored setting.
    DebugProxyService::reset();
    test::runSync(DebugProxyService::initialize([this] { return &settings; }));
    EXPECT_EQ(DebugProxyService::current(), (DebugProxyConfig{false, "10.0.0.2", "3128"}));

    DebugProxyService::reset();
    // A source that throws must not make initialize fail; the service carries on with the direct
    // route.
    test::runSync(DebugProxyService::initialize([]() -> DebugProxySettingsSource* { throw std::runtime_error("no db"); }));
    EXPECT_EQ(DebugProxyService::current().proxyRule(), "DIRECT");
}

TEST_F(ProxyFixture, clientsMadeAfterAChangeTakeTheNewRouteAndEarlierOnesKeepTheirs) {
    FakeProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    test::runSync(DebugProxyService::initialize([this] { return &settings; }));

    HttpClient before(HttpClientOptions{"http://marvo-backoffice.invalid", 3000, 3000});
    // Configured while no setting is stored, so this client takes the direct route and should keep
    // it after the save below.
    DebugProxyService::configureHttpClient(before);
    test::runSync(DebugProxyService::saveConfig({true, "127.0.0.1", QString::number(proxy.serverPort())}));
    HttpClient after(HttpClientOptions{"http://marvo-backoffice.invalid"});
    DebugProxyService::configureHttpClient(after);

    HttpRequest request;
    request.path = "/v1/ping";
    const HttpResponse response = test::runSync(after.send(request));
    EXPECT_EQ(response.body, "via proxy");
    ASSERT_EQ(proxy.requestLines.size(), 1);
    // A client talking to a plain HTTP proxy puts the full URL in the request line; a direct
    // request would carry just the path.
    EXPECT_EQ(proxy.requestLines[0], "GET http://marvo-backoffice.invalid/v1/ping HTTP/1.1");

    // Going direct means resolving the .invalid host, which fails. The unchanged count below
    // confirms that the proxy was not asked.
    EXPECT_THROW(test::runSync(before.send(request)), RequestFailure) << "the earlier client still goes direct";
    EXPECT_EQ(proxy.requestLines.size(), 1);
}

TEST_F(ProxyFixture, theProxyNeverSwitchesOffCertificateChecks) {
    InterceptingProxy proxy;
    ASSERT_TRUE(proxy.isListening());
    test::runSync(DebugProxyService::initialize([this] { return &settings; }));
    test::runSync(DebugProxyService::saveConfig({true, "127.0.0.1", QString::number(proxy.serverPort())}));
    // The https scheme makes the client ask for a CONNECT tunnel instead of sending the request
    // itself to the proxy.
    HttpClient client(HttpClientOptions{"https://marvo-backoffice.invalid", 5000, 5000});
    DebugProxyService::configureHttpClient(client);

    HttpRequest request;
    request.path = "/v1/ping";
    try {
        test::runSync(client.send(request));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const RequestFailure& failure) {
        EXPECT_EQ(failure.kind(), RequestFailure::Kind::badCertificate) << failure.what();
    }
    // Together these show that the failure came from the certificate inside an opened tunnel, not
    // from an unreachable proxy. Port 443 is the https default, as the URL names none.
    ASSERT_EQ(proxy.requestLines.size(), 1);
    EXPECT_TRUE(proxy.requestLines[0].startsWith("CONNECT marvo-backoffice.invalid:443")) << proxy.requestLines[0].toStdString();
    EXPECT_TRUE(proxy.handshakeStarted);
}

}  // namespace debug_proxy_test
