// The goods-receipt document editor over a real database file: scanning, line edits, the
// whole-document requests and the one-shot notices.
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <thread>

#include "draft_fixture.h"

namespace marvo::test::draft_bloc_test {
namespace {

using namespace draft_fixture;

// Keys carried by notices that are not marked as successes; failures() of the fixture collects
// them in the order they came.
const QString kAmbiguous = QStringLiteral("PRODUCT_IMPORT_SCAN_AMBIGUOUS");
const QString kRefused = QStringLiteral("PRODUCT_IMPORT_SAVE_REFUSED");
const QString kNotReceivable = QStringLiteral("PRODUCT_IMPORT_NOT_RECEIVABLE");

// Switches scan mode on and waits for the state to show it, so that a scan sent next is not
// handled as if the mode were still off. An ASSERT in a helper leaves only the helper, and the
// calling test goes on.
void scanOn(DraftFixture& f) {
    f.add(ProductImportDraftScanToggled{});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.isScanEnabled; }));
}

// Sends one code and returns once the list of effects has grown. Whatever effect arrives first
// ends the wait, so call it when no earlier request can still answer. The line and the totals in
// the state may follow later; wait for those separately.
void scan(DraftFixture& f, const QString& code, bool canOfferCard = false) {
    const std::size_t before = f.effects.size();
    f.add(ProductImportDraftBarcodeScanned{code, canOfferCard});
    ASSERT_TRUE(waitUntil([&] { return f.effects.size() > before; })) << code.toStdString();
}

