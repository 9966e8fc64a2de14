#pragma once

#include <QString>

namespace marvo {

// The pages of the quick sale's left panel.
enum class QuickSaleLeftPage { products = 0, client = 1, chequeDiscount = 2, actions = 3, favouritesEdit = 4, notes = 5 };

// What the page does with a hardware key that reached it (the controller acts on its own keys:
// arrows, Backspace and Delete, F1-F12).
enum class QuickSaleKeyAction {
    none,
    blurSearch,          // Escape: the search field gives up the focus
    trimClient,          // the client field loses its last character
    trimDiscount,        // the cheque-discount field loses its last character
    submitBarcode,       // the search text goes out as a barcode and the field empties
    openLineSheet,       // Enter on an empty search: the selected line's sheet
    typeIntoSearch,      // the key's label goes to the end of the search field, which takes the focus
    typeIntoClient,
    typeIntoDiscount,
};

struct QuickSaleKeyContext {
    int key = 0;
    QuickSaleLeftPage page = QuickSaleLeftPage::products;
    bool searchFocused = false;
    bool clientFocused = false;
    bool discountFocused = false;
    QString searchText;
    QString clientText;
    QString discountText;
};

[[nodiscard]] QuickSaleKeyAction routeQuickSaleKey(const QuickSaleKeyContext& context);
// The label a letter or digit key types ("A".."Z", "0".."9"), "" for any other key.
[[nodiscard]] QString quickSaleKeyLabel(int key);

// What a key of the on-screen keyboard does.
enum class QuickSaleScreenKeyAction {
    toNotes,        // the notes page takes every key
    backspace,      // the target field loses its last character
    submitBarcode,  // Enter with a search text: it goes out as a barcode
    ignore,         // Enter on an empty search: no scan
    append,         // the text goes to the end of the target field
};
enum class QuickSaleField { search, client, discount };
struct QuickSaleScreenKey {
    QuickSaleScreenKeyAction action = QuickSaleScreenKeyAction::ignore;
    QuickSaleField target = QuickSaleField::search;
};
[[nodiscard]] QuickSaleScreenKey routeQuickSaleScreenKey(const QString& text, QuickSaleLeftPage page, const QString& searchText);

}  // namespace marvo
