// The sale screen's views in Russian and English at both till window sizes, every text readable
// whole; written to PNG when MARVO_SCREENS_DIR is set:
//   MARVO_SCREENS_DIR=$PWD/docs/screens build/test/tests/tests_sale_screen --gtest_filter='SaleScreens.*'

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/async/detached.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/sale/presentation/widgets/cashbox_dialogs.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "sale_screen_fixture.h"
#include "features/sale/presentation/widgets/hotkey_sheet.h"
#include "features/till/presentation/unknown_barcode_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "support/markup_names.h"
#include "support/window_sizes.h"

namespace sale_screens_render_test {

using namespace marvo;
using namespace marvo::test;

namespace {

// Drives a SaleScreen fixture into one visible state after another and passes its window to
// expectReadableAtBothSizes together with a shot name. Each test loops over the "ru" and "en"
// locales and builds a new SaleScreen per pass, so only the application style sheet spans both,
// and a local Reset object clears it at the end. In the first test the shots of a locale share one
// sale, so a sheet or dialog must be closed before the next one opens. Opening is asynchronous, so
// a wait stands between each opening step and its check.
QString s(const char* text) { return QString::fromUtf8(text); }


// A cart of five lines: a discounted one, a weighed one, a seller's one.
void fillCart(SaleScreen& sale) {
    // Names and prices are matched by index, and both loops below count to five by hand: a sixth
    // product needs a name, a price and a new bound in each loop.
    const char* names[] = {"Milk 3.2% 1 l", "Chocolate bar with hazelnuts, 90 g", "Bananas", "Sparkling water 1.5 l",
                           "Bread, whole grain"};
    const double prices[] = {12500, 18900, 24000, 7000, 9500};
    for (int i = 0; i < 5; ++i) {
        auto p = saleProduct(QStringLiteral("P%1").arg(i + 1), prices[i], 40);
        // The row is copied out, edited and wrapped in a new snapshot that keeps the stocks and
        // prices saleProduct made. Numbering is i + 1, so i = 0 gives P1, A-101 and 4780000000001.
        auto row = p.product();
        row.name = s(names[i]);
        row.sku = QStringLiteral("A-10%1").arg(i + 1);
        row.barcode = QStringLiteral("478000000000%1").arg(i + 1);
        sale.f.addProduct(ProductSnapshot(row, {}, p.shopStocks(), p.shopPrices()));
    }
    for (int i = 1; i <= 5; ++i) sale.scanKeys(QStringLiteral("478000000000%1").arg(i));
    // P1 is already in the cart from its scan and the caller expects exactly five lines, so this
    // event has to act on that line and not open a sixth.
    sale.bloc->add(AddItemEvent{s("P1"), Num(3), Num(40), false, std::nullopt, std::nullopt, false, std::nullopt});
    sale.bloc->add(SetDiscountEvent{s("PERCENTAGE"), Num(10), s("P2")});
    sale.settle();
}

// `content` opened the way the page opens it: a dialog of its own over the sale window; checked
// and drawn over the window at both sizes, then closed.
void shootDialog(SaleScreen& sale, QWidget* content, const QString& name) {
    // Turns null when the widget is destroyed, so the waits below can go on asking about a dialog
    // that may delete its content on closing.
    QPointer<QWidget> shown(content);
    // Page and content go in as parameters, not captures: a coroutine copies its parameters into
    // its frame, while the captures would die with the temporary lambda at the end of this
    // statement.
    startDetached([](QWidget* page, QWidget* body) -> QCoro::Task<> {
        auto dialog = showDialogCustom(page, body);
        co_await std::move(dialog);
    }(sale.page, content), s("screens: dialog"));
    // ASSERT_TRUE leaves only this helper, so after a failure here the calling test still goes on
    // to its next shot.
    ASSERT_TRUE(waitUntil([&] { return shown && shown->isVisible(); }));
    expectReadableAtBothSizes(*sale.window, name);
    if (shown) closeDialogOf(shown, 0);
    ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
}

// Closes the sheets open over the sale and waits for them to go.
void closeSheets(SaleScreen& sale) {
    for (auto* sheet : sale.window->findChildren<ModalSheet*>()) sheet->close();
    // The sheets are looked up again on every poll, because one that was just closed may be
    // deleted meanwhile. A hidden sheet counts as gone, and with no sheet at all the wait ends at
    // once.
    waitUntil([&] {
        for (auto* sheet : sale.window->findChildren<ModalSheet*>())
            if (sheet->isVisible()) return false;
        return true;
    });
}

// Notices raised by the steps before a shot (a scan, a discount) are not what the shot shows.
void dismissNotices(SaleScreen& sale) {
    for (auto* bar : sale.window->findChildren<AppFlashBar*>()) bar->close();
    // Delivers only the pending deletions, for all receivers, so a bar that deletes itself on
    // closing is gone before the shot instead of at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(SaleScreens, rendersTheSaleViewsInRussianAndEnglish) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // A destructor does the clean-up because a failed ASSERT returns from the middle of the test,
    // and the application object, with its style sheet, is shared with the tests that run
    // afterwards.
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        const QString tag = s("_") + s(locale);
        SaleScreen sale({}, s(locale));
        fillCart(sale);
        ASSERT_EQ(sale.page->cartLines().size(), 5u);
        // Qt gives keyboard focus only inside the active window, so activation comes before
        // setFocus and the Down key.
        sale.activate();
        sale.page->setFocus();
        sale.key(Qt::Key_Down);
        dismissNotices(sale);
        expectReadableAtBothSizes(*sale.window, s("sale_page_cart") + tag);

        sale.page->searchField()->setFocus();
        typeKeys(sale.page->searchField(), s("a"));
        ASSERT_TRUE(waitUntil([&] { return sale.page->searchOverlay() != nullptr; }));
        // A separate wait after the one for the overlay: this condition dereferences it, and the
        // shot needs rows in the list, not just an open panel.
        ASSERT_TRUE(waitUntil([&] { return !sale.page->searchOverlay()->results().products().empty(); }));
        {
            ReadableOptions open;  // the results lie over the cart on purpose
            open.mayCover << sale.page->searchOverlay();
            expectReadableAtBothSizes(*sale.window, s("sale_product_search") + tag, open);
        }
        QTest::keyClick(sale.page->searchOverlay()->field(), Qt::Key_Escape);
        sale.settle();
        // Takes out the letter typed for the search, so that it does not stay in the field for the
        // shots that follow.
        sale.page->searchField()->clear();

        QTest::mouseClick(sale.page->cartLines().at(1)->priceButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<LineDiscountPage>() != nullptr; }));
        expectReadableAtBothSizes(*sale.window, s("sale_line_discount") + tag);
        closeSheets(sale);

