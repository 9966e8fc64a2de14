// The catalogue controller in virtual time over a scripted repository.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "core/async/completer.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/catalog/presentation/catalog_controllers.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "support/run_sync.h"
#include "support/small_disk.h"
#include "support/virtual_time.h"
#include "xlsx_rows.h"

namespace marvo {
namespace {

using namespace std::chrono_literals;

// Answers each read with the next scripted answer (or one that waits until the test lets it go),
// and remembers what was asked when.
class ScriptedCatalog final : public CatalogRepository {
public:
    // The clock is kept by reference, so it has to outlive the repository. BlocFixture declares
    // `time` before `repo` and the controllers for this reason.
    explicit ScriptedCatalog(test::VirtualTime& time, bool scalesOn = false) : scalesOn(scalesOn), _time(time) {}
    bool scalesOn;
    struct Asked {
        CatalogSearchFilter filter;
        qint64 atMs;
    };
    // A read is entered here before it can fail or wait, so the list counts reads begun, not reads
    // answered. `atMs` is virtual time since the clock started, which lets a test check the exact
    // moment a quiet time ran out.
    std::vector<Asked> asked;
    // Held reads in the order they were asked. Answering one does not take it out, so the second
    // held read is `pending[1]` even after the first was completed, and the size counts all reads
    // held so far.
    std::deque<Completer<CatalogPageResult>> pending;
    // Looked at on each call, so setting it affects later reads and leaves the ones already
    // waiting as they are. `fail` is tested first and wins when both are set.
    bool holdAnswers = false;
    bool fail = false;
    // The test plays the database: `true` stands for a change in what the catalogue shows, `false`
    // for a change in some other table.
    Stream<bool> changes;
    Stream<PermissionsBySlug> permissions;

    QCoro::Task<CatalogPageResult> getProducts(CatalogSearchFilter filter) override {
        asked.push_back({filter, _time.elapsedMs()});
        // The throw happens inside the coroutine, so the error reaches the caller through the task
        // it awaits, as an error from a real read would.
        if (fail) throw std::runtime_error("disk I/O error");
        CatalogPageResult answer = pageFor(filter);
        if (!holdAnswers) co_return answer;
        // The queue gets a copy of the completer while this coroutine waits on its own one.
        // Completing the copy in the queue wakes the read, so both must stand for the same future.
        Completer<CatalogPageResult> later;
        pending.push_back(later);
        // What the test completes with is returned as it is, and the answer worked out above is
        // dropped. A `completeError` from the test is thrown here instead.
        CatalogPageResult given = co_await later.future();
        co_return given;
    }
    // The figures asked for, and answers held back while `holdFigures`.
    std::vector<CatalogSearchFilter> figuresAsked;
    // Works like `pending`: entries stay after they are answered, so the index of a figures read
    // is the order in which it was asked.
    std::deque<Completer<CatalogStatistics>> pendingFigures;
    bool holdFigures = false;
    QCoro::Task<CatalogStatistics> getStatistics(CatalogSearchFilter filter) override {
        figuresAsked.push_back(filter);
        CatalogStatistics answer = figuresFor(filter);
        if (!holdFigures) co_return answer;
        Completer<CatalogStatistics> later;
        pendingFigures.push_back(later);
        CatalogStatistics given = co_await later.future();
        co_return given;
    }
    // Figures that tell the searches apart.
    static CatalogStatistics figuresFor(const CatalogSearchFilter& filter) {
        CatalogStatistics stats;
        // For example "milk" gives 100 + 4 = 104, and "bread" with one brand gives 100 + 5 + 10 =
        // 115. Query lengths of ten or more would run into the numbers of a brand. `count` is not
        // set here, so a count of 1 seen in the state can only come from the page.
        stats.totalCount = 100 + filter.query.size() + qint64(filter.brandIds.size()) * 10;
        stats.allQuantity = 7;
        return stats;
    }
    Stream<bool> watchProducts() override { return changes; }
    // The watches count how often the streams are asked for, so a test can tell one shared read
    // from one read per controller.
    int permissionWatches = 0;
    int userShopWatches = 0;
    Stream<PermissionsBySlug> watchPermissions() override {
        ++permissionWatches;
        return permissions;
    }
    Stream<std::vector<QString>> userShops;
    Stream<std::vector<QString>> watchUserShops() override {
        ++userShopWatches;
        return userShops;
    }
    QCoro::Task<std::optional<CatalogProductDetails>> getDetails(QString) override { co_return std::nullopt; }
    // Answers that nothing is stored, whatever was saved before: `saved` is a record for the test
    // and is not read back here. Each fixture therefore opens its columns without an earlier
    // choice.
    QCoro::Task<std::optional<CatalogTableSettingsEntity>> getTableSettings(QString, QString) override {
        co_return std::nullopt;
    }
    // The column choices saved, in order.
    std::vector<CatalogTableSettingsEntity> saved;
    QCoro::Task<> saveTableSettings(CatalogTableSettingsEntity settings, QString, QString) override {
        saved.push_back(std::move(settings));
        co_return;
    }
    // The filter choices (the company's shops among them), held back while `holdChoices`.
    CatalogFilterChoices choices;
    // While this is set the reader gets what the test completes with, and `choices` is not used.
    // Holding the choices keeps a settings load open in the middle, with the shops still unknown.
    bool holdChoices = false;
    std::deque<Completer<CatalogFilterChoices>> pendingChoices;
    QCoro::Task<CatalogFilterChoices> getFilterChoices() override {
        if (!holdChoices) co_return choices;
        Completer<CatalogFilterChoices> later;
        pendingChoices.push_back(later);
        CatalogFilterChoices given = co_await later.future();
        co_return given;
    }
    QCoro::Task<CatalogCurrency> getCurrency() override { co_return CatalogCurrency{}; }
    // The export's parts after the first wait for `partsGo` while `holdParts` (an export in the
    // middle of its rows); `partsAsked` counts them.
    bool holdParts = false;
    Completer<> partsGo;
    // Shared rather than a plain member because the reader handed out in `readForExport` keeps its
    // own hold on the counter and does not refer back to the repository.
    std::shared_ptr<int> partsAsked = std::make_shared<int>(0);
    QCoro::Task<CatalogExportReader> readForExport(CatalogSearchFilter filter, std::size_t part) override {
        // The base class does the reading and comes back to `getProducts` for the rows. That is
        // why `holdAnswers` and `asked` work for exports as well as for pages.
        auto reading = CatalogRepository::readForExport(std::move(filter), part);
        CatalogExportReader reader = co_await std::move(reading);
        // The capture copies the old `next` before the new one is assigned, so the wrapper calls
        // the reader's own function and not itself.
        if (holdParts) reader.next = [inner = reader.next, asked = partsAsked, go = partsGo] { return heldPart(inner, asked, go); };
        co_return reader;
    }
    // A static coroutine with parameters by value: they are copied into the coroutine's own frame
    // and stay alive across the wait, even if the lambda that started it is gone by then.
    static QCoro::Task<std::optional<std::vector<CatalogProductEntity>>> heldPart(
        std::function<QCoro::Task<std::optional<std::vector<CatalogProductEntity>>>()> inner, std::shared_ptr<int> asked,
        Completer<> go) {
        // The count rises before the wait. The first call makes it 1 and goes straight on; the
        // second makes it 2 and stops. A test that sees 2 knows that one part was handed over and
        // the export now stands between two parts.
        if (++*asked > 1) {
            auto waiting = go.future();
            co_await std::move(waiting);
        }
        auto reading = inner();
        std::optional<std::vector<CatalogProductEntity>> part = co_await std::move(reading);
        co_return part;
    }
    int scalableReads = 0;  // the label-scale checks begun
    QCoro::Task<std::vector<ScalableProductEntity>> getScalableProducts() override {
        // Counted when the check begins, so a test can compare the number before and after an
        // event without waiting for the upload that may follow.
        ++scalableReads;
        co_return scalable;
    }
    // Read at the time of the call. The fixture sets the flag through the constructor, before the
    // controllers are built, so they find the integration present at their opening.
    QCoro::Task<bool> isScalesInstalled() override { co_return scalesOn; }
    Stream<bool> watchScalesIntegration() override { return integrations; }
    std::vector<ScalableProductEntity> scalable;
    Stream<bool> integrations;

