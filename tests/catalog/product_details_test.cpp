// A product's details over the catalogue: promotions, the delivery state of a card made here,
// every barcode, the description drawn safely and the price tags.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "catalog_ui.h"
#include "features/catalog/di/catalog_price_tags.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/export_progress.h"
#include "features/catalog/presentation/product_barcodes_sheet.h"
#include "features/catalog/presentation/product_description_view.h"
#include "support/held_connection.h"
#include "support/small_disk.h"
#include "support/markup_names.h"

namespace marvo {
namespace {

using namespace marvo::test;

// Fills in the shop and its promotions and leaves the other fields at their defaults, so a test
// that needs a retail or promotional price sets it on the returned value.
CatalogProductShopPriceEntity priceIn(const QString& shop, std::vector<CatalogProductShopPromo> promos) {
    CatalogProductShopPriceEntity price;
    price.shopId = shop;
    price.promos = std::move(promos);
    return price;
}

// Promotions are merged by id across the shops' price rows. Traced: s1 gives pr1 and an entry with
// a blank id, which is dropped; s9 is not among the listed shops, so pr2 goes; s2 repeats pr1,
// which adds South to the first entry without changing its name or type, and brings pr3. Two
// promotions remain, in the order they were first met.
TEST(ProductPromotions, eachPromotionOnceWithTheShopsItRunsInThatAreListed) {
    CatalogProductEntity p;
    const CatalogProductShopPromo spring{"pr1", "Spring", "PERCENTAGE", 10};
    // The second pr1 differs in name, type and value on purpose: the expected entry keeps "Spring"
    // and "PERCENTAGE", so the first row met decides how a promotion is described.
    p.shopPrices = {priceIn("s1", {spring, {"", "No id", "FIXED", 5}}), priceIn("s9", {{"pr2", "Elsewhere", "FIXED", 1}}),
                    priceIn("s2", {{"pr1", "Spring again", "FIXED", 3}, {"pr3", "Night", "FIXED", 2}}), priceIn("s3", {})};
    const std::vector<CatalogShop> shops{{"s1", "North"}, {"s2", "South"}, {"s3", "East"}};
    const std::vector<CatalogProductPromotion> expected{{"pr1", "Spring", "PERCENTAGE", {"North", "South"}},
                                                        {"pr3", "Night", "FIXED", {"South"}}};
    EXPECT_EQ(productPromotions(p, shops), expected);
    // With East alone listed, the promotions of s1, s2 and s9 all fall away, and East's own row
    // has none.
    EXPECT_TRUE(productPromotions(p, {{"s3", "East"}}).empty());
}

// The result is a list whose first number is the price to pay; a second number, when present, is
// the retail price it replaces. A shop without a price row, or no shop at all, still yields one
// number, 0, so the header has something to draw.
TEST(ProductDetails, theHeaderPriceIsTheRetailPriceOrThePromotionalOneBeforeIt) {
    CatalogProductEntity p;
    CatalogProductShopPriceEntity promoted;
    promoted.shopId = QStringLiteral("s1");
    promoted.retailPrice = 300;
    promoted.promoPrice = 250;
    CatalogProductShopPriceEntity plain;
    plain.shopId = QStringLiteral("s2");
    plain.retailPrice = 120;
    // Zero counts as no promotional price: s2 expects {120}, not {0, 120}.
    plain.promoPrice = 0;
    CatalogProductShopPriceEntity empty;
    empty.shopId = QStringLiteral("s3");
    // No retail price is set here, yet the promotional one still leads and the missing retail
    // price is given as 0, hence {40, 0}.
    empty.promoPrice = 40;
    p.shopPrices = {promoted, plain, empty};
    const struct {
        std::optional<QString> shop;
        std::vector<double> shown;
    } cases[] = {{QStringLiteral("s1"), {250, 300}}, {QStringLiteral("s2"), {120}}, {QStringLiteral("s3"), {40, 0}},
                 {QStringLiteral("s9"), {0}},         {std::nullopt, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shop.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(priceWithPromo(p, c.shop), c.shown);
    }
}

// The conversion reduces a product with repeated and blank rows to one price and one stock figure
// for a shop. For prices the first row of a shop wins; for stock it is the first row that has a
// total.
TEST(ProductPriceTag, theTagTakesEachShopOnceWithItsFirstPromotionAndItsStock) {
    CatalogProductEntity p;
    p.id = "p1";
    p.name = "Tea";
    p.scalePlu = 42;
    p.categoryNames = {"Drinks", ""};
    // Two promotions in one shop: the tag carries the discount of pr1 (10), not that of pr2 (1).
    // The type is in lower case here, while other tests write it in capitals.
    CatalogProductShopPriceEntity first = priceIn("s1", {{"pr1", "Spring", "percentage", 10}, {"pr2", "Later", "FIXED", 1}});
    first.retailPrice = 100;
    first.promoPrice = 90;
    // A second row for s1 with a retail price of 1. Were it to replace the first, the tag would
    // print 1 instead of 100.
    CatalogProductShopPriceEntity again = priceIn("s1", {});
    again.retailPrice = 1;
    CatalogProductShopPriceEntity second = priceIn("s2", {{"pr3", "Odd", "SOMETHING", 2}});
    second.retailPrice = 120;
    // Four rows give two prices: the repeated s1 and the row with a blank shop id add nothing.
    p.shopPrices = {first, again, second, priceIn("", {})};
    // For s1 the first row has no total, so 7 is taken from the second; for s2 the first row
    // already has 3, so 9 is ignored.
    p.shopMeasurementValues = {{"s1", std::nullopt, {}, {}, {}}, {"s1", 7, {}, {}, {}}, {"s2", 3, {}, {}, {}}, {"s2", 9, {}, {}, {}}};
    const PriceTagProductEntity tag = toPriceTagProduct(p);
    EXPECT_EQ(tag.name, "Tea");
    // The product was given no sku. QString compares null and empty as equal, so this accepts
    // either.
    EXPECT_EQ(tag.sku, QString());
    EXPECT_EQ(tag.scalePlu, QStringLiteral("42"));
    EXPECT_EQ(tag.categoryNames, std::vector<QString>{"Drinks"});
    // Has to be an assertion that stops the test: the lines below index entries 0 and 1.
    ASSERT_EQ(tag.pricesByShopId.size(), 2u);
    EXPECT_EQ(tag.pricesByShopId[0].first, "s1");
    EXPECT_EQ(tag.pricesByShopId[0].second.retailPrice, 100);
    EXPECT_EQ(tag.pricesByShopId[0].second.promoPrice, 90);
    EXPECT_EQ(tag.pricesByShopId[0].second.discountValue, 10);
    EXPECT_EQ(tag.pricesByShopId[0].second.discountType, PriceTagDiscountType::percentage) << "any letter case";
    EXPECT_EQ(tag.pricesByShopId[1].second.discountType, PriceTagDiscountType::fixedPrice) << "an unknown type";
    const std::vector<std::pair<QString, double>> stock{{"s1", 7}, {"s2", 3}};
    EXPECT_EQ(tag.stockByShopId, stock) << "a row without a total gives way to the next of its shop";
}

// The text may stand anywhere in the barcode: "-2" finds "abc-2" by its end. Matches keep their
// order and their own letter case, an empty query keeps the whole list, and a query nothing
// contains gives an empty one.
TEST(ProductBarcodes, theTypedTextNarrowsTheListInAnyCase) {
    const QStringList all{"4780000000014", "ABC-1", "abc-2"};
    struct Case {
        const char* query;
        QStringList shown;
    };
    const std::vector<Case> cases{{"", all}, {"AbC", {"ABC-1", "abc-2"}}, {"-2", {"abc-2"}}, {"x", {}}};
    for (const auto& c : cases) EXPECT_EQ(ProductBarcodesSheet::matching(all, QString::fromLatin1(c.query)), c.shown) << c.query;
}

// A duplicate has two codes, "135" and "local_duplicate_sku_barcode", that lead to the same
// message. A code the function does not know and a missing code both fall back to the
// unknown-error message, so a refusal has some text to show. The keys are C strings, so they are
// compared by content, not by pointer.
TEST(ProductDetails, theRefusalCodeChoosesTheMessage) {
    struct Case {
        std::optional<QString> code;
        const char* key;
    };
    const std::vector<Case> cases{{"135", "CATALOG_PRODUCT_SYNC_ERROR_DUPLICATE"},
                                  {"local_duplicate_sku_barcode", "CATALOG_PRODUCT_SYNC_ERROR_DUPLICATE"},
                                  {"152", "CATALOG_PRODUCT_SYNC_ERROR_MISMATCH"},
                                  {"999", "CATALOG_PRODUCT_SYNC_ERROR_UNKNOWN"},
                                  {std::nullopt, "CATALOG_PRODUCT_SYNC_ERROR_UNKNOWN"}};
    for (const auto& c : cases) EXPECT_STREQ(refusalMessageKey(c.code), c.key) << c.code.value_or("none").toStdString();
}

// A description pointing at a picture on this disk: its text is drawn, the picture is never read.
TEST(ProductDetails, theDescriptionIsFormattedTextThatLoadsNothingItNames) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("secret.png"));
    // One solid colour that the description itself does not use, so a single pixel of it in the
    // drawing is proof that the file was read.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Without a real picture on the disk the checks below would pass for the wrong reason, so a
    // failed save ends the test.
    ASSERT_TRUE(image.save(picture));
    const QUrl url = QUrl::fromLocalFile(picture);
    // Named by its address and by its bare path: for a picture its document does not give, the
    // text layout reads a bare path itself.
    for (const QString& name : {url.toString(), picture}) {
        SCOPED_TRACE(name.toStdString());
        // The width and height reserve room for the picture in the layout, so it would be drawn 40
        // by 40 if it were loaded. The stretched picture would still be pure red.
        ProductDescriptionView view(QStringLiteral("<p><b>Fresh</b> fruit</p><ul><li>sweet</li></ul><img src=\"%1\" width=\"40\" height=\"40\">"
                                                   "<link rel=\"stylesheet\" href=\"http://127.0.0.1:9/x.css\">")
                                        .arg(name));
        // The plain text starts with the words and holds no tags, which shows that the markup was
        // interpreted and not printed as source.
        EXPECT_TRUE(view.toPlainText().startsWith(QStringLiteral("Fresh fruit"))) << view.toPlainText().toStdString();
        EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("<b>")));
        EXPECT_NE(qvariant_cast<QImage>(view.document()->resource(QTextDocument::ImageResource, QUrl(name))).size(), image.size());
        // The view is never shown; grab() renders it at its current size, so it first gets the
        // height it asks for.
        view.resize(300, view.sizeHint().height());
        const QImage drawn = view.grab().toImage();
        int red = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) red += drawn.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        EXPECT_EQ(red, 0) << "the picture on the disk was drawn";
    }
    QTextDocument plain;  // what an ordinary document would have done with it
    // The control for the checks above: a plain QTextDocument does load the file from the same
    // address, so the file is readable and it is the view that keeps it out.
    EXPECT_FALSE(plain.resource(QTextDocument::ImageResource, url).isNull());
}

