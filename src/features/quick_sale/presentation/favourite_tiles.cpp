/*
 * Turns products, categories and favourites into display-ready tiles, with texts, colours and
 * flags already decided. The list builders walk the bloc states and call productTile() or
 * categoryTile() for each entry. They choose what a tile's position and stock mean, and the tile
 * functions do the formatting. Nothing here keeps state between calls.
 */
#include "features/quick_sale/presentation/favourite_tiles.h"

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/utils/extensions/format_number.h"
#include "features/quick_sale/domain/grocery_totals.h"

namespace marvo::quick_sale_tiles {

namespace {

// Both are compared with productTypeId as exact, case-sensitive text in productTile().
const QString kTileKitType = QStringLiteral("864c77c7-5407-45dc-8289-3162b71dc653");
const QString kTileServiceType = QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4");

// Keeps the order and length of the list, because hotKeyNumber() turns an index into a key number.
// A product without an id still fills its slot, so those after it keep their numbers.
std::vector<QString> tileBookmarkedIds(const GroceryFavouritesState& state) {
    std::vector<QString> ids;
    for (const auto& p : state.bookmarkedProducts) ids.push_back(p.id.value_or(QString()));
    return ids;
}

}  // namespace

// Uses no seed, so a text hashes to the same value on each run. It mixes in whole UTF-16 units,
// not bytes, and relies on unsigned overflow wrapping at 32 bits.
std::uint32_t fnv1a(const QString& text) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 0x01000193u;
    }
    return hash;
}

// The remainder keeps the index inside the palette. Reordering or resizing the palette gives
// existing categories other colours.
QRgb categoryColor(const QString& categoryId) { return kCategoryPalette[fnv1a(categoryId) % kCategoryPalette.size()]; }

QString categoryLetter(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed.left(1).toUpper();
}

// A known position decides alone and the ids are not searched: 0 gives 1, 11 gives 12, and 12 or
// more gives 13. Without one, the first id equal to the barcode or the product id counts. Results
// above 12 mean no hot key.
int hotKeyNumber(std::optional<int> position, const SaleProductEntity& product, const std::vector<QString>& bookmarkedIds) {
    if (position) return *position <= 11 ? *position + 1 : 13;
    for (std::size_t i = 0; i < bookmarkedIds.size(); ++i) {
        const QString& id = bookmarkedIds[i];
        if ((product.barcode && *product.barcode == id) || (product.id && *product.id == id)) return static_cast<int>(i) + 1;
    }
    return 13;
}

QuickSaleTile productTile(const SaleProductEntity& product, std::optional<int> position, double stock, bool wholesale,
                          const std::vector<QString>& bookmarkedIds, const QString& currency) {
    QuickSaleTile tile;
    tile.kind = QuickSaleTile::Kind::product;
    tile.product = product;
    tile.title = product.name.value_or(QString());
    tile.subtitle = product.barcode.value_or(QString());
    const int hotKey = hotKeyNumber(position, product, bookmarkedIds);
    // Needs a real position: 0 gives F1 and 11 gives F12. A search result found among the
    // bookmarks can have the star but not this label.
    if (position && *position < 12) tile.hotKey = QStringLiteral("F%1").arg(*position + 1);
    tile.star = hotKey <= 12;
    const QString type = product.productTypeId.value_or(QString());
    if (type != kTileServiceType) {
        // A stock of -2 is shown as 0 for kTileKitType and so isn't flagged negative; for other
        // types it stays -2 and is flagged.
        const double shown = type == kTileKitType && stock < 0 ? 0 : stock;
        const QString unit = product.measurementUnit ? product.measurementUnit->shortName.value_or(QString()) : QString();
        tile.stock = (FormatNumber::formatNumber(shown) + u' ' + unit).trimmed();
        tile.stockNegative = shown < 0;
    }
    const double wholesalePrice = valueOf(product.wholesalePrice);
    // With wholesale on, a wholesale price of 90 is shown instead of a retail price of 100, but
    // one of 0 falls back to 100.
    const bool showsWholesale = wholesale && wholesalePrice > 0;
    tile.price = FormatNumber::formatNumber(showsWholesale ? wholesalePrice : valueOf(product.retailPrice)) + u' ' + currency;
    // A free price takes precedence for the colour only; the amount above is still chosen by the
    // wholesale rule.
    tile.priceRole = product.freePrice.value_or(false) ? AppColors::freePrice
                     : showsWholesale                 ? AppColors::wholesale
                                                      : AppColors::primary;
    return tile;
}

QuickSaleTile categoryTile(const GroceryCategoryEntity& category, std::optional<int> position, bool star) {
    QuickSaleTile tile;
    tile.kind = QuickSaleTile::Kind::category;
    tile.category = category;
    tile.title = category.name;
    tile.subtitle = l10nPlural("GROCERY_CATEGORY_PRODUCTS_COUNT", double(category.productCount));
    if (position && *position < 12) tile.hotKey = QStringLiteral("F%1").arg(*position + 1);
    tile.star = star;
    tile.avatarColour = categoryColor(category.id);
    tile.avatarLetter = categoryLetter(category.name);
    return tile;
}

std::vector<QuickSaleTile> favouriteTiles(const GroceryState& state, const GroceryFavouritesState& favourites,
                                          const QString& currency) {
    std::vector<QuickSaleTile> tiles;
    tiles.reserve(favourites.favorites.size() + 1);
    for (std::size_t i = 0; i < favourites.favorites.size(); ++i) {
        const auto& f = favourites.favorites[i];
        // The index in the full list, so an entry skipped for having neither category nor product
        // leaves a gap: the one at index 2 is still F3.
        const int at = static_cast<int>(i);
        if (f.type == GroceryFavorite::Type::category && f.category) {
            tiles.push_back(categoryTile(*f.category, at, true));
        } else if (f.product) {
            const double left = grocery_stock::availableAfterCart(state.cheques, *f.product);
            // The id list can be empty because the position already settles the hot key.
            tiles.push_back(productTile(*f.product, at, left, state.wholeSaleEnabled, {}, currency));
        }
    }
    QuickSaleTile edit;
    edit.kind = QuickSaleTile::Kind::edit;
    // Added last and without condition, so the result has at least this tile even with no
    // favourites.
    tiles.push_back(edit);
    return tiles;
}

std::vector<QuickSaleTile> categoryProductTiles(const GroceryState& state, const GroceryFavouritesState& favourites,
                                                const QString& currency) {
    std::vector<QuickSaleTile> tiles;
    tiles.reserve(favourites.categoryProducts.size());
    for (std::size_t i = 0; i < favourites.categoryProducts.size(); ++i) {
        const auto& p = favourites.categoryProducts[i];
        // F keys follow the place in the category's own list, not in the favourites.
        tiles.push_back(productTile(p, static_cast<int>(i), grocery_stock::availableAfterCart(state.cheques, p),
                                    state.wholeSaleEnabled, {}, currency));
    }
    return tiles;
}

std::vector<QuickSaleTile> searchTiles(const GroceryState& state, const GroceryFavouritesState& favourites,
                                       const GroceryProductSearchState& search, const QString& currency) {
    // Search results have no position, so these ids decide the star.
    const auto ids = tileBookmarkedIds(favourites);
    std::vector<QuickSaleTile> tiles;
    tiles.reserve(search.searchItems.size());
    for (const auto& p : search.searchItems)
        tiles.push_back(productTile(p, std::nullopt, valueOf(p.totalActiveMeasurementValue), state.wholeSaleEnabled, ids, currency));
    return tiles;
}

}  // namespace marvo::quick_sale_tiles
