#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "inbound_bootstrap/bootstrap_fixture.h"
#include "support/page_cache.h"
#include "support/qt_printers.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QString productSearch = QStringLiteral("/v2/product-search");

QByteArray httpDate(const QDateTime& at) {
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}
std::string isoText(const QDateTime& at) { return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString(); }
QDateTime wholeSecondsNow() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

std::set<std::string> storedProductIds(MarvoSqliteDatabase& db) {
    return runSync(db.read([](Sql& sql) {
        std::set<std::string> out;
        const auto text = sql.scalar(QStringLiteral("SELECT group_concat(id, ',') FROM products"));
        if (text && std::holds_alternative<QString>(*text))
            for (const auto& id : std::get<QString>(*text).split(u','))
                out.insert(id.toStdString());
        return out;
    }));
}

SyncRunContext withProductPages(SyncRunContext c, qint64 pageSize) {
    c.limits.products = pageSize;
    return c;
}

InboundSyncResult runProductsDelta(BootstrapRig& rig, InboundStack& s, qint64 pageSize = 500) {
    return runSync(s.delta->run(BootstrapRig::descriptor(SyncResource::productsDelta), withProductPages(rig.context(), pageSize)));
}

// The back office's catalogue as a result that moves while it is read: GET /v2/product-search cuts
// its pages by offset from the rows sorted by update time, as the real search does, and
// `beforePage` may change the rows before a page is cut.
struct MovingCatalogue {
    std::vector<Json> rows;
    std::function<void(MovingCatalogue&, int page)> beforePage;
    int pagesServed = 0;

    void serve(FakeBackOffice& server) {
        server.route("GET", productSearch, [this](const SeenRequest& r) {
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            const int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            if (beforePage) beforePage(*this, page);
            ++pagesServed;
            std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
                return a["updated_at"].get<std::string>() < b["updated_at"].get<std::string>();
            });
            Json out = Json::array();
            for (int i = (page - 1) * limit; i < page * limit && i < static_cast<int>(rows.size()); ++i)
                out.push_back(rows[static_cast<std::size_t>(i)]);
            return FakeReply::json({{"products", out}, {"count", rows.size()}});
        });
    }
    // The row the search now lists at `position` is changed: it moves to the end.
    void touchRowAt(std::size_t position) { rows.at(position)["updated_at"] = "2024-05-01T09:00:00"; }
    std::set<std::string> ids() const {
        std::set<std::string> out;
        for (const auto& row : rows) out.insert(row["id"].get<std::string>());
        return out;
    }
};

// Seven products p-0001… updated a minute apart, so the search lists them in id order.
std::vector<Json> sevenProducts() {
    std::vector<Json> rows;
    for (int i = 1; i <= 7; ++i) {
        Json row = productRow(i);
        row["updated_at"] = "2024-04-30T12:0" + std::to_string(i) + ":00";
        rows.push_back(row);
    }
    return rows;
}

