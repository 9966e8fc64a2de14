/*
 * Builds the sheet for one cheque line: its header, the quantity, discount and free-price pages,
 * the keypad and the buttons. The constructor turns the line into starting texts for a
 * GroceryLineEditor, which from then on holds the working values. Typed text, keypad keys and
 * switch choices go to that editor, its state stream calls render(), and render() writes the
 * fields again. The widgets must therefore exist before the first render(), which is why that call
 * ends the constructor. Results leave through close(), apart from a deletion, which calls
 * _p.deleteLine first.
 */
#include "features/quick_sale/presentation/cart_line_sheet.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "core/async/detached.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/quick_sale/domain/number_field_text.h"
#include "features/quick_sale/domain/sum_input_unit.h"
#include "features/quick_sale/presentation/quick_sale_number_input.h"
#include "packages/custom_keyboard/custom_keyboard.h"
#include "packages/custom_keyboard/keyboard_key.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "shared/presentation/widgets/image_preview.h"

namespace marvo {

namespace {

// A product whose type id is one of these two gets no stock figure in the header.
const QString kServiceKind = QStringLiteral("5a0e556a-15f8-47ac-ae07-46972f3c6ab4");
const QString kKitKind = QStringLiteral("864c77c7-5407-45dc-8289-3162b71dc653");

// Gives a localization key, not the text to show. The return after the switch covers a value
// outside the enum, as the switch has no default.
const char* tabLabel(InputFieldTab tab) {
    switch (tab) {
    case InputFieldTab::count: return "QUANTITY";
    case InputFieldTab::discount: return "MANUAL_DISCOUNT";
    case InputFieldTab::freePrice: return "FREE_PRICE";
    }
    return "QUANTITY";
}

// Falls back to the word for pieces both when the unit is missing and when its short name is
// empty, so a quantity is not left without a unit.
QString sheetUnit(const SaleOrderItemEntity& line) {
    // The conditional yields a temporary optional; binding it to a const reference keeps it alive
    // to the end of the function.
    const auto& unit = line.product ? line.product->measurementUnit : std::nullopt;
    const QString name = unit ? unit->shortName.value_or(QString()) : QString();
    return name.isEmpty() ? l10n("GROCERY_UNIT_PCS") : name;
}

// A number field of the sheet that groups thousands as it is typed.
QLineEdit* numberField(const QString& hint, bool allowNegative, std::function<void(const QString&)> edited) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setAlignment(Qt::AlignCenter);
    // Both handlers share this text, the field's content before the edit, which thousandsEdit()
    // needs beside the new text and the caret.
    auto before = std::make_shared<QString>();
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, before, allowNegative, edited](const QString& text) {
        const NumberEdit e = thousandsEdit(*before, text, edit->cursorPosition(), true, allowNegative);
        edit->setText(e.text);
        // setText() moves the caret to the end, so it is put back after the text; otherwise typing
        // in the middle of a number would jump.
        edit->setCursorPosition(e.caret);
        *before = e.text;
        edited(e.text);
    });
    // setText() emits textChanged but not textEdited. A text the sheet writes itself thus becomes
    // the base of the next edit without being reported as typed.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [before](const QString& text) { *before = text; });
    return edit;
}

// Both separators count, whatever the language, so a point typed where a comma is shown is handled
// the same way.
bool isLoneSeparator(const QString& text) { return text == QStringLiteral(".") || text == QStringLiteral(","); }
bool endsWithSeparator(const QString& text) { return text.endsWith(u'.') || text.endsWith(u','); }
// A fraction begun with its separator alone: "0," (or "0." in English).
QString beganFraction() { return QStringLiteral("0") + ParseExtensions::fieldDecimalSeparator(); }

}  // namespace

