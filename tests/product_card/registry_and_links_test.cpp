/*
 * Exercises the product card repository's look-ups, links and lists against a scripted fake back
 * office and a SQLite database. A test sets the server's replies or stores rows, runs a repository
 * call to its end with runSync, and compares the answer, the requests the server saw and the rows
 * left behind. Tables of cases build a new fixture for each row, so neither scripted faults nor
 * request counts carry over. Fallbacks to stored data are reached by setting the server's stopped
 * flag between the set-up and the call.
 */
#include "card_back_office.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/network/http/http_types.h"
#include "product_card_fixture.h"
#include "shared/domain/request_flight.h"

namespace marvo::test::registry_and_links_test {
namespace {

using namespace product_card;
using card_back_office::LinkingBackOffice;
using card_back_office::linkPath;
using card_back_office::storedCard;

// At namespace scope, so the lambdas in the case tables can use it without a capture.
const QString gs1Path = QStringLiteral("/v2/gs1-product");
const QString categoryPath = QStringLiteral("/v2/category");

// Empty texts (sku, package_code) become absent values, while " Ahmad " keeps its blanks, so texts
// are not trimmed. The record is taken even though its own barcode, 478, differs from the one
// asked for.
TEST(ProductCardRegistry, aFoundBarcodeGivesItsRecordWithEmptyTextsLeftOut) {
    CardFixture f;
    f.api.server.json("GET", gs1Path,
                      {{"products", Json::array({{{"id", "g-1"}, {"name", "Green tea"}, {"sku", ""}, {"barcode", "478"},
                                                  {"brand_name", " Ahmad "}, {"category_name", "Tea"}, {"ikpu", "0210"},
                                                  {"package_code", ""}}})}});
    const auto found = runSync(f.repo->lookupProductByBarcode(QStringLiteral("4780001000017")));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (Gs1LookupEntity{QStringLiteral("Green tea"), std::nullopt, QStringLiteral(" Ahmad "), QStringLiteral("Tea"),
                                       QStringLiteral("0210"), std::nullopt}));
    // The request asks for an exact match and a single record, so the choice is left to the server
    // and not made from a longer list.
    const auto seen = f.api.server.requests(gs1Path).front();
    EXPECT_EQ(seen.query.queryItemValue(QStringLiteral("barcode_exact_match")), QStringLiteral("4780001000017"));
    EXPECT_EQ(seen.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("1"));
}

// Separates "the registry does not know it" from "the registry could not be asked": 400, 404 and
// an empty list give an empty optional, while a 500 or a body that cannot be parsed throws. A
// caller that mixed the two would treat an outage as an unknown barcode.
TEST(ProductCardRegistry, anUnknownBarcodeIsNoAnswerAndAServerFailureIsAnError) {
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> arrange;
        bool throws;
    };
    const std::vector<Case> cases{
        {"400", [](auto& s) { s.failNext(gs1Path, 400); }, false},
        {"404", [](auto& s) { s.failNext(gs1Path, 404); }, false},
        {"empty list", [](auto& s) { s.json("GET", gs1Path, {{"products", Json::array()}}); }, false},
        {"500", [](auto& s) { s.failNext(gs1Path, 500); }, true},
        {"unreadable body", [](auto& s) { s.badJsonNext(gs1Path); }, true},
    };
    for (const auto& c : cases) {
        // A fixture per case, so that a fault armed for the next request cannot reach the
        // following case.
        CardFixture f;
        c.arrange(f.api.server);
        if (c.throws) {
            EXPECT_ANY_THROW(runSync(f.repo->lookupProductByBarcode(QStringLiteral("478")))) << c.name;
        } else {
            EXPECT_FALSE(runSync(f.repo->lookupProductByBarcode(QStringLiteral("478")))) << c.name;
        }
    }
}

TEST(ProductCardLink, theServerTakesTheLinkFirstAndTheLocalCardGetsTheBarcodeOnce) {
    CardFixture f;
    f.api.server.json("POST", linkPath, {{"message", "ok"}});
    // The card has to be stored before the link, because the repository returns the local card and
    // adds the barcode to it. It starts with one barcode, so the new one can be seen to go after
    // it: {old} becomes {old, 478}.
    ASSERT_TRUE(runSync(f.t.db->dao<ProductDao>().addUpdate(storedCard(QStringLiteral("p-1"), {QStringLiteral("old")}))));
    const auto linked = runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1")));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->id, QStringLiteral("p-1"));
    EXPECT_EQ(f.stored(QStringLiteral("p-1"))->additionalBarcodes(), (std::vector<QString>{QStringLiteral("old"), QStringLiteral("478")}));
    const auto seen = f.api.server.requests(linkPath).front();
    EXPECT_EQ(seen.json(), (Json{{"product_id", "p-1"}, {"barcode", "478"}}));

    // Linking the same barcode again still asks the server; locally it stays once.
    runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1")));
    EXPECT_EQ(f.api.server.hits(linkPath), 2);
    EXPECT_EQ(f.stored(QStringLiteral("p-1"))->additionalBarcodes().size(), 2u);
}

