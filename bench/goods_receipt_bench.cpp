// The goods-receipt document page's reads on a catalogue of 1,000,000 products (MARVO_BENCH_PRODUCTS
// sets the size; MARVO_BENCH_FILE keeps the catalogue's file for later runs), through the
// repository the page's editor watches:
//   - the all tab: the count and the first page of 10 products by name;
//   - the to-import tab of a document of 1,000 lines, searched for a word of their names;
//   - the all tab searched for a word, as the search field asks while the user types.
// Each figure is the time from subscribing to the first page delivered. Reports medians; asserts
// nothing. Run from a Release build: build/rel/bench/goods_receipt_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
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


// Milliseconds from subscribing to the first page, over `runs` fresh subscriptions.
template <typename Watch>
double firstPage(const char* what, int runs, Watch watch) {
    std::vector<double> ms;
    qint64 total = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        bool got = false;
        auto stream = watch();
        auto listening = stream.listen([&](const ProductImportDraftPageEntity& page) {
            if (got) return;
            got = true;
            total = page.total;
            ms.push_back(t.nsecsElapsed() / 1e6);
        });
        while (!got) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::printf("%s: median %.2f ms (%lld rows match)\n", what, median(ms), static_cast<long long>(total));
    std::fflush(stdout);
    return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    firstPage("all tab, count and page 1 of 10 by name", 50, [&] {
        return repo.watchDraftPage(id, 10, 1, {}, QStringLiteral("shop-1"), std::nullopt, std::nullopt, ProductImportDraftTab::all);
    });
    firstPage("all tab searched for \"milk\"", 50, [&] {
        return repo.watchDraftPage(id, 10, 1, QStringLiteral("milk"), QStringLiteral("shop-1"), std::nullopt, std::nullopt,
                                   ProductImportDraftTab::all);
    });
    firstPage("to-import tab of 1,000 lines searched for \"tea\"", 50, [&] {
        return repo.watchDraftPage(id, 10, 1, QStringLiteral("tea"), QStringLiteral("shop-1"), std::nullopt, std::nullopt,
                                   ProductImportDraftTab::toImport);
    });
    return 0;
}
