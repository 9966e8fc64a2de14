/*
 * Checks printed price tags by reading the finished PDF back with command-line tools: page sizes,
 * text, scanned codes and embedded pictures. One template builder and one product builder feed
 * these tests, which change the field under test and skip themselves when a tool is missing. Page
 * size and value lookup are also tested directly, without a PDF. The image fetcher runs against a
 * small web server in the same process, whose request counter shows when the network was used.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/documents/price_tag_pdf_builder.h"
#include "printing/pdf_readers.h"
#include "support/qt_printers.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Positions and sizes are in millimetres, the font size in pixels. Everything else keeps the
// entity's defaults, so callers set bold, alignment or QR on the returned value.
PriceTagPropertyEntity element(const QString& key, PriceTagPropertyType type, double x, double y, double w, double h,
                               double fontPx = 12) {
    PriceTagPropertyEntity p;
    p.key = key;
    p.type = type;
    p.xMm = x;
    p.yMm = y;
    p.widthMm = w;
    p.heightMm = h;
    p.fontSizePx = fontPx;
    return p;
}

// A 70 x 50 mm shelf label: name, price, discount, barcode, a QR code of a custom field, PLU.
PriceTagTemplateEntity aTemplate() {
    PriceTagTemplateEntity tag;
    tag.id = QStringLiteral("tpl-1");
    tag.name = QStringLiteral("Shelf 70x50");
    tag.widthMm = 70;
    tag.heightMm = 50;
    tag.barcodeType = PriceTagBarcodeType::ean13;
    auto name = element(QStringLiteral("product_name"), PriceTagPropertyType::text, 2, 2, 66, 7, 14);
    name.isBold = true;
    auto price = element(QStringLiteral("retail_price"), PriceTagPropertyType::text, 2, 9, 40, 7, 16);
    price.fontFamily = QStringLiteral("Inter");
    auto percent = element(QStringLiteral("discount_percent"), PriceTagPropertyType::text, 44, 9, 24, 7, 12);
    percent.alignment = PriceTagAlignment::right;
    // The key matches the custom field that aProduct fills in, and the flag below turns that text
    // into a QR code.
    auto site = element(QStringLiteral("site"), PriceTagPropertyType::customField, 50, 18, 18, 18);
    site.isQrCode = true;
    // The last element is 0 mm wide on purpose. Its key points at the SKU text, which must
    // therefore be absent from the printed page.
    tag.properties = {name,
                      price,
                      percent,
                      element(QStringLiteral("barcode"), PriceTagPropertyType::barcode, 3, 18, 44, 20, 0),
                      site,
                      element(QStringLiteral("plu"), PriceTagPropertyType::text, 2, 42, 40, 5),
                      element(QStringLiteral("product_sku"), PriceTagPropertyType::text, 2, 46, 0, 3)};
    return tag;
}

// `promoFixed` is stored as the discount value under the default discount type, where it acts as
// the reduced price and not as an amount taken off: 12500 with 10000 prints 20%.
PriceTagProductEntity aProduct(const QString& name, const QString& barcode, double retail, double promoFixed,
                               const QString& plu = QString()) {
    PriceTagProductEntity product;
    product.name = name;
    product.barcode = barcode;
    product.sku = QStringLiteral("SKU-NEVER-DRAWN");
    // Without a PLU the field stays unset instead of holding an empty text.
    if (!plu.isEmpty()) product.scalePlu = plu;
    product.customFields[QStringLiteral("site")] = QStringLiteral("https://shop.example/p/") + barcode;
    PriceTagShopPriceEntity shop;
    shop.retailPrice = retail;
    shop.discountValue = promoFixed;
    // The order counts. The shop asked for comes second, so a lookup that just took the first
    // entry would find default prices, and byKey reaches the two entries through front() and
    // back().
    product.pricesByShopId = {{QStringLiteral("other"), PriceTagShopPriceEntity{}}, {QStringLiteral("shop-1"), shop}};
    return product;
}

TEST(PriceTagSheet, everyLabelReadsBackWithItsCodes) {
    if (!hasTool("pdftotext") || !hasTool("zbarimg"))
        GTEST_SKIP() << "poppler-utils and zbar-tools are not installed (scripts/install-deps.sh installs them)";
    Localization::initialize(QStringLiteral("en"));
    int fallbacks = 0;
    Stream<LogEntry> entries = Log::viewer().entries();
    // Subscribed before rendering, because the fallback is reported while the labels are drawn.
    // The match includes the value, so other log entries do not disturb the count.
    Subscription log = entries.listen([&](const LogEntry& e) {
        if (e.message.startsWith(QStringLiteral("[PriceTag] barcode fallback to code128 value=4780000000017"))) ++fallbacks;
    });

    PriceTagPdfJob job;
    job.tag = aTemplate();
    job.shopId = QStringLiteral("shop-1");
    // Copies of 2, 1 and 0. The second number fails its check: its first twelve digits call for a
    // final 4, not 7. The third product must leave no trace in the PDF.
    job.items = {
        {aProduct(QStringLiteral("Apple juice 1 l"), QStringLiteral("4780000000014"), 12500, 10000, QStringLiteral("42")), 2},
        {aProduct(QStringLiteral("Cheese Gouda"), QStringLiteral("4780000000017"), 80000, 0), 1},  // wrong check digit
        {aProduct(QStringLiteral("Not printed"), QStringLiteral("1"), 1, 0), 0},
    };
    const QByteArray pdf = job.render();

    const QStringList sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3) << "2 + 1 + 0 copies";
    // 70 x 50 mm is 198.43 x 141.73 pt; the PDF writer keeps whole points.
    EXPECT_TRUE(sizes.front().startsWith(QStringLiteral("198 x 14"))) << sizes.front().toStdString();

    const QString text = pdfFlatText(pdf);
    // The 20% comes from (12500 - 10000) / 12500. Prices are expected with a space between
    // thousands.
    for (const char* expected : {"Apple juice 1 l", "12 500 UZS", "20%", "PLU: 42", "Cheese Gouda", "80 000 UZS"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Not printed")));
    EXPECT_FALSE(text.contains(QStringLiteral("SKU-NEVER-DRAWN"))) << "an element 0 mm wide is skipped";

    const QStringList codes = pdfBarcodes(pdf);
    // Counts whole entries, so the same digits at the end of the QR address do not add to the two
    // bar codes.
    EXPECT_EQ(codes.count(QStringLiteral("4780000000014")), 2) << codes.join('|').toStdString();
    EXPECT_EQ(codes.count(QStringLiteral("4780000000017")), 1) << "printed as Code 128: " << codes.join('|').toStdString();
    EXPECT_EQ(codes.count(QStringLiteral("https://shop.example/p/4780000000014")), 2) << codes.join('|').toStdString();
    EXPECT_EQ(fallbacks, 1);
}

// A product's number is printed in the symbology it is made for: on a template of the EAN and UPC
// family an EAN-8 or a UPC-A number is its own symbol, not Code 128; what a scanner reads back
// (zbar, on the rendered page) is that symbology and those digits.
TEST(PriceTagSheet, eachNumberIsPrintedInItsOwnSymbology) {
    if (!hasTool("pdftoppm") || !hasTool("zbarimg"))
        GTEST_SKIP() << "poppler-utils and zbar-tools are not installed (scripts/install-deps.sh installs them)";
    struct Case {
        const char* templateType;  // as the back office names it
        const char* value;
        const char* read;  // as zbar names the symbol it reads
        bool fallback;     // logged as a number the template's symbology cannot hold
    };
    // Valid numbers keep their own symbology whichever EAN or UPC type the template names, and
    // several spellings of a type are tried. In 96385074 the first seven digits give 27 + 6 + 9 +
    // 8 + 15 + 0 + 21 = 86, so the check digit is 4 and the variant ending in 5 must fall back.
    // The last two rows end in Code 128 without a log entry, because no EAN or UPC symbol was
    // asked for.
    const Case cases[] = {
        {"EAN13", "4780000000014", "EAN-13:4780000000014", false},
        {"EAN13", "96385074", "EAN-8:96385074", false},
        {"EAN13", "036000291452", "UPC-A:036000291452", false},
        {"EAN8", "96385074", "EAN-8:96385074", false},
        {"ean-8", "4780000000014", "EAN-13:4780000000014", false},
        {"UPC-A", "036000291452", "UPC-A:036000291452", false},
        {"UPCA", "96385074", "EAN-8:96385074", false},
        {"EAN13", "96385075", "CODE-128:96385075", true},  // a wrong check digit
        {"UPC-A", "036000291453", "CODE-128:036000291453", true},
        {"EAN8", "9638507", "CODE-128:9638507", true},  // no check digit: never made up
        {"CODE128", "96385074", "CODE-128:96385074", false},
        {"qr", "4780000000014", "CODE-128:4780000000014", false},  // no type: Code 128
    };
    for (const Case& c : cases) {
        // Names the template type and value in a failure message, since all the rows share the
        // same assertions.
        SCOPED_TRACE(std::string(c.templateType) + " " + c.value);
        // Counter and subscription are made anew for each row, so a fallback logged for one is not
        // counted for the next.
        int fallbacks = 0;
        Stream<LogEntry> entries = Log::viewer().entries();
        Subscription log = entries.listen([&](const LogEntry& e) {
            if (e.message.startsWith(QStringLiteral("[PriceTag] barcode fallback to code128 value=") + QString::fromLatin1(c.value)))
                ++fallbacks;
        });
        PriceTagPdfJob job;
        job.tag = aTemplate();
        // Goes through the parser with the back office's spelling, so the row tests the parsing as
        // well as the drawing.
        job.tag.barcodeType = parsePriceTagBarcodeType(QString::fromLatin1(c.templateType));
        job.shopId = QStringLiteral("shop-1");
        job.items = {{aProduct(QStringLiteral("Tea"), QString::fromLatin1(c.value), 100, 0), 1}};
        // With `true` each entry starts with the name of the symbology, which is what the expected
        // column holds.
        QStringList read = pdfBarcodes(job.render(), true);
        // The shared template also prints the site address as a QR code. Once that is dropped,
        // exactly one bar code must be left.
        read.removeIf([](const QString& code) { return code.startsWith(QStringLiteral("QR-Code:")); });
        EXPECT_EQ(read, QStringList{QString::fromLatin1(c.read)});
        EXPECT_EQ(fallbacks, c.fallback ? 1 : 0);
    }
}

// An image element shows the loaded picture (even with an empty value); one not loaded shows nothing.
TEST(PriceTagSheet, imageElementsDrawTheLoadedPicture) {
    if (!hasTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed (poppler-utils)";
    PriceTagPdfJob job;
    job.tag = aTemplate();
    // The key is empty, so the element has no value of its own and the picture can only be found
    // through its address.
    auto logo = element(QString(), PriceTagPropertyType::image, 50, 40, 18, 8);
    logo.imageUrl = QStringLiteral("https://files.example/logo.png");
    auto missing = element(QString(), PriceTagPropertyType::image, 2, 40, 10, 8);
    missing.imageUrl = QStringLiteral("https://files.example/other.png");
    job.tag.properties.push_back(logo);
    job.tag.properties.push_back(missing);
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Pictures are looked up by address. Only the logo's is supplied, so the other element stands
    // for an image that could not be loaded.
    job.images.insert(*logo.imageUrl, picture);
    job.shopId = QStringLiteral("shop-1");
    job.items = {{aProduct(QStringLiteral("Tea"), QStringLiteral("4780000000014"), 100, 0), 1}};
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("tag.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(job.render());
    // Closed before the tool runs, so that all bytes have left the write buffer and are in the
    // file.
    file.close();
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.fileName()});
    // The tool lists one row per embedded picture. A count of 1 means that the missing image left
    // nothing behind, and also that the bar code and the QR code are not embedded as pictures.
    EXPECT_EQ(images.count(QStringLiteral(" image ")), 1) << images.toStdString();
}

TEST(PriceTagSheet, aTemplateWithoutSizeIsRefused) {
    PriceTagTemplateEntity tag = aTemplate();
    tag.widthMm = 0;
    // Caught by hand because the wording matters too: it has to name the template and both sizes.
    // FAIL leaves the test at once if nothing is thrown.
    try {
        (void)priceTagPageSizePt(tag);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Price tag template tpl-1 has no usable size: 0x50 mm");
    }
    tag = aTemplate();
    const QSizeF page = priceTagPageSizePt(tag);
    // 70 / 25.4 * 72 = 198.43 and 50 / 25.4 * 72 = 141.73. This function keeps the fractions that
    // the written PDF page drops.
    EXPECT_NEAR(page.width(), 198.43, 0.01);
    EXPECT_NEAR(page.height(), 141.73, 0.01);
}

TEST(PriceTagValues, byKey) {
    Localization::initialize(QStringLiteral("en"));
    PriceTagValueResolver resolver;
    PriceTagProductEntity product = aProduct(QStringLiteral("Tea"), QStringLiteral("1"), 10000, 8000);
    // The same key is present as an attribute and as a custom field with different texts, so the
    // rows below show that the element's type decides which one is read.
    product.attributes[QStringLiteral("Colour")] = QStringLiteral("Green");
    product.customFields[QStringLiteral("Colour")] = QStringLiteral("Custom green");
    // Set on the entry for "other" only, so the wholesale price expected for shop-1 cannot have
    // come from shop-1's own entry.
    product.pricesByShopId.front().second.wholesalePrice = 7000;
    struct Case {
        const char* key;
        PriceTagPropertyType type;
        const char* shop;
        const char* expected;
    };
    // A shop that is not listed gives a discount of 0%, not an empty text, while a missing PLU and
    // an empty key both resolve to an empty text.
    const Case cases[] = {
        {"retail_price", PriceTagPropertyType::text, "shop-1", "10 000 UZS"},
        {"discount_price", PriceTagPropertyType::text, "shop-1", "0 UZS"},
        {"discount_percent", PriceTagPropertyType::text, "shop-1", "20%"},
        {"discount_percent", PriceTagPropertyType::text, "nowhere", "0%"},
        {"wholesale_price", PriceTagPropertyType::text, "shop-1", "7 000 UZS"},  // from the first shop listed
        {"plu", PriceTagPropertyType::text, "shop-1", ""},
        {"Colour", PriceTagPropertyType::text, "shop-1", "Green"},
        {"Colour", PriceTagPropertyType::customField, "shop-1", "Custom green"},
        {"", PriceTagPropertyType::text, "shop-1", ""},
    };
    for (const Case& c : cases) {
        PriceTagPropertyEntity property;
        property.key = QString::fromLatin1(c.key);
        property.type = c.type;
        EXPECT_EQ(resolver.resolve(QStringLiteral("UZS"), product, property, QString::fromLatin1(c.shop)),
                  QString::fromUtf8(c.expected))
            << c.key << " " << c.shop;
    }
    // Changes shop-1, the last entry, to a percentage discount. The value is now the percentage
    // itself, where 8000 against 10000 had to be worked out as 20%, and its fraction must survive
    // formatting.
    product.pricesByShopId.back().second.discountType = PriceTagDiscountType::percentage;
    product.pricesByShopId.back().second.discountValue = 12.5;
    PriceTagPropertyEntity percent;
    percent.key = QStringLiteral("discount_percent");
    EXPECT_EQ(resolver.resolve(QStringLiteral("UZS"), product, percent, QStringLiteral("shop-1")), QStringLiteral("12.5%"));
}

// A one-connection web server: "/slow" never answers, anything else gets `body`.
class TinyServer : public QTcpServer {
public:
    // Read when a reply is written, so a test may fill it after the server has started.
    QByteArray body;
    // Counts slow requests too, since it is raised before the path is looked at.
    int requests = 0;
    TinyServer() {
        // No port is given, so the system picks a free one and url() asks for it afterwards.
        // Parallel runs do not collide over a fixed number.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Takes whatever has arrived as one complete request, which suits the short GET
                // requests sent here.
                const QByteArray request = socket->readAll();
                ++requests;
                // Neither answers nor closes the connection, so only the client's own timeout can
                // end the wait.
                if (request.startsWith("GET /slow")) return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the pending bytes have been written, so the reply is not cut
                // short.
                socket->disconnectFromHost();
            });
        });
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
};

TEST(TemplateImages, onlyWebAddressesAreFetchedAndSlowOnesTimeOut) {
    QTemporaryDir dir;
    QNetworkAccessManager network;
    TinyServer server;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The PNG is encoded straight into the server's body, which lets the fetched bytes be compared
    // with it exactly.
    QBuffer buffer(&server.body);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The image folder lies inside a temporary directory, so the first fetch cannot be answered by
    // an earlier run. The timeout is cut to 500 ms to keep the slow case short.
    TemplateImageFetcher fetcher(network, dir.filePath(QStringLiteral("images")), std::chrono::milliseconds(500));

    // Fetched once, then read from the folder.
    EXPECT_EQ(runSync(fetcher.fetch(server.url("/logo.png"))), server.body);
    EXPECT_EQ(runSync(fetcher.fetch(server.url("/logo.png"))), server.body);
    EXPECT_EQ(server.requests, 1);

    // A local file, inline data, another network protocol, a bare path and a built-in Qt resource.
    // Template addresses arrive as plain text, and none of these forms may be opened.
    const QString refused[] = {QStringLiteral("file:///etc/hostname"), QStringLiteral("data:image/png;base64,AAAA"),
                               QStringLiteral("ftp://127.0.0.1/logo.png"), QStringLiteral("/etc/hostname"),
                               QStringLiteral("qrc:/fonts/Inter-Bold.otf")};
    for (const QString& url : refused) {
        try {
            (void)runSync(fetcher.fetch(url));
            // Records the failure and carries on, where FAIL would leave the remaining addresses
            // untried.
            ADD_FAILURE() << "fetched " << url.toStdString();
        } catch (const PriceTagImageUnavailableException& error) {
            EXPECT_EQ(error.url(), url);
        }
    }
    EXPECT_EQ(server.requests, 1) << "a refused address makes no request";

    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW((void)runSync(fetcher.fetch(server.url("/slow"))), PriceTagImageUnavailableException);
    // Ten times the 500 ms timeout, so a busy machine does not fail the test, yet a wait governed
    // by some much longer limit still would.
    EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
