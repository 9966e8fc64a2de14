#pragma once

#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "features/quick_sale/presentation/grocery_favourites.h"
#include "features/quick_sale/presentation/grocery_product_search.h"
#include "features/quick_sale/presentation/grocery_state.h"

namespace marvo {

// One tile of the quick sale's product grids (favourites, an opened category, search results),
// everything it draws worked out beforehand.
struct QuickSaleTile {
    enum class Kind { product, category, edit, emptySlot };
    Kind kind = Kind::product;
    QString title;
    QString subtitle;  // a product's barcode; a category's product count
    QString price;     // money text with the currency
    QRgb priceRole = 0;
    QString stock;     // the figure and the unit; empty: no stock badge
    bool stockNegative = false;
    QString hotKey;    // "F1".."F12"; empty: none
    bool star = false;
    QRgb avatarColour = 0;
    QString avatarLetter;
    std::optional<SaleProductEntity> product;
    std::optional<GroceryCategoryEntity> category;
    QString highlight;  // the search text, drawn in the accent colour wherever the name or barcode has it
    bool removable = false;  // the editor's tiles carry a remove badge
    // The favourite search's badge: a plus while the result is no favourite, a minus on a
    // category that is one.
    enum class SearchBadge { none, add, added };
    SearchBadge searchBadge = SearchBadge::none;
    bool operator==(const QuickSaleTile&) const = default;
};

namespace quick_sale_tiles {

// The colours categories are told apart by; a category keeps its colour on every device.
inline constexpr std::array<QRgb, 9> kCategoryPalette{0xFF1F78FF, 0xFF22C55E, 0xFFEAB308, 0xFFEB5757, 0xFF8B5CF6,
                                                      0xFF38BDF8, 0xFF2DD4BF, 0xFFF97316, 0xFFEC4899};
// 32-bit FNV-1a over the UTF-16 code units.
[[nodiscard]] std::uint32_t fnv1a(const QString& text);
[[nodiscard]] QRgb categoryColor(const QString& categoryId);
// The first character of the trimmed name in upper case; "" for a blank name.
[[nodiscard]] QString categoryLetter(const QString& name);

// 1..12 for a tile with a hot key, 13 for none: a placed tile by its place, an unplaced one by
// the first bookmarked id equal to its barcode or id.
[[nodiscard]] int hotKeyNumber(std::optional<int> position, const SaleProductEntity& product,
                               const std::vector<QString>& bookmarkedIds);

[[nodiscard]] QuickSaleTile productTile(const SaleProductEntity& product, std::optional<int> position, double stock,
                                        bool wholesale, const std::vector<QString>& bookmarkedIds, const QString& currency);
[[nodiscard]] QuickSaleTile categoryTile(const GroceryCategoryEntity& category, std::optional<int> position, bool star);

// The favourites grid (with the edit tile last), an opened category, the search results.
[[nodiscard]] std::vector<QuickSaleTile> favouriteTiles(const GroceryState& state, const GroceryFavouritesState& favourites,
                                                         const QString& currency);
[[nodiscard]] std::vector<QuickSaleTile> categoryProductTiles(const GroceryState& state, const GroceryFavouritesState& favourites,
                                                               const QString& currency);
[[nodiscard]] std::vector<QuickSaleTile> searchTiles(const GroceryState& state, const GroceryFavouritesState& favourites,
                                                      const GroceryProductSearchState& search, const QString& currency);

}  // namespace quick_sale_tiles

}  // namespace marvo
