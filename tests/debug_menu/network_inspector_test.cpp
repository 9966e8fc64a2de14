/*
 * Checks the network inspector from its list rules up to the finished page. Records are JSON
 * objects, built by hand with http() and wsRecord() or captured from traffic against a fake back
 * office. The first tests pass them straight to the filter, sort, text and waterfall functions,
 * and the next ones to the details panel. The page tests then connect a NetworkPage to a capture
 * and an access policy, each of which announces changes through a stream. After such a signal the
 * page reloads its records on a timer, so tests wait before they compare.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "capture/capture_fixtures.h"
#include "core/debugging/http_logging_interceptor.h"
#include "core/debugging/network_log_service.h"
#include "core/debugging/web_socket_logging_interceptor.h"
#include "core/network/api_transport_factory.h"
#include "core/network/api_urls.h"
#include "core/network/http/http_client.h"
#include "core/network/websocket/websocket_service.h"
#include "captured_traffic.h"
#include "debug_menu_support.h"
#include "packages/network_debugger/network_page.h"
#include "support/fake_back_office.h"
#include "support/markup_names.h"
#include "support/network_fakes.h"

using namespace marvo;
using namespace marvo::test;
using namespace network_debugger;
using NetRecord = nlohmann::ordered_json;

namespace {

// An access policy that allows by default but can be switched. Changing the flag tells nobody, so
// a test must also add to the stream for the page to look again.
class AlwaysAllowed final : public NetworkAccessPolicy {
public:
    bool allowed = true;
    Stream<std::monostate> stream;
    [[nodiscard]] bool isAllowed() const override { return allowed; }
    [[nodiscard]] Stream<std::monostate> changes() const override { return stream; }
};

// Builds an HTTP record as the capture would store it, with one key serving as both attempt and
// request id. Without a status the record has no finishedAt either and reads as pending, unless
// failed is set.
NetRecord http(const char* key, const char* url, std::optional<int> status, std::optional<qint64> durationMicros,
            const char* startedAt = "2025-03-07T09:05:09.000Z", bool failed = false) {
    NetRecord r = {{"transport", "http"}, {"attemptId", key}, {"requestId", key}, {"method", "GET"}, {"url", url},
                {"startedAt", startedAt}, {"failed", failed}};
    if (status) {
        r["status"] = *status;
        r["finishedAt"] = "2025-03-07T09:05:10.000Z";
    }
    // The duration doesn't depend on the status: a failed request can have one without any status.
    // Zero is stored as a real value and differs from a missing duration, which shows as a dash.
    if (durationMicros) r["durationMicros"] = *durationMicros;
    return r;
}

// A socket record is keyed by connectionId and has no method, status or duration, so the list has
// to fall back on the event.
NetRecord wsRecord(const char* key, const char* event, bool failed = false) {
    return {{"transport", "websocket"}, {"connectionId", key}, {"event", event}, {"url", "ws://host/ws"},
            {"startedAt", "2025-03-07T09:05:09.500Z"}, {"failed", failed}};
}

// Reduces records to their keys, whichever id field their transport uses, so that results compare
// as plain string lists.
QStringList keysOf(const std::vector<NetRecord>& records) {
    QStringList out;
    for (const auto& r : records) out << recordKey(r);
    return out;
}

// A capture fed with records by hand, for the page's own behaviour.
class HandCapture final : public NetworkInspectionRepository {
public:
    // May be filled directly before a page is built. Records added later should go through push(),
    // which also announces them.
    std::vector<NetRecord> records;
    Stream<std::monostate> stream;
    int clears = 0;
    [[nodiscard]] std::vector<nlohmann::ordered_json> requests() const override { return records; }
    [[nodiscard]] Stream<std::monostate> changes() const override { return stream; }
    void clearRequests() override {
        // Empties the list before announcing the change, so a listener that reads at once sees no
        // records.
        ++clears;
        records.clear();
        stream.add({});
    }
    // The three counts differ from each other, so a status line that mixed them up would show the
    // wrong number.
    [[nodiscard]] qint64 droppedCount() const override { return 2; }
    [[nodiscard]] qint64 evictedCount() const override { return 3; }
    [[nodiscard]] qint64 filteredCount() const override { return 4; }
    // Adds the record first and signals afterwards, for the same reason as in clearRequests().
    void push(NetRecord r) {
        records.push_back(std::move(r));
        stream.add({});
    }
};

}  // namespace

// ---- the list's rules ----

TEST(NetworkRecords, filtersKeepWhatEachChoiceNames) {
    // Covers a success, a 404, a pending request, a failure without a status, a healthy socket and
    // a failed one, so each filter has something to keep and something to leave out.
    const std::vector<NetRecord> records{http("ok", "https://a/v1/shop", 200, 900), http("nf", "https://a/v1/x", 404, 10000),
                                      http("pending", "https://a/v1/p", std::nullopt, std::nullopt),
                                      http("boom", "https://a/v1/err", std::nullopt, 5, "2025-03-07T09:05:09.000Z", true),
                                      wsRecord("ws-ok", "connected"), wsRecord("ws-bad", "error", true)};
    struct Case {
        const char* name;
        NetworkFilter filter;
        QStringList keys;
    };
    // Each filter changes one field and leaves the rest at their defaults, so a case tests that
    // one choice.
    NetworkFilter errors;
    errors.kind = QStringLiteral("Errors");
    NetworkFilter httpOnly;
    httpOnly.kind = QStringLiteral("HTTP");
    NetworkFilter sockets;
    sockets.kind = QStringLiteral("Socket");
    NetworkFilter fourxx;
    fourxx.status = QStringLiteral("4xx");
    NetworkFilter search;
    search.search = QStringLiteral("V1/SH");
    NetworkFilter post;
    post.method = QStringLiteral("POST");
    const Case cases[] = {
        {"errors keep a failed socket and a failed request alike", errors, {"boom", "ws-bad"}},
        {"HTTP leaves out sockets", httpOnly, {"ok", "nf", "pending", "boom"}},
        {"Socket keeps only sockets", sockets, {"ws-ok", "ws-bad"}},
        {"4xx shows the 404, not a pending request or a socket", fourxx, {"nf"}},
        {"search ignores case", search, {"ok"}},
        {"a method must match exactly", post, {}},
    };
    for (const auto& c : cases) {
        QStringList keys = keysOf(visibleRecords(records, c.filter));
        // Both sides are sorted because this test is about which records remain, not about their
        // order.
        keys.sort();
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(keys, expected) << c.name;
    }
}

TEST(NetworkRecords, timeSortsDurationsAsNumbersAndReverses) {
    // Compared as text, "10000" would come before "900". As numbers, 900 comes first, which is the
    // order expected below.
    const std::vector<NetRecord> records{http("slow", "https://a/1", 200, 10000), http("fast", "https://a/2", 200, 900)};
    NetworkFilter byTime;
    byTime.sort = QStringLiteral("Time");
    EXPECT_EQ(keysOf(visibleRecords(records, byTime)), (QStringList{"fast", "slow"}));
    byTime.reversed = true;
    EXPECT_EQ(keysOf(visibleRecords(records, byTime)), (QStringList{"slow", "fast"}));
}

TEST(NetworkRecords, rowTextsNameTheRequestAsAUserReadsIt) {
    struct Case {
        NetRecord record;
        QString name;
        QString method;
        QString status;
        QString time;
    };
    // Like a pending request it has no status. The finish time and the outcome are what make it
    // read as cancelled.
    NetRecord cancelled = http("c", "https://a/v1/orders/", std::nullopt, std::nullopt);
    cancelled["finishedAt"] = "2025-03-07T09:05:10.000Z";
    cancelled["outcome"] = "cancelled";
    // The name is the last part of the path with a trailing slash ignored, or the whole address
    // when there is no path. Durations are stored in microseconds and shown in milliseconds with
    // one decimal, so 12345 becomes 12.3 ms. A zero duration shows as 0.0 ms, a missing one as a
    // dash.
    const Case cases[] = {
        {http("a", "https://a/v1/orders/", 200, 12345), "orders", "GET", "200", "12.3 ms"},
        {http("b", "https://host.example", 500, 0), "https://host.example", "GET", "500", "0.0 ms"},
        {http("p", "https://a/v1/p", std::nullopt, std::nullopt), "p", "GET", "Pending", "—"},
        {cancelled, "orders", "GET", "Cancelled", "—"},
        {wsRecord("w", "connected"), "connected · ws", "WS", "connected", "—"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rowName(c.record), c.name) << c.record.dump();
        EXPECT_EQ(rowMethod(c.record), c.method) << c.record.dump();
        EXPECT_EQ(rowStatus(c.record), c.status) << c.record.dump();
        EXPECT_EQ(millis(c.record, "durationMicros"), c.time) << c.record.dump();
    }
}

TEST(NetworkRecords, waterfallBarsStayInTheirCellAndNeverVanish) {
    const NetRecord first = http("first", "https://a/1", 200, 1'000'000, "2025-03-07T09:05:09.000Z");
    const NetRecord zero = http("zero", "https://a/2", 200, 0, "2025-03-07T09:05:10.000Z");
    const NetRecord late = http("late", "https://a/3", 200, 5'000'000, "2025-03-07T09:05:10.000Z");
    const TimeRange range = timeRange({first, zero, late});
    // The range runs from the earliest start to the latest end. The first request starts at :09,
    // and the late one starts at :10 and lasts 5 s, so it ends at :15, which makes 6 s or
    // 6,000,000 microseconds.
    EXPECT_EQ(range.end - range.start, 6'000'000);
    const WaterfallBar a = waterfallBar(first, range, 70);
    EXPECT_DOUBLE_EQ(a.x, 0);
    const WaterfallBar z = waterfallBar(zero, range, 70);
    // A request that took no time still gets a bar 2 units wide, so it can be seen.
    EXPECT_DOUBLE_EQ(z.width, 2);
    const WaterfallBar l = waterfallBar(late, range, 70);
    // By proportion the bar starts at 1/6 of the 70 units and fills the other 5/6, so it ends
    // right at the edge. The small tolerance allows for floating-point rounding.
    EXPECT_LE(l.x + l.width, 70.0 + 1e-9);
    EXPECT_EQ(timeRange({}).start, 0);
    // With no records the range is 0 to 1 and not 0 to 0, so its length can still be divided by.
    EXPECT_EQ(timeRange({}).end, 1);
}

// ---- the details ----

TEST(NetworkRequestDetails, bodiesShowAsTreeOrTextAndCopyWhatIsShown) {
    NetRecord r = http("a", "https://a/v1/shop", 200, 10);
    // The body's value is a string that contains JSON, not nested JSON, so the panel has to parse
    // it before it can show a tree.
    r["responseBody"] = {{"value", R"({"items":[1,2],"name":"x"})"}, {"truncated", false}};
    r["requestBody"] = {{"value", "plain words"}, {"truncated", true}};
    r["responseHeaders"] = {{"value", {{"content-type", "application/json"}}}, {"truncated", true}};
    r["requestHeaders"] = {{"value", {{"accept", "*/*"}}}, {"truncated", false}};
    NetworkRequestDetails details(r, {}, [] { return true; }, networkEnglish);
    EXPECT_EQ(details.tabNames(), (QStringList{"Headers", "Payload", "Preview", "Response", "Timing"}));
    // The number in braces counts an object's members and the one in brackets an array's elements:
    // items and name make 2, and the values 1 and 2 make 2.
    EXPECT_TRUE(details.tabText(QStringLiteral("Preview")).contains(QStringLiteral("root {2}")));
    EXPECT_TRUE(details.tabText(QStringLiteral("Preview")).contains(QStringLiteral("items [2]")));
    // The body was stored on a single line. The tab lays it out again with two spaces per level,
    // which puts the array's elements at four.
    EXPECT_TRUE(details.tabText(QStringLiteral("Response")).contains(QStringLiteral("\"items\": [\n    1,")))
        << details.tabText(QStringLiteral("Response")).toStdString();
    // A body that isn't JSON is shown as the text it is.
    EXPECT_TRUE(details.tabText(QStringLiteral("Payload")).contains(QStringLiteral("plain words")));
    // Each header block has its own truncated flag. The response headers are marked here, and the
    // request headers must not pick up the mark.
    EXPECT_TRUE(details.tabText(QStringLiteral("Headers")).contains(QStringLiteral("Response headers (truncated)")));
    EXPECT_FALSE(details.tabText(QStringLiteral("Headers")).contains(QStringLiteral("Request headers (truncated)")));
    // Copying returns the text and also puts it on the clipboard.
    EXPECT_EQ(details.copyBody(QStringLiteral("Payload")), QStringLiteral("plain words"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("plain words"));

    // This record has no body fields at all, and the placeholder is both shown and copied in their
    // place.
    NetRecord empty = http("e", "https://a/v1/e", 204, 10);
    NetworkRequestDetails none(empty, {}, {}, networkEnglish);
    EXPECT_TRUE(none.tabText(QStringLiteral("Preview")).contains(QStringLiteral("(empty)")));
    EXPECT_EQ(none.copyBody(QStringLiteral("Response")), QStringLiteral("(empty)"));
}

