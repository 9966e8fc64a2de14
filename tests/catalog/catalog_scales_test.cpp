// The catalogue's label-scale hooks on a real database file: which weighed products a scale gets,
// whether the company has the integration, and the controller's checks in virtual time.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "catalog_ui.h"
#include "features/scales/presentation/scales_fields.h"
#include "features/scales/presentation/scales_upload_progress_dialog.h"
#include "features/scales/presentation/scales_upload_sheet.h"
#include "scales/udp_scale.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/catalog/presentation/catalog_controllers.h"
#include "features/catalog/presentation/scales_changed_banner.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "support/virtual_time.h"

namespace marvo::test::catalog_scales_test {
namespace {

using namespace std::chrono_literals;

// One weighed product as a flat row. Empty plu and code stay empty in the table row and come out
// as 0 in the list for the scale, as with Nuts. The order of prices matters, because the first
// entry is the fallback when the till's shop has no price row.
struct Weighed {
    const char* id;
    const char* name;
    const char* createdAt;
    std::optional<qint64> plu;
    std::optional<qint64> code;
    std::optional<double> ownPrice;
    std::vector<StockRow> stocks;
    std::vector<PriceRow> prices;
};

// catalogProduct() takes no PLU, scale code or own price, so the product row is copied out of its
// snapshot, given those three and wrapped again with the same stocks and prices.
ProductSnapshot weighed(const Weighed& w) {
    const ProductSnapshot base = catalogProduct(QString::fromLatin1(w.id), QString::fromUtf8(w.name),
                                                QString::fromLatin1(w.createdAt), w.stocks, w.prices,
                                                product_types::product, true);
    ProductTableData p = base.product();
    p.scalePlu = w.plu;
    p.scaleCode = w.code;
    p.retailPrice = w.ownPrice;
    return ProductSnapshot(p, {}, base.shopStocks(), base.shopPrices());
}

// Besides the small catalogue's one weighed product ("Egg", s1 at 30): four more stocked in s1, and
// one stocked only in s2.
const std::vector<Weighed> weighedGoods{
    {"w1", "Honey", "2024-02-05", 1, 11, 5, {{"s1", 3, 3, 0, 0}}, {{"s2", 70, 40}, {"s1", 52, 30}}},
    {"w2", "Cheese", "2024-02-04", 2, 22, std::nullopt, {{"s1", 1, 1, 0, 0}}, {{"s2", 90, 50}}},
    {"w3", "Nuts", "2024-02-03", std::nullopt, std::nullopt, 15, {{"s1", 4, 4, 0, 0}}, {}},
    {"w4", "Dates", "2024-02-02", 4, 44, 9, {{"s1", 2, 2, 0, 0}}, {{"s1", std::nullopt, 20}}},
    {"w5", "Figs", "2024-02-01", 5, 55, 8, {{"s2", 6, 6, 0, 0}}, {{"s2", 33, 10}}},
};

// Everything a controller test needs over one database. The controllers exist only after open(),
// so a test can first decide what the last upload left behind. The listeners capture this, so the
// object has to stay where it was built.
struct ScalesCatalog {
    CatalogFixture data;
    VirtualTime time{false};
    InMemorySecureStore store;
    ScalesLocalSource local{store};
    std::shared_ptr<ShtrihScalesRepositoryImpl> scales = std::make_shared<ShtrihScalesRepositoryImpl>(local);
    // The aliasing constructor with an empty owner gives a shared_ptr that points at data.repo but
    // will not delete it. The repository belongs to data, which is declared first and therefore
    // destroyed last.
    std::shared_ptr<CatalogRepositoryImpl> repo{std::shared_ptr<CatalogRepositoryImpl>(), &data.repo};
    CatalogControllers controllers;
    std::shared_ptr<CatalogBloc> bloc;          // the grid
    std::shared_ptr<CatalogScalesBloc> hooks;  // the label-scale hooks beside it
    std::vector<CatalogScalesEffect> effects;
    Subscription listening;
    Stream<QSet<QString>> tableChanges = data.t.db->tableChanges();
    int notices = 0;
    // Starts counting while the members are being built, so the constructor's own writes may be
    // counted too. Tests therefore compare notices with an earlier reading and do not expect a
    // fixed number.
    Subscription counting = tableChanges.listen([this](const QSet<QString>&) { ++notices; });

