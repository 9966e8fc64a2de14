/*
 * Keeps the fields of one open cart-line sheet as text and turns keypad keys, typed text, scale
 * weights and button presses into newly emitted states. Call initialize() first, because the
 * price, the precision and the service test are read from the line it stores. A keyed or typed
 * count is composed, checked by refusalOf(), compared with the stock by exceedsAvailable(), and
 * emitted as entered or with an error and, over the limit, a cut value. Count and sum describe one
 * quantity through sumUnitPrice(), and the frozen texts let a switch between them bring back what
 * was entered without rounding it again.
 */
#include "features/quick_sale/presentation/grocery_line_editor.h"

#include <cmath>

#include "core/async/detached.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/quick_sale/domain/number_field_text.h"
#include "features/quick_sale/domain/sum_input_unit.h"

namespace marvo {

using number_field_text::groupThousands;
using number_field_text::removeDot;
using number_field_text::toNum;
using number_field_text::toNumber;

namespace {

// Empty when the line, its product or the unit is absent, which isDecimalCount() reads as
// "fractions allowed".
std::optional<QString> precisionOf(const GroceryLineEditorState& s) {
    if (!s.product || !s.product->product || !s.product->product->measurementUnit) return std::nullopt;
    return s.product->product->measurementUnit->precision;
}

// Why a field of the sheet refuses `text`: the shared range reader's reason (nothing below zero),
// or a point in the count of a product sold in whole units. A blank, or a fraction being begun
// ("12."), is not refused.
std::optional<LineEditorMessage> refusalOf(const QString& text, bool wholeUnits = false) {
    const FieldNumber read = ParseExtensions::readFieldNumber(text, 0);
    if (read.refused()) return LineEditorMessage{read.refusalKey(), {}, {}};
    // The value test alone would let "5.0" through, since it equals its whole part, so the text is
    // searched for a point or comma as well.
    if (wholeUnits && read.isNumber() && (read.value != std::trunc(read.value) || text.contains(u'.') || text.contains(u',')))
        return LineEditorMessage{QStringLiteral("NUMBER_WHOLE_UNITS_ONLY"), {}, {}};
    return std::nullopt;
}

// A figure the editor writes into a field: as every number field shows it.
QString written(double value) { return ParseExtensions::fieldNumberText(value); }
QString writtenMeasure(double value, const std::optional<QString>& precision) {
    return ParseExtensions::withFieldDecimalSeparator(FormatNumber::formatMeasure(value, precision));
}
QString writtenToSix(double value) { return ParseExtensions::withFieldDecimalSeparator(FormatNumber::formatNumber6(value)); }

// The keypad's key as it types into a field: its decimal key the language's separator.
QString typedKey(const QString& key) { return key == u"." ? QString(ParseExtensions::fieldDecimalSeparator()) : key; }

// Drops the flag and the message together, so that an accepted change does not leave an old
// refusal on the sheet.
GroceryLineEditorState cleared(GroceryLineEditorState s) {
    s.showError = false;
    s.errorMessage.reset();
    return s;
}

}  // namespace

bool GroceryLineEditorState::isReturnItem() const { return product && valueOf(product->returnedMeasurementValue) > 0; }

// Sets count as services here: exceedsAvailable() holds neither to the stock in a sale. Before
// initialize() has stored a line the answer is false.
bool GroceryLineEditorState::isService() const {
    if (!product || !product->product) return false;
    const auto& type = product->product->productTypeId;
    return type == QLatin1String(kServiceProductTypeId) || type == QLatin1String(kSetProductTypeId);
}

// A missing precision allows fractions; the one text that makes the count whole units is "1".
bool GroceryLineEditorState::isDecimalCount() const {
    const auto precision = precisionOf(*this);
    return !precision || *precision != u"1";
}

// The first price that applies wins: the refund price of a return, then a free price above zero,
// then the list price with its discount. A price of 20000 with 10 percent off gives 20000 * 90 /
// 100 = 18000. Zero means no price is known, and callers must test for it before dividing.
double GroceryLineEditorState::sumUnitPrice() const {
    if (!product) return 0;
    if (isReturnItem()) return returnedUnitPrice(*product);
    const double free = toNum(freePriceText);
    if (free > 0) return free;
    const double price = valueOf(product->price);
    const double d = toNum(discountText);
    if (d <= 0 || discountText.trimmed().isEmpty()) return price;
    if (discountType == DiscountType::percent) return price * (100 - d) / 100;
    if (discountType == DiscountType::amount) return d;
    return price;
}

// True after toggleCountInputMode() has filled the sum from the count and before the cashier edits
// it, because the switch leaves frozenSumText empty while freezeSum() fills it. In that span the
// count remains the exact figure, as the seeded sum of a return was rounded.
bool GroceryLineEditorState::isUneditedReturnSumSeed() const {
    return isReturnItem() && inputMode == GroceryCountInputMode::sum && !sumText.isEmpty() && frozenSumText.isEmpty();
}

// freezeMeasure() empties the frozen sum, so a pair exists only after a sum was entered or loaded
// with a quantity to match it.
bool GroceryLineEditorState::hasFrozenPair() const { return !frozenCountText.isEmpty() && !frozenSumText.isEmpty(); }

// The test uses the price before discount, so a 100 percent discount does not hide the switch,
// although toggleCountInputMode() then declines to enter sum mode.
bool GroceryLineEditorState::showSumToggle() const {
    const double unitPrice = toNum(freePriceText) > 0 ? toNum(freePriceText) : (product ? valueOf(product->price) : 0);
    return isDecimalCount() && unitPrice > 0 && sum_input_unit::isAllowed(measurementType);
}

// In sum mode the quotient is left unrounded, so that quantity times price gives the sum back:
// 5000 at 20000 is 0.25. An untouched return seed skips the division and uses the count, which its
// rounded sum might miss slightly. Without a unit price the quantity is 0.
double GroceryLineEditorState::appliedQuantity() const {
    if (inputMode == GroceryCountInputMode::sum && !isUneditedReturnSumSeed()) {
        const double unitPrice = sumUnitPrice();
        return unitPrice > 0 ? toNum(sumText) / unitPrice : 0;
    }
    return FormatNumber::roundUp(toNum(countText), 6);
}

// The counterpart of sumSeedText() for the switch back to a count. An untouched return seed gives
// back the original count text, and a missing price or an empty sum gives "0".
QString GroceryLineEditorState::countTextFromSum() const {
    if (isUneditedReturnSumSeed()) return countText;
    const double unitPrice = sumUnitPrice();
    const double q = unitPrice > 0 ? toNumber(sumText) / unitPrice : 0;
    return q <= 0 ? QStringLiteral("0") : writtenMeasure(q, precisionOf(*this));
}

// Empty rather than "0" when there is nothing to show. For a return the sum is rounded to the
// till's precision, at most 3 decimals, which is why isUneditedReturnSumSeed() has to protect the
// count behind it.
QString GroceryLineEditorState::sumSeedText(int retailPrecision) const {
    double sum = toNumber(countText) * sumUnitPrice();
    if (sum <= 0) return {};
    if (isReturnItem()) sum = FormatNumber::roundUp(sum, std::min(retailPrecision, 3));
    return written(sum);
}

std::optional<LineEditorMessage> GroceryLineEditorState::refusal() const {
    const bool sum = inputMode == GroceryCountInputMode::sum;
    // The whole-unit rule is left out in sum mode, where the text is money and may have a
    // fraction.
    if (auto count = refusalOf(sum ? sumText : countText, !sum && !isDecimalCount())) return count;
    if (auto discount = refusalOf(discountText)) return discount;
    return refusalOf(freePriceText);
}

// The lambda builds the whole first state before Cubit takes it, moving the parameters in.
// `measurementType` starts as the text for lines without a unit and stays so unless initialize()
// finds a unit name.
GroceryLineEditor::GroceryLineEditor(QString countText, QString discountText, DiscountType discountType,
                                     QString freePriceText, KeyValueStore& settings, double availableCount,
                                     QString unitPieces)
    : Cubit([&] {
          GroceryLineEditorState s;
          s.countText = std::move(countText);
          s.discountText = std::move(discountText);
          s.discountType = discountType;
          s.freePriceText = std::move(freePriceText);
          s.availableCount = availableCount;
          s.measurementType = std::move(unitPieces);
          return s;
      }()),
      _settings(settings) {}

// The order of the tests matters. A return is held to the limit whatever the settings say,
// services and sets are free of it, and other goods may pass it only when negative balances are
// allowed. With 3 available, 4 is refused for a return even if the setting is on; an unset setting
// counts as off.
bool GroceryLineEditor::exceedsAvailable(double value, bool isReturnItem) const {
    if (value <= state().availableCount) return false;
    if (isReturnItem) return true;
    if (state().isService()) return false;
    return !_settings.getBool(QStringLiteral("allowNegativeBalance")).value_or(false);
}

QString GroceryLineEditor::currency() const {
    return _settings.get(QStringLiteral("retailCurrency")).value_or(QStringLiteral("UZS"));
}

LineEditorMessage GroceryLineEditor::quantityMessage() const {
    return {QStringLiteral("GROCERY_QUANTITY_EXCEEDS_STOCK"), FormatNumber::formatNumber(state().availableCount), {}};
}

// Rounding down keeps the cut sum from standing for more than the stock: 1.5 available at 20000
// gives 30000. sumMessage() shows this same text, so field and message agree.
QString GroceryLineEditor::cappedSumText() const {
    return writtenToSix(FormatNumber::roundDown(state().availableCount * state().sumUnitPrice()));
}

LineEditorMessage GroceryLineEditor::sumMessage() const {
    return {QStringLiteral("GROCERY_SUM_EXCEEDS_STOCK"), cappedSumText(), currency()};
}

// Emptying both sums makes the next switch to sum mode calculate from this count instead of
// restoring a sum that belonged to an earlier one.
GroceryLineEditorState GroceryLineEditor::freezeMeasure(GroceryLineEditorState s, const QString& text) const {
    s.countText = text;
    s.sumText.clear();
    s.frozenCountText = text;
    s.frozenSumText.clear();
    return cleared(std::move(s));
}

// Stores the sum with the count it comes to, so that switching back finds both. An empty sum or a
// zero price leaves the frozen count empty, and the switch then falls back to countTextFromSum().
// `countText` itself is not touched here.
GroceryLineEditorState GroceryLineEditor::freezeSum(GroceryLineEditorState s, const QString& text) const {
    const double unitPrice = s.sumUnitPrice();
    const double q = unitPrice > 0 ? toNumber(text) / unitPrice : 0;
    s.sumText = text;
    s.frozenSumText = text;
    s.frozenCountText = !text.isEmpty() && q > 0 ? writtenMeasure(q, precisionOf(s)) : QString();
    return cleared(std::move(s));
}

// Callers set the field's text first, either as typed or cut to the limit; this adds just the
// reason.
GroceryLineEditorState GroceryLineEditor::refused(GroceryLineEditorState s, LineEditorMessage message) const {
    s.showError = true;
    s.errorMessage = std::move(message);
    return s;
}

void GroceryLineEditor::initialize(const SaleOrderItemEntity& line) {
    auto s = state();
    const auto& unit = line.product ? line.product->measurementUnit : std::nullopt;
    if (unit && unit->shortName && !unit->shortName->isEmpty()) s.measurementType = *unit->shortName;
    // A returned quantity above zero is the one the sheet edits, in place of the quantity sold.
    const double v = valueOf(line.returnedMeasurementValue) > 0 ? valueOf(line.returnedMeasurementValue)
                                                                : valueOf(line.measurementValue);
    // The line has to be in the state before sumUnitPrice() is called below, because the price is
    // read from it.
    s.product = line;
    s.countText = writtenMeasure(v, unit ? unit->precision : std::nullopt);
    s.activeTab = InputFieldTab::count;
    s.inputMode = line.isSumInput.value_or(false) ? GroceryCountInputMode::sum : GroceryCountInputMode::measure;
    s.sumText.clear();
    s = cleared(std::move(s));
    // A sum stored with the line is taken as it is, since recalculating it from a quantity could
    // differ by a rounding. The product of quantity and price serves lines without one.
    const double sum = valueOf(line.enteredSum) > 0 ? valueOf(line.enteredSum) : valueOf(line.measurementValue) * s.sumUnitPrice();
    s.sumText = s.inputMode == GroceryCountInputMode::sum && sum > 0 ? writtenToSix(sum) : QString();
    // Freezing the loaded pair lets the cashier switch modes and back without changing the line: a
    // sum of 5000 stays tied to its count of 0.25. In measure mode both stay empty.
    s.frozenSumText = s.sumText;
    s.frozenCountText = s.sumText.isEmpty() ? QString() : s.countText;
    emit(std::move(s));
}

void GroceryLineEditor::changeTab(int tabIndex) {
    // The cast below relies on 0, 1 and 2 being the positions of count, discount and freePrice in
    // InputFieldTab.
    if (tabIndex < 0 || tabIndex > 2) return;
    auto s = cleared(state());
    s.activeTab = static_cast<InputFieldTab>(tabIndex);
    emit(std::move(s));
}

void GroceryLineEditor::keyPressed(const QString& pressed, bool isDecimalCount, bool isReturnItem) {
    const auto& s = state();
    const QString key = typedKey(pressed);
    // Tested on the key as pressed, since typedKey() may already have turned "." into a comma.
    const bool separator = pressed == u".";
    const bool erase = key == u"delete";
    if (s.activeTab == InputFieldTab::discount) return discountKey(key);
    if (s.activeTab == InputFieldTab::freePrice) return freePriceKey(key);
    // A second separator key in the count or its sum is a slip, and ignored, as a fourth decimal is.
    const QString& current = s.inputMode == GroceryCountInputMode::sum ? s.sumText : s.countText;
    if (separator && (current.contains(u'.') || current.contains(u','))) return;
    if (s.inputMode == GroceryCountInputMode::sum) {
        // Erasing the last character leaves an empty sum, while the count below falls back to "0".
        if (erase) return emit(freezeSum(s, s.sumText.size() <= 1 ? QString() : s.sumText.chopped(1)));
        // A separator pressed in an empty sum starts "0." instead of a bare point.
        const QString text = separator && s.sumText.isEmpty() ? QStringLiteral("0") + key : removeDot(s.sumText + key);
        if (auto why = refusalOf(text)) return emit(refused(freezeSum(s, text), *why));
        const double unitPrice = s.sumUnitPrice();
        const double q = unitPrice > 0 ? toNumber(text) / unitPrice : 0;
        // With 2 available at 20000, typing 50000 means 2.5 units, so the field is cut to 40000
        // and the message names that sum.
        if (exceedsAvailable(q, isReturnItem)) return emit(refused(freezeSum(s, cappedSumText()), sumMessage()));
        return emit(freezeSum(s, text));
    }
    if (!isDecimalCount && separator) return;
    // A line with marking codes has one code per unit, so its count must not change without them;
    // erasing is ignored too.
    if (s.product && s.product->markingCodes && !s.product->markingCodes->empty()) return;
    if (erase) return emit(freezeMeasure(s, s.countText.size() <= 1 ? QStringLiteral("0") : s.countText.chopped(1)));
    // The first digit replaces a lone "0", so "0" and "5" give "5", whereas a separator is
    // appended to it and gives "0.".
    const QString text = s.countText == u"0" && !separator ? key : removeDot(s.countText + key);
    if (auto why = refusalOf(text)) return emit(refused(freezeMeasure(s, text), *why));
    if (exceedsAvailable(toNum(text), isReturnItem))
        return emit(refused(freezeMeasure(s, written(s.availableCount)), quantityMessage()));
    emit(freezeMeasure(s, text));
}

// Applies the limit of the current discount type: 100 for a percentage, otherwise the product's
// price. Unreadable text stays in the field with its reason, while a figure that is too large is
// replaced by the limit. With a price of 15000, an amount of 16000 becomes 15000.
GroceryLineEditorState GroceryLineEditor::withDiscountText(GroceryLineEditorState s, const QString& text, bool typed) const {
    if (auto why = refusalOf(text)) {
        s.discountText = text;
        return refused(std::move(s), *why);
    }
    const double v = toNumber(text);
    const double price = s.product ? valueOf(s.product->price) : 0;
    if (s.discountType == DiscountType::percent) {
        if (v > 100) {
            s.discountText = QStringLiteral("100");
            return refused(std::move(s), {QStringLiteral("GROCERY_DISCOUNT_MAX_PERCENT"), {}, {}});
        }
        // Typed text is rewritten in the usual number form. Keypad text is kept, because a number
        // cannot hold the separator just pressed and the next digit would land in the wrong place.
        s.discountText = typed ? written(v) : text;
        return cleared(std::move(s));
    }
    if (v > price) {
        s.discountText = written(price);
        return refused(std::move(s), {QStringLiteral("GROCERY_DISCOUNT_EXCEEDS_AMOUNT"), FormatNumber::formatNumber(price), currency()});
    }
    s.discountText = text;
    return cleared(std::move(s));
}

void GroceryLineEditor::discountKey(const QString& key) {
    auto s = state();
    if (key == u"delete") {
        // Grouping is redone after erasing because the thousands shift when the text gets shorter.
        s.discountText = s.discountText.size() <= 1 ? QString() : groupThousands(s.discountText.chopped(1));
        return emit(cleared(std::move(s)));
    }
    s.freePriceText.clear();  // a discount and a free price exclude each other
    // keyPressed() has converted the key already; converting again changes nothing, as typedKey()
    // touches only ".".
    const QString text = groupThousands(s.discountText + typedKey(key));
    emit(withDiscountText(std::move(s), text, false));
}

void GroceryLineEditor::freePriceKey(const QString& key) {
    auto s = state();
    if (key == u"delete") {
        s.freePriceText = s.freePriceText.size() <= 1 ? QString() : groupThousands(s.freePriceText.chopped(1));
    } else {
        // A free price replaces the discount, so the discount text goes before the new price is
        // checked. Erasing leaves it alone.
        s.discountText.clear();
        s.freePriceText = groupThousands(s.freePriceText + typedKey(key));
        if (auto why = refusalOf(s.freePriceText)) return emit(refused(std::move(s), *why));
    }
    emit(cleared(std::move(s)));
}

// Takes the field's whole new text, unlike keyPressed(), which adds to the old one, and applies it
// to the active tab under similar limits.
void GroceryLineEditor::changeValue(const QString& typed, bool isReturnItem) {
    const QString text = removeDot(typed);
    const double v = toNumber(text);
    auto s = state();
    switch (s.activeTab) {
    case InputFieldTab::count:
        // What the sheet refuses stays as typed, and says why: it is never applied.
        if (auto why = refusalOf(text, s.inputMode == GroceryCountInputMode::measure && !s.isDecimalCount()))
            return emit(refused(s.inputMode == GroceryCountInputMode::sum ? freezeSum(s, text) : freezeMeasure(s, text), *why));
        if (s.inputMode == GroceryCountInputMode::sum) {
            const double unitPrice = s.sumUnitPrice();
            const double q = unitPrice > 0 ? v / unitPrice : 0;
            if (exceedsAvailable(q, isReturnItem)) return emit(refused(freezeSum(s, cappedSumText()), sumMessage()));
            return emit(freezeSum(s, text));
        }
        if (exceedsAvailable(v, isReturnItem))
            return emit(refused(freezeMeasure(s, written(s.availableCount)), quantityMessage()));
        return emit(freezeMeasure(s, text));
    case InputFieldTab::discount:
        s.freePriceText.clear();
        return emit(withDiscountText(std::move(s), text, true));
    case InputFieldTab::freePrice:
        s.discountText.clear();
        s.freePriceText = text;
        if (auto why = refusalOf(text)) return emit(refused(std::move(s), *why));
        return emit(cleared(std::move(s)));
    }
}

void GroceryLineEditor::applyScaleWeight(const QString& weight, bool isReturnItem) {
    const QString text = removeDot(weight);
    auto s = state();
    // A weight is a quantity, so sum mode is left and its text dropped; otherwise
    // appliedQuantity() would still divide the old sum and ignore the weight.
    s.inputMode = GroceryCountInputMode::measure;
    s.sumText.clear();
    if (exceedsAvailable(toNumber(text), isReturnItem)) {
        s.countText = written(s.availableCount);
        return emit(refused(std::move(s), quantityMessage()));
    }
    s.countText = text;
    s.showError = false;
    emit(std::move(s));
}

// Adds one whole unit to the shown count, so 2.5 becomes 3.5; with 3 available the field is cut to
// 3 and the message shown.
void GroceryLineEditor::increment(bool isReturnItem) {
    auto s = state();
    const double v = toNumber(s.countText) + 1;
    if (exceedsAvailable(v, isReturnItem)) {
        s.countText = written(s.availableCount);
        return emit(refused(std::move(s), quantityMessage()));
    }
    s.countText = written(v);
    emit(cleared(std::move(s)));
}

void GroceryLineEditor::decrement() {
    auto s = state();
    const double v = toNumber(s.countText);
    // A count of 1 or less stays, so this button cannot bring the line to zero; 1.5 still goes to
    // 0.5.
    if (v <= 1) return;
    s.countText = written(v - 1);
    emit(cleared(std::move(s)));
}

void GroceryLineEditor::changeDiscountType(DiscountType type) {
    auto s = state();
    s.discountType = type;
    // The old figure would mean something else under the new type, as 10 percent is not an amount
    // of 10, so it is not carried over.
    s.discountText.clear();
    s.showError = false;
    emit(std::move(s));
    const QString unit = type == DiscountType::percent  ? QStringLiteral("PERCENTAGE")
                         : type == DiscountType::amount ? QStringLiteral("CURRENCY")
                                                        : QString();
    // The new state is emitted without waiting for the store, so the sheet does not hang on the
    // write.
    startDetached(_settings.put(QStringLiteral("discountUnit"), unit), QStringLiteral("GroceryLineEditor: saving the discount unit"));
}

void GroceryLineEditor::toggleCountInputMode(GroceryCountInputMode mode) {
    auto s = state();
    if (mode == s.inputMode) return;
    if (mode == GroceryCountInputMode::sum) {
        // Without a unit price a sum cannot be turned into a quantity, so the sheet stays in
        // measure mode.
        if (s.sumUnitPrice() <= 0) return;
        const int precision = static_cast<int>(_settings.getInt(QStringLiteral("retailPrecision")).value_or(0));
        // A sum entered earlier comes back as it was typed. A seed calculated here is deliberately
        // not frozen, which is how isUneditedReturnSumSeed() recognises it.
        s.sumText = !s.frozenSumText.isEmpty() ? s.frozenSumText : s.sumSeedText(precision);
        s.inputMode = GroceryCountInputMode::sum;
        return emit(cleared(std::move(s)));
    }
    // This must run before the mode and the sum are reset, because countTextFromSum() reads both.
    s.countText = !s.frozenCountText.isEmpty() ? s.frozenCountText : s.countTextFromSum();
    s.inputMode = GroceryCountInputMode::measure;
    s.sumText.clear();
    emit(cleared(std::move(s)));
}

}  // namespace marvo
