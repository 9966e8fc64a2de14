/*
 * Decides what a tapped or hot-key product does to the cheque and prepares small pieces of display
 * data. The functions work only from their arguments and return values, changing no state:
 * onTapItem() answers with one of several outcomes that its caller has to carry out. The quantity
 * rule for a first unit is shared with the favourites controller, so a tap and a hot key follow
 * the same rule.
 */
#include "features/quick_sale/presentation/grocery_helpers.h"

#include "features/quick_sale/domain/grocery_totals.h"

namespace marvo::grocery_helpers {

namespace {

// Payment types are recognised by these ids, not by their names; a type with another id gets no
// icon unless it is cash.
const QString kUzcard = QStringLiteral("a0ed9cff-9576-432f-849b-7bbcc2fed641");
const QString kHumo = QStringLiteral("f0ed9cff-9576-432f-849b-7bbcc2fed646");

// Stock does not limit the quantity of services and kits, so they start with a full unit.
bool unlimited(const SaleProductEntity& product) { return grocery_stock::isService(product) || grocery_stock::isKit(product); }

}  // namespace

// With negative stock not allowed, a stock of 0.3 gives 0.3 and a stock of 7 gives 1. If it is
// allowed, 0.3 gives 1 as well.
double favouriteQuantity(const SaleProductEntity& product, double stock, bool negativeAllowed) {
    return stock < 1 && !unlimited(product) && !negativeAllowed ? stock : 1.0;
}

// The checks run in a fixed order: stock refusal first, then missing codes, then a new or raised
// line. After TapNeedsCodes the caller asks again with the codes filled in.
TapOutcome onTapItem(const GroceryState& state, const SaleProductEntity& product, bool negativeAllowed,
                     const std::optional<std::vector<QString>>& codes) {
    if (grocery_stock::isStockExceeded(state.cheques, product, negativeAllowed)) return TapRefused{};
    const double available = grocery_stock::availableAfterCart(state.cheques, product);
    const GroceryChequeEntity* cheque = state.activeCheque();
    const SaleOrderItemEntity* existing = nullptr;
    // The line's id must be present, since two missing ids would compare equal. Without an active
    // cheque nothing is found and the answer is a new line.
    if (cheque)
        for (const auto& line : cheque->items)
            if (line.id && line.id == product.id) existing = &line;
    // A line that already holds codes keeps needing them, even if `eposEnabled` is now off. The
    // held codes go back to the caller as the starting list.
    const std::vector<QString> seed = existing ? existing->markingCodes.value_or(std::vector<QString>{}) : std::vector<QString>{};
    const bool codesNeeded = !seed.empty() || (state.eposEnabled && product.isMarked.value_or(false));
    if (codesNeeded && !codes) return TapNeedsCodes{seed};
    const std::optional<std::vector<QString>> given = codesNeeded ? codes : std::nullopt;
    if (!existing) {
        const double quantity = given ? static_cast<double>(given->size()) : favouriteQuantity(product, available, negativeAllowed);
        return TapAddsLine{grocery_stock::toCartLine(product, valueOf(product.totalActiveMeasurementValue), quantity,
                                                     state.wholeSaleEnabled, given),
                           given};
    }
    // The given codes are the line's full list, not an addition: a line with two codes answered
    // with three gets quantity 3. Without codes, 2 becomes 3.
    const double quantity = given ? static_cast<double>(given->size()) : valueOf(existing->measurementValue) + 1;
    // `existing` is set only from the active cheque's lines, so `cheque` is not null here.
    return TapRaisesLine{cheque->chequeId, existing->id.value_or(QString()), quantity, given};
}

std::vector<PaymentTypeIcon> paymentTypeIcons(const std::vector<PaymentTypeEntity>& types, int selectedIndex) {
    std::vector<PaymentTypeIcon> out;
    out.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& type = types[i];
        PaymentTypeIcon icon;
        if (type.isCashPaymentType.value_or(false)) {
            icon = {PaymentTypeIcon::Kind::cash, QStringLiteral("PAYMENT_CASH")};
        } else if (type.paymentTypeId == kUzcard) {
            icon = {PaymentTypeIcon::Kind::uzcard, QStringLiteral("Uzcard")};
        } else if (type.paymentTypeId == kHumo) {
            icon = {PaymentTypeIcon::Kind::humo, QStringLiteral("Humo")};
        }
        // The chosen position is lit, whatever kind stands there.
        icon.lit = icon.kind != PaymentTypeIcon::Kind::none && static_cast<int>(i) == selectedIndex;
        // Types without a known kind are added too, which keeps icon positions equal to payment
        // type positions.
        out.push_back(icon);
    }
    return out;
}

QString actionMenuSubtitle(const std::optional<UserEntity>& user, const std::vector<CashboxEntity>& cashboxes,
                           const ShopEntity& shop) {
    const QString separator = QStringLiteral(" • ");
    const QString person =
        user ? user->firstName.value_or(QString()) + QLatin1Char(' ') + user->lastName.value_or(QString()) : QStringLiteral(" ");
    const QString shopName = shop.name.value_or(QString());
    // With no cashboxes the name and its separator are left out, giving "shop • person".
    if (cashboxes.empty()) return shopName + separator + person;
    QString cashboxName;
    const QString current = user ? user->currentCashboxId : QString();
    for (const auto& c : cashboxes)
        if (c.id && *c.id == current) {
            cashboxName = c.name.value_or(QString());
            break;
        }
    return cashboxName + separator + shopName + separator + person;
}

std::vector<HighlightRun> highlightSearchText(const QString& text, const QString& query) {
    // An empty query must leave here: it would match at every position without moving `from`, and
    // the loop would not end.
    if (query.isEmpty()) return {HighlightRun{text, false}};
    const QString lowerText = text.toLower();
    const QString lowerQuery = query.toLower();
    std::vector<HighlightRun> out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lowerText.indexOf(lowerQuery, from);
        if (at < 0) break;
        if (at > from) out.push_back(HighlightRun{text.mid(from, at - from), false});
        out.push_back(HighlightRun{text.mid(at, lowerQuery.size()), true});
        // Continues after the match, so matches do not overlap: "aaa" searched for "aa" gives a
        // lit "aa" and a plain "a". The runs are cut from `text` and keep its capitals.
        from = at + lowerQuery.size();
    }
    if (from < text.size()) out.push_back(HighlightRun{text.mid(from), false});
    return out;
}

QHash<QString, Num> quantitiesByProduct(const std::vector<OrderItemEntity>& items) {
    QHash<QString, Num> quantities;
    // A product listed twice keeps its later quantity: 2 and then 3 gives 3. Items without a
    // product id share the empty key.
    for (const auto& item : items) quantities.insert(item.productId.value_or(QString()), item.measurementValue.value_or(Num(0)));
    return quantities;
}

}  // namespace marvo::grocery_helpers
