/*
 * Covers the reads behind the till screen: reference data as streams and one-shot reads, order
 * delivery counts, and product search. Tests write rows through the DAOs or plain SQL and then
 * look at what SaleReferenceData or SaleSearchRepositoryImpl makes of them. Streams are followed
 * by collecting emissions in vectors and waiting for a condition, while one-shot reads go through
 * runSync. Delivery counts join two sources, the stored orders and the snapshot held by
 * FakeOutbound, so a test sets both before it counts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/cashbox_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/loyalty_program_dao.h"
#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/database_sqlite/models/loyalty_program_snapshot.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/company_table.h"
#include "features/till/data/sale_product_lookup.h"
#include "features/till/data/sale_reference_data.h"
#include "features/till/data/sale_search_repository_impl.h"
#include "sale_test_support.h"
#include "shared/domain/outbound_status.h"

using namespace marvo;
using namespace marvo::test;

namespace {

const QString kEpos = QStringLiteral("dd2462f2-099d-49be-be54-830bd06212ba");

// Sets just the id and the status and leaves the other columns at their defaults. A status of
// std::nullopt stands for an empty column, which the flag test tells apart from 0.
ApplicationTableData catalogueRow(const QString& id, std::optional<qint64> status) {
    ApplicationTableData row;
    row.id = id;
    row.appCompanyStatus = status;
    return row;
}

TEST(SaleReferenceData, eposFlagFromTheIntegrationsCatalogue) {
    struct Case {
        const char* name;
        std::vector<ApplicationTableData> rows;
        bool expected;
    };
    // The flag needs the row with the id kEpos and status 1 in that same row. The first case has
    // an active row under another id, and the second puts an inactive foreign row first, so
    // neither a status alone nor the first row may decide.
    const Case cases[] = {
        {"no row", {catalogueRow(scalesApplicationId, 1)}, false},
        {"status 1", {catalogueRow(scalesApplicationId, 0), catalogueRow(kEpos, 1)}, true},
        {"status 0", {catalogueRow(kEpos, 0)}, false},
        {"status empty", {catalogueRow(kEpos, std::nullopt)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SaleReferenceData::eposEnabledIn(c.rows), c.expected) << c.name;
}

// Stands in for the reader of the outbound queue. Tests write to the public snapshot, and the next
// call of current() returns a copy of it as it is then; snapshots() gives a default stream, so
// changes are not announced through it.
class FakeOutbound final : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot snapshot;
    OutboundStatusSnapshot current() const override { return snapshot; }
    Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

// Members are initialised in the order they are declared, so outbound has to stay above data,
// which receives it. The test keeps its own pointer to the same fake and can change the queue
// after data was built. The company C1 is inserted because rows in the tests name it as their
// company.
struct Reference : ::testing::Test, SaleFixture {
    std::shared_ptr<FakeOutbound> outbound = std::make_shared<FakeOutbound>();
    SaleReferenceData data{*t.db, *storage, outbound};
    Reference() { t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C1')")); }
};

TEST_F(Reference, streamsFollowTheirSources) {
    // The vectors are declared before their streams and subscriptions. Locals are destroyed in
    // reverse order, so a vector captured by reference outlives the subscription that writes to
    // it.
    std::vector<bool> epos;
    auto eposStream = data.watchEposEnabled();
    auto s1 = eposStream.listen([&](bool v) { epos.push_back(v); });
    // The first value arrives without any write: an empty catalogue reads as false. Waiting for it
    // also makes the later epos.back() valid, since back() on an empty vector is undefined.
    ASSERT_TRUE(waitUntil([&] { return !epos.empty(); }));
    EXPECT_FALSE(epos.back());
    runSync(t.db->dao<ApplicationDao>().replaceAll({catalogueRow(kEpos, 1)}));
    ASSERT_TRUE(waitUntil([&] { return epos.back(); }));

    std::vector<CompanyEntity> companies;
    auto companyStream = data.listenCompany(QStringLiteral("C2"));
    auto s2 = companyStream.listen([&](const CompanyEntity& c) { companies.push_back(c); });
    // Events are given a chance to run before the check, otherwise an unwanted first emission
    // could still be waiting and the empty vector would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(companies.empty());  // no row yet: nothing emitted
    t.exec(QStringLiteral("INSERT INTO company (id) VALUES ('C2')"));
    // The same row is written twice, by SQL and then through the DAO. The wait starts after both
    // and asks just for some emission, so the test does not depend on which write brought it.
    runSync(t.db->dao<CompanyDao>().replace([] {
        CompanyTableData row;
        row.id = QStringLiteral("C2");
        return row;
    }()));
    ASSERT_TRUE(waitUntil([&] { return !companies.empty(); }));
    EXPECT_FALSE(companies.back().financesEnabled);  // an empty column is false

    std::vector<LoyaltyProgramEntity> programmes;
    auto loyaltyStream = data.listenLoyaltyProgram();
    auto s3 = loyaltyStream.listen([&](const LoyaltyProgramEntity& p) { programmes.push_back(p); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(programmes.empty());
    LoyaltyProgramSnapshot programme;
    programme.id = QStringLiteral("L1");
    programme.companyId = QStringLiteral("C1");
    programme.loyaltyProgramType = QStringLiteral("cashback");
    programme.cashbackPaymentPercent = 50;
    // Gold comes first although its numbers are higher than those of base. The checks below expect
    // it still at index 0, so the levels keep the order they were stored in and are not sorted by
    // threshold.
    programme.loyaltyProgramLevels = {{QStringLiteral("gold"), QStringLiteral("Gold"), 1000, 7.5, 2},
                                      {QStringLiteral("base"), QStringLiteral("Base"), 0, 2, 1}};
    runSync(t.db->dao<LoyaltyProgramDao>().replace(programme));
    ASSERT_TRUE(waitUntil([&] { return !programmes.empty(); }));
    EXPECT_EQ(programmes.back().loyaltyProgramType, QStringLiteral("cashback"));
    EXPECT_EQ(programmes.back().cashbackPaymentPercent, Num(50));
    ASSERT_EQ(programmes.back().loyaltyProgramLevels->size(), 2u);
    EXPECT_EQ(programmes.back().loyaltyProgramLevels->at(0).id, QStringLiteral("gold"));
    EXPECT_EQ(programmes.back().loyaltyProgramLevels->at(0).discount, Num(7.5));
}

// The fixture already holds one user, so adding U2 makes two.
TEST_F(Reference, sellersAreMappedAndFilteredAtEachChange) {
    auto withCashbox = saleUser(QStringLiteral("U2"), QStringLiteral("Bo"), {});
    withCashbox.currentCashboxId = QStringLiteral("CB1");
    runSync(t.db->dao<UserDao>().put(withCashbox));
    std::vector<std::vector<UserEntity>> seen;
    auto users = data.watchUsers();
    auto sub = users.listen([&](const std::vector<UserEntity>& u) { seen.push_back(u); });
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    ASSERT_EQ(seen.back().size(), 2u);  // key absent: every user
    // The cashbox must land on its own user: U2 has CB1, and the other user compares equal to an
    // empty string.
    for (const auto& u : seen.back()) EXPECT_EQ(u.currentCashboxId, u.id == QStringLiteral("U2") ? QStringLiteral("CB1") : QString());

    // The list is read again at the next change of the users tables.
    runSync(storage->setSellerUserIds({QStringLiteral("U2")}));
    runSync(t.db->dao<UserDao>().put(saleUser(QStringLiteral("U3"), QStringLiteral("Cy"), {})));
    // Three users are stored by now, but the list of sellers names U2 alone, so writing U3 causes
    // the emission without appearing in it. The wait asks for the size, so an emission with more
    // users in between does no harm.
    ASSERT_TRUE(waitUntil([&] { return seen.back().size() == 1; }));
    EXPECT_EQ(seen.back().front().id, QStringLiteral("U2"));
}

TEST_F(Reference, oneShotReads) {
    // Cashboxes: of the shop, then only those of an allowed shop; "" matches no shop.
    std::vector<CashboxSnapshot> boxes;
    for (auto [id, shop] : {std::pair{"CB1", "S1"}, std::pair{"CB2", "S2"}, std::pair{"CB3", "S1"}}) {
        CashboxSnapshot b;
        b.cashbox.id = QString::fromLatin1(id);
        b.cashbox.companyId = QStringLiteral("C1");
        b.cashbox.shopId = QString::fromLatin1(shop);
        b.cashbox.ePos = 1;
        boxes.push_back(b);
    }
    t.exec(QStringLiteral("INSERT INTO shops (id, company_id, name) VALUES ('S1', 'C1', 'One'), ('S2', 'C1', 'Two')"));
    runSync(t.db->dao<CashboxDao>().replaceAll(boxes));
    // The ids are not sorted here, so the order of the cashboxes is compared too. Each entity must
    // have an id, because it is dereferenced.
    auto idsOf = [](const std::vector<CashboxEntity>& v) {
        QStringList out;
        for (const auto& c : v) out << *c.id;
        return out;
    };
    struct Case {
        QStringList allowed;
        std::optional<QString> shop;
        QStringList expected;
    };
    // Both filters have to hold: shop S1 with only S2 allowed gives nothing. An absent shop lifts
    // the shop filter and returns the boxes of all allowed shops, whereas an empty string is still
    // a filter, so the two must not be swapped by a caller.
    const Case cases[] = {
        {{"S1", "S2"}, QStringLiteral("S1"), {"CB1", "CB3"}},
        {{"S2"}, QStringLiteral("S1"), {}},
        {{"S1", "S2"}, std::nullopt, {"CB1", "CB2", "CB3"}},
        {{"S1", "S2"}, QString(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(runSync(data.getCashBoxes(c.allowed, c.shop))), c.expected) << c.shop.value_or("none").toStdString();
    EXPECT_EQ(runSync(data.getCashBoxes({QStringLiteral("S1")}, QStringLiteral("S1"))).front().ePos, Num(1));

    // An unknown customer is a value with every field empty.
    EXPECT_EQ(runSync(data.getCustomer(QStringLiteral("nobody"))), CustomerEntity{});
    CustomerSnapshot customer;
    customer.id = QStringLiteral("K1");
    customer.companyId = QStringLiteral("C1");
    customer.firstName = QStringLiteral("Olga");
    customer.phoneNumbers = QStringList{QStringLiteral("+998901234567")};
    customer.balance = 12.5;
    customer.loyaltyProgramLevelId = QStringLiteral("gold");
    runSync(t.db->dao<CustomerDao>().put(customer));
    const auto k1 = runSync(data.getCustomer(QStringLiteral("K1")));
    EXPECT_EQ(k1.firstName, QStringLiteral("Olga"));
    // The phone numbers go in as a QStringList and come out as a std::vector, so the mapping has
    // to carry the elements over.
    EXPECT_EQ(k1.phoneNumbers, (std::vector<QString>{QStringLiteral("+998901234567")}));
    EXPECT_EQ(k1.balance, Num(12.5));
    EXPECT_EQ(k1.loyaltyProgramLevelId, QStringLiteral("gold"));

    // A customer without debts gets zeros for the count and the amount.
    const auto debt = runSync(data.getClientDebt(QStringLiteral("K1")));
    EXPECT_EQ(debt.totalUnpaidDebtsCount, 0);
    EXPECT_EQ(debt.totalActiveDebtAmount, Num(0));

    // An unknown company gives an empty result, unlike an unknown customer, which gives a value
    // with empty fields. C1 was inserted with its id alone, so its finance flag reads false.
    EXPECT_FALSE(runSync(data.getCompany(QStringLiteral("C9"))));
    EXPECT_EQ(runSync(data.getCompany(QStringLiteral("C1")))->financesEnabled, false);
    EXPECT_EQ(runSync(data.getShops()).size(), 2u);
}

TEST_F(Reference, orderCountsByDeliveryState) {
    // The columns are the inputs of the count: the confirmation time and the paid flag go into the
    // stored order, and the queue state goes into the fake. An empty queue means that the snapshot
    // gets no entry for that order.
    struct Row {
        const char* id;
        bool offline;
        std::optional<qint64> confirmed;
        std::optional<OutboundEntityStatus> queue;
        bool paid;
    };
    const Row rows[] = {
        {"o1", true, 1000, std::nullopt, true},                          // delivered earlier
        {"o2", true, std::nullopt, OutboundEntityStatus::sending, true},
        {"o3", true, std::nullopt, OutboundEntityStatus::blocked, true},
        {"o4", true, std::nullopt, OutboundEntityStatus::failed, true},
        {"o5", true, std::nullopt, OutboundEntityStatus::blockedByConflict, true},
        {"o6", true, std::nullopt, std::nullopt, true},                  // never queued
        {"o7", true, std::nullopt, OutboundEntityStatus::synced, true},
        {"o8", true, std::nullopt, OutboundEntityStatus::sending, false},  // an open cart counts nowhere
    };
    std::vector<OrderSnapshot> orders;
    for (const auto& r : rows) {
        OrderSnapshot o;
        o.id = QString::fromLatin1(r.id);
        o.companyId = QStringLiteral("C1");
        o.createdOffline = r.offline;
        o.serverConfirmedAtMs = r.confirmed;
        o.isPaid = r.paid;
        o.orderNumber = QString::fromLatin1(r.id);
        orders.push_back(o);
        if (r.queue) outbound->snapshot.set(OutboundEntityKind::order, *o.id, *r.queue);
    }
    runSync(t.db->dao<OrderDao>().addUpdateBulk(orders));
    // The figures overlap and are not shares of a whole: they add up to 8 with seven paid orders.
    // An order in the sending state is in both beingSent and onItsWay, as the next test shows with
    // a single order. Failed and conflicting orders make the 2 in needsAttention; o1 by its
    // confirmation and o7 by its queue state make the 2 in synced.
    EXPECT_EQ(runSync(data.getOrderSyncCounts()), (OrderSyncCounts{.beingSent = 2, .needsAttention = 2, .onItsWay = 2, .synced = 2}));

    // Without the queue's reader only the recorded state counts.
    SaleReferenceData bare(*t.db, *storage);
    // Here o7 drops out of synced because its state was known from the queue alone, and o1 remains
    // through its stored confirmation time. Members left out of the initializer keep their
    // defaults.
    EXPECT_EQ(runSync(bare.getOrderSyncCounts()), (OrderSyncCounts{.synced = 1}));
}

TEST_F(Reference, orderCountsAskedByAPageThatClosesBeforeTheStoreAnswersStillEnd) {
    OrderSnapshot o;
    o.id = QStringLiteral("o1");
    o.companyId = QStringLiteral("C1");
    o.createdOffline = true;
    o.isPaid = true;
    o.orderNumber = QStringLiteral("1");
    runSync(t.db->dao<OrderDao>().addUpdateBulk({o}));
    outbound->snapshot.set(OutboundEntityKind::order, *o.id, OutboundEntityStatus::sending);
    // The object is on the heap so that it can be destroyed between the call and the answer. The
    // pending count must therefore not reach back into it when the database replies. The fixture
    // still holds outbound, so the queue snapshot itself stays alive throughout.
    auto asker = std::make_unique<SaleReferenceData>(*t.db, *storage, outbound);
    auto counting = asker->getOrderSyncCounts();
    asker.reset();
    EXPECT_EQ(runSync(std::move(counting)), (OrderSyncCounts{.beingSent = 1, .onItsWay = 1}));
}

// The repository receives lookup, so lookup has to be declared above it.
struct Search : ::testing::Test, SaleFixture {
    std::shared_ptr<SaleProductLookup> lookup = std::make_shared<SaleProductLookup>(*t.db, *storage);
    SaleSearchRepositoryImpl repo{lookup, *storage};
    Search() {
        // Starts from the ready product for its stock and price rows and replaces just the name
        // and the barcode, which the searches below depend on.
        auto named = [](const char* id, const char* name, const char* barcode, double stock, std::optional<QString> type = {}) {
            auto p = saleProduct(QString::fromLatin1(id), 10, stock, QStringLiteral("S1"), std::move(type));
            ProductTableData row = p.product();
            row.name = QString::fromLatin1(name);
            row.barcode = QString::fromLatin1(barcode);
            return ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices());
        };
        addProduct(named("p1", "Green tea", "111", 5));
        addProduct(named("p2", "Black tea 111", "222", 5));
        addProduct(named("p3", "Green coffee", "333", 0));
        addProduct(named("p4", "Tea service", "444", 0, QString::fromLatin1(kServiceProductTypeId)));
        addProduct(named("p5", "Empty tea", "555", 0));
    }
    // Sorting makes the comparison independent of the order within a page, so a test using it
    // checks which products came and not how they were arranged.
    QStringList ids(const SaleProductLookup::SearchPage& page) {
        QStringList out;
        for (const auto& p : page.products) out << *p.id;
        out.sort();
        return out;
    }
};

TEST_F(Search, wordsBarcodesAndStock) {
    struct Case {
        const char* name;
        const char* query;
        qint64 limit;
        qint64 page;
        std::optional<bool> includeOutOfStock;
        QStringList expected;
        qint64 total;
    };
    // Barcode 111 belongs to p1 and is also a word in the name of p2, yet p2 must not appear. Page
    // numbers start at 1, and the total counts matches over all pages: three match tea, so page 2
    // with a limit of 2 holds the one left over. The product p5 is hidden for lack of stock, while
    // p4 has none either and stays because it is a service. Barcode 333 is out of stock, and no
    // name contains it, so the word search finds nothing.
    const Case cases[] = {
        {"an exact barcode answers only its products", "111", 10, 1, std::nullopt, {"p1"}, 1},
        // Exact matches are paged like the word search (the next page does not repeat them).
        {"a later page of exact matches", "111", 1, 2, std::nullopt, {}, 1},
        {"every word must match", "green tea", 10, 1, std::nullopt, {"p1"}, 1},
        {"out of stock hidden, service kept", "tea", 10, 1, std::nullopt, {"p1", "p2", "p4"}, 3},
        {"out of stock asked for", "tea", 10, 1, true, {"p1", "p2", "p4", "p5"}, 4},
        {"an out-of-stock barcode falls back to the words", "333", 10, 1, std::nullopt, {}, 0},
        {"paged", "tea", 2, 2, std::nullopt, {"p4"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = runSync(repo.search(c.limit, c.page, QString::fromLatin1(c.query), QStringLiteral("S1"), c.includeOutOfStock));
        EXPECT_EQ(ids(page), c.expected);
        EXPECT_EQ(page.total, c.total);
    }
    // The default follows the negative-balance setting; an explicit false still hides.
    runSync(storage->setAllowNegativeBalance(true));
    // The fourth match is p5, which has no stock. The argument is left out here, so the stored
    // setting decides; false in the next call overrides it.
    EXPECT_EQ(runSync(repo.search(10, 1, QStringLiteral("tea"), QStringLiteral("S1"))).total, 4);
    EXPECT_EQ(runSync(repo.search(10, 1, QStringLiteral("tea"), QStringLiteral("S1"), false)).total, 3);
}

// A missing catalogue row still gives a record with the requested id, marked inactive, so a caller
// need not handle an absent one. Status 1 makes it active, and going back to 0 shows that the
// state is read again at each call.
TEST_F(Search, scalesIntegrationRecord) {
    const auto none = runSync(lookup->getApplication(scalesApplicationId));
    EXPECT_EQ(none.id, scalesApplicationId);
    EXPECT_FALSE(none.isCompanyStatusActive);
    EXPECT_TRUE(none.phoneNumbers.empty());
    runSync(t.db->dao<ApplicationDao>().replaceAll({catalogueRow(scalesApplicationId, 1)}));
    EXPECT_TRUE(runSync(lookup->getApplication(scalesApplicationId)).isCompanyStatusActive);
    runSync(t.db->dao<ApplicationDao>().replaceAll({catalogueRow(scalesApplicationId, 0)}));
    EXPECT_FALSE(runSync(lookup->getApplication(scalesApplicationId)).isCompanyStatusActive);
}

}  // namespace