TEST(ProductImportDraftBloc, ScanOutcomes) {
    // The four ways the editor can answer a scan. Each is told by the type of the effect and its
    // content, not by the state.
    enum class Seen { added, offer, notFound, failure };
    struct Case {
        const char* what;
        QString code;
        bool multipleBarcodes;
        bool canOfferCard;
        Seen seen;
        QString detail;  // the added name, or the failure key
        QString productId;  // the product whose line holds 1 afterwards
    };
    // The codes rely on the fixture's catalogue. 333 belongs to two products, a1 and a2, so no
    // single one can be chosen. 666 belongs to product m1 and service m2; the service cannot be
    // received, which leaves m1 alone and no ambiguity. 999 is an additional barcode of p2, so it
    // is found with the setting on and counts as unknown with it off.
    const std::vector<Case> cases{
        {"a main barcode", "111", false, false, Seen::added, "Apple", "p1"},
        {"blanks around the code", "  111 ", false, false, Seen::added, "Apple", "p1"},
        {"an unknown code, a card may be offered", "000", false, true, Seen::offer, "000", {}},
        {"an unknown code, no card may be offered", "000", false, false, Seen::notFound, {}, {}},
        {"two receivable products share the code", "333", false, false, Seen::failure, kAmbiguous, {}},
        {"only a service has the code", "444", false, false, Seen::failure, kNotReceivable, {}},
        {"a service and a product share the code", "666", false, false, Seen::added, "Eggplant", "m1"},
        {"an additional barcode, additional barcodes on", "999", true, false, Seen::added, "Banana", "p2"},
        {"an additional barcode, additional barcodes off", "999", false, true, Seen::offer, "999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database per case keeps lines and effects of one case out of the next, which the
        // exact counts below need.
        DraftFixture f;
        // Takes effect although the repository is built already, because the repository asks for
        // this setting through a callback.
        f.multipleBarcodes = c.multipleBarcodes;
        f.open(f.newDraft());
        scanOn(f);
        scan(f, c.code, c.canOfferCard);
        // One scan gives exactly one answer, so an offer or a success may not come together with a
        // failure notice.
        ASSERT_EQ(f.effects.size(), 1u);
        const auto& e = f.effects.front();
        switch (c.seen) {
        case Seen::added:
            ASSERT_TRUE(std::holds_alternative<ProductImportDraftScanReport>(e));
            EXPECT_EQ(std::get<ProductImportDraftScanReport>(e).productName, c.detail);
            EXPECT_EQ(f.quantityOf(c.productId), 1.0);
            break;
        case Seen::offer:
            ASSERT_TRUE(std::holds_alternative<ProductImportDraftOfferCard>(e));
            EXPECT_EQ(std::get<ProductImportDraftOfferCard>(e).barcode, c.detail);
            break;
        // An unknown code is reported with the same effect type as an added product; the empty
        // name is what tells them apart.
        case Seen::notFound:
            ASSERT_TRUE(std::holds_alternative<ProductImportDraftScanReport>(e));
            EXPECT_TRUE(std::get<ProductImportDraftScanReport>(e).productName.isEmpty());
            break;
        case Seen::failure:
            EXPECT_EQ(f.failures(), std::vector<QString>{c.detail});
            break;
        }
        // Checked in the database and not in the state: a scan that added nothing must not leave
        // even a line of 0 behind.
        if (c.seen != Seen::added) {
            EXPECT_TRUE(f.lines().empty());
        }
    }
}

// Here the cases share one editor, since a submitted search leaves the document as it is; clearing
// the effects before each case keeps the counts apart.
TEST(ProductImportDraftBloc, ASubmittedSearchOffersACardOnlyForACodeNothingKnows) {
    struct Case {
        const char* what;
        QString text;
        bool canOfferCard;
        bool offered;
    };
    const std::vector<Case> cases{
        {"a code nothing has", " 000 ", true, true},
        {"the user may not make a card", "000", false, false},
        {"a blank inside", "0 00", true, false},
        {"a barcode of a product", "111", true, false},
        {"no barcode, but a product's name", "Apple", true, false},
    };
    DraftFixture f;
    f.open(f.newDraft());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.effects.clear();
        f.add(ProductImportDraftSearchSubmitted{c.text, c.canOfferCard});
        // The check reads the database: the answer is in once a later read is.
        if (c.offered) {
            // Only an expected offer can be waited for. Where none is expected there is no event
            // to wait on, so the read and the event processing below give a wrong offer time to
            // appear.
            ASSERT_TRUE(waitUntil([&] { return !f.effectsOf<ProductImportDraftOfferCard>().empty(); }));
            EXPECT_EQ(f.effectsOf<ProductImportDraftOfferCard>().front().barcode, QStringLiteral("000"));
        }
        (void)f.lines();
        // Lets effects already posted to the event loop arrive before they are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.effectsOf<ProductImportDraftOfferCard>().size(), c.offered ? 1u : 0u);
    }
    // In scan mode a submitted search offers nothing; turning scan mode on drops the search.
    f.add(ProductImportDraftSearchChanged{QStringLiteral("Cherry")});
    // Moves off the first page beforehand, so that the return to page 1 below proves a reset and
    // not just the starting value.
    f.add(ProductImportDraftPageChanged{2});
    scanOn(f);
    EXPECT_TRUE(f.state().search.isEmpty());
    EXPECT_EQ(f.state().page, 1);
    f.effects.clear();
    // The same code and permission that gave an offer in the first case, so scan mode is the only
    // thing that differs.
    f.add(ProductImportDraftSearchSubmitted{QStringLiteral("000"), true});
    (void)f.lines();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.effects.empty());
}

TEST(ProductImportDraftBloc, AnAmbiguousScanShowsTheCatalogueSearchedForTheCode) {
    DraftFixture f;
    f.open(f.newDraft());
    // Set to 2 so that the page check at the end can tell a reset from an untouched page.
    f.add(ProductImportDraftPageChanged{2});
    scanOn(f);
    scan(f, QStringLiteral("333"));
    // The failure notice may arrive before the search has loaded its rows, so the test waits for
    // the loading to end before it looks at the state.
    ASSERT_TRUE(f.waitFor([](const auto& s) { return !s.isLoading; }));
    // The user now has to choose by hand between a1 and a2: scan mode is off and the search holds
    // the scanned code.
    EXPECT_FALSE(f.state().isScanEnabled);
    EXPECT_EQ(f.state().tab, ProductImportDraftTab::all);
    EXPECT_EQ(f.state().search, QStringLiteral("333"));
    EXPECT_EQ(f.state().page, 1);
}

