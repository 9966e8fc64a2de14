/*
 * Renders receipts to PDF and reads them back with command-line tools, so the checks concern what
 * a person or a scanner finds on the paper. Most tests start from one fiscal sale, change a part
 * of it, render it for a roll width and compare text, codes, page sizes or word positions. The
 * paging test renders one long page first and uses it as the reference for the same receipt cut
 * into pages. The rounding of the discount percentage is tested on the totals alone, without a
 * PDF.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <stdexcept>

#include "core/services/localization/localization.h"
#include "features/printing/documents/receipt_document.h"
#include "printing/pdf_readers.h"
#include "printing/receipt_fixtures.h"
#include "support/qt_printers.h"

using namespace marvo;
using namespace marvo::test;

namespace {

class ReceiptDocument : public ::testing::Test {
protected:
    void SetUp() override {
        // The tools are what reads the PDFs back, so without them the tests are skipped and not
        // failed.
        if (!hasTool("pdftotext") || !hasTool("zbarimg") || !hasTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils and zbar-tools are not installed (scripts/install-deps.sh installs them)";
        // The expected labels, such as "Subtotal" and "On credit", are the English ones, so the
        // language has to be set before anything is rendered.
        Localization::initialize(QStringLiteral("en"));
    }
};

// A fiscal sale with a line discount, sellers, a debt, cash with change and a card.
ReceiptInput aFiscalSale() {
    // The figures fit together. The lines come to 10 000 + 4 * 25 500 + 2 * 4 000 = 120 000; 10 %
    // off the sugar is 10 200, which leaves the total of 109 800. Cash 50 000, card 39 800 and
    // debt 20 000 add up to that total, so the 5 000 of change is not part of the 50 000. Change
    // one figure and the others must follow.
    ReceiptInput input;
    input.order = anOrder(QStringLiteral("SALE"), QStringLiteral("A-000123"),
                          {aLine(QStringLiteral("Green tea Ahmad 100 g"), 10000, 1, 0, 0, QStringLiteral("Aziz")),
                           aLine(QStringLiteral("Sugar 1 kg"), 25500, 4, 0, 10, QStringLiteral("Aziz")),
                           aLine(QStringLiteral("Bread"), 4000, 2, 0, 0, QStringLiteral("Malika"))},
                          109800,
                          {aPayment(QStringLiteral("Наличные"), 50000, 5000), aPayment(QStringLiteral("Card"), 39800)});
    DebtEntity debt;
    debt.amount = 20000;
    input.order.debt = debt;
    EposInfoEntity epos;
    epos.qrCodeUrl = QStringLiteral("https://ofd.soliq.uz/check?t=EP000000000123&r=42&c=20260314101500&s=318466471925");
    epos.terminalId = QStringLiteral("EP000000000123");
    epos.receiptSeq = QStringLiteral("42");
    epos.fiscalSign = QStringLiteral("318466471925");
    input.order.eposInfo = epos;
    input.shop = aShop(QStringLiteral("12"));
    input.cheque = aTemplate();
    return input;
}

TEST_F(ReceiptDocument, fiscalSaleReadsBackWithEveryFigureAndCode) {
    const GeneratedPdfFile pdf = renderReceipt(aFiscalSale(), 80);
    const QString text = pdfFlatText(pdf.bytes);

    // VAT is contained in the price, so for the tea it is 10 000 * 12 / 112 = 1 071.43. The
    // receipt's discount is 10 200 of 120 000, or 8.5 %, printed as 9.
    for (const char* expected : {
             "Transaction: A-000123", "Shop: Chilonzor Market", "Cashier: Dilnoza Karimova",
             "Sellers: Aziz, Malika",  // each seller once, in first-seen order
             "Phones: +998 90 123 45 67", "1.Green tea Ahmad 100 g", "1 pcs x 10 000", "10 000 UZS",
             "4 pcs x 25 500", "102 000 UZS", "Discount 10%", "91 800 UZS",
             "Incl. VAT 12% 1 071.43 UZS",  // VAT keeps two decimals where UZS money shows none
             "Subtotal", "120 000 UZS", "Discount 10 200 UZS", "Discount percent 9", "Total 109 800 UZS",
             "Наличные 50 000 UZS", "Card 39 800 UZS", "On credit 20 000 UZS", "Change 5 000 UZS",
             "FM number: EP000000000123", "Receipt number: №42", "Fiscal sign: 318466471925",
             "@chilonzor_market", "Thank you for shopping with us!"}) {
        // The expected texts hold Cyrillic letters and the № sign, so they are decoded as UTF-8.
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\nin: " << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("fb.com"))) << "the template has no Facebook option";
    // The debt comes after the payments and before the change.
    EXPECT_LT(text.indexOf(QStringLiteral("Card 39 800")), text.indexOf(QStringLiteral("On credit")));
    // indexOf() gives -1 for a text that is missing, which would pass as the smaller side; the
    // loop above already reports such a text.
    EXPECT_LT(text.indexOf(QStringLiteral("On credit")), text.indexOf(QStringLiteral("Change 5 000")));

    // Both codes must be readable from the same receipt: the barcode with the transaction number
    // and the QR code with the fiscal address.
    const QStringList codes = pdfBarcodes(pdf.bytes);
    EXPECT_TRUE(codes.contains(QStringLiteral("A-000123"))) << codes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral(
        "https://ofd.soliq.uz/check?t=EP000000000123&r=42&c=20260314101500&s=318466471925")))
        << codes.join(QLatin1Char('|')).toStdString();
}

// The printed subtotal and the codes by receipt kind. An exchange prints what the customer keeps, not 0.
TEST_F(ReceiptDocument, subtotalByOrderType) {
    struct Case {
        const char* type;
        double sold;
        double returned;
        const char* subtotal;
        const char* quantity;
    };
    // What counts is the quantity sold less the quantity returned: 3 - 1 = 2 pieces at 100 give
    // 200, for a return as for an exchange.
    const Case cases[] = {
        {"SALE", 3, 0, "Subtotal 300 UZS", "3 pcs x 100"},
        {"RETURN", 3, 1, "Subtotal 200 UZS", "2 pcs x 100"},
        {"EXCHANGE", 3, 1, "Subtotal 200 UZS", "2 pcs x 100"},
    };
    for (const Case& c : cases) {
        ReceiptInput input;
        // The order's own total is 200 in all three cases, yet the sale must print a subtotal of
        // 300, so the subtotal has to come from the lines.
        input.order = anOrder(QString::fromLatin1(c.type), QStringLiteral("N-1"),
                              {aLine(QStringLiteral("Milk"), 100, c.sold, c.returned)}, 200);
        // The barcode depends on the template; without one the receipt would carry no code to read
        // back.
        input.cheque = aTemplate();
        const GeneratedPdfFile pdf = renderReceipt(input, 80);
        const QString text = pdfFlatText(pdf.bytes);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.subtotal))) << c.type << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.quantity))) << c.type << ": " << text.toStdString();
        // Every kind of receipt carries its transaction number as a code a scanner reads back.
        const QStringList codes = pdfBarcodes(pdf.bytes);
        // The input has no fiscal data and so no QR code: the barcode must be the sole code found.
        EXPECT_EQ(codes, QStringList{QStringLiteral("N-1")}) << c.type;
    }
}

TEST_F(ReceiptDocument, rollWidthsAndHeightFollowTheContent) {
    // The page is as wide as the printable part of the roll: 48 mm of 58 is 136 points, 72 mm of
    // 80 is 204. Zero and negative widths are treated like 80, and 76 is used in full, 76 * 72 /
    // 25.4 = 215.4.
    const std::pair<int, const char*> widths[] = {{58, "136"}, {80, "204"}, {0, "204"}, {-5, "204"}, {76, "215"}};
    for (const auto& [mm, points] : widths) {
        const GeneratedPdfFile pdf = renderReceipt(aFiscalSale(), mm);
        const QStringList sizes = pdfPageSizes(pdf.bytes);
        ASSERT_EQ(sizes.size(), 1) << mm << " mm: one page";
        // The " x" after the number makes the whole width match, not just its first digits.
        EXPECT_TRUE(sizes.front().startsWith(QString::fromLatin1(points) + QStringLiteral(" x")))
            << mm << " mm gave " << sizes.front().toStdString();
    }
    ReceiptInput shortOne;
    shortOne.order = anOrder(QStringLiteral("SALE"), QStringLiteral("S-1"), {aLine(QStringLiteral("Milk"), 100, 1)}, 100);
    ReceiptInput longOne = shortOne;
    for (int i = 0; i < 20; ++i) longOne.order.orderDetail->orderItems->push_back(aLine(QStringLiteral("Milk"), 100, 1));
    // Twenty further lines have to add more than 300 points, that is over 15 points each, so the
    // page grows with its content.
    EXPECT_GT(renderReceipt(longOne, 58).pageSizePt.height(), renderReceipt(shortOne, 58).pageSizePt.height() + 300);
}

// On the narrow roll a long name, a long amount and a long template text wrap inside the page.
TEST_F(ReceiptDocument, longTextsWrapInsideTheNarrowRoll) {
    ReceiptInput input = aFiscalSale();
    input.shop->website = QStringLiteral("https://www.chilonzor-market-supermarket-and-bakery.example.uz/catalogue");
    // The shop's web address is printed when the template has an option for it, so setting the
    // website above is not enough.
    input.cheque->chequeItems.push_back(anOption(QStringLiteral("x-site"), QStringLiteral("Сайт")));
    const QString longName = QStringLiteral(
        "Chocolate bar with hazelnuts and raisins, family pack of twelve, limited edition SUPERLONGARTICLECODE1234567890");
    input.order.orderDetail->orderItems->push_back(aLine(longName, 123456789, 1000));  // 123 456 789 000 UZS
    const GeneratedPdfFile pdf = renderReceipt(input, 58);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("r.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(pdf.bytes);
    // Closing flushes the bytes to disk before another process opens the file.
    file.close();
    // With -bbox pdftotext writes the box of every word, in points, and "-" sends the result to
    // standard output.
    const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file.fileName(), QStringLiteral("-")});
    // Captures the left and right edges; the vertical position does not matter for running off the
    // roll.
    const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto match = it.next();
        ++words;
        EXPECT_GE(match.captured(1).toDouble(), -0.5);
        // The page is 136 points wide, and half a point is allowed on either side for rounding.
        EXPECT_LE(match.captured(2).toDouble(), 136.5) << "a word runs past the 48 mm roll";
    }
    // If the pattern matched nothing, the loop above would check nothing and pass. This makes sure
    // real words were measured.
    EXPECT_GT(words, 50);
    // A long word can be broken between any two letters, so all white space is taken out before
    // the name and the address are looked up.
    const QString flat = pdfText(pdf.bytes).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(flat.contains(QString(longName).remove(QLatin1Char(' ')))) << "every letter of the name is printed";
    EXPECT_TRUE(flat.contains(QStringLiteral("https://www.chilonzor-market-supermarket-and-bakery.example.uz/catalogue")))
        << "the whole web address is printed";
}

TEST_F(ReceiptDocument, templateSwitchesDecideWhatPrints) {
    ReceiptInput input = aFiscalSale();
    input.cheque = aTemplate(/*informationBlock=*/false);
    QString text = pdfFlatText(renderReceipt(input, 80).bytes);
    EXPECT_FALSE(text.contains(QStringLiteral("Transaction:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Cashier:")));

    // No shop and no template: no VAT, no barcode, no social links; the receipt still prints.
    input.shop.reset();
    input.cheque.reset();
    // The QR code comes from the fiscal data in the order, not from the template, so this has to
    // go as well for the receipt to have no codes.
    input.order.eposInfo.reset();
    const GeneratedPdfFile pdf = renderReceipt(input, 80);
    text = pdfFlatText(pdf.bytes);
    EXPECT_FALSE(text.contains(QStringLiteral("VAT")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total 109 800 UZS")));
    EXPECT_TRUE(pdfBarcodes(pdf.bytes).isEmpty());
}

// The template's text comes from the back office: a picture it names on this computer's disk is
// neither read nor printed, and the roll is about as long as with the text alone (the picture 600
// points high).
TEST_F(ReceiptDocument, theTemplatesTextReadsNoFileItNames) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tall.png"));
    QImage tall(40, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    // Without the picture on disk the height would stay the same for the wrong reason, so the save
    // is asserted.
    ASSERT_TRUE(tall.save(picture));
    ReceiptInput input = aFiscalSale();
    input.cheque->displayText = QStringLiteral("<p>Thank you</p>");
    const double plain = renderReceipt(input, 80).pageSizePt.height();
    // Tries the picture both as a file URL and as a bare path, since rich text can name a file
    // either way.
    for (const QString& url : {QUrl::fromLocalFile(picture).toString(), picture}) {
        input.cheque->displayText = QStringLiteral("<p>Thank you</p><img src=\"%1\">").arg(url);
        // A few points are allowed for the image tag itself; a picture 600 points high would go
        // far beyond them.
        EXPECT_LE(renderReceipt(input, 80).pageSizePt.height(), plain + 4) << url.toStdString();
    }
}

// The logo takes a block of 144/288 of the roll's width plus a 10 pt gap; a broken image takes none.
TEST_F(ReceiptDocument, logoBlockOnTop) {
    // The picture is twice as wide as it is high, and RGB32 has no transparency.
    QImage logo(400, 200, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");

    ReceiptInput input = aFiscalSale();
    const double plain = renderReceipt(input, 80).pageSizePt.height();
    input.logo = png;
    const GeneratedPdfFile withLogo = renderReceipt(input, 80);
    // The page is 204 points wide, so the block is 204 * 144 / 288 = 102 points high and the gap
    // makes it 112.
    EXPECT_NEAR(withLogo.pageSizePt.height() - plain, 204.0 * 144 / 288 + 10, 1.0);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("logo.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(withLogo.bytes);
    file.close();
    // The added height alone could be an empty block; the list shows that an image is really
    // embedded.
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.fileName()});
    EXPECT_EQ(images.count(QStringLiteral("image")), 1) << images.toStdString();

    input.logo = QByteArray("not an image");
    // The heights must be exactly equal: bytes that cannot be decoded leave neither a block nor
    // the gap.
    EXPECT_EQ(renderReceipt(input, 80).pageSizePt.height(), plain);
}

// A receipt longer than the printer's page goes on as many pages as it needs, each ended between
// two lines: read back page by page it is the one-page receipt word for word (nothing left out,
// nothing twice), no word reaches into a page's margins, and the codes at its end still scan.
TEST_F(ReceiptDocument, aLongReceiptIsCutBetweenItsLinesOntoPagesOfTheHeightGiven) {
    ReceiptInput input = aFiscalSale();
    std::vector<OrderItemEntity>& items = *input.order.orderDetail->orderItems;
    for (int i = 1; i <= 45; ++i) items.push_back(aLine(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 1000, 1));
    // Ten lines of its own on the 48 mm roll, and a footer of twelve paragraphs.
    items.push_back(aLine(QStringLiteral("Assorted dried fruit and nut mix with apricots raisins almonds walnuts cashews "
                                         "hazelnuts figs dates prunes and pistachios in a resealable family pack, "
                                         "roasted and lightly salted, packed in Tashkent for the spring season"),
                          1000, 1));
    QString footer;
    for (int i = 1; i <= 12; ++i) footer += QStringLiteral("<p>Footer paragraph %1 of the shop's own text</p>").arg(i);
    input.cheque->displayText = footer;
    const GeneratedPdfFile whole = renderReceipt(input, 58);
    // pages is a callable that cuts the rendered receipt to a given page height; it is called
    // below, so it must not be empty.
    ASSERT_TRUE(whole.pages);
    const QStringList wholeLines = pdfLines(pdfPageWords(whole.bytes));
    // Makes sure that the reference was read properly, with number and name on one line, before
    // the cut pages are compared with it.
    ASSERT_TRUE(wholeLines.contains(QStringLiteral("48.Item 45"))) << wholeLines.join(u'|').toStdString();

    struct Case {
        const char* what;
        qreal pageHeight;
        bool codesWhole;  // the QR code and the barcode each fit on a page
    };
    // The first height is 200 * 72 / 25.4 = 566.9 points. The second is so low that a single item
    // or code cannot fit on a page, which forces cuts inside them.
    const Case cases[] = {
        {"an 80 x 200 mm roll page", 200 * 72 / 25.4, true},
        {"a page of three lines, shorter than the long name and the codes", 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GeneratedPdfFile paged = whole.pages(c.pageHeight);
        const std::vector<PdfPage> pages = pdfPageWords(paged.bytes);
        // A lower bound: each page loses room to its margins and may end early at a line, so there
        // can be more pages than the plain division gives.
        ASSERT_GE(pages.size(), std::ceil(whole.pageSizePt.height() / c.pageHeight));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const PdfPage& page = pages[i];
            EXPECT_NEAR(page.width, 136, 0.01);
            // Pages have a whole number of points, 566 for 566.9. Every page but the last has this
            // full height, and the last may be shorter.
            if (i + 1 < pages.size()) EXPECT_NEAR(page.height, std::floor(c.pageHeight), 0.01) << "page " << i + 1;
            else EXPECT_LE(page.height, std::floor(c.pageHeight)) << "the last page";
            // On the low pages a piece of a code can fill a page without any words, so an empty
            // word list is an error for the tall pages alone.
            if (c.codesWhole) EXPECT_FALSE(page.words.empty()) << "page " << i + 1 << " is blank";
            for (const PdfWord& word : page.words) {
                // A word must stay inside the top and bottom margins, with one point of tolerance
                // for the measured boxes.
                EXPECT_GE(word.yMin, receiptRollMarginPt - 1) << word.text.toStdString() << " on page " << i + 1;
                EXPECT_LE(word.yMax, page.height - receiptRollMarginPt + 1) << word.text.toStdString() << " on page " << i + 1;
            }
        }
        const QStringList pagedLines = pdfLines(pages);
        // Counts the lines that agree from the start. Both lists are equal when the count reaches
        // the end of both; otherwise it marks the first difference, and the message shows two
        // lines before it and two from each side after it.
        qsizetype same = 0;
        while (same < pagedLines.size() && same < wholeLines.size() && pagedLines[same] == wholeLines[same]) ++same;
        EXPECT_TRUE(same == pagedLines.size() && same == wholeLines.size())
            << "after \"" << wholeLines.mid(std::max<qsizetype>(0, same - 2), 2).join(u'|').toStdString()
            << "\" the pages read \"" << pagedLines.mid(same, 2).join(u'|').toStdString() << "\" instead of \""
            << wholeLines.mid(same, 2).join(u'|').toStdString() << "\"";
        // A code cut across pages cannot be scanned, so the codes are read where they fit on one
        // page.
        if (c.codesWhole) {
            const QStringList codes = pdfBarcodes(paged.bytes);
            EXPECT_TRUE(codes.contains(QStringLiteral("A-000123"))) << codes.join(u'|').toStdString();
            EXPECT_TRUE(codes.contains(input.order.eposInfo->qrCodeUrl.value())) << codes.join(u'|').toStdString();
        }
    }
    // A page the roll's margins fill has no room for anything.
    EXPECT_THROW((void)whole.pages(2 * receiptRollMarginPt), std::invalid_argument);
}

// Rounding to the nearest would give 33 here, so this case tells rounding up apart from it. It
// needs no fixture and runs without the PDF tools.
TEST(ReceiptTotals, discountPercentRoundsUp) {
    // D = 1 on S = 3 is 33.3 %: printed as 34.
    const OrderEntity order =
        anOrder(QStringLiteral("SALE"), QStringLiteral("T"), {aLine(QStringLiteral("A"), 1, 3, 0, 100.0 / 3)}, 2);
    const ReceiptTotals totals = receiptTotalsOf(order);
    // A third has no exact binary form, so the discount is compared with a tolerance.
    EXPECT_NEAR(totals.discount, 1.0, 1e-9);
    EXPECT_EQ(totals.discountPercent, 34);
}

}  // namespace
