/*
 * Turns a key press into a named action without touching a widget or stream, so the result depends
 * on the arguments alone. Hardware keys are routed from a snapshot of page, focus and field texts:
 * the control keys first, then letters and digits through their label. Keys of the on-screen
 * keyboard are routed by their text and the page, and the focus plays no part.
 */
#include "features/quick_sale/presentation/quick_sale_keys.h"

#include <Qt>

namespace marvo {

QString quickSaleKeyLabel(int key) {
    // Qt numbers these keys as their ASCII codes, so the code is the label: Qt::Key_A is 65 and
    // gives "A", in upper case whatever Shift says.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return QString(QChar(key));
    return {};
}

QuickSaleKeyAction routeQuickSaleKey(const QuickSaleKeyContext& c) {
    using A = QuickSaleKeyAction;
    using P = QuickSaleLeftPage;
    switch (c.key) {
    case Qt::Key_Escape: return c.searchFocused ? A::blurSearch : A::none;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // A focused field deletes by itself; the search field is left to its own editing.
        if (c.page == P::client && !c.clientFocused && !c.clientText.isEmpty()) return A::trimClient;
        if (c.page == P::chequeDiscount && !c.discountFocused && !c.discountText.isEmpty()) return A::trimDiscount;
        return A::none;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (c.page != P::products) return A::none;
        return c.searchText.trimmed().isEmpty() ? A::openLineSheet : A::submitBarcode;
    default: break;
    }
    const QString label = quickSaleKeyLabel(c.key);
    if (label.isEmpty()) return A::none;
    const bool digit = label.at(0).isDigit();
    switch (c.page) {
    case P::products: return c.searchFocused ? A::none : A::typeIntoSearch;
    case P::client: return c.clientFocused ? A::none : A::typeIntoClient;
    // A letter is dropped here: the discount takes figures.
    case P::chequeDiscount: return digit && !c.discountFocused ? A::typeIntoDiscount : A::none;
    default: return A::none;
    }
}

QuickSaleScreenKey routeQuickSaleScreenKey(const QString& text, QuickSaleLeftPage page, const QString& searchText) {
    using A = QuickSaleScreenKeyAction;
    // Comes before the backspace and Enter checks, since the note takes those keys too.
    if (page == QuickSaleLeftPage::notes) return {A::toNotes, QuickSaleField::search};
    const QuickSaleField target = page == QuickSaleLeftPage::client           ? QuickSaleField::client
                                  : page == QuickSaleLeftPage::chequeDiscount ? QuickSaleField::discount
                                                                              : QuickSaleField::search;
    if (text == QStringLiteral("\b")) return {A::backspace, target};
    // Enter always scans the search text, whatever page shows; an empty one is no scan.
    if (text == QStringLiteral("\n"))
        return {searchText.trimmed().isEmpty() ? A::ignore : A::submitBarcode, QuickSaleField::search};
    return {A::append, target};
}

}  // namespace marvo