    // Stores the five goods with s1 as the till's shop. An integration of 1 counts as installed
    // and 0 as switched off.
    explicit ScalesCatalog(qint64 integration = 1) {
        data.currentShop = QStringLiteral("s1");
        std::vector<ProductSnapshot> goods;
        for (const auto& w : weighedGoods) goods.push_back(weighed(w));
        putProducts(*data.t.db, goods);
        storeScalesIntegration(*data.t.db, integration);
    }
    ~ScalesCatalog() {
        // Tests that only ask the repository never call open(), and then there is nothing to
        // close.
        if (bloc) controllers.close();
    }
    // Call uploaded() before this when the first check should find matching data. Effects are
    // collected only from the moment the listener below is attached.
    void open(bool allowNegativeBalance = false) {
        controllers = makeCatalogControllers(repo, CatalogOpening{{}, CatalogTableScope{"c1", "s1"}, allowNegativeBalance, scales}, time);
        bloc = controllers.grid;
        hooks = controllers.scales;
        listening = hooks->listenEffects([this](const CatalogScalesEffect& e) { effects.push_back(e); });
    }
    // What an upload of the current list leaves behind.
    void uploaded() {
        // Hash and count come from the same list, so they agree with each other and with the
        // catalogue at this moment. With the fixture's goods the count is 5: Honey, Cheese, Nuts,
        // Dates and Egg.
        const auto products = runSync(repo->getScalableProducts());
        runSync(scales->saveSnapshot(ShtrihScalesSnapshot::hashOf(products)));
        runSync(scales->saveCount(int(products.size())));
    }
    // Waits until no data check is running and the last one found the data as uploaded: a check
    // that finds them unchanged clears a dismissal, and a new check replaces one still running.
    void unchangedSettled() {
        // The dismissal must be seen before the check is sent. Otherwise the last condition, a
        // banner not dismissed, would already hold and the wait would end before the check had
        // run. An ASSERT here leaves only this helper, so a caller has to wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        hooks->add(DismissScalesBanner{});
        ASSERT_TRUE(answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalesBannerDismissed; }));
        hooks->add(CheckScalesDataChanged{});
        ASSERT_TRUE(answered([](const CatalogState&, const CatalogScalesState& h) { return !h.scalesBannerDismissed; }));
    }
    // A write whose change notice has reached the controller's side when it returns.
    void write(const QString& table, const QString& script) {
        // Read before the write, since the notice may arrive while change() is still running. The
        // wait asks for more than before, not for exactly one more, so several notices for one
        // write do no harm.
        const int before = notices;
        change(*data.t.db, table, script);
        ASSERT_TRUE(waitUntil([&] { return notices > before; }));
    }
    // Lets the database answer what the controllers asked, without moving the virtual clock.
    bool answered(const std::function<bool(const CatalogState&, const CatalogScalesState&)>& done) {
        // Both states are read again on each try. Because the virtual clock stands still here, a
        // delay counted in virtual time cannot run out during this wait; use pass() for that.
        return waitUntil([&] { return done(bloc->state(), hooks->state()); });
    }
    // Runs the controller's checks still waiting, then lets the virtual clock pass `by`.
    void pass(std::chrono::milliseconds by) {
        // Queued events must run before the clock moves: a delay that starts only after the
        // advance would miss the time passed. The second call gives a turn to work that the first
        // one queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        time.advance(by);
        // Delivers what the advance has set off, so a test can look at the state straight after
        // pass().
        QCoreApplication::processEvents();
    }
    [[nodiscard]] int added() const {
        // Effects are a variant, and other kinds in the list are skipped. The list is not emptied
        // between steps, so the result is a running total for the test.
        return int(std::count_if(effects.begin(), effects.end(),
                                 [](const CatalogScalesEffect& e) { return std::holds_alternative<ScalesProductsAdded>(e); }));
    }
};