TEST(NetworkRequestDetails, socketRecordsOpenOnTheirMessages) {
    NetRecord ws = wsRecord("w", "connected");
    // Says two messages were sent although one is listed below. The summary must use this counter
    // and not the length of the list, and counters missing from the record show as 0.
    ws["sentCount"] = 2;
    // array() fixes the outer list as an array. With bare nested braces the JSON library decides
    // by itself between an array and an object.
    ws["messages"] = NetRecord::array({{{"sequence", 1}, {"event", "sent"}, {"startedAt", "t1"}, {"body", {{"value", "ping"}}}}});
    NetworkRequestDetails details(ws, {}, {}, networkEnglish);
    EXPECT_EQ(details.tabNames().first(), QStringLiteral("Messages"));
    EXPECT_TRUE(details.tabText(QStringLiteral("Messages")).contains(QStringLiteral("Sent: 2 · Received: 0 · Evicted: 0")));
    EXPECT_TRUE(details.tabText(QStringLiteral("Messages")).contains(QStringLiteral("1 · sent · t1")));
    // The record carries no duration, and this tab prints 0.0 ms for it where the list shows a
    // dash.
    EXPECT_TRUE(details.tabText(QStringLiteral("Timing")).contains(QStringLiteral("Connection elapsed: 0.0 ms")));
}

