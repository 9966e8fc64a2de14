#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "core/network/clients/auth/auth_api_client.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/http/answer_bounds.h"
#include "core/network/http/back_office_answer.h"
#include "core/services/remote_config/http_remote_config_client.h"
#include "features/desktop_update/data/feed_update_framework.h"
#include "core/network/errors/server_error.h"
#include "core/network/http/http_client.h"
#include "support/back_office_api.h"
#include "support/fake_back_office.h"
#include "support/loop_gaps.h"
#include "support/peak_memory.h"
#include "support/run_sync.h"
#include "support/source_tree.h"

using namespace marvo;
using namespace marvo::test;

namespace {

QCoro::Task<HttpResponse> get(HttpClient& client, QString base, QString path) {
    HttpRequest request;
    request.baseUrl = std::move(base);
    request.path = std::move(path);
    HttpResponse response = co_await client.send(std::move(request));
    co_return response;
}

// What a server may have sent past the point where the program stopped reading, beyond anything
// the program holds: the kernel's buffers of a loopback connection (the receiving side's grows to
// tcp_rmem's largest as the program reads fast, 32 MiB on some machines; the sending side's to
// tcp_wmem's), plus 16 MiB for Qt's read buffer, the fake's own and the pieces in flight.
qint64 sentPastTheReader() {
    const auto largest = [](const char* path) -> qint64 {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) return 6 * 1024 * 1024;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        return fields.size() == 3 ? fields[2].toLongLong() : 6 * 1024 * 1024;
    };
    return largest("/proc/sys/net/ipv4/tcp_rmem") + largest("/proc/sys/net/ipv4/tcp_wmem") + 16 * 1024 * 1024;
}

// A chunked answer of spaces in pieces of 64 KiB as the connection drains, long enough that a reader
// which does not stop at its limit is told from one that does, whatever the kernel buffers.
FakeReply spacesPast(qint64 limit) {
    FakeReply reply{200, {}};
    const QByteArray piece(64 * 1024, ' ');
    auto left = std::make_shared<qint64>(limit + sentPastTheReader() + 32 * 1024 * 1024);
    reply.pieces = [piece, left] {
        if (*left <= 0) return QByteArray();
        *left -= piece.size();
        return piece;
    };
    return reply;
}

// A JSON text of `bytes` bytes or a little more: a list of small numbers, as a server that runs
// away with a page would send it.
QByteArray numbersOf(qint64 bytes) {
    QByteArray out = "[";
    out.reserve(bytes + 16);
    while (out.size() < bytes) out += "1234567,";
    out += "0]";
    return out;
}

}  // namespace