TEST(ProductImportDraftBloc, AScanIntoADocumentAcceptedMeanwhileIsRefused) {
    DraftFixture f;
    f.open(f.newDraft());
    scanOn(f);
    // Gives the document a line to receive; the editor refuses to accept an empty one.
    scan(f, QStringLiteral("111"));
    // The acceptance's write is queued on the database before the scan's.
    auto accepting = f.repo->acceptDraft(f.state().document.id);
    // A QCoro task starts running when it is called, so the acceptance is already under way here
    // although its result is awaited only on the next line. The scan therefore passes the editor
    // as one into a draft and is refused at the write.
    f.add(ProductImportDraftBarcodeScanned{QStringLiteral("222"), false});
    ASSERT_TRUE(runSync(std::move(accepting)));
    ASSERT_TRUE(waitUntil([&] { return f.failures().size() == 1; }));
    EXPECT_EQ(f.failures(), std::vector<QString>{kRefused});
    // The acceptance went straight to the repository, so the editor has to learn of it from the
    // stored document. It then leaves scan mode and shows the received lines.
    ASSERT_TRUE(f.waitFor([](const auto& s) { return !s.isDraft(); }));
    EXPECT_FALSE(f.state().isScanEnabled);
    EXPECT_EQ(f.state().tab, ProductImportDraftTab::toImport);
}

TEST(ProductImportDraftBloc, TwoScansOfOneCodeAtOnceGiveQuantityTwo) {
    DraftFixture f;
    f.open(f.newDraft());
    scanOn(f);
    // Nothing is awaited between the two events. If each scan read the quantity first and wrote it
    // back later, both could read 0 and the line would end at 1.
    f.add(ProductImportDraftBarcodeScanned{QStringLiteral("111"), false});
    f.add(ProductImportDraftBarcodeScanned{QStringLiteral("111"), false});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.totalQuantity == 2; }));
    EXPECT_EQ(f.lines().size(), 1u);
    EXPECT_EQ(f.quantityOf(QStringLiteral("p1")), 2.0);
    EXPECT_EQ(f.effectsOf<ProductImportDraftScanReport>().size(), 2u);
    // Counts lines, not units: one line of 2. The sums multiply by the quantity, 2 x 80 = 160 at
    // supply price and 2 x 100 = 200 at retail.
    EXPECT_EQ(f.state().receivingLineCount, 1);
    EXPECT_EQ(f.state().totalSupplySum, 160.0);
    EXPECT_EQ(f.state().totalRetailSum, 200.0);
}

TEST(ProductImportDraftBloc, EachFailureIsNoticedOnceAlsoTheSameTwiceInARow) {
    DraftFixture f;
    f.open(f.newDraft());
    // The keys are compared without any waiting, so the refusal of an empty document has to come
    // while the event is being handled. Two equal notices must both arrive; a message kept in the
    // state would show no change the second time.
    f.add(ProductImportDraftAcceptRequested{});
    f.add(ProductImportDraftAcceptRequested{});
    EXPECT_EQ(f.failures(), (std::vector<QString>{QStringLiteral("PRODUCT_IMPORT_ACCEPT_EMPTY"),
                                                  QStringLiteral("PRODUCT_IMPORT_ACCEPT_EMPTY")}));
    // Applying a price to all lines of an empty document is refused, and the typed cells drop.
    f.effects.clear();
    // Each refusal is awaited before the next request. The reset version rises to 1 and then to 2,
    // which lets the table drop typed text even though the stored values did not change.
    for (int i = 1; i <= 2; ++i) {
        f.add(ProductImportDraftSupplyPriceAppliedToAll{10.0});
        ASSERT_TRUE(waitUntil([&] { return f.failures().size() == std::size_t(i); }));
        EXPECT_EQ(f.edits->state().editResetVersion, i);
    }
    EXPECT_EQ(f.failures(), (std::vector<QString>{kRefused, kRefused}));
    EXPECT_FALSE(f.state().isAccepted);
}

