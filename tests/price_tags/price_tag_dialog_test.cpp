// The price-tag dialog as a view of its controller: its controls send what they show, the preview
// draws the label as it prints, problems are shown once each, and a full print on a real CUPS
// queue closes it.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "core/services/localization/localization.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/presentation/price_tag_print_dialog.h"
#include "features/price_tags/presentation/widgets/price_tag_widgets.h"
#include "features/printing/data/cups_print_service.h"
#include "price_tags/price_tag_fixtures.h"
#include "printing/pdf_readers.h"
#include "printing/test_cups_server.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_option.h"
#include "support/run_sync.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// The condition never holds, so the wait runs to its time limit. Tests use it where there is no
// state to wait for, such as checking that nothing more happens; the timeout is the wanted
// outcome, so the result is dropped.
void settleFor(int ms = 50) { waitUntil([] { return false; }, ms); }

// Waits until the list and the layout have both finished loading and a template is selected.
// Checking the selection too makes a failed or empty list end in false instead of passing as
// loaded.
bool templateShown(const PriceTagPrintDialog& dialog) {
    return waitUntil([&] {
        const auto& s = dialog.controller().state();
        return !s.isLoadingTemplates() && !s.isLoadingTemplate && s.selected.has_value();
    });
}

// The codes zbar reads from a picture.
QStringList imageBarcodes(const QImage& image) {
    // zbarimg reads files, so the picture goes to disk first. The directory is deleted with this
    // object, which therefore has to live until the tool has run.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    image.save(file);
    // With --raw the tool prints the bare data without the symbology in front, so each line can be
    // compared with a product's barcode directly.
    const QString found = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
    QStringList codes;
    for (const QString& line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) codes << line.trimmed();
    return codes;
}

// A widget drawn three times larger than on screen, as a vector drawing is.
QImage enlarged(QWidget& widget, int factor = 3) {
    // A new QImage holds undefined pixels, hence the white fill. Scaling the painter instead of a
    // finished screenshot makes the widget draw its shapes again at the higher resolution, so
    // edges stay sharp.
    QImage image(widget.size() * factor, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(factor, factor);
    widget.render(&painter);
    return image;
}

// Option 0 is the typed count and option 1 the stock mode. The click lands in the middle of the
// option's half: on a switch 200 px wide, at x = 50 for option 0 and x = 150 for option 1.
void clickModeOption(PriceTagPrintDialog& dialog, int index) {
    auto* modes = dialog.quantitySwitch()->modeSwitch();
    const int x = index == 0 ? modes->width() / 4 : modes->width() * 3 / 4;
    QTest::mouseClick(modes, Qt::LeftButton, {}, QPoint(x, modes->height() / 2));
}

// Templates and remembered choices are new for each test, while the CUPS server is shared by the
// suite. Queues therefore outlive a test unless it removes them.
class PriceTagDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<TestCupsServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { Localization::initialize(QStringLiteral("en")); }
    // The skip and assert macros only return from this helper, not from the test that calls it.
    // Callers must follow it with a check of IsSkipped() and HasFatalFailure(), or they would run
    // on without a server.
    void needCups() {
        if (!server->installed()) GTEST_SKIP() << server->problem().toStdString();
        ASSERT_TRUE(server->running()) << server->problem().toStdString();
        if (!hasTool("zbarimg")) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    }
    static std::unique_ptr<TestCupsServer> server;
    CupsPrintService cups;
    // The lookup for the saved printer always answers "labels". `cups` is declared above because
    // this member is built over it.
    PriceTagPrinter printer{cups, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("labels"); }};
    MemoryPriceTagTemplates templates{{shelfTemplate()}};
    MemoryPriceTagChoices choices;
};
std::unique_ptr<TestCupsServer> PriceTagDialog::server;

}  // namespace