// Gives the page a delivery state chosen by the test. The stream is default-built and nothing is
// ever sent through it, so the snapshot has to be filled before the object is handed to the page.
class FixedStatuses final : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot snapshot;
    [[nodiscard]] OutboundStatusSnapshot current() const override { return snapshot; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

// The barcodes sheet on screen (one closed before may wait to be deleted).
ProductBarcodesSheet* shownBarcodes(const QWidget& window) {
    for (auto* sheet : window.findChildren<ProductBarcodesSheet*>())
        if (sheet->isVisible()) return sheet;
    // Null while no sheet is visible, which lets callers ask again inside waitUntil until the
    // sheet has opened.
    return nullptr;
}

// Prepares Apple (g1) for the details tests. The promotion runs in both shops under one id, but a
// promotional price is set in s1 alone, so s1 shows 90 beside 100 while s2 shows its plain retail
// price. The product ends up with three barcodes: its main one and two more. The price and product
// rows are updated, not inserted, so they must be in the database already.
void storePromotion(MarvoSqliteDatabase& db) {
    change(db, QStringLiteral("product_promos"),
           QStringLiteral("insert into product_promos (product_id, shop_id, promo_id, name, discount_type, discount_value)"
                          " values ('g1', 's1', 'pr1', 'Spring sale', 'PERCENTAGE', 10),"
                          " ('g1', 's2', 'pr1', 'Spring sale', 'PERCENTAGE', 10)"));
    // The statement writes the table directly, so it also has to supply the lower-case copy of the
    // barcode itself.
    change(db, QStringLiteral("product_barcodes"),
           QStringLiteral("insert into product_barcodes (product_id, barcode, barcode_lower) values ('g1', 'ABC-1', 'abc-1'), ('g1', 'abc-2', 'abc-2')"));
    change(db, QStringLiteral("products"), QStringLiteral("update products set barcode = '4780000000014' where id = 'g1'"));
    change(db, QStringLiteral("product_shop_prices"),
           QStringLiteral("update product_shop_prices set promo_price = 90 where product_id = 'g1' and shop_id = 's1'"));
}

TEST(CatalogPage, theDetailsShowPromotionsTheRefusedDeliveryEveryBarcodeAndOfferPriceTags) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    storePromotion(*ui.data.t.db);
    auto statuses = std::make_shared<FixedStatuses>();
    // Both parts are needed: the failed status gives the state line, and the code stored under the
    // same product id gives the reason below it.
    statuses->snapshot.set(OutboundEntityKind::product, "g1", OutboundEntityStatus::failed);
    statuses->snapshot.refusalCodes.insert("g1", "135");
    ui.page->setOutboundStatuses(statuses);
    std::vector<std::pair<QString, QString>> printed;
    // Stands in for the price-tag dialog. It records what it was called with and finishes at once;
    // the co_return makes the lambda a coroutine, as its Task return type requires.
    ui.page->setPriceTagPrinting([&printed](QWidget*, CatalogProductEntity product, QString shop) -> QCoro::Task<> {
        printed.emplace_back(product.id, shop);
        co_return;
    });
    ui.data.currentShop = QStringLiteral("s1");
    // With s1 already chosen, the list is expected without Cherry. Tests that wait for all five
    // names choose the shop after the list has loaded, so the order of these two steps matters.
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Delivery", "Egg"}));
    ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Apple"));
    ASSERT_TRUE(sheet);

    auto* promo = sheet->findChild<QLabel*>(QStringLiteral("productDetailsPromoPrice"));
    EXPECT_TRUE(promo->isVisible());
    EXPECT_EQ(promo->text(), QStringLiteral("90 UZS"));
    // The label's text is compared as markup: the strike-through is part of the string.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productDetailsPrice"))->text(), QStringLiteral("<s>100 UZS</s>"))
        << "the retail price struck through beside the promotional one";

    QStringList promotions;
    // Collects the texts of all labels in the section, so the checks depend neither on their order
    // nor on the layout.
    for (auto* label : sheet->findChild<QWidget*>(QStringLiteral("productDetailsPromotions"))->findChildren<QLabel*>())
        promotions << label->text();
    // The two stored rows share the id pr1, so they appear as one promotion with both shops in a
    // single label.
    EXPECT_TRUE(promotions.contains(QStringLiteral("Shop s1, Shop s2"))) << promotions.join('|').toStdString();
    EXPECT_TRUE(promotions.contains(QStringLiteral("Spring sale")));
    // The stored type "PERCENTAGE" is shown as a translated word, not as its code.
    EXPECT_TRUE(promotions.contains(l10n("CATALOG_PROMO_TYPE_PERCENTAGE")));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productDetailsDeliveryState"))->text(),
              l10n("CATALOG_PRODUCT_SYNC_ERROR"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productDetailsDeliveryReason"))->text(),
              l10n("CATALOG_PRODUCT_SYNC_ERROR_DUPLICATE"));

    CatalogUi::click(sheet->findChild<CustomButton*>(QStringLiteral("productDetailsPriceTags")));
    ASSERT_TRUE(waitUntil([&] { return !printed.empty(); }));
    // The tag is printed for the shop chosen at the moment, so the callback gets s1 together with
    // the product.
    EXPECT_EQ(printed.front(), (std::pair<QString, QString>{"g1", "s1"}));

    auto* more = sheet->findChild<CustomButton*>(QStringLiteral("productDetailsMoreBarcodes"));
    ASSERT_TRUE(more);
    CatalogUi::click(more);
    ProductBarcodesSheet* barcodes = nullptr;
    // The pointer is looked up again on each try. Waiting for the sheet to settle keeps the typing
    // and the click below from landing while it is still moving.
    ASSERT_TRUE(waitUntil([&] {
        barcodes = shownBarcodes(ui.window);
        return barcodes && sheetSettled(ModalSheet::of(barcodes));
    }));
    // The product's main barcode comes first, then the additional ones.
    EXPECT_EQ(barcodes->shown(), (QStringList{"4780000000014", "ABC-1", "abc-2"}));
    auto* search = barcodes->search()->lineEdit();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("AbC"));
    // The typed text is applied to the list some time after the keys, so the result is awaited
    // instead of read straight away.
    ASSERT_TRUE(waitUntil([&] { return barcodes->shown() == QStringList{"ABC-1", "abc-2"}; }));
    // A closed sheet may be deleted while the test waits. QPointer turns null then, where a plain
    // pointer would dangle, so either gone or hidden counts as closed.
    QPointer<ProductBarcodesSheet> closing(barcodes);
    CatalogUi::click(barcodes->findChild<QWidget*>(QStringLiteral("productBarcodesClose")));
    ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
}