TEST(ProductImportDraftBloc, WithoutCatalogueOperationsNothingIsWritten) {
    // The second grant is switched on to show that the right to make cards does not stand in for
    // catalogue operations.
    DraftFixture f({{"catalog-operations", false}, {"product-create", true}});
    const auto document = f.newDraft();
    f.open(document);
    // The quantity event below needs a real row, so an empty table has to end the test here.
    ASSERT_FALSE(f.state().rows.empty());
    const auto row = f.state().rows.front();
    // Scan mode can be switched on without the permission; it is the scan itself that is refused.
    scanOn(f);
    f.add(ProductImportDraftBarcodeScanned{QStringLiteral("111"), false});
    f.add(ProductImportDraftQuantityChanged{row, 3.0});
    f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    f.add(ProductImportDraftDeleteRequested{});
    // One refusal each for the scan, the quantity, the created card and the deletion. A request
    // that failed silently would leave the count at 3 and the wait would fail.
    ASSERT_TRUE(waitUntil([&] { return f.failures().size() == 4; }));
    for (const auto& key : f.failures()) EXPECT_EQ(key, QStringLiteral("PRODUCT_IMPORT_NOT_ALLOWED"));
    EXPECT_TRUE(f.lines().empty());
    EXPECT_FALSE(f.state().isDeleted);
    // Reads the document from the database, because the state alone could not show whether the
    // deletion had been written.
    EXPECT_TRUE(runSync(f.t.db->dao<ProductImportDao>().readDocument(document.id)).has_value());
}

TEST(ProductImportDraftBloc, RowEditsCreateAndChangeLines) {
    DraftFixture f;
    f.open(f.newDraft());
    // Looks the row up in the current state on every call, so each edit starts from the row as it
    // is now. A missing row is recorded with ADD_FAILURE, since ASSERT macros cannot be used in a
    // function that returns a value.
    auto rowOf = [&](const QString& id) {
        for (const auto& r : f.state().rows)
            if (r.productId == id) return r;
        ADD_FAILURE() << "no row " << id.toStdString();
        return ProductImportDraftRowEntity{};
    };
    // A supply price on a product not yet received: a line of 0 with the catalogue's retail price
    // and supplier, which receives nothing.
    f.add(ProductImportDraftSupplyPriceChanged{rowOf("p1"), 1000.0});
    ASSERT_TRUE(f.waitFor([&](const auto& s) { return rowOf("p1").line.has_value() && s.rows.size() > 1; }));
    auto line = *rowOf("p1").line;
    // The typed supply price 1000 replaces the catalogue's 80, while the retail price 100 and the
    // supplier sup1 are taken over from the catalogue. The line exists but receives 0, so it is
    // left out of the receiving count.
    EXPECT_EQ(line.measurementValue, 0.0);
    EXPECT_EQ(line.supplyPrice, 1000.0);
    EXPECT_EQ(line.retailPrice, 100.0);
    EXPECT_EQ(line.supplierId, QStringLiteral("sup1"));
    EXPECT_EQ(f.state().receivingLineCount, 0);
    // The stepper's "+" on it, and on a product without a line.
    f.add(ProductImportDraftQuantityChanged{rowOf("p1"), 1.0});
    f.add(ProductImportDraftQuantityChanged{rowOf("p2"), 1.0});
    // p1 rises from 0 to 1 on its existing line and p2 gets a new one, which makes two receiving
    // lines.
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 2; }));
    EXPECT_EQ(rowOf("p2").line->retailPrice, 50.0);
    // Markup 25 at retail precision 0 on every line with a supply price.
    f.add(ProductImportDraftMarkupAppliedToAll{25});
    // 1000 x 1.25 = 1250, with nothing to round at precision 0.
    ASSERT_TRUE(f.waitFor([&](const auto&) { return rowOf("p1").line->retailPrice == 1250.0; }));
    EXPECT_EQ(rowOf("p2").line->retailPrice, 50.0) << "a line without supply price keeps its retail price";
    // Clearing the catalogue supplier of a product without a line: a line of 0 without supplier.
    const auto eggplant = rowOf("m1");
    ASSERT_FALSE(eggplant.line);
    f.add(ProductImportDraftSupplierChanged{rowOf("p1"), std::nullopt});
    ASSERT_TRUE(f.waitFor([&](const auto&) { return !rowOf("p1").line->supplierId.has_value(); }));
    // Stepping down to nothing removes the line; the row stays in the catalogue.
    f.add(ProductImportDraftQuantityChanged{rowOf("p2"), std::nullopt});
    // Only p1 is still received. The row of p2 must remain without a line, since this tab lists
    // the catalogue and not just the document.
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
    EXPECT_FALSE(rowOf("p2").line.has_value());
    // Covers the whole sequence: none of the edits above may have raised a failure notice.
    EXPECT_TRUE(f.failures().empty());
}

