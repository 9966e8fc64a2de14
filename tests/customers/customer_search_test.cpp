/*
 * Checks the customer searches of CustomerDao: text search over names, phones and card codes with
 * pages of ten, exact phone search, and phone search by pattern. The fixture stores five customers
 * whose names, phones and codes are chosen to overlap, and each test adds or removes what it
 * needs. The text search answers a pair, the count of all matches and the rows of one page, so the
 * tests check the two apart.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/database_sqlite/daos/customer_dao.h"
#include "customer_test_support.h"

namespace customer_search_test {

using namespace marvo;
using marvo::test::errorsLogged;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// Card ids are made from the codes, so A100 gets the id A100-id. Without codes the customer has an
// empty card list and not an absent one.
CustomerSnapshot customer(const QString& id, const QString& first, const QString& last, QStringList phones = {},
                          QStringList cardCodes = {}) {
    CustomerSnapshot c;
    c.id = id;
    c.firstName = first;
    c.lastName = last;
    c.phoneNumbers = phones;
    std::vector<CustomerCardRecord> cards;
    for (const auto& code : cardCodes) cards.push_back({code + "-id", {}, code, true});
    c.cards = cards;
    return c;
}

// Leave sorted off where the order of the result is part of the check. An id is read without a
// test, so the customers passed in must have one.
std::vector<QString> idsOf(const std::vector<CustomerSnapshot>& list, bool sorted = false) {
    std::vector<QString> ids;
    for (const auto& c : list) ids.push_back(*c.id);
    if (sorted) std::sort(ids.begin(), ids.end());
    return ids;
}

struct CustomerSearch : ::testing::Test {
    TempDatabase t;
    CustomerDao& dao = t.db->dao<CustomerDao>();
    // Customers 2 and 3 share Smith, 4 has a percent sign in the name, and 3 has an underscore in
    // the card code, so treating either sign as a wildcard would change the results.
    void SetUp() override {
        for (const auto& c : {customer("1", "Иван", "Петров", {"+998901234567"}, {"CARD-77"}),
                              customer("2", "Anna", "Smith", {"+998 90 765-43-21"}, {"A100"}),
                              customer("3", "Ольга", "Smithson", {}, {"КАРТА_5"}),
                              customer("4", "100%", "Deal", {"+1"}, {"X"}),
                              customer("5", "Bob", "Ivanov")})
            runSync(dao.put(c));
    }
    // Looks at page 1 only, which is enough for these five customers.
    std::vector<QString> found(const QString& query) { return idsOf(runSync(dao.fullTextSearch(query, 1)).second); }
};

}  // namespace

TEST_F(CustomerSearch, findsByNameInAnyCaseByPhoneFragmentAndByCardCode) {
    struct Case {
        QString query;
        std::vector<QString> ids;
    };
    // If the signs were wildcards, 1_0 would find both 100% and A100, and % would find everyone.
    // The query 765-43 finds customer 2 because the phone is compared with its dashes in place.
    const std::vector<Case> cases{
        {"петров", {"1"}},         {"ПЕТРОВ", {"1"}},        {"иван", {"1"}},  // Cyrillic, any case
        {"SMITH", {"2", "3"}},     {"ivanov", {"5"}},        {"ольга sm", {"3"}},  // Latin, across names
        {"90123", {"1"}},          {"765-43", {"2"}},         // phone fragments, as typed
        {"CARD-7", {"1"}},         {"карта_5", {}},          {"КАРТА_5", {"3"}},  // codes compare exactly
        {"100%", {"4"}},           {"1_0", {}},              {"%", {"4"}},  // no wildcards
        {"nobody", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.query), c.ids) << c.query.toStdString();
}

TEST_F(CustomerSearch, emptyQueryMatchesEveryCustomer) {
    const auto [count, page] = runSync(dao.fullTextSearch("", 1));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(idsOf(page), (std::vector<QString>{"1", "2", "3", "4", "5"}));
}

TEST_F(CustomerSearch, pagesByTenAlsoWhenAllMatchesFitOnOnePage) {
    runSync(dao.clear());
    // The names are all equal, so they cannot decide the order; the padded ids run from id00 to
    // id09.
    for (int i = 0; i < 10; ++i) runSync(dao.put(customer(QStringLiteral("id%1").arg(i, 2, 10, QChar('0')), "Same", "Name")));
    auto [count, page2] = runSync(dao.fullTextSearch("same", 2));
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(page2.empty());  // the second page of ten matches is empty, not the first page again

    runSync(dao.put(customer("id10", "Same", "Name")));
    auto [count11, first] = runSync(dao.fullTextSearch("same", 1));
    EXPECT_EQ(count11, 11);
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(*first.front().id, "id00");
    EXPECT_EQ(idsOf(runSync(dao.fullTextSearch("same", 2)).second), std::vector<QString>{"id10"});
    EXPECT_TRUE(runSync(dao.fullTextSearch("same", 3)).second.empty());
    // With 11 matches, page numbers below 1 still give a full page of ten and not an empty one.
    EXPECT_EQ(runSync(dao.fullTextSearch("same", 0)).second.size(), 10u);
    EXPECT_EQ(runSync(dao.fullTextSearch("same", -4)).second.size(), 10u);
}

TEST_F(CustomerSearch, aFailingSearchAnswersNothingAndLogs) {
    // The search needs the card table, so dropping it makes the query fail. The failure comes back
    // as a zero count and an empty page, with one log entry and no exception.
    t.exec("DROP TABLE customer_cards");
    const int before = errorsLogged("fullTextSearch customer error");
    const auto [count, page] = runSync(dao.fullTextSearch("a", 1));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(errorsLogged("fullTextSearch customer error"), before + 1);
}

TEST_F(CustomerSearch, exactPhoneSearchListsEachCustomerOnce) {
    runSync(dao.put(customer("6", "Two", "Phones", {"+7", "+8"})));
    // Customer 6 owns both +7 and +8, and +7 is asked twice, yet is listed once. The number +99890
    // is only the beginning of a stored phone and finds nobody.
    EXPECT_EQ(idsOf(runSync(dao.searchByPhoneNumber({"+7", "+8", "+7", "+998901234567", "+99890"})), true),
              (std::vector<QString>{"1", "6"}));
    EXPECT_TRUE(runSync(dao.searchByPhoneNumber({})).empty());
}

TEST_F(CustomerSearch, globPatternsMatchDigitsInOrderWithAnythingBetween) {
    runSync(dao.put(customer("7", "Order", "Right", {"(9) 0-1"})));
    runSync(dao.put(customer("8", "Order", "Wrong", {"1 0 9"})));
    // The pattern needs 9, 0 and 1 in that order: (9) 0-1 fits and 1 0 9 does not. Customers 1 and
    // 2 fit as well, since their numbers have a 1 somewhere after 90. Giving the pattern twice
    // does not repeat anyone.
    EXPECT_EQ(idsOf(runSync(dao.searchByPhonePatterns({"*9*0*1*", "*9*0*1*"})), true), (std::vector<QString>{"1", "2", "7"}));
    EXPECT_TRUE(runSync(dao.searchByPhonePatterns({})).empty());
}

}  // namespace customer_search_test
