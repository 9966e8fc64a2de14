/*
 * Checks the small rules applied to downloaded data, with no server or database. Several tests run
 * a table of inputs against one function, and SCOPED_TRACE names the failing row. Tests that
 * expect a log line call Log::init() first and look the line up with logged(). The listing test
 * feeds ListingWalk page by page, because its answer depends on the ids it took before.
 */
#include <gtest/gtest.h>

#include "core/async/id_generator.h"
#include "core/network/clients/cashbox/cashbox_dtos.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/price_tags/price_tag_dtos.h"
#include "core/network/clients/shops/shops_dtos.h"
#include "core/network/clients/users/users_dtos.h"
#include "features/sync_engine/core/listing_walk.h"
#include "features/sync_engine/inbound_sync/data/repositories/snapshot_persistence_rules.h"
#include "products/product_fixtures.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Gives the same id on every call, so a generated id can be written out in the expected file
// names.
class FixedIds : public IdGenerator {
public:
    QString next = "6f1c2d3e-0000-4000-8000-000000000001";
    QString newId() override { return next; }
};

}  // namespace

TEST(ChequeLogoFileName, onlyPlainTemplateIdsNameAFile) {
    Log::init();
    FixedIds ids;
    const QByteArray bytes = "a";
    const QString digest = "2f63dc4c8601ec8c";  // FNV-1a 64 of "a", top bit cleared
    struct Case {
        std::optional<QString> id;
        std::optional<QString> name;
    };
    // An absent and an empty id both take a generated one. An id with a slash, backslash, blank or
    // Cyrillic letters gives no name at all: it is neither cleaned up nor replaced, since
    // separators and ".." could point outside the target folder.
    const Case cases[] = {
        {"tpl-1_A", "cheque_logo_tpl-1_A_" + digest},
        {std::nullopt, "cheque_logo_6f1c2d3e-0000-4000-8000-000000000001_" + digest},
        {"", "cheque_logo_6f1c2d3e-0000-4000-8000-000000000001_" + digest},
        {"../../.ssh/authorized_keys", std::nullopt},
        {"a/b", std::nullopt},
        {"..\\x", std::nullopt},
        {"x y", std::nullopt},
        {"шаблон", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("<absent>").toStdString());
        EXPECT_EQ(ChequeLogoFiles::fileName(bytes, c.id, ids), c.name);
    }
    EXPECT_TRUE(logged("inbound sync: a receipt template id is not a plain file name; its logo is not stored"));
    EXPECT_EQ(ChequeLogoFiles::digest(""), "4bf29ce484222325");
    // For a given id the name follows the bytes: the same logo maps to the same file, a changed
    // one to another.
    EXPECT_EQ(ChequeLogoFiles::fileName("same", "t", ids), ChequeLogoFiles::fileName("same", "t", ids));
    EXPECT_NE(ChequeLogoFiles::fileName("same", "t", ids), ChequeLogoFiles::fileName("other", "t", ids));
}

