#include "features/product_card/presentation/create/create_product_sheet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/domain/repositories/product_card_repository.h"
#include "features/product_card/presentation/barcode_taken_dialog.h"
#include "features/product_card/presentation/card_number_field.h"
#include "features/product_card/presentation/create/add_custom_field_dialog.h"
#include "features/product_card/presentation/create/product_characteristics_part.h"
#include "features/product_card/presentation/create/product_free_price_card.h"
#include "features/product_card/presentation/create/product_photo_section.h"
#include "features/product_card/presentation/price_coupling.h"
#include "features/product_card/presentation/product_form_frame.h"
#include "features/product_card/presentation/create/shop_stock_table.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::product_card {

namespace {

CustomTextField* field(const char* label, const char* hint, bool required = false) {
    CustomTextField::Params p;
    p.label = l10n(label);
    p.hintText = l10n(hint);
    p.isRequired = required;
    return new CustomTextField(p);
}

CardNumberField* numberField(const char* label, bool required = false, bool signedValue = false,
                             std::optional<QString> suffix = std::nullopt) {
    return new CardNumberField({.label = l10n(label),
                                .hint = l10n("PRODUCT_AMOUNT_HINT"),
                                .isRequired = required,
                                .signedValue = signedValue,
                                .suffix = std::move(suffix)});
}

QWidget* picker(const char* label, QComboBox* box) {
    box->setMinimumHeight(48);
    return layout::Column{styledText(l10n(label), TextStyle::bodySmall, Tone::normal), box}.spacing(Space::s).widget();
}

ProductCharacteristicsPart::Lists characteristicsOf(const CreateProductState& state) {
    return {state.brands,       state.suppliers,         state.supplierInProgress,    state.createdSupplier,
            state.customFields, state.customFieldValues, state.loadingCustomFieldIds, state.categoryTree};
}

// The registry's record: its brand, its category, its class and package codes in the company's
// fields for them.
ProductCharacteristicsPart::Chosen openingChoice(const CreateProductState& state) {
    ProductCharacteristicsPart::Chosen start;
    start.brand = state.draft.brand;
    for (const auto& c : state.draft.categories)
        if (!c.key.isEmpty()) start.categoryIds.push_back(c.key);
    for (const auto& [systemName, value] : {std::pair{QStringLiteral("CLASS_CODE"), state.draft.ikpu},
                                            std::pair{QStringLiteral("PACKAGE_CODE_OFD"), state.draft.packageCode}})
        for (const auto& f : state.customFields)
            if (value && f.systemName == systemName) start.fieldValues[f.id] = value->trimmed();
    return start;
}

}  // namespace

QString unitLabel(const MeasurementUnitItemEntity& unit) {
    const QString shortName = unit.shortName.value_or(QString()).trimmed();
    return shortName.isEmpty() ? unit.name : unit.name + QStringLiteral(" (") + shortName + QStringLiteral(")");
}

