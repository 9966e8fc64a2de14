// The sale page on a catalogue of 100,000 products, offscreen, measured the way a cashier meets it:
//   - a keystroke in the product search to its results painted (the 300 ms pause before a query
//     is the search's own and is left out: the query is started at once);
//   - the longest gap between two turns of the event loop while the cashier types a query;
//   - a scan (keys as fast as a scanner sends them, then Enter) to the cart line painted.
// Reports medians; asserts nothing. Run from a Release build: build/rel/bench/sale_screen_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

#include <algorithm>
#include <map>
#include <cstdio>
#include <vector>

#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "sale_screen/sale_screen_fixture.h"
#include "loop_gap.h"

using namespace marvo;
using namespace marvo::test;

namespace {

constexpr int kCatalogue = 100000;

ProductSnapshot product(int i) {
    auto p = saleProduct(QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0')), 1000.0 + i % 5000, 1e6);
    auto row = p.product();
    row.name = QStringLiteral("Product %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("milk") : QStringLiteral("bread"));
    row.sku = QStringLiteral("SKU-%1").arg(i);
    row.barcode = QStringLiteral("478%1").arg(1000000000LL + i);
    return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void fill(SaleScreen& sale) {
    for (int start = 0; start < kCatalogue; start += 5000) {
        std::vector<ProductSnapshot> page;
        for (int i = start; i < start + 5000; ++i) page.push_back(product(i));
        runSync(sale.f.t.db->write(ProductDao::tables(), [page](Sql& sql) { ProductDao::putAll(sql, page); }));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SaleScreen sale;
    fill(sale);
    sale.settle();

    // Keystroke to results painted.
    std::vector<double> search;
    std::map<QString, std::vector<double>> perQuery;
    const QStringList queries{QStringLiteral("milk"), QStringLiteral("Product 4"), QStringLiteral("SKU-777"),
                              QStringLiteral("bread"), QStringLiteral("4781000012345"), QStringLiteral("Product 9")};
    for (int round = 0; round < 5; ++round)
        for (const QString& q : queries) {
            sale.page->searchField()->setFocus();
            typeKeys(sale.page->searchField(), q.left(1));
            waitUntil([&] { return sale.page->searchOverlay() != nullptr; });
            auto* overlay = sale.page->searchOverlay();
            waitUntil([&] { return overlay->results().status() == ProductSearchResults::Status::success; });
            QElapsedTimer t;
            t.start();
            overlay->field()->setText(q);
            overlay->searchNow();
            waitUntil([&] { return overlay->results().status() != ProductSearchResults::Status::inProgress; }, 10000);
            overlay->list()->viewport()->repaint();
            search.push_back(t.nsecsElapsed() / 1e6);
            perQuery[q].push_back(search.back());
            perQuery[q + QStringLiteral(" (matches: %1)").arg(overlay->results().total())];
            overlay->close(std::monostate{});
            sale.settle();
            sale.page->searchField()->clear();
        }

    // The longest gap between loop turns while typing (one key every 60 ms, queries after the pause).
    double longestGap = 0;
    {
        sale.page->searchField()->setFocus();
        typeKeys(sale.page->searchField(), QStringLiteral("P"));
        waitUntil([&] { return sale.page->searchOverlay() != nullptr; });
        auto* overlay = sale.page->searchOverlay();
        LongestLoopGap gap;
        gap.start();
        const QString typed = QStringLiteral("roduct 12 milk");
        for (const QChar ch : typed) {
            typeKeys(overlay->field(), QString(ch));
            waitUntil([] { return false; }, 60);
        }
        waitUntil([] { return false; }, 600);
        gap.stop();
        longestGap = gap.longestMs();
        overlay->close(std::monostate{});
        sale.settle();
        sale.page->searchField()->clear();
    }

    // Scan to line painted.
    std::vector<double> scans;
    for (int i = 0; i < 40; ++i) {
        const QString code = QStringLiteral("478%1").arg(1000000000LL + 500 + i % 20);
        const double before = sale.state().order.quantityOf(QStringLiteral("product-%1").arg(500 + i % 20, 6, 10, QLatin1Char('0')));
        QElapsedTimer t;
        t.start();
        sale.page->searchField()->setFocus();
        typeKeys(sale.page->searchField(), code);
        QTest::keyClick(sale.page->searchField(), Qt::Key_Return);
        const QString id = QStringLiteral("product-%1").arg(500 + i % 20, 6, 10, QLatin1Char('0'));
        waitUntil([&] { return sale.state().order.quantityOf(id) > before; }, 10000);
        QApplication::processEvents();  // the page renders the new state
        sale.page->repaint();
        scans.push_back(t.nsecsElapsed() / 1e6);
        sale.settle();
    }

    std::printf("catalogue: %d products\n", kCatalogue);
    std::printf("keystroke to search results painted: median %.1f ms (%zu queries)\n", median(search), search.size());
    for (const auto& [q, times] : perQuery)
        if (!times.empty()) std::printf("  query \"%s\": median %.1f ms\n", qPrintable(q), median(times));
    for (const auto& [q, times] : perQuery)
        if (times.empty()) std::printf("  %s\n", qPrintable(q));
    std::printf("longest event-loop gap while typing: %.1f ms\n", longestGap);
    std::printf("scan to cart line painted: median %.1f ms (%zu scans, cart up to 20 lines)\n", median(scans), scans.size());
    return 0;
}
