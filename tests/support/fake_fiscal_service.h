#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace marvo::test {

// The fiscal-module service for tests: POST /v1/send-epos on 127.0.0.1 (the port is chosen by the
// system unless given). It registers sales and refunds, opens Z-reports, and answers with whatever
// `nextAnswer` holds when set.
//
// Like the real module it registers one receipt per external id: a sale or refund whose
// "externalID" is already registered is answered with that receipt and registers nothing. A fault
// can be set for the next transaction: the connection dropped before it is registered, dropped
// after it is registered (the answer is lost), or left without an answer after registering.
class FakeFiscalService {
public:
    enum class Fault { none, dropBeforeRegistering, dropAfterRegistering, stallAfterRegistering };

    explicit FakeFiscalService(quint16 port = 0);
    ~FakeFiscalService();
    [[nodiscard]] quint16 port() const;
    void stop();

    std::vector<nlohmann::ordered_json> received;
    std::optional<nlohmann::ordered_json> nextAnswer;
    int leftZreports = 3;
    // The sale and refund transactions registered, one per external id.
    std::vector<nlohmann::ordered_json> receipts;
    Fault nextFault = Fault::none;
    // The Z-report openings carried out, and a fault for the next one (the period is opened, then
    // the connection drops or stalls, as for a transaction).
    int zreportsOpened = 0;
    Fault nextZreportFault = Fault::none;

private:
    class Server;
    std::unique_ptr<Server> _server;
};

}  // namespace marvo::test