    static CatalogPageResult pageFor(const CatalogSearchFilter& filter) {
        CatalogPageResult page;
        CatalogProductEntity p;
        // The product's id repeats the query, so the id on screen tells which request the shown
        // page belongs to. An empty query gives "all".
        p.id = filter.query.isEmpty() ? QStringLiteral("all") : filter.query;
        page.products.push_back(p);
        page.count = 1;
        return page;
    }

private:
    test::VirtualTime& _time;
};

// The order of the members is part of the fixture: each is built from those above it, and
// destruction runs the other way. The subscriptions therefore end before the vectors they write
// to, and the controllers go before the repository pointer and the clock.
struct BlocFixture {
    // `scalesOn`: the company has the scales integration, whose uploads are kept in memory;
    // `negativeAllowed`: it sells below zero.
    explicit BlocFixture(bool scalesOn = false, bool negativeAllowed = false)
        : scalesOn(scalesOn), negativeAllowed(negativeAllowed) {}
    // Both flags stand first because the initialisers of `repo` and `controllers` further down
    // read them.
    bool scalesOn;
    bool negativeAllowed;
    test::VirtualTime time;
    InMemorySecureStore store;
    ScalesLocalSource local{store};
    std::shared_ptr<ScriptedCatalog> repo = std::make_shared<ScriptedCatalog>(time, scalesOn);
    // All three controllers come from one call, as on the screen, so they share what the factory
    // sets up between them. Without the scales integration the scales repository is a null
    // pointer; it is spelled out with its type because both branches of the choice must have the
    // same one.
    CatalogControllers controllers = makeCatalogControllers(
        repo,
        CatalogOpening{{}, {}, negativeAllowed,
                       scalesOn ? std::make_shared<ShtrihScalesRepositoryImpl>(local) : std::shared_ptr<ShtrihScalesRepositoryImpl>()},
        time);
    std::shared_ptr<CatalogBloc> bloc = controllers.grid;
    std::shared_ptr<CatalogColumnsBloc> columns = controllers.columns;
    std::shared_ptr<CatalogExportBloc> exports = controllers.exports;
    std::vector<CatalogEffect> effects;
    // The callback captures `this`, so the fixture must stay where it was built. Effects are kept
    // in order of arrival, which lets a test check both that one came and that no second one
    // followed.
    Subscription listening = bloc->listenEffects([this](const CatalogEffect& e) { effects.push_back(e); });
    std::vector<CatalogExportEffect> exported;
    Subscription listeningToExports = exports->listenEffects([this](const CatalogExportEffect& e) { exported.push_back(e); });

    // The export of what the grid shows, to `path`.
    void download(const QString& path) { exports->add(DownloadCatalogTable{path, catalogSheetOf(bloc->state(), columns->state())}); }