// The header's price carries the retail currency's code the settings hold, as the grid's amounts do:
// a plain price alone, a promotional one in red before the struck retail price.
TEST(CatalogPage, theDetailsShowThePricesInTheRetailCurrency) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* what;
        const char* product;
        const char* shop;
        const char* code;
        QString promo;  // empty: none shown
        QString price;
    };
    // Apple in s2 has the promotion but no promotional price, so it shows 120 alone. The KZT cases
    // keep the numbers and change the code: amounts are labelled, not converted.
    const std::vector<Case> cases{
        {"a plain price", "Banana", "s1", "UZS", {}, QStringLiteral("50 UZS")},
        {"a promotional price", "Apple", "s1", "UZS", QStringLiteral("90 UZS"), QStringLiteral("<s>100 UZS</s>")},
        {"another retail currency", "Apple", "s2", "KZT", {}, QStringLiteral("120 KZT")},
        {"another currency with a promotion", "Apple", "s1", "KZT", QStringLiteral("90 KZT"),
         QStringLiteral("<s>100 KZT</s>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogUi ui;
        storePromotion(*ui.data.t.db);
        // The first code is the retail currency, the second the supply currency that the purchase
        // prices carry.
        ui.data.currencyCodes = {QString::fromLatin1(c.code), QStringLiteral("USD")};
        // The codes are changed after the page was built, so the settings are loaded again, and
        // the new retail code must have arrived before the details are opened.
        ui.columns->add(LoadTableSettings{});
        ASSERT_TRUE(waitUntil([&] { return ui.columns->state().currency.retailCode == QLatin1String(c.code); }));
        ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
        ui.data.currentShop = QString::fromLatin1(c.shop);  // the header's price is this shop's
        ProductDetailsSheet* sheet = ui.openDetails(QString::fromLatin1(c.product));
        ASSERT_TRUE(sheet);
        // Unlike the promotions section, this label exists even without a promotional price and is
        // merely hidden, so it can be asked for its visibility in every case.
        auto* promo = sheet->findChild<QLabel*>(QStringLiteral("productDetailsPromoPrice"));
        EXPECT_EQ(promo->isVisible(), !c.promo.isEmpty());
        if (!c.promo.isEmpty()) {
            EXPECT_EQ(promo->text(), c.promo);
        }
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productDetailsPrice"))->text(), c.price);
        // The price table's amounts carry the same code (Apple: 100 retail, 60 supply in s1; 120 and
        // 70 in s2; no wholesale price).
        QStringList cells;
        for (auto* label : sheet->findChild<QWidget*>(QStringLiteral("productDetailsPrices"))->findChildren<QLabel*>())
            cells << label->text();
        const QString code = QString::fromLatin1(c.code);
        // The amounts listed below are Apple's; Banana's case checks the header and the bare
        // amount alone.
        if (QLatin1String(c.product) == QLatin1String("Apple")) {
            // The "0" is the wholesale price, which is not set but still gets a cell with its
            // currency.
            for (const char* amount : {"100", "120", "0"})
                EXPECT_TRUE(cells.contains(QString::fromLatin1(amount) + u' ' + code)) << amount << " in " << cells.join('|').toStdString();
            // The purchase prices' rows name no currency: they are in the company's supply currency.
            for (const char* amount : {"60", "70"})
                EXPECT_TRUE(cells.contains(QString::fromLatin1(amount) + QStringLiteral(" USD"))) << amount << " in " << cells.join('|').toStdString();
        }
        // contains() compares whole strings, so "100 UZS" does not count as "100"; a cell holding
        // the bare number would fail here.
        EXPECT_FALSE(cells.contains(QStringLiteral("100"))) << "no amount without its code";
    }
}

// A product of the server (the queue does not know it) shows no delivery state and no promotions.
TEST(CatalogPage, aServersProductShowsNoDeliveryStateNorPromotions) {
    Localization::initialize(QStringLiteral("en"));
    CatalogUi ui;
    // The snapshot stays empty: the page has a source of statuses, but that source has no entry
    // for this product.
    ui.page->setOutboundStatuses(std::make_shared<FixedStatuses>());
    ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
    ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Banana"));
    ASSERT_TRUE(sheet);
    // These parts are not built at all for such a product, so the lookup gives null; the price-tag
    // button further down does exist and is hidden.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productDetailsDeliveryState")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("productDetailsPromotions")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("productDetailsMoreBarcodes")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("productDetailsPriceTags"))->isVisible(), false)
        << "no printing offered without a price-tag dialog";
}

TEST(CatalogPage, theDetailsAndBarcodesRenderReadableInRussianAndEnglish) {
    // The page is built anew for each language, after the language is set, so its texts come from
    // that language from the start.
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        storePromotion(*ui.data.t.db);
        // A formatted description with a list makes the sheet longer and brings the description
        // view into the readability check.
        change(*ui.data.t.db, QStringLiteral("products"),
               QStringLiteral("update products set description = '<p><b>Green apples</b> from the valley.</p>"
                              "<ul><li>sweet</li><li>crisp</li></ul>' where id = 'g1'"));
        auto statuses = std::make_shared<FixedStatuses>();
        statuses->snapshot.set(OutboundEntityKind::product, "g1", OutboundEntityStatus::failed);
        statuses->snapshot.refusalCodes.insert("g1", "135");
        ui.page->setOutboundStatuses(statuses);
        // Does nothing when called, but its presence makes the page offer the price-tag button, so
        // the button is on the screens too.
        ui.page->setPriceTagPrinting([](QWidget*, CatalogProductEntity, QString) -> QCoro::Task<> { co_return; });
        ASSERT_TRUE(ui.shows({"Apple", "Banana", "Cherry", "Delivery", "Egg"}));
        ui.data.currentShop = QStringLiteral("s1");  // the header's price is this shop's
        // Language and width go into the names of the saved screens, as in
        // catalog_details_promotions_ru_1366, so no pass overwrites another's.
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            const QString at = size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920");
            ui.window.resize(size);
            ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Apple"));
            ASSERT_TRUE(sheet);
            // The open sheet lies over the page by design; naming it here keeps the check from
            // reporting the page's covered texts.
            ReadableOptions options;
            options.mayCover << ModalSheet::of(sheet);
            EXPECT_TRUE(expectReadableAt(ui.window, size, options).isEmpty()) << "details at " << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_details_promotions") + tag + at);
            CatalogUi::click(sheet->findChild<CustomButton*>(QStringLiteral("productDetailsMoreBarcodes")));
            ProductBarcodesSheet* barcodes = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                barcodes = shownBarcodes(ui.window);
                return barcodes && sheetSettled(ModalSheet::of(barcodes));
            }));
            // Now two sheets are stacked, and the upper one covers both the page and the details,
            // so it joins the list.
            options.mayCover << ModalSheet::of(barcodes);
            EXPECT_TRUE(expectReadableAt(ui.window, size, options).isEmpty()) << "barcodes at " << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_barcodes") + tag + at);
            // The barcodes close first, then the details beneath them. Both must be gone before
            // the next size, which opens them afresh.
            QPointer<ProductBarcodesSheet> closingBarcodes(barcodes);
            CatalogUi::click(barcodes->findChild<QWidget*>(QStringLiteral("productBarcodesClose")));
            ASSERT_TRUE(waitUntil([&] { return !closingBarcodes || !closingBarcodes->isVisible(); }));
            QPointer<ProductDetailsSheet> closing(sheet);
            CatalogUi::click(sheet->findChild<QWidget*>(QStringLiteral("productDetailsClose")));
            ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        }
    }
    // The language is shared by the whole program, so it is put back to English for the tests that
    // run after this one.
    Localization::initialize(QStringLiteral("en"));
}