CartLineSheet::CartLineSheet(Params params, QWidget* parent) : QWidget(parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("cartLineSheet"));
    setSurface(this, Surface::card);
    _tabKinds.push_back(InputFieldTab::count);
    // A return can change its quantity alone, so it gets neither the discount nor the free-price
    // tab.
    if (!isReturn()) {
        if (_p.manualDiscount) _tabKinds.push_back(InputFieldTab::discount);
        if (_p.line.product && _p.line.product->freePrice.value_or(false)) _tabKinds.push_back(InputFieldTab::freePrice);
    }
    const auto& line = _p.line;
    const QString precision = line.product && line.product->measurementUnit ? line.product->measurementUnit->precision.value_or(QString()) : QString();
    // On a return the sheet edits the returned quantity, not the quantity sold.
    const double quantity = isReturn() ? valueOf(line.returnedMeasurementValue) : valueOf(line.measurementValue);
    // A free price above zero displaces the discount: the discount field then starts empty, in
    // line with apply(), which drops the discount when a free price is set.
    const bool hasFreePrice = line.freePrice.value_or(false) && valueOf(line.freePriceValue) > 0;
    const QString discountText = !hasFreePrice && !line.discountUnit.value_or(QString()).isEmpty()
                                     ? ParseExtensions::fieldNumberText(valueOf(line.discountPercent))
                                     : QString();
    const QString freeText = hasFreePrice ? ParseExtensions::fieldNumberText(valueOf(line.freePriceValue)) : QString();
    // The discount type comes from the line, else from the stored setting, else it is a
    // percentage.
    QString unitName = line.discountUnit.value_or(QString());
    if (unitName.isEmpty() && _p.settings) unitName = _p.settings->get(QStringLiteral("discountUnit")).value_or(QStringLiteral("PERCENTAGE"));
    DiscountType type = discountTypeOf(unitName);
    // The type switch has two positions, percent and amount, so "none" has to become one of them.
    if (type == DiscountType::none) type = DiscountType::percent;
    const QString countText = ParseExtensions::withFieldDecimalSeparator(FormatNumber::formatMeasure(quantity, precision));
    _editor = std::make_unique<GroceryLineEditor>(countText, discountText, type, freeText,
                                                  *_p.settings, _p.availableCount, l10n("GROCERY_UNIT_PCS"));
    _editor->initialize(line);

    // Going back closes with the empty answer, so whatever was edited goes away with the editor.
    auto* back = button(l10n("GO_BACK"), ButtonKind::secondary, [this] { close(std::monostate{}); });
    _apply = button(l10n("APPLY"), ButtonKind::primary, [this] { apply(); });
    _apply->setObjectName(QStringLiteral("grocery_apply_button"));
    // With the quantity tab alone no switch is made and _tabs stays null, which moveSwitch()
    // checks for.
    if (_tabKinds.size() >= 2) {
        MultiOptionSwitch::Params tabs;
        for (auto kind : _tabKinds) tabs.labels << l10n(tabLabel(kind));
        // The index is a position in _tabKinds, not the enum's value: with a free price but no
        // manual discount, index 1 means the free price.
        tabs.onChanged = [this](int index) { chooseTab(_tabKinds[static_cast<std::size_t>(index)]); };
        _tabParams = tabs;
        _tabs = new MultiOptionSwitch(tabs);
    }
    // render() picks pages by these names, so a name changed here must change there too.
    _pages = layout::stack({{QStringLiteral("count"), buildCountPage()},
                            {QStringLiteral("discount"), buildDiscountPage()},
                            {QStringLiteral("freePrice"), buildFreePricePage()}});
    // Keys go straight to the editor and not through the fields' edit handlers; the fields follow
    // when the new state is rendered.
    _keypad = new custom_keyboard::CompactNumericKeypad(
        [this](const QString& key) { _editor->keyPressed(key, isDecimal(), isReturn()); });
    // Its decimal key types the language's separator, and shows it.
    if (auto* decimalKey = _keypad->key(QStringLiteral("."))) decimalKey->setText(QString(ParseExtensions::fieldDecimalSeparator()));
    // Why a field's text is refused is said in the sheet, under the fields the cashier corrects.
    _refusal = styledText(QString(), TextStyle::body, Tone::danger);
    _refusal->setObjectName(QStringLiteral("grocery_refusal_line"));
    _refusal->setWordWrap(true);
    _refusal->hide();
    auto* main = layout::Column{buildHeader(), _tabs, layout::Cell{_pages, 1}, _refusal,
                                layout::Row{layout::Cell{back, 1}, layout::Cell{_apply, 1}}.spacing(Space::m)}
                     .spacing(Space::l)
                     .widget();
    main->setFixedWidth(640);
    layout::Row{main, _keypad}.spacing(Space::xl).margins(Space::xxl).attachTo(this);
    _states = _editor->stream().listen([this](const GroceryLineEditorState& s) { render(s); });
    if (_p.scale) _weights = _p.scale->stream().listen([this](const WeightScaleState& s) { onWeight(s); });
    render(_editor->state());
}

