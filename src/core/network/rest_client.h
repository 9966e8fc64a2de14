#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/network/http/page_rows.h"
#include "core/network/http/http_client.h"
#include "core/network/json_record.h"
#include "core/network/json_worker.h"

namespace marvo {

// Where a request record is encoded: on the calling thread or in the shared JSON worker. Answers
// are always decoded in the worker: an answer's size is the server's to choose, and decoding even
// a small record's answer on the calling thread would hold the window while it parses.
enum class DecodeOn { caller, worker };

using QueryParams = std::vector<std::pair<QString, std::optional<QString>>>;

// The one way every REST client builds, sends and decodes: fixed HTTP client and base address;
// request failures reach the caller unchanged; a decoding failure is logged without the payload and
// raised again.
class RestClient {
public:
    RestClient(HttpClient& http, QString baseUrl) : _http(http), _baseUrl(std::move(baseUrl)) {}
    [[nodiscard]] const QString& baseUrl() const { return _baseUrl; }

    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString text(qint64 value) { return QString::number(value); }
    // A path parameter as one encoded path segment: a slash or '?' in it cannot change the route.
    static QString segment(const QString& value);
    // The shared parse-error logger.
    static void logParseError(const std::exception_ptr& error);

protected:
    // `dropNulls`: entries whose value is null are left out (operations with optional parameters).
    QCoro::Task<HttpResponse> call(QByteArray method, QString path, QueryParams query = {},
                                   std::optional<QByteArray> jsonBody = std::nullopt);
    QCoro::Task<HttpResponse> sendRequest(HttpRequest request);

    // The body decoded into `R` in the shared JSON worker.
    template <typename R>
    static QCoro::Task<R> decode(HttpResponse response) {
        return decodeWith<R>(std::move(response.body), [](const QByteArray& body) {
            return fromJson<R>(requireBody(body));
        });
    }
    // The same for a page: its rows (`page`) are counted before anything of it is built, and a
    // page of more rows than asked is PageLongerThanAsked.
    template <typename R>
    static QCoro::Task<R> decodePage(HttpResponse response, PageRows page) {
        return decodeWith<R>(std::move(response.body), [page = std::move(page)](const QByteArray& body) {
            return fromJson<R>(requireBody(body, &page));
        });
    }
    template <typename R>
    static QCoro::Task<std::vector<R>> decodeList(HttpResponse response) {
        return decodeWith<std::vector<R>>(std::move(response.body), [](const QByteArray& body) {
            return listFromJson<R>(requireBody(body));
        });
    }
    template <typename R>
    static QCoro::Task<QByteArray> encode(R record, DecodeOn where) {
        if (where == DecodeOn::caller) return ready(QByteArray::fromStdString(toJson(record).dump()));
        return JsonWorker::execute([record = std::move(record)] { return QByteArray::fromStdString(toJson(record).dump()); });
    }
    static QByteArray encodeMap(const Json& map) { return QByteArray::fromStdString(map.dump()); }
    static Json requireBody(const QByteArray& body, const PageRows* page = nullptr);
    // The body as the raw decoded JSON (in the worker), unchecked; bad JSON is logged as a parse
    // error and raised.
    static QCoro::Task<Json> parseRaw(QByteArray body);

private:
    template <typename R>
    using Noted = std::pair<R, std::vector<std::string>>;

    // Keys that a `lenient` entry skipped are noted where the decoding runs and logged on the caller.
    template <typename R, typename F>
    static QCoro::Task<R> decodeWith(QByteArray body, F fn) {
        auto noted = [fn](const QByteArray& bytes) {
            IgnoredKeys scope;
            R record = fn(bytes);
            return Noted<R>(std::move(record), scope.take());
        };
        return logged<R>(JsonWorker::execute([body = std::move(body), noted] { return noted(body); }));
    }
    template <typename R>
    static QCoro::Task<R> ready(R value) {
        co_return value;
    }
    template <typename R>
    static QCoro::Task<R> logged(QCoro::Task<Noted<R>> task) {
        std::exception_ptr error;
        try {
            Noted<R> out = co_await std::move(task);
            reportIgnoredKeys(out.second);
            co_return std::move(out.first);
        } catch (...) {
            error = std::current_exception();
        }
        logParseError(error);
        std::rethrow_exception(error);
    }

    HttpClient& _http;
    QString _baseUrl;
};

}  // namespace marvo