// ---- the page over a real capture ----


TEST(NetworkPage, showsRealTrafficFiltersItAndMasksTheToken) {
    // Declared before the page, which holds a plain pointer to its capture, so the traffic is
    // destroyed after the page.
    CapturedTraffic t;
    t.get(QStringLiteral("/v1/inspector/items"));
    t.get(QStringLiteral("/v1/inspector/missing"));
    t.service.connect();
    ASSERT_TRUE(waitUntil([&] { return t.service.isConnected(); }));

    auto access = std::make_shared<AlwaysAllowed>();
    // The last argument reports the file logger's state and its dropped count. Both appear at the
    // end of the status line checked below.
    NetworkPage page(&t.capture, access, networkEnglish, [] { return NetworkFileLoggerStatus{QStringLiteral("ready"), 1}; });
    page.resize(1300, 700);
    page.show();
    ASSERT_TRUE(page.isAuthorised());
    // Two HTTP requests and at least one socket record. The socket may add more, hence no exact
    // number.
    ASSERT_GE(page.visible().size(), 3u);
    EXPECT_TRUE(page.statusLine().startsWith(QString::number(page.visible().size()) + QStringLiteral(" / ")));
    EXPECT_TRUE(page.statusLine().contains(QStringLiteral(" · File logger: ready · Dropped: 1")));

    page.setKind(QStringLiteral("HTTP"));
    ASSERT_EQ(page.visible().size(), 2u);
    // Filters add up: HTTP leaves two records, and 4xx on top of it leaves the refused request.
    page.setStatusFilter(QStringLiteral("4xx"));
    ASSERT_EQ(page.visible().size(), 1u);
    EXPECT_EQ(rowName(page.visible()[0]), QStringLiteral("missing"));
    // The status filter is taken off before switching to sockets, which have no HTTP status and
    // would all be hidden by it.
    page.setStatusFilter(QStringLiteral("Any status"));
    page.setKind(QStringLiteral("Socket"));
    ASSERT_GE(page.visible().size(), 1u);
    EXPECT_EQ(rowMethod(page.visible()[0]), QStringLiteral("WS"));
    page.setKind(QStringLiteral("All"));
    page.setSearch(QStringLiteral("ITEMS"));
    ASSERT_EQ(page.visible().size(), 1u);

    // The row is chosen as a user chooses it: a click on the list.
    QTableView* table = page.table();
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // table itself.
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(page.details());
    const QString headers = page.details()->tabText(QStringLiteral("Headers"));
    EXPECT_TRUE(headers.contains(QStringLiteral("Request headers"))) << headers.toStdString();
    // Masking hides the token's value and keeps the header's name, so a reader can still tell that
    // the request was authorised.
    EXPECT_TRUE(headers.contains(QStringLiteral("authorization"), Qt::CaseInsensitive)) << headers.toStdString();
    EXPECT_FALSE(headers.contains(QStringLiteral("ACCESS-secret-77"))) << headers.toStdString();
    EXPECT_TRUE(page.details()->tabText(QStringLiteral("Preview")).contains(QStringLiteral("name: \"shelf\"")));
    const QString copied = page.details()->copyBody(QStringLiteral("Response"));
    EXPECT_TRUE(copied.contains(QStringLiteral("\"name\": \"shelf\"")));
    EXPECT_EQ(QApplication::clipboard()->text(), copied);

    // A record hidden by the filters stays in the details panel.
    page.setSearch(QStringLiteral("nothing matches this"));
    // The filters now hide every record, including the selected one. The empty text differs from
    // the one for a capture that has no records yet.
    EXPECT_TRUE(page.visible().empty());
    EXPECT_EQ(page.emptyText(), QStringLiteral("No matching requests."));
    EXPECT_TRUE(page.details());
    // Escape clears the selection, which removes the details panel.
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.details());
    // Waits for the socket service to shut down before the objects above go out of scope.
    runSync(t.service.dispose());
}