        QTest::mouseClick(sale.page->postponeButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<PostponeSheet>() != nullptr; }));
        sale.sheetContent<PostponeSheet>()->quick(259200);
        expectReadableAtBothSizes(*sale.window, s("sale_postpone_sheet") + tag);
        closeSheets(sale);

        MarkingCodeDialog::Params marking;
        marking.product.name = s("Sneakers, white, size 42");
        marking.product.sku = s("SN-42");
        marking.product.barcode = s("4600000000001");
        marking.seedCodes = {s("0104600000000001215abcdefghijkl")};
        startDetached([](QWidget* page, MarkingCodeDialog::Params p) -> QCoro::Task<> {
            auto asked = askMarkingCodes(page, std::move(p));
            co_await std::move(asked);
        }(sale.page, marking), s("screens: marking"));
        ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<MarkingCodeDialog>() != nullptr; }));
        expectReadableAtBothSizes(*sale.window, s("sale_marking_codes") + tag);
        closeSheets(sale);

        ShopEntity shop;
        shop.id = s("S1");
        shop.name = s(locale) == s("ru") ? s("Магазин на Чиланзаре") : s("Chilanzar shop");
        // The lists are filled before the dialog is built. Both tills carry shop id S1, the second
        // by copying the first, and the dialog is asked for CB1 in S1, so its ids have matching
        // entries.
        sale.screen->shopList = {shop};
        CashboxEntity till;
        till.id = s("CB1");
        till.shopId = s("S1");
        till.name = s(locale) == s("ru") ? s("Касса 1") : s("Till 1");
        CashboxEntity till2 = till;
        till2.id = s("CB2");
        till2.name = s(locale) == s("ru") ? s("Касса 2") : s("Till 2");
        sale.screen->cashboxList = {till, till2};
        auto* change = new ChangeCashBoxDialog(*sale.screen, s("CB1"), s("S1"));
        // Waits for a selected till while the dialog is not yet on show, so the shot cannot catch
        // it without a selection.
        ASSERT_TRUE(waitUntil([&] { return change->selectedCashboxId().has_value(); }));
        shootDialog(sale, change, s("sale_change_cashbox") + tag);

        shootDialog(sale, new ExitCashboxDialog(*sale.bloc, *sale.gate, *sale.screen, [] {}), s("sale_shift_exit") + tag);
    }
}

