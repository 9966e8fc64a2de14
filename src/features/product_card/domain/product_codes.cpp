/*
 * Works out prices, SKUs and registry prefills for a card without keeping state between calls. The
 * price functions compare retail with supply price times exchange rate, and the draft builder
 * matches registry names against the options it is given.
 */
#include "features/product_card/domain/product_codes.h"

namespace marvo::product_card {

double markupFromRetail(double supplyPrice, double retailPrice, double exchangeRate) {
    const double cost = supplyPrice * exchangeRate;
    // A zero cost would divide by zero, so its markup reads as 0.
    if (cost == 0) return 0;
    // Supply 10 at rate 2 and retail 25: cost 20, markup 25 percent; retailFromMarkup() turns that
    // back into 25.
    return (retailPrice - cost) / cost * 100;
}

double retailFromMarkup(double supplyPrice, double markup, double exchangeRate) {
    return supplyPrice * exchangeRate * (markup / 100 + 1);
}

bool shouldBlockNegativeMargin(bool permitted, double exchangeRate, double retailPrice, double supplyPrice) {
    if (permitted || supplyPrice <= 0) return false;
    // Selling exactly at cost passes.
    return supplyPrice * exchangeRate > retailPrice;
}

QString drawSku(const std::function<int(int)>& draw) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString sku;
    // `draw(n)` must return 0 to n - 1: 26 would index past the letters.
    for (int i = 0; i < 3; ++i) sku += letters.at(draw(26));
    sku += QLatin1Char('-');
    // The offset keeps the number at five digits, 10000 to 99999.
    sku += QString::number(draw(90000) + 10000);
    return sku;
}

std::optional<Option> resolveRegistryOption(const std::optional<QString>& name, const std::vector<Option>& options) {
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString wanted = trimmed.toLower();
    for (const auto& option : options)
        if (option.name.trimmed().toLower() == wanted) return option;
    // No match: the empty key marks a name outside the options.
    return Option{QString(), trimmed, std::nullopt};
}

ProductDraftEntity buildGs1ProductDraft(const std::vector<Option>& brands, const std::vector<Option>& categories,
                                        const Gs1LookupEntity& found) {
    ProductDraftEntity draft;
    draft.name = found.name.value_or(QString());
    draft.sku = found.sku.value_or(QString());
    draft.brand = resolveRegistryOption(found.brandName, brands);
    // An unmatched brand stays in the draft by name, an unmatched category is dropped.
    if (auto category = resolveRegistryOption(found.categoryName, categories); category && !category->key.isEmpty())
        draft.categories.push_back(*category);
    draft.ikpu = found.ikpu;
    draft.packageCode = found.packageCode;
    return draft;
}

}  // namespace marvo::product_card
