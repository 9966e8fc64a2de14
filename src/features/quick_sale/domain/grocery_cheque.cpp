/*
 * Holds the cheque's money rules: how a change is merged into a cheque, how a discount on the
 * whole cheque is shared out over its lines, how a discount on one line replaces it, and how lines
 * of one product are joined. A change enters through applyChequeChange(), which sets the fields
 * first and then picks at most one of the two discount calculations. A discount is either on the
 * cheque or on single lines: setting one on a line clears the cheque's. The functions take their
 * cheque or lines by value and return the result, so the caller must keep what is returned.
 */
#include "features/quick_sale/domain/grocery_cheque.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace marvo {

// Several spellings mean the same kind, and the match is exact, including case. Missing or unknown
// text counts as no discount.
DiscountType discountTypeOf(const std::optional<QString>& text) {
    if (!text) return DiscountType::none;
    if (*text == u"percent" || *text == u"PERCENTAGE") return DiscountType::percent;
    if (*text == u"amount" || *text == u"CURRENCY" || *text == u"currency") return DiscountType::amount;
    return DiscountType::none;
}

// The text written to a line's discountUnit when a cheque discount is spread; discountTypeOf()
// reads that field back.
QString discountTypeName(DiscountType type) { return QString::fromLatin1(enumName(type)); }

// A cart without lines is still not empty while it has a return line, a cheque discount or a
// chosen customer. The note and the cheque's number do not count.
bool GroceryChequeEntity::isEmptyCart() const {
    return items.empty() && returnItems.empty() && discountType == DiscountType::none &&
           customer.id.value_or(QString()).isEmpty();
}

// Gives the first match. A line without an id is compared as an empty string, so an empty `lineId`
// finds it.
std::optional<std::size_t> GroceryChequeEntity::lineIndexOf(const QString& lineId) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id.value_or(QString()) == lineId) return i;
    return std::nullopt;
}

namespace {

// Unit price rounded to 5 places; a product that is not finite gives 0.
double roundUnitPrice(double value) {
    // The check below is on the scaled value, so a price that overflows only through this
    // multiplication also ends as 0.
    const double scaled = std::round(value * 100000.0);
    return std::isfinite(scaled) ? scaled / 100000.0 : 0.0;
}

// The two kinds read `discount` differently: for a percentage it is the part taken off, for an
// amount it is the new unit price itself. With a price of 80, 10 percent gives 72, while an amount
// of 70 gives 70, not 10.
double unitPriceAfter(double price, DiscountType kind, double discount) {
    switch (kind) {
        case DiscountType::percent: return price - price * discount / 100.0;
        case DiscountType::amount: return discount;
        case DiscountType::none: break;
    }
    return price;
}

// Back to the full price times quantity. The unit becomes empty, which changeLineDiscount() takes
// as a line with no discount of its own.
SaleOrderItemEntity withoutLineDiscount(SaleOrderItemEntity line) {
    line.totalPrice = Num(valueOf(line.price) * valueOf(line.measurementValue));
    line.discountPercent = Num(0);
    line.discountUnit = QString();
    return line;
}

}  // namespace

// Shares the cheque's discount out over its lines. An amount is the total the cheque should come
// to, not the money taken off. Lines of 100 x 1 and 50 x 2 make a base of 200; an amount of 150
// means 25 percent off, so the units become 75 and 37.5 and each line totals 75.
GroceryChequeEntity spreadChequeDiscount(GroceryChequeEntity cheque) {
    const DiscountType type = cheque.discountType;
    const double value = cheque.discountValue.toDouble();
    double base = 0;
    for (const auto& line : cheque.items) base += valueOf(line.price) * valueOf(line.measurementValue);
    double percentage = 0;
    if (type == DiscountType::percent) percentage = value;
    // An empty or free cheque has a base of 0 and must not be divided by. The clamp keeps prices
    // between zero and the full price: an amount above the base gives 0 percent off, a negative
    // one 100.
    if (type == DiscountType::amount && base > 0) percentage = std::clamp((base - value) / base * 100.0, 0.0, 100.0);

    for (auto& line : cheque.items) {
        // A line that already has a returned quantity keeps its price and discount as they are.
        if (valueOf(line.returnedMeasurementValue) > 0) continue;
        const double p = valueOf(line.price);
        const double q = valueOf(line.measurementValue);
        if (type == DiscountType::percent) {
            line.totalPrice = Num((p - p * value / 100.0) * q);
            line.discountPercent = Num(value);
        } else if (type == DiscountType::amount) {
            // The rounded unit is used for the total as well, so unit times quantity always
            // matches the line. The cheque may then miss the amount slightly: 3 x 10 brought to 20
            // gives a unit of 6.66667 and a total of 20.00001.
            const double unit = roundUnitPrice(p * (1.0 - percentage / 100.0));
            line.totalPrice = Num(unit * q);
            // For an amount this field holds the discounted unit price, not a percentage, which is
            // how unitPriceAfter() reads it.
            line.discountPercent = Num(unit);
        } else {
            const double sum = valueOf(line.enteredSum);
            // For a line entered as a sum the money is fixed and the quantity follows from it: a
            // sum of 100 at a price of 80 gives 1.25. A free price above zero is used instead of
            // the product's price.
            if (line.isSumInput.value_or(false) && sum > 0) {
                const double free = valueOf(line.freePriceValue);
                const double each = line.freePrice.value_or(false) && free > 0 ? free : p;
                // Without a price above zero the sum cannot be turned into a quantity, so the line
                // keeps the one it has.
                if (each > 0) {
                    line.measurementValue = Num(sum / each);
                    line.totalPrice = Num(sum);
                }
            }
            line.discountPercent = Num(0);
        }
        line.discountUnit = discountTypeName(type);
        // The discount was worked out from the regular price, so a free price left on the line
        // would contradict its new total.
        if (type != DiscountType::none) {
            line.freePrice = false;
            line.freePriceValue = Num(0);
        }
    }
    return cheque;
}

