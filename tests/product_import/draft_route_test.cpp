// The route "/productImportDraft" as the session composes it: the list opens a document on its
// page, and the page goes back to the list when the document is gone.
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/app_router.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/utils/extensions/format_number.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "draft_fixture.h"
#include "features/product_import/di/product_import_draft_route.h"
#include "features/product_import/di/product_import_routes.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

namespace marvo::test::draft_route_test {
namespace {

using namespace draft_fixture;

// Stands in for a signed-in session. It is active from construction on, and neither method touches
// the state, so an AppRouter built on it sees an active session for the whole test.
class ActiveSession final : public SessionScopeController {
public:
    ActiveSession() { setState(SessionState::active); }
    QCoro::Task<> begin() override { co_return; }
    // Reports a finished end without changing the state: the session still reads as active
    // afterwards.
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent) override { co_return SessionEndResult::ended; }
};

// The list is a bare named widget, while the document page, its controller and the database are
// the real ones. The document is opened through the same opener the list is given, then deleted
// behind the page's back, so only the page's own reaction can bring the list route back.
TEST(ProductImportDraftRoute, theListOpensADocumentOnItsPageAndThePageGoesBackToTheList) {
    Localization::initialize(QStringLiteral("en"));
    DraftFixture f;
    // The local storage table has to be ready before LocalStorage::create reads through the
    // key-value store built on it.
    runSync(f.t.db->dao<LocalStorageDao>().initialize());
    KeyValueStore kv(f.t.db->dao<LocalStorageDao>());
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> storage = runSync(LocalStorage::create(kv, secure));
    runSync(storage->setCompanyId(QStringLiteral("c1")));
    ServiceLocator locator;
    // The fixture keeps ownership of the database and of the intent service below. The empty
    // deleters let the locator share them without freeing them a second time when it is destroyed.
    locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(f.t.db.get(), [](MarvoSqliteDatabase*) {}));
    locator.registerSingleton(storage);
    locator.registerSingleton(std::shared_ptr<OutboundIntentService>(&f.intents, [](OutboundIntentService*) {}));

    ActiveSession session;
    QStackedWidget stack;
    // The router works on the stack and the session by reference, so both are declared before it
    // and outlive it.
    AppRouter router(stack, &session);
    router.addRoute(QString::fromLatin1(productImportListRoute), [](const QVariant&) {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("list"));
        return list;
    });
    // The builder captures the local router and locator by reference, so it may run only while
    // this test body is alive.
    router.addRoute(QString::fromLatin1(productImportDraftRoute),
                    [&](const QVariant& argument) { return makeProductImportDraftRoute(router, locator, argument); });
    stack.resize(smallWindow);
    stack.show();

    const auto document = f.newDraft();
    auto open = productImportDocumentOpener(router, locator);
    EXPECT_FALSE(runSync(open(nullptr, document))) << "the page tells of an acceptance itself";
    EXPECT_EQ(router.currentRoute(), QString::fromLatin1(productImportDraftRoute));
    auto* page = dynamic_cast<::marvo::product_import::ProductImportDraftPage*>(router.currentPage());
    ASSERT_NE(page, nullptr);
    // The page fills itself asynchronously after the route is shown. Rows must have arrived and
    // operating must be allowed before its widgets are read.
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = page->controller().state();
        return !s.isLoading && s.canOperate && !s.rows.empty();
    }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("productImportDraftName"))->text(), QStringLiteral("Receipt"));

    // The draft is deleted through the repository, not through a button of the page, which leaves
    // the page to notice by itself that its document is gone.
    ASSERT_TRUE(runSync(f.repo->deleteDraft(document.id)));
    ASSERT_TRUE(waitUntil([&] { return router.currentRoute() == QString::fromLatin1(productImportListRoute); }));
    EXPECT_EQ(stack.currentWidget()->objectName(), QStringLiteral("list"));
    // Gives queued events a few turns of the loop while the page, the router and the fixture still
    // exist.
    for (int i = 0; i < 3; ++i) QTest::qWait(0);
}