    // The signed-in user's permissions arrive, each slug active.
    void grant(std::initializer_list<const char*> slugs) {
        // The slug is also the key of the map, so a slug given twice leaves one entry. The call
        // may be made after the controllers are built, since they listen to the stream and not to
        // a value read once.
        PermissionsBySlug permissions;
        for (const char* slug : slugs) {
            const QString s = QString::fromLatin1(slug);
            permissions[s] = PermissionEntity{s, s, true, s};
        }
        repo->permissions.add(permissions);
    }
    // Everything but the query keeps its default, so the filter asks for the first page in the tab
    // and order a new filter starts with.
    CatalogSearchFilter withQuery(const QString& q) {
        CatalogSearchFilter f;
        f.query = q;
        return f;
    }
};

// The requests come at 0, 100 and 250 ms, and each starts the 300 ms of quiet anew.
TEST(CatalogBloc, aBurstOfRequestsReadsOnceForTheLastAfterItsQuietTime) {
    BlocFixture f;
    f.bloc->add(GetCatalogProducts{f.withQuery("m")});
    f.time.advance(100ms);
    f.bloc->add(GetCatalogProducts{f.withQuery("mi")});
    f.time.advance(150ms);
    f.bloc->add(GetCatalogProducts{f.withQuery("mil")});
    // This reaches 549 ms, one short of the last request's quiet time. The first request's own 300
    // ms ran out at 300 ms, so a timer that was not restarted would have read by now.
    f.time.advance(299ms);
    EXPECT_TRUE(f.repo->asked.empty());
    f.time.advance(1ms);
    ASSERT_EQ(f.repo->asked.size(), 1U);
    EXPECT_EQ(f.repo->asked[0].filter.query, QStringLiteral("mil"));
    // The last request at 250 ms plus 300 ms of quiet.
    EXPECT_EQ(f.repo->asked[0].atMs, 550);
    EXPECT_EQ(f.bloc->state().productsStatus, RequestStatus::success);
    EXPECT_EQ(f.bloc->state().products.at(0).id, QStringLiteral("mil"));
    // A long wait shows that the two requests replaced on the way were dropped and not merely put
    // off.
    f.time.advance(2s);
    EXPECT_EQ(f.repo->asked.size(), 1U);
}

TEST(CatalogBloc, aReadOvertakenByANewRequestIsNeverShown) {
    BlocFixture f;
    f.repo->holdAnswers = true;
    f.bloc->add(GetCatalogProducts{f.withQuery("first")});
    f.time.advance(300ms);
    ASSERT_EQ(f.repo->pending.size(), 1U);
    // The second request is still in its quiet time when the first answer arrives, so no newer
    // read has been asked yet. The new request alone must be enough to make the older answer
    // stale.
    f.bloc->add(GetCatalogProducts{f.withQuery("second")});
    f.repo->pending.front().complete(ScriptedCatalog::pageFor(f.withQuery("first")));
    EXPECT_TRUE(f.bloc->state().products.empty());
    // The stale answer must not end the loading state either, or the screen would look finished
    // with nothing to show.
    EXPECT_EQ(f.bloc->state().productsStatus, RequestStatus::inProgress);
    f.time.advance(300ms);
    // The answered read is still in the queue, so two entries mean that one new read was asked and
    // that it is at the back.
    ASSERT_EQ(f.repo->pending.size(), 2U);
    f.repo->pending.back().complete(ScriptedCatalog::pageFor(f.withQuery("second")));
    ASSERT_EQ(f.bloc->state().products.size(), 1U);
    EXPECT_EQ(f.bloc->state().products[0].id, QStringLiteral("second"));
    EXPECT_EQ(f.bloc->state().filter.query, QStringLiteral("second"));
}

// A column moved while the settings are still loading keeps its place, and the grid gets the
// columns of the shops that come in meanwhile, as the next opening builds them from the saved choice.
TEST(CatalogBloc, aColumnMovedBeforeTheSettingsLoadGetsTheShopsColumnsTheLoadBrings) {
    using T = CatalogColumnType;
    BlocFixture f;
    f.repo->holdChoices = true;
    // The load stops at the held filter choices, so the columns exist by now but no shop is known.
    f.columns->add(LoadTableSettings{});
    ASSERT_EQ(f.repo->pendingChoices.size(), 1U);
    // The move is saved at once, before the load ends, so this saved choice has no shop columns in
    // it.
    f.columns->add(MoveCatalogColumn{CatalogColumn{T::retailPrice}, 0});
    ASSERT_EQ(f.repo->saved.size(), 1U);
    CatalogFilterChoices choices;
    choices.shops = {{QStringLiteral("s1"), QStringLiteral("Shop 1")}, {QStringLiteral("s2"), QStringLiteral("Shop 2")}};
    std::vector<CatalogShop> shops;
    for (const auto& shop : choices.shops) shops.push_back({shop.id, shop.name});
    // The load goes on inside this call, so the state can be checked right after it without
    // advancing the clock.
    f.repo->pendingChoices.front().complete(choices);

    const auto& options = f.columns->state().tableOptions;
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(options.front().type, T::retailPrice) << "the user's move stands";
    // The columns are rebuilt here from the last saved choice, the currency and the shops, which
    // is what an opening does. Equality covers the order and the selection of every column, not
    // just the presence of the new ones.
    EXPECT_EQ(options, buildTableOptions(f.repo->saved.back(), f.columns->state().currency, shops));
    EXPECT_EQ(std::count_if(options.begin(), options.end(), [](const TableSettingOption& o) { return perShop(o.type); }),
              2 * 2) << "the retail and supply price columns of both shops";
}

// A choice made in a settings dialog opened before the shops came in is applied after they came:
// the grid and the saved choice get the shops' columns, as the next opening builds them.
TEST(CatalogBloc, aChoiceMadeAmongTheColumnsOfferedBeforeTheShopsCameGetsTheirColumns) {
    using T = CatalogColumnType;
    BlocFixture f;
    f.repo->holdChoices = true;
    f.columns->add(LoadTableSettings{});
    ASSERT_EQ(f.repo->pendingChoices.size(), 1U);
    // A copy, taken while the shops are unknown. The state moves on when the load ends, but the
    // dialog still holds this older list and sends it back below.
    std::vector<TableSettingOption> offered = f.columns->state().tableOptions;  // what the dialog shows
    CatalogFilterChoices choices;
    choices.shops = {{QStringLiteral("s1"), QStringLiteral("Shop 1")}, {QStringLiteral("s2"), QStringLiteral("Shop 2")}};
    std::vector<CatalogShop> shops;
    for (const auto& shop : choices.shops) shops.push_back({shop.id, shop.name});
    f.repo->pendingChoices.front().complete(choices);
    // One visible change by the user, so the test can tell that adding the shops' columns does not
    // undo the choice.
    for (auto& o : offered)
        if (o.type == T::barcode) o.isSelected = false;
    // The list sent is older than the state: it names no shop column, and the flag asks for the
    // view by shops. The columns absent from it have to be added before the choice is shown and
    // saved.
    f.columns->add(UpdateTableOptions{offered, true});

    const auto& options = f.columns->state().tableOptions;
    ASSERT_FALSE(f.repo->saved.empty());
    // The shops were known when this choice was saved, so unlike a choice saved during the load it
    // already carries their columns.
    EXPECT_EQ(options, f.repo->saved.back().columns) << "the grid shows what is saved";
    EXPECT_EQ(options, buildTableOptions(f.repo->saved.back(), f.columns->state().currency, shops));
    EXPECT_EQ(std::count_if(options.begin(), options.end(), [](const TableSettingOption& o) { return perShop(o.type); }),
              2 * 2) << "the retail and supply price columns of both shops";
    // The barcode column stays in the list and is switched off; a column turned off by the user is
    // not removed.
    EXPECT_NE(std::find(options.begin(), options.end(), TableSettingOption{T::barcode, false}), options.end());
}

TEST(CatalogBloc, tabsChooseStockTabsAndTheScalesTabAfterThem) {
    using T = ProductQuantityTab;
    struct Case {
        bool negativeAllowed;
        bool scalesOn;
        int tab;
        T quantityTab;
        bool scalable;
    };
    // Tabs 0 to 4 have fixed meanings. The negative tab is number 5 when selling below zero is
    // allowed, and the scales tab takes the next free number. So 5 means scales with only the
    // integration on, but negative stock once that is allowed too, and scales then move to 6.
    const std::vector<Case> cases{
        {false, false, 0, T::all, false},   {false, false, 3, T::smallReminded, false}, {false, false, 4, T::zero, false},
        {false, true, 5, T::all, true},     {true, false, 5, T::negative, false},       {true, true, 6, T::all, true},
        {true, true, 5, T::negative, false},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, since both flags are settled when the controllers are
        // built.
        BlocFixture f(c.scalesOn, c.negativeAllowed);
        f.bloc->add(SearchCatalog{QStringLiteral("milk")});
        // Page 3 is chosen first so that the later check for page 1 has something to reset.
        f.bloc->add(ChangeCatalogPage{3});
        f.bloc->add(ChangeCatalogTab{c.tab});
        f.time.advance(300ms);
        // Search, page and tab fall into one quiet time, so a single read carries the outcome of
        // all three.
        ASSERT_EQ(f.repo->asked.size(), 1U) << c.tab;
        const CatalogSearchFilter& asked = f.repo->asked[0].filter;
        EXPECT_EQ(asked.productQuantityTab, c.quantityTab) << c.tab;
        // The scales tab is not a stock level: it asks for all quantities and narrows by
        // `isScalable` instead.
        EXPECT_EQ(asked.isScalable, c.scalable) << c.tab;
        EXPECT_EQ(asked.page, 1) << "a tab starts at its first page";
        EXPECT_EQ(asked.query, QStringLiteral("milk")) << "a tab keeps the search";
        EXPECT_EQ(f.bloc->state().currentTab, c.tab);
    }
}

// The screen's controllers learn who looks from one read, each as the read comes: none of them acts
// on permissions the others do not know yet.
TEST(CatalogControllers, everyControllerKnowsTheViewerFromOneRead) {
    BlocFixture f;
    // Three controllers need the viewer, yet the stream is asked for once. A count of 3 would mean
    // that each listens for itself and could be ahead of the others.
    EXPECT_EQ(f.repo->permissionWatches, 1);
    EXPECT_EQ(f.repo->userShopWatches, 1);
    // The grid is compared with both others, which covers all three. It is asked after each event
    // and not just at the end, because a difference in between is what must not occur.
    const auto agreed = [&f] {
        return f.bloc->state().viewer == f.columns->state().viewer && f.bloc->state().viewer == f.exports->state().viewer;
    };
    f.grant({"catalog-operations", "product-excel-export"});
    EXPECT_TRUE(agreed());
    EXPECT_TRUE(f.exports->state().viewer.access.excelExport);
    f.repo->userShops.add({QStringLiteral("s2")});
    EXPECT_TRUE(agreed());
    // "product-list" was not granted, so the shops by right are the ones the user works in.
    EXPECT_EQ(f.columns->state().viewer.shopIdsByRight(), std::vector<QString>{QStringLiteral("s2")});
}

// The label-scale hooks check the scale's data each time the grid's scales tab is chosen, also
// when it is chosen again while shown, and not for another tab.
TEST(CatalogControllers, eachChoiceOfTheScalesTabChecksTheScale) {
    // Selling below zero is off in this fixture, so the scales tab is number 5.
    BlocFixture f(/*scalesOn=*/true);
    ASSERT_TRUE(f.bloc->state().isScalesIntegrationInstalled);
    const int atOpening = f.repo->scalableReads;  // the integration coming on checks once
    EXPECT_EQ(atOpening, 1);
    f.bloc->add(ChangeCatalogTab{5});
    EXPECT_EQ(f.repo->scalableReads, atOpening + 1);
    // The tab number does not change here, so a check tied to a change of state would miss this
    // press. It has to follow the event itself.
    f.bloc->add(ChangeCatalogTab{5});
    EXPECT_EQ(f.repo->scalableReads, atOpening + 2);
    f.bloc->add(ChangeCatalogTab{0});
    f.bloc->add(ChangeCatalogTab{1});
    // The clock was not advanced at all: the check starts with the press and does not wait for the
    // quiet time of the page read.
    EXPECT_EQ(f.repo->scalableReads, atOpening + 2);
}

TEST(CatalogBloc, headerPressesSortUpDownThenNotAtAll) {
    BlocFixture f;
    using C = CatalogSortColumn;
    using D = SortDirection;
    // The presses run on in one fixture, so each starts from the sort the one before left. The
    // fourth shows that the cycle begins again after `none`, and the last that another column
    // starts ascending, whatever the state of the previous one.
    const std::vector<std::pair<C, CatalogTableSorting>> presses{
        {C::name, {C::name, D::asc}}, {C::name, {C::name, D::desc}}, {C::name, {C::name, D::none}},
        {C::name, {C::name, D::asc}}, {C::retailPrice, {C::retailPrice, D::asc}}};
    for (const auto& [column, expected] : presses) {
        f.bloc->add(SortCatalog{column});
        // The new sort is in the state as soon as the header is pressed, before any read.
        EXPECT_EQ(f.bloc->state().filter.sort, expected);
    }
}

TEST(CatalogBloc, changesInTheDatabaseReadThePageAgainOnceTheyAreQuiet) {
    BlocFixture f;
    f.bloc->add(GetCatalogProducts{f.withQuery("milk")});
    f.time.advance(300ms);
    ASSERT_EQ(f.repo->asked.size(), 1U);
    // The page was read at 300 ms. The changes come at 300, 400 and so on to 1200 ms, and each
    // restarts the 800 ms of quiet, so none of them leads to a read while they keep coming. The
    // loop leaves the clock at 1300 ms.
    for (int i = 0; i < 10; ++i) {
        f.repo->changes.add(true);
        f.time.advance(100ms);
    }
    f.repo->changes.add(false);  // a table the catalogue does not show
    // This reaches 2099 ms. The store's 800 ms ended at 2000 ms, and the reread is now in the
    // ordinary 300 ms quiet time of a page request.
    f.time.advance(799ms);
    EXPECT_EQ(f.repo->asked.size(), 1U);
    f.time.advance(1ms + 300ms);
    ASSERT_EQ(f.repo->asked.size(), 2U);
    EXPECT_EQ(f.repo->asked[1].filter.query, QStringLiteral("milk"));
    // The sum is 2300 ms: the first read, nine steps to the last change, 800 ms of quiet and 300
    // ms for the request. Had the `false` at 1300 ms restarted the wait, the read would have come
    // at 2400 ms, which the clock has also reached, so the exact time is what tells the two apart.
    EXPECT_EQ(f.repo->asked[1].atMs, 300 + 900 + 800 + 300);
}

// The figures depend on the search and the filter's narrowing alone: another page, page size,
// tab or sort reads none; a search, a filter or a change of the store does.
TEST(CatalogBloc, figuresAreReadOnlyWhenTheSearchTheFilterOrTheStoreChanges) {
    BlocFixture f;
    f.bloc->add(GetCatalogProducts{f.withQuery("milk")});
    f.time.advance(300ms);
    ASSERT_EQ(f.repo->figuresAsked.size(), 1U);
    EXPECT_EQ(f.bloc->state().statisticsStatus, RequestStatus::success);
    // 100 plus the four letters of "milk".
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 104);
    EXPECT_EQ(f.bloc->state().statistics.count, 1);  // the page's count stays beside them
    // Each of the next four changes gets its own 300 ms, so each makes a page read of its own:
    // with the first that is five.
    f.bloc->add(ChangeCatalogPage{2});
    f.time.advance(300ms);
    f.bloc->add(SortCatalog{CatalogSortColumn::retailPrice});
    f.time.advance(300ms);
    f.bloc->add(ChangeCatalogTab{1});
    f.time.advance(300ms);
    f.bloc->add(ChangeCatalogLimit{50});
    f.time.advance(300ms);
    EXPECT_EQ(f.repo->asked.size(), 5U);
    EXPECT_EQ(f.repo->figuresAsked.size(), 1U);
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 104);

