/*
 * Builds the form that corrects or deletes a product card, keeps it in step with the controller's
 * state and hands the outcome to whoever opened it. The first state that carries a product is
 * copied into the inputs once; from then on the inputs hold the user's text, and a save reads them
 * all into one event. Renders after that refresh errors, pickers, buttons and the sold and
 * unsent-sales texts, while one-off effects close the sheet, show a refusal or ask a question. An
 * outcome travels through an optional shared by the page and the flow that awaits the sheet, so it
 * has to be written before the sheet closes.
 */
#include "features/product_card/presentation/edit/edit_product_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <tuple>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/domain/repositories/product_card_repository.h"
#include "features/product_card/presentation/barcode_taken_dialog.h"
#include "features/product_card/presentation/card_number_field.h"
#include "features/product_card/presentation/card_refusal_text.h"
#include "features/product_card/presentation/create/create_product_sheet.h"
#include "features/product_card/presentation/create/product_characteristics_part.h"
#include "features/product_card/presentation/create/product_free_price_card.h"
#include "features/product_card/presentation/create/shop_stock_table.h"
#include "features/product_card/presentation/price_coupling.h"
#include "features/product_card/presentation/product_form_frame.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_card {

namespace {

// The label is a localization key, translated here, so callers pass the key and not the shown
// text.
CustomTextField* field(const char* label, bool required = false) {
    CustomTextField::Params p;
    p.label = l10n(label);
    p.isRequired = required;
    return new CustomTextField(p);
}

// A stored figure as the card's fields take it: the language's separator before its fraction.
QString amount(double value) {
    // Spaces are dropped and the point is swapped so that the text can be read back as typed
    // input: "1 234.5" becomes "1234,5" where the language's separator is a comma.
    return FormatNumber::formatNumber6(value).remove(QLatin1Char(' ')).replace(QLatin1Char('.'), ParseExtensions::fieldDecimalSeparator());
}

CardNumberField* numberField(const char* label, bool signedValue = false, std::optional<QString> suffix = std::nullopt) {
    return new CardNumberField({.label = l10n(label), .signedValue = signedValue, .suffix = std::move(suffix)});
}

}  // namespace