// The refusal comes as an error object in the JSON body; its message must reach the exception, and
// the local card must stay without the barcode. An exception of another type would leave the try
// block uncaught and fail the test as well.
TEST(ProductCardLink, aRefusalChangesNothingAndACardNotStoredYetIsNoProduct) {
    CardFixture f;
    ASSERT_TRUE(runSync(f.t.db->dao<ProductDao>().addUpdate(storedCard(QStringLiteral("p-1"), {}))));
    f.api.server.json("POST", linkPath, {{"error", {{"code", "30001"}, {"message", "barcode in use"}}}});
    try {
        runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1")));
        ADD_FAILURE() << "a refused link was taken";
    } catch (const ProductCardRefusedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("barcode in use"));
    }
    EXPECT_TRUE(f.stored(QStringLiteral("p-1"))->additionalBarcodes().empty());

    // The server now agrees, so the empty result comes from p-9 having no stored card and not from
    // a refusal.
    f.api.server.json("POST", linkPath, {{"message", "ok"}});
    EXPECT_FALSE(runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-9"), QStringLiteral("S1"))));
}

// However the answer of a link is lost, the server may hold the link: it is looked for on the card
// before anything is sent again, and the back office gets the link once. Found at once, the local
// card takes the barcode; not shown yet, the cashier is told it failed, and the next press finds it.
TEST(ProductCardLink, aLinkWhoseAnswerWasLostIsMadeOnce) {
    // Kept outside the table because one case captures it by reference and uses it when the loop
    // arms the fault.
    const QByteArray proxyPage = "<html><body>502 Bad Gateway</body></html>";
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> lose;
        bool shownAtOnce;  // the look-up right after the lost answer finds the link
    };
    const Case cases[] = {
        {"time-out", [](FakeBackOffice& s) { s.loseAnswerNext("POST", linkPath); }, true},
        {"dropped connection", [](FakeBackOffice& s) { s.dropAnswerNext(linkPath); }, true},
        {"a gateway's 504", [](FakeBackOffice& s) { s.loseAnswerNext("POST", linkPath, 504); }, true},
        {"a proxy's page", [&proxyPage](FakeBackOffice& s) { s.failNext(linkPath, 502, 1, proxyPage); }, false},
        {"dropped connection, the look-up fails too", [](FakeBackOffice& s) {
             // Two faults on different paths: the answer to the link is dropped, then the search
             // that would look for it gets a 503. The server holds the link, but the first press
             // cannot find that out.
             s.dropAnswerNext(linkPath);
             s.failNext(QStringLiteral("/v2/product-search"), 503);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardFixture f(400);
        // Records in `linked` what the back office really holds, whatever answer the client got.
        // It is set up before the fault is armed, and the test reads it to tell a lost answer from
        // a request that was never carried out.
        LinkingBackOffice server(f.api.server);
        ASSERT_TRUE(runSync(f.t.db->dao<ProductDao>().addUpdate(storedCard(QStringLiteral("p-1"), {}))));
        c.lose(f.api.server);
        std::optional<SaleProductEntity> linked;
        if (c.shownAtOnce) {
            linked = runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1")));
        } else {
            EXPECT_ANY_THROW(runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1"))));
            // The failed press leaves one row behind, which is how a later press knows that a link
            // may already exist and must be looked for first.
            EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt WHERE kind = 'barcodeLink'")), 1);
            // The next press looks first: a link the server holds is not sent again; one it never
            // got (the proxy's page stood for it) is not sent while the back office may still be
            // making it, and once its flight is over it is sent, once.
            if (server.linked.empty()) {
                // Only the proxy's page gets here, since in the other failing case the server
                // already holds the link. The look-up finds nothing, but that does not prove the
                // request is dead, so the press is refused with its own exception instead of being
                // sent again.
                EXPECT_THROW(runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1"))),
                             product_card::ProductLinkUnsettledException);
                // Settling inside the flight time returns 1, the request still in doubt, and the
                // next check shows that it sent nothing by itself.
                EXPECT_EQ(runSync(f.repo->settleRequestsInDoubt()), 1) << "kept in doubt at the session's start";
                EXPECT_TRUE(server.linked.empty());
                // Moves the fixture's clock past the flight time with 2000 ms to spare, so no real
                // waiting is needed. From here the earlier request can no longer arrive, and
                // sending it again cannot make a second link.
                f.clock.advanceMs(std::chrono::duration_cast<std::chrono::milliseconds>(requestFlight).count() + 2000);
            }
            // After a proxy's page this press sends the link again; after the double fault it
            // finds the link the server already has. Both ways must end with the same state,
            // checked below for all cases together.
            linked = runSync(f.repo->linkBarcode(QStringLiteral("478"), QStringLiteral("p-1"), QStringLiteral("S1")));
        }
        ASSERT_TRUE(linked);
        EXPECT_EQ(linked->id, QStringLiteral("p-1"));
        EXPECT_EQ(server.linked, (std::vector<std::string>{"478"})) << "linked once on the back office";
        EXPECT_EQ(f.stored(QStringLiteral("p-1"))->additionalBarcodes(), (std::vector<QString>{QStringLiteral("478")}));
        // The doubt has to be cleared on every path, or later presses would go on treating the
        // link as unsettled.
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 0);
    }
}

// A deletedAt of 0 marks a live category. Without children the subRows key is left out altogether,
// not sent as an empty list.
Json category(const std::string& id, qint64 deletedAt = 0, Json children = nullptr) {
    Json c = {{"id", id}, {"name", "Cat " + id}, {"parent_id", ""}, {"product_count", 0}, {"company_id", "C1"},
              {"is_open", false}, {"level_number", 0}, {"from_parent", false}, {"super_parent_id", ""}, {"deleted_at", deletedAt}};
    if (!children.is_null()) c["subRows"] = children;
    return c;
}

// `total` is the company's whole count as the server states it (0: not stated).
Json page(int from, int count, int total = 0) {
    // Ids run on from `from`: page(500, 3) holds c500, c501 and c502. Two calls with the same
    // arguments give the same ids, which is how a repeated page is made.
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(category("c" + std::to_string(from + i)));
    return {{"count", total}, {"categories", list}};
}

TEST(ProductCardCategories, pagesAreReadUntilOneIsShortOrRepeatsAndDeletedNodesLeaveTheirChildren) {
    struct Case {
        const char* name;
        std::vector<Json> pages;
        int requests;
        std::size_t options;
    };
    // A page counts as full at 500. With 120 the walk stops after one request; 500 then 3 takes
    // two requests and gives 503; the same 500 twice takes two requests but adds nothing the
    // second time. When the stated count of 500 is reached, the second page is not asked for
    // although one is scripted. The deleted "top" is dropped while "a" and "b" remain, giving 2.
    const std::vector<Case> cases{
        {"a short page ends the walk", {page(0, 120)}, 1, 120},
        {"a repeated page ends the walk", {page(0, 500), page(0, 500)}, 2, 500},
        {"two pages", {page(0, 500), page(500, 3)}, 2, 503},
        {"a full page that reaches the stated count ends the walk", {page(0, 500, 500), page(500, 500, 500)}, 1, 500},
        {"a deleted category's children stay",
         {{{"count", 1}, {"categories", Json::array({category("top", 1700000000, Json::array({category("a"), category("b")}))})}}}, 1, 2},
    };
    for (const auto& c : cases) {
        CardFixture f;
        f.api.server.route("GET", categoryPath, [&c](const SeenRequest& r) {
            // Page numbers in the query start at 1, so page 1 is pages[0]. Past the end of the
            // script an empty page is served, so a walk that goes too far still ends and shows up
            // in the request count.
            const int n = r.query.queryItemValue(QStringLiteral("page")).toInt();
            return FakeReply::json(n - 1 < static_cast<int>(c.pages.size()) ? c.pages[n - 1] : page(0, 0));
        });
        const auto options = runSync(f.repo->loadCategories());
        EXPECT_EQ(f.api.server.hits(categoryPath), c.requests) << c.name;
        EXPECT_EQ(options.size(), c.options) << c.name;
    }
}

TEST(ProductCardCategories, withTheServerDownTheStoredLiveCategoriesAreOffered) {
    CardFixture f;
    CatalogCategorySnapshot live;
    live.id = QStringLiteral("k-1");
    live.name = QStringLiteral("Drinks");
    // Copied from the live row so that only the id and the deletion time differ; a non-zero
    // deletedAt alone must keep it out of the options.
    CatalogCategorySnapshot gone = live;
    gone.id = QStringLiteral("k-2");
    gone.deletedAt = 5;
    runSync(f.t.db->dao<CatalogCategoryDao>().putAll({live, gone}));
    f.api.server.stopped = true;
    const auto options = runSync(f.repo->loadCategories());
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].key, QStringLiteral("k-1"));
}

