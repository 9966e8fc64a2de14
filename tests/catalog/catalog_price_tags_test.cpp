// Price tags printed from a product's details to a real CUPS queue, the document read back by
// pdftotext.
#include <gtest/gtest.h>

#include "catalog_ui.h"
#include "core/di/service_locator.h"
#include "features/catalog/di/catalog_price_tags.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/printing/data/cups_print_service.h"
#include "price_tags/price_tag_fixtures.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"

namespace marvo::test::catalog_price_tags_test {
namespace {

// Prints price tags from the catalogue's product details through a CUPS server and checks the PDF
// that comes out. One server serves the whole suite, while each test gets a fresh locator, print
// service and set of choices. The locator holds one template, those choices and a printer bound to
// the queue named labels. A click leads from the details sheet to the print dialog and on to that
// queue, where the pages and their text are read back.
class CatalogPriceTags : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<TestCupsServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        // A machine without CUPS skips, but one that has it and cannot start the server fails the
        // test, so the installed check comes first.
        if (!server->installed()) GTEST_SKIP() << server->problem().toStdString();
        ASSERT_TRUE(server->running()) << server->problem().toStdString();
        if (!hasTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
        Localization::initialize(QStringLiteral("en"));
        // The session's price-tag parts as the composition finds them.
        locator.registerSingleton<PriceTagRepository>(std::make_shared<MemoryPriceTagTemplates>(
            std::vector<PriceTagTemplateEntity>{shelfTemplate()}));
        locator.registerSingleton<PriceTagChoices>(choices);
        locator.registerSingleton<PriceTagPrinter>(std::make_shared<PriceTagPrinter>(
            cups, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("labels"); }));
    }
    static inline std::unique_ptr<TestCupsServer> server;
    CupsPrintService cups;
    std::shared_ptr<MemoryPriceTagChoices> choices = std::make_shared<MemoryPriceTagChoices>();
    ServiceLocator locator;
};

// The dialog opens over the details with the till's shop's price and counts a label per unit of
// that shop's stock; the labels reach the saved label printer.
TEST_F(CatalogPriceTags, theDetailsPrintALabelPerUnitInStockOfTheTillsShop) {
    server->addQueue(QStringLiteral("labels"), QStringLiteral("Label printer"));
    choices->savedMode = PriceTagQuantityMode::leftover;
    CatalogUi ui;
    // Apple has 5 at 120 in s2 and 10 at 100 in s1, so both the label count and the price tell
    // which shop was used.
    ui.data.currentShop = QStringLiteral("s2");
    ui.page->setPriceTagPrinting(catalogPriceTagPrinting(locator));
    change(*ui.data.t.db, QStringLiteral("products"), QStringLiteral("update products set barcode = '4780000000014' where id = 'g1'"));
    ASSERT_TRUE(ui.shows({"Apple", "Cherry"}));
    ProductDetailsSheet* sheet = ui.openDetails(QStringLiteral("Apple"));
    ASSERT_TRUE(sheet);
    auto* print = sheet->findChild<CustomButton*>(QStringLiteral("productDetailsPriceTags"));
    ASSERT_TRUE(print && print->isVisible());
    CatalogUi::click(print);
    PriceTagPrintDialog* dialog = nullptr;
    // The click gives back no dialog, so it is looked up among the visible widgets; printing has
    // to wait until the template list and the selected template have both loaded.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* shown : QApplication::allWidgets())
            if (auto* d = dynamic_cast<PriceTagPrintDialog*>(shown); d && d->isVisible()) dialog = d;
        if (!dialog) return false;
        const auto& s = dialog->controller().state();
        return !s.isLoadingTemplates() && !s.isLoadingTemplate && s.selected.has_value();
    }));
    // Becomes null once the dialog is destroyed, so the wait at the end never follows a dangling
    // pointer.
    QPointer<PriceTagPrintDialog> printing(dialog);
    QTest::mouseClick(dialog->printAllButton(), Qt::LeftButton);

    const QByteArray pdf = server->waitForOutput(QStringLiteral("labels"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPageSizes(pdf).size(), 5) << "Apple has five in stock in the second shop";
    const QString text = pdfFlatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Apple"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("120"))) << "the second shop's retail price: " << text.toStdString();
    // A substring search over all the printed text: the barcode 4780000000014 contains neither 100
    // nor 120, so it cannot sway either price check.
    EXPECT_FALSE(text.contains(QStringLiteral("100"))) << "not the first shop's: " << text.toStdString();
    // Printed, the dialog goes with its frame: nothing is left over the details.
    EXPECT_TRUE(waitUntil([&] { return !printing; }));
    server->removeQueue(QStringLiteral("labels"));
}

}  // namespace
}  // namespace marvo::test::catalog_price_tags_test