// Every widget is made before the controller is told to start, and the form stays empty behind the
// placeholder until a card arrives. The result pointer may be null; it is checked before an
// outcome is written.
EditProductPage::EditProductPage(std::shared_ptr<EditProductBloc> bloc, std::shared_ptr<std::optional<EditProductOutcome>> result,
                                 QWidget* parent)
    : Page(std::move(bloc), parent), _result(std::move(result)) {
    setObjectName(QStringLiteral("EditProductPage"));
    _name = field("PRODUCT_NAME", true);
    _sku = field("SKU", true);
    _barcode = field("BARCODE", true);
    // Each price says its currency, as on the create sheet.
    const PriceCurrencies currencies = controller().priceCurrencies();
    _supply = numberField("PRODUCT_SUPPLY_PRICE", false, currencies.supply);
    _retail = numberField("PRODUCT_RETAIL_PRICE", false, currencies.retail);
    _quantity = numberField("PRODUCT_QUANTITY");
    // The only signed field: a retail price below the supply price means a negative markup.
    _markup = numberField("PRODUCT_MARKUP", true, QStringLiteral("%"));
    // The wholesale price is typed in the retail currency, not in the supply one.
    _wholesale = numberField("PRODUCT_WHOLESALE_PRICE", false, currencies.retail);
    // Typing in a price does not reach the controller before a save, so no render would follow it;
    // the save button is therefore worked out again on each change.
    for (auto* price : {_supply, _retail}) price->setOnChanged([this] { updateSave(); });
    // The drawn SKU does not come back from this call: it arrives later as generatedSku in the
    // state, and render puts it in the field.
    _generate = button(l10n("GENERATE"), ButtonKind::secondary, [this] { controller().add(EditProductSkuRequested{}); },
                       {.height = 56});
    _generate->setObjectName(QStringLiteral("editProductGenerateSku"));
    _sold = styledText(QString(), TextStyle::bodySmall, Tone::normal);
    _orders = styledText(QString(), TextStyle::bodySmall, Tone::danger);
    _orders->setWordWrap(true);
    // The header's actions, as on the create sheet: deleting, then saving.
    _save = button(l10n("APPLY"), ButtonKind::primary, [this] { save(); }, {.width = 160, .height = 48});
    _save->setObjectName(QStringLiteral("editProductSave"));
    _delete = button(l10n("DELETE"), ButtonKind::danger, [this] { controller().add(EditProductDeleteRequested{}); },
                     {.width = 160, .height = 48});
    _delete->setObjectName(QStringLiteral("editProductDelete"));
    _deleteTip = CustomToolTip::attach(_delete, QString(), false);
    // The page's _freePrice is what a save sends, so the callback stores the new value first and
    // then shows it on the card.
    _freePriceCard = new ProductFreePriceCard(false, [this](bool on) {
        _freePrice = on;
        _freePriceCard->setValue(on);
    });

    // Stays empty until fill adds the rows, since the units come with the loaded state.
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("editProductUnit"));
    _unit->setMinimumHeight(48);
    // No brand, supplier or field is made from here: the card is only corrected.
    _characteristics = new ProductCharacteristicsPart(
        {.loadFieldValues = [this](const QString& id) { controller().add(EditProductCustomFieldValuesRequested{id}); }});
    auto* main = layout::Column{
        _name,
        layout::Column{styledText(l10n("PRODUCT_UNIT"), TextStyle::bodySmall, Tone::normal), _unit}.spacing(Space::s),
        // The barcode keeps a row of its own: thirteen digits stay whole beside nothing.
        layout::Row{layout::Cell{_sku, 1}, layout::Column{layout::stretch, _generate}}.spacing(Space::l),
        _barcode,
    }.spacing(Space::l).widget();
    auto* prices = layout::Column{layout::Row{layout::Cell{_supply, 1}, layout::Cell{_retail, 1}}.spacing(Space::l),
                                  layout::Row{layout::Cell{_markup, 1}, layout::Cell{_wholesale, 1}}.spacing(Space::l), _freePriceCard}
                       .spacing(Space::l)
                       .widget();
    auto* stocks = layout::Column{
        layout::Row{layout::Cell{_quantity, 1}, layout::Cell{layout::Column{layout::stretch, _sold}.widget(), 1}}.spacing(Space::l),
        _orders,
    }.spacing(Space::l).widget();
    // Until the card is there: a loader, or why it cannot be corrected.
    _loadFailure = styledText(QString(), TextStyle::body, Tone::normal);
    _loadFailure->setObjectName(QStringLiteral("editProductLoadFailure"));
    _loadFailure->setAlignment(Qt::AlignCenter);
    _loadFailure->setWordWrap(true);
    // The page names are matched by text in render; a name changed here has to change there too.
    _placeholder = layout::stack({{QStringLiteral("loading"), new MainLoader},
                                  {QStringLiteral("failed"), layout::Column{layout::stretch, _loadFailure, layout::stretch}.widget()}});
    _placeholder->setObjectName(QStringLiteral("editProductPlaceholder"));
    // Needs the three inputs to exist already. Its exchange rate is set later, in fill.
    _coupling = new PriceCoupling(_supply->field()->lineEdit(), _markup->field()->lineEdit(), _retail->field()->lineEdit(), this);
    // The order of the sections matters: render reports errors by position, 0 for main, 1 for
    // prices and 2 for stocks. A section put in between shifts those numbers.
    _frame = new ProductFormFrame({.title = l10n("PRODUCT_EDIT_TITLE"),
                                   .onBack = [this] { closeSheet(); },
                                   .actions = {_delete, _save},
                                   .sections = {{l10n("TAB_MAIN"), main},
                                                {l10n("TAB_PRICES"), prices},
                                                {l10n("TAB_STOCKS"), stocks},
                                                {l10n("TAB_CHARACTERISTICS"), _characteristics}},
                                   .pageMode = true,
                                   .placeholder = _placeholder});
    layout::Column{layout::Cell{_frame, 1}}.margins(Space::xxl).attachTo(this);
    // These two calls stay last because render and onEffect use the widgets made above.
    controller().add(EditProductStarted{});
    start();
}

// The bloc is held through a shared pointer and may have other owners, so the end of the page does
// not by itself end it; it is closed explicitly.
EditProductPage::~EditProductPage() { controller().close(); }

CustomTextField* EditProductPage::quantityField() const { return _quantity->field(); }
CustomTextField* EditProductPage::markupField() const { return _markup->field(); }
CustomTextField* EditProductPage::supplyField() const { return _supply->field(); }
CustomTextField* EditProductPage::retailField() const { return _retail->field(); }
CustomTextField* EditProductPage::wholesaleField() const { return _wholesale->field(); }