    f.bloc->add(SearchCatalog{QStringLiteral("bread")});
    f.time.advance(300ms);
    ASSERT_EQ(f.repo->figuresAsked.size(), 2U);
    EXPECT_EQ(f.repo->figuresAsked[1].query, QStringLiteral("bread"));
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 105);
    // The new figures must not overwrite the page's count, which they do not carry.
    EXPECT_EQ(f.bloc->state().statistics.count, 1);

    CatalogSearchFilter narrowed;
    narrowed.brandIds = {QStringLiteral("b1")};
    // The narrowing has no query of its own, but "bread" is kept from the search: 100 + 5 + 10 =
    // 115.
    f.bloc->add(ApplyCatalogFilter{narrowed});
    f.time.advance(300ms);
    ASSERT_EQ(f.repo->figuresAsked.size(), 3U);
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 115);

    f.repo->changes.add(true);
    // 800 ms until the store is quiet and 300 ms for the request it leads to.
    f.time.advance(800ms + 300ms);
    // Five reads from before, then one each for the search, the filter and the store's change.
    EXPECT_EQ(f.repo->asked.size(), 8U);
    ASSERT_EQ(f.repo->figuresAsked.size(), 4U);
    EXPECT_EQ(f.repo->figuresAsked[3].brandIds, narrowed.brandIds);
}