// Both callbacks capture this. The scale reader is not owned by the sheet and can outlive it, so
// listening has to stop here.
CartLineSheet::~CartLineSheet() {
    _states.cancel();
    _weights.cancel();
}

// Decided by the line as it was opened: _p.line is not changed while editing, so typing a zero
// does not turn a return into a sale.
bool CartLineSheet::isReturn() const { return valueOf(_p.line.returnedMeasurementValue) > 0; }
// Precision "1" marks a unit counted in whole pieces. A line with no unit or no precision accepts
// fractions.
bool CartLineSheet::isDecimal() const {
    const auto& unit = _p.line.product ? _p.line.product->measurementUnit : std::nullopt;
    return !unit || unit->precision.value_or(QString()) != QStringLiteral("1");
}
bool CartLineSheet::marked() const { return _p.line.markingCodes && !_p.line.markingCodes->empty(); }

// Identifies the reading asked for. onWeight() compares it with the target of an incoming state
// and ignores weights read for another line.
WeightScaleReadTarget CartLineSheet::scaleTarget() const {
    return {_p.line.id.value_or(QString()), _p.chequeId, _p.saleType, WeightScaleReadMode::draft};
}

QWidget* CartLineSheet::buildHeader() {
    // A line without a product is shown with empty details rather than refused.
    const auto product = _p.line.product.value_or(SaleProductEntity{});
    auto* name = styledText(product.name.value_or(QString()), TextStyle::sectionTitle, Tone::strong);
    name->setWordWrap(true);
    QStringList details;
    for (const auto& part : {product.sku.value_or(QString()), product.barcode.value_or(QString())})
        if (!part.isEmpty()) details << part;
    const QString kind = product.productTypeId.value_or(QString());
    if (kind != kServiceKind && kind != kKitKind)
        // Named as the stock, so that "0 kg" beside the SKU does not read as the line's weight.
        details << l10n("STOCK") + QStringLiteral(": ") +
                       (FormatNumber::formatNumber(valueOf(_p.line.availableMeasurementValue)) + u' ' + sheetUnit(_p.line)).trimmed();
    auto* detail = styledText(details.join(QStringLiteral(" / ")), TextStyle::bodySmall, Tone::hint);
    detail->setObjectName(QStringLiteral("grocery_line_details"));
    detail->setWordWrap(true);
    // A return answers with a default response and leaves deleteLine alone; a sale line is deleted
    // at once and the sheet closes with nothing for the caller to apply.
    auto* remove = button(l10n("DELETE"), ButtonKind::danger, [this] {
        if (isReturn()) return close(ProductSheetResponse{});
        if (_p.deleteLine) _p.deleteLine();
        close(std::monostate{});
    });
    remove->setObjectName(QStringLiteral("grocery_line_delete"));
    // The product's picture; a tap shows it large.
    CustomCachedNetworkImage::Params picture;
    picture.path = product.image.value_or(QString());
    picture.width = 56;
    picture.height = 56;
    // The path is copied into the handler because the local picture settings are gone by the time
    // of a tap.
    picture.onTap = [this, address = picture.path] {
        startDetached(showProductImagePreview(this, QStringList{address}), QStringLiteral("CartLineSheet: picture"));
    };
    _picture = new CustomCachedNetworkImage(picture);
    _picture->setObjectName(QStringLiteral("grocery_line_picture"));
    return layout::Row{layout::Cell{_picture, 0, Qt::AlignTop}, layout::Column{name, detail}.spacing(Space::xxs).grow(1),
                       layout::Cell{remove, 0, Qt::AlignTop}}
        .spacing(Space::m)
        .widget();
}