TEST(ProductCardCategories, theTreeKeepsLevelsAndNearestLiveParentsAndFallsBackToTheStoredRows) {
    CardFixture f;
    // Every node states level_number 0 and an empty parent_id, so the expected levels and parents
    // can only come from the nesting: t, a and b get 0, 1 and 2. The list is flat, with each
    // parent ahead of its children. As "d" is deleted and has no parent, "e" moves up to level 0
    // with none.
    const Json tree = Json::array({category("t", 0, Json::array({category("a", 0, Json::array({category("b")}))})),
                                   category("d", 1700000000, Json::array({category("e")}))});
    f.api.server.json("GET", categoryPath, {{"count", 2}, {"categories", tree}});
    const auto nodes = runSync(f.repo->loadCategoryTree());
    const std::vector<CategoryNodeEntity> expected{
        {QStringLiteral("t"), QStringLiteral("Cat t"), std::nullopt, 0},
        {QStringLiteral("a"), QStringLiteral("Cat a"), QStringLiteral("t"), 1},
        {QStringLiteral("b"), QStringLiteral("Cat b"), QStringLiteral("a"), 2},
        {QStringLiteral("e"), QStringLiteral("Cat e"), std::nullopt, 0},  // in the deleted node's place
    };
    EXPECT_EQ(nodes, expected);

    // The stored rows carry no nesting, so the parent comes from parentId and the level from the
    // length of allParentIds: one ancestor, k-1, puts k-2 at level 1. The third row is a deleted
    // copy of the child and must not appear.
    CatalogCategorySnapshot top;
    top.id = QStringLiteral("k-1");
    top.name = QStringLiteral("Drinks");
    top.parentId = QString();
    CatalogCategorySnapshot child = top;
    child.id = QStringLiteral("k-2");
    child.name = QStringLiteral("Juice");
    child.parentId = QStringLiteral("k-1");
    child.allParentIds = {QStringLiteral("k-1")};
    CatalogCategorySnapshot gone = child;
    gone.id = QStringLiteral("k-3");
    gone.deletedAt = 5;
    runSync(f.t.db->dao<CatalogCategoryDao>().putAll({top, child, gone}));
    f.api.server.stopped = true;
    const auto stored = runSync(f.repo->loadCategoryTree());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (CategoryNodeEntity{QStringLiteral("k-1"), QStringLiteral("Drinks"), std::nullopt, 0})) << "an empty parent is none";
    EXPECT_EQ(stored[1], (CategoryNodeEntity{QStringLiteral("k-2"), QStringLiteral("Juice"), QStringLiteral("k-1"), 1}))
        << "without a stored level, the number of ancestors";
}