// A slow figures read holds neither the page nor the next one; the tabs show them as loading after
// a new search, and keep the old ones while the store's change is read again.
TEST(CatalogBloc, pagesNeverWaitForTheFigures) {
    BlocFixture f;
    f.repo->holdFigures = true;
    f.bloc->add(GetCatalogProducts{f.withQuery("milk")});
    f.time.advance(300ms);
    EXPECT_EQ(f.bloc->state().productsStatus, RequestStatus::success);
    EXPECT_EQ(f.bloc->state().statisticsStatus, RequestStatus::inProgress);
    f.bloc->add(ChangeCatalogPage{2});
    f.time.advance(300ms);
    EXPECT_EQ(f.repo->asked.size(), 2U);
    EXPECT_EQ(f.bloc->state().filter.page, 2);
    EXPECT_EQ(f.bloc->state().productsStatus, RequestStatus::success);
    // The second page asked for no figures, so the first read is still the one awaited, and its
    // answer holds for page 2 because the search is the same.
    ASSERT_EQ(f.repo->pendingFigures.size(), 1U);
    f.repo->pendingFigures.front().complete(ScriptedCatalog::figuresFor(f.withQuery("milk")));
    EXPECT_EQ(f.bloc->state().statisticsStatus, RequestStatus::success);
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 104);

    // A newer search's figures replace an unanswered read: its answer is never shown.
    f.bloc->add(SearchCatalog{QStringLiteral("bread")});
    f.time.advance(300ms);
    EXPECT_EQ(f.bloc->state().statisticsStatus, RequestStatus::inProgress);
    f.bloc->add(SearchCatalog{QStringLiteral("egg")});
    f.time.advance(300ms);
    // In order: "milk", answered above, then "bread" and "egg", both still open.
    ASSERT_EQ(f.repo->pendingFigures.size(), 3U);
    // The older of the two open reads answers first. Its figures belong to a search no longer
    // shown, so the tabs must go on loading.
    f.repo->pendingFigures[1].complete(ScriptedCatalog::figuresFor(f.withQuery("bread")));
    EXPECT_EQ(f.bloc->state().statisticsStatus, RequestStatus::inProgress);
    f.repo->pendingFigures[2].complete(ScriptedCatalog::figuresFor(f.withQuery("egg")));
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 103);

    f.repo->changes.add(true);
    f.time.advance(800ms + 300ms);
    ASSERT_EQ(f.repo->pendingFigures.size(), 4U);
    // The search is the same as before, so the old figures are still worth showing and the status
    // does not fall back to loading.
    EXPECT_EQ(f.bloc->state().statisticsStatus, RequestStatus::success);
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 103);
    CatalogStatistics changed = ScriptedCatalog::figuresFor(f.withQuery("egg"));
    // `figuresFor` does not go below 100, so 99 can have come from this answer alone.
    changed.totalCount = 99;
    f.repo->pendingFigures[3].complete(changed);
    EXPECT_EQ(f.bloc->state().statistics.totalCount, 99);
}