QWidget* CartLineSheet::buildCountPage() {
    _count = new QuickSaleUnitField(isDecimal());
    _count->setObjectName(QStringLiteral("grocery_count_input"));
    setTextStyle(_count, TextStyle::sectionTitle, Tone::strong);
    _count->setMinimumHeight(96);
    _count->numberEdited = [this](const QString& text) {
        // A fraction being begun waits for its digits; a point in a whole-unit count is the
        // editor's to refuse, not to drop.
        if (isDecimal() && isLoneSeparator(text)) return _count->setNumber(beganFraction());
        // Text such as "12," is not handed on yet: changeValue() would redraw the field in the
        // middle of typing. The next digit makes it "12,5", and that goes to the editor.
        if (isDecimal() && endsWithSeparator(text)) return;
        changeValue(text, isReturn());
    };
    // Minus goes through the sheet's own decrement(), since at a quantity of 1 or less it removes
    // the line; plus has no such case and calls the editor directly.
    _minus = button(QStringLiteral("−"), ButtonKind::secondary, [this] { decrement(); });
    _plus = button(QStringLiteral("+"), ButtonKind::secondary, [this] { _editor->increment(isReturn()); });
    for (auto* b : {_minus, _plus}) {
        auto p = b->params();
        p.width = 96;
        p.height = 96;
        p.fontSize = 28;
        b->setParams(p);
    }
    _minus->setObjectName(QStringLiteral("grocery_minus"));
    _plus->setObjectName(QStringLiteral("grocery_plus"));
    // The step buttons suit whole units whose quantity may be changed by hand. keyPressEvent()
    // reads the plus button's visibility to decide whether the arrow keys step too.
    const bool steps = !isDecimal() && !marked();
    _minus->setVisible(steps);
    _plus->setVisible(steps);
    MultiOptionSwitch::Params sum;
    // The order matters: index 0 is the quantity and index 1 the sum, both in the handler below
    // and in render().
    sum.labels = {sheetUnit(_p.line), _p.currency};
    sum.height = 96;
    sum.onChanged = [this](int index) {
        _editor->toggleCountInputMode(index == 1 ? GroceryCountInputMode::sum : GroceryCountInputMode::measure);
    };
    // A copy is kept because moveSwitch() sets all the switch's settings again, labels and handler
    // included, to move its choice.
    _sumParams = sum;
    _sumSwitch = new MultiOptionSwitch(sum);
    _sumSwitch->setObjectName(QStringLiteral("grocery_sum_toggle"));
    _scaleButton = button(l10n("CHECKOUT_SCALES"), ButtonKind::secondary, [this] {
        // A press during a reading is ignored, so a second one is not started. The weight does not
        // come back here but through onWeight().
        if (_p.scale && _p.scale->state().status != WeightScaleReadStatus::loading)
            startDetached(_p.scale->readWeight(scaleTarget()), QStringLiteral("CartLineSheet: scale"));
    });
    _scaleButton->setObjectName(QStringLiteral("grocery_scale_button"));
    const QString unit = _p.line.product && _p.line.product->measurementUnit ? _p.line.product->measurementUnit->shortName.value_or(QString()) : QString();
    // The button needs a reader, the permission to use it and a unit that a weight can be
    // converted to.
    _scaleButton->setVisible(_p.scale && _p.readScaleWeight && sum_input_unit::isScalableUnit(unit));
    // A marked line's quantity is the number of its codes: it changes only through them.
    CustomButton* editCodes = nullptr;
    if (marked()) {
        _count->setReadOnly(true);
        // The codes are edited elsewhere: the sheet closes with this wish, and a discount or price
        // typed meanwhile is not part of the answer.
        editCodes = button(l10n("GROCERY_EDIT_MARKINGS"), ButtonKind::secondary, [this] { close(EditMarkingsAnswer{}); });
        editCodes->setObjectName(QStringLiteral("grocery_edit_markings"));
    }
    _formula = styledText(QString(), TextStyle::body, Tone::normal);
    _formula->setObjectName(QStringLiteral("grocery_formula_line"));
    _formula->setWordWrap(true);
    return layout::Column{layout::Row{_minus, layout::Cell{_count, 1}, _plus, editCodes, _sumSwitch, _scaleButton}.spacing(Space::s), _formula,
                          layout::stretch}
        .spacing(Space::m)
        .widget();
}