// The limit is the largest real answer many times over: a page of 500 products with every field.
TEST(AnswerBounds, theLimitIsTheLargestRealPageManyTimesOver) {
    QFile product(sourceDir() + QStringLiteral("/tests/catalog_api/fixtures/product.json"));
    ASSERT_TRUE(product.open(QIODevice::ReadOnly));
    const qint64 oneProduct = static_cast<qint64>(nlohmann::json::parse(product.readAll().toStdString()).dump().size());
    const qint64 fullPage = 500 * oneProduct + 64;
    EXPECT_GT(maxAnswerBytes, 10 * fullPage);
    EXPECT_GT(maxChunkFileBytes, 5 * 7'500 * oneProduct) << "a cache chunk of 7,500 such products";
}

// An answer longer than the client takes is refused with the kind "other" and a text that says
// so, and is never read whole: an announced length refuses it at its headers, a body of no
// announced length as soon as it passes the limit. Answers up to the limit pass.
TEST(AnswerBounds, anAnswerAboveTheLimitIsRefusedWhileItArrives) {
    BackOfficeApi api;
    api.server.requireAuth = false;
    const QString base = api.urls.baseUrlFor();
    const QString path = QStringLiteral("/v1/thing");

    // Announced above the limit, and nothing more ever sent: only the headers can have refused it
    // (the client's receive time-out is a minute).
    FakeReply announced{200, {}};
    announced.announcedLength = maxAnswerBytes + 1;
    api.server.route("GET", path, [&](const SeenRequest&) { return announced; });
    QElapsedTimer clock;
    clock.start();
    try {
        runSync(get(*api.client, base, path));
        ADD_FAILURE() << "an announced length above the limit was taken";
    } catch (const RequestFailure& failure) {
        EXPECT_TRUE(failure.isAnswerTooLarge());
        EXPECT_EQ(failure.kind(), RequestFailure::Kind::unknown);
        EXPECT_EQ(failure.error(), QStringLiteral("answer larger than %1 bytes").arg(maxAnswerBytes));
        EXPECT_FALSE(failure.response()) << "nothing of the answer is kept";
        EXPECT_EQ(ServerError(failure).message(), QStringLiteral("Answer too large"));
    }
    EXPECT_LT(clock.elapsed(), 30'000) << "refused at the headers, not at the receive time-out";

    // Chunked, far past the limit: refused once past the limit, while the server has sent little
    // more than the connection's buffers hold.
    FakeReply endless = spacesPast(maxAnswerBytes);
    api.server.route("GET", path, [&](const SeenRequest&) { return endless; });
    try {
        runSync(get(*api.client, base, path));
        ADD_FAILURE() << "an answer far past the limit was taken";
    } catch (const RequestFailure& failure) {
        EXPECT_TRUE(failure.isAnswerTooLarge());
        EXPECT_FALSE(failure.response());
    }
    EXPECT_GE(*endless.sentBytes, maxAnswerBytes);
    ASSERT_TRUE(waitUntil([&] { return api.client->inFlight() == 0; }));
    const qint64 sentWhenRefused = *endless.sentBytes;
    EXPECT_LT(sentWhenRefused, maxAnswerBytes + sentPastTheReader()) << "the connection was read far past the limit";

    // Up to the limit, with or without an announced length, the answer is taken as it came.
    const QByteArray atLimit = numbersOf(maxAnswerBytes - 16);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with its length");
        FakeReply whole{200, atLimit};
        if (chunked) {
            auto offset = std::make_shared<qint64>(0);
            whole.body.clear();
            whole.pieces = [&atLimit, offset] {
                const QByteArray next = atLimit.mid(*offset, 256 * 1024);
                *offset += next.size();
                return next;
            };
        }
        api.server.route("GET", path, [&](const SeenRequest&) { return whole; });
        const HttpResponse response = runSync(get(*api.client, base, path));
        EXPECT_EQ(response.body.size(), atLimit.size());
    }
}

// The sign-in and the company check are decoded off the window's thread: while a large but valid
// answer is decoded, the window's event loop keeps turning.
TEST(AnswerBounds, theLoginAnswersAreDecodedOffTheWindowsThread) {
    BackOfficeApi api;
    auto publicClient = api.factory.createApi();
    AuthApiClient auth(*publicClient, api.urls.baseUrlFor());
    // A valid answer with a long list the records do not keep: what the decoding costs grows with
    // its values, while its bytes only cost the transfer.
    const std::string bulk = numbersOf(12 * 1024 * 1024).toStdString();
    const std::string signIn = R"({"code": 200, "message": "ok", "audit": )" + bulk +
                               R"(, "data": {"token": {"access_token": "access-9"}, "device_id": 3}})";
    const std::string company = R"({"id": "c-1", "subdomen": "shop1", "audit": )" + bulk + "}";
    api.server.route("POST", QStringLiteral("/v2/auth/standard/login"), [&](const SeenRequest&) {
        return FakeReply{200, QByteArray::fromStdString(signIn)};
    });
    api.server.route("GET", QStringLiteral("/v1/company-search"), [&](const SeenRequest&) {
        return FakeReply{200, QByteArray::fromStdString(company)};
    });

    {
        LoopCpuGaps loop;
        const auth::LoginResponse answer = runSync(auth.signIn(auth::LoginRequest{}));
        ASSERT_TRUE(answer.data && answer.data->token);
        EXPECT_EQ(answer.data->token->accessToken, QStringLiteral("access-9"));
        EXPECT_LT(loop.longestMs(), 100) << "the sign-in held the window's thread";
    }
    {
        LoopCpuGaps loop;
        const auto found = runSync(auth.searchCompany(QStringLiteral("shop1")));
        EXPECT_EQ(found.value("subdomen", std::string()), "shop1");
        EXPECT_LT(loop.longestMs(), 100) << "the company check held the window's thread";
    }
}

namespace {

// How a reader ended.
enum class Outcome { taken, tooLarge, timedOut, badData, other };

const char* nameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::taken: return "taken";
    case Outcome::tooLarge: return "too large";
    case Outcome::timedOut: return "timed out";
    case Outcome::badData: return "bad data";
    case Outcome::other: return "other";
    }
    return "";
}

