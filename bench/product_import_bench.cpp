/*
 * Times how long the fixture's repository takes to accept large receipt drafts. One store, filled
 * with cards on the first call, serves every iteration. Each iteration first writes a new draft
 * with the timer paused, then accepts it with the timer running, so the cost of building drafts
 * stays out of the figure.
 */
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "product_import/product_import_fixture.h"

// Goods receipts on a real database file: accepting a document of 1,000 lines (stock and prices
// of every card rewritten, the delivery queued, in one transaction).

namespace {

using namespace marvo;
using namespace marvo::test;
using namespace marvo::test::product_import;

// Sizes both the cards and a draft's lines, so line i always has its card p-i.
constexpr int lineCount = 1000;

struct Store {
    ReceiptFixture f;
    // Raised before use: the first draft is doc-1, its lines doc-1-l0 to doc-1-l999, and no id
    // repeats within a store.
    int documents = 0;
    Store() {
        std::vector<ProductSnapshot> cards;
        for (int i = 0; i < lineCount; ++i)
            cards.push_back(aCard(QStringLiteral("p-%1").arg(i), {}, {stockIn(kShop, 10, 10)}, {priceIn(kShop, 5, 8)}));
        f.store(std::move(cards));
    }
    // A draft of every card, one line each, written in one transaction.
    QString draftOfAll() {
        const QString id = QStringLiteral("doc-%1").arg(++documents);
        f.draft(id);
        // Read once and captured by value, so all lines of a draft are put with the same time.
        const QDateTime now = f.clock.nowLocal();
        runSync(f.db->write(TableNames(QStringList{QStringLiteral("product_import_items")}), [id, now](Sql& sql) {
            for (int i = 0; i < lineCount; ++i) {
                ProductImportItemTableCompanion l;
                l.set(&ProductImportItemTableData::id, id + QStringLiteral("-l%1").arg(i))
                    .set(&ProductImportItemTableData::importId, id)
                    .set(&ProductImportItemTableData::productId, QStringLiteral("p-%1").arg(i))
                    .set(&ProductImportItemTableData::measurementValue, 3.0)
                    .set(&ProductImportItemTableData::supplyPrice, std::optional<double>(6.0))
                    .set(&ProductImportItemTableData::productName, QStringLiteral("Card %1").arg(i))
                    .set(&ProductImportItemTableData::sku, QStringLiteral("SKU-%1").arg(i))
                    .set(&ProductImportItemTableData::barcode, QStringLiteral("BC-%1").arg(i));
                ProductImportDao::putLine(sql, std::nullopt, l, now);
            }
        }));
        return id;
    }
};

void BM_AcceptThousandLines(benchmark::State& state) {
    // Never deleted: a static object would be destroyed after main's QCoreApplication is gone.
    static auto* store = new Store;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = store->draftOfAll();
        state.ResumeTiming();
        const bool accepted = runSync(store->f.repo->acceptDraft(id));
        benchmark::DoNotOptimize(accepted);
    }
}
// The fixed count keeps the library from choosing its own, as each iteration costs another untimed
// draft.
BENCHMARK(BM_AcceptThousandLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