// Runs for each new state and must not overwrite what the user is typing: apart from the single
// fill, the only text input it writes directly is the SKU, and that only for a newly drawn one.
void EditProductPage::render(const EditProductState& state) {
    // Comes before the placeholder is set, so the same state that brings the card also uncovers
    // the form. The flag keeps later states from putting the stored values back over the user's
    // edits.
    if (state.product && !_filled) fill(state);
    const bool failed = state.status == EditProductStatus::missing || state.status == EditProductStatus::failed;
    _frame->setPlaceholderShown(!_filled);
    _placeholder->showPage(failed ? QStringLiteral("failed") : QStringLiteral("loading"));
    // A failure without a text of its own gets the general one. The label is written on every
    // render, even while the loader or the form is shown instead.
    _loadFailure->setText(state.loadFailure.isEmpty() ? l10n("PRODUCT_EDIT_LOAD_FAILED") : state.loadFailure);
    // The inputs the last save refused, and the first section that holds one.
    const EditProductInputErrors& errors = state.inputErrors;
    _name->setHasError(errors.name);
    _sku->setHasError(errors.sku);
    _barcode->setHasError(errors.barcode);
    _supply->setHasError(errors.supply);
    _retail->setHasError(errors.retail);
    _quantity->setHasError(errors.quantity);
    // The first match wins, so a wrong name together with a wrong quantity gives 0, the main
    // section. With no errors the mark is cleared.
    _frame->setErrorSection(errors.name || errors.sku || errors.barcode ? std::optional(0)
                            : errors.supply || errors.retail        ? std::optional(1)
                            : errors.quantity                       ? std::optional(2)
                                                                    : std::nullopt);
    // The drawn SKU stays in the state through later renders. Remembering the one already shown
    // lets the user edit the field after a draw without the next render undoing it; a draw equal
    // to the last one shown writes nothing.
    if (state.generatedSku && state.generatedSku != _shownSku) {
        _shownSku = state.generatedSku;
        _sku->setText(*state.generatedSku);
    }
    // Refreshes the lists the pickers offer, such as field values that were loaded on request. The
    // stored choices are passed only by fill, so here the second argument stays empty.
    if (state.product) {
        _characteristics->present({state.brands, state.suppliers, false, std::nullopt, state.customFields, state.customFieldValues,
                                   state.loadingCustomFieldIds, state.categoryTree},
                                  {});
    }
    _sold->setText(state.product ? Localization::text(QStringLiteral("PRODUCT_SOLD"), {{QStringLiteral("count"), amount(state.product->soldQuantity)}})
                                 : QString());
    // One text serves both the label in the stock section and the tip of the delete button; with
    // no unsent sales it is empty.
    const QString stillNeeded = state.unsentOrders > 0 ? Localization::text(QStringLiteral("PRODUCT_OFFLINE_STILL_NEEDED"),
                                                                            {{QStringLiteral("count"), QString::number(state.unsentOrders)}})
                                                       : QString();
    _orders->setText(stillNeeded);
    _orders->setVisible(state.unsentOrders > 0);
    // While unsent sales use the card it cannot be deleted: the button says why instead of failing.
    _deleteTip->setMessage(stillNeeded);
    // The running action shows its progress and the other one waits.
    const bool noCard = state.status == EditProductStatus::loading || failed;
    for (auto [b, action, other] : {std::tuple{_save, EditProductAction::saving, EditProductAction::deleting},
                                    std::tuple{_delete, EditProductAction::deleting, EditProductAction::saving}}) {
        auto p = b->params();
        // During a save the delete button is disabled and the save button shows progress; during a
        // deletion it is the reverse. Two unsent sales with nothing running disable only the
        // delete button, so the card can still be corrected.
        p.isDisabled = noCard || state.running == other || (b == _delete && state.unsentOrders > 0);
        p.isLoading = state.running == action;
        b->setParams(p);
    }
    // Keeps the state's own reason for holding the button apart from the fields' reason.
    // updateSave starts from this value and not from the button's current one; otherwise a price
    // that was unreadable once would keep the button disabled after it was corrected.
    _saveHeld = _save->params().isDisabled;
    updateSave();
}