// Makes an SQL string literal: an apostrophe within the text is doubled, so O'Neil becomes
// 'O''Neil'. Without this a name containing one would end the literal early and break the
// statement. The text is copied first because replace() changes the string it is called on.
QString sqlText(const QString& text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The back office's names, the shops' and the promotion's are drawn as typed, markup and all.
TEST(CatalogPage, theDetailsShowEveryNameAsTyped) {
    const QString product = markupName(0, QStringLiteral("Apple"));
    const QString sku = markupName(4, QStringLiteral("AP-1"));
    const QString brand = markupName(2, QStringLiteral("Orchard"));
    const QString category = markupName(3, QStringLiteral("Fruit"));
    const QString supplier = markupName(1, QStringLiteral("Farm"));
    const QString north = markupName(2, QStringLiteral("North"));
    const QString south = markupName(4, QStringLiteral("South"));
    const QString promotion = markupName(3, QStringLiteral("Spring"));
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        auto& db = *ui.data.t.db;
        ShopSnapshot s1 = shopNamed(QStringLiteral("s1")), s2 = shopNamed(QStringLiteral("s2"));
        s1.shop.name = north;
        s2.shop.name = south;
        // Stores the two shops under their new names before the page is asked to load again, so
        // the details take the marked-up names.
        storeShops(db, {s1, s2});
        storePromotion(db);
        // One arg() call with three values fills the places in a single pass, so a name that
        // itself contained something like %2 would not be expanded. Chained calls would do that.
        change(db, QStringLiteral("products"),
               QStringLiteral("update products set name = %1, sku = %2, brand_name = %3 where id = 'g1'")
                   .arg(sqlText(product), sqlText(sku), sqlText(brand)));
        change(db, QStringLiteral("product_category_link"),
               QStringLiteral("insert into product_category_link (product_id, category_id, name) values ('g1', 'k1', %1)")
                   .arg(sqlText(category)));
        change(db, QStringLiteral("product_suppliers"),
               QStringLiteral("insert into product_suppliers (product_id, supplier_id, name) values ('g1', 'u1', %1)")
                   .arg(sqlText(supplier)));
        // Without a where clause it renames the rows of both shops, so storePromotion must have
        // run before it.
        change(db, QStringLiteral("product_promos"), QStringLiteral("update product_promos set name = %1").arg(sqlText(promotion)));
        ui.data.currentShop = QStringLiteral("s1");
        // The names changed in the database behind the page, so the products are requested again.
        // The wait then looks for the new name, since the list could still hold the old one.
        ui.bloc->add(GetCatalogProducts{CatalogSearchFilter{}});
        ASSERT_TRUE(waitUntil([&] { return !ui.shownNames().empty() && ui.shownNames().front() == product; }));
        for (const QSize size : {smallWindow, largeWindow}) {
            ui.window.resize(size);
            ProductDetailsSheet* sheet = ui.openDetails(product);
            ASSERT_TRUE(sheet);
            // The returned list describes what was found wrong with the names, so an empty one is
            // a pass, and its lines become the failure message.
            const QStringList problems = markupProblems(*sheet, {product, sku, brand, category, supplier, north, south, promotion});
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
            ReadableOptions options;
            options.mayCover << ModalSheet::of(sheet);
            EXPECT_TRUE(expectReadableAt(ui.window, size, options).isEmpty()) << "details at " << size.width();
            if (size == smallWindow)
                saveScreen(ui.window, QStringLiteral("catalog_details_markup_") + QString::fromLatin1(locale) + QStringLiteral("_1366"));
            QPointer<ProductDetailsSheet> closing(sheet);
            CatalogUi::click(sheet->findChild<QWidget*>(QStringLiteral("productDetailsClose")));
            ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        }
    }
    Localization::initialize(QStringLiteral("en"));
}