TEST(ProductImportDraftBloc, ThePageStepsBackWhenItsRowsVanish) {
    DraftFixture f;
    f.open(f.newDraft());
    // Three lines of 1 each, so that with a limit of 2 the first page holds two rows and the
    // second holds one.
    for (const char* id : {"p1", "p2", "m1"}) f.add(ProductImportDraftCardCreated{QString::fromLatin1(id)});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 3; }));
    f.add(ProductImportDraftTabChanged{ProductImportDraftTab::toImport});
    f.add(ProductImportDraftLimitChanged{2});
    f.add(ProductImportDraftPageChanged{2});
    // Waits for the page to be loaded, as the next step takes its first row; a row of the previous
    // page would empty nothing.
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.page == 2 && !s.isLoading && s.rows.size() == 1; }));
    // A quantity of 0 takes the row out of this tab. Two rows are left, they fit on page 1, and
    // page 2 no longer exists, so the editor has to go back by itself.
    f.add(ProductImportDraftQuantityChanged{f.state().rows.front(), 0.0});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.page == 1 && s.totalCount == 2 && s.rows.size() == 2; }));
}

TEST(ProductImportDraftBloc, AcceptanceLeavesAndDeletionLeavesOnce) {
    {
        DraftFixture f;
        f.open(f.newDraft());
        f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
        // An acceptance needs a receiving line, so the test waits until the editor has counted it.
        ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
        f.add(ProductImportDraftAcceptRequested{});
        f.add(ProductImportDraftDeleteRequested{});  // ignored while the acceptance runs
        // Both are awaited: the flag tells that the request succeeded, the status that the stored
        // document has come back as accepted.
        ASSERT_TRUE(f.waitFor([](const auto& s) { return s.isAccepted && !s.isDraft(); }));
        const auto leaves = f.effectsOf<ProductImportDraftLeave>();
        ASSERT_EQ(leaves.size(), 1u);
        EXPECT_TRUE(leaves.front().accepted);
        EXPECT_EQ(f.state().tab, ProductImportDraftTab::toImport);
        // The ignored deletion must be dropped quietly, without a notice to the user.
        EXPECT_TRUE(f.failures().empty());
    }
    {
        DraftFixture f;
        f.open(f.newDraft());
        f.add(ProductImportDraftDeleteRequested{});
        ASSERT_TRUE(f.waitFor([](const auto& s) { return s.isDeleted && !s.isDeleting; }));
        // The vanished document could cause a second leave besides the one from the request.
        // Pending events are handled first so that it would be counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(f.effectsOf<ProductImportDraftLeave>().size(), 1u);
        EXPECT_FALSE(f.effectsOf<ProductImportDraftLeave>().front().accepted);
    }
}

// The sheet is made of what the table shows at the moment it is asked for.
TEST(ProductImportDraftBloc, DownloadLeavesOutTheColumnsTheTableHidesNow) {
    // The first download runs with all columns shown, the second after one was hidden, so a set of
    // columns remembered from the start would fail the last check.
    DraftFixture f;
    f.open(f.newDraft());
    f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
    f.add(ProductImportDraftDownloadRequested{});
    // The exporter records the sheet before the controller has finished with its answer, so both
    // are awaited; otherwise the next request could meet a download that still runs.
    ASSERT_TRUE(waitUntil([&] { return f.exporter->exported.size() == 1 && !f.files->state().isDownloading; }));
    f.add(ProductImportDraftColumnsChanged{{ProductImportColumn::supplyPrice}});
    f.add(ProductImportDraftDownloadRequested{});
    ASSERT_TRUE(waitUntil([&] { return f.exporter->exported.size() == 2 && !f.files->state().isDownloading; }));
    ASSERT_EQ(f.exporter->hidden.size(), 2u);
    EXPECT_TRUE(f.exporter->hidden[0].empty());
    EXPECT_EQ(f.exporter->hidden[1], ProductImportColumns{ProductImportColumn::supplyPrice});
}

