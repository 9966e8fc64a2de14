// The goods-receipt document page's reads on a catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS
// sets the size; MARVO_BENCH_FILE keeps the catalogue's file for later runs), through the
// repository the page's editor watches:
//   - the all tab: the count and the first page of 10 products by name;
//   - the to-import tab of a document of 1,000 lines, searched for a word of their names;
//   - the all tab searched for a word, as the search field asks while the user types.
// Each figure is the time from subscribing to the first page delivered, the sale index built
// beforehand: read after another query (the index walks its products again) and read again at
// once (it answers from the matches it kept). Reports medians; asserts nothing. Run from a Release build: build/rel/bench/goods_receipt_bench
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "core/async/clock.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "features/product_import/data/product_import_repository_impl.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "product_catalogue.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

struct BenchSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("c1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return {}; }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}


// Milliseconds from subscribing to the first page delivered, and the rows that match.
template <typename Watch>
std::pair<double, qint64> firstPage(Watch watch) {
    QElapsedTimer t;
    t.start();
    bool got = false;
    double ms = 0;
    qint64 total = -1;
    auto stream = watch();
    auto listening = stream.listen([&](const ProductImportDraftPageEntity& page) {
        if (got) return;
        got = true;
        total = page.total;
        ms = t.nsecsElapsed() / 1e6;
    });
    while (!got) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {ms, total};
}

// `runs` rounds of the given watches one after the other: each read follows a different one, so
// the sale index walks its products again for each (it keeps the last query's matches). Then
// each watch twice in a row, the second read answered from the kept matches.
template <typename Watch>
void measure(const std::vector<std::pair<const char*, Watch>>& watches, int runs) {
    std::vector<std::vector<double>> fresh(watches.size());
    std::vector<qint64> totals(watches.size(), -1);
    for (int i = 0; i < runs; ++i)
        for (std::size_t w = 0; w < watches.size(); ++w) {
            const auto [ms, total] = firstPage(watches[w].second);
            fresh[w].push_back(ms);
            totals[w] = total;
        }
    for (std::size_t w = 0; w < watches.size(); ++w) {
        std::vector<double> kept;
        for (int i = 0; i < runs; ++i) {
            (void)firstPage(watches[w].second);
            kept.push_back(firstPage(watches[w].second).first);
        }
        std::printf("%s: median %.2f ms, read again at once %.2f ms (%lld rows match)\n", watches[w].first, median(fresh[w]),
                    median(kept), static_cast<long long>(totals[w]));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int size = qEnvironmentVariableIsSet("MARVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("MARVO_BENCH_PRODUCTS") : 1000000;
    QTemporaryDir dir;
    auto db = bench::openCatalogue(dir, size);
    BenchSession session;
    OutboundIntentService intents(*db, session,
                                  OutboundIntentFactory(Clock::instance(), [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("U1"); });
    ProductImportRepositoryImpl repo({*db, intents, Clock::instance(), [] { return QStringLiteral("c1"); },
                                      [] { return QStringLiteral("shop-1"); }, [] { return QStringLiteral("U1"); },
                                      [] { return 0; }, [] { return true; },
                                      [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }});
    const auto document = runSync(repo.createDraft(QStringLiteral("Bench receipt"), QStringLiteral("shop-1")));
    // 1,000 lines spread over the catalogue.
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("product-%1").arg(i * (size / 1000), 6, 10, QLatin1Char('0'));
        runSync(repo.addCard(document.id, id));
    }
    const QString id = document.id;
    using Watch = std::function<Stream<ProductImportDraftPageEntity>()>;
    const auto tab = [&](QString search, ProductImportDraftTab which) -> Watch {
        return [&repo, id, search, which] {
            return repo.watchDraftPage(id, 10, 1, search, QStringLiteral("shop-1"), std::nullopt, std::nullopt, which);
        };
    };
    // The first read builds the sale index from the products (the till's sale page has it built
    // by then).
    const auto [built, all] = firstPage(tab({}, ProductImportDraftTab::all));
    std::printf("first read, the sale index built from %lld products: %.0f ms\n", static_cast<long long>(all), built);
    measure<Watch>({{"all tab, count and page 1 of 10 by name", tab({}, ProductImportDraftTab::all)},
                    {"all tab searched for \"milk\"", tab(QStringLiteral("milk"), ProductImportDraftTab::all)},
                    {"to-import tab of 1,000 lines searched for \"tea\"", tab(QStringLiteral("tea"), ProductImportDraftTab::toImport)}},
                   25);
    return 0;
}