// What each reader's failure says, as one of the outcomes.
Outcome outcomeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RequestFailure& failure) {
        if (failure.isAnswerTooLarge()) return Outcome::tooLarge;
        switch (failure.kind()) {
        case RequestFailure::Kind::connectionTimeout:
        case RequestFailure::Kind::receiveTimeout:
        case RequestFailure::Kind::sendTimeout: return Outcome::timedOut;
        default: return Outcome::other;
        }
    } catch (const RemoteConfigTimeoutException&) {
        return Outcome::timedOut;
    } catch (const RemoteConfigClientException& e) {
        if (e.code() == QLatin1String("too-large")) return Outcome::tooLarge;
        return e.code() == QLatin1String("bad-response") ? Outcome::badData : Outcome::other;
    } catch (const FormatException&) {
        return Outcome::badData;
    } catch (const JsonDecodeError&) {
        return Outcome::badData;
    } catch (const std::runtime_error& e) {
        // The update feed's failures are texts.
        const QString text = QString::fromUtf8(e.what());
        if (text.contains(QLatin1String("answer larger than"))) return Outcome::tooLarge;
        if (text.contains(QLatin1String("no whole answer within"))) return Outcome::timedOut;
        if (text.contains(QLatin1String("not a list of releases"))) return Outcome::badData;
        return Outcome::other;
    } catch (...) {
        return Outcome::other;
    }
}

// The back office, and the update feed and the remote configuration beside it, for one reading.
struct Readers {
    Readers() {
        api.server.requireAuth = false;
        QDir(root.path()).mkpath(QStringLiteral("releases/1.0.0"));
        QFile::link(QStringLiteral("releases/1.0.0"), root.filePath(QStringLiteral("current")));
    }
    BackOfficeApi api;
    std::unique_ptr<HttpClient> publicClient = api.factory.createApi();
    QTemporaryDir root;
};

// One reader of answers: where it asks, its limit, a sound answer of it, and the same grown to the
// limit with the smallest values it can hold.
struct Reader {
    const char* name;
    QByteArray method;
    QString path;
    qint64 limit;
    QByteArray sound;
    // The text before, the value repeated, the text after: an answer of tiny values.
    QByteArray head, unit, tail;
    Outcome tinyOutcome;
    std::function<QCoro::Task<>(Readers&, std::chrono::milliseconds deadline)> read;
};

template <typename T>
QCoro::Task<> drop(QCoro::Task<T> task) {
    co_await std::move(task);
}

RequestDeadlines allWithin(std::chrono::milliseconds deadline) { return RequestDeadlines{deadline, deadline, deadline}; }

