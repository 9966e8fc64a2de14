/*
 * Builds the editor with its three controllers on a temporary database and gives tests one place
 * to send events and read results. DraftFixture stores the data and wires the repository in its
 * constructor; open() then makes the controllers, listens to their effects and waits until they
 * are ready. Events go in through add(), which picks the controller by the event's type, and come
 * back as state, as effects gathered in one list, or as lines read from the database. The
 * controllers are null until open() has run, so add(), state() and the waiting helpers need it
 * first.
 */
#pragma once

// A goods-receipt document editor over a real database file: a small catalogue of one shop with
// products that share barcodes, a service, an additional barcode and a supplier, the signed-in
// user's permissions, and the repository the session builds.
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "catalog/catalog_fixture.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/outbound_pending_hooks.h"
#include "core/local_source/sync_session_context.h"
#include "features/product_import/data/product_import_repository_impl.h"
#include "features/product_import/presentation/product_import_draft_controllers.h"
#include "features/sync_engine/public/outbound_intent_service.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"

namespace marvo::test::draft_fixture {

// Fixed answers for the intent service. The company c1 is the one the repository's callbacks and
// the stored supplier use, so the rows made by either side belong together.
struct DraftSession final : SyncSessionContext {
    [[nodiscard]] QString companyId() const override { return QStringLiteral("c1"); }
    [[nodiscard]] QString deviceId() const override { return QStringLiteral("device-1"); }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return QStringLiteral("2026-12-17T09:00:00.000Z"); }
    [[nodiscard]] QString orderPrefix() const override { return {}; }
    [[nodiscard]] qint64 orderSequence() const override { return 0; }
};

// Builds a catalogue entry for one product. Prices and supplier are optional, and what is not
// given is left out of the snapshot, so tests can also cover products that lack them.
inline ProductSnapshot good(const QString& id, const QString& name, std::optional<QString> barcode,
                            const char* type = product_types::product, std::vector<QString> extra = {},
                            std::optional<double> retail = std::nullopt, std::optional<double> supply = std::nullopt,
                            std::optional<QString> supplierId = std::nullopt, std::optional<QString> supplyCurrency = std::nullopt) {
    ProductTableData p = productRow(id, name, std::move(barcode));
    p.productTypeId = QString::fromLatin1(type);
    p.createdAt = QStringLiteral("2024-01-01");
    std::vector<ProductBarcodeTableData> barcodes;
    // Each additional barcode is stored as given and in lower case.
    for (const auto& code : extra) barcodes.push_back({id, code, code.toLower()});
    std::vector<ProductShopPriceTableData> prices;
    // One given price is enough for a price row; with neither there is no row at all, as for m1.
    // The row belongs to shop s1, so s2 has no prices of its own.
    if (retail || supply) {
        ProductShopPriceTableData price;
        price.productId = id;
        price.shopId = QStringLiteral("s1");
        price.retailPrice = retail;
        price.supplyPrice = supply;
        price.supplyCurrency = std::move(supplyCurrency);
        prices.push_back(price);
    }
    std::vector<ProductSupplierTableData> suppliers;
    // The name is made from the id in the same way as the supplier stored by the fixture, so sup1
    // is called Supplier sup1 in both places.
    if (supplierId) suppliers.push_back({id, *supplierId, QStringLiteral("c1"), QStringLiteral("Supplier ") + *supplierId});
    return ProductSnapshot(p, barcodes, {}, prices, {}, {}, {}, {}, {}, suppliers);
}

// Records what the editor exported; answers the path it is given (none: the user cancelled).
// With `holdAt` it reports that share done and goes on, as a long export does, until cancelled.
class RecordingExporter final : public ProductImportExporter {
public:
    // Only handed back as the result; this exporter writes no file.
    std::optional<QString> answer = QStringLiteral("/tmp/receipt.xlsx");
    std::optional<double> holdAt;
    std::vector<std::vector<ProductImportLineEntity>> exported;
    std::vector<ProductImportColumns> hidden;  // the columns each export left out
    QCoro::Task<std::optional<QString>> exportDocument(ProductImportEntity, ProductImportColumns hiddenColumns,
                                                       ProductImportLineReader lines, std::vector<SupplierEntity>,
                                                       std::function<void(double)> progress,
                                                       std::function<bool()> wanted) override {
        hidden.push_back(std::move(hiddenColumns));
        std::vector<ProductImportLineEntity> read;
        // The reader hands out the lines in parts and ends with an empty optional. The parts are
        // joined, so a test sees one list per export however the reader splits it.
        for (;;) {
            auto reading = lines.next();
            std::optional<std::vector<ProductImportLineEntity>> part = co_await std::move(reading);
            if (!part) break;
            read.insert(read.end(), part->begin(), part->end());
        }
        // Recorded before the answer is returned, so a cancelled export counts too, and a test can
        // see the entry while the controller still shows the download as running.
        exported.push_back(std::move(read));
        if (!holdAt) co_return answer;
        progress(*holdAt);
        // A repeating timer wakes the loop every 5 ms to ask whether the export is still wanted.
        // Between two ticks the event loop stays free to handle the cancellation.
        QTimer nextRows;
        nextRows.start(5);
        while (wanted()) co_await qCoro(&nextRows, &QTimer::timeout);
        co_return std::nullopt;
    }
};