GroceryChequeEntity changeLineDiscount(GroceryChequeEntity cheque, const SaleOrderItemEntity& changed) {
    const QString changedId = changed.id.value_or(QString());
    const bool chequeDiscountInForce = cheque.discountType != DiscountType::none;
    for (auto& line : cheque.items) {
        const bool isChanged = line.id.value_or(QString()) == changedId;
        if (isChanged) {
            line.discountPercent = changed.discountPercent;
            line.discountUnit = changed.discountUnit;
        }
        const double p = valueOf(line.price);
        const double q = valueOf(line.measurementValue);
        const QString unit = line.discountUnit.value_or(QString());
        if (!chequeDiscountInForce) {
            // With no cheque discount before, a line without a discount unit keeps its total
            // untouched.
            if (unit.isEmpty()) continue;
            line.totalPrice = Num(std::abs(unitPriceAfter(p, discountTypeOf(unit), valueOf(line.discountPercent))) * q);
        } else if (isChanged && !unit.isEmpty()) {
            line.totalPrice = Num(unitPriceAfter(p, discountTypeOf(unit), valueOf(line.discountPercent)) * q);
        } else {
            // Reached while a cheque discount was in force, by the lines that did not change and
            // by the changed line if its new unit is empty. Their discount fields came from the
            // cheque, so they are cleared with it.
            line = withoutLineDiscount(std::move(line));
        }
    }
    // The discounts now stand on the lines; if this stayed set, the next change would spread the
    // cheque's discount over them again.
    cheque.discountType = DiscountType::none;
    cheque.discountValue = 0;
    return cheque;
}

// Fields missing from the change keep their value; a field that is present replaces the old one
// whole, so `items` must be the full list of lines.
GroceryChequeEntity applyChequeChange(GroceryChequeEntity cheque, ChequeChange change) {
    // Read before the cheque is moved from and its discount replaced, because the decision below
    // depends on whether a discount was in force earlier.
    const DiscountType discountBefore = cheque.discountType;
    GroceryChequeEntity next = std::move(cheque);
    if (change.chequeId) next.chequeId = *change.chequeId;
    if (change.chequeNumber) next.chequeNumber = *change.chequeNumber;
    if (change.customer) next.customer = *change.customer;
    if (change.discountType) next.discountType = *change.discountType;
    if (change.discountValue) next.discountValue = Num(*change.discountValue);
    if (change.items) next.items = std::move(*change.items);
    if (change.note) next.note = *change.note;
    if (change.returnItems) next.returnItems = std::move(*change.returnItems);

    // A line's discount goes first and excludes the spreading, which would overwrite it.
    if (change.discountChangedItem && change.updateDiscount) return changeLineDiscount(std::move(next), *change.discountChangedItem);
    // Lines stay as given when the change asks for no discount update, or when it brings no
    // discount value and none was in force. Otherwise the spread runs again, so a line added to a
    // cheque with 10 percent off gets its share too.
    if ((!change.discountValue && discountBefore == DiscountType::none) || !change.updateDiscount) return next;
    return spreadChequeDiscount(std::move(next));
}