TEST(ProductCardCustomFields, aNewFieldIsMadeDynamicOnTheServerAndARefusalCarriesItsText) {
    CardFixture f;
    const QString path = QStringLiteral("/v2/product-characteristic");
    f.api.server.json("POST", path, {{"id", "ch-new"}});
    const auto made = runSync(f.repo->createCustomField(QStringLiteral("Colour")));
    // The new field takes its id from the reply and its name from the call, and its system name is
    // empty.
    EXPECT_EQ(made, (ProductCustomFieldEntity{QStringLiteral("ch-new"), QStringLiteral("Colour"), QString()}));
    const Json body = f.api.server.requests(path).front().json();
    EXPECT_EQ(body, (Json{{"company_id", "C1"}, {"name", "Colour"}, {"is_editable", true}, {"is_dynamic", true}}));

    // This reply carries an id as well as an error; the error must win, or a refused field would
    // be returned as if it had been made.
    f.api.server.json("POST", path, {{"id", "ch-x"}, {"error", {{"code", "ALREADY_EXISTS"}, {"message", "Field exists"}}}});
    try {
        runSync(f.repo->createCustomField(QStringLiteral("Colour")));
        ADD_FAILURE() << "a refusal must throw";
    } catch (const ProductCardRefusedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field exists"));
    }
    EXPECT_EQ(runSync(f.t.db->dao<ProductCharacteristicDao>().getAll()).size(), 0u) << "the new field is not stored here";
}

