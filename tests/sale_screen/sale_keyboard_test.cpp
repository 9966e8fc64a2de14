// The sale page worked from the keyboard and a barcode scanner: a scan is never lost wherever the
// focus stands on the page, every advertised key acts, a sheet takes the keys and gives them back
// to the search field, and a typed quantity stays within what the totals can show.

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "core/utils/extensions/format_number.h"
#include "features/sale/presentation/pages/sections/sale_totals_section.h"
#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/till/presentation/postpone_sheet.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "sale_screen_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "support/readable_text.h"

namespace sale_keyboard_test {

using namespace marvo;
using namespace marvo::test;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Where the keyboard's keys go: the focus widget, or the window when nothing holds the focus.
QWidget* keyTarget(SaleScreen& sale) {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : sale.window.get();
}

// A scanner: every character at once (well inside 50 ms), then Enter, each to wherever the focus
// is at that moment.
void scannerBurst(SaleScreen& sale, const QString& code) {
    for (const QChar ch : code) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(keyTarget(sale), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(keyTarget(sale), &release);
    }
    QTest::keyClick(keyTarget(sale), Qt::Key_Return);
}

// A product whose only barcode is `barcode` (a code that starts with a shortcut letter).
void addProductWithBarcode(SaleScreen& sale, const char* id, const char* barcode) {
    const ProductSnapshot base = saleProduct(s(id), 100, 10);
    ProductTableData row = base.product();
    row.barcode = s(barcode);
    sale.f.addProduct(ProductSnapshot(row, {}, base.shopStocks(), base.shopPrices()));
}

void selectFirstLine(SaleScreen& sale) {
    sale.page->setFocus();
    sale.key(Qt::Key_Down);
    ASSERT_EQ(sale.page->selectedIndex(), 0);
}

}  // namespace

TEST(SaleScanner, aBurstReachesTheBarcodePathWhereverTheFocusIsOnThePage) {
    struct Case {
        const char* name;
        std::function<void(SaleScreen&)> focus;
        const char* code = "BC-P2";
        const char* added = "P2";
    };
    const Case cases[] = {
        {"the page itself", [](SaleScreen& sale) { sale.page->setFocus(); }},
        {"a button of the search bar", [](SaleScreen& sale) { sale.page->postponedButton()->setFocus(); }},
        {"nowhere (the line that held it was rebuilt)",
         [](SaleScreen& sale) {
             sale.page->setFocus();
             QApplication::focusWidget()->clearFocus();
             ASSERT_EQ(QApplication::focusWidget(), nullptr);
         }},
        {"a quantity just edited with Enter",
         [](SaleScreen& sale) {
             auto* edit = sale.page->cartLines().at(0)->quantityField()->edit();
             edit->setFocus();
             edit->selectAll();
             QTest::keyClicks(edit, s("2"));
             QTest::keyClick(edit, Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == 2; }));
             EXPECT_FALSE(edit->hasFocus());
         }},
        {"the line discount sheet just closed",
         [](SaleScreen& sale) {
             selectFirstLine(sale);
             sale.key(Qt::Key_S);
             LineDiscountPage* discount = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (discount = sale.sheetContent<LineDiscountPage>()) != nullptr; }));
             ASSERT_TRUE(waitUntil([&] { return discount->controls()->input()->hasFocus(); }));
             QTest::keyClicks(discount->controls()->input(), s("10"));
             QTest::keyClick(discount->controls()->input(), Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return sale.state().order.items.at(0).discountUnit.has_value(); }));
             ASSERT_TRUE(waitUntil([&] { return sale.page->searchField()->hasFocus(); }));
         }},
        {"a selected line, with a code that starts with a shortcut letter (D deletes)", selectFirstLine, "DM-0042", "P3"},
        {"a selected line, with a code that starts with S (the line discount)", selectFirstLine, "S-77", "P4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.addProduct("P1");
        sale.addProduct("P2");
        addProductWithBarcode(sale, "P3", "DM-0042");
        addProductWithBarcode(sale, "P4", "S-77");
        sale.scanKeys(s("BC-P1"));
        sale.activate();
        c.focus(sale);
        const double before = sale.quantity(s("P1"));
        scannerBurst(sale, s(c.code));
        EXPECT_TRUE(waitUntil([&] { return sale.quantity(s(c.added)) == 1; }))
            << "the scan was lost; the search field holds \"" << sale.page->searchField()->text().toStdString() << "\"";
        sale.settle();
        EXPECT_EQ(sale.quantity(s("P1")), before) << "a key of the code acted as a shortcut";
        auto* discount = sale.sheetContent<LineDiscountPage>();
        EXPECT_TRUE(discount == nullptr || !discount->isVisible()) << "the line discount sheet opened";
        EXPECT_TRUE(sale.page->searchField()->text().isEmpty());
    }
}