TEST(ProductImportDraftBloc, DownloadTakesTheReceivingLinesWithinTheSupplyBounds) {
    DraftFixture f;
    f.open(f.newDraft());
    for (const char* id : {"p1", "p2", "m1"}) f.add(ProductImportDraftCardCreated{QString::fromLatin1(id)});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 3; }));
    // p1 supplies at 80, p2 at 40, m1 has no supply price.
    f.add(ProductImportDraftSupplyPriceFilterApplied{40.0, 79.0});
    f.add(ProductImportDraftDownloadRequested{});
    ASSERT_TRUE(waitUntil([&] { return f.exporter->exported.size() == 1 && !f.files->state().isDownloading; }));
    // With the bounds 40 to 79, p1 at 80 falls out, p2 at 40 stays because the lower bound is
    // inclusive, and m1 falls out for having no supply price.
    ASSERT_EQ(f.exporter->exported[0].size(), 1u);
    EXPECT_EQ(f.exporter->exported[0][0].productId, QStringLiteral("p2"));
    EXPECT_EQ(f.effectsOf<ProductImportDraftNotice>().back().key, QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_SUCCESS"));
    // A cancelled save says nothing; bounds nothing passes say so.
    f.effects.clear();
    // An exporter that returns no path stands for a user who closed the save dialog. It still
    // reads and records the lines, hence the second entry in exported.
    f.exporter->answer.reset();
    f.add(ProductImportDraftDownloadRequested{});
    ASSERT_TRUE(waitUntil([&] { return f.exporter->exported.size() == 2 && !f.files->state().isDownloading; }));
    EXPECT_TRUE(f.effects.empty());
    f.add(ProductImportDraftSupplyPriceFilterApplied{500.0, std::nullopt});
    f.add(ProductImportDraftDownloadRequested{});
    ASSERT_TRUE(waitUntil([&] { return !f.failures().empty(); }));
    EXPECT_EQ(f.failures(), std::vector<QString>{QStringLiteral("PRODUCT_IMPORT_DOWNLOAD_EMPTY")});
    // Still 2: with nothing to write, the request ended without the exporter recording another
    // sheet.
    EXPECT_EQ(f.exporter->exported.size(), 2u);
}

// An export that tells its progress from a worker thread and runs until it is told to stop.
class StoppableExporter final : public ProductImportExporter {
public:
    // Set only after wanted() has turned false, so it shows that the export itself ended and not
    // merely that the state stopped showing it.
    bool stopped = false;
    QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity, ProductImportColumns,
                                                       ProductImportLineReader, std::vector<SupplierEntity>,
                                                       std::function<void(double)> progress,
                                                       std::function<bool()> wanted) override {
        // Progress is called from a thread other than the one the controllers run on, so the
        // callback must cope with that. The join makes sure the call is over before the export
        // goes on.
        std::thread([progress] { progress(0.25); }).join();
        while (wanted()) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        stopped = true;
        // Returns no path, just as a save cancelled in the dialog does.
        co_return std::nullopt;
    }
};

TEST(ProductImportDraftBloc, ADownloadShowsItsProgressAndStopsWhenCancelled) {
    DraftFixture f;
    auto exporter = std::make_shared<StoppableExporter>();
    // Passes its own exporter, so the recording one of the fixture stays unused here.
    f.open(f.newDraft(), exporter);
    f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
    f.effects.clear();
    f.add(ProductImportDraftDownloadRequested{});
    // Seeing 0.25 in the state proves that the value crossed from the worker thread, and that the
    // download is running when it is cancelled.
    ASSERT_TRUE(f.waitForFiles([](const auto& s) { return s.isDownloading && s.downloadShare == 0.25; }));
    f.add(ProductImportDraftDownloadCancelled{});
    ASSERT_TRUE(f.waitForFiles([](const auto& s) { return !s.isDownloading; }));
    EXPECT_TRUE(exporter->stopped);
    // The share goes back to 0, so the next download does not start with the old progress.
    EXPECT_EQ(f.files->state().downloadShare, 0.0);
    EXPECT_TRUE(f.effects.empty()) << "a stopped export says nothing";
}