TEST(CatalogScales, aScaleGetsTheWeighedGoodsOfTheTillsShopWithTheTillsShopsPrice) {
    ScalesCatalog c;
    const auto listed = runSync(c.repo->getScalableProducts());
    // The vectors are compared whole, so order counts too: the goods dated in the table run from
    // the newest to the oldest, with Egg last. Dates shows that a price row of the till's shop
    // wins even when its retail price is empty: the result is 0, not the product's own 9.
    const std::vector<ScalableProductEntity> expected{
        {1, 11, QStringLiteral("Honey"), 52},   // the till's shop's price, though listed second
        {2, 22, QStringLiteral("Cheese"), 90},  // no price in the till's shop: the first shop price
        {0, 0, QStringLiteral("Nuts"), 15},     // no shop prices at all: the product's own
        {4, 44, QStringLiteral("Dates"), 0},    // the till's shop's price has no retail price
        {0, 0, QStringLiteral("Egg"), 30},
    };
    EXPECT_EQ(listed, expected) << "Figs is stocked only in another shop";

    // The same repository now answers for no shop, so the current shop is looked up on each call
    // and not kept from the first one.
    c.data.currentShop.reset();
    const auto anyShop = runSync(c.repo->getScalableProducts());
    // The sixth is Figs, stocked only in s2. This is an ASSERT because the lines below index into
    // the list.
    ASSERT_EQ(anyShop.size(), 6U) << "without a till's shop every shop's weighed goods count";
    // Honey lists s2 at 70 before s1 at 52. With no till's shop to prefer, the first entry
    // decides.
    EXPECT_EQ(anyShop[0].retailPrice, 70) << "the first shop price";
    EXPECT_EQ(anyShop[4].name, QStringLiteral("Figs"));
}

TEST(CatalogScales, onlyAnActiveIntegrationRowCountsAsInstalled) {
    ScalesCatalog c;
    const struct {
        std::optional<qint64> status;
        bool installed;
    } cases[] = {{1, true}, {0, false}, {2, false}, {std::nullopt, false}};
    for (const auto& k : cases) {
        // The -1 only labels the case without a status in a failure message; the row itself keeps
        // the empty value.
        SCOPED_TRACE(k.status.value_or(-1));
        ApplicationTableData row;
        row.id = scalesApplicationId;
        row.appCompanyStatus = k.status;
        // Replaces the whole table, so each case is judged on its single row and nothing is left
        // from the case before.
        ASSERT_TRUE(runSync(c.data.t.db->dao<ApplicationDao>().replaceAll({row})));
        EXPECT_EQ(runSync(c.repo->isScalesInstalled()), k.installed);
    }
    runSync(c.data.t.db->dao<ApplicationDao>().clear());
    EXPECT_FALSE(runSync(c.repo->isScalesInstalled())) << "no row at all";
}

TEST(CatalogScales, nothingUploadedYetShowsTheButtonAndTheTabButNoChange) {
    // Allowing a negative balance adds a tab before the scales tab, which moves its index from 5
    // to 6. Code that means the scales tab should therefore ask scalesTab() and not rely on a
    // fixed number.
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative);
        ScalesCatalog c;
        c.open(negative);
        ASSERT_TRUE(c.answered([](const CatalogState& s, const CatalogScalesState& h) { return s.isScalesIntegrationInstalled && h.scalableCount == 5; }));
        const CatalogState& s = c.bloc->state();
        EXPECT_TRUE(c.hooks->state().scalesUploadShown());
        EXPECT_FALSE(c.hooks->state().scalesChangeMarked());
        const auto tabs = catalogTabs(s.allowNegativeBalance, true);
        // The tab list and scalesTab() must agree: the scales tab is the last one, so its index
        // plus one is the size, for example 6 + 1 = 7 with negative balances allowed.
        ASSERT_EQ(int(tabs.size()), s.scalesTab() + 1);
        EXPECT_EQ(s.scalesTab(), negative ? 6 : 5);
        EXPECT_TRUE(tabs.back().scalable);
        c.bloc->add(ChangeCatalogTab{s.scalesTab()});
        ASSERT_TRUE(c.answered([](const CatalogState& st, const CatalogScalesState&) { return st.filter.isScalable; }));
        // answered() does not move the clock, so the 300 ms for the grid's reload after the change
        // of tab have to be passed by hand.
        c.pass(300ms);
        ASSERT_TRUE(c.answered([](const CatalogState& st, const CatalogScalesState&) { return st.productsStatus == RequestStatus::success; }));
        EXPECT_EQ(c.bloc->state().products.size(), 5U);
        // With no stored snapshot there is nothing to differ from, and with no stored count
        // nothing to exceed. Five listed goods alone raise neither the banner nor the effect.
        EXPECT_FALSE(c.hooks->state().scalesBannerShown());
        EXPECT_EQ(c.added(), 0);
    }
}