// A scanner does not wait for the next sale: what is scanned while the page makes it (after a
// payment the user and the shift are read again behind the spinner) lands in it, an unfinished
// code in the search field.
TEST(SaleScanner, codesScannedWhileTheNextSaleIsMadeLandInIt) {
    SaleScreen sale;
    sale.addProduct("P1");
    sale.addProduct("P2");
    sale.scanKeys(s("BC-P1"));
    sale.activate();
    const QString paidOrder = sale.state().order.orderId.value_or(QString());
    ASSERT_FALSE(paidOrder.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return sale.page->searchField()->hasFocus(); }));

    QTimer gate;
    gate.setSingleShot(true);
    sale.shift->userSelfGate = &gate;
    // What the page sends once a payment is done.
    sale.bloc->add(ClearStateEvent{});
    sale.bloc->add(StartSaleEvent{false, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return sale.page->stack()->currentIndex() == 1; }));
    scannerBurst(sale, s("BC-P2"));
    scannerBurst(sale, s("BC-P1"));
    scannerBurst(sale, s("BC-P2"));
    for (const QChar ch : s("BC-")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(keyTarget(sale), &press);
    }
    EXPECT_TRUE(sale.state().order.items.empty());

    sale.shift->userSelfGate = nullptr;
    gate.start(0);
    ASSERT_TRUE(waitUntil([&] {
        const auto& o = sale.state().order;
        return o.orderId && *o.orderId != paidOrder && o.quantityOf(s("P2")) == 2 && o.quantityOf(s("P1")) == 1;
    }, 10000)) << "P1 " << sale.quantity(s("P1")) << ", P2 " << sale.quantity(s("P2"));
    sale.settle();
    EXPECT_EQ(sale.page->searchField()->text(), s("BC-"));
}

