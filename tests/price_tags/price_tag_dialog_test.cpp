#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include "core/services/localization/localization.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printing/data/cups_print_service.h"
#include "price_tags/price_tag_fixtures.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

class PriceTagDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<TestCupsServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        if (!server->installed()) GTEST_SKIP() << server->problem().toStdString();
        ASSERT_TRUE(server->running()) << server->problem().toStdString();
        if (!hasTool("zbarimg")) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
        Localization::initialize(QStringLiteral("en"));
    }
    static std::unique_ptr<TestCupsServer> server;
    CupsPrintService cups;
    PriceTagPrinter printer{cups, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("labels"); }};
};
std::unique_ptr<TestCupsServer> PriceTagDialog::server;

TEST_F(PriceTagDialog, printsEveryProductOnTheSavedPrinterAndCloses) {
    server->addQueue(QStringLiteral("office"), QStringLiteral("Office"), /*isDefault=*/true);
    server->addQueue(QStringLiteral("labels"), QStringLiteral("Label printer"));
    PriceTagPrintDialog dialog({shelfTemplate()}, {shelfProduct(QStringLiteral("Apple juice 1 l"), QStringLiteral("4780000000014")),
                                                  shelfProduct(QStringLiteral("Cheese Gouda"), QStringLiteral("4780000000021"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.previewPicture()->pixmap().isNull()) << "the first product's label is previewed";
    dialog.setQuantityMode(PriceTagQuantityMode::manual);
    dialog.countField()->setText(QStringLiteral(" 2 "));
    ASSERT_TRUE(runSync(dialog.printAll()));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const QByteArray pdf = server->waitForOutput(QStringLiteral("labels"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_FALSE(QFile::exists(server->outputOf(QStringLiteral("office"))));
    EXPECT_EQ(pdfPageSizes(pdf).size(), 4);
    const QStringList codes = pdfBarcodes(pdf);
    EXPECT_EQ(codes.count(QStringLiteral("4780000000014")), 2) << codes.join('|').toStdString();
    EXPECT_EQ(codes.count(QStringLiteral("4780000000021")), 2) << codes.join('|').toStdString();
    server->removeQueue(QStringLiteral("office"));
    server->removeQueue(QStringLiteral("labels"));
}

TEST_F(PriceTagDialog, withoutPrintersTheCashierIsTold) {
    PriceTagPrintDialog dialog({shelfTemplate()}, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    EXPECT_FALSE(runSync(dialog.testPrint()));
    EXPECT_EQ(dialog.lastError(), QStringLiteral("PRICE_TAG_NO_PRINTER"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// A template image that may not be fetched stops the run before anything is printed.
TEST_F(PriceTagDialog, aTemplateImageThatCannotBeHadStopsThePrint) {
    server->addQueue(QStringLiteral("shelf_labels"), QStringLiteral("Label printer"), /*isDefault=*/true);
    PriceTagTemplateEntity tag = shelfTemplate();
    auto picture = tagElement(QString(), PriceTagPropertyType::image, 40, 2, 16, 8);
    picture.imageUrl = QStringLiteral("file:///etc/hostname");
    tag.properties.push_back(picture);
    QNetworkAccessManager network;
    QTemporaryDir cache;
    TemplateImageFetcher images(network, cache.path());
    PriceTagPrintDialog dialog({tag}, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, &images);
    EXPECT_FALSE(runSync(dialog.testPrint()));
    EXPECT_EQ(dialog.lastError(), QStringLiteral("PRICE_TAG_IMAGE_UNAVAILABLE"));
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(server->outputOf(QStringLiteral("shelf_labels"))));
    server->removeQueue(QStringLiteral("shelf_labels"));
}

TEST(PriceTagPrintItems, countsByMode) {
    auto stocked = [](double stock, const QString& shop = QStringLiteral("shop-1")) {
        PriceTagProductEntity product = shelfProduct(QStringLiteral("P"), QStringLiteral("4780000000014"));
        product.stockByShopId = {{QStringLiteral("other"), 50}, {shop, stock}};
        return product;
    };
    const std::vector<PriceTagProductEntity> three{stocked(2.3), stocked(0), stocked(-1)};
    struct Case {
        const char* name;
        PriceTagQuantityMode mode;
        const char* count;
        const char* shop;
        std::vector<int> copies;
    };
    const Case cases[] = {
        {"typed count for every product", PriceTagQuantityMode::manual, " 12 ", "shop-1", {12, 12, 12}},
        {"zero", PriceTagQuantityMode::manual, "0", "shop-1", {}},
        {"empty", PriceTagQuantityMode::manual, "", "shop-1", {}},
        {"not a number", PriceTagQuantityMode::manual, "abc", "shop-1", {}},
        {"stock rounded up, none for no stock", PriceTagQuantityMode::leftover, "", "shop-1", {3}},
        {"stock of another shop does not count", PriceTagQuantityMode::leftover, "", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<int> copies;
        for (const auto& item : priceTagPrintItems(three, c.mode, QString::fromLatin1(c.count), QString::fromLatin1(c.shop)))
            copies.push_back(item.copies);
        EXPECT_EQ(copies, c.copies) << c.name;
    }
}

TEST_F(PriceTagDialog, tooManyOrNoLabelsAreRefusedBeforePrinting) {
    PriceTagPrintDialog dialog({shelfTemplate()}, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    dialog.setQuantityMode(PriceTagQuantityMode::manual);
    dialog.countField()->setText(QStringLiteral("1001"));
    EXPECT_FALSE(runSync(dialog.printAll()));
    EXPECT_EQ(dialog.lastError(), QStringLiteral("PRICE_TAG_TOO_MANY"));
    dialog.countField()->setText(QStringLiteral("abc"));
    EXPECT_FALSE(runSync(dialog.printAll()));
    EXPECT_EQ(dialog.lastError(), QStringLiteral("PRICE_TAG_NO_QUANTITY"));
    dialog.setQuantityMode(PriceTagQuantityMode::leftover);
    EXPECT_FALSE(runSync(dialog.printAll()));
    EXPECT_EQ(dialog.lastError(), QStringLiteral("PRICE_TAG_NO_REMAINS"));
}

}  // namespace