TEST(CatalogBloc, nothingIsReadAfterClose) {
    BlocFixture f;
    f.bloc->add(GetCatalogProducts{f.withQuery("milk")});
    // Two waits are now open, the request's 300 ms and the store's 800 ms. Closing has to end
    // both.
    f.repo->changes.add(true);
    f.bloc->close();
    f.time.advance(5s);
    EXPECT_TRUE(f.repo->asked.empty());
    // A change that arrives after closing must not start a new wait either, so the subscription to
    // the store has to be gone as well.
    f.repo->changes.add(true);
    f.time.advance(5s);
    EXPECT_TRUE(f.repo->asked.empty());
}

TEST(CatalogBloc, aFailedReadIsShownAsAFailureAndKeepsThePageOnScreen) {
    BlocFixture f;
    f.bloc->add(GetCatalogProducts{f.withQuery("milk")});
    f.time.advance(300ms);
    ASSERT_EQ(f.bloc->state().products.size(), 1U);
    // Set after the first page is on screen, so there is something for the failed read to keep.
    // The figures are not affected by this flag.
    f.repo->fail = true;
    f.bloc->add(ChangeCatalogPage{2});
    f.time.advance(300ms);
    EXPECT_EQ(f.bloc->state().productsStatus, RequestStatus::failure);
    EXPECT_EQ(f.bloc->state().products.size(), 1U);
    // The failure is in the state for the page to show, and it is sent once as an effect for a
    // message to the user.
    ASSERT_EQ(f.effects.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<CatalogLoadFailed>(f.effects[0]));
}

}  // namespace
}  // namespace marvo