TEST(CatalogScales, aRenamedWeighedProductRaisesTheBannerOnceTheBurstIsOverAndAnUploadClearsIt) {
    ScalesCatalog c;
    // Comes before open(), so that the first check meets a matching hash and count.
    c.uploaded();
    c.open();
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalableCount == 5; }));
    // The tab's own check finds the data unchanged, which clears a dismissal: that tells when it is done.
    c.hooks->add(DismissScalesBanner{});
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalesBannerDismissed; }));
    c.bloc->add(ChangeCatalogTab{5});
    ASSERT_TRUE(c.answered([](const CatalogState& s, const CatalogScalesState& h) { return s.onScalesTab() && !h.scalesBannerDismissed; }));
    EXPECT_FALSE(c.hooks->state().scalesDataChanged) << "the scale holds what the catalogue lists";

    c.write(QStringLiteral("products"), QStringLiteral("update products set name = 'Honey, wild' where id = 'w1'"));
    c.pass(500ms);
    c.write(QStringLiteral("products"), QStringLiteral("update products set scale_code = 12 where id = 'w1'"));
    // The second write starts the wait again. By now 500 + 799 = 1299 ms have passed since the
    // rename but only 799 since the new code, so the check must still be waiting.
    c.pass(799ms);
    EXPECT_FALSE(c.hooks->state().scalesDataChanged) << "800 ms after the last change, not the first";
    // The last millisecond completes 800 ms after the second write, and the one check covers both
    // changes.
    c.pass(1ms);
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalesDataChanged; }));
    EXPECT_TRUE(c.hooks->state().scalesBannerShown());
    EXPECT_TRUE(c.hooks->state().scalesChangeMarked());

    c.hooks->add(DismissScalesBanner{});
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return !h.scalesBannerShown(); }));
    EXPECT_TRUE(c.hooks->state().scalesChangeMarked()) << "the tab keeps its badge";
    // Leaving and coming back must not undo the dismissal. Only a check that finds the data
    // unchanged clears it, and here the renamed Honey still differs.
    c.bloc->add(ChangeCatalogTab{0});
    c.bloc->add(ChangeCatalogTab{5});
    ASSERT_TRUE(c.answered([](const CatalogState& s, const CatalogScalesState&) { return s.onScalesTab(); }));
    c.pass(300ms);
    ASSERT_TRUE(c.answered([](const CatalogState& s, const CatalogScalesState&) { return s.productsStatus == RequestStatus::success; }));
    EXPECT_FALSE(c.hooks->state().scalesBannerShown()) << "back on the tab, the data still differ";

    // Records the hash of the goods as they are now, with the new name and code, so the check sent
    // next finds no difference and clears both the change and the dismissal.
    c.uploaded();
    c.hooks->add(CheckScalesDataChanged{});
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return !h.scalesDataChanged; }));
    EXPECT_FALSE(c.hooks->state().scalesBannerDismissed) << "a later difference shows the banner afresh";
}

TEST(CatalogScales, aPriceWrittenAloneChecksTheWeighedGoodsToo) {
    ScalesCatalog c;
    c.uploaded();
    c.open();
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalableCount == 5; }));
    // Lets the checks begun by open() finish first. One still running could otherwise read the new
    // price, and the test would pass without the price write having caused a check.
    ASSERT_NO_FATAL_FAILURE(c.unchangedSettled());
    ASSERT_FALSE(c.hooks->state().scalesDataChanged);
    // Touches only the price table, leaving the products table alone. It has to be the s1 row:
    // that is Honey's price for this till, going from 52 to 60, while the s2 price does not reach
    // the scale's list.
    c.write(QStringLiteral("product_shop_prices"),
            QStringLiteral("update product_shop_prices set retail_price = 60 where product_id = 'w1' and shop_id = 's1'"));
    c.pass(800ms);
    EXPECT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalesDataChanged; }))
        << "the scale's label price of Honey is stale";
}