// Values come from two places: a card created through the repository and cards stored directly.
// "green" is in both and must be listed once, at the front. "black" would come first in
// alphabetical order, so the position shows that the created card's value leads.
TEST(ProductCardCustomFields, withTheServerDownTheOfflineCardsValuesComeFirstWithoutRepeats) {
    CardFixture f;
    auto offline = aCard();
    offline.customFields = {{QStringLiteral("ch-1"), QStringLiteral("green")}};
    runSync(f.repo->createProduct(offline, QStringLiteral("S1"), true, {}, false));
    ProductSnapshot known = storedCard(QStringLiteral("p-2"), {});
    ProductCustomFieldTableData value;
    value.productId = QStringLiteral("p-2");
    value.customFieldId = QStringLiteral("ch-1");
    for (const auto* v : {"black", "green", " green", ""}) {
        // "green" and " green" trim to the same text, so the hash of the untrimmed value is added
        // to give each its own product id; with equal ids one card would replace the other.
        ProductSnapshot withValue = storedCard(QStringLiteral("p-") + QString::fromLatin1(v).trimmed() + QString::number(qHash(QString::fromLatin1(v))), {});
        ProductCustomFieldTableData field = value;
        field.productId = withValue.product().id;
        field.customFieldValue = QString::fromLatin1(v);
        // The snapshot is rebuilt around the same product, with the field row in its last list and
        // the other lists empty.
        ASSERT_TRUE(runSync(f.t.db->dao<ProductDao>().addUpdate(
            ProductSnapshot(withValue.product(), {}, {}, {}, {}, {}, {}, {}, {}, {}, {field}))));
    }
    f.api.server.stopped = true;
    const auto options = runSync(f.repo->loadCustomFieldValues(QStringLiteral("ch-1")));
    std::vector<QString> names;
    for (const auto& o : options) names.push_back(o.name);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), QStringLiteral("green"));
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("green")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral(" green")), 1);  // the repeat test does not trim
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("black")), 1);
    // The card with an empty value is stored like the others, but an empty text is no choice to
    // offer.
    EXPECT_EQ(std::count(names.begin(), names.end(), QString()), 0);
}

// The defaults describe a field that would be offered: dynamic and not deleted. Callers change one
// property at a time to see it left out.
Json characteristic(const char* id, const char* systemName, bool dynamic = true, qint64 deletedAt = 0) {
    return {{"id", id}, {"company_id", "C1"}, {"name", std::string("Field ") + id}, {"system_name", systemName},
            {"is_editable", true}, {"visible_when_deleted", false}, {"is_deletable", true}, {"is_dynamic", dynamic},
            {"type", "text"}, {"deleted_at", deletedAt}};
}

// Of the five fields sent only ch-1 remains: ch-2 is excluded by its system name, ch-3 is not
// dynamic, ch-4 has a deletion time of 9 and the last one has an empty id. The same filter must
// hold for the cache, where only ch-9 passes.
TEST(ProductCardCustomFields, onlyLiveDynamicFieldsOtherThanNtinAreOfferedFromTheServerOrTheCache) {
    CardFixture f;
    f.api.server.json("GET", QStringLiteral("/v2/product-characteristic"),
                      {{"product_characteristics", Json::array({characteristic("ch-1", "CLASS_CODE"), characteristic("ch-2", "NTIN"),
                                                                 characteristic("ch-3", "", false), characteristic("ch-4", "", true, 9),
                                                                 characteristic("", "")})},
                       {"active_count", 5},
                       {"deleted_count", 0}});
    auto fields = runSync(f.repo->loadCustomFields());
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], (ProductCustomFieldEntity{QStringLiteral("ch-1"), QStringLiteral("Field ch-1"), QStringLiteral("CLASS_CODE")}));

    ProductCharacteristicSnapshot stored;
    stored.id = QStringLiteral("ch-9");
    stored.name = QStringLiteral("Colour");
    stored.isDynamic = true;
    // Differs from the stored field only in id and system name, so its absence can be put down to
    // the NTIN name.
    ProductCharacteristicSnapshot ntin = stored;
    ntin.id = QStringLiteral("ch-10");
    ntin.systemName = QStringLiteral("NTIN");
    runSync(f.t.db->dao<ProductCharacteristicDao>().putAll({stored, ntin}));
    f.api.server.stopped = true;
    fields = runSync(f.repo->loadCustomFields());
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].id, QStringLiteral("ch-9"));
}