// After a scan or a closed sheet the page puts the focus into the search field for the next scan;
// the keys shown on the screen must still act there at once, and the field stays empty.
TEST(SaleScanner, theShownKeysActAtOnceAfterAScanAndAfterEachSheet) {
    struct After {
        const char* name;
        std::function<void(SaleScreen&)> run;
    };
    const After afters[] = {
        {"a scan",
         [](SaleScreen& sale) {
             scannerBurst(sale, s("BC-P2"));
             ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P2")) == 1; }));
         }},
        {"the line discount sheet applied",
         [](SaleScreen& sale) {
             sale.key(Qt::Key_S);
             LineDiscountPage* discount = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (discount = sale.sheetContent<LineDiscountPage>()) != nullptr; }));
             ASSERT_TRUE(waitUntil([&] { return discount->controls()->input()->hasFocus(); }));
             QTest::keyClicks(discount->controls()->input(), s("10"));
             QTest::keyClick(discount->controls()->input(), Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return sale.state().order.items.at(0).discountUnit.has_value(); }));
         }},
        {"the postpone sheet dismissed",
         [](SaleScreen& sale) {
             sale.key(Qt::Key_O);
             ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<PostponeSheet>() != nullptr; }));
             for (auto* sheet : sale.window->findChildren<ModalSheet*>()) sheet->close();
         }},
    };
    struct Key {
        int key;
        std::function<void(SaleScreen&)> check;
    };
    const Key keys[] = {
        {Qt::Key_L,
         [](SaleScreen& sale) {
             ASSERT_TRUE(waitUntil([&] { return sale.handOvers.size() == 1; }));
             EXPECT_FALSE(sale.handOvers[0].quickCash);
         }},
        {Qt::Key_F1,
         [](SaleScreen& sale) {
             ASSERT_TRUE(waitUntil([&] { return sale.handOvers.size() == 1; }));
             EXPECT_TRUE(sale.handOvers[0].quickCash);
         }},
        {Qt::Key_S,
         [](SaleScreen& sale) {
             EXPECT_TRUE(waitUntil([&] {
                 for (auto* sheet : sale.window->findChildren<ModalSheet*>())
                     if (sheet->isVisible() && SaleScreen::find<LineDiscountPage>(sheet)) return true;
                 return false;
             }));
         }},
    };
    for (const auto& after : afters) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(after.name) + ", key " + QKeySequence(k.key).toString().toStdString());
            SaleScreen sale;
            PaymentTypeEntity cash;
            cash.id = s("pt-cash");
            cash.name = s("Cash");
            cash.isCashPaymentType = true;
            cash.isActive = true;
            sale.references->paymentTypes = std::vector<PaymentTypeEntity>{cash};
            sale.bloc->add(GetSalePaymentTypesEvent{s("CB1")});
            sale.addProduct("P1");
            sale.addProduct("P2");
            sale.scanKeys(s("BC-P1"));
            ASSERT_TRUE(waitUntil([&] { return sale.state().cashPaymentType.has_value(); }));
            sale.activate();
            selectFirstLine(sale);
            after.run(sale);
            sale.settle();
            sale.activate();
            ASSERT_TRUE(waitUntil([&] { return sale.page->searchField()->hasFocus(); }));
            sale.key(k.key);
            k.check(sale);
            EXPECT_TRUE(sale.page->searchField()->text().isEmpty()) << "the key was typed into the search field";
        }
    }
}

// A letter left in the search field is no part of the next scan: the scanner's burst is the code.
TEST(SaleScanner, aScanAfterAStrayLetterAddsTheProduct) {
    struct Case {
        const char* name;
        bool closeTheList;  // Escape on the list the letter opened, so the letter stays in the field
    };
    for (const Case& c : {Case{"the list the letter opened still open", false}, Case{"the list closed", true}}) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.addProduct("P1");
        sale.addProduct("P2");
        sale.scanKeys(s("BC-P1"));
        sale.activate();
        ASSERT_TRUE(waitUntil([&] { return sale.page->searchField()->hasFocus(); }));
        typeKeys(sale.page->searchField(), s("x"));
        ProductSearchOverlay* list = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (list = SaleScreen::find<ProductSearchOverlay>(sale.window.get())) != nullptr; }));
        if (c.closeTheList) {
            QPointer<ProductSearchOverlay> shown(list);
            QTest::keyClick(list->field(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return shown.isNull() || !shown->isVisible(); }));
            ASSERT_EQ(sale.page->searchField()->text(), s("x"));
        }
        scannerBurst(sale, s("BC-P2"));
        EXPECT_TRUE(waitUntil([&] { return sale.quantity(s("P2")) == 1; }));
        sale.settle();
        EXPECT_EQ(sale.state().order.items.size(), 2u);
        EXPECT_TRUE(sale.page->searchField()->text().isEmpty());
    }
}

// The line discount typed and submitted with Enter: nothing typed applies nothing, and a reopened
// field offers its value to be typed over.
TEST(SaleLineDiscount, enterOnAnEmptyFieldAppliesNothingAndAReopenedValueIsTypedOver) {
    SaleScreen sale;
    sale.addProduct("P1");
    sale.scanKeys(s("BC-P1"));
    sale.activate();
    selectFirstLine(sale);
    const auto open = [&]() -> QLineEdit* {
        sale.key(Qt::Key_S);
        LineDiscountPage* discount = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (auto* sheet : sale.window->findChildren<ModalSheet*>())
                if (sheet->isVisible() && (discount = SaleScreen::find<LineDiscountPage>(sheet))) return true;
            return false;
        }));
        if (!discount) return nullptr;
        QLineEdit* input = discount->controls()->input();
        EXPECT_TRUE(waitUntil([&] { return input->hasFocus(); }));
        return input;
    };
    QLineEdit* input = open();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sale.page->searchField()->hasFocus(); }));
    sale.settle();
    EXPECT_TRUE(sale.state().order.items.at(0).discountUnit.value_or(QString()).isEmpty()) << "an empty field applied a discount";

    input = open();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, s("10"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sale.state().order.items.at(0).discountPercent.value_or(Num(0)).toDouble() == 10; }));
    sale.settle();
    input = open();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->selectedText(), input->text());
    QTest::keyClicks(input, s("5"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return sale.state().order.items.at(0).discountPercent.value_or(Num(0)).toDouble() == 5; }));
}

