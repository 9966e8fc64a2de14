// A line is held to the stock its product has now: five in stock, one in this cheque, another cheque
// sells three; the arrow key and the line sheet take the line to two, never back to five, also after
// a restart of the program.
#include <QTest>

#include <memory>

#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "quick_sale_over_sale.h"
#include "support/window_sizes.h"

namespace marvo::test::current_stock_test {
namespace {

const QString kBarcode = QStringLiteral("4780005");
const QString kProduct = QStringLiteral("p-5");

double quantityOf(const GroceryChequeEntity& cheque) {
    return cheque.items.empty() ? -1 : valueOf(cheque.items.front().measurementValue);
}

TEST(QuickSaleCurrentStock, aLineRisesOnlyToTheStockLeftAfterAnotherChequeSold) {
    struct Case {
        const char* what;
        bool restart;  // the program starts again before the cashier raises the line
        bool bySheet;  // the line sheet's quantity instead of the arrow key
    };
    const Case cases[] = {
        {"the arrow key", false, false},
        {"the line sheet", false, true},
        {"the arrow key after a restart", true, false},
        {"the line sheet after a restart", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolders folders;
        const QString dir = folders.documents();
        auto w = std::make_unique<QuickSaleOverSale>(dir);
        w->store.put(shelfProduct(kProduct, kBarcode, 5));
        w->openPage();
        w->scan(kBarcode);
        const QString first = w->state().activeCheque()->chequeId;
        // Another cheque sells three of the five.
        w->bloc->add(GroceryCreateChequeEvent{});
        w->settle();
        for (int i = 0; i < 3; ++i) w->scan(kBarcode);
        w->pressPay();
        ASSERT_TRUE(waitUntil([&] { return w->payments == 1 && w->state().cheques.size() == 1 && w->bloc->runningHandlers() == 0; }, 20000));
        w->settle();
        ASSERT_DOUBLE_EQ(w->store.active(kProduct), 2);
        ASSERT_EQ(w->state().activeCheque()->chequeId, first);
        ASSERT_DOUBLE_EQ(quantityOf(*w->state().activeCheque()), 1);
        if (c.restart) {
            w->flush();
            w.reset();
            w = std::make_unique<QuickSaleOverSale>(dir);
            w->openPage();
            ASSERT_EQ(w->state().activeCheque()->chequeId, first);
        }

        if (c.bySheet) {
            w->search().setFocus();
            w->press(Qt::Key_Return);  // Enter on an empty search opens the selected line
            CartLineSheet* sheet = sheetOver<CartLineSheet>(*w->window);
            ASSERT_NE(sheet, nullptr);
            EXPECT_DOUBLE_EQ(sheet->editor().state().availableCount, 2);
            tap(sheet->keypad()->key(QStringLiteral("delete")));
            tap(sheet->keypad()->key(QStringLiteral("5")));
            tap(sheet->applyButton());
        } else {
            for (int i = 0; i < 4; ++i) w->lines->add(GroceryKeyEvent{Qt::Key_Right});
        }
        w->settle();
        EXPECT_DOUBLE_EQ(quantityOf(*w->state().activeCheque()), 2);
    }
}

}  // namespace
}  // namespace marvo::test::current_stock_test