// A company selling in sum that buys in sum, and one that buys in dollars at 12 700 (both keep the
// dollar's rate): the receipt names a purchase price in the currency it is kept in, its lines, its
// purchase total and the list's sums alike, and a markup makes the sale price from it at the rate
// only where it is in another currency than the sale price.
TEST(ProductImportDraftRoute, aPurchasePriceIsNamedAndMarkedUpInTheCurrencyItIsKeptIn) {
    struct Case {
        const char* what;
        const char* supplyCurrency;
        double purchasePrice;
        // Worked from the purchase price in sum: 9600 × 1.25 = 12000, and 0.76 × 12700 × 1.25 =
        // 12065.
        double atMarkup25;  // the sale price a markup of 25% gives
        // Also worked from the purchase price, not from the sale price the 25% left behind: 9652 ×
        // 1.10 = 10617.2, expected as the whole 10617, where 12065 × 1.10 would give about 13271.
        double atMarkup10;  // and one of 10% over every line
    };
    const Case cases[] = {
        {"buying in sum", "UZS", 9600, 12000, 10560},
        {"buying in dollars", "USD", 0.76, 12065, 10617},  // 0.76 dollars are 9 652 sum
    };
    for (const char* locale : {"ru", "en"}) {
        // Each pass gets its own fixture, storage and router, so prices and currencies of one case
        // cannot leak into the next.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ", " + c.what);
            Localization::initialize(QString::fromLatin1(locale));
            DraftFixture f;
            f.supplyCurrency = QString::fromLatin1(c.supplyCurrency);
            runSync(f.t.db->dao<LocalStorageDao>().initialize());
            KeyValueStore kv(f.t.db->dao<LocalStorageDao>());
            InMemorySecureStore secure;
            std::shared_ptr<LocalStorage> storage = runSync(LocalStorage::create(kv, secure));
            runSync(storage->setCompanyId(QStringLiteral("c1")));
            runSync(storage->setSupplyCurrency(QString::fromLatin1(c.supplyCurrency)));
            runSync(storage->setRetailCurrency(QStringLiteral("UZS")));
            CompanyCurrencySnapshot currencies;
            currencies.companyId = QStringLiteral("c1");
            // One dollar is 12700 sum. The rate is stored in the sum case too, so that case would
            // fail if the rate were applied to a price already in sum.
            currencies.currencyRates.push_back({QStringLiteral("USD"), QStringLiteral("UZS"), 12700});
            ASSERT_TRUE(runSync(f.t.db->dao<CompanyCurrencyDao>().replace(currencies)));
            // The 15000 on the card equals none of the expected sale prices, so a check cannot
            // pass on a price that no markup has changed.
            putProducts(*f.t.db, {good("tea", "Tea", "555", product_types::product, {}, 15000, c.purchasePrice, std::nullopt,
                                       QString::fromLatin1(c.supplyCurrency))});
            ServiceLocator locator;
            locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(f.t.db.get(), [](MarvoSqliteDatabase*) {}));
            locator.registerSingleton(storage);
            locator.registerSingleton(std::shared_ptr<OutboundIntentService>(&f.intents, [](OutboundIntentService*) {}));
            ActiveSession session;
            QStackedWidget stack;
            AppRouter router(stack, &session);
            router.addRoute(QString::fromLatin1(productImportDraftRoute),
                            [&](const QVariant& argument) { return makeProductImportDraftRoute(router, locator, argument); });
            stack.resize(smallWindow);
            stack.show();

            const auto document = f.newDraft();
            // The line is added before the page opens, so the first load already has one line to
            // receive.
            ASSERT_EQ(runSync(f.repo->addCard(document.id, QStringLiteral("tea"))).outcome, ProductImportScanOutcome::added);
            (void)runSync(productImportDocumentOpener(router, locator)(nullptr, document));
            auto* page = dynamic_cast<::marvo::product_import::ProductImportDraftPage*>(router.currentPage());
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitUntil([&] {
                const auto& s = page->controller().state();
                return !s.isLoading && s.canOperate && s.receivingLineCount == 1;
            }));
            // Finds a line's cell by its object name, the prefix followed by the product id. A
            // missing cell gives a placeholder text instead of a null dereference, which lets the
            // wait below poll until the cell is built.
            const auto suffixOf = [&](const char* prefix) {
                auto* cell = page->findChild<QWidget*>(QLatin1String(prefix) + QStringLiteral("tea"));
                auto* suffix = cell ? cell->findChild<QLabel*>(QStringLiteral("productImportCellSuffix")) : nullptr;
                return suffix ? suffix->text() : QStringLiteral("(no cell)");
            };
            ASSERT_TRUE(waitUntil([&] { return suffixOf("supply_") != QStringLiteral("(no cell)"); }));
            EXPECT_EQ(suffixOf("supply_"), QString::fromLatin1(c.supplyCurrency)) << "the line's purchase price";
            EXPECT_EQ(suffixOf("retail_"), QStringLiteral("UZS")) << "the line's sale price";
            ASSERT_TRUE(page->statistics()->isVisible());
            const auto figures = page->findChildren<QLabel*>(QStringLiteral("productImportFigureValue"));
            // The figures are read by position below, index 2 for the purchase total and index 3
            // for the sale total, so a different count must stop the test first.
            ASSERT_EQ(figures.size(), 4);
            EXPECT_TRUE(figures[2]->text().endsWith(QLatin1String(c.supplyCurrency))) << figures[2]->text().toStdString();
            EXPECT_TRUE(figures[3]->text().endsWith(QStringLiteral("UZS"))) << figures[3]->text().toStdString();

            auto* markupCell = page->findChild<QWidget*>(QStringLiteral("markup_tea"));
            ASSERT_NE(markupCell, nullptr);
            auto* markup = markupCell->findChild<QLineEdit*>();
            ASSERT_NE(markup, nullptr);
            markup->setFocus();
            // Selecting the old text makes the typed 25 replace it rather than join it; Return
            // then commits the edit.
            markup->selectAll();
            QTest::keyClicks(markup, QStringLiteral("25"));
            QTest::keyClick(markup, Qt::Key_Return);
            // Reads the price back from the repository, so it proves the edit was saved and not
            // merely shown. A line without a sale price gives -1 and a missing line -2, neither of
            // which can match an expected price.
            const auto retailOfTea = [&] {
                for (const auto& line : runSync(f.repo->readLines(document.id)))
                    if (line.productId == QStringLiteral("tea")) return line.retailPrice.value_or(-1);
                return -2.0;
            };
            // The commit from the cell reaches the database asynchronously, hence the polling.
            EXPECT_TRUE(waitUntil([&] { return retailOfTea() == c.atMarkup25; })) << retailOfTea();
            if (QLatin1String(c.supplyCurrency) == QLatin1String("USD")) {
                // The lines to receive alone, as the cashier checks them.
                auto* tabs = page->findChild<PageTabSelection*>(QStringLiteral("product-import-tabs"));
                ASSERT_NE(tabs, nullptr);
                QWidget* toReceive = tabs->tabWidgets().at(1);
                QTest::mouseClick(toReceive, Qt::LeftButton, {}, toReceive->rect().center());
                // Waits for the controller and the widgets together: the tab's state may be loaded
                // before its row is visible. With a single tea on the receipt the sale total
                // equals its new price, 12065.
                ASSERT_TRUE(waitUntil([&] {
                    const auto& s = page->controller().state();
                    auto* row = page->findChild<QWidget*>(QStringLiteral("row_tea"));
                    return s.tab == ProductImportDraftTab::toImport && !s.isLoading && s.rows.size() == 1 && row &&
                           row->isVisible() && figures[3]->text().startsWith(FormatNumber::formatNumber(12065));
                })) << figures[3]->text().toStdString();
                // Lets pending layout and paint events run before the window is measured and
                // captured.
                for (int i = 0; i < 5; ++i) QTest::qWait(0);
                EXPECT_TRUE(expectReadableAt(stack, smallWindow).isEmpty());
                saveScreen(stack, QStringLiteral("product_import_document_purchase_currency_") + QLatin1String(locale));
            }
            // Goes straight to the repository and is awaited, so the price can be compared at once
            // without polling.
            ASSERT_TRUE(runSync(f.repo->applyMarkupToLines(document.id, 10)));
            EXPECT_EQ(retailOfTea(), c.atMarkup10) << "the markup over every line";
            for (int i = 0; i < 3; ++i) QTest::qWait(0);
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

// An invalid QVariant carries no document, and the locator is left empty, so the builder has to
// manage without any registered service.
TEST(ProductImportDraftRoute, withoutADocumentTheRouteShowsAnEmptyPage) {
    ServiceLocator locator;
    ActiveSession session;
    QStackedWidget stack;
    AppRouter router(stack, &session);
    // The widget is built directly and never handed to the router, so the test owns it and must
    // delete it.
    std::unique_ptr<QWidget> shown(makeProductImportDraftRoute(router, locator, QVariant()));
    EXPECT_EQ(dynamic_cast<::marvo::product_import::ProductImportDraftPage*>(shown.get()), nullptr);
}

}  // namespace
}  // namespace marvo::test::draft_route_test
