#include "support/fake_fiscal_service.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>

namespace marvo::test {

using Json = nlohmann::ordered_json;

class FakeFiscalService::Server : public QAbstractHttpServer {
public:
    explicit Server(FakeFiscalService& owner) : _owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        auto responder = makeResponder(request, socket);
        if (request.url().path() != QStringLiteral("/v1/send-epos")) {
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        Json body = Json::parse(request.body().toStdString(), nullptr, false);
        _owner.received.push_back(body);
        Json answer;
        if (_owner.nextAnswer) {
            answer = *std::exchange(_owner.nextAnswer, std::nullopt);
        } else if (body.value("token", std::string()) != "QWPLM85TR4073911KZVB6") {
            answer = {{"error", true}, {"message", "invalid token"}};
        } else if (body.value("method", std::string()) == "openZreport") {
            answer = {{"error", false}, {"message", "Z-report opened"}, {"leftZreportCount", _owner.leftZreports}};
        } else {
            answer = {{"error", false},
                      {"paycheck", "base64"},
                      {"info",
                       {{"terminalId", "EP000000000123"},
                        {"receiptSeq", "45"},
                        {"fiscalSign", "123456789012"},
                        {"qrCodeURL", "https://ofd.example/check?t=EP000000000123&r=45"},
                        {"dateTime", "2024-05-01 10:00:00"}}},
                      {"message", "ok"}};
        }
        responder.write(QByteArray::fromStdString(answer.dump()), "application/json");
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    FakeFiscalService& _owner;
};

FakeFiscalService::FakeFiscalService(quint16 port) : _server(std::make_unique<Server>(*this)) {
    _server->listen(QHostAddress::LocalHost, port);
}

FakeFiscalService::~FakeFiscalService() = default;

quint16 FakeFiscalService::port() const {
    const auto servers = _server->servers();
    return servers.isEmpty() ? 0 : servers.first()->serverPort();
}

void FakeFiscalService::stop() {
    for (QTcpServer* s : _server->servers()) s->close();
}

}  // namespace marvo::test