TEST(SaleScanner, aShortcutLetterPressedAloneStillActs) {
    SaleScreen sale;
    sale.addProduct("P1");
    sale.addProduct("P2");
    sale.scanKeys(s("BC-P1"));
    sale.scanKeys(s("BC-P2"));
    sale.activate();
    selectFirstLine(sale);
    sale.key(Qt::Key_D);
    EXPECT_TRUE(waitUntil([&] { return sale.state().order.items.size() == 1; }));
    EXPECT_TRUE(sale.page->searchField()->text().isEmpty());
}

TEST(SaleKeys, oOpensThePostponeSheetOnlyWhenTheButtonDoes) {
    struct Case {
        const char* name;
        bool scanned;
        bool opens;
    };
    for (const Case& c : {Case{"a cart to postpone", true, true}, Case{"an empty cart", false, false}}) {
        SCOPED_TRACE(c.name);
        SaleScreen sale;
        sale.addProduct("P1");
        if (c.scanned) sale.scanKeys(s("BC-P1"));
        sale.activate();
        sale.page->setFocus();
        ASSERT_EQ(sale.page->postponeButton()->params().isDisabled, !c.opens);
        sale.key(Qt::Key_O);
        if (c.opens) {
            PostponeSheet* sheet = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (sheet = sale.sheetContent<PostponeSheet>()) != nullptr; }));
            // The sheet takes the keys at its first field, the date.
            EXPECT_TRUE(waitUntil([&] {
                auto* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                return focus && sheet->isAncestorOf(focus) && focus->objectName() == s("postponeDate");
            }));
        } else {
            EXPECT_FALSE(waitUntil([&] { return sale.sheetContent<PostponeSheet>() != nullptr; }, 300));
            EXPECT_TRUE(sale.page->searchField()->text().isEmpty()) << "the O was typed as a code";
        }
    }
}

TEST(SaleKeys, theSearchFieldHasTheFocusWhenTheSaleAppears) {
    SaleScreen sale;
    sale.activate();
    EXPECT_TRUE(waitUntil([&] { return sale.page->searchField()->hasFocus(); }));
}

// The quantity typed into a line: what the field keeps and what reaches the cart. The pay button
// and the totals must show the sum of the largest quantity whole.
TEST(SaleQuantity, aTypedQuantityStopsAtTheLargestTheTotalsShow) {
    struct Case {
        const char* typed;
        const char* kept;
        double sent;
        bool told;  // the cashier is told the largest quantity when a digit is refused
    };
    const Case cases[] = {
        {"99999", "99999", 99999, false},
        {"999999", "99999", 99999, true},
        {"100000", "10000", 10000, true},
        {"99999999", "99999", 99999, true},
        {"250", "250", 250, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SaleScreen sale;
        sale.f.addProduct(saleProduct(s("P1"), 99000, 1e9));
        sale.scanKeys(s("BC-P1"));
        sale.activate();
        auto* edit = sale.page->cartLines().at(0)->quantityField()->edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, s(c.typed));
        EXPECT_EQ(edit->text(), s(c.kept));
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == c.sent; })) << sale.quantity(s("P1"));
        sale.settle();
        EXPECT_EQ(sale.flashed(Localization::text(QStringLiteral("NEW_SALE_QUANTITY_AT_MOST"), {{QStringLiteral("value"), FormatNumber::formatNumber(99999.0)}})),
                  c.told);
        // The notice floats over the page for a moment; the totals under it are what is read here.
        for (auto* bar : sale.window->findChildren<AppFlashBar*>()) bar->hide();
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(size.width());
            expectReadableAt(*sale.window, size);
        }
    }
}

