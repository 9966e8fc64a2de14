/*
 * Drives the payment screen's widgets the way a cashier does, with real key presses and mouse
 * clicks, and checks the text, amounts and callbacks that result. Receipts are built from plain
 * inputs and read back as rows, or drawn to an image and checked by pixel. The last test shows no
 * widget: it fills a sale state and a temporary database, then inspects the arguments handed to
 * the payment page. Work that widgets queue needs a turn of the event loop before it can be seen,
 * hence the helpers that pump events. Locale and application style sheet are shared by the whole
 * process, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>

#include <QTest>

#include "support/readable_text.h"
#include "support/screen_files.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/presentation/widgets/fiscalization_warning_dialog.h"
#include "features/payment/presentation/widgets/payment_screen_sections.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/presentation/widgets/receipt.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "shared/domain/payment_type_ids.h"
#include "payment/payment_fakes.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/run_sync.h"

namespace marvo::test {
namespace {

// Deferred deletes are sent explicitly because processEvents() does not deliver those posted at
// the current loop level. One round can post new events, such as a layout pass after a rebuild, so
// three rounds let such follow-up work run too.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One amount tile, typed into as a cashier would.
struct Tile {
    // Amounts in the order the tile reported them; back() is the latest. Declared before the tile,
    // so it is destroyed after it and a late callback still finds it alive.
    std::vector<double> updates;
    std::unique_ptr<SelectedPaymentTypeTile> tile;
    // The same figure is both the type's initial amount, which acts as the ceiling where no change
    // is given, and the amount first shown. The cash flag is worked out from the type and not
    // passed in, so a case cannot contradict its own type.
    Tile(PaymentTypeEntity type, double initial, bool isRefund) {
        type.initialAmount = initial;
        SelectedPaymentTypeTile::Args a;
        a.type = type;
        a.amount = initial;
        a.isRefund = isRefund;
        a.isCash = isCashPayment(type);
        // Captures this, so a Tile has to stay where it was built: after a move the callback would
        // still write to the old object.
        a.onUpdate = [this](double v) { updates.push_back(v); };
        a.onDelete = [](double) {};
        tile = std::make_unique<SelectedPaymentTypeTile>(std::move(a));
        tile->show();
        settle();
        tile->field()->setFocus();
        // With everything selected the first key replaces the shown amount. Without it, digits
        // would be added to the existing "50 000".
        tile->field()->selectAll();
    }
    // Keys arrive one at a time, so typing "60000" passes through 6, 60, 600 and 6000 before the
    // full number. Intermediate amounts may therefore land in updates as well.
    void type(const QString& text) {
        QTest::keyClicks(tile->field(), text);
        settle();
    }
};

// Each case starts from 50 000. A card typed up to 60 000 is cut back to 50 000, while cash on a
// sale keeps 200 000, since the excess is handed back as change. On a refund there is no change,
// so cash obeys the same ceiling as a card.
TEST(AmountTile, limitsByTypeAndScreen) {
    PaymentTypeEntity renamedCash = cashType();
    renamedCash.name = QStringLiteral("Naqd pul");  // a renamed cash type is still cash by its kind
    struct Case {
        const char* name;
        PaymentTypeEntity type;
        bool refund;
        const char* typed;
        QString text;
        // The last amount reported, not the whole sequence; the values on the way are checked only
        // for not being negative.
        double reported;
    };
    const std::vector<Case> cases{
        {"card above its amount", cardType(), false, "60000", QStringLiteral("50 000"), 50000},
        {"cash above its amount on a sale: change", cashType(), false, "200000", QStringLiteral("200 000"), 200000},
        {"renamed cash keeps the change", renamedCash, false, "200000", QStringLiteral("200 000"), 200000},
        {"cash on a refund is cut back", cashType(), true, "200000", QStringLiteral("50 000"), 50000},
        // Dropping the sign would pay 3 000: the text stays as typed and counts for nothing.
        {"a minus sign is refused", cardType(), false, "-3000", QStringLiteral("-3000"), 0},
    };
    for (const auto& c : cases) {
        Tile t(c.type, 50000, c.refund);
        t.type(QString::fromLatin1(c.typed));
        EXPECT_EQ(t.tile->field()->text(), c.text) << c.name;
        // Has to stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(t.updates.empty()) << c.name;
        EXPECT_EQ(t.updates.back(), c.reported) << c.name;
        for (double v : t.updates) EXPECT_GE(v, 0) << c.name;
    }
}

// The tile's text is selected on creation, so one Backspace removes the whole amount. The empty
// field must report 0 and yet not be filled with a "0" that the cashier would have to delete
// before typing.
TEST(AmountTile, clearingReportsZeroAndKeepsTheFieldEmpty) {
    Tile t(cardType(), 50000, false);
    QTest::keyClick(t.tile->field(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(t.tile->field()->text(), QString());
    EXPECT_EQ(t.updates.back(), 0);
    SelectedPaymentTypeTile::Args again;
    again.type = cardType();
    again.type.initialAmount = 50000;
    // Plays the screen's answer to the reported 0: the new state comes back to the same tile
    // through update(), which must leave the empty text alone.
    again.amount = 0;
    again.onUpdate = [](double) {};
    again.onDelete = [](double) {};
    t.tile->update(again);
    EXPECT_EQ(t.tile->field()->text(), QString()) << "an amount of 0 does not rewrite the text";
}

// Exact equality is intended. Nothing is typed, so the amount must come from the stored value;
// reading it back from a display with fewer decimals would lose digits of 1234.56789.
TEST(AmountTile, anUntouchedDisplayKeepsTheExactInitialAmount) {
    Tile t(cardType(), 1234.56789, false);
    EXPECT_EQ(t.tile->resolveAmount(), 1234.56789);
}

// Indexes matter below: 0 to 10 come from the loop, 11 is the twelfth type and the last expected
// to carry a function key, 12 is the QR type and 13 the debt type. Tiles are expected in the order
// of paymentTypes.
TEST(PaymentTypeGrid, labelsDisabledTilesAndQrTip) {
    std::vector<PaymentTypeEntity> types;
    for (int i = 0; i < 11; ++i) types.push_back(aPaymentType(QStringLiteral("t%1").arg(i), QStringLiteral("Type %1").arg(i)));
    types.push_back(aPaymentType(QStringLiteral("t11"), QStringLiteral("Twelfth")));
    types.push_back(qrType());
    types.push_back(debtPayment(0));
    PaymentTypesWidget grid([](const PaymentTypeEntity&) {});
    grid.resize(600, 400);
    PaymentTypesWidget::Data d;
    d.paymentTypes = types;
    d.selectedPaymentTypes[types[0]] = 100;
    // Offline affects the QR tile alone; tile 1 stays enabled under the same data. The tooltip
    // tells the cashier why the tile cannot be chosen.
    d.marvoPayAvailability = MarvoPayAvailability::offline;
    grid.setData(d);
    const auto tiles = grid.tiles();
    ASSERT_EQ(tiles.size(), 14);
    EXPECT_EQ(tiles[11]->shortcutLabel(), QStringLiteral("F12"));
    EXPECT_TRUE(tiles[13]->shortcutLabel().isEmpty()) << "no label on the debt type";
    EXPECT_TRUE(tiles[0]->args().isDisabled) << "a chosen type";
    EXPECT_FALSE(tiles[1]->args().isDisabled);
    EXPECT_TRUE(tiles[12]->args().isDisabled);
    EXPECT_EQ(tiles[12]->args().tooltip, l10n("MARVO_PAY_TILE_OFFLINE"));
    // Once the total is covered, another payment type has nothing left to pay, so even the tiles
    // that were free before must be disabled.
    d.isAllCovered = true;
    grid.setData(d);
    settle();
    // The tiles are fetched again because setData() may replace them, and settle() would then have
    // deleted the ones taken earlier.
    for (auto* t : grid.tiles()) EXPECT_TRUE(t->args().isDisabled);
}

// The darkest pixel of the name's area of a tile (the name starts 40 from the left).
int darkestInName(PaymentTypeTile* tile) {
    // Grey values run from 0 for black to 255 for white, so a lower result means darker text. Ten
    // rows at the top and bottom are left out to keep the tile's edge from counting, and the width
    // is capped at the image so that no pixel outside it is read. Offsets are image pixels, which
    // match widget units at a device pixel ratio of 1.
    const QImage image = tile->grab().toImage();
    int darkest = 255;
    for (int x = 40; x < std::min(image.width(), 120); ++x)
        for (int y = 10; y < image.height() - 10; ++y) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// Smoothed letter edges are lighter than the stroke itself, so the darkest pixel is the best sign
// of the text colour. The limits 60 and 150 lie far apart to allow for differences in font
// rendering. The disabled flag is asserted first, so a colour failure points at the drawing and
// not at the state.
TEST(PaymentTypeGrid, anEnabledTileIsDrawnInBlackAndADisabledOneInGrey) {
    PaymentTypesWidget grid([](const PaymentTypeEntity&) {});
    grid.resize(600, 200);
    PaymentTypesWidget::Data d;
    d.paymentTypes = {cashType(), cardType()};
    d.selectedPaymentTypes[cardType()] = 100;
    grid.setData(d);
    grid.show();
    settle();
    const auto tiles = grid.tiles();
    ASSERT_EQ(tiles.size(), 2);
    ASSERT_FALSE(tiles[0]->args().isDisabled);
    EXPECT_LT(darkestInName(tiles[0]), 60) << "an enabled tile's name is black";
    ASSERT_TRUE(tiles[1]->args().isDisabled);
    EXPECT_GT(darkestInName(tiles[1]), 150) << "a chosen tile's name is grey";
}

// Placeholders are the offered types minus the chosen ones: 5 - 2 = 3.
TEST(ChosenPayments, placeholdersFillUpToTheOfferedTypes) {
    SelectedPaymentTypesWidget chosen({[](const PaymentTypeEntity&, double) {}, [](const PaymentTypeEntity&, double) {}, nullptr});
    SelectedPaymentTypesWidget::Data d;
    for (int i = 0; i < 5; ++i) d.paymentTypes.push_back(aPaymentType(QStringLiteral("t%1").arg(i), QStringLiteral("T")));
    d.selectedPaymentTypes[d.paymentTypes[0]] = 10;
    d.selectedPaymentTypes[d.paymentTypes[1]] = 20;
    chosen.setData(d);
    EXPECT_EQ(chosen.placeholders(), 3);
    // Only the offered list shrinks; two types remain chosen. 1 - 2 would be -1, so the count has
    // to stop at 0.
    d.paymentTypes.resize(1);
    chosen.setData(d);
    EXPECT_EQ(chosen.placeholders(), 0);
}

// The second argument is what has been paid and the third the total. Paying 200 000 for 150 000
// leaves 50 000 of change, shown in red; an exact payment turns green. On a refund the colour
// stays neutral and amounts carry a minus: 100 000 against 150 000 leaves -50 000.
TEST(PriceSummary, colourAndSignOfTheRest) {
    PricesSection p;
    p.setData(false, 200000, 150000, QStringLiteral("UZS"));
    EXPECT_EQ(p.restColour(), PricesSection::Colour::red);
    EXPECT_EQ(p.restLabel(), l10n("PAYMENT_CHANGE") + QStringLiteral(":"));
    EXPECT_EQ(p.restText(), QStringLiteral("50 000 UZS"));
    p.setData(false, 150000, 150000, QStringLiteral("UZS"));
    EXPECT_EQ(p.restColour(), PricesSection::Colour::green);
    p.setData(true, 100000, 150000, QStringLiteral("UZS"));
    EXPECT_EQ(p.restColour(), PricesSection::Colour::neutral);
    EXPECT_EQ(p.restText(), QStringLiteral("-50 000 UZS"));
    EXPECT_EQ(p.totalText(), QStringLiteral("-150 000 UZS"));
}

// Loading must win even though paying is enabled, and a disabled button must ignore the tap even
// when nothing is loading. The count is read after both taps, so either one getting through fails
// the test; the third tap proves that the callback was connected all along.
TEST(ButtonRow, payIgnoresTapsWhileLoadingOrDisabled) {
    ButtonsSection b;
    int pays = 0;
    ButtonsSection::Args a;
    a.onPay = [&pays] { ++pays; };
    a.isPayEnabled = true;
    a.isLoading = true;
    b.setArgs(a);
    b.show();
    QTest::mouseClick(b.payButton(), Qt::LeftButton);
    a.isLoading = false;
    a.isPayEnabled = false;
    b.setArgs(a);
    QTest::mouseClick(b.payButton(), Qt::LeftButton);
    EXPECT_EQ(pays, 0);
    a.isPayEnabled = true;
    b.setArgs(a);
    QTest::mouseClick(b.payButton(), Qt::LeftButton);
    EXPECT_EQ(pays, 1);
}

// --- Receipt preview ---

ChequeItemEntity option(const QString& id, const QString& name, bool active = true,
                        const QString& block = QStringLiteral("information_block")) {
    // The defaults describe an active entry of the information block; other blocks, such as the
    // social links, are named by the caller. The name given here is the label that the expected
    // lines begin with.
    ChequeItemEntity i;
    i.chequeOptionId = id;
    i.chequeOption.blockType = block;
    i.chequeOption.name = name;
    i.isActive = active;
    return i;
}

SaleOrderItemEntity soldLine(const QString& name, double price, double qty, double total,
                             std::optional<QString> seller = std::nullopt) {
    SaleOrderItemEntity l;
    l.price = price;
    l.measurementValue = qty;
    l.totalPrice = total;
    SaleProductEntity p;
    p.name = name;
    p.measurementUnit = SaleMeasurementUnitEntity{QStringLiteral("pc"), QStringLiteral("1")};
    l.product = p;
    // With no seller the field stays unset, which is what makes the receipt fall back to the
    // cashier. The surname is fixed, so "Bob" is expected as "Bob K".
    if (seller) l.seller = SaleSellerEntity{{}, seller, QStringLiteral("K"), {}};
    // A line counts as discounted when its total differs from price times quantity: 60 x 2 = 120
    // against 112 is discounted, 100 x 1 = 100 is not. The exact comparison holds because the
    // tests use whole numbers.
    if (total != price * qty) l.discountUnit = QStringLiteral("PERCENTAGE");
    return l;
}

// The moment a preview is shown, on the shop's clock.
const QDateTime kShown(QDate(2026, 12, 17), QTime(20, 0));

// Flattens a receipt into searchable lines, joining a label and its value as "left | right".
// Separators and the logo are skipped, as they carry no text.
QStringList texts(const Receipt& r) {
    QStringList out;
    for (const auto& row : r.rows())
        if (row.kind != ReceiptRow::Kind::separator && row.kind != ReceiptRow::Kind::logo)
            out << (row.right.isEmpty() ? row.left : row.left + QStringLiteral(" | ") + row.right);
    return out;
}

// The information lines are fixed when the preview is built, so later inputs do not change them,
// and a new Receipt is needed to see new ones. Two lines sold by the same person must name that
// seller once.
TEST(ReceiptPreview, informationBlockIsTakenOnceAndSellersFallBackToTheCashier) {
    ReceiptInputs in;
    in.cheque = ChequeEntity{};
    in.cheque->hasInformationBlock = true;
    in.cheque->chequeItems = {option(QStringLiteral("cff3f41d-0661-4623-a97e-851a8dfef40d"), QStringLiteral("Seller")),
                              option(QStringLiteral("c4183629-4073-4f73-8f10-bddd45bbce82"), QStringLiteral("Client")),
                              option(QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087"), QStringLiteral("Barcode"))};
    in.cashierName = QStringLiteral("Anna K");
    in.order.orderNumber = QStringLiteral("A-7");
    in.order.items = {soldLine(QStringLiteral("Milk"), 100, 1, 100)};
    in.customer.firstName = QStringLiteral("Ivan");
    Receipt r(in, kShown);
    // The blank after "Ivan" is expected: it separates the first name from a last name that is
    // empty here.
    EXPECT_EQ(r.informationLines(), (QStringList{QStringLiteral("Seller: Anna K"), QStringLiteral("Client: Ivan ")}));
    EXPECT_FALSE(r.hasBarcode()) << "the barcode option counts only outside the information block";
    in.customer.firstName = QStringLiteral("Other");
    r.setInputs(in);
    EXPECT_EQ(r.informationLines()[1], QStringLiteral("Client: Ivan ")) << "taken when the preview appeared";
    in.order.items = {soldLine(QStringLiteral("A"), 1, 1, 1, QStringLiteral("Bob")), soldLine(QStringLiteral("B"), 1, 1, 1, QStringLiteral("Bob"))};
    Receipt twice(in, kShown);
    EXPECT_EQ(twice.informationLines()[0], QStringLiteral("Seller: Bob K"));
    in.cheque->hasInformationBlock = false;
    Receipt off(in, kShown);
    EXPECT_FALSE(texts(off).join('\n').contains(l10n("RECEIPT_TRANSACTION")));
    // The date line is the moment the screen gives it (the shop's clock), not the computer's.
    in.cheque->hasInformationBlock = true;
    in.cheque->chequeItems = {option(QStringLiteral("4dbc9d80-45b7-4abe-8726-61f736bd55d2"), QStringLiteral("Date"))};
    // The same kShown always gives the same text, so the expected date does not depend on when or
    // where the test runs.
    EXPECT_EQ(Receipt(in, kShown).informationLines(), QStringList{QStringLiteral("Date: 17.12.2026, 20:00:00")});
}

// The figures hang together: lines worth 120 sold for 112 give a discount of 8, and 112 already
// contains 12% VAT, so the tax is 112 x 12 / 112 = 12. No template is set, so the receipt must
// also manage without one.
TEST(ReceiptPreview, linesDiscountVatPaymentsAndFiscalBlock) {
    ReceiptInputs in;
    in.shop.nds = QStringLiteral("12");
    in.order.totalPrice = 112;
    in.order.items = {soldLine(QStringLiteral("Milk"), 60, 2, 112)};
    // Sold quantity and total are 0 here; the returned quantity and its total are filled in
    // afterwards, because a returned line is counted by its own field.
    in.returnItems = {soldLine(QStringLiteral("Bread"), 10, 0, 0)};
    in.returnItems[0].returnedMeasurementValue = 1;
    in.returnItems[0].totalPrice = 10;
    in.returnItems[0].discountUnit.reset();
    in.totalPriceItems = 120;
    PaymentTypeEntity cash = cashType();
    in.selectedPaymentTypes[cash] = 112;
    in.isRefund = true;
    in.sendEpos = true;
    Receipt r(in, kShown);
    const QString all = texts(r).join('\n');
    EXPECT_TRUE(all.indexOf(QStringLiteral("1. Bread")) < all.indexOf(QStringLiteral("1. Milk"))) << "returned lines first, both from 1";
    EXPECT_TRUE(all.contains(QStringLiteral("-1 pc x"))) << all.toStdString();
    EXPECT_TRUE(all.contains(Localization::text(QStringLiteral("RECEIPT_INCLUDING_NDS"), {{QStringLiteral("nds"), QStringLiteral("12")}}) +
                             QStringLiteral(" | 12 UZS")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(l10n("RECEIPT_DISCOUNT") + QStringLiteral(" | 8 UZS")));
    EXPECT_TRUE(all.contains(QStringLiteral("Наличные | -112 UZS"))) << "refund payments are negative";
    EXPECT_TRUE(all.contains(l10n("RECEIPT_NUMBER") + QStringLiteral(": №0")));
    // The tax is taken out of a price that includes it. Taking 12% of 112 would give 13.44
    // instead.
    EXPECT_EQ(Receipt::calculateNds(112, 12), 12);
    in.shop.nds = QStringLiteral("99");
    in.sendEpos = false;
    // Now equal to the order total, so the discount is 0 and its row must disappear. Turning
    // sendEpos off likewise removes the fiscal block.
    in.totalPriceItems = 112;
    Receipt plain(in, kShown);
    const QString none = texts(plain).join('\n');
    EXPECT_FALSE(none.contains(l10n("RECEIPT_FISCAL_INFO")));
    EXPECT_FALSE(none.contains(l10n("RECEIPT_DISCOUNT") + QStringLiteral(" | ")));
    EXPECT_FALSE(none.contains(QStringLiteral("12%")));
}

// A solid red logo file of 40 x 20.
QString redLogo(const QTemporaryDir& dir) {
    // The file lives in the caller's temporary directory, which must outlast the receipts that
    // load it. Its 2:1 shape is the same as that of the logo box.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    logo.save(path);
    return path;
}

bool isRed(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    // Leaves some room for colours blended by scaling or smoothing, while white paper and black
    // text both fail.
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// The logo's corner lies at 16 + 100 = 116 across and 28 + 20 = 48 down. Turned by 90 degrees, its
// width of 40 runs downwards and its height of 20 to the left, covering 96 to 116 across and 48 to
// 88 down; the first point checked, 106 and 78, is inside. Unturned it would cover 116 to 156
// across, where the second point lies.
TEST(ReceiptPreview, aPlacedLogoIsStretchedAndTurnedAboutItsCorner) {
    QTemporaryDir dir;
    ReceiptInputs in;
    in.cheque = ChequeEntity{};
    in.cheque->logoUrl = redLogo(dir);
    ChequeLogoImageEntity placement;
    placement.width = 40;
    placement.height = 20;
    placement.xAxis = 100;
    placement.yAxis = 20;
    placement.rotation = 90;
    // Equal to the height of the preview's own logo box, so the placement applies at its given
    // size.
    placement.containerHeight = 144;
    in.cheque->logoImage = placement;
    // The logo box starts 16 from the left and 28 from the top (teeth and padding).
    const QImage turned = Receipt(in, kShown).grab().toImage();
    EXPECT_TRUE(isRed(turned, 16 + 100 - 10, 28 + 20 + 30)) << "turned 90 degrees: it hangs down-left of its corner";
    EXPECT_FALSE(isRed(turned, 16 + 100 + 20, 28 + 20 + 10)) << "not where the unturned logo would be";
    EXPECT_FALSE(isRed(turned, 16 + 144, 28 + 72)) << "not stretched over the box";

    in.cheque->logoImage->width = 0;  // no placement: the image is fitted in the box
    const QImage fitted = Receipt(in, kShown).grab().toImage();
    EXPECT_TRUE(isRed(fitted, 16 + 144, 28 + 72));
    EXPECT_TRUE(isRed(fitted, 16 + 5, 28 + 72)) << "2:1 fills the 288 x 144 box from edge to edge";
    EXPECT_TRUE(isRed(fitted, 16 + 283, 28 + 72));

    in.cheque->logoUrl = dir.filePath(QStringLiteral("missing.png"));
    const QImage unreadable = Receipt(in, kShown).grab().toImage();
    EXPECT_FALSE(isRed(unreadable, 16 + 144, 28 + 72)) << "an unreadable file leaves the box empty";
}

// Links come out in the order of the template's options, each with the value from the shop's
// details. Instagram is active but has no value, so two links are expected from three options.
TEST(ReceiptPreview, socialLinksAndTheHtmlFooter) {
    ReceiptInputs in;
    in.cheque = ChequeEntity{};
    in.cheque->chequeItems = {option(QStringLiteral("s1"), QStringLiteral("Telegram"), true, QStringLiteral("social")),
                              option(QStringLiteral("s2"), QStringLiteral("Сайт"), false, QStringLiteral("social")),
                              option(QStringLiteral("s3"), QStringLiteral("Instagram"), true, QStringLiteral("social"))};
    in.shop.telegram = QStringLiteral("@marvo_shop");
    in.shop.website = QStringLiteral("marvo.uz");
    in.shop.instagram = QString();  // empty: nothing
    in.cheque->displayText = QStringLiteral("<p><b>Спасибо</b> за покупку!</p><p>Ждём вас снова</p>");
    Receipt r(in, kShown);
    const ReceiptRow* socials = nullptr;
    const ReceiptRow* footer = nullptr;
    for (const auto& row : r.rows()) {
        if (row.kind == ReceiptRow::Kind::socials) socials = &row;
        if (row.kind == ReceiptRow::Kind::footer) footer = &row;
    }
    // Both pointers stay null if the receipt has no such row, so each is asserted before it is
    // used.
    ASSERT_TRUE(socials);
    const std::vector<std::pair<QString, QString>> expected{{QStringLiteral("Telegram"), QStringLiteral("@marvo_shop")},
                                                            {QStringLiteral("Сайт"), QStringLiteral("marvo.uz")}};
    EXPECT_EQ(socials->links, expected) << "an inactive option still adds its link; an empty value adds nothing";
    ASSERT_TRUE(footer);
    EXPECT_GE(footer->height, 2 * QFontMetrics(QFont(QStringLiteral("Roboto"))).height() - 4)
        << "two paragraphs take two lines, not one line of markup";
    // The text is not empty, only what it displays is, so checking the raw string for emptiness
    // would not be enough.
    in.cheque->displayText = QStringLiteral("<p></p>");
    Receipt empty(in, kShown);
    for (const auto& row : empty.rows()) EXPECT_NE(row.kind, ReceiptRow::Kind::footer) << "empty markup shows no footer";
}

// The template's text comes from the back office: a picture it names on this computer's disk is
// not read into the preview, which stays about as high as the text alone (the picture 600 points high).
TEST(ReceiptPreview, theFooterReadsNoFileItsTextNames) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tall.png"));
    QImage tall(40, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    // Without this check a picture that was never written would let the test pass and prove
    // nothing.
    ASSERT_TRUE(tall.save(picture));
    const auto footerHeight = [](const QString& html) {
        ReceiptInputs in;
        in.cheque = ChequeEntity{};
        in.cheque->displayText = html;
        Receipt r(in, kShown);
        for (const auto& row : r.rows())
            if (row.kind == ReceiptRow::Kind::footer) return row.height;
        // Marks a receipt without a footer. The plain height is asserted to be above 0, so this
        // value cannot serve as the baseline.
        return -1;
    };
    const int plain = footerHeight(QStringLiteral("<p>Thank you</p>"));
    ASSERT_GT(plain, 0);
    // The picture is named both as a file URL and as a bare path, since a text document could
    // resolve either. The allowance of 4 leaves room for a small placeholder, but is far below the
    // 600 that the picture would add.
    for (const QString& url : {QUrl::fromLocalFile(picture).toString(), picture})
        EXPECT_LE(footerHeight(QStringLiteral("<p>Thank you</p><img src=\"%1\">").arg(url)), plain + 4) << url.toStdString();
}

// --- Fiscalisation warning ---

TEST(FiscalizationWarning, eachKindShowsItsThreePartsWithTheRedAccentAndThePhoneAndCloses) {
    // Pairs a kind of warning with the start of its translation keys; _HEAD, _ACCENT and _TAIL are
    // appended to it below.
    struct Case {
        FiscalizationWarning warning;
        const char* prefix;
    };
    for (const Case& c : {Case{FiscalizationWarning::none, "MARVO_PAY_FISCAL_NONE"}, Case{FiscalizationWarning::double_, "MARVO_PAY_FISCAL_DOUBLE"}}) {
        QWidget host;
        host.resize(800, 600);
        host.show();
        bool closed = false;
        // Everything is passed as a parameter and nothing is captured: parameters are copied into
        // the coroutine's frame, whereas captures stay in the lambda object. The host and the flag
        // are still reached by pointer, so both must outlive the task.
        auto run = [](QWidget* context, FiscalizationWarning w, bool* done) -> QCoro::Task<> {
            auto shown = FiscalizationWarningDialog::open(context, w, QStringLiteral("+998 78 113 00 00"));
            co_await shown;
            *done = true;
        };
        auto task = run(&host, c.warning, &closed);
        FiscalizationWarningDialog* dialog = nullptr;
        // The dialog may need some turns of the event loop to appear, so the search is repeated.
        // It goes through the children of every top-level window, and so does not depend on which
        // window holds the dialog.
        ASSERT_TRUE(waitUntil([&] {
            for (auto* w : QApplication::topLevelWidgets())
                if (auto* found = w->findChild<QWidget*>(QStringLiteral("fiscalizationWarningDialog")))
                    dialog = dynamic_cast<FiscalizationWarningDialog*>(found);
            return dialog != nullptr;
        }));
        const QString prefix = QString::fromLatin1(c.prefix);
        const QString text = dialog->text()->text();
        // The label holds rich text, so the translations have to be escaped in the same way before
        // comparing; a quote or an ampersand would otherwise not match.
        const QString head = l10n(prefix + QStringLiteral("_HEAD")).toHtmlEscaped();
        const QString accent = l10n(prefix + QStringLiteral("_ACCENT")).toHtmlEscaped();
        const QString tail = l10n(prefix + QStringLiteral("_TAIL")).toHtmlEscaped();
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("color:#eb5757\">") + accent + QStringLiteral("</span>"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
        EXPECT_EQ(dialog->phone()->text(), QStringLiteral("+998 78 113 00 00"));
        EXPECT_FALSE(closed) << "the payment screen waits while it is shown";
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton, {}, dialog->closeButton()->rect().center());
        // Besides proving that closing resumes the caller, this lets the coroutine finish before
        // the host and the flag it points to go out of scope.
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
}

// Both warnings readable whole in ru and en (a dialog of its own size, whatever the window's); the
// double one written to PNG when MARVO_SCREENS_DIR is set:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_payment_ui --gtest_filter='FiscalizationWarning.render'
TEST(FiscalizationWarning, render) {
    // Kept for the end of the test: the sheet belongs to the application, and tests run later in
    // the same process would otherwise be drawn with it.
    const QString plainSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyle::styleSheet());
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::setLocale(locale);
        for (const FiscalizationWarning kind : {FiscalizationWarning::none, FiscalizationWarning::double_}) {
            // Adds the locale and the kind to a failure message, which would otherwise not tell
            // the four combinations apart.
            SCOPED_TRACE((locale + QLatin1Char(' ') + QString::number(int(kind))).toStdString());
            FiscalizationWarningDialog dialog(kind, QStringLiteral("+998 78 113 00 00"));
            // A plain QWidget subclass paints a style sheet background only with this attribute
            // set. Without it the white below might not be drawn.
            dialog.setAttribute(Qt::WA_StyledBackground);
            dialog.setStyleSheet(QStringLiteral("#fiscalizationWarningDialog { background: white; }"));
            dialog.adjustSize();
            marvo::test::expectReadableAt(dialog, dialog.sizeHint());
            if (kind == FiscalizationWarning::double_) marvo::test::saveScreen(dialog, QStringLiteral("payment_fiscal_warning_") + locale);
        }
    }
    Localization::setLocale(QStringLiteral("ru"));
    qApp->setStyleSheet(plainSheet);
}

}  // namespace
}  // namespace marvo::test

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/local_source/local_storage.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "features/payment/di/make_payment_for_sale.h"
#include "features/sale/presentation/pages/sale_screen_services.h"
#include "features/sale/presentation/sale_payment_context.h"
#include "features/sale/presentation/sale_state.h"
#include "../database/database_test_support.h"

namespace marvo::test {
namespace {

// Follows one sale through paymentArgsForSale(), changing the sale or the hand-over between calls
// and building the arguments anew each time. First the sale state supplies the return's payments,
// then the hand-over brings its own, and finally it also asks to be told of the chosen customer.
TEST(SaleHandOverToPayment, theScreenGetsTheSalesShopTemplateCashboxAndReturnPayments) {
    TempDatabase t;
    // The order is needed: the DAO is initialised before the key-value store uses it, and the
    // storage is created on top of that store and the secure one. Being declared earlier, they
    // also outlive it.
    auto& kvDao = t.db->dao<LocalStorageDao>();
    runSync(kvDao.initialize());
    KeyValueStore kv(kvDao);
    InMemorySecureStore secure;
    auto storage = runSync(LocalStorage::create(kv, secure));
    // Precision and server type reach the payment page from this storage and not from the sale;
    // they are read back below as retailPrecision and isQaEnvironment.
    runSync(storage->setRetailPrecision(2));
    runSync(storage->setServerType(QStringLiteral("QA")));

    SaleState sale;
    sale.shop.id = QStringLiteral("s1");
    sale.shop.chequeId = QStringLiteral("ch-2");
    ChequeEntity one, two;
    one.id = QStringLiteral("ch-1");
    two.id = QStringLiteral("ch-2");
    // The shop's template is deliberately second in the list, so taking the first one instead of
    // matching chequeId would be noticed.
    sale.cheques = {one, two};
    sale.user.firstName = QStringLiteral("Anna");
    sale.user.lastName = QStringLiteral("Karimova");
    sale.user.currentCashboxId = QStringLiteral("cb-1");
    sale.financesEnabled = false;
    sale.permissions[QStringLiteral("order-debt")] = PermissionEntity{QStringLiteral("p"), QStringLiteral("Debt"), true,
                                                                      QStringLiteral("order-debt")};
    OrderDetailEntity detail;
    // The refundable QR amount is recognised by paymentTypeId, the general kind of payment, and
    // not by the company's own id "pt-qr". With this single payment the amount is 40 000.
    OrderPaymentEntity qrPaid;
    qrPaid.paidAmount = 40000;
    qrPaid.companyPaymentType.id = QStringLiteral("pt-qr");
    qrPaid.companyPaymentType.paymentTypeId = QString::fromLatin1(kMarvoPayPaymentTypeId);
    detail.orderPayments = std::vector<OrderPaymentEntity>{qrPaid};
    sale.returnOrder.orderDetail = detail;
    SaleHandOver h;
    h.order.orderId = QStringLiteral("o1");
    // Negative because the hand-over is a return: money goes back to the customer.
    h.order.totalPrice = -40000;
    h.subtotal = -40000;
    h.debtAmount = 5000;

    MakePaymentPageArgs a = paymentArgsForSale(h, tillSaleContextOf(sale), *storage, {});
    EXPECT_EQ(a.cheque->id, QStringLiteral("ch-2"));
    EXPECT_EQ(a.cashierName, QStringLiteral("Anna Karimova"));
    EXPECT_FALSE(a.cashboxId) << "a cashbox is given only when finances are enabled";
    EXPECT_TRUE(a.permissions.value(QStringLiteral("order-debt")));
    EXPECT_EQ(a.marvoPayRefundableAmount, 40000);
    ASSERT_EQ(a.parentPayments.size(), 1u);
    EXPECT_EQ(a.debtAmount, 5000);
    EXPECT_EQ(a.retailPrecision, 2);
    EXPECT_TRUE(a.isQaEnvironment);
    // The cashbox id was in the sale from the start; this flag alone decides whether it is passed
    // on.
    sale.financesEnabled = true;
    EXPECT_EQ(paymentArgsForSale(h, tillSaleContextOf(sale), *storage, {}).cashboxId, QStringLiteral("cb-1"));

    // A return worked out beside the sale controller brings its own lines and parent payments.
    SaleOrderItemEntity back;
    back.id = QStringLiteral("kefir");
    back.returnedMeasurementValue = Num(2);
    // Lines and payments set on the hand-over take the place of those in the sale state and are
    // not added to them: one parent payment is expected, not two. As it is cash, the refundable QR
    // amount falls from 40 000 to 0.
    h.returnItems = std::vector<SaleOrderItemEntity>{back};
    ParentPaymentEntity cash;
    cash.paymentTypeId = QStringLiteral("cash");
    cash.paidAmount = Num(7000);
    h.parentPayments = std::vector<ParentPaymentEntity>{cash};
    const MakePaymentPageArgs own = paymentArgsForSale(h, tillSaleContextOf(sale), *storage, {});
    ASSERT_EQ(own.returnItems.size(), 1u);
    EXPECT_EQ(own.returnItems[0].id, QStringLiteral("kefir"));
    ASSERT_EQ(own.parentPayments.size(), 1u);
    EXPECT_EQ(own.parentPayments[0].paymentTypeId, QStringLiteral("cash"));
    EXPECT_EQ(own.marvoPayRefundableAmount, 0) << "the sale state's QR payment is not this return's";

    // The customer the payment screen picks is told to whoever handed the sale over.
    EXPECT_FALSE(own.onClientSelected) << "nobody listens unless the hand-over says so";
    QString picked;
    // Writes to a local by reference, so the arguments built from this hand-over must not be
    // called after the test ends.
    h.onClientSelected.call = [&picked](const CustomerEntity& c) { picked = c.id.value_or(QString()); };
    const MakePaymentPageArgs told = paymentArgsForSale(h, tillSaleContextOf(sale), *storage, {});
    ASSERT_TRUE(told.onClientSelected);
    CustomerEntity debtor;
    debtor.id = QStringLiteral("c-7");
    told.onClientSelected(debtor);
    EXPECT_EQ(picked, QStringLiteral("c-7"));
}

}  // namespace
}  // namespace marvo::test