CreateProductSheet::CreateProductSheet(std::shared_ptr<CreateProductBloc> bloc, QString barcode,
                                       std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent)
    : Page(std::move(bloc), parent), _barcodeText(std::move(barcode)), _result(std::move(result)) {
    setObjectName(QStringLiteral("CreateProductSheet"));
    // The header's actions: collapsing back to the compact layout (full layout only), then always
    // creating; the compact layout's own way to the full one stands below its fields.
    _create = button(l10n("CREATE"), ButtonKind::primary, [this] { submit(); }, {.width = 160, .height = 48});
    _create->setObjectName(QStringLiteral("createProductCreate"));
    _collapse = button(QStringLiteral("›  ") + l10n("COLLAPSE_FIELDS"), ButtonKind::quiet, [this] { collapse(); }, {.height = 48});
    _collapse->setObjectName(QStringLiteral("createProductCollapse"));
    _toggle = button(QStringLiteral("‹  ") + l10n("EXPAND_FIELDS"), ButtonKind::quiet,
                     [this] { if (!controller().state().fullLayout) controller().add(CreateProductLayoutToggled{}); }, {.height = 48});
    _toggle->setObjectName(QStringLiteral("createProductLayout"));
    _freePriceCard = new ProductFreePriceCard(false, [this](bool on) {
        _freePrice = on;
        _freePriceCard->setValue(on);
    });

    _name = field("PRODUCT_NAME", "ENTER_PRODUCT_NAME", true);
    _barcode = field("BARCODE", "PRODUCT_BARCODE_HINT", true);
    _barcode->setText(_barcodeText);
    _sku = field("SKU", "ENTER_SKU");
    _generate = button(l10n("GENERATE"), ButtonKind::secondary, [this] { controller().add(CreateProductSkuRequested{}); },
                       {.height = 56});
    // Each price says its currency: the supply price is converted at the company's rate, so a
    // figure typed in the retail currency would come out that many times over.
    const PriceCurrencies currencies = controller().priceCurrencies();
    _supply = numberField("PRODUCT_SUPPLY_PRICE", true, false, currencies.supply);
    _retail = numberField("PRODUCT_RETAIL_PRICE", true, false, currencies.retail);
    _quantity = numberField("STOCK");
    _markup = numberField("PRODUCT_MARKUP", false, true, QStringLiteral("%"));
    _wholesale = numberField("PRODUCT_WHOLESALE_PRICE", false, false, currencies.retail);
    for (auto* price : {_supply, _retail}) price->setOnChanged([this] { updateCreate(); });
    _coupling = new PriceCoupling(_supply->field()->lineEdit(), _markup->field()->lineEdit(), _retail->field()->lineEdit(), this);
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("createProductUnit"));
    _characteristics = new ProductCharacteristicsPart(
        {.createSupplier = [this](const QString& name) { controller().add(CreateProductSupplierCreateRequested{name}); },
         .mayNameBrand = true,
         .loadFieldValues = [this](const QString& id) { controller().add(CreateProductCustomFieldValuesRequested{id}); },
         .addField = [this] { controller().add(CreateProductAddFieldRequested{}); }});
    _stocks = new ShopStockTable;
    _photos = new ProductPhotoSection(
        {.add = [this] { _tasks.start(choosePhotos(std::nullopt), QStringLiteral("CreateProductSheet: photos")); },
         .remove = [this](const QString& id) { controller().add(CreateProductPhotoRemoved{id}); },
         .setMain = [this](const QString& id) { controller().add(CreateProductPhotoMainSelected{id}); },
         .replace = [this](const QString& id) { _tasks.start(choosePhotos(id), QStringLiteral("CreateProductSheet: photo")); },
         .reorder = [this](int from, int to) { controller().add(CreateProductPhotosReordered{from, to}); }});
    _scales = buildScales();
    _fullPrices = layout::Row{layout::Cell{_markup, 1}, layout::Cell{_wholesale, 1}}.spacing(Space::l).widget();

    // Main, prices, stocks, characteristics: the compact layout shows the first two without
    // their full-only parts.
    auto* main = layout::Column{
        _name,
        layout::Row{layout::Cell{_barcode, 1}, layout::Cell{_sku, 1}, layout::Column{layout::stretch, _generate}}.spacing(Space::l),
        layout::Row{layout::Cell{picker("PRODUCT_UNIT", _unit), 1}, layout::Cell{_quantity, 1}}.spacing(Space::l),
        _scales,
        _photos,
    }.spacing(Space::l).widget();
    auto* prices = layout::Column{layout::Row{layout::Cell{_supply, 1}, layout::Cell{_retail, 1}}.spacing(Space::l), _fullPrices,
                                  _freePriceCard, _toggle}
                       .spacing(Space::l)
                       .widget();
    _frame = new ProductFormFrame({.title = l10n("NEW_PRODUCT"),
                                   .onBack = [this] { closeSheet(); },
                                   .actions = {_collapse, _create},
                                   .sections = {{l10n("TAB_MAIN"), main},
                                                {l10n("TAB_PRICES"), prices},
                                                {l10n("TAB_STOCKS"), _stocks},
                                                {l10n("TAB_CHARACTERISTICS"), _characteristics}}});
    _full = _frame->section(3);

    layout::Column{layout::Cell{_frame, 1}}.margins(Space::xxl).attachTo(this);
    controller().add(CreateProductStarted{_barcodeText});
    start();
}

