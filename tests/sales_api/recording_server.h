#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <vector>

namespace marvo::test {

// A small back office for the sales clients' endpoint tests: HTTP on 127.0.0.1 (port chosen by
// the system) that records every request and answers with canned JSON per "METHOD /path".
// Its calls mirror the shared fake back office, into which it can be folded.
class RecordingServer {
public:
    using Json = nlohmann::ordered_json;
    struct Seen {
        QByteArray method;
        QString path;  // without the "/api" prefix and the query
        QString query;  // as sent, percent-encoded
        QByteArray body;
    };

    RecordingServer();
    ~RecordingServer();

    [[nodiscard]] QString apiBase() const;  // "http://127.0.0.1:<port>/api"
    // Answers every `method` request to `path` with `body` and `status`; an unknown route gets 404.
    void json(const QByteArray& method, const QString& path, const Json& body, int status = 200);
    void raw(const QByteArray& method, const QString& path, QByteArray body, int status = 200);
    [[nodiscard]] const std::vector<Seen>& allRequests() const { return _seen; }

private:
    class Server;
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    std::unique_ptr<Server> _http;
    std::map<QString, Reply> _routes;
    std::vector<Seen> _seen;
};

}  // namespace marvo::test
