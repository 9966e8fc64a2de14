/*
 * Opens an order page in a real window for a sale that a product conflict holds back, and checks
 * where the conflict card's product links and buttons lead. ConflictPage puts repository, gateway,
 * service locator and bloc together into one page; a test presses widgets found by object name and
 * then reads what the page's callbacks recorded in closed and wentTo. Answers arrive through
 * coroutines and the event loop, so the tests wait for a visible effect or give the loop a few
 * turns before they compare. The engine fixture and the product data source come from
 * ProductConflictFixture and have to outlive the page.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "features/sync_engine/public/outbound_sync_gateway.h"
#include "core/di/service_locator.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/catalog/public/di/product_details_flow.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/di/order_view_routes.h"
#include "features/order_view/presentation/order_page.h"
#include "outbound_deliveries/product_conflict_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

namespace marvo::test::conflict_links_test {
namespace {

using namespace marvo::order_view;

const QString saleId = QStringLiteral("o-1");

// Lends an object owned elsewhere to an interface that takes a shared_ptr. The deleter does
// nothing, so dropping the last copy leaves the object alone; the object has to outlive all the
// copies.
template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// A null widget is a recorded failure and no click. ASSERT_NE leaves only this function, so the
// calling test goes on after it.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The order page of sale o-1 over the engine's database and queue, with the product conflict
// card's ways into the catalogue composed as the session does for a user with `granted`; the
// catalogue's router only records where it was asked to go.
struct ConflictPage {
    // Declared first because the initializers below read it: debts is built from f, and repo from
    // f and debts. Members are initialised in the order of declaration, so moving one of these up
    // would use an object not yet built.
    EngineFixture& f;
    DebtsApiClient debts{*f.api.client, f.api.urls.baseUrlFor()};
    std::shared_ptr<OrderRepositoryImpl> repo =
        std::make_shared<OrderRepositoryImpl>(OrderRepositoryImpl::Parts{*f.d.db, f.intents, debts, f.time.clock(), {}});
    std::unique_ptr<OutboundSyncGateway> gateway;
    ServiceLocator locator;
    // Shared with the locator, which hands out this same object. Its go callback captures this
    // page, so it may not be called after the page is gone.
    std::shared_ptr<CatalogNavigation> navigation = std::make_shared<CatalogNavigation>();
    // Filled by the go callback, one entry for each request to leave for the catalogue. The page's
    // close callback fills closed in the same way.
    std::vector<CatalogPageArgument> wentTo;
    QStringList closed;
    std::shared_ptr<OrderBloc> bloc;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Not owned through this pointer: the page becomes a descendant of window and goes with it.
    OrderPage* page = nullptr;

    // `conflicts`: what holds the sale back instead of the queue's own product conflicts;
    // `opened`: what opening a product comes to instead of the catalogue's details.
    using Opener = std::function<QCoro::Task<OpenedProduct>(QWidget*, QString)>;
    // Builds everything in order of dependence: gateway, seams, bloc, locator, page parameters,
    // page. On return the window is shown and an error card is there, so a test can look for links
    // and buttons at once. If no card appears, the failure is recorded but construction still ends
    // normally.
    ConflictPage(EngineFixture& fixture, std::shared_ptr<ProductOutboundLocalDataSource> local, QSet<QString> granted,
                 std::optional<std::vector<ProductConflictOffer>> conflicts = std::nullopt, Opener opened = {})
        : f(fixture) {
        OutboundSyncGateway::Parts parts;
        // The aliasing constructor with an empty owner gives a pointer that counts no references
        // and deletes nothing. The queue stays the fixture's and has to outlive the gateway.
        parts.queue = std::shared_ptr<OutboundOperationDao>(std::shared_ptr<void>(), &f.d.queue());
        parts.engine = f.engine;
        // Captured by value, so the data source lives as long as the function the gateway may
        // call.
        parts.productConflictOffer = [local](OutboundOperation op) { return productConflictOffer(*local, std::move(op)); };
        gateway = std::make_unique<OutboundSyncGateway>(parts);
        OrderSyncSeams sync;
        // The sale reads as blocked whatever the queue holds, for any id, so the card does not
        // depend on a delivery having been tried.
        sync.statusOf = [](const QString&) { return OutboundEntityStatus::blocked; };
        // Given offers are copied into the closure because the bloc may ask for them after this
        // constructor's parameters are gone. Without them the question goes to the real gateway,
        // through this.
        if (conflicts)
            sync.productConflicts = [offers = *conflicts](QString) -> QCoro::Task<std::vector<ProductConflictOffer>> { co_return offers; };
        else
            sync.productConflicts = [this](QString id) { return gateway->getProductConflicts(std::move(id)); };
        sync.retryProductConflicts = [this](QString id) { return gateway->retryProductConflicts(std::move(id)); };
        // The seams are filled before this point because the bloc receives them at construction.
        bloc = std::make_shared<OrderBloc>(repo, sync);
        // Both singletons are registered before addCatalogLinks is handed the locator, so they can
        // be found from there on.
        locator.registerSingleton<MarvoSqliteDatabase>(borrowed(*f.d.db));
        navigation->setGo([this](const CatalogPageArgument& argument) { wentTo.push_back(argument); });
        locator.registerSingleton<CatalogNavigation>(navigation);
        OrderPageParams params{.orderId = saleId, .companyId = QStringLiteral("C1")};
        params.close = [this](const QString& result) { closed << result; };
        addCatalogLinks(locator, granted, params);
        // Comes after addCatalogLinks so that the test's opener has the last word over what that
        // call put into params.
        if (opened) params.openProduct = std::move(opened);
        page = new OrderPage(bloc, std::move(params));
        layout::Column{page}.attachTo(window.get());
        window->resize(smallWindow);
        window->show();
        // The conflicts are fetched asynchronously, so the card is not there straight after
        // show().
        EXPECT_TRUE(waitUntil([&] { return !window->findChildren<QWidget*>(QStringLiteral("errorCard")).isEmpty(); }));
    }
    // Takes the page down from the outside in: open sheets, then the widgets, then the bloc, then
    // the gateway. The bloc's seams call the gateway through this, so the gateway is disposed only
    // after the bloc reference is dropped. The callbacks' lists are members and outlive the whole
    // body.
    ~ConflictPage() {
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        // The result is not checked: a sheet that stays visible only costs the waiting time, and
        // the teardown goes on.
        waitUntil([&] {
            for (auto* sheet : window->findChildren<ModalSheet*>())
                if (sheet->isVisible()) return false;
            return true;
        });
        window.reset();
        bloc.reset();
        gateway->dispose();
    }
    // Labels in the order findChildren returns the buttons; the tests compare the whole list, so a
    // missing, extra or reordered button shows.
    [[nodiscard]] QStringList buttons() const {
        QStringList out;
        for (auto* b : window->findChildren<WidgetButton*>(QStringLiteral("errorCardButton"))) out << b->property("label").toString();
        return out;
    }
    // Gives nullptr when no button has exactly this label, which press() then reports as a
    // failure.
    [[nodiscard]] WidgetButton* button(const QString& text) const {
        for (auto* b : window->findChildren<WidgetButton*>(QStringLiteral("errorCardButton")))
            if (b->property("label").toString() == text) return b;
        return nullptr;
    }
    [[nodiscard]] QList<WidgetButton*> links() const { return window->findChildren<WidgetButton*>(QStringLiteral("errorCardProductLink")); }
    [[nodiscard]] bool flashed(const QString& text) const {
        for (auto* bar : window->findChildren<AppFlashBar*>())
            if (bar->message() == text) return true;
        return false;
    }
};

// Matches the whole text, and only on labels that are visible, so text waiting in a hidden widget
// does not count.
bool showsLabel(const QWidget* root, const QString& text) {
    for (const auto* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text) return true;
    return false;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
struct OrderConflictLinks : ProductConflictFixture {};

// With the catalogue allowed, the refused product's name opens its details sheet from the local
// catalogue over the order view; closing it leaves the view as it was.
TEST_F(OrderConflictLinks, theRefusedProductsNameOpensItsDetails) {
    Localization::initialize(QStringLiteral("en"));
    ConflictPage v(f, local, {QStringLiteral("catalog-operations")});
    ASSERT_EQ(v.links().size(), 1);
    EXPECT_EQ(v.links().front()->property("productId").toString(), QStringLiteral("p-1"));
    EXPECT_EQ(v.links().front()->cursor().shape(), Qt::PointingHandCursor);
    press(v.links().front());
    ProductDetailsSheet* details = nullptr;
    // The predicate also stores what it found, so details is valid once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (details = v.window->findChild<ProductDetailsSheet*>()) != nullptr; }));
    EXPECT_TRUE(showsLabel(details, QStringLiteral("A"))) << "the product's own details";
    // Becomes null if closing deletes the sheet. The wait below can therefore accept both a
    // deleted and a merely hidden sheet without touching a dangling pointer.
    QPointer<ProductDetailsSheet> shown(details);
    for (auto* sheet : v.window->findChildren<ModalSheet*>()) sheet->close();
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    for (int i = 0; i < 5; ++i) QTest::qWait(0);  // the flow's end reaches the page
    EXPECT_TRUE(v.closed.isEmpty()) << "the order view stays";
    EXPECT_TRUE(v.window->findChildren<AppFlashBar*>().isEmpty());
}

// A product the card names that is not stored here is told, and nothing opens.
TEST_F(OrderConflictLinks, aProductNotStoredHereIsToldAndNothingOpens) {
    Localization::initialize(QStringLiteral("en"));
    ProductConflictOffer gone;
    gone.productId = QStringLiteral("p-gone");
    gone.name = QStringLiteral("Lost tea");
    // No opener is passed, so the one composed by addCatalogLinks has to deal with the id that is
    // not stored.
    ConflictPage v(f, local, {QStringLiteral("catalog-operations")}, std::vector<ProductConflictOffer>{gone});
    ASSERT_EQ(v.links().size(), 1);
    press(v.links().front());
    ASSERT_TRUE(waitUntil([&] { return v.flashed(l10n("PRODUCT_NOT_FOUND_IN_CATALOG")); }));
    EXPECT_EQ(v.window->findChild<ProductDetailsSheet*>(), nullptr);
    EXPECT_TRUE(v.closed.isEmpty());
}

// What became of the opened product is told: a corrected card, and a deleted one, which closes the
// order view it held back; a sheet closed as it was says nothing.
TEST_F(OrderConflictLinks, whatBecameOfTheOpenedProductIsTold) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        OpenedProduct opened;
        const char* notice;  // none: no notice
        QStringList closed;
    };
    const Case cases[] = {{OpenedProduct::saved, "PRODUCT_EDIT_SAVED", {}},
                          {OpenedProduct::deleted, "PRODUCT_DELETED", {QStringLiteral("deleted")}},
                          {OpenedProduct::closed, nullptr, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice ? c.notice : "closed");
        // Declared before the page, whose opener refers to it, so it is destroyed after the page.
        QStringList asked;
        ConflictPage v(f, local, {QStringLiteral("catalog-operations")}, std::nullopt,
                       [&asked, opened = c.opened](QWidget*, QString productId) -> QCoro::Task<OpenedProduct> {
                           asked << productId;
                           co_return opened;
                       });
        ASSERT_EQ(v.links().size(), 1);
        press(v.links().front());
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
        EXPECT_EQ(asked, QStringList{QStringLiteral("p-1")});
        if (c.notice) {
            EXPECT_TRUE(waitUntil([&] { return v.flashed(l10n(c.notice)); })) << c.notice;
        }
        // An empty list or a missing notice cannot be waited for, so the loop gets five turns in
        // which an unwanted close or flash bar could still appear.
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        EXPECT_EQ(v.closed, c.closed);
        if (!c.notice) {
            EXPECT_TRUE(v.window->findChildren<AppFlashBar*>().isEmpty());
        }
    }
}

// The card's first button leaves the order view for the catalogue of the products whose delivery
// failed.
TEST_F(OrderConflictLinks, goingToTheProductsClosesTheViewAndOpensTheCatalogueOfRefusedProducts) {
    Localization::initialize(QStringLiteral("en"));
    ConflictPage v(f, local, {QStringLiteral("catalog-operations")});
    ASSERT_EQ(v.buttons(), (QStringList{l10n("ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS"), l10n("ORDER_PRODUCT_CONFLICT_RETRY")}));
    press(v.button(l10n("ORDER_PRODUCT_CONFLICT_GO_TO_PRODUCTS")));
    // One entry with an empty string: the view was closed once, without a result. A view never
    // closed would leave the list empty.
    EXPECT_EQ(v.closed, QStringList{QString()});
    ASSERT_EQ(v.wentTo.size(), 1u);
    EXPECT_EQ(v.wentTo.front().syncStatuses(), std::vector<CatalogSyncStatus>{CatalogSyncStatus::syncError});
}

// Without "catalog-operations" the names are plain text and the card only sends the sale again.
TEST_F(OrderConflictLinks, withoutTheCatalogueTheNamesArePlainAndOnlyTheRetryIsOffered) {
    Localization::initialize(QStringLiteral("en"));
    // An empty set of permissions, while the conflict itself is the same as in the tests with
    // links.
    ConflictPage v(f, local, {});
    EXPECT_TRUE(v.links().isEmpty());
    EXPECT_TRUE(showsLabel(v.window.get(), QStringLiteral("A")));
    EXPECT_EQ(v.buttons(), QStringList{l10n("ORDER_PRODUCT_CONFLICT_RETRY")});
    EXPECT_TRUE(v.wentTo.empty());
}

TEST_F(OrderConflictLinks, theCardWithItsLinksReadsInRussianAndEnglishAtBothSizes) {
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        // A new page for each language and size. The constructor shows it at smallWindow, so it is
        // resized afterwards, and the loop runs a few turns for the layout to follow before the
        // texts are checked and the picture is saved.
        ConflictPage v(f, local, {QStringLiteral("catalog-operations")});
        v.window->resize(size);
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        expectReadableAt(*v.window, size);
        saveScreen(*v.window, QStringLiteral("order_product_conflict_links_") + tail);
    });
}

}  // namespace
}  // namespace marvo::test::conflict_links_test
