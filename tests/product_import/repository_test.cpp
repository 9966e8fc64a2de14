/*
 * Runs the goods-receipt repository over the fixture's real database and compares the rows it
 * leaves. The first tests scan codes or add cards to a draft, also while an acceptance is under
 * way; the next change quantities, prices and suppliers of lines; the last read the list through
 * streams, with search, filters and paging, and create drafts. Cases build their own fixtures, so
 * no stored row passes from one to another. The daylight-saving test alone changes the process,
 * through its time zone, and puts that back at its end.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <functional>

#include "core/async/stream.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "features/product_import/data/product_import_mappers.h"
#include "product_import_fixture.h"

namespace marvo::test::product_import::repository_test {
namespace {

using Outcome = ProductImportScanOutcome;
// Both ids come from the feature's own constants, so the cards made with them have the very types
// the repository tells apart.
const QString kService = QString::fromLatin1(productImportServiceTypeId);
const QString kKit = QString::fromLatin1(productImportKitTypeId);

// Cards found by their codes in every way a scan meets them.
struct ScanCase : ReceiptFixture {
    ScanCase() {
        // The shop has a supply price for tea but no retail price, and 3 active units of 4, which
        // later tests count on. Of the two pairs with a shared code, 333 belongs to two receivable
        // cards and 444 to a kit and one receivable card.
        ProductSnapshot supplied = aCard("tea", "111", {stockIn(kShop, 4, 3)}, {priceIn(kShop, 20, std::nullopt)}, kOrdinaryType,
                                         {"999"});
        store({supplied, aCard("svc", "222", {}, {}, kService), aCard("twinA", "333"), aCard("twinB", "333"),
               aCard("kit", "444", {}, {}, kKit), aCard("plain", "444")});
        draft("r");
    }
    // Returns 0 when there is no line, which looks the same as a line of 0, so tests that expect
    // no line check lines() instead.
    double quantityOf(const QString& productId) {
        for (const auto& l : lines("r"))
            if (l.productId == productId) return l.measurementValue;
        return 0;
    }
};

TEST(GoodsReceiptScan, eachCodeComesToItsOutcome) {
    struct Case {
        const char* code;
        bool additionalBarcodes;
        Outcome outcome;
        const char* added;  // the product whose line grows, or none
    };
    // Code 999 comes twice with only the setting changed, which takes it from unknown to added.
    // For 333 neither twin may be picked, so nothing is added.
    const std::vector<Case> cases{
        {"111", false, Outcome::added, "tea"},
        {"111", true, Outcome::added, "tea"},
        {"999", false, Outcome::unknown, nullptr},  // an additional barcode with the setting off
        {"999", true, Outcome::added, "tea"},
        {"000", true, Outcome::unknown, nullptr},
        {"222", false, Outcome::notReceivable, nullptr},
        {"333", false, Outcome::ambiguous, nullptr},
        {"444", false, Outcome::added, "plain"},  // the kit sharing the code does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.additionalBarcodes ? " with additional barcodes" : ""));
        // A new fixture for each case, or a line left by an earlier code would raise the quantity
        // and the number of lines.
        ScanCase f;
        f.multipleBarcodes = c.additionalBarcodes;
        const auto scan = runSync(f.repo->addScannedCard(QString::fromLatin1(c.code), "r"));
        EXPECT_EQ(scan.outcome, c.outcome);
        // The single line matters as much as its quantity: for 444 it shows that the kit got no
        // line beside the plain card. Outcomes other than added must leave both the name and the
        // draft empty.
        if (c.added) {
            EXPECT_EQ(scan.productName, QStringLiteral("Card ") + QString::fromLatin1(c.added));
            EXPECT_EQ(f.quantityOf(QString::fromLatin1(c.added)), 1.0);
            EXPECT_EQ(f.lines("r").size(), 1u);
        } else {
            EXPECT_TRUE(scan.productName.isEmpty());
            EXPECT_TRUE(f.lines("r").empty());
        }
    }
}

TEST(GoodsReceiptScan, aNewLineTakesTheShopsPricesAndALaterScanOnlyAddsOne) {
    ScanCase f;
    ASSERT_EQ(runSync(f.repo->addScannedCard("111", "r")).outcome, Outcome::added);
    auto line = f.lines("r").at(0);
    EXPECT_EQ(line.supplyPrice, 20.0);  // the shop's price
    EXPECT_EQ(line.retailPrice, 9.0);   // the shop has none: the card's own
    EXPECT_EQ(line.productName, QStringLiteral("Card tea"));
    EXPECT_EQ(line.barcode, QStringLiteral("111"));
    // Moves the line's price away from the shop's 20. If the next add took prices from the
    // catalogue again, it would put 20 back and the last check would fail.
    ASSERT_TRUE(runSync(f.repo->changeLineSupplyPrice("r", "tea", 25.0)));
    // This add names the product id instead of a code and still grows the same line, from 1 to 2.
    ASSERT_EQ(runSync(f.repo->addCard("r", "tea")).outcome, Outcome::added);
    line = f.lines("r").at(0);
    EXPECT_EQ(line.measurementValue, 2.0);
    EXPECT_EQ(line.supplyPrice, 25.0);
}

TEST(GoodsReceiptScan, twoScansOfOneCodeAtOnceGiveTwo) {
    ScanCase f;
    // Both tasks are started before either is waited for. If each found no line and then wrote its
    // own, the draft would end with a quantity of 1 or with two lines; one line of 2 shows that
    // the adds were put in order.
    auto first = f.repo->addScannedCard("111", "r");
    auto second = f.repo->addScannedCard("111", "r");
    EXPECT_EQ(runSync(std::move(first)).outcome, Outcome::added);
    EXPECT_EQ(runSync(std::move(second)).outcome, Outcome::added);
    ASSERT_EQ(f.lines("r").size(), 1u);
    EXPECT_EQ(f.quantityOf("tea"), 2.0);
}

// A unit scanned, or a card made for an unknown code, just before the cashier accepts is part of
// what the acceptance receives: the add does not read the draft and then write to an accepted one.
TEST(GoodsReceiptScan, aUnitAddedRightBeforeTheAcceptanceIsReceivedWithIt) {
    struct Case {
        const char* what;
        std::function<QCoro::Task<ProductImportScanEntity>(ScanCase&)> add;
    };
    const std::vector<Case> cases{
        {"a scan", [](ScanCase& f) { return f.repo->addScannedCard("111", "r"); }},
        {"a new card", [](ScanCase& f) { return f.repo->addCard("r", "tea"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanCase f;
        // Gives the draft a line of its own, so the acceptance has something to receive whatever
        // becomes of the added unit.
        f.addLine("r", "plain", 2);
        // The add is started first and is not waited for until the acceptance has been started
        // too. Waiting here would take away the overlap that the test is about.
        auto adding = c.add(f);
        auto accepting = f.repo->acceptDraft("r");
        EXPECT_EQ(runSync(std::move(adding)).outcome, Outcome::added);
        ASSERT_TRUE(runSync(std::move(accepting)));
        EXPECT_EQ(f.quantityOf("tea"), 1.0) << "the unit is a line of the accepted document";
        EXPECT_EQ(f.stockOf("tea")->totalActiveMeasurementValue, 4.0) << "3 in stock and the unit received";
    }
}

TEST(GoodsReceiptScan, anAcceptedOrMissingDocumentRefusesAndUnknownCardsAreTold) {
    ScanCase f;
    f.addLine("r", "plain", 1);
    ASSERT_TRUE(runSync(f.repo->acceptDraft("r")));
    // The code and the card are known, so these refusals come from the document alone: "r" is
    // accepted and "nowhere" does not exist.
    EXPECT_EQ(runSync(f.repo->addScannedCard("111", "r")).outcome, Outcome::refused);
    EXPECT_EQ(runSync(f.repo->addCard("r", "tea")).outcome, Outcome::refused);
    EXPECT_EQ(runSync(f.repo->addScannedCard("111", "nowhere")).outcome, Outcome::refused);
    // A fresh draft takes the document out of the question, so the next outcomes depend on the
    // card: "nobody" is not stored, while the service and the kit are stored but cannot be
    // received.
    f.draft("d");
    EXPECT_EQ(runSync(f.repo->addCard("d", "nobody")).outcome, Outcome::unknown);
    EXPECT_EQ(runSync(f.repo->addCard("d", "svc")).outcome, Outcome::notReceivable);
    EXPECT_EQ(runSync(f.repo->addCard("d", "kit")).outcome, Outcome::notReceivable);
    EXPECT_TRUE(f.lines("d").empty());
}

TEST(GoodsReceiptScan, aCodeIsUnknownOnlyWhenNeitherABarcodeNorTheSearchFindsIt) {
    ScanCase f;
    // Being known does not depend on being receivable: the service is found by its name and so is
    // not unknown, though a scan of its barcode adds nothing.
    EXPECT_FALSE(runSync(f.repo->isUnknownCode("111", "r")));
    EXPECT_FALSE(runSync(f.repo->isUnknownCode("Card svc", "r")));  // a name, of a service at that
    EXPECT_TRUE(runSync(f.repo->isUnknownCode("5550001", "r")));
}

TEST(GoodsReceiptLines, aPriceSetOnARowWithoutLineKeepsWhatAScanMadeMeanwhile) {
    ScanCase f;
    // The row as the table showed it: no line yet, the catalogue's prices.
    ProductImportDraftRowEntity row;
    row.productId = QStringLiteral("tea");
    row.name = QStringLiteral("Card tea");
    row.supplyPrice = 20;
    row.retailPrice = 9;
    // The scan makes a line after the row above was filled in, so the row is out of date: it knows
    // of no line, while the draft holds one with quantity 1.
    ASSERT_EQ(runSync(f.repo->addScannedCard("111", "r")).outcome, Outcome::added);
    // The user set the supply price to the catalogue's and the retail price to 12.
    ASSERT_TRUE(runSync(f.repo->putLine("r", 0, 12.0, row, std::nullopt, 20.0)));
    // putLine was given quantity 0, yet the line keeps the scanned 1; writing the 0 would have
    // lost the unit. The retail price goes from 9 to 12.
    const auto line = f.lines("r").at(0);
    EXPECT_EQ(line.measurementValue, 1.0);
    EXPECT_EQ(line.supplyPrice, 20.0);
    EXPECT_EQ(line.retailPrice, 12.0);
}

TEST(GoodsReceiptLines, markupSetsTheRetailPriceOfLinesWithASupplyPrice) {
    ReceiptFixture f;
    f.draft("r");
    f.addLine("r", "a", 1, 1000.0, 1.0);
    f.addLine("r", "b", 1, std::nullopt, 5.0);
    // The markup is a percentage on the supply price: 1000 plus 25.125 % is 1251.25, which needs
    // both decimals. Line "b" has no supply price to start from, so it keeps its 5.
    ASSERT_TRUE(runSync(f.repo->applyMarkupToLines("r", 25.125)));
    EXPECT_EQ(f.lines("r")[0].retailPrice, 1251.25);  // the retail precision of 2 decimals
    EXPECT_EQ(f.lines("r")[1].retailPrice, 5.0);
    // Unlike the markup, the supplier goes to both lines, with or without a supply price.
    ASSERT_TRUE(runSync(f.repo->applySupplierToLines("r", QStringLiteral("sup-1"))));
    for (const auto& l : f.lines("r")) EXPECT_EQ(l.supplierId, QStringLiteral("sup-1"));
    // With no line to change, the call answers false.
    f.draft("empty");
    EXPECT_FALSE(runSync(f.repo->applySupplyPriceToLines("empty", 3.0)));
}

// The editor's controller refuses a figure no field takes, and so does the repository, whoever
// asks: an infinity, no number at all, or a figure past 999 999 999 999 in a line would make the
// document's sums, and the stock it is received into, endless or inexact. Nothing is written;
// the line on the file keeps what it held and is received as such. The largest figure a field
// takes is written.
TEST(GoodsReceiptLines, aFigureNoFieldTakesIsNeverWritten) {
    // Far below 2^53, up to which a double holds each whole number exactly, so largest + 1 is a
    // different value and the test meets the limit to the unit.
    const double largest = 999'999'999'999.0;
    // NaN needs its own case because each ordered comparison with it is false: a check that only
    // asks whether a figure is greater than the limit would let it through.
    for (const double figure : {HUGE_VAL, -HUGE_VAL, std::nan(""), largest + 1, -(largest + 1)}) {
        SCOPED_TRACE(figure);
        // Each figure gets a new fixture, since the draft is accepted at the end of the round and
        // takes no further changes.
        ReceiptFixture f;
        f.store({aCard("tea", "111")});
        f.draft("r");
        f.addLine("r", "tea", 2, 1000.0, 1500.0);
        ProductImportDraftRowEntity row;
        row.productId = QStringLiteral("tea");
        row.name = QStringLiteral("Card tea");
        // Each lambda starts its write only when called in the loop below. Mind the order of
        // arguments: changeLineQuantity takes the figure before the product id, the two price
        // methods after it; putLine takes quantity, then retail price, and the supply price last.
        const struct {
            const char* what;
            std::function<QCoro::Task<bool>()> write;
        } writes[] = {
            {"quantity", [&] { return f.repo->changeLineQuantity("r", figure, "tea"); }},
            {"supply price", [&] { return f.repo->changeLineSupplyPrice("r", "tea", figure); }},
            {"retail price", [&] { return f.repo->changeLineRetailPrice("r", "tea", figure); }},
            {"supply price of every line", [&] { return f.repo->applySupplyPriceToLines("r", figure); }},
            {"retail price of every line", [&] { return f.repo->applyRetailPriceToLines("r", figure); }},
            {"markup of every line", [&] { return f.repo->applyMarkupToLines("r", figure); }},
            {"a put line's quantity", [&] { return f.repo->putLine("r", figure, 1500.0, row, std::nullopt, 1000.0); }},
            {"a put line's retail price", [&] { return f.repo->putLine("r", 2, figure, row, std::nullopt, 1000.0); }},
            {"a put line's supply price", [&] { return f.repo->putLine("r", 2, 1500.0, row, std::nullopt, figure); }},
        };
        // The writes share one draft, and the line is compared after each, so a figure that got
        // through is laid to the write named in the trace.
        for (const auto& w : writes) {
            SCOPED_TRACE(w.what);
            EXPECT_FALSE(runSync(w.write()));
            const auto lines = f.lines("r");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].measurementValue, 2.0);
            EXPECT_EQ(lines[0].supplyPrice, 1000.0);
            EXPECT_EQ(lines[0].retailPrice, 1500.0);
        }
        ASSERT_TRUE(runSync(f.repo->acceptDraft("r")));
        // The card was stored without a stock row, so the acceptance has to make one, holding the
        // line's 2. The check comes first because the next line dereferences the optional.
        ASSERT_TRUE(f.stockOf("tea"));
        EXPECT_EQ(f.stockOf("tea")->totalActiveMeasurementValue, 2.0);
    }
    // The limit itself is allowed. No card is stored in this fixture: the line is found by
    // document and product id.
    ReceiptFixture f;
    f.draft("r");
    f.addLine("r", "tea", 2, 1000.0, 1500.0);
    ASSERT_TRUE(runSync(f.repo->changeLineQuantity("r", largest, "tea")));
    ASSERT_TRUE(runSync(f.repo->changeLineRetailPrice("r", "tea", largest)));
    EXPECT_EQ(f.lines("r").at(0).measurementValue, largest);
    EXPECT_EQ(f.lines("r").at(0).retailPrice, largest);
}

TEST(GoodsReceiptLines, hiddenColumnsBelongToTheDevicesShop) {
    ReceiptFixture f;
    runSync(f.repo->saveHiddenColumns({ProductImportColumn::markup, ProductImportColumn::supplier}));
    EXPECT_EQ(runSync(f.repo->getHiddenColumns()),
              (ProductImportColumns{ProductImportColumn::markup, ProductImportColumn::supplier}));
    // Changing the field is enough, as the repository asks for the shop through its callback.
    // Nothing was saved for the second shop, so its set is empty and not that of the first.
    f.currentShop = kOtherShop;
    EXPECT_TRUE(runSync(f.repo->getHiddenColumns()).empty());
}

// ---- the list

template <typename T>
T firstOf(Stream<T> stream) {
    // An optional tells "nothing came yet" from a value equal to T{}. It is declared before the
    // subscription, so it outlives the callback that writes to it by reference.
    std::optional<T> seen;
    auto sub = stream.listen([&](const T& v) { seen = v; });
    EXPECT_TRUE(waitUntil([&] { return seen.has_value(); }));
    // If no value came in time, the failure is already recorded and the caller goes on with a
    // default T.
    return seen.value_or(T{});
}

struct ListCase : ReceiptFixture {
    std::vector<QString> ids(const ProductImportListFilterEntity& filter, const QString& search = {},
                             QSet<QString> shops = {}) {
        // One page of 50 holds all the receipts these tests make. The ids keep the order of the
        // page, so a comparison checks the sorting too.
        const auto page = firstOf(repo->watchImportPage(filter, 50, 1, search, shops));
        std::vector<QString> out;
        for (const auto& s : page.imports) out.push_back(s.document.id);
        return out;
    }
    // The draft takes its times from the clock, which stays at the given moment afterwards; a
    // later call may also set it back.
    void createdAt(const QString& id, const QDateTime& when) {
        clock.set(when);
        draft(id, QStringLiteral("Receipt ") + id);
    }
};

TEST(GoodsReceiptList, searchFindsNamesNumbersAndTheShopsTheSearchNames) {
    ListCase f;
    for (int i = 1; i <= 12; ++i) {
        // A minute between drafts gives each its own creation time, which makes the newest-first
        // order of the results definite.
        f.clock.advanceMs(60000);
        f.draft(QStringLiteral("d%1").arg(i), i == 3 ? QStringLiteral("Pallet 12B") : QStringLiteral("Receipt"),
                i == 5 ? kOtherShop : kShop);
    }
    const ProductImportListFilterEntity any;
    EXPECT_EQ(f.ids(any, "12"), (std::vector<QString>{"d12", "d3"}));  // number 12, a name with 12
    // A search that is no whole number must not be cut down to receipt number 12.
    EXPECT_EQ(f.ids(any, "12.5"), std::vector<QString>{});
    // Spaces around the text and the case of letters do not count.
    EXPECT_EQ(f.ids(any, " PALLET "), std::vector<QString>{"d3"});
    // No receipt has "north" in its name. The caller passes the shops that the word stands for,
    // and d5 is the only draft of that shop.
    EXPECT_EQ(f.ids(any, "north", {kOtherShop}), std::vector<QString>{"d5"});
    // Page 3 with 5 rows to a page: the first two pages take d12 to d3, which leaves d2 and d1,
    // while the total still counts all 12.
    const auto page = firstOf(f.repo->watchImportPage(any, 5, 3, {}, {}));
    EXPECT_EQ(page.total, 12);
    ASSERT_EQ(page.imports.size(), 2u);
    EXPECT_EQ(page.imports[0].document.id, QStringLiteral("d2"));
    EXPECT_EQ(page.imports[0].document.number, 2);
}

TEST(GoodsReceiptList, filtersByShopStatusAndSupplySum) {
    ListCase f;
    f.store({aCard("p")});
    f.draft("small");
    f.addLine("small", "p", 2, 10.0);  // supply sum 20
    f.draft("big", "Big", kOtherShop);
    f.addLine("big", "p", 10, 10.0);  // 100
    f.draft("none");
    f.addLine("none", "p", 1);  // 0: no supply price
    ASSERT_TRUE(runSync(f.repo->acceptDraft("big")));
    // The clock stands still here, so the receipts share one creation time; sorting the ids keeps
    // the comparison free of the order among equals.
    const auto sorted = [&](ProductImportListFilterEntity filter) {
        auto out = f.ids(filter);
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char* what;
        ProductImportListFilterEntity filter;
        std::vector<QString> expected;
    };
    // The filter's fields go by position: shop first, sum from and sum to fourth and fifth, status
    // last. Both limits include their own value, so "small" with exactly 20 is in both results.
    // "none" counts as 0, so it passes "to 20" and not "from 20".
    const std::vector<Case> cases{
        {"shop", {kOtherShop, {}, {}, {}, {}, {}}, {"big"}},
        {"accepted", {{}, {}, {}, {}, {}, ProductImportStatus::accepted}, {"big"}},
        {"draft", {{}, {}, {}, {}, {}, ProductImportStatus::draft}, {"none", "small"}},
        {"unknown status", {{}, {}, {}, {}, {}, ProductImportStatus::unknown}, {}},
        {"sum from 20", {{}, {}, {}, 20.0, {}, {}}, {"big", "small"}},
        {"sum to 20", {{}, {}, {}, {}, 20.0, {}}, {"none", "small"}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(c.filter), c.expected) << c.what;
    // The page also carries figures worked out from the lines: one line of 10 units at 10.0 gives
    // 100.
    const auto page = firstOf(f.repo->watchImportPage({kOtherShop, {}, {}, {}, {}, {}}, 10, 1, {}, {}));
    ASSERT_EQ(page.imports.size(), 1u);
    EXPECT_EQ(page.imports[0].lineCount, 1);
    EXPECT_EQ(page.imports[0].totalSupplySum, 100.0);
    EXPECT_EQ(page.imports[0].document.status, ProductImportStatus::accepted);
}

// A day's "to" ends at the next local midnight: 23 hours after it starts on the spring change,
// 25 on the autumn one. A fixed day of 86,400 s would take the first hour of the next day in
// spring and miss the last hour of the day in autumn.
TEST(GoodsReceiptList, theDateFilterTakesWholeLocalDaysAcrossDaylightSaving) {
    // The time zone belongs to the whole process, so the old value is kept for the end of the
    // test. tzset makes the C library read the variable again.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    {
        // The fixture lives in an inner block, so it is gone before the time zone is put back.
        ListCase f;
        const auto local = [](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2026, month, day), QTime(hour, minute));
        };
        // On 29 March the clocks skip an hour, so 00:30 on the 30th is only 23.5 hours after that
        // day began. On 25 October an hour comes twice, so 23:30 is 24.5 hours after the start. A
        // fixed 24 hours would get both wrong.
        f.createdAt("springLate", local(3, 29, 23, 30));
        f.createdAt("springNext", local(3, 30, 0, 30));
        f.createdAt("autumnLate", local(10, 25, 23, 30));
        f.createdAt("autumnNext", local(10, 26, 0, 10));
        // One minute before the spring day starts, which checks the lower end of the range.
        f.createdAt("before", local(3, 28, 23, 59));
        ProductImportListFilterEntity spring;
        // The same date at both ends means that one whole day.
        spring.createdFrom = spring.createdTo = QDate(2026, 3, 29);
        EXPECT_EQ(f.ids(spring), std::vector<QString>{"springLate"});
        ProductImportListFilterEntity autumn;
        autumn.createdFrom = autumn.createdTo = QDate(2026, 10, 25);
        EXPECT_EQ(f.ids(autumn), std::vector<QString>{"autumnLate"});
    }
    if (savedTz.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", savedTz);
    // Without this second call the C library could go on using Berlin time in later tests.
    tzset();
}

TEST(GoodsReceiptList, createsNumberedDraftsOfTheSignedInUser) {
    ListCase f;
    UserSnapshot user;
    user.id = QStringLiteral("user-1");
    user.firstName = QStringLiteral("Ali");
    user.lastName = QStringLiteral("Karimov");
    // Differs on purpose from the fixture's currentShop, so the last check shows that
    // watchCurrentShopId follows the stored user and not the callback.
    user.currentShopId = kOtherShop;
    // The user must be stored before the first draft, whose creator's name is joined from this
    // first and last name.
    runSync(f.db->dao<UserDao>().put(user));
    const auto first = runSync(f.repo->createDraft(QStringLiteral("Morning"), kShop));
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.createdByName, QStringLiteral("Ali Karimov"));
    EXPECT_EQ(first.createdAt, f.clock.nowLocal());
    EXPECT_EQ(first.localRevision, 0);
    EXPECT_EQ(first.status, ProductImportStatus::draft);
    // Reads the row back, so the id and number are checked in the store and not only in the
    // returned entity.
    const auto stored = ProductImportRowMapper::toEntity(*f.header(first.id));
    EXPECT_EQ(stored.id, first.id);
    EXPECT_EQ(stored.number, 1);
    EXPECT_EQ(runSync(f.repo->createDraft(QStringLiteral("Noon"), kShop)).number, 2);
    EXPECT_EQ(firstOf(f.repo->watchCurrentShopId()), kOtherShop);
}

}  // namespace
}  // namespace marvo::test::product_import::repository_test