CreateProductSheet::~CreateProductSheet() { controller().close(); }

CustomTextField* CreateProductSheet::supplyField() const { return _supply->field(); }
CustomTextField* CreateProductSheet::retailField() const { return _retail->field(); }
CustomTextField* CreateProductSheet::markupField() const { return _markup->field(); }
CustomTextField* CreateProductSheet::quantityField() const { return _quantity->field(); }
CustomTextField* CreateProductSheet::wholesaleField() const { return _wholesale->field(); }

void CreateProductSheet::render(const CreateProductState& state) {
    const bool ready = state.status != CreateProductStatus::loading;
    if (ready && !_prefilled) prefill(state);
    _coupling->setExchangeRate(state.exchangeRate);
    if (state.generatedSku && state.generatedSku != _shownSku) {
        _shownSku = state.generatedSku;
        _sku->setText(*state.generatedSku);
    }
    if (state.generatedPlu && state.generatedPlu->code != _shownPlu) {
        _shownPlu = state.generatedPlu->code;
        _plu->setText(state.generatedPlu->code);
    }
    _scales->setVisible(state.scalesInstalled);
    if (!state.scalesInstalled && _isScalable) {
        // The scales went away while the card was marked weighed: it no longer is, and has no PLU.
        setScalable(false);
        _plu->setText(QString());
    }
    _plu->setHasError(state.pluError);
    auto plu = _generatePlu->params();
    plu.isLoading = state.pluInProgress;
    _generatePlu->setParams(plu);
    if (ready) _characteristics->present(characteristicsOf(state), openingChoice(state));
    if (ready) _stocks->setShops(state.shops);
    _name->setHasError(state.nameError);
    _barcode->setHasError(state.barcodeError);
    _supply->setHasError(state.supplyError);
    _retail->setHasError(state.retailError);
    _frame->setNavigationShown(state.fullLayout);
    _frame->setSectionShown(2, state.fullLayout);
    _frame->setSectionShown(3, state.fullLayout);
    _fullPrices->setVisible(state.fullLayout);
    _freePriceCard->setVisible(state.fullLayout);
    _collapse->setVisible(state.fullLayout);
    _toggle->setVisible(!state.fullLayout);
    _photos->setVisible(state.fullLayout && state.isOnline);  // a card made offline carries no photos
    _frame->setErrorSection(state.nameError || state.barcodeError || state.unitError || state.pluError ? std::optional(0)
                            : state.supplyError || state.retailError                                 ? std::optional(1)
                                                                                                     : std::nullopt);
    _photos->present(state.photos);
    updateCreate();
}

void CreateProductSheet::updateCreate() {
    const CreateProductState& state = controller().state();
    auto create = _create->params();
    // Busy (and deaf) while the card, or a supplier it is to carry, is being made, and while a
    // press waits for the lists. Greyed only while a price it needs reads as no number: a form
    // with missing fields still reaches the controller, which marks them.
    create.isLoading = state.status == CreateProductStatus::inProgress || state.supplierInProgress || state.submitHeld;
    create.isDisabled = _supply->unreadable() || _retail->unreadable();
    _create->setParams(create);
}