TEST(SaleQuantity, theUpStepStopsAtTheLargestQuantity) {
    SaleScreen sale;
    sale.f.addProduct(saleProduct(s("P1"), 10, 1e9));
    sale.scanKeys(s("BC-P1"));
    sale.activate();
    auto* edit = sale.page->cartLines().at(0)->quantityField()->edit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, s("99999"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sale.quantity(s("P1")) == 99999; }));
    sale.settle();
    selectFirstLine(sale);
    sale.key(Qt::Key_Right);
    auto* field = sale.page->cartLines().at(0)->quantityField();
    EXPECT_EQ(field->text(), s("99999"));
    EXPECT_FALSE(field->flush()) << "a step past the largest quantity is on its way to the cart";
}

// Notices (a shift joined, a payment made) stand beside the scanner's field with its buttons, the
// customer field and the cart, at every moment of their slide, and two at once do not lie over each
// other, at both window sizes: also when they come while the sale is still out of sight (the shift
// opening) and the page appears under them.
TEST(SaleNotices, neverCoverTheSearchFieldOrTheCartNorEachOther) {
    for (const bool pageAppearsLater : {false, true}) {
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(testing::Message() << size.width() << (pageAppearsLater ? ", the page appears under them" : ""));
            SaleScreen sale({}, s("ru"));
            sale.addProduct("P1");
            sale.scanKeys(s("BC-P1"));
            sale.window->resize(size);
            waitUntil([] { return false; }, 50);
            if (pageAppearsLater) sale.page->hide();
            AppFlashBar::show(sale.window.get(), s("Смена открыта"), FlashBarType::success);
            AppFlashBar::show(sale.window.get(), s("Устройство подключено к смене"), FlashBarType::success);
            std::vector<AppFlashBar*> bars;
            for (auto* bar : sale.window->findChildren<AppFlashBar*>()) bars.push_back(bar);
            ASSERT_EQ(bars.size(), 2u);
            if (pageAppearsLater) {
                waitUntil([] { return false; }, 100);
                sale.page->show();
            }
            // The scanner's field with the buttons beside it, the customer field and the cart,
            // looked at on every turn until both have slid in (a slide is an animation of the bar's).
            QStringList covered;
            ASSERT_TRUE(waitUntil([&] {
                for (const char* name : {"saleSearchRow", "saleCustomerSection", "cartScroll"}) {
                    auto* w = sale.page->findChild<QWidget*>(QString::fromLatin1(name));
                    if (!w || !w->isVisible()) continue;
                    const QRect kept(w->mapTo(sale.window.get(), QPoint(0, 0)), w->size());
                    for (auto* bar : bars)
                        if (bar->geometry().intersects(kept)) covered << bar->message() + QStringLiteral(" over ") + QString::fromLatin1(name);
                }
                return bars[0]->findChildren<QPropertyAnimation*>().isEmpty() && bars[1]->findChildren<QPropertyAnimation*>().isEmpty();
            }));
            covered.removeDuplicates();
            EXPECT_TRUE(covered.isEmpty()) << covered.join(u'\n').toStdString();
            for (const char* name : {"saleSearchRow", "saleCustomerSection", "cartScroll"})
                EXPECT_NE(sale.page->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
            for (auto* bar : bars)
                EXPECT_TRUE(QRect(QPoint(), sale.window->size()).contains(bar->geometry())) << bar->message().toStdString() << " beyond the window";
            EXPECT_FALSE(bars[0]->geometry().intersects(bars[1]->geometry())) << "the notices lie over each other: " << bars[0]->geometry().y() << "+" << bars[0]->geometry().height() << " and "
                << bars[1]->geometry().y() << "+" << bars[1]->geometry().height() << " x " << bars[0]->geometry().x() << "/" << bars[1]->geometry().x();
            expectReadable(*bars[0]);
            expectReadable(*bars[1]);
        }
    }
}

}  // namespace sale_keyboard_test