// The order of the members matters: the database, the session and the clock come before the intent
// service and the repository that refer to them, so they are built earlier and destroyed later.
struct DraftFixture {
    TempDatabase t;
    DraftSession session;
    FakeClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0))};
    OutboundIntentService intents{*t.db, session,
                                  OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
                                  [] { return QStringLiteral("U1"); }};
    // Read through a callback whenever the repository asks, so a test can change it after
    // construction.
    bool multipleBarcodes = false;
    // The company's supply and retail currencies, as the settings give them.
    QString supplyCurrency = QStringLiteral("UZS");
    QString retailCurrency = QStringLiteral("UZS");
    std::shared_ptr<ProductImportRepositoryImpl> repo;
    // Shared with the controllers, so that a test can look at the recorded sheets and change the
    // answer between two exports.
    std::shared_ptr<RecordingExporter> exporter = std::make_shared<RecordingExporter>();
    ProductImportDraftControllers controllers;
    std::shared_ptr<ProductImportDraftBloc> bloc;          // the document and its table
    std::shared_ptr<ProductImportLineEditsBloc> edits;    // the line edits
    std::shared_ptr<ProductImportDraftFilesBloc> files;   // the sheet and the price tags
    std::vector<ProductImportDraftEffect> effects;        // of all three, as they came
    // Keeps the subscriptions for as long as the fixture wants to hear effects; the destructor
    // drops them first.
    std::vector<Subscription> heard;

    bool mayOperate = false;  // what the editor reads of the permissions

    // Takes the expected permission from the same list that is stored, so settle() knows what to
    // wait for. A list without catalog-operations leaves it false.
    explicit DraftFixture(const Grants& grants = {{"catalog-operations", true}}) {
        for (const auto& [slug, active] : grants)
            if (QLatin1String(slug) == QLatin1String("catalog-operations")) mayOperate = active;
        connectOutboundQueueToStores(*t.db);
        // The second shop exists for tests that move a document from one shop to another.
        storeShops(*t.db, {shopNamed("s1"), shopNamed("s2")});
        storePermissions(*t.db, grants);
        SupplierSnapshot supplier;
        supplier.id = QStringLiteral("sup1");
        supplier.companyId = QStringLiteral("c1");
        supplier.name = QStringLiteral("Supplier sup1");
        runSync(t.db->dao<SupplierDao>().putAll({supplier}));
        // Barcodes overlap on purpose: 333 is on two products, 666 on a product and a service, 444
        // on a service alone, and 999 is an additional code of p2. Only p1 (retail 100, supply 80)
        // and p2 (50 and 40) have prices, and only p1 has a supplier. Tests count on these
        // numbers, so a change here changes their expected sums.
        putProducts(*t.db, {good("p1", "Apple", "111", product_types::product, {}, 100, 80, QStringLiteral("sup1")),
                            good("p2", "Banana", "222", product_types::product, {"999"}, 50, 40),
                            good("a1", "Cherry red", "333"), good("a2", "Cherry yellow", "333"),
                            good("sv", "Delivery", "444", product_types::service),
                            good("m1", "Eggplant", "666"), good("m2", "Egg delivery", "666", product_types::service)});
        // Several callbacks capture this to read the fixture's current settings, so the fixture
        // must stay at its address while the repository is in use.
        repo = std::make_shared<ProductImportRepositoryImpl>(ProductImportRepositoryImpl::Parts{
            *t.db, intents, clock, [] { return QStringLiteral("c1"); }, [] { return QStringLiteral("s1"); },
            [] { return QStringLiteral("U1"); }, [] { return 0; }, [this] { return multipleBarcodes; },
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }, [this] { return supplyCurrency; },
            [this] { return retailCurrency; }});
    }
    // The listeners write into effects of this object, so they go first. The controllers are
    // closed next, while the database still exists, as members are destroyed only after this body.
    // Without open() there is nothing to close.
    ~DraftFixture() {
        heard.clear();
        if (bloc) controllers.close();
    }

    ProductImportEntity newDraft() { return runSync(repo->createDraft(QStringLiteral("Receipt"), QStringLiteral("s1"))); }

    // The editor of `document`, started and settled; its sheets go to `writer` when given.
    ProductImportDraftBloc& open(ProductImportEntity document, std::shared_ptr<ProductImportExporter> writer = {}) {
        controllers = makeProductImportDraftControllers(std::move(document), writer ? writer : exporter, repo);
        bloc = controllers.draft;
        edits = controllers.edits;
        files = controllers.files;
        // The edit and file controllers have effect types of their own. The effect is unpacked and
        // wrapped again as a ProductImportDraftEffect so that one list can hold them all; each
        // kind they send must therefore also be an alternative of that type.
        const auto hear = [this](const auto& effect) {
            std::visit([this](const auto& one) { effects.push_back(ProductImportDraftEffect{one}); }, effect);
        };
        // Listening starts before the start event is sent, so effects raised during the start are
        // recorded too.
        heard.push_back(bloc->listenEffects([this](const ProductImportDraftEffect& e) { effects.push_back(e); }));
        heard.push_back(edits->listenEffects(hear));
        heard.push_back(files->listenEffects(hear));
        bloc->add(ProductImportDraftStarted{});
        settle();
        return *bloc;
    }
    // Sends `event` to the controller that handles it, as the page's controls do.
    template <typename E>
    void add(E event) {
        // Sorted at compile time. An event type named in neither list goes to the document
        // controller, so a new line edit or file request has to be added to its list here.
        constexpr bool edit = std::is_same_v<E, ProductImportDraftCardCreated> || std::is_same_v<E, ProductImportDraftQuantityChanged> ||
                              std::is_same_v<E, ProductImportDraftSupplyPriceChanged> ||
                              std::is_same_v<E, ProductImportDraftRetailPriceChanged> ||
                              std::is_same_v<E, ProductImportDraftSupplierChanged> ||
                              std::is_same_v<E, ProductImportDraftSupplyPriceAppliedToAll> ||
                              std::is_same_v<E, ProductImportDraftRetailPriceAppliedToAll> ||
                              std::is_same_v<E, ProductImportDraftMarkupAppliedToAll> ||
                              std::is_same_v<E, ProductImportDraftSupplierAppliedToAll>;
        constexpr bool file = std::is_same_v<E, ProductImportDraftDownloadRequested> ||
                              std::is_same_v<E, ProductImportDraftDownloadCancelled> ||
                              std::is_same_v<E, ProductImportDraftPriceTagsRequested>;
        // With if constexpr the branches not taken are discarded, so an event has to be accepted
        // only by the controller it belongs to.
        if constexpr (edit) edits->add(std::move(event));
        else if constexpr (file) files->add(std::move(event));
        else bloc->add(std::move(event));
    }
    const ProductImportDraftState& state() const { return bloc->state(); }
    // Waits until the editor has its permissions and rows and no request runs.
    void settle() {
        // The line edits keep a permission flag of their own, so both are compared with the
        // expected value; an edit sent before its controller knows the permission could be judged
        // wrongly. A timeout is recorded as a failure, but the test goes on.
        EXPECT_TRUE(waitUntil([this] {
            const auto& s = bloc->state();
            return !s.isLoading && !s.isAccepting && !s.isDeleting && !files->state().isDownloading &&
                   !files->state().isPreparingPriceTags && !s.isSavingHeader && !s.shops.empty() && s.canOperate == mayOperate &&
                   edits->state().canOperate == mayOperate;
        }));
    }
    // Checks the condition on the document's state again and again until it holds. The result has
    // to be asserted by the caller, as a false one is not reported here.
    bool waitFor(const std::function<bool(const ProductImportDraftState&)>& done) {
        return waitUntil([this, &done] { return done(bloc->state()); });
    }
    bool waitForFiles(const std::function<bool(const ProductImportDraftFilesState&)>& done) {
        return waitUntil([this, &done] { return done(files->state()); });
    }
    template <typename E>
    std::vector<E> effectsOf() const {
        // Copies the matching effects in the order they arrived, so the result stays valid when a
        // test clears the list.
        std::vector<E> out;
        for (const auto& e : effects)
            if (const auto* found = std::get_if<E>(&e)) out.push_back(*found);
        return out;
    }
    // Notices of success are left out, so an empty result means that no failure was reported, not
    // that nothing was said.
    std::vector<QString> failures() const {
        std::vector<QString> out;
        for (const auto& n : effectsOf<ProductImportDraftNotice>())
            if (!n.success) out.push_back(n.key);
        return out;
    }
    // Reads from the database and not from the state, so it shows what was really written,
    // whatever tab, page or search the table is on.
    std::vector<ProductImportLineEntity> lines() { return runSync(repo->readLines(state().document.id)); }
    // Gives -1 when the product has no line, which keeps that apart from a line that exists with a
    // quantity of 0.
    double quantityOf(const QString& productId) {
        for (const auto& l : lines())
            if (l.productId == productId) return l.measurementValue;
        return -1;
    }
};

}  // namespace marvo::test::draft_fixture