// Products whose pages each write well over a thousand database pages (4 KB descriptions).
std::vector<Json> bulkyProducts(int count, char filler) {
    std::vector<Json> rows;
    for (int i = 1; i <= count; ++i) {
        Json row = productRow(i);
        row["description"] = std::string(4000, filler);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// The pages of one run of the products follow one another, each after its own download (the
// delta's pages, a bootstrap's cache chunks): each page meets the writer's page cache as the page
// before left it, and the run gives the cache back when it ends, also when it ends on a failed
// page (a cache left full stays resident beside the sale index for the rest of the day).
TEST(DeltaAgainstBackOffice, aRunsProductPagesKeepTheWritersCacheAndTheRunGivesItBack) {
    struct Case {
        const char* name;
        bool bootstrap;
        bool aPageFails;
    };
    for (const Case& c : {Case{"delta pages, every page written", false, false}, Case{"delta pages, the third fails", false, true},
                          Case{"a bootstrap's chunks, every chunk written", true, false},
                          Case{"a bootstrap's chunks, the third fails", true, true}}) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        auto s = rig.open();
        rig.serveProductPages(bulkyProducts(900, 'a'));
        ASSERT_TRUE(runProductsDelta(rig, s, 300).success());
        // The cache well over what a large write keeps once it is given back, filled by a read
        // once the write's own give-back is done (reads give nothing back).
        runSync(s.db->write(TableNames{"filler"}, [](Sql& sql) {
            sql.exec(QStringLiteral("CREATE TABLE filler (n INTEGER PRIMARY KEY, bytes BLOB)"));
            sql.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 6000) "
                                    "INSERT INTO filler SELECT n, randomblob(4000) FROM k"));
        }));
        ASSERT_TRUE(writersCacheGivenBack(*s.db));
        ASSERT_TRUE(runSync(s.db->read([](Sql& sql) {
            (void)sql.scalar(QStringLiteral("SELECT sum(length(bytes)) FROM filler"));
            return wellOverWhatIsGivenBack(cachedKb(sql));
        })));

        // Every page of the second run changes stored rows; the store asks which of them carry
        // unsent changes right after reading them, inside the page's write.
        std::vector<int> cachedAtPage;
        s.db->dao<ProductDao>().setPendingMutationsAmong([&](Sql& sql, const std::vector<QString>&) {
            cachedAtPage.push_back(cachedKb(sql));
            if (c.aPageFails && cachedAtPage.size() >= 3) throw std::runtime_error("the page's write fails");
            return std::set<QString>{};
        });
        const InboundSyncResult result = [&] {
            if (!c.bootstrap) {
                rig.serveProductPages(bulkyProducts(900, 'b'));
                return runProductsDelta(rig, s, 300);
            }
            rig.serveProductsCache(bulkyProducts(900, 'b'), 300, Announce::beforeAnswer);
            return rig.runBootstrap(s);
        }();
        EXPECT_EQ(static_cast<bool>(result.failure()), c.aPageFails) << result.toString().toStdString();
        ASSERT_GE(cachedAtPage.size(), 3u);
        EXPECT_TRUE(wellOverWhatIsGivenBack(cachedAtPage[1])) << "the second page met the cache the first page left";
        EXPECT_TRUE(wellOverWhatIsGivenBack(cachedAtPage[2]));
        // (Once the worker has nothing to do after the run's end.)
        EXPECT_TRUE(writersCacheGivenBack(*s.db)) << "the run gave the cache back";
    }
}

// A row dated in the future (a till with a wrong clock, a typo in the back office) must not carry
// the watermark past the server's own time: every real change made before that date would be
// skipped from then on. The run's start in the server's clock is the Date of its first answer, or
// our clock when the server sends none.
TEST(DeltaAgainstBackOffice, aRowDatedInTheFutureLeavesTheNextSinceAtTheServersNow) {
    struct Case {
        const char* name;
        bool rowDatedNextYear;
        bool serverSendsDate;
    };
    for (const Case& c : {Case{"a row dated next year, the server sends its time", true, true},
                          Case{"a row dated next year, no Date header", true, false},
                          Case{"ordinary rows only", false, true}}) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        auto s = rig.open();
        const QDateTime serverNow = wholeSecondsNow().addSecs(-3600);  // the server's clock is an hour behind ours
        const QDateTime ordinary = serverNow.addSecs(-600);
        std::vector<Json> rows = {productRow(1), productRow(2)};
        rows[0]["updated_at"] = isoText(ordinary);
        rows[1]["updated_at"] = isoText(c.rowDatedNextYear ? serverNow.addYears(1) : ordinary.addSecs(-60));
        rig.server.route("GET", productSearch, [&](const SeenRequest&) {
            FakeReply reply = FakeReply::json({{"products", rows}, {"count", rows.size()}});
            if (c.serverSendsDate) reply.headers.append({"Date", httpDate(serverNow)});
            return reply;
        });

        const QDateTime before = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(runProductsDelta(rig, s).success());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(runProductsDelta(rig, s).success());

        const auto pages = rig.server.requests(productSearch);
        ASSERT_EQ(pages.size(), 2u);
        const QDateTime nextSince = QDateTime::fromString(
            pages[1].query.queryItemValue(QStringLiteral("last_update_date"), QUrl::FullyDecoded), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(nextSince.isValid());
        const QDateTime since = QDateTime(nextSince.date(), nextSince.time(), QTimeZone::utc());
        if (!c.rowDatedNextYear) {
            EXPECT_EQ(since, ordinary.addSecs(-900)) << "an ordinary newest row is the watermark";
        } else if (c.serverSendsDate) {
            EXPECT_EQ(since, serverNow.addSecs(-900)) << "the watermark stops at the server's time";
        } else {
            EXPECT_GE(since, before.addSecs(-901));
            EXPECT_LE(since, after.addSecs(-899)) << "the watermark stops at our own time";
        }
    }
}