QWidget* CartLineSheet::buildDiscountPage() {
    // The discount takes no minus sign. The value is passed on as a sale's, since a return has no
    // discount tab.
    _discount = numberField(l10n("GROCERY_MANUAL_DISCOUNT_HINT"), false, [this](const QString& t) {
        if (isLoneSeparator(t)) return _discount->setText(beganFraction());
        if (endsWithSeparator(t)) return;
        changeValue(t, false);
    });
    _discount->setObjectName(QStringLiteral("grocery_discount_input"));
    _discount->setMinimumHeight(72);
    setTextStyle(_discount, TextStyle::sectionTitle, Tone::strong);
    MultiOptionSwitch::Params type;
    type.labels = {QStringLiteral("%"), _p.currency};
    type.height = 72;
    type.onChanged = [this](int index) { _editor->changeDiscountType(index == 1 ? DiscountType::amount : DiscountType::percent); };
    _typeParams = type;
    _discountType = new MultiOptionSwitch(type);
    // Left empty here; renderChips() fills its layout again at every render, as the labels depend
    // on the discount type.
    _chipRow = new QWidget;
    QBoxLayout* chips = nullptr;
    layout::Row{}.spacing(Space::s).into(chips).attachTo(_chipRow);
    return layout::Column{layout::Row{layout::Cell{_discount, 1}, _discountType}.spacing(Space::s), _chipRow, layout::stretch}
        .spacing(Space::m)
        .widget();
}

QWidget* CartLineSheet::buildFreePricePage() {
    // The placeholder shows the line's present free price, so it can still be seen when the field
    // is emptied.
    const QString hint = FormatNumber::formatWithCurrency(valueOf(_p.line.freePriceValue), _p.currency);
    _freePrice = numberField(hint, true, [this](const QString& t) {
        if (isLoneSeparator(t)) return _freePrice->setText(beganFraction());
        if (endsWithSeparator(t)) return;
        changeValue(t, false);
    });
    _freePrice->setObjectName(QStringLiteral("grocery_free_price_input"));
    _freePrice->setMinimumHeight(72);
    setTextStyle(_freePrice, TextStyle::sectionTitle, Tone::strong);
    return layout::Column{layout::Row{layout::Cell{_freePrice, 1}, styledText(_p.currency, TextStyle::sectionTitle, Tone::normal)}
                              .spacing(Space::s),
                          layout::stretch}
        .spacing(Space::m)
        .widget();
}

void CartLineSheet::changeValue(const QString& typed, bool isReturnItem) {
    _editor->changeValue(typed, isReturnItem);
    // The field shows what the line holds, also when the editor keeps its text (a fourth decimal
    // typed is cut, and the field would show a number other than the one applied).
    render(_editor->state());
}

// Tells the editor alone; the page and the switch move when render() gets the new state. The
// editor takes the enum's value, not the position in the switch.
void CartLineSheet::chooseTab(InputFieldTab tab) {
    _editor->changeTab(static_cast<int>(tab));
}

}  // namespace marvo