TEST(NetworkPage, followsTheCaptureAtMostFourTimesASecondAndHoldsStillWhilePaused) {
    HandCapture capture;
    auto access = std::make_shared<AlwaysAllowed>();
    NetworkPage page(&capture, access, networkEnglish);
    page.show();
    EXPECT_EQ(page.emptyText(), QStringLiteral("Requests will appear here as you use the app."));
    // Evicted and filtered come from the capture's counters and are shown even when the list is
    // empty.
    EXPECT_TRUE(page.statusLine().startsWith(QStringLiteral("0 / 0 requests · Evicted: 3 · Filtered: 4")));

    // Both records arrive within one timer period, and a single reload brings them in together.
    capture.push(http("a", "https://a/1", 200, 10));
    capture.push(http("b", "https://a/2", 200, 10));
    EXPECT_EQ(page.records().size(), 0u);  // not before the 250 ms timer
    ASSERT_TRUE(waitUntil([&] { return page.records().size() == 2; }, 2000));

    page.togglePaused();
    capture.push(http("c", "https://a/3", 200, 10));
    // 400 ms is longer than the 250 ms timer, so a page that ignored the pause would have reloaded
    // by now. The capture itself keeps recording meanwhile.
    settle(400);
    EXPECT_EQ(page.records().size(), 2u);
    page.togglePaused();
    EXPECT_EQ(page.records().size(), 3u);  // resuming shows the new records at once

    // Clearing goes through to the capture, once, and the page is empty straight away without
    // waiting for the timer.
    page.clearRequests();
    EXPECT_EQ(capture.clears, 1);
    EXPECT_TRUE(page.records().empty());
}