std::vector<Reader> everyReader() {
    using std::chrono::milliseconds;
    const auto page = [](const char* name, const char* path, const char* key, std::function<QCoro::Task<>(HttpClient&, QString)> ask,
                         QByteArray head = {}, QByteArray tail = "]}") {
        if (head.isEmpty()) head = QByteArray(R"({"count": 1, ")") + key + R"(": [)";
        const QByteArray sound = head + "]" + tail.mid(1);
        return Reader{name, "GET", QString::fromLatin1(path), maxAnswerBytes, sound, head, "{},", tail, Outcome::badData,
                      [ask](Readers& r, milliseconds deadline) -> QCoro::Task<> {
                          r.api.client->setDeadlines(allWithin(deadline));
                          co_await ask(*r.api.client, r.api.urls.baseUrlFor());
                      }};
    };
    std::vector<Reader> readers{
        page("a products page", "/v2/product-search", "products", [](HttpClient& c, QString base) -> QCoro::Task<> {
            ProductsApiClient client(c, base);
            co_await drop(client.getProductsDated(1, 500, std::nullopt, true));
        }),
        page("a customers page", "/v1/customer", "customers", [](HttpClient& c, QString base) -> QCoro::Task<> {
            CustomersApiClient client(c, base);
            co_await drop(client.getCustomersDated(1, 500, std::nullopt));
        }),
        page("an orders page", "/v3/order-search", "", [](HttpClient& c, QString base) -> QCoro::Task<> {
            OrdersApiClient client(c, base);
            co_await drop(client.searchOrdersDated(QStringLiteral("c-1"), 1, 500, std::nullopt, std::nullopt, std::nullopt,
                                                   QStringLiteral("true")));
        }, R"({"count": 1, "orders_sorted_by_date_list": [{"date": "2024-05-01", "orders": [)", "]}]}"),
        page("a debts page", "/v1/debt", "data", [](HttpClient& c, QString base) -> QCoro::Task<> {
            DebtsApiClient client(c, base);
            co_await drop(client.getDebtsDated(500, 1, true, std::nullopt));
        }),
        page("a categories page", "/v2/category-list", "categories", [](HttpClient& c, QString base) -> QCoro::Task<> {
            ProductsApiClient client(c, base);
            co_await drop(client.getCategoryList(QStringLiteral("c-1"), 500, 1));
        }),
    };
    const QByteArray signIn = R"({"code": 200, "message": "ok", "data": {"token": {"access_token": "a-1"}}, "audit": [)";
    readers.push_back(Reader{"the sign-in", "POST", QStringLiteral("/v2/auth/standard/login"), maxAnswerBytes, signIn + "]}",
                             signIn, "0,", "]}", Outcome::badData, [](Readers& r, milliseconds deadline) -> QCoro::Task<> {
                                 r.publicClient->setDeadlines(allWithin(deadline));
                                 AuthApiClient auth(*r.publicClient, r.api.urls.baseUrlFor());
                                 co_await drop(auth.signIn(auth::LoginRequest{}));
                             }});
    readers.push_back(Reader{"the update feed", "GET", QStringLiteral("/feed/releases.pilot.json"), maxAnswerBytes,
                             R"({"releases": []})", R"({"releases": [], "audit": [)", "0,", "]}", Outcome::badData,
                             [](Readers& r, milliseconds deadline) -> QCoro::Task<> {
                                 FeedUpdateFramework::Options options;
                                 options.installRoot = r.root.path();
                                 options.installedVersion = QStringLiteral("1.0.0");
                                 options.deadlines = allWithin(deadline);
                                 FeedUpdateFramework feed(options);
                                 feed.initialise(QUrl(r.api.server.apiBase() + QStringLiteral("/feed")), QStringLiteral("pilot"), false);
                                 co_await drop(feed.latestUpdateInfo(false, QStringLiteral("2.0.0"), std::nullopt));
                             }});
    // A configuration at its limit of tiny values is a sound one: taken.
    readers.push_back(Reader{"the remote configuration", "GET", QStringLiteral("/config"), maxRemoteConfigBytes, R"({"a": "b"})",
                             R"({"audit": [)", "0,", "]}", Outcome::taken, [](Readers& r, milliseconds deadline) -> QCoro::Task<> {
                                 HttpRemoteConfigClient config(r.api.server.apiBase() + QStringLiteral("/config"), QString());
                                 const auto seconds = std::chrono::ceil<std::chrono::seconds>(deadline);
                                 config.setConfigSettings(seconds, std::chrono::seconds(0));
                                 co_await drop(config.fetchAndActivate());
                             }});
    return readers;
}

// The body of `r` grown with its unit to a little under its limit.
QByteArray tinyBody(const Reader& r) {
    QByteArray out = r.head;
    out.reserve(r.limit);
    const qint64 room = r.limit - r.tail.size() - 16;
    while (out.size() + r.unit.size() < room) out += r.unit;
    out.chop(1);  // the last unit's comma
    out += r.tail;
    return out;
}

// A reply that sends `body` in pieces of `piece` bytes as the connection drains (or one piece
// every `every`), chunked.
FakeReply piecesOf(QByteArray body, qint64 piece, std::chrono::milliseconds every = std::chrono::milliseconds(0)) {
    FakeReply reply{200, {}};
    auto offset = std::make_shared<qint64>(0);
    reply.pieces = [body = std::move(body), piece, offset] {
        const QByteArray next = body.mid(*offset, piece);
        *offset += next.size();
        return next;
    };
    reply.pieceEvery = every;
    return reply;
}

// The longest a reading may hold the window's thread at once: a frame. AddressSanitizer makes the
// same work take two to three times the processor time, so that build is held to twice a frame.
#if defined(MARVO_TEST_ASAN)
constexpr qint64 kFrameMs = 32;
#else
constexpr qint64 kFrameMs = 16;
#endif

}  // namespace