// Called from render and on each change of the two prices. Only those two hold the button here;
// quantity, markup and wholesale price go to the controller as they read.
void EditProductPage::updateSave() {
    auto p = _save->params();
    p.isDisabled = _saveHeld || _supply->unreadable() || _retail->unreadable();
    _save->setParams(p);
}

// Runs once, and only with a product in the state, which it reads without a check. The coupling
// gets its exchange rate before the prices go in, the same rate that is used below to work out a
// missing markup.
void EditProductPage::fill(const EditProductState& state) {
    _filled = true;
    const OfflineProductEntity& product = *state.product;
    _coupling->setExchangeRate(state.exchangeRate);
    _name->setText(product.name);
    _sku->setText(product.sku);
    _barcode->setText(product.barcode);
    _supply->field()->setText(amount(product.supplyPrice));
    _retail->field()->setText(amount(product.retailPrice));
    // A card stored without its markup shows the one its prices give.
    _markup->field()->setText(amount(product.profitMargin.value_or(markupFromRetail(product.supplyPrice, product.retailPrice, state.exchangeRate))));
    // No wholesale price is shown as an empty field and not as 0, because a save takes an empty
    // field as none.
    _wholesale->field()->setText(product.wholesalePrice ? amount(*product.wholesalePrice) : QString());
    _quantity->field()->setText(amount(product.quantity));
    _freePrice = product.freePrice;
    _freePriceCard->setValue(product.freePrice);
    // Row 0 is the prompt and carries no unit. It stays selected when the card's unit is not among
    // those listed, and save then sends no unit.
    _unit->addItem(l10n("PRODUCT_UNIT_CHOOSE"), QString());
    for (const auto& unit : state.units) {
        _unit->addItem(unitLabel(unit), unit.id);
        // The row just added is the last one, so with the prompt in row 0 the third unit is row 3.
        if (product.measurementUnitId == unit.id) _unit->setCurrentIndex(_unit->count() - 1);
    }
    // The card's brand, supplier, categories, field values and description as stored.
    ProductCharacteristicsPart::Chosen start;
    // Looks an id up in the offered list to get the whole option. No id, or one the list does not
    // hold, gives no starting choice.
    const auto optionOf = [](const std::vector<Option>& options, const std::optional<QString>& key) -> std::optional<Option> {
        for (const auto& o : options)
            if (key && o.key == *key) return o;
        return std::nullopt;
    };
    start.brand = optionOf(state.brands, product.brandId);
    start.supplier = optionOf(state.suppliers, product.supplierId);
    start.categoryIds = product.categoryIds;
    // Values are keyed by the field's id; if an id came twice, the later value would stay.
    for (const auto& f : product.customFields) start.fieldValues[f.characteristicId] = f.value;
    start.description = product.description.value_or(QString());
    _characteristics->present({state.brands, state.suppliers, false, std::nullopt, state.customFields, state.customFieldValues,
                               state.loadingCustomFieldIds, state.categoryTree},
                              start);
}

// Gathers the form as it stands at this moment, so a save after a question includes edits made in
// the meantime. Checking the values is left to the controller, which reports back through
// inputErrors or an effect.
void EditProductPage::save(bool duplicateConfirmed) {
    // Filled by position, so the values must follow the member order of the struct. Several
    // neighbours share a type, and swapping two of them, such as supply and retail, would still
    // compile.
    EditProductSaveRequested e{_name->lineEdit()->text(), _sku->lineEdit()->text(), _barcode->lineEdit()->text(),
                               _supply->reading(),          _retail->reading(),
                               _quantity->reading(),        _freePrice,
                               _markup->reading(),          _wholesale->reading()};
    if (_unit->currentIndex() > 0) e.unitId = _unit->currentData().toString();  // none picked: the stored unit stays
    const ProductCharacteristicsPart::Chosen chosen = _characteristics->chosen();
    if (chosen.brand) e.brandId = chosen.brand->key;
    if (chosen.supplier) e.supplierId = chosen.supplier->key;
    e.categoryIds = chosen.categoryIds;
    e.customFieldValues = chosen.fieldValues;
    e.description = chosen.description;
    // The consent names one barcode instead of being a plain yes, so it cannot cover a different
    // barcode. It is trimmed like the comparison in askDuplicateBarcode.
    if (duplicateConfirmed) e.duplicateBarcodeConfirmed = e.barcode.trimmed();
    controller().add(std::move(e));
}