namespace {

// Prices come out of floating-point sums, so exact equality would part lines that differ only in
// rounding noise, such as 0.1 + 0.2 and 0.3.
bool sameNumber(const std::optional<Num>& a, const std::optional<Num>& b) { return std::abs(valueOf(a) - valueOf(b)) < 1e-9; }

// Two lines of one product that one line holds at the same money: the same price, free price,
// discount and seller, and neither entered as a sum (whose total is not its quantity's).
bool pricedAlike(const SaleOrderItemEntity& a, const SaleOrderItemEntity& b) {
    if (a.isSumInput.value_or(false) || b.isSumInput.value_or(false)) return false;
    // Compared by meaning and not by text, so "percent" and "PERCENTAGE" agree. The discount's
    // value matters only when there is a discount.
    const DiscountType kind = discountTypeOf(a.discountUnit);
    if (kind != discountTypeOf(b.discountUnit)) return false;
    if (kind != DiscountType::none && !sameNumber(a.discountPercent, b.discountPercent)) return false;
    const bool free = a.freePrice.value_or(false);
    if (free != b.freePrice.value_or(false)) return false;
    if (free && !sameNumber(a.freePriceValue, b.freePriceValue)) return false;
    // No seller and a seller without an id count as the same.
    const auto seller = [](const SaleOrderItemEntity& l) { return l.seller ? l.seller->id.value_or(QString()) : QString(); };
    return sameNumber(a.price, b.price) && a.usedWholesalePrice.value_or(false) == b.usedWholesalePrice.value_or(false) &&
           seller(a) == seller(b);
}

}  // namespace

// Joins lines of one product that are priced alike and keeps the rest apart, in the order they
// first appear. The first line of a product takes the product's id as its own. Product p at 100,
// at 90 and again at 100 becomes two lines: p, which holds both quantities at 100, and a second
// line at 90.
std::vector<SaleOrderItemEntity> linesOnePerProduct(std::vector<SaleOrderItemEntity> lines) {
    std::vector<SaleOrderItemEntity> out;
    out.reserve(lines.size());
    // Per product, the places of its lines in `out`; the first is the one under the product's id.
    std::map<QString, std::vector<std::size_t>> placesOf;
    // Collected before the main loop, which rewrites ids and moves lines away. A new id must avoid
    // those of later lines too: if a line further down is already p#2, the one made here becomes
    // p#3.
    std::set<QString> taken;
    for (const auto& line : lines)
        if (line.id && !line.id->isEmpty()) taken.insert(*line.id);
    for (auto& line : lines) {
        QString product = line.productId.value_or(QString());
        if (product.isEmpty() && line.product) product = line.product->id.value_or(QString());
        // With no product to group by, the line passes through unchanged and is never joined.
        if (product.isEmpty()) {
            out.push_back(std::move(line));
            continue;
        }
        line.productId = product;
        auto& places = placesOf[product];
        if (places.empty()) {
            line.id = product;
            places.push_back(out.size());
            out.push_back(std::move(line));
            continue;
        }
        // Looks through all the kept lines of this product, not just the first, so a third line at
        // the second line's price joins that one.
        const auto alike = std::find_if(places.begin(), places.end(), [&](std::size_t at) { return pricedAlike(out[at], line); });
        if (alike == places.end()) {
            // Another price or discount: a line of its own, under an id no other line of the cheque has.
            QString id = line.id.value_or(QString());
            // A line keeps its own id unless it is empty or the product's, which belongs to the
            // first line. Numbering starts at 2, as that first line counts as number one.
            if (id.isEmpty() || id == product) {
                int n = 2;
                do id = product + QStringLiteral("#") + QString::number(n++);
                while (taken.contains(id));
            }
            taken.insert(id);
            line.id = id;
            places.push_back(out.size());
            out.push_back(std::move(line));
            continue;
        }
        // Quantity, total and marking codes are combined; every other field stays that of the line
        // kept, and those of the joined line are dropped.
        SaleOrderItemEntity& kept = out[*alike];
        kept.measurementValue = Num(valueOf(kept.measurementValue) + valueOf(line.measurementValue));
        // The total stays unset if neither line has one, instead of turning into 0.
        if (kept.totalPrice || line.totalPrice) kept.totalPrice = Num(valueOf(kept.totalPrice) + valueOf(line.totalPrice));
        // Codes are appended behind the kept ones in their order, without looking for repeats.
        if (line.markingCodes && !line.markingCodes->empty()) {
            auto codes = kept.markingCodes.value_or(std::vector<QString>{});
            codes.insert(codes.end(), line.markingCodes->begin(), line.markingCodes->end());
            kept.markingCodes = std::move(codes);
        }
    }
    return out;
}

}  // namespace marvo