void CreateProductSheet::onEffect(const CreateProductEffect& effect) {
    if (const auto* created = std::get_if<ProductCreatedEffect>(&effect)) {
        if (_result) *_result = created->product;
        // Over the window, so it stays once the sheet is gone.
        if (!created->storedLocally) AppFlashBar::show(this, l10n("PRODUCT_CREATED_NOT_STORED"), FlashBarType::warning);
        closeSheet();
    } else if (const auto* taken = std::get_if<DuplicateBarcodeEffect>(&effect)) {
        _tasks.start(askDuplicateBarcode(taken->barcode, taken->holderName), QStringLiteral("CreateProductSheet: barcode taken"));
    } else if (const auto* refused = std::get_if<ProductRefusedEffect>(&effect)) {
        AppFlashBar::show(this, refused->message, FlashBarType::error);
    } else if (std::holds_alternative<SubmitHeldPressEffect>(effect)) {
        submit();
    } else if (std::holds_alternative<AskCustomFieldNameEffect>(effect)) {
        _tasks.start(nameNewField(), QStringLiteral("CreateProductSheet: new field"));
    }
}

QCoro::Task<> CreateProductSheet::nameNewField() {
    auto asking = _tasks.guard(askCustomFieldName(this));
    const std::optional<QString> name = co_await std::move(asking);
    if (name) controller().add(CreateProductCustomFieldCreateRequested{*name});
}

QCoro::Task<> CreateProductSheet::askDuplicateBarcode(QString barcode, QString holderName) {
    auto* dialog = barcodeTakenDialog(barcode, holderName, BarcodeTakenAction::create);
    auto shown = _tasks.guard(showDialogCustom(this, dialog));
    const int answer = co_await std::move(shown);
    // The form as it stands now, for the barcode the cashier agreed to.
    if (answer == 1 && _barcode->lineEdit()->text().trimmed() == barcode) submit(true);
}

QCoro::Task<> CreateProductSheet::choosePhotos(std::optional<QString> replacing) {
    auto asking = _tasks.guard(_choosePhotos(this, !replacing));
    const QStringList paths = co_await std::move(asking);
    if (paths.isEmpty()) co_return;
    if (replacing)
        controller().add(CreateProductPhotoReplaced{*replacing, paths.front()});
    else
        controller().add(CreateProductPhotosPicked{paths});
}

void CreateProductSheet::submit(bool duplicateConfirmed) {
    CreateProductSubmitted e;
    e.name = _name->lineEdit()->text();
    e.barcode = _barcode->lineEdit()->text();
    e.sku = _sku->lineEdit()->text();
    const QString unit = _unit->currentData().toString();
    if (!unit.isEmpty()) e.unitId = unit;
    e.supplyPrice = _supply->reading();
    e.retailPrice = _retail->reading();
    e.quantity = _quantity->reading();
    if (controller().state().fullLayout) {
        // Every shop's stock; the current shop's, when its cell was left empty, as typed above.
        e.shopStocks = _stocks->readings();
        for (auto& stock : e.shopStocks)
            if (stock.shopId == controller().shopId() && stock.quantity.reading == FieldNumber::Reading::blank) stock.quantity = e.quantity;
    }
    e.markup = _markup->reading();
    e.wholesalePrice = _wholesale->reading();
    if (duplicateConfirmed) e.duplicateBarcodeConfirmed = e.barcode.trimmed();
    const ProductCharacteristicsPart::Chosen chosen = _characteristics->chosen();
    if (chosen.brand) {
        e.brandKey = chosen.brand->key;
        e.brandName = chosen.brand->name;
    }
    if (chosen.supplier) e.supplierKey = chosen.supplier->key;
    e.categoryIds = chosen.categoryIds;
    e.customFieldValues = chosen.fieldValues;
    e.description = chosen.description;
    e.isScalable = _scales->isVisibleTo(this) && _isScalable;
    e.plu = _plu->lineEdit()->text();
    e.freePrice = _freePrice;
    controller().add(std::move(e));
}