TEST(SaleScreens, rendersTheShortcutSheetInRussianAndEnglish) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        SaleScreen sale({}, s(locale));
        // The button is found by its object name, so renaming it in the page breaks this step. The
        // sheet is left open, since the whole sale is destroyed at the end of the pass.
        QTest::mouseClick(sale.page->findChild<CustomButton*>(s("hotkeySheetOpen")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sale.sheetContent<HotkeySheet>() != nullptr; }));
        expectReadableAtBothSizes(*sale.window, s("sale_hotkey_sheet_") + s(locale));
    }
}

namespace {

// Stands in for the customer form and finishes at once with no customer. It is there because the
// page offers its create row only when a customer form is supplied; the row itself is not clicked
// here.
QCoro::Task<std::optional<CustomerEntity>> noCustomer() { co_return std::nullopt; }

}  // namespace

TEST(SaleScreens, rendersTheUnknownBarcodeDialogAndCustomerCreationInRussianAndEnglish) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        const QString tag = s("_") + s(locale);
        NewSalePage::Options options;
        options.createCustomer = [](QWidget*, QString, QString) { return noCustomer(); };
        SaleScreen sale(std::move(options), s(locale));

        auto choice = std::make_shared<std::optional<UnknownBarcodeAction>>();
        shootDialog(sale, new UnknownBarcodeDialog({s("4780000000017"), true, true}, choice), s("sale_unknown_barcode") + tag);

        sale.page->customerField()->setFocus();
        typeKeys(sale.page->customerField(), s(locale) == s("ru") ? s("Зарина") : s("Zarina"));
        ASSERT_TRUE(waitUntil([&] { return sale.page->findChild<CustomButton*>(s("customerCreateRow")) != nullptr; }));
        expectReadableAtBothSizes(*sale.window, s("sale_customer_create") + tag);
    }
}

namespace {
QCoro::Task<std::optional<QString>> registryAnswer(QString name) { co_return name; }
}  // namespace

// The registry's name for a scanned barcode is drawn as the registry gave it, markup and all.
TEST(SaleScreens, theUnknownBarcodeDialogShowsTheRegistrysNameAsTyped) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    const QString registryName = markupName(0, s("Green tea 100 g"));
    for (const char* locale : {"ru", "en"}) {
        SCOPED_TRACE(locale);
        SaleScreen sale(NewSalePage::Options{}, s(locale));
        auto choice = std::make_shared<std::optional<UnknownBarcodeAction>>();
        // The name is captured by value, as the dialog calls this later, and the barcode is
        // ignored. The same string is given to markupProblems below as the text to look for.
        RegistryNameLookup registry = [registryName](QString) { return registryAnswer(registryName); };
        auto* dialog = new UnknownBarcodeDialog({s("4780000000017"), true, true, registry}, choice);
        QPointer<UnknownBarcodeDialog> shown(dialog);
        // The steps of shootDialog are spelled out here because the markup check has to run
        // between opening and closing.
        startDetached([](QWidget* page, QWidget* body) -> QCoro::Task<> {
            auto opened = showDialogCustom(page, body);
            co_await std::move(opened);
        }(sale.page, dialog), s("screens: dialog"));
        // Visibility alone is not enough: until the lookup has ended the registry's name is not in
        // the dialog, and the check would look at the wrong text.
        ASSERT_TRUE(waitUntil([&] { return shown && shown->isVisible() && !shown->lookingUp(); }));
        const QStringList problems = markupProblems(*dialog, {registryName});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAtBothSizes(*sale.window, s("sale_unknown_barcode_markup_") + s(locale));
        if (shown) closeDialogOf(shown, 0);
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    }
}

}  // namespace sale_screens_render_test