namespace marvo {
namespace {

TEST(CatalogBloc, anExportWhoseReadFailsWritesNothingAndSaysSo) {
    BlocFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
    // Both slugs are given because a user without "product-excel-export" gets no export at all.
    f.grant({"catalog-operations", "product-excel-export"});
    f.repo->holdAnswers = true;
    f.download(path);
    f.download(path);  // a second press while the first runs is dropped
    // The read is asked for at once: an export has no quiet time, so the clock need not move.
    ASSERT_EQ(f.repo->asked.size(), 1U);
    EXPECT_EQ(f.repo->asked[0].filter.limit, 0) << "every match, not the page shown";
    EXPECT_EQ(f.exports->state().exportStatus, RequestStatus::inProgress);
    // The held `getProducts` throws this error at the point where it waits, so the export meets it
    // as a failed read, before it has any rows.
    f.repo->pending.front().completeError(std::runtime_error("disk I/O error"));
    EXPECT_EQ(f.exports->state().exportStatus, RequestStatus::failure);
    ASSERT_EQ(f.exported.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<CatalogExportFailed>(f.exported[0]));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no header-only sheet is written";
}

// A cancel while the matches are read: the read coming back afterwards writes nothing, says
// nothing, and the next export runs whole.
TEST(CatalogBloc, aCancelledExportWritesNothingAndTheNextOneRuns) {
    if (!test::hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    BlocFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
    f.grant({"catalog-operations", "product-excel-export"});
    f.repo->holdAnswers = true;
    f.download(path);
    ASSERT_EQ(f.exports->state().exportStatus, RequestStatus::inProgress);
    f.exports->add(CancelCatalogExport{});
    // The status goes back at the press and does not wait for the held read to return.
    EXPECT_EQ(f.exports->state().exportStatus, RequestStatus::initial);
    CatalogPageResult many;
    // Enough rows for nine parts of 500, so the second export has progress to report on the way.
    for (int i = 0; i < 4500; ++i) {
        CatalogProductEntity p;
        p.id = QString::number(i);
        p.name = QStringLiteral("Product %1").arg(i);
        many.products.push_back(p);
    }
    f.repo->pending.front().complete(many);
    // An idle thread pool means that a writer started by mistake would have finished by now.
    // Events are then processed so that anything it sent to this thread has arrived before the
    // checks that nothing happened.
    ASSERT_TRUE(test::waitUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(f.exported.empty());

    f.download(path);
    // The first entry is the cancelled read; the second shows that the cancel left the controller
    // free to begin again.
    ASSERT_EQ(f.repo->pending.size(), 2U);
    std::vector<double> shares;
    Stream<CatalogExportState> states = f.exports->stream();
    Subscription watching = states.listen([&shares](const CatalogExportState& s) {
        // Repeats are left out, because the state also changes for reasons other than progress,
        // such as the final status.
        if (shares.empty() || shares.back() != s.exportProgress) shares.push_back(s.exportProgress);
    });
    f.repo->pending.back().complete(many);
    ASSERT_TRUE(test::waitUntil([&] { return f.exports->state().exportStatus == RequestStatus::success; }, 30000));
    std::vector<double> parts;
    // From 500 / 4500 to 4500 / 4500, nine values. They are compared as exact doubles, so the
    // controller has to arrive at the same quotients.
    for (int done = 500; done <= 4500; done += 500) parts.push_back(done / 4500.0);
    EXPECT_EQ(shares, parts) << "the progress goes by parts";
    ASSERT_EQ(f.exported.size(), 1U);
    EXPECT_EQ(std::get<CatalogExportSaved>(f.exported[0]).path, path);
    const QStringList lines = test::catalogSheetLines(path);
    ASSERT_EQ(lines.size(), 4502) << "header, 4,500 rows and the format line";
    EXPECT_TRUE(lines[4500].startsWith(QStringLiteral("4500|Product 4499|"))) << lines[4500].toStdString();
}

// Ids and names follow the index from 0. The page's `count` is left at its default, since an
// export goes by the products themselves.
CatalogPageResult productsNamed(int count) {
    CatalogPageResult many;
    for (int i = 0; i < count; ++i) {
        CatalogProductEntity p;
        p.id = QString::number(i);
        p.name = QStringLiteral("Product %1").arg(i);
        many.products.push_back(p);
    }
    return many;
}

// A cancel while the rows are being written keeps the file an earlier export left there, and
// nothing is left beside it.
TEST(CatalogBloc, aCancelWhileTheRowsAreWrittenKeepsTheFileThereBefore) {
    BlocFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
    {
        // The block closes the file, so its bytes are on disk before the export comes to the same
        // path.
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("previous export");
    }
    f.grant({"catalog-operations", "product-excel-export"});
    // Two holds in a row: the first keeps the read of the matches open, the second stops the
    // export between its first and second part.
    f.repo->holdAnswers = true;
    f.repo->holdParts = true;
    f.download(path);
    f.repo->pending.front().complete(productsNamed(2000));
    ASSERT_TRUE(test::waitUntil([&] { return *f.repo->partsAsked == 2; })) << "the first part was not handed on";
    ASSERT_EQ(f.exports->state().exportStatus, RequestStatus::inProgress);
    f.exports->add(CancelCatalogExport{});
    EXPECT_EQ(f.exports->state().exportStatus, RequestStatus::initial);
    // Only now may the second part come. The writer finds the export cancelled and has to drop
    // what it has written so far.
    f.repo->partsGo.complete();
    ASSERT_TRUE(test::waitUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("previous export"));
    // Hidden files are listed too, so a temporary file with a leading dot would be found as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("catalogue.xlsx")});
    EXPECT_TRUE(f.exported.empty());
}

// A disk that fills up while the file is written: the user is told that the disk is full.
TEST(CatalogBloc, anExportOntoAFullDiskSaysTheDiskIsFull) {
    test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
    // The log must be running before the export fails, because the test looks for the error in its
    // history at the end.
    Log::init();
    BlocFixture f;
    const QString path = disk.filePath(QStringLiteral("catalogue.xlsx"));
    f.grant({"catalog-operations", "product-excel-export"});
    f.repo->holdAnswers = true;
    f.download(path);
    // Many rows, so that the sheet outgrows the small disk and the error comes from writing, not
    // from reading.
    f.repo->pending.front().complete(productsNamed(20000));
    ASSERT_TRUE(test::waitUntil([&] { return f.exports->state().exportStatus == RequestStatus::failure; }, 30000));
    ASSERT_EQ(f.exported.size(), 1U);
    const auto* failed = std::get_if<CatalogExportFailed>(&f.exported[0]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->reasonKey, QStringLiteral("EXPORT_DISK_FULL"));
    // A partly written file would keep the disk full, so it has to be removed after the failure.
    EXPECT_TRUE(disk.files().isEmpty()) << "nothing is left on the full disk";
    // The log names the disk's own cause.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const auto& history = Log::viewer().history();
    // The system's own text for `ENOSPC` is looked up and not spelled out, as it depends on the
    // locale. An entry without an error is passed over before its text is read.
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const LogEntry& e) {
        return e.message == QStringLiteral("Error saving Excel file") && e.error && e.error->contains(noSpace);
    }));
}

TEST(CatalogBloc, withoutTheirPermissionsNeitherExportNorStatisticsHappen) {
    BlocFixture f;
    // Other permissions are granted on purpose. The viewer is then known, so the refusal comes
    // from the lacking rights and not from permissions that have yet to arrive.
    f.grant({"catalog-operations", "product-supply-price"});
    ASSERT_TRUE(f.bloc->state().viewer.access.known);
    ASSERT_TRUE(f.exports->state().viewer.access.known);
    f.download(QStringLiteral("/nonexistent/x.xlsx"));
    f.bloc->add(OpenCatalogStats{});
    EXPECT_TRUE(f.repo->asked.empty()) << "nothing is read for an export the user may not make";
    EXPECT_EQ(f.exports->state().exportStatus, RequestStatus::initial);
    EXPECT_FALSE(f.bloc->state().showStats);
    // A refusal is silent: no effect is sent, and the export's status does not pass through a
    // failure.
    EXPECT_TRUE(f.effects.empty());
    EXPECT_TRUE(f.exported.empty());
}

// The sheet carries the grid's columns: a user who may not see supply prices does not get them
// in the file either.
TEST(CatalogBloc, theExportLeavesOutSupplyPricesTheUserMayNotSee) {
    if (!test::hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    // Both ways are run, so a sheet that leaves the column out for everybody fails as well.
    for (const bool supply : {false, true}) {
        SCOPED_TRACE(supply);
        BlocFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.xlsx"));
        if (supply) f.grant({"catalog-operations", "product-excel-export", "product-supply-price"});
        else f.grant({"catalog-operations", "product-excel-export"});
        f.download(path);
        // Any effect ends the wait, and the next check asks for the saved one. A failed export is
        // thus reported at once instead of after the whole time limit.
        ASSERT_TRUE(test::waitUntil([&] { return !f.exported.empty(); }, 20000));
        ASSERT_TRUE(std::holds_alternative<CatalogExportSaved>(f.exported.front()));
        const QStringList lines = test::catalogSheetLines(path);
        ASSERT_FALSE(lines.isEmpty());
        const QStringList header = lines.front().split('|');
        EXPECT_EQ(header.contains(l10n(columnTitleKey(CatalogColumnType::supplyPrice))), supply)
            << header.join(", ").toStdString();
        // The retail column is there in both runs, which shows that a header without the supply
        // title is a real header and not an empty line.
        EXPECT_TRUE(header.contains(l10n(columnTitleKey(CatalogColumnType::retailPrice))));
    }
}

TEST(CatalogBloc, anAppliedFilterReadsTheFirstPageKeepingSearchTabAndSort) {
    BlocFixture f;
    f.bloc->add(SearchCatalog{QStringLiteral("milk")});
    f.bloc->add(ChangeCatalogTab{1});
    f.bloc->add(SortCatalog{CatalogSortColumn::name});
    // The four events share one quiet time and make one read, so the filter's read is the second.
    f.bloc->add(ChangeCatalogPage{3});
    f.time.advance(300ms);
    CatalogSearchFilter narrowing;
    // The filter handed in has a query of its own, which must lose to the search already in the
    // state.
    narrowing.query = QStringLiteral("ignored");
    narrowing.shopIds = {QStringLiteral("s2")};
    narrowing.retailPrice = CatalogPriceRange{10, 20};
    narrowing.brandIds = {QStringLiteral("b1")};
    f.bloc->add(ApplyCatalogFilter{narrowing});
    f.time.advance(300ms);
    ASSERT_EQ(f.repo->asked.size(), 2U);
    const CatalogSearchFilter& asked = f.repo->asked.back().filter;
    EXPECT_EQ(asked.page, 1);
    EXPECT_EQ(asked.query, QStringLiteral("milk"));
    // Tab 1 is the tab of active stock; a filter applied in it must not lead back to all products.
    EXPECT_EQ(asked.productQuantityTab, ProductQuantityTab::active);
    EXPECT_EQ(asked.sort.column, CatalogSortColumn::name);
    EXPECT_EQ(asked.shopIds, narrowing.shopIds);
    EXPECT_EQ(asked.retailPrice, narrowing.retailPrice);
    EXPECT_EQ(asked.brandIds, narrowing.brandIds);
}

}  // namespace
}  // namespace marvo
