/*
 * Runs the receipt list controller against a real repository and database and checks the state and
 * effects it gives out. A test seeds documents first, then starts the controller, sends it events
 * and waits until loading has ended and the expected state is there. Lasting results, such as the
 * page, the filter and the rows, are read from the state, while one-time results, such as a
 * failure or a draft to open, are collected in order from the effects. Where a refusal must change
 * nothing, the database is looked at as well.
 */
#include <gtest/gtest.h>

#include "core/database_sqlite/daos/user_dao.h"
#include "features/product_import/presentation/product_import_list_bloc.h"
#include "product_import_fixture.h"

namespace marvo::test::product_import::list_bloc_test {
namespace {

// The list controller over the repository on a real database file, its effects recorded.
struct ListRig : ReceiptFixture {
    // Stays null until `start()`, so a test can put its documents in before the controller's first
    // load.
    std::shared_ptr<ProductImportListBloc> bloc;
    std::vector<ProductImportListEffect> effects;
    Subscription effectSubscription;

    explicit ListRig(bool allowed = true) {
        grant(allowed);
        shops({{kShop, QStringLiteral("Central")}, {kOtherShop, QStringLiteral("North market")}});
    }
    void start() {
        // The fixture owns the repository; this pointer has a deleter that does nothing and only
        // borrows it. The controller must therefore be closed before the fixture goes.
        bloc = std::make_shared<ProductImportListBloc>(std::shared_ptr<ProductImportRepository>(repo.get(), [](auto*) {}));
        // Listening begins before the start event is added, so no effect of the start is missed.
        effectSubscription = bloc->listenEffects([this](const ProductImportListEffect& e) { effects.push_back(e); });
        bloc->add(ProductImportListStarted{});
    }
    // Runs before the effects list and the fixture base are destroyed, so the closed controller no
    // longer reaches either of them.
    ~ListRig() {
        if (bloc) bloc->close();
    }
    const ProductImportListState& state() const { return bloc->state(); }
    std::vector<QString> failures() const {
        std::vector<QString> out;
        for (const auto& e : effects)
            if (const auto* f = std::get_if<ProductImportListFailure>(&e)) out.push_back(f->key);
        return out;
    }
    std::vector<QString> shown() const {
        std::vector<QString> out;
        for (const auto& s : state().imports) out.push_back(s.document.id);
        return out;
    }
    // A condition can already hold on the old rows while a new load is under way, so it counts
    // only once loading is over.
    bool settled(std::function<bool(const ProductImportListState&)> when) {
        return waitUntil([&] { return !state().isLoading && when(state()); });
    }
};

TEST(GoodsReceiptListController, startsLoadingOnTheFirstPageWithTheEmptyFilter) {
    ListRig f;
    f.start();
    // Checked straight after the start, before any waiting, so these are the values a page first
    // draws with.
    EXPECT_TRUE(f.state().isLoading);
    EXPECT_EQ(f.state().page, 1);
    EXPECT_EQ(f.state().limit, 10);
    EXPECT_TRUE(f.state().filter.isEmpty());
    EXPECT_TRUE(f.state().search.isEmpty());
    ASSERT_TRUE(f.settled([](const auto& s) { return s.shops.size() == 2; }));
    EXPECT_EQ(f.state().access, ProductImportListAccess::allowed);
    EXPECT_EQ(f.state().shopName(kOtherShop), QStringLiteral("North market"));
    // A shop that isn't in the list is shown by its id instead of an empty name.
    EXPECT_EQ(f.state().shopName(QStringLiteral("gone-shop")), QStringLiteral("gone-shop"));
}

TEST(GoodsReceiptListController, withoutCatalogOperationsNothingIsListedCreatedOrDeleted) {
    ListRig f(false);
    f.draft("d1");
    f.start();
    // `settled` isn't used here: it would also ask for loading to have ended, and the denial alone
    // is what matters.
    ASSERT_TRUE(waitUntil([&] { return f.state().access == ProductImportListAccess::denied; }));
    f.bloc->add(ProductImportListCreateDraftRequested{QStringLiteral("New"), kShop});
    f.bloc->add(ProductImportListDeleteDraftRequested{QStringLiteral("d1")});
    ASSERT_TRUE(waitUntil([&] { return f.failures().size() == 2; }));
    EXPECT_EQ(f.failures(), (std::vector<QString>{"PRODUCT_IMPORT_NO_ACCESS", "PRODUCT_IMPORT_NO_ACCESS"}));
    EXPECT_TRUE(f.state().imports.empty());
    // The denied deletion left d1 in place, and the count of 1 shows that the denied creation
    // added nothing.
    EXPECT_TRUE(f.header("d1").has_value());
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM product_imports"), 1);
}

// Ten a page, 21 documents: the only one of page 3 deleted moves the list to page 2; with nothing
// left to match, to page 1.
TEST(GoodsReceiptListController, aPageEmptiedByADeletionStepsBack) {
    ListRig f;
    for (int i = 1; i <= 21; ++i) {
        // A minute between drafts gives each its own creation time, so newest first is a definite
        // order. The ids are padded to two digits, d01 to d21.
        f.clock.advanceMs(60000);
        f.draft(QStringLiteral("d%1").arg(i, 2, 10, QChar(u'0')));
    }
    f.start();
    f.bloc->add(ProductImportListPageChanged{3});
    ASSERT_TRUE(f.settled([](const auto& s) { return s.page == 3 && s.imports.size() == 1; }));
    EXPECT_EQ(f.shown(), std::vector<QString>{"d01"});  // the oldest, the list being newest first
    EXPECT_EQ(f.state().pageCount(), 3);
    f.bloc->add(ProductImportListDeleteDraftRequested{QStringLiteral("d01")});
    // 21 documents fill pages of 10, 10 and 1. With d01 gone 20 are left, page 3 no longer exists,
    // and page 2 ends with d02.
    ASSERT_TRUE(f.settled([](const auto& s) { return s.page == 2 && s.totalCount == 20 && s.imports.size() == 10; }));
    EXPECT_EQ(f.shown().back(), QStringLiteral("d02"));
    f.bloc->add(ProductImportListSearchChanged{QStringLiteral("nothing like it")});
    ASSERT_TRUE(f.settled([](const auto& s) { return s.totalCount == 0; }));
    EXPECT_EQ(f.state().page, 1);
    EXPECT_TRUE(f.failures().empty());
}

TEST(GoodsReceiptListController, searchesByNameNumberAndShopAndFilters) {
    ListRig f;
    f.draft("a", QStringLiteral("Dairy"));
    f.draft("b", QStringLiteral("Bakery"), kOtherShop);
    f.draft("c", QStringLiteral("Spices"));
    f.start();
    ASSERT_TRUE(f.settled([](const auto& s) { return s.totalCount == 3 && s.shops.size() == 2; }));
    // Compares the ids in order, so each search checks the sorting as well as the matches.
    const auto searchFor = [&](const QString& text, std::vector<QString> expected) {
        f.bloc->add(ProductImportListSearchChanged{text});
        EXPECT_TRUE(f.settled([&](const auto&) { return f.shown() == expected; })) << text.toStdString();
    };
    // The document is named "Dairy": letter case doesn't matter to the search.
    searchFor(QStringLiteral("dairy"), {"a"});
    searchFor(QStringLiteral("3"), {"c"});          // the third document's number
    searchFor(QStringLiteral("market"), {"b"});     // the shop's name
    searchFor(QString(), {"c", "b", "a"});
    ProductImportListFilterEntity filter;
    filter.shopId = kShop;
    f.bloc->add(ProductImportListFilterApplied{filter});
    // The empty search is still in force, so the filter alone drops b, the draft of the other
    // shop.
    EXPECT_TRUE(f.settled([&](const auto&) { return f.shown() == std::vector<QString>{"c", "a"}; }));
    filter.status = ProductImportStatus::accepted;
    // Shop and status apply together, and none of the three drafts was accepted.
    f.bloc->add(ProductImportListFilterApplied{filter});
    EXPECT_TRUE(f.settled([&](const auto& s) { return s.totalCount == 0; }));
}

// Each failure is told once, and the same failure twice in a row is told twice.
TEST(GoodsReceiptListController, everyFailureIsToldOnceAlsoTheSameTwice) {
    ListRig f;
    f.store({aCard("p")});
    f.draft("kept");
    f.addLine("kept", "p", 1);
    // An accepted receipt can't be deleted, which gives the two refusals expected below.
    ASSERT_TRUE(runSync(f.repo->acceptDraft("kept")));
    f.start();
    ASSERT_TRUE(f.settled([](const auto& s) { return s.totalCount == 1; }));
    // Shop and name are both missing, and the shop is the one reported. A name of blanks alone
    // counts as no name.
    f.bloc->add(ProductImportListCreateDraftRequested{QString(), QString()});
    f.bloc->add(ProductImportListCreateDraftRequested{QString(), kShop});
    f.bloc->add(ProductImportListCreateDraftRequested{QStringLiteral("   "), kShop});
    f.bloc->add(ProductImportListDeleteDraftRequested{QStringLiteral("kept")});
    f.bloc->add(ProductImportListDeleteDraftRequested{QStringLiteral("kept")});
    // Waiting for at least five, then letting pending events run, gives a surplus failure the
    // chance to appear; the exact comparison would then catch it.
    ASSERT_TRUE(waitUntil([&] { return f.failures().size() >= 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.failures(), (std::vector<QString>{"PRODUCT_IMPORT_NO_SHOP", "PRODUCT_IMPORT_NO_NAME", "PRODUCT_IMPORT_NO_NAME",
                                                  "PRODUCT_IMPORT_DELETE_REFUSED", "PRODUCT_IMPORT_DELETE_REFUSED"}));
    EXPECT_EQ(f.shown(), std::vector<QString>{"kept"});
}

TEST(GoodsReceiptListController, aCreatedDraftIsOpenedOnceAndAChangedTillShopMovesOnlyTheProposal) {
    ListRig f;
    UserSnapshot user;
    user.id = QStringLiteral("user-1");
    user.firstName = QStringLiteral("Ali");
    user.currentShopId = kShop;
    runSync(f.db->dao<UserDao>().put(user));
    f.start();
    ASSERT_TRUE(f.settled([](const auto& s) { return s.tillShopId == kShop; }));
    f.bloc->add(ProductImportListCreateDraftRequested{QStringLiteral("  Morning  "), kShop});
    // Sent while the first creation is still running. One effect and one document show that it was
    // dropped, not queued.
    f.bloc->add(ProductImportListCreateDraftRequested{QStringLiteral("Second press"), kShop});  // dropped while creating
    ASSERT_TRUE(waitUntil([&] { return !f.effects.empty(); }));
    ASSERT_TRUE(f.settled([](const auto& s) { return s.totalCount == 1 && !s.isCreating; }));
    ASSERT_EQ(f.effects.size(), 1u);
    const auto* opened = std::get_if<ProductImportListOpen>(&f.effects[0]);
    ASSERT_NE(opened, nullptr);
    // The blanks around the typed name are gone from the stored one.
    EXPECT_EQ(opened->document.name, QStringLiteral("Morning"));
    EXPECT_EQ(opened->document.number, 1);
    EXPECT_EQ(opened->document.createdByName, QStringLiteral("Ali"));

    // `state()` returns a reference, so a copy is taken; otherwise the later state would be
    // compared with itself.
    const auto before = f.state();
    user.currentShopId = kOtherShop;
    runSync(f.db->dao<UserDao>().put(user));
    ASSERT_TRUE(waitUntil([&] { return f.state().tillShopId == kOtherShop; }));
    EXPECT_EQ(f.state().filter, before.filter);
    EXPECT_EQ(f.state().imports, before.imports);
}

}  // namespace
}  // namespace marvo::test::product_import::list_bloc_test