TEST(SyncAdministratorRuleTest, onlyTheExactRoleNameMakesAnAdministrator) {
    struct Case {
        const char* json;
        bool admin;
    };
    // The name must match in case and alphabet, and one matching role among several is enough. A
    // role entry without a nested role, or a user without roles, must still parse and counts as no
    // administrator.
    const Case cases[] = {
        {R"({"id": "u", "roles": [{"role": {"name": "Админ"}}]})", true},
        {R"({"id": "u", "roles": [{"role": {"name": "Кассир"}}, {"role": {"name": "Админ"}}]})", true},
        {R"({"id": "u", "roles": [{"role": {"name": "админ"}}]})", false},
        {R"({"id": "u", "roles": [{"role": {"name": "Admin"}}]})", false},
        {R"({"id": "u", "roles": [{"role_id": "r"}]})", false},
        {R"({"id": "u"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(SyncAdministratorRule::isAdministrator(fromJson<users::UserDto>(Json::parse(c.json))), c.admin);
    }
}

TEST(SnapshotRowsWithIds, rowsWithoutAnIdAreSkippedAndLogged) {
    Log::init();
    // A missing id and an empty one count alike: of three rows s1 stays and two go, which is the 2
    // in the log line. The label is put into that line.
    const auto shops = rowsWithIds(listFromJson<shops::ShopDto>(Json::parse(R"([{"id": "s1"}, {"name": "no id"}, {"id": ""}])")),
                                   "shop(s)");
    ASSERT_EQ(shops.size(), 1U);
    EXPECT_EQ(shops[0].id, QString("s1"));
    EXPECT_TRUE(logged("inbound sync: skipped 2 shop(s) without an id"));
    const auto boxes = rowsWithIds(listFromJson<cashbox::CashBoxDto>(Json::parse(R"([{"name": "x"}, {"id": "b1"}])")),
                                   "cash box(es)");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_TRUE(logged("inbound sync: skipped 1 cash box(es) without an id"));
}

TEST(SnapshotStepRules, serverClockOffsetIsCutTowardZero) {
    Log::init();
    const QDateTime now(QDate(2024, 3, 1), QTime(10, 0, 0, 400), Qt::UTC);
    struct Case {
        std::optional<QString> text;
        std::optional<qint64> offset;
    };
    // The offset is server time minus local time. 90.6 becomes 90 where rounding would give 91,
    // and -90.4 becomes -90 where flooring would give -91. Absent or unreadable text gives no
    // offset, not 0, which would mean that the clocks agree.
    const Case cases[] = {
        {"2024-03-01T10:01:31Z", 90},    // 90.6 s ahead
        {"2024-03-01 10:01:31", 90},     // a blank reads as "T"
        {"2024-03-01T09:58:30Z", -90},   // 90.4 s behind
        {"2024-03-01T10:00:00Z", 0},     // 0.4 s behind
        {std::nullopt, std::nullopt},
        {"not a time", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<absent>").toStdString());
        EXPECT_EQ(serverUtcOffsetSeconds(c.text, now), c.offset);
    }
}

TEST(SnapshotStepRules, paymentTypesSequencesPrefixesAndPriceTags) {
    std::vector<company::CompanyPaymentTypesDto> types(3);
    // This 9 must be overwritten: numbering goes by position in the list, not by the value a row
    // came with.
    types[0].sequence = 9;
    const auto numbered = numberedPaymentTypes(types);
    EXPECT_EQ(numbered[0].sequence, 0);
    EXPECT_EQ(numbered[1].sequence, 1);
    EXPECT_EQ(numbered[2].sequence, 2);

    EXPECT_EQ(orderSequenceToStore(57, 40), std::nullopt);  // a higher local sequence stays
    // Local 10 is behind 40, so 40 is to be stored; without an incoming value there is nothing to
    // store, even from 0.
    EXPECT_EQ(orderSequenceToStore(10, 40), 40);
    EXPECT_EQ(orderSequenceToStore(0, std::nullopt), std::nullopt);

    // Rows without an id are dropped and the first of two equal ids wins, so "a" keeps the name
    // "A".
    const std::vector<price_tags::PriceTagSummaryDto> listed{{"a", "A"}, {"", "no id"}, {"b", "B"}, {"a", "again"}};
    const auto fetch = priceTagsToFetch(listed);
    ASSERT_EQ(fetch.size(), 2U);
    EXPECT_EQ(fetch[0].name, "A");
    EXPECT_EQ(fetch[1].id, "b");
}

// A listing read a page at a time ends at its first page without rows; a short page is no end, a
// page that brings back a row of an earlier page leaves it incomplete (the list moved, or the
// server does not page), and so does the page bound.
TEST(ListingWalkRules, aListingEndsAtAnEmptyPageOrStopsIncomplete) {
    using Next = ListingWalk::Next;
    using Stop = ListingWalk::Stop;
    // Ids are consecutive numbers as text: page(99, 100) gives "99" to "198" and shares just "99"
    // with page(0, 100).
    const auto page = [](int from, int count) {
        std::vector<QString> ids;
        for (int i = from; i < from + count; ++i) ids.push_back(QString::number(i));
        return ids;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<QString>> pages;
        std::vector<Next> steps;
        Stop stop;
    };
    const Case cases[] = {
        {"two full pages, then an empty one", {page(0, 500), page(500, 500), {}}, {Next::nextPage, Next::nextPage, Next::complete}, Stop::none},
        {"short pages go on to the empty one", {page(0, 100), page(100, 30), {}}, {Next::nextPage, Next::nextPage, Next::complete}, Stop::none},
        {"a row twice on one page is no move", {{"a", "a", "b", ""}, {}}, {Next::nextPage, Next::complete}, Stop::none},
        {"the first page again", {page(0, 500), page(0, 500)}, {Next::nextPage, Next::incomplete}, Stop::repeated},
        {"pages that overlap by one row", {page(0, 100), page(99, 100)}, {Next::nextPage, Next::incomplete}, Stop::repeated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new walk for each case, as a walk remembers the ids of earlier pages; 20 is its page
        // bound.
        ListingWalk walk(20);
        std::vector<Next> steps;
        for (const auto& p : c.pages) {
            steps.push_back(walk.takePage(p));
            // Reading stops at the first answer other than nextPage, so a walk that ends too early
            // shows up as a shorter list of steps.
            if (steps.back() != Next::nextPage) break;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(walk.stop(), c.stop);
    }
    ListingWalk endless(20);
    Next next = Next::nextPage;
    // Each page brings new ids, so only the bound can end this walk; the 25 keeps the test finite
    // if it does not.
    for (int i = 0; i < 25 && next == Next::nextPage; ++i) next = endless.takePage(page(i * 500, 500));
    EXPECT_EQ(next, Next::incomplete);  // twenty full pages without an end: the bound
    EXPECT_EQ(endless.stop(), Stop::pageLimit);
    EXPECT_EQ(endless.pagesRead(), 20);
    EXPECT_EQ(endless.idsSeen(), 10000);
}