// The first call finds no stored units and goes to the server, which also fills the store. The
// second must be answered from there: the server is stopped and its request count stays at 1.
TEST(ProductCardUnits, withNoneStoredYetTheBackOfficesUnitsAreOfferedAndKept) {
    CardFixture f;
    const QString path = QStringLiteral("/v2/measurement-unit");
    f.api.server.json("GET", path,
                      {{"count", 1},
                       {"measurement_units", Json::array({{{"id", "u-1"}, {"name", "Piece"}, {"company_id", "C1"}, {"short_name", "pcs"},
                                                           {"precision", "1"}, {"is_editable", false}, {"is_default", true}}})}});
    const auto units = runSync(f.repo->loadMeasurementUnits());
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0], (MeasurementUnitItemEntity{QStringLiteral("u-1"), QStringLiteral("Piece"), QStringLiteral("pcs"), true}));
    f.api.server.stopped = true;
    EXPECT_EQ(runSync(f.repo->loadMeasurementUnits()).size(), 1u) << "kept for the next card";
    EXPECT_EQ(f.api.server.hits(path), 1);
}

// An application with the known id decides by its own status, 1 for on and 0 for off. Only when
// that id is missing is the name tried, ignoring case. So in the case where the id wins, a name
// match with status 1 does not help: the application with the known id has status 0, and the
// answer is false.
TEST(ProductCardScales, theScalesApplicationByIdOrElseByItsNameDecidesWhetherWeighedCardsGetAPlu) {
    const QString scalesId = QStringLiteral("b1ab72a1-1327-449f-b669-3ac34cfcadd2");
    auto app = [](QString id, QString name, qint64 status) {
        ApplicationTableData row;
        row.id = std::move(id);
        row.name = std::move(name);
        row.appCompanyStatus = status;
        return row;
    };
    struct Case {
        const char* name;
        std::vector<ApplicationTableData> installed;
        bool expected;
    };
    const std::vector<Case> cases{
        {"nothing installed", {}, false},
        {"the scales application, active", {app(scalesId, QStringLiteral("Scales"), 1)}, true},
        {"the scales application, switched off", {app(scalesId, QStringLiteral("Scales"), 0)}, false},
        {"known by its name in capitals", {app(QStringLiteral("a-2"), QString::fromUtf8("ШТРИХ-М весы"), 1)}, true},
        {"the id wins over a name",
         {app(QStringLiteral("a-2"), QString::fromUtf8("Штрих"), 1), app(scalesId, QStringLiteral("Scales"), 0)}, false},
        {"another application", {app(QStringLiteral("a-3"), QStringLiteral("Payments"), 1)}, false},
    };
    for (const auto& c : cases) {
        CardFixture f;
        runSync(f.t.db->dao<ApplicationDao>().replaceAll(c.installed));
        EXPECT_EQ(runSync(f.repo->checkScalesInstalled()), c.expected) << c.name;
    }
    // Watched: the answer first, then each change of it as applications come and go.
    CardFixture f;
    // Declared before the subscription whose callback holds a reference to it, so it is destroyed
    // after it.
    std::vector<bool> told;
    Stream<bool> watched = f.repo->watchScalesInstalled();
    auto listening = watched.listen([&](bool installed) { told.push_back(installed); });
    // The answer for the empty table has to arrive before the rows change, or the list of answers
    // would not start from a known point.
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    // One fixture serves all the cases here, so each replaceAll is a change from the case before
    // it and not a fresh start.
    for (const auto& c : cases) {
        runSync(f.t.db->dao<ApplicationDao>().replaceAll(c.installed));
        // Where the answer stays the same, as in the first and last cases, this passes at once and
        // cannot notice a repeat; the comparison of the whole list below does.
        EXPECT_TRUE(waitUntil([&] { return told.back() == c.expected; })) << c.name;
    }
    // The cases expect false, true, false, true, false, false after an initial false. The first
    // repeats the initial answer and the last repeats the one before it, so five answers are told
    // and not seven.
    EXPECT_EQ(told, (std::vector<bool>{false, true, false, true, false})) << "told only when the answer changes";
}

}  // namespace
}  // namespace marvo::test::registry_and_links_test