TEST(NetworkPage, narrowPagesShowDetailsInsteadOfTheListAndTheDividerStaysWithinLimits) {
    HandCapture capture;
    // Set before the page exists, so it reads this record when it starts and no signal is needed.
    capture.records = {http("a", "https://a/1", 200, 10)};
    NetworkPage page(&capture, std::make_shared<AlwaysAllowed>(), networkEnglish);
    // At 700 wide there is room for one pane, so selecting a record replaces the list and clearing
    // the selection brings it back. At 1400, further down, both fit side by side.
    page.resize(700, 500);
    page.show();
    settle();
    page.select(QStringLiteral("a"));
    EXPECT_TRUE(page.details());
    EXPECT_FALSE(page.isListShown());
    page.select(std::nullopt);
    EXPECT_TRUE(page.isListShown());

    page.resize(1400, 600);
    settle();
    page.select(QStringLiteral("a"));
    EXPECT_TRUE(page.isListShown());
    // The drag is far longer than the page is wide, so the split stops at its lower limit. The
    // opposite drag stops at the upper one, which leaves each pane at least 35 percent.
    page.dragDivider(-5000);
    EXPECT_DOUBLE_EQ(page.split(), 0.35);
    page.dragDivider(5000);
    EXPECT_DOUBLE_EQ(page.split(), 0.65);
}

