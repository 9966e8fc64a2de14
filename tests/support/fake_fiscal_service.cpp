/*
 * Plays a fiscal service on the local machine: each POSTed command is recorded, matched to a
 * one-time fault if one is set, and answered with JSON. Sales and refunds become receipts held by
 * the owner, and a repeated external id finds the earlier receipt instead of making another. The
 * order inside the request handler matters, because a fault strikes either before or after
 * registration, and that decides what a retry meets.
 */
#include "support/fake_fiscal_service.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

namespace marvo::test {

using Json = nlohmann::ordered_json;

class FakeFiscalService::Server : public QAbstractHttpServer {
public:
    explicit Server(FakeFiscalService& owner) : _owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        if (request.url().path() != QStringLiteral("/v1/send-epos")) {
            makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        // With exceptions off, a body that does not parse becomes a discarded value, which is
        // recorded like any other.
        Json body = Json::parse(request.body().toStdString(), nullptr, false);
        _owner.received.push_back(body);
        const std::string method = body.is_object() ? body.value("method", std::string()) : std::string();
        const bool transaction = method == "sale" || method == "refund";
        const bool zreport = method == "openZreport";
        // The exchange takes the fault and clears it in one step. Sales and refunds use one slot
        // and Z-reports another, so other commands leave both waiting.
        const Fault fault = transaction ? std::exchange(_owner.nextFault, Fault::none)
                            : zreport   ? std::exchange(_owner.nextZreportFault, Fault::none)
                                        : Fault::none;
        // The command is already in `received` but nothing is registered, so a retry registers for
        // the first time.
        if (fault == Fault::dropBeforeRegistering) {
            socket->abort();
            return true;
        }
        const std::string externalId =
            body.is_object() && body.contains("externalID") && body["externalID"].is_string() ? body["externalID"].get<std::string>() : "";
        const Json* known = nullptr;
        // A command without an external id never matches, so each such sale gets a receipt of its
        // own. `known` stays valid because the list below grows only when there was no match.
        for (const auto& r : _owner.receipts)
            if (!externalId.empty() && r.value("externalID", std::string()) == externalId) known = &r;
        const bool tokenOk = body.is_object() && body.value("token", std::string()) == "QWPLM85TR4073911KZVB6";
        if (transaction && tokenOk && !known && !_owner.nextAnswer) {
            _owner.receipts.push_back(body);
            // The size already includes the new receipt, so the first one gets "45" and the second
            // "46".
            _owner.receipts.back()["receiptSeq"] = std::to_string(44 + _owner.receipts.size());
        }
        if (zreport && tokenOk && !_owner.nextAnswer) ++_owner.zreportsOpened;
        // The receipt or Z-report is booked by now but the client gets no answer; a sale retried
        // with the same external id gets this receipt's number.
        if (fault == Fault::dropAfterRegistering) {
            socket->abort();
            return true;
        }
        // Returning true without writing leaves the connection open and silent, so the client
        // waits until it gives up itself.
        if (fault == Fault::stallAfterRegistering) return true;
        auto responder = makeResponder(request, socket);
        Json answer;
        if (transaction && tokenOk && !_owner.nextAnswer) {
            // Without a match, the same conditions have just appended a receipt above, so the last
            // one belongs to this command.
            const Json& receipt = known ? *known : _owner.receipts.back();
            const std::string seq = receipt.value("receiptSeq", std::string("45"));
            answer = {{"error", false},
                      {"paycheck", "base64"},
                      {"info",
                       {{"terminalId", "EP000000000123"},
                        {"receiptSeq", seq},
                        {"fiscalSign", "12345678" + seq},
                        {"qrCodeURL", "https://ofd.example/check?t=EP000000000123&r=" + seq},
                        {"dateTime", "2024-05-01 10:00:00"}}},
                      {"message", "ok"}};
        } else if (_owner.nextAnswer) {
            // A prepared answer serves one command and goes before the token check; that command
            // registered nothing above.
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

// Port 0 lets the system choose a free one, which `port()` then reports.
FakeFiscalService::FakeFiscalService(quint16 port) : _server(std::make_unique<Server>(*this)) {
    _server->listen(QHostAddress::LocalHost, port);
}

// Defined here because destroying the server needs the complete `Server` type.
FakeFiscalService::~FakeFiscalService() = default;

quint16 FakeFiscalService::port() const {
    const auto servers = _server->servers();
    return servers.isEmpty() ? 0 : servers.first()->serverPort();
}

// Ends listening only; connections already accepted are not closed here. Afterwards `port()` gives
// 0.
void FakeFiscalService::stop() {
    for (QTcpServer* s : _server->servers()) s->close();
}

}  // namespace marvo::test