TEST(CatalogScales, anIntegrationSwitchedOffLeavesItsTabForTheFirstPageOfAll) {
    ScalesCatalog c;
    c.open();
    ASSERT_TRUE(c.answered([](const CatalogState& s, const CatalogScalesState&) { return s.isScalesIntegrationInstalled; }));
    c.bloc->add(ChangeCatalogTab{5});
    // Page 2 is set so that the return to page 1 below can be seen.
    c.bloc->add(ChangeCatalogPage{2});
    ASSERT_TRUE(c.answered([](const CatalogState& s, const CatalogScalesState&) { return s.onScalesTab() && s.filter.page == 2; }));
    storeScalesIntegration(*c.data.t.db, 0);
    // The integrations are watched through a read of their own: time moves on until it has come.
    ASSERT_TRUE(waitUntil([&] {
        // Time moves on every try, because a wait may begin only after the read has come in, and a
        // single advance made earlier would not cover it.
        c.time.advance(800ms);
        return !c.bloc->state().isScalesIntegrationInstalled;
    }));
    const CatalogState& s = c.bloc->state();
    EXPECT_EQ(s.currentTab, 0);
    EXPECT_EQ(s.filter.page, 1);
    EXPECT_FALSE(s.filter.isScalable);
    // The five weighed goods are still in the database; the count drops to 0 because the
    // integration is off.
    EXPECT_EQ(c.hooks->state().scalableCount, 0);
    EXPECT_FALSE(c.hooks->state().scalesUploadShown());
    EXPECT_EQ(catalogTabs(false, s.isScalesIntegrationInstalled).size(), 5U);
    c.bloc->add(ChangeCatalogTab{5});
    // Passing no time still runs the queued events. Without that, the next line would look at the
    // tab before the request had been handled and would prove nothing.
    c.pass(0ms);
    EXPECT_EQ(c.bloc->state().currentTab, 0) << "the tab is gone";
}

TEST(CatalogScales, moreWeighedGoodsThanLastUploadedAreToldOncePerNewCount) {
    ScalesCatalog c;
    c.uploaded();
    // Lowers only the count and leaves the hash matching. The 5 listed goods now exceed the stored
    // 3 while the data count as unchanged, which keeps this effect apart from the banner.
    runSync(c.scales->saveCount(3));
    c.open();
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalableCount == 5; }));
    ASSERT_TRUE(waitUntil([&] { return c.added() == 1; }));
    // A check that finds the data unchanged clears a dismissal: that tells when it is done.
    c.hooks->add(DismissScalesBanner{});
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalesBannerDismissed; }));
    c.hooks->add(CheckScalesDataChanged{});
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return !h.scalesBannerDismissed; }));
    EXPECT_EQ(c.added(), 1) << "still five: not again";
    // putProducts() does not go through write(), so the wait for its notice is done by hand in the
    // same way.
    const int before = c.notices;
    // Plums is stocked in s1 and so raises the count from 5 to 6, a new number that may be told
    // again.
    putProducts(*c.data.t.db, {weighed({"w6", "Plums", "2024-03-01", 6, 66, 4, {{"s1", 1, 1, 0, 0}}, {{"s1", 41, 20}}})});
    ASSERT_TRUE(waitUntil([&] { return c.notices > before; }));
    c.pass(800ms);
    ASSERT_TRUE(c.answered([](const CatalogState&, const CatalogScalesState& h) { return h.scalableCount == 6; }));
    EXPECT_TRUE(waitUntil([&] { return c.added() == 2; }));
}

// The page over a label scale on loopback that the last upload no longer matches.
struct ScalesPage {
    UdpScale scale;
    InMemorySecureStore store;
    ScalesLocalSource local{store};
    std::shared_ptr<ShtrihScalesRepositoryImpl> scales = std::make_shared<ShtrihScalesRepositoryImpl>(local);
    // Declared last, so the page is destroyed before the scale, the store and the repository it
    // works with.
    std::unique_ptr<CatalogUi> ui;