// An address is shown as it was requested, also in the tooltips of the list and the details.
TEST(NetworkPage, anAddressWithMarkupIsShownAsItWasRequested) {
    // Qt draws a tooltip as rich text when it looks like markup, so an address like this would
    // lose its tags unless it is escaped first.
    const QString url = QStringLiteral("https://a/v1/products?search=<h1>tea</h1>&x=<img src=/etc/hosts>");
    HandCapture capture;
    // The byte array is a temporary that lives until the end of this statement. That is long
    // enough, as the record copies the text.
    capture.records = {http("a", url.toUtf8().constData(), 200, 10)};
    NetworkPage page(&capture, std::make_shared<AlwaysAllowed>(), networkEnglish);
    page.resize(1400, 600);
    page.show();
    settle();
    auto* table = page.findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 1);
    // Compares what the tooltip draws, not the raw string, which may contain escapes.
    EXPECT_EQ(drawnToolTip(table->model()->index(0, 0).data(Qt::ToolTipRole).toString()).toStdString(), url.toStdString());
    page.select(QStringLiteral("a"));
    ASSERT_TRUE(page.details());
    QStringList tips;
    // The address may sit on any widget in the panel, so the test collects all the tooltips and
    // looks for it among them.
    for (auto* w : page.details()->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) tips << drawnToolTip(w->toolTip());
    EXPECT_TRUE(tips.contains(url)) << tips.join(u'\n').toStdString();
}

TEST(NetworkPage, refusesUntilTheAccessPolicyAllows) {
    HandCapture capture;
    capture.records = {http("a", "https://a/1", 200, 10)};
    auto access = std::make_shared<AlwaysAllowed>();
    // Switched off before the page is built, so the page starts out refused and shows nothing
    // although the capture holds a record.
    access->allowed = false;
    NetworkPage page(&capture, access, networkEnglish);
    EXPECT_FALSE(page.isAuthorised());
    EXPECT_TRUE(page.records().empty());
    access->allowed = true;
    // The signal makes the page ask the policy again. Once allowed, it loads the waiting record at
    // once, without the timer.
    access->stream.add({});
    EXPECT_TRUE(page.isAuthorised());
    EXPECT_EQ(page.records().size(), 1u);
}