TEST(ProductImportDraftBloc, TheHeaderSaveChecksItsFieldsAndANewShopReloadsTheRows) {
    DraftFixture f;
    f.open(f.newDraft());
    // A name of blanks and a missing shop are each refused under their own key. Both notices are
    // there without waiting, so these checks run before anything is sent to the database.
    f.add(ProductImportDraftHeaderSaveRequested{QStringLiteral("   "), QStringLiteral("s1")});
    f.add(ProductImportDraftHeaderSaveRequested{QStringLiteral("Morning"), QString()});
    EXPECT_EQ(f.failures(), (std::vector<QString>{QStringLiteral("PRODUCT_IMPORT_NO_NAME"), QStringLiteral("PRODUCT_IMPORT_NO_SHOP")}));
    // Moves away from the catalogue tab, so that the later check can tell a kept tab from one
    // reset by the change of shop.
    f.add(ProductImportDraftTabChanged{ProductImportDraftTab::toImport});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.tab == ProductImportDraftTab::toImport && !s.isLoading; }));
    // The blanks around the name are cut off before it is stored, as the comparison with Morning
    // below shows.
    f.add(ProductImportDraftHeaderSaveRequested{QStringLiteral("  Morning "), QStringLiteral("s2")});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.document.shopId == QStringLiteral("s2"); }));
    EXPECT_EQ(f.state().document.name, QStringLiteral("Morning"));
    EXPECT_EQ(f.state().tab, ProductImportDraftTab::toImport) << "a new shop keeps the tab";
    // The document shows the new shop before its rows are reloaded, and the next step needs both
    // the save and the reload to be over.
    ASSERT_TRUE(f.waitFor([](const auto& s) { return !s.isLoading && !s.isSavingHeader; }));
    // Once accepted, the header is no longer saved.
    f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 1; }));
    // Accepts behind the editor's back, through the repository. The header request sent next must
    // be refused whether or not the editor has heard of it yet.
    ASSERT_TRUE(runSync(f.repo->acceptDraft(f.state().document.id)));
    f.effects.clear();
    f.add(ProductImportDraftHeaderSaveRequested{QStringLiteral("Evening"), QStringLiteral("s1")});
    ASSERT_TRUE(waitUntil([&] { return !f.failures().empty(); }));
    EXPECT_EQ(f.failures(), std::vector<QString>{kRefused});
    // The saving flag has to be cleared after a refusal as well, or the form would stay busy.
    EXPECT_FALSE(f.state().isSavingHeader);
}

TEST(ProductImportDraftBloc, PriceTagsGoToTheDocumentsShop) {
    DraftFixture f;
    f.open(f.newDraft());
    // Without receiving lines there is nothing to print, and the user gets a notice where the
    // print effect would otherwise come.
    f.add(ProductImportDraftPriceTagsRequested{});
    ASSERT_TRUE(waitUntil([&] { return !f.failures().empty(); }));
    EXPECT_EQ(f.failures(), std::vector<QString>{QStringLiteral("PRODUCT_IMPORT_PRICE_TAGS_EMPTY")});
    // p2 is added before p1, against the order of their ids and names, which gives the check of
    // the first tag its meaning.
    f.add(ProductImportDraftCardCreated{QStringLiteral("p2")});
    f.add(ProductImportDraftCardCreated{QStringLiteral("p1")});
    ASSERT_TRUE(f.waitFor([](const auto& s) { return s.receivingLineCount == 2; }));
    f.add(ProductImportDraftPriceTagsRequested{});
    f.add(ProductImportDraftPriceTagsRequested{});  // while the first reads: ignored
    ASSERT_TRUE(waitUntil([&] { return !f.effectsOf<ProductImportDraftPrintPriceTags>().empty() && !f.files->state().isPreparingPriceTags; }));
    // Gives a second print effect the chance to arrive before the count, in case the repeated
    // request was not ignored.
    QCoreApplication::processEvents();
    const auto tags = f.effectsOf<ProductImportDraftPrintPriceTags>();
    ASSERT_EQ(tags.size(), 1u);
    // The shop is the one the draft was made for.
    EXPECT_EQ(tags[0].shopId, QStringLiteral("s1"));
    ASSERT_EQ(tags[0].products.size(), 2u);
    EXPECT_EQ(tags[0].products[0].product().id, QStringLiteral("p2"));
}

}  // namespace
}  // namespace marvo::test::draft_bloc_test