// A long export shows its progress over the page; its cancel button stops it and no file is left.
TEST(CatalogPage, theExportShowsItsProgressAndItsCancelLeavesNoFile) {
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        QTemporaryDir dir;
        // The answer the save dialog will give, so it has to be set before the export button is
        // clicked. It names a file inside a fresh folder, which makes anything left behind easy to
        // find.
        ui.saveAnswer = dir.filePath(QStringLiteral("catalogue"));
        ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().statistics.totalCount > 0; }));
        // The export lists its products on the first connection (and, while the kept sums are still
        // being made, waits for their making, which needs that connection too): held, the export
        // stays under way until the test lets go, whether or not the making has ended by now.
        auto held = std::make_unique<HeldConnection>(*ui.data.t.db, DbJobKind::read);
        CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogExportButton")));
        // The page has no progress window until the export starts, hence the null check before
        // asking whether it is visible.
        ASSERT_TRUE(waitUntil([&] { return ui.page->exportProgress() && ui.page->exportProgress()->isVisible(); }));
        ExportProgress* progress = ui.page->exportProgress();
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            ui.window.resize(size);
            // Lets the resize reach the widgets and the layout before the window is checked and
            // saved.
            QCoreApplication::processEvents();
            expectReadable(*progress->window());
            saveScreen(*progress->window(), QStringLiteral("catalog_export_progress") + tag +
                                                (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
        // Guards the meaning of the test: if the export had already ended, the click on cancel
        // would prove nothing.
        ASSERT_EQ(ui.exports->state().exportStatus, RequestStatus::inProgress) << "the export ran out before the cancel";
        QPointer<ExportProgress> closing(progress);
        CatalogUi::click(progress->findChild<CustomButton*>(QStringLiteral("exportCancel")));
        ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        // Cancelling returns the state to where it began; it is not reported as a failure.
        EXPECT_EQ(ui.exports->state().exportStatus, RequestStatus::initial);
        held.reset();  // the stopped export's read comes back now
        // The stopped export may still have work on a pool thread after the window is gone. The
        // folder is looked at once no pool thread is active; an earlier look could miss a file
        // written late.
        ASSERT_TRUE(waitUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 30000));
        // Delivers what the finished threads have queued for this one, so their handlers have run
        // before the check.
        QCoreApplication::processEvents();
        // Checks the whole folder and not just the expected file name, so a part-written file
        // under another name fails as well.
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << QDir(dir.path()).entryList(QDir::Files).join(", ").toStdString();
    }
    Localization::initialize(QStringLiteral("en"));
}