void CreateProductSheet::prefill(const CreateProductState& state) {
    // The pickers and the registry's record fill the form once, not over what is typed later.
    _prefilled = true;
    // What the cashier typed while the lists loaded is kept.
    if (!state.draft.name.isEmpty() && _name->text().trimmed().isEmpty()) _name->setText(state.draft.name);
    if (!state.draft.sku.isEmpty() && _sku->text().trimmed().isEmpty()) _sku->setText(state.draft.sku);
    _unit->addItem(l10n("PRODUCT_UNIT_CHOOSE"), QString());
    int chosen = 0;
    for (const auto& unit : state.units) {
        _unit->addItem(unitLabel(unit), unit.id);
        if (unit.isDefault.value_or(false)) chosen = _unit->count() - 1;
    }
    _unit->setCurrentIndex(chosen);
}

QWidget* CreateProductSheet::buildScales() {
    _scalable = new MultiOptionSwitch({.labels = {l10n("YES"), l10n("NO")},
                                       .onChanged = [this](int index) { setScalable(index == 0); },
                                       .selectedIndex = 1});
    _scalable->setObjectName(QStringLiteral("createProductScalable"));
    CustomTextField::Params p;
    p.label = QStringLiteral("PLU");
    p.isRequired = true;
    p.hintText = l10n("ENTER_VALUE");
    p.inputFormatters = {FilteringTextInputFormatter::digitsOnly()};
    _plu = new CustomTextField(p);
    _plu->setObjectName(QStringLiteral("createProductPlu"));
    _generatePlu = button(l10n("GENERATE"), ButtonKind::secondary, [this] { controller().add(CreateProductPluRequested{}); },
                          {.height = 56});
    _pluRow = layout::Row{layout::Cell{_plu, 1}, layout::Column{layout::stretch, _generatePlu}}.spacing(Space::l).widget();
    _pluRow->hide();
    return layout::Row{
        layout::Cell{layout::Column{styledText(l10n("SCALABLE_PRODUCT"), TextStyle::bodySmall, Tone::normal), _scalable}
                         .spacing(Space::s)
                         .widget(),
                     1},
        layout::Cell{_pluRow, 1},
    }.spacing(Space::l).widget();
}

void CreateProductSheet::setScalable(bool scalable) {
    _isScalable = scalable;
    _scalable->setParams({.labels = {l10n("YES"), l10n("NO")},
                          .onChanged = [this](int index) { setScalable(index == 0); },
                          .selectedIndex = scalable ? 0 : 1});
    _pluRow->setVisible(scalable);
}

void CreateProductSheet::collapse() {
    if (!controller().state().fullLayout) return;
    // Only the current shop's stock and an unweighed card go back to the compact layout; all else
    // typed in the full one stays and is sent.
    for (const auto& shop : controller().state().shops) {
        if (shop.id == controller().shopId()) continue;
        for (const auto column : {ShopStockTable::Column::quantity, ShopStockTable::Column::minimum})
            if (CustomTextField* cell = _stocks->cell(shop.id, column)) cell->setText(QString());
    }
    _plu->setText(QString());
    setScalable(false);
    controller().add(CreateProductLayoutToggled{});
}

void CreateProductSheet::closeSheet() {
    if (controller().state().status == CreateProductStatus::inProgress) return;
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

QCoro::Task<std::optional<SaleProductEntity>> showCreateProductSheet(QWidget* context, std::shared_ptr<CreateProductBloc> bloc,
                                                                     QString barcode) {
    auto result = std::make_shared<std::optional<SaleProductEntity>>();
    ModalSheetOptions options;
    options.side = Side::right;
    options.width = std::min(880, context->window()->width());
    options.height = context->window()->height();
    options.radius = 0;
    auto* sheet = new CreateProductSheet(std::move(bloc), std::move(barcode), result);
    auto shown = showModalSheet(context, sheet, options);
    (void)co_await std::move(shown);
    std::optional<SaleProductEntity> created = *result;
    co_return created;
}

}  // namespace marvo::product_card