// The cashier picks "typed count", types 2 and prints all: every product's two labels reach the
// saved label printer, not the default one, and the dialog closes.
TEST_F(PriceTagDialog, printsEveryProductOnTheSavedPrinterAndCloses) {
    needCups();
    if (IsSkipped() || HasFatalFailure()) return;
    // The default queue is there as a decoy: a print that ignored the saved choice would land
    // here.
    server->addQueue(QStringLiteral("office"), QStringLiteral("Office"), /*isDefault=*/true);
    server->addQueue(QStringLiteral("labels"), QStringLiteral("Label printer"));
    PriceTagPrintDialog dialog(templates, &choices,
                               {shelfProduct(QStringLiteral("Apple juice 1 l"), QStringLiteral("4780000000014")),
                                shelfProduct(QStringLiteral("Cheese Gouda"), QStringLiteral("4780000000021"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    dialog.show();
    ASSERT_TRUE(templateShown(dialog));
    EXPECT_EQ(dialog.preview()->canvas()->isVisible(), true) << "the first product's label is previewed";
    // The dialog opens in stock mode and these products carry no stock, so without the switch
    // there would be nothing to print.
    clickModeOption(dialog, 0);
    auto* count = dialog.quantitySwitch()->countField();
    // The field is hidden in stock mode, so the test waits for it before giving it the focus and
    // typing.
    ASSERT_TRUE(waitUntil([&] { return count->isVisible(); }));
    count->lineEdit()->setFocus();
    QTest::keyClicks(count->lineEdit(), QStringLiteral("2"));
    // Print uses the controller's count, not the field's text, so the typed value has to arrive
    // there before the button is pressed.
    ASSERT_TRUE(waitUntil([&] { return dialog.controller().state().manualCount == QStringLiteral("2"); }));
    EXPECT_EQ(choices.savedMode, PriceTagQuantityMode::manual);
    QTest::mouseClick(dialog.printAllButton(), Qt::LeftButton);
    // The job goes through a real CUPS queue, hence the limit of 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return dialog.result() == QDialog::Accepted; }, 30000));

    const QByteArray pdf = server->waitForOutput(QStringLiteral("labels"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // Checked after the output of "labels" has arrived, when the job is known to have gone
    // somewhere.
    EXPECT_FALSE(QFile::exists(server->outputOf(QStringLiteral("office"))));
    // Two products with two labels each give four pages, one label to a page. The barcode counts
    // below then show that the split is two and two, not three and one.
    EXPECT_EQ(pdfPageSizes(pdf).size(), 4);
    const QStringList codes = pdfBarcodes(pdf);
    EXPECT_EQ(codes.count(QStringLiteral("4780000000014")), 2) << codes.join('|').toStdString();
    EXPECT_EQ(codes.count(QStringLiteral("4780000000021")), 2) << codes.join('|').toStdString();
    // The server is shared, and the next test depends on finding no printer.
    server->removeQueue(QStringLiteral("office"));
    server->removeQueue(QStringLiteral("labels"));
}

// Each problem is shown once, also the same one twice; the dialog stays open.
TEST_F(PriceTagDialog, everyProblemIsShownOnce) {
    needCups();
    if (IsSkipped() || HasFatalFailure()) return;
    PriceTagPrintDialog dialog(templates, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    dialog.show();
    ASSERT_TRUE(templateShown(dialog));
    // No queue exists here, so each press fails in the same way. The message text is equal both
    // times; only the counter shows that the second press was reported as well.
    for (int i = 1; i <= 2; ++i) {
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dialog.shownProblems() == i; })) << "no printer, press " << i;
        EXPECT_EQ(dialog.lastProblem(), l10n("PRICE_TAG_NO_PRINTER"));
    }
    clickModeOption(dialog, 0);
    dialog.quantitySwitch()->countField()->lineEdit()->setFocus();
    // One product times 1001 copies is one label over the limit. The message has to name the
    // limit, 1000.
    QTest::keyClicks(dialog.quantitySwitch()->countField()->lineEdit(), QStringLiteral("1001"));
    QTest::mouseClick(dialog.printAllButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog.shownProblems() == 3; }));
    EXPECT_TRUE(dialog.lastProblem().contains(QStringLiteral("1000")));
    // Gives a late close time to happen before the dialog is checked to be still open.
    settleFor();
    EXPECT_TRUE(dialog.isVisible());
}

// The count field takes digits only, keeps its text across mode switches, and shows only for the
// typed count.
TEST_F(PriceTagDialog, countFieldKeepsItsDigitsAcrossModes) {
    // Nothing is printed in this test, so it runs without CUPS.
    PriceTagPrintDialog dialog(templates, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    dialog.show();
    ASSERT_TRUE(templateShown(dialog));
    auto* count = dialog.quantitySwitch()->countField();
    EXPECT_FALSE(count->isVisible()) << "stock mode by default";
    clickModeOption(dialog, 0);
    ASSERT_TRUE(waitUntil([&] { return count->isVisible(); }));
    count->lineEdit()->setFocus();
    // The letter and the minus sign are dropped while typing, which leaves "12".
    QTest::keyClicks(count->lineEdit(), QStringLiteral("1a2-"));
    EXPECT_EQ(count->text(), QStringLiteral("12"));
    clickModeOption(dialog, 1);
    ASSERT_TRUE(waitUntil([&] { return !count->isVisible(); }));
    clickModeOption(dialog, 0);
    ASSERT_TRUE(waitUntil([&] { return count->isVisible(); }));
    // Both the field and the controller must still hold the text. Otherwise the dialog could show
    // one count and print another.
    EXPECT_EQ(count->text(), QStringLiteral("12"));
    EXPECT_EQ(dialog.controller().state().manualCount, QStringLiteral("12"));
}

// The pager: "current of total", arrows enabled only where there is somewhere to go.
TEST_F(PriceTagDialog, pagerAndPreviewStates) {
    struct Case {
        const char* name;
        int products;
        int clicksRight;
        const char* pager;
        bool left;
        bool right;
        bool canvas;
    };
    // The pager shows index + 1, so an empty product list reads "1 of 0". With three products two
    // clicks reach the last one, and a third must leave the pager and both arrows as they were.
    const Case cases[] = {
        {"one product", 1, 0, "1 of 1", false, false, true},
        {"three, first", 3, 0, "1 of 3", false, true, true},
        {"three, moved to the last", 3, 2, "3 of 3", true, false, true},
        {"three, a click past the end does nothing", 3, 3, "3 of 3", true, false, true},
        {"no products", 0, 0, "1 of 0", false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<PriceTagProductEntity> products;
        // The products may share a barcode, because only their number matters to the pager.
        for (int i = 0; i < c.products; ++i)
            products.push_back(shelfProduct(QStringLiteral("P%1").arg(i), QStringLiteral("4780000000014")));
        PriceTagPrintDialog dialog(templates, &choices, products, QStringLiteral("shop-1"), QStringLiteral("UZS"),
                                   printer, nullptr);
        dialog.show();
        // A template is selected even when there are no products, so this wait holds for the empty
        // case too.
        ASSERT_TRUE(templateShown(dialog)) << c.name;
        auto* preview = dialog.preview();
        for (int i = 0; i < c.clicksRight; ++i) {
            QTest::mouseClick(preview->nextArrow(), Qt::LeftButton);
            // A fixed wait, because a click past the end changes no state that could be waited
            // for.
            settleFor(20);
        }
        EXPECT_EQ(preview->pager()->text(), QString::fromLatin1(c.pager)) << c.name;
        EXPECT_EQ(preview->previousArrow()->isEnabled(), c.left) << c.name;
        EXPECT_EQ(preview->nextArrow()->isEnabled(), c.right) << c.name;
        EXPECT_EQ(preview->canvas()->isVisible(), c.canvas) << c.name;
        if (!c.canvas) {
            EXPECT_EQ(preview->message()->text(), l10n("PRICE_TAG_PREVIEW_EMPTY")) << c.name;
        }
    }
}

// Before a template is chosen there is a hint; a failed list says so in the picker and the
// preview; while loading the preview spins.
TEST_F(PriceTagDialog, pickerAndPreviewWithoutTemplates) {
    // Set before the dialog is built, since the list is requested when it starts.
    templates.listFails = true;
    PriceTagPrintDialog failed(templates, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    failed.show();
    ASSERT_TRUE(waitUntil([&] { return failed.controller().state().loadFailed(); }));
    settleFor();
    EXPECT_EQ(failed.templatePicker()->placeholder()->text(), l10n("PRICE_TAG_TEMPLATE_LOAD_FAILED"));
    EXPECT_FALSE(failed.templatePicker()->picker()->isVisible());
    // The failure text stands in the picker, while the preview keeps its general hint about
    // templates.
    EXPECT_EQ(failed.preview()->message()->text(), l10n("PRICE_TAG_TEMPLATE_HINT"));
    EXPECT_TRUE(failed.testButton()->params().isDisabled);
    EXPECT_TRUE(failed.printAllButton()->params().isDisabled);

    MemoryPriceTagTemplates slow{{shelfTemplate()}};
    // Has to exist before the dialog below asks for its layout, because the delay is taken from
    // the timer source of that moment.
    VirtualTime time;
    slow.delays = {{shelfTemplate().id, std::chrono::milliseconds(500)}};
    PriceTagPrintDialog loading(slow, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                                QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    loading.show();
    // The 500 ms of the layout have not been advanced yet, so the dialog is caught in the middle
    // of loading: the spinner turns, printing is disabled and the picker's field is empty.
    settleFor();
    EXPECT_TRUE(loading.preview()->isShowingSpinner());
    EXPECT_TRUE(loading.printAllButton()->params().isDisabled);
    EXPECT_EQ(loading.templatePicker()->picker()->field()->text(), QString()) << "nothing chosen yet";
    time.advance(std::chrono::milliseconds(500));
    settleFor();
    EXPECT_FALSE(loading.preview()->isShowingSpinner());
    EXPECT_EQ(loading.templatePicker()->picker()->field()->text(), shelfTemplate().name);
    EXPECT_FALSE(loading.printAllButton()->params().isDisabled);
}

// Choosing another template in the picker loads and previews it and remembers it.
TEST_F(PriceTagDialog, choosingATemplateInThePicker) {
    PriceTagTemplateEntity wide = shelfTemplate();
    wide.id = QStringLiteral("tpl-100x150");
    wide.name = QStringLiteral("Poster 100 x 150");
    wide.widthMm = 100;
    wide.heightMm = 150;
    // Nothing is remembered, so the dialog starts with the first template, the shelf label.
    // Picking the second one is then a real change.
    MemoryPriceTagTemplates two{{shelfTemplate(), wide}};
    PriceTagPrintDialog dialog(two, &choices, {shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"))},
                               QStringLiteral("shop-1"), QStringLiteral("UZS"), printer, nullptr);
    dialog.show();
    ASSERT_TRUE(templateShown(dialog));
    auto* picker = dialog.templatePicker()->picker();
    // The lower-case text has to match only "Poster 100 x 150". The option passed to select() thus
    // comes from the search itself instead of being put together by hand.
    const auto offered = SearchOption::suggestions({{shelfTemplate().id, shelfTemplate().name, {}}, {wide.id, wide.name, {}}},
                                                   picker->selected(), QStringLiteral("poster"), true);
    ASSERT_EQ(offered.size(), 1u);
    picker->select(offered.front());
    // The id shows that the new choice has arrived and the flag that its layout has too; either
    // alone could be true too early.
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = dialog.controller().state();
        return s.selected && s.selected->id == wide.id && !s.isLoadingTemplate;
    }));
    EXPECT_EQ(choices.savedId, wide.id);
    EXPECT_EQ(picker->field()->text(), wide.name);
}

// The on-screen label: enlarged when small, shrunk to fit when large, proportions kept.
TEST(PriceTagCanvasZoom, limitsAndFit) {
    struct Case {
        const char* name;
        std::optional<double> w;
        std::optional<double> h;
        QSizeF area;
        double zoom;
    };
    // At 96 px per inch 30 mm are about 113 px, and 1.55 times that is 176 px, which fits into
    // 200. The height of 150 mm is about 567 px, so 250 / (567 + 2) gives a zoom of 0.439; the
    // width alone would have allowed 1.05. A missing or zero side gives zoom 0, which also avoids
    // a division by zero.
    const Case cases[] = {
        {"40 x 30 mm in 400 x 200: enlarged 1.55", 40, 30, {400, 200}, 1.55},
        {"58 x 40 mm: taller than 150 px, 1.25", 58, 40, {1000, 1000}, 1.25},
        {"100 x 150 mm: not enlarged, shrunk to fit", 100, 150, {400, 250}, 250 / (150 * 96 / 25.4 + 2)},
        {"100 x 150 mm with room: 1.0", 100, 150, {2000, 2000}, 1.0},
        {"no height", 58, std::nullopt, {400, 200}, 0},
        {"zero width", 0, 40, {400, 200}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(PriceTagCanvas::zoomFor(c.w, c.h, c.area), c.zoom, 1e-3) << c.name;
}

// What the preview draws can be scanned: its barcode is the product's, in the template's
// symbology, and a rotated element turns about its top-left corner.
TEST(PriceTagCanvasDrawing, theBarcodeOnScreenIsTheProducts) {
    // In the test body itself the skip macro ends the test, so no further check is needed. This
    // test has no fixture, which is why it initializes the localization on its own.
    if (!hasTool("zbarimg")) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    Localization::initialize(QStringLiteral("en"));
    PriceTagCanvas canvas;
    canvas.resize(600, 420);
    canvas.show();
    canvas.setLabel(shelfTemplate(), shelfProduct(QStringLiteral("Tea"), QStringLiteral("4780000000038")),
                    QStringLiteral("shop-1"), QStringLiteral("UZS"), {});
    // The bars are wider in the enlarged picture and easier for zbarimg to read. The number has a
    // valid EAN-13 check digit: 4 + 7*3 + 8 + 3*3 = 42, and 8 more make 50.
    EXPECT_EQ(imageBarcodes(enlarged(canvas)), QStringList{QStringLiteral("4780000000038")});

    // A QR code in a 20 x 5 mm box at (30, 10) mm sits 5 mm square in the box's middle; turned by
    // 90 degrees clockwise about the corner it covers x 25..30, y 17.5..22.5 mm.
    PriceTagTemplateEntity turned;
    turned.id = QStringLiteral("turned");
    turned.widthMm = 58;
    turned.heightMm = 40;
    // The only element on this label, so any dark pixel inside the label's area that is sampled
    // below belongs to it. The product is given no barcode.
    auto code = tagElement(QStringLiteral("product_name"), PriceTagPropertyType::customField, 30, 10, 20, 5);
    code.isQrCode = true;
    code.rotationDegrees = 90;
    turned.properties = {code};
    canvas.setLabel(turned, shelfProduct(QStringLiteral("Tea"), QString()), QStringLiteral("shop-1"),
                    QStringLiteral("UZS"), {});
    const int factor = 4;
    const QImage shot = enlarged(canvas, factor);
    const QRectF label = canvas.labelRect();
    // Picture pixels per millimetre: a label 348 px wide on the widget gives 348 / 58 * 4 = 24.
    const double perMm = label.width() / 58 * factor;
    // Counts dark samples in a rectangle given in label millimetres, on a grid of 0.25 mm. The end
    // values are excluded.
    const auto darkIn = [&](double x0, double x1, double y0, double y1) {
        int dark = 0;
        for (double y = y0; y < y1; y += 0.25)
            for (double x = x0; x < x1; x += 0.25) {
                // The label's offset is in widget pixels and has to be multiplied by the factor;
                // `perMm` already contains it.
                const QPoint at = QPointF(label.left() * factor + x * perMm, label.top() * factor + y * perMm).toPoint();
                dark += shot.pixelColor(at).lightness() < 128 ? 1 : 0;
            }
        return dark;
    };
    // Relative to the corner the unturned code covers x 7.5..12.5 and y 0..5. A clockwise quarter
    // turn maps (x, y) to (-y, x), hence the area left of the corner and below it. The rectangle
    // is inset by 0.3 mm to keep clear of the edges and holds 18 x 18 = 324 samples, of which more
    // than 60 must be dark.
    EXPECT_GT(darkIn(25.3, 29.7, 17.8, 22.2), 60) << "the turned QR code lies left of its corner and below it";
    const int unturned = darkIn(30.3, 49.7, 10.3, 14.7);
    // A turn the other way maps (x, y) to (y, -x) and would put the code at x 30..35, y -2.5..2.5.
    // Its lower half would still be on the label and be caught here.
    const int counterclockwise = darkIn(30.3, 34.7, 0.3, 9.7);
    EXPECT_EQ(unturned, 0) << "nothing where the box lies unturned";
    EXPECT_EQ(counterclockwise, 0) << "nothing above the corner";
}