// Every reader of answers (each page, the sign-in, the update feed, the remote configuration) reads
// every shape of answer within the same bounds: an announced length over its limit is refused at
// once; a chunked body growing past it is refused with little more than the limit read; a length
// that lies (more announced than sent) and an answer that trickles in end within the deadline; an
// answer of the smallest values up to the byte limit is refused before a document of it is built
// (or, for the configuration, whose limit holds few values, taken). Reading never takes more than
// the memory bound, nor holds the window's thread more than a frame at once.
TEST(AnswerBounds, everyReaderReadsEveryShapeOfAnswerWithinTheSameBounds) {
    using std::chrono::milliseconds;
    struct Shape {
        const char* name;
        std::function<FakeReply(const Reader&)> reply;
        Outcome expected;  // Outcome::other: the reader's own for its tiny answer
        milliseconds deadline;
        qint64 withinMs;  // the reading ends within this
    };
    const milliseconds slow(60'000);
    const milliseconds quick(1'500);
    const std::vector<Shape> shapes{
        {"a sound answer", [](const Reader& r) { return FakeReply{200, r.sound}; }, Outcome::taken, slow, 30'000},
        {"a length announced over the limit",
         [](const Reader& r) {
             FakeReply reply{200, {}};
             reply.announcedLength = r.limit + 1;
             return reply;
         },
         Outcome::tooLarge, slow, 30'000},
        {"a chunked body growing past the limit", [](const Reader& r) { return spacesPast(r.limit); },
         Outcome::tooLarge, slow, 30'000},
        {"a length that says more than is sent",
         [](const Reader& r) {
             FakeReply reply{200, r.sound};
             reply.announcedLength = r.sound.size() + 100;
             return reply;
         },
         Outcome::timedOut, quick, 10'000},
        {"an answer that trickles in a byte at a time",
         [](const Reader& r) { return piecesOf(r.sound + QByteArray(2'000, ' '), 1, milliseconds(10)); }, Outcome::timedOut, quick,
         10'000},
        {"tiny values up to the byte limit",
         [](const Reader& r) {
             FakeReply reply{200, tinyBody(r)};
             reply.streamed = true;
             return reply;
         },
         Outcome::other, slow, 60'000},
    };
    for (const Reader& reader : everyReader()) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(reader.name) + ", " + shape.name);
            Readers readers;
            const FakeReply reply = shape.reply(reader);
            int asked = 0;
            readers.api.server.route(reader.method, reader.path, [&reply, &asked](const SeenRequest&) {
                ++asked;
                return reply;
            });
            const Outcome expected = shape.expected == Outcome::other ? reader.tinyOutcome : shape.expected;

            QElapsedTimer clock;
            clock.start();
            PeakMemory memory;
            LoopCpuGaps loop;
            Outcome outcome = Outcome::taken;
            try {
                runSync(reader.read(readers, shape.deadline));
            } catch (...) {
                outcome = outcomeOf(std::current_exception());
            }
            const qint64 heldMs = loop.longestMs();
            const qint64 peak = memory.stop();
            EXPECT_EQ(nameOf(outcome), std::string(nameOf(expected)));
            EXPECT_LT(clock.elapsed(), shape.withinMs);
            EXPECT_LT(peak, maxAnswerMemoryBytes) << "peak memory " << peak;
            EXPECT_LE(heldMs, kFrameMs) << "the window's thread was held";
            if (reply.pieces) {
                ASSERT_TRUE(waitUntil([&] { return readers.api.client->inFlight() == 0 && readers.publicClient->inFlight() == 0; }));
                EXPECT_LT(*reply.sentBytes, reader.limit + sentPastTheReader()) << "read far past the limit; asked " << asked;
            }
        }
    }
}

namespace {

// A server of its own thread that answers one request with a chunked body as fast as the connection
// takes it, counting what the connection took; `stalled()` once it has waited on a full connection.
class Firehose {
public:
    explicit Firehose(qint64 total) : _total(total) {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listen, 1);
        socklen_t length = sizeof address;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~Firehose() {
        _stop.store(true);
        ::shutdown(_listen, SHUT_RDWR);
        if (_connection >= 0) ::shutdown(_connection, SHUT_RDWR);
        _thread.join();
        ::close(_listen);
        if (_connection >= 0) ::close(_connection);
    }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/firehose").arg(_port); }
    [[nodiscard]] qint64 sent() const { return _sent.load(); }
    [[nodiscard]] bool started() const { return _sent.load() > 0; }
    // Whether the connection has taken nothing more for `ms` (it is full), or all was sent.
    [[nodiscard]] bool stalledFor(qint64 ms) const {
        const qint64 since = _lastProgressMs.load();
        return _done.load() || (since > 0 && nowMs() - since >= ms);
    }

private:
    static qint64 nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void serve() {
        _connection = ::accept(_listen, nullptr, nullptr);
        if (_connection < 0) return;
        char request[4096];
        if (::recv(_connection, request, sizeof request, 0) <= 0) return;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        ::send(_connection, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string piece(64 * 1024, ' ');
        char size[16];
        const int sizeLength = std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        while (!_stop.load() && _sent.load() < _total) {
            if (::send(_connection, size, static_cast<std::size_t>(sizeLength), MSG_NOSIGNAL) < 0) break;
            if (::send(_connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
            if (::send(_connection, "\r\n", 2, MSG_NOSIGNAL) < 0) break;
            _sent.fetch_add(static_cast<qint64>(piece.size()));
            _lastProgressMs.store(nowMs());
        }
        _done.store(true);
    }

    qint64 _total;
    int _listen = -1;
    int _connection = -1;
    quint16 _port = 0;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _done{false};
    std::atomic<qint64> _sent{0};
    std::atomic<qint64> _lastProgressMs{0};
};

}  // namespace

// While the window's thread is busy, Qt's network thread reads no further ahead than the reply's
// read buffer: a server sending three times the limit as fast as it can is held back by the full
// connection, and once the window's thread reads again the answer is refused with little more than
// the limit read. (The window's thread is held here until the server has stalled on the full
// connection, or has sent everything.)
TEST(AnswerBounds, theNetworkThreadStopsReadingWhileTheWindowsThreadIsBusy) {
    Firehose server(maxAnswerBytes + sentPastTheReader() + 32 * 1024 * 1024);
    BackOfficeApi api;
    HttpRequest request;
    request.baseUrl = server.url();
    std::optional<Outcome> outcome;
    auto read = [&]() -> QCoro::Task<> {
        try {
            co_await api.client->send(request);
            outcome = Outcome::taken;
        } catch (...) {
            outcome = outcomeOf(std::current_exception());
        }
    };
    auto task = read();
    ASSERT_TRUE(waitUntil([&] { return server.started(); }, 30'000));
    // The window's thread is busy: it turns no event until the connection is full.
    QElapsedTimer busy;
    busy.start();
    while (!server.stalledFor(300) && busy.elapsed() < 60'000) std::this_thread::yield();
    const qint64 sentWhileBusy = server.sent();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 60'000));
    EXPECT_EQ(nameOf(*outcome), std::string(nameOf(Outcome::tooLarge)));
    EXPECT_LT(sentWhileBusy, 16 * 1024 * 1024) << "the network thread read on while the window's thread was busy";
    EXPECT_LT(server.sent(), maxAnswerBytes + sentPastTheReader()) << "the connection was read far past the limit";
}

// Every request ends within the deadline of its kind, however its answer trickles in: a read of the
// back office's data within a page's, a file of the plain client within a file's, a write within a
// write's; a write that passes its deadline is in doubt as any write whose answer was lost, a read
// that passes it is not.
TEST(AnswerBounds, everyRequestEndsWithinTheDeadlineOfItsKind) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        RequestKind kind;
        QByteArray method;
        bool plainClient;
        bool inDoubt;
    };
    const std::vector<Case> cases{
        {"a page", RequestKind::page, "GET", false, false},
        {"a file", RequestKind::file, "GET", true, false},
        {"a write", RequestKind::write, "POST", false, true},
        {"a write of the plain client", RequestKind::write, "PUT", true, true},
    };
    const milliseconds quick(1'500);
    const milliseconds slow(120'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackOfficeApi api;
        api.server.requireAuth = false;
        auto plain = api.factory.createPlain(60'000);
        HttpClient& client = c.plainClient ? *plain : *api.client;
        // Only this kind's deadline is short: a request judged by another kind's would wait out the drip.
        RequestDeadlines deadlines{slow, slow, slow};
        (c.kind == RequestKind::page ? deadlines.page : c.kind == RequestKind::file ? deadlines.file : deadlines.write) = quick;
        client.setDeadlines(deadlines);
        const QString path = QStringLiteral("/v1/drip");
        // A byte every 20 ms: the receive time-out (a minute) never passes, and the whole takes 40 s.
        const FakeReply drip = piecesOf(QByteArray(R"({"ok": true})") + QByteArray(2'000, ' '), 1, milliseconds(20));
        api.server.route(c.method, path, [&drip](const SeenRequest&) { return drip; });
        HttpRequest request;
        request.method = c.method;
        request.baseUrl = api.urls.baseUrlFor();
        request.path = path;
        if (changesServerState(c.method)) {
            request.body = QByteArray("{}");
            request.contentType = "application/json";
        }
        QElapsedTimer clock;
        clock.start();
        std::exception_ptr error;
        try {
            runSync(client.send(request));
            ADD_FAILURE() << "the trickle was read to its end";
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_LT(clock.elapsed(), 10'000) << "ended by the deadline, not by the answer's end";
        EXPECT_GE(clock.elapsed(), quick.count() - 50);
        ASSERT_TRUE(error);
        EXPECT_EQ(nameOf(outcomeOf(error)), std::string(nameOf(Outcome::timedOut)));
        EXPECT_EQ(answerMayHaveLanded(error), c.inDoubt);
        try {
            std::rethrow_exception(error);
        } catch (const RequestFailure& failure) {
            EXPECT_EQ(failure.error(), QStringLiteral("no whole answer within %1 ms").arg(quick.count()));
            EXPECT_FALSE(failure.response());
        }
    }
}

// The longest a write can be in flight is the write's deadline, and each kind's deadline is what the
// clients apply unless told otherwise.
TEST(AnswerBounds, theLongestAWriteCanBeInFlightIsItsDeadline) {
    EXPECT_EQ(longestWriteInFlight(), writeRequestDeadline);
    const HttpClientOptions options;
    EXPECT_EQ(options.deadlines.of(RequestKind::page), pageRequestDeadline);
    EXPECT_EQ(options.deadlines.of(RequestKind::file), fileRequestDeadline);
    EXPECT_EQ(options.deadlines.of(RequestKind::write), writeRequestDeadline);
    BackOfficeApi api;
    EXPECT_EQ(api.factory.createPlain(60'000)->options().readKind, RequestKind::file);
    EXPECT_EQ(api.client->options().readKind, RequestKind::page);
}
