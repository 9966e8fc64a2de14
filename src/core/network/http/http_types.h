#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace marvo {

// One file part of a multipart form.
struct MultipartFile {
    QString field;
    QString fileName;
    QString mediaType;
    QByteArray bytes;
};

// The options of one request; interceptors read and change them on the way out, and a retry
// sends the same options again.
struct HttpRequest {
    QByteArray method = "GET";
    QString baseUrl;  // an absolute address; empty means the client's base address
    QString path;     // appended to the base address with exactly one slash at the seam
    std::vector<std::pair<QString, QString>> query;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // in order; names compare case-insensitively
    QVariantMap extras;                                      // travels with the request through every stage
    std::optional<QByteArray> body;
    QByteArray contentType;  // set with the body
    std::vector<MultipartFile> multipart;

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);  // replaces an earlier value
    // The full address: base + path + query (URL-encoded).
    [[nodiscard]] QString url(const QString& clientBaseUrl) const;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// Whether a request of this method may change what the server holds (anything but GET, HEAD and
// OPTIONS). Such a request leaves the client at most once: nothing below its caller sends it again.
[[nodiscard]] bool changesServerState(const QByteArray& method);

// A failed request, as the HTTP client reports it: its kind, the request, the answer when one
// arrived and the underlying error's text. Its own text never carries the body or the headers.
class RequestFailure : public std::exception {
public:
    enum class Kind {
        connectionTimeout,
        sendTimeout,
        receiveTimeout,
        badCertificate,
        badResponse,  // an answer with a status outside 200..299
        cancelled,
        connectionError,
        unknown,
    };
    RequestFailure(Kind kind, HttpRequest request, std::optional<HttpResponse> response, QString error);

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] const HttpRequest& request() const { return _request; }
    [[nodiscard]] const std::optional<HttpResponse>& response() const { return _response; }
    [[nodiscard]] std::optional<int> status() const;
    // The underlying error's text; empty when there is none.
    [[nodiscard]] const QString& error() const { return _error; }
    [[nodiscard]] const char* what() const noexcept override { return _what.c_str(); }
    [[nodiscard]] static QString kindName(Kind kind);

    // A failure before any byte of the request could reach the server: refused or unknown host,
    // a proxy that would not take it, a failed TLS handshake, a client closed before the send.
    [[nodiscard]] static RequestFailure notSent(Kind kind, HttpRequest request, QString error);
    void markNotSent() { _reachedServer = false; }
    // An answer longer than the client takes (of the kind "other"): refused as it arrived, its
    // body neither kept nor decoded.
    [[nodiscard]] static RequestFailure answerTooLarge(HttpRequest request, qint64 limit);
    [[nodiscard]] bool isAnswerTooLarge() const { return _answerTooLarge; }
    // Whether the request may have reached the server (false only when it surely did not).
    [[nodiscard]] bool mayHaveReachedServer() const { return _reachedServer; }
    // Whether a request that changes the server's data may have been carried out although no
    // verdict of the back office came back: the connection dropped or timed out after the request
    // went out, the request was cancelled while in flight, or the answer is a gateway's or a
    // proxy's and not the back office's own (see carriesBackOfficeVerdict). The caller must settle
    // it (look the record up, or send again with a key the server keeps) before sending anew.
    [[nodiscard]] bool mayHaveLanded() const;

private:
    Kind _kind;
    bool _reachedServer = true;
    bool _answerTooLarge = false;
    HttpRequest _request;
    std::optional<HttpResponse> _response;
    QString _error;
    std::string _what;
};

}  // namespace marvo