// Offset paging over rows sorted by update time: a row changed between two page requests moves to
// the end, and the row at the page boundary slides onto a page already read. The run sees the
// move (a row met twice, or a new total) and pages again from the same point: no row is missed.
TEST(DeltaAgainstBackOffice, rowsThatMoveBetweenPagesAreFetchedByPagingAgain) {
    struct Case {
        const char* name;
        std::function<void(MovingCatalogue&)> change;
        QDateTime newest;  // the update time of the newest row: the watermark of a settled run
    };
    const std::vector<Case> cases = {
        {"a row read on page 1 is updated", [](MovingCatalogue& m) { m.touchRowAt(1); },
         QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc())},
        {"a row read on page 1 leaves the result", [](MovingCatalogue& m) { m.rows.erase(m.rows.begin() + 1); },
         QDateTime(QDate(2024, 4, 30), QTime(12, 7), QTimeZone::utc())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootstrapRig rig;
        auto s = rig.open();
        MovingCatalogue catalogue{sevenProducts(), nullptr};
        bool changed = false;
        catalogue.beforePage = [&](MovingCatalogue& m, int page) {
            if (page == 2 && !changed) {
                changed = true;
                c.change(m);
            }
        };
        catalogue.serve(rig.server);

        const auto result = runProductsDelta(rig, s, 3);
        ASSERT_TRUE(result.success()) << result.toString().toStdString();
        const auto stored = storedProductIds(*s.db);
        for (const auto& id : catalogue.ids()) EXPECT_TRUE(stored.contains(id)) << id << " was skipped";
        EXPECT_EQ(runSync(s.metadata->read(SyncResource::productsDelta)).lastSuccessfulWatermarkUtc, c.newest);
    }
}

// A server whose rows move during every paging cannot hold the run for ever: after three pagings
// the run ends, keeps what it wrote and leaves the watermark where it was, so the next pass asks
// again from the same point.
TEST(DeltaAgainstBackOffice, aResultThatNeverHoldsStillEndsTheRunWithoutMovingTheWatermark) {
    BootstrapRig rig;
    auto s = rig.open();
    InboundSyncCursor cursor = InboundSyncCursor::empty(SyncResource::productsDelta);
    const QDateTime stored(QDate(2024, 4, 30), QTime(11, 0), QTimeZone::utc());
    cursor.lastSuccessfulWatermarkUtc = stored;
    runSync(s.metadata->write(cursor));
    MovingCatalogue catalogue{sevenProducts(), nullptr};
    int touches = 0;
    catalogue.beforePage = [&](MovingCatalogue& m, int page) {
        if (page != 2) return;
        // Each change is a minute later than the one before, so the touched row goes last.
        m.rows.at(0)["updated_at"] = "2024-05-01T09:0" + std::to_string(touches++) + ":00";
    };
    catalogue.serve(rig.server);

    const auto result = runProductsDelta(rig, s, 3);
    ASSERT_TRUE(result.success()) << result.toString().toStdString();
    int firstPages = 0;
    for (const auto& r : rig.server.requests(productSearch))
        if (r.query.queryItemValue(QStringLiteral("page")) == QStringLiteral("1")) ++firstPages;
    EXPECT_EQ(firstPages, 3);
    EXPECT_EQ(runSync(s.metadata->read(SyncResource::productsDelta)).lastSuccessfulWatermarkUtc, stored);
}