    ScalesPage() {
        // Address, port and last upload are stored before the page is built, so that it finds them
        // from the start. The port is the one the test scale reports.
        runSync(local.saveHost(QStringLiteral("127.0.0.1")));
        runSync(local.savePort(QString::number(scale.port())));
        runSync(local.saveSnapshot(QStringLiteral("-42")));
        // Two matches the weighed goods on this page, Honey and Egg, so the page differs from the
        // last upload in its snapshot and not in its count.
        runSync(local.saveCount(2));
        ui = std::make_unique<CatalogUi>(everyCatalogPermission, scales);
        putProducts(*ui->data.t.db, {weighed(weighedGoods[0])});
    }
    [[nodiscard]] QWidget* banner() const { return ui->find<QWidget>(QStringLiteral("catalogScalesBanner")); }
    [[nodiscard]] bool badged(int tab) const {
        // The size is tested first, so a tab that has not appeared yet counts as not badged and
        // the function can be polled while the page is still loading.
        return ui->tabs().size() > tab && ui->tabs()[tab]->findChild<QLabel*>(QStringLiteral("TabWarning"));
    }
};

TEST(CatalogScalesPage, theBannerOnTheScalesTabUploadsToTheScaleAndGoesOnceItIsDone) {
    Localization::initialize(QStringLiteral("en"));
    ScalesPage p;
    CatalogUi& ui = *p.ui;
    ASSERT_TRUE(ui.shows({"Honey", "Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    auto* upload = ui.find<QWidget>(QStringLiteral("catalogScalesUpload"));
    ASSERT_TRUE(waitUntil([&] { return upload->isVisible() && p.badged(5); }));
    EXPECT_EQ(ui.tabs().size(), 6);
    EXPECT_FALSE(p.banner()->isVisible()) << "the banner belongs to the scales tab";
    CatalogUi::click(ui.tabs()[5]);
    ASSERT_TRUE(ui.shows({"Honey", "Egg"}));
    ASSERT_TRUE(waitUntil([&] { return p.banner()->isVisible(); }));

    CatalogUi::click(ui.find<QWidget>(QStringLiteral("catalogScalesBannerCard")));
    ScalesUploadSheet* sheet = nullptr;
    // Finding the sheet is not enough: the stored address must have been filled in, seen by the
    // last part of 127.0.0.1. Pressing start earlier could send from an empty form.
    ASSERT_TRUE(waitUntil([&] {
        sheet = ui.window.findChild<ScalesUploadSheet*>();
        return sheet && sheet->ipField()->octet(3)->text() == QStringLiteral("1");
    }));
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ScalesUploadProgressDialog* dialog = nullptr;
    // Allows a longer wait than elsewhere, as the upload really talks to the scale over UDP.
    ASSERT_TRUE(waitUntil([&] {
        dialog = ui.window.findChild<ScalesUploadProgressDialog*>();
        return dialog && dialog->currentView() == QStringLiteral("scalesSuccessView");
    }, 10000));
    ASSERT_EQ(p.scale.packets.size(), 2U) << "the scale is cleared, then Honey (Egg has no PLU)";
    // The stored count is that of the listed goods, Egg included, not of the goods sent. Counting
    // only Honey would make Egg look like a new product at the next check.
    EXPECT_EQ(p.store.entries().value("scales_count"), QStringLiteral("2"));
    EXPECT_TRUE(waitUntil([&] { return !p.banner()->isVisible() && !p.badged(5); })) << "the scale holds the list now";
    EXPECT_TRUE(upload->isVisible());
    // Taken before the click, as closing may delete the window. QPointer then turns null, so the
    // wait below accepts a window that is deleted or merely hidden.
    QPointer<QWidget> dialogWindow = dialog->window();
    QTest::mouseClick(dialog->findChild<CustomButton*>(QStringLiteral("scalesContinue")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !dialogWindow || !dialogWindow->isVisible(); }));
}

TEST(CatalogScalesPage, theClosedBannerStaysClosedAndTheTabKeepsItsBadge) {
    Localization::initialize(QStringLiteral("en"));
    ScalesPage p;
    CatalogUi& ui = *p.ui;
    ASSERT_TRUE(waitUntil([&] { return p.badged(5); }));
    CatalogUi::click(ui.tabs()[5]);
    ASSERT_TRUE(waitUntil([&] { return p.banner()->isVisible(); }));
    // The close button belongs to a banner whose card opens the upload sheet when clicked. The
    // click must stop at the button, which is why the test then looks for a sheet.
    CatalogUi::click(ui.find<QWidget>(QStringLiteral("catalogScalesBannerClose")));
    ASSERT_TRUE(waitUntil([&] { return !p.banner()->isVisible(); }));
    EXPECT_TRUE(ui.window.findChildren<ScalesUploadSheet*>().isEmpty()) << "closing is not opening";
    EXPECT_TRUE(p.badged(5));
}

TEST(CatalogScalesPage, rendersReadableInRussianAndEnglish) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        // Set before the page is built, so that its texts are created in this language.
        Localization::initialize(QString::fromLatin1(locale));
        ScalesPage p;
        CatalogUi& ui = *p.ui;
        ASSERT_TRUE(waitUntil([&] { return p.badged(5); }));
        CatalogUi::click(ui.tabs()[5]);
        ASSERT_TRUE(ui.shows({"Honey", "Egg"}));
        ASSERT_TRUE(waitUntil([&] { return p.banner()->isVisible(); }));
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(ui.window, size);
            EXPECT_TRUE(problems.isEmpty()) << "banner at " << size.width();
            // A layout whose minimum exceeds the window would force it to grow, so an unchanged
            // size shows that everything fits.
            EXPECT_EQ(ui.window.size(), size) << "the page needs more room than the window";
            saveScreen(ui.window, QStringLiteral("catalog_scales_banner") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            // The grid scrolled to its end: the PLU column closes it.
            QScrollBar* across = ui.page->table()->horizontalScrollBar();
            across->setValue(across->maximum());
            // Lets the grid handle the scrolling before the picture is taken.
            QCoreApplication::processEvents();
            saveScreen(ui.window, QStringLiteral("catalog_scales_plu") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
            // Back to the start, so the banner picture at the next size does not show a scrolled
            // grid.
            across->setValue(0);
        }
        // Takes the weighed mark from every product, which leaves the scales tab with nothing to
        // list and brings up its empty view.
        change(*ui.data.t.db, QStringLiteral("products"), QStringLiteral("update products set is_scalable = 0"));
        ASSERT_TRUE(waitUntil([&] { return ui.find<QWidget>(QStringLiteral("catalogScalesEmpty"))->isVisible(); }));
        for (const QSize size : {smallWindow, largeWindow}) {
            const QStringList problems = expectReadableAt(ui.window, size);
            EXPECT_TRUE(problems.isEmpty()) << "no weighed goods at " << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_scales_empty") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

TEST(ScalesBannerTitle, theHeadsLastWordOpensTheSecondLineBeforeTheHighlightedWords) {
    // The expected parts are the first line, the word that opens the second line, the highlighted
    // words and the rest. Only the first {em} is replaced; a second one stays as plain text in the
    // rest. A single word before the marker stays on the first line, so "Changed   {em}" gives
    // "Changed" and an empty second part. Without a marker the whole title is the head and the
    // highlighted words still follow.
    const struct {
        const char* title;
        ScalesBannerTitle expected;
    } cases[] = {
        {"Goods changed since the upload. {em}", {"Goods changed since the", "upload.", "EM", ""}},
        {"Goods changed {em} now {em} twice", {"Goods", "changed", "EM", " now {em} twice"}},
        {"Changed   {em}", {"Changed", "", "EM", ""}},
        {"No marker at all", {"No marker at", "all", "EM", ""}},
        {"", {"", "", "EM", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(scalesBannerTitle(QString::fromUtf8(c.title), QStringLiteral("EM")), c.expected);
    }
}

}  // namespace
}  // namespace marvo::test::catalog_scales_test
