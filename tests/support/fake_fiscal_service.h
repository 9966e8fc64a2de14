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
class FakeFiscalService {
public:
    explicit FakeFiscalService(quint16 port = 0);
    ~FakeFiscalService();
    [[nodiscard]] quint16 port() const;
    void stop();

    std::vector<nlohmann::ordered_json> received;
    std::optional<nlohmann::ordered_json> nextAnswer;
    int leftZreports = 3;

private:
    class Server;
    std::unique_ptr<Server> _server;
};

}  // namespace marvo::test