// An export onto a full disk tells the cashier so, readable in both languages at both sizes.
TEST(CatalogPage, anExportOntoAFullDiskSaysTheDiskIsFull) {
    test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
    // Filled once, before the loop, so both languages export onto the same full disk.
    disk.fill();
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        Localization::initialize(QString::fromLatin1(locale));
        CatalogUi ui;
        ui.saveAnswer = disk.filePath(QStringLiteral("catalogue"));
        ASSERT_TRUE(waitUntil([&] { return ui.bloc->state().statistics.totalCount > 0; }));
        CatalogUi::click(ui.find<CustomButton>(QStringLiteral("catalogExportButton")));
        // Writing fails in the background, so the status is awaited, with a longer limit than
        // usual; the notice has a wait of its own because it may appear after the status changes.
        ASSERT_TRUE(waitUntil([&] { return ui.exports->state().exportStatus == RequestStatus::failure; }, 20000));
        ASSERT_TRUE(waitUntil([&] { return !ui.window.findChildren<AppFlashBar*>().isEmpty(); }));
        // The cause has its own message, so a general export error would fail here.
        EXPECT_EQ(ui.window.findChildren<AppFlashBar*>().front()->message(), l10n("EXPORT_DISK_FULL"));
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const QSize size : {smallWindow, largeWindow}) {
            ui.window.resize(size);
            // The notice is looked up again for each size and held weakly: should it disappear
            // during the wait, the condition turns false instead of reading a deleted widget.
            QPointer<AppFlashBar> bar = ui.window.findChildren<AppFlashBar*>().front();
            // The slide counts as over once the notice has no animation left among its children.
            // Checked earlier, it could be caught halfway in.
            ASSERT_TRUE(waitUntil([&] { return bar && bar->findChildren<QPropertyAnimation*>().isEmpty(); })) << "the notice slid in";
            EXPECT_TRUE(expectReadableAt(ui.window, size).isEmpty()) << "at " << size.width();
            saveScreen(ui.window, QStringLiteral("catalog_export_disk_full") + tag +
                                      (size == smallWindow ? QStringLiteral("_1366") : QStringLiteral("_1920")));
        }
        // The chosen name had no extension; the export's file would carry .xlsx, so that is the
        // name to look for.
        EXPECT_FALSE(QFile::exists(disk.filePath(QStringLiteral("catalogue.xlsx"))));
    }
    Localization::initialize(QStringLiteral("en"));
}

}  // namespace
}  // namespace marvo