// Each effect is handled once, unlike the state, which is drawn again on every render. The two
// questions have to wait for an answer, so they run as tasks of the page and this method returns
// at once.
void EditProductPage::onEffect(const EditProductEffect& effect) {
    if (const auto* done = std::get_if<EditProductDoneEffect>(&effect)) {
        // Written before closing, because the flow reads it as soon as the sheet is gone.
        // closeSheet does nothing during inProgress, so the controller has to leave that status
        // before this effect is handled.
        if (_result) *_result = done->outcome;
        closeSheet();
    } else if (const auto* refused = std::get_if<EditProductRefusedEffect>(&effect)) {
        // The sheet stays open with everything typed, so the user can correct it and try again.
        AppFlashBar::show(this, refused->message, FlashBarType::error);
    } else if (const auto* ask = std::get_if<EditProductConfirmDeleteEffect>(&effect)) {
        _tasks.start(confirmDelete(ask->unsentOrders), QStringLiteral("EditProductPage: confirm delete"));
    } else if (const auto* taken = std::get_if<EditProductDuplicateBarcodeEffect>(&effect)) {
        _tasks.start(askDuplicateBarcode(taken->barcode, taken->holderName), QStringLiteral("EditProductPage: barcode taken"));
    }
}

// The texts are taken by value because the coroutine goes on after the effect they came from may
// be gone.
QCoro::Task<> EditProductPage::askDuplicateBarcode(QString barcode, QString holderName) {
    auto shown = showDialogCustom(this, barcodeTakenDialog(barcode, holderName, BarcodeTakenAction::save));
    // The wait goes through the page's task guard, since the code after it uses the page's fields
    // and controller.
    const int answer = co_await _tasks.guard(std::move(shown));
    // The form as it stands now, for the barcode the cashier agreed to.
    if (answer == 1 && _barcode->lineEdit()->text().trimmed() == barcode) save(true);
}

// Asks only; the deletion starts when the confirmed event reaches the controller. The count
// chooses the text: above 0 it names the unsent sales, at 0 it is the general description.
QCoro::Task<> EditProductPage::confirmDelete(int unsentOrders) {
    const QString text = unsentOrders > 0 ? Localization::text(QStringLiteral("PRODUCT_DELETE_WITH_ORDERS"),
                                                               {{QStringLiteral("count"), QString::number(unsentOrders)}})
                                          : l10n("PRODUCT_DELETE_DESCRIPTION");
    auto* dialog = new CommonAlertDialog({.icon = QStringLiteral("warning_circular"),
                                          .title = l10n("PRODUCT_DELETE_TITLE"),
                                          .text = text,
                                          .cancelText = l10n("CANCEL"),
                                          .confirmText = l10n("DELETE"),
                                          .onConfirm = [](QWidget* d) { closeDialogOf(d, 1); }});
    dialog->setObjectName(QStringLiteral("editProductDeleteDialog"));
    auto shown = showDialogCustom(this, dialog);
    const int answer = co_await _tasks.guard(std::move(shown));
    // 1 is the value the confirm button closes the dialog with; after any other answer the card is
    // left as it is.
    if (answer == 1) controller().add(EditProductDeleteConfirmed{});
}

// Used by the back button and after a finished action. While a save or deletion runs the request
// is ignored, so the page stays to receive its outcome. Outside a modal sheet nothing happens.
void EditProductPage::closeSheet() {
    if (controller().state().status == EditProductStatus::inProgress) return;
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

// Opens the form in a sheet on the right and resumes when it closes. The result is empty if the
// sheet was closed without a finished save or deletion. The context must not be null, as its
// window gives the size.
QCoro::Task<std::optional<EditProductOutcome>> showEditProductFlow(QWidget* context, std::shared_ptr<EditProductBloc> bloc) {
    // Shared with the page, so the value can still be read here after the page is destroyed with
    // its sheet.
    auto result = std::make_shared<std::optional<EditProductOutcome>>();
    ModalSheetOptions options;
    options.side = Side::right;
    // At most 880 wide and never wider than the window: a window of 1280 gives 880, one of 700
    // gives 700.
    options.width = std::min(880, context->window()->width());
    options.height = context->window()->height();
    options.radius = 0;
    auto* page = new EditProductPage(std::move(bloc), result);
    auto shown = showModalSheet(context, page, options);
    (void)co_await std::move(shown);
    std::optional<EditProductOutcome> outcome = *result;
    co_return outcome;
}

}  // namespace marvo::product_card
