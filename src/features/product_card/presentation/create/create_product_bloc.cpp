/*
 * Runs the sheet that creates a product: events come in, state goes out for the form to draw, and
 * one-time effects carry notices and questions. Opening loads the reference lists and then the
 * registry's record, and a press made meanwhile is held until they are in. A submission is
 * checked, turned into a card, compared with existing barcodes and the margin rule, and passed to
 * the repository. Its status moves from ready to inProgress, then to success or back to ready.
 * Handlers share one state, so after a wait they read it again before changing it.
 */
#include "features/product_card/presentation/create/create_product_bloc.h"

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/product_card/domain/entities/product_card_errors.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/domain/repositories/product_card_repository.h"
#include "features/product_card/presentation/card_refusal_text.h"

namespace marvo::product_card {

namespace {

// A blank and a refused text both give the fallback, so callers that must not mistake "12a5" for 0
// have to run unreadableNumbers first.
double numberOr(const FieldNumber& read, double otherwise) { return read.isNumber() ? read.value : otherwise; }

bool unreadable(const FieldNumber& read) {
    return read.reading == FieldNumber::Reading::notANumber || read.reading == FieldNumber::Reading::outOfRange;
}

// A price the card needs: a number above 0.
bool missingPrice(const FieldNumber& read) { return !read.isNumber() || read.value <= 0; }

// Why the form cannot be sent as its number fields read: the first field that reads as no number
// names it (out of range, or not digits with one separator). None when every field reads.
std::optional<QString> unreadableNumbers(const CreateProductSubmitted& event) {
    // The order decides which message is shown when several fields are wrong: the supply price
    // first, then the other fields as listed, then quantity and minimum shop by shop.
    std::vector<FieldNumber> reads{event.supplyPrice, event.retailPrice, event.quantity, event.markup, event.wholesalePrice};
    for (const auto& stock : event.shopStocks) {
        reads.push_back(stock.quantity);
        reads.push_back(stock.minimum);
    }
    for (const auto& read : reads)
        if (unreadable(read))
            return cardNumberRefusal(read);
    return std::nullopt;
}

// The state starts with the real connection flag, since the connectivity handler acts only on a
// difference from it.
CreateProductState openingState(const ProductCardRepository& repository) {
    CreateProductState state;
    state.isOnline = repository.checkInternetConnection();
    return state;
}

}  // namespace

// The base class is initialized before the members, so openingState reads the repository parameter
// before it is moved into _repository.
CreateProductBloc::CreateProductBloc(std::shared_ptr<ProductCardRepository> repository, QString shopId)
    : Bloc(openingState(*repository)), _repository(std::move(repository)), _shopId(std::move(shopId)) {
    on<CreateProductStarted>([this](CreateProductStarted e, Emit emit) { return onStarted(std::move(e), std::move(emit)); });
    // Droppable: a second press while one is being handled is discarded, so a double tap does not
    // create two cards.
    on<CreateProductSubmitted>([this](CreateProductSubmitted e, Emit emit) { return onSubmitted(std::move(e), std::move(emit)); },
                               EventMode::droppable);
    on<CreateProductLayoutToggled>([this](CreateProductLayoutToggled) -> QCoro::Task<> {
        auto next = state();
        next.fullLayout = !next.fullLayout;
        emit(next);
        co_return;
    });
    on<CreateProductSkuRequested>([this](CreateProductSkuRequested, Emit emit) -> QCoro::Task<> {
        auto drawing = _repository->generateSku();
        const QString sku = co_await emit.guard(std::move(drawing));
        // The state is taken after the wait, so changes made while the code was being drawn are
        // kept.
        auto next = emit.state();
        next.generatedSku = sku;
        emit(next);
    });
    on<CreateProductAddFieldRequested>([](CreateProductAddFieldRequested, Emit emit) -> QCoro::Task<> {
        // No name is asked for while a field is still being created: the creation event is
        // droppable, and the name typed would be lost.
        if (!emit.state().addFieldInProgress) emit.effect(AskCustomFieldNameEffect{});
        co_return;
    });
    on<CreateProductPluRequested>([this](CreateProductPluRequested, Emit emit) { return onPluRequested(std::move(emit)); },
                                  EventMode::droppable);
    on<CreateProductCustomFieldValuesRequested>([this](CreateProductCustomFieldValuesRequested e, Emit emit) {
        return onCustomFieldValuesRequested(std::move(e), std::move(emit));
    });
    on<CreateProductSupplierCreateRequested>(
        [this](CreateProductSupplierCreateRequested e, Emit emit) { return onSupplierCreateRequested(std::move(e), std::move(emit)); },
        EventMode::droppable);
    on<CreateProductCustomFieldCreateRequested>(
        [this](CreateProductCustomFieldCreateRequested e, Emit emit) {
            return onCustomFieldCreateRequested(std::move(e), std::move(emit));
        },
        EventMode::droppable);
    registerPhotoHandlers();
    on<CreateProductScalesChanged>([this](CreateProductScalesChanged e) -> QCoro::Task<> {
        auto next = state();
        next.scalesInstalled = e.installed;
        emit(next);
        co_return;
    });
    on<CreateProductConnectivityChanged>([this](CreateProductConnectivityChanged e) -> QCoro::Task<> {
        auto next = state();
        // A repeated flag must not get through. With two photos set aside, a second "offline"
        // would replace them with the now empty list and lose them.
        if (next.isOnline == e.online) co_return;
        next.isOnline = e.online;
        if (e.online) {
            // The photos set aside return in front of those already in the state.
            next.photos.insert(next.photos.begin(), _hiddenPhotos.begin(), _hiddenPhotos.end());
            _hiddenPhotos.clear();
        } else {
            // Photos are set aside while offline, so a card created then carries none of them. The
            // clear that follows is needed because a moved-from vector has no guaranteed content.
            _hiddenPhotos = std::move(next.photos);
            next.photos.clear();
        }
        emit(next);
    });
    _connectivity = _repository->watchInternetConnection();
    // The listener only adds an event, so the change is made by a handler like the others; the
    // check keeps it from adding to a closed bloc.
    _connectivitySubscription = _connectivity.listen([this](bool online) {
        if (!isClosed()) add(CreateProductConnectivityChanged{online});
    });
    // Watched for the sheet's whole life: the PLU row follows the scales application.
    _scales = _repository->watchScalesInstalled();
    _scalesSubscription = _scales.listen([this](bool installed) {
        if (!isClosed()) add(CreateProductScalesChanged{installed});
    });
}

// The call is qualified because virtual dispatch in a destructor does not reach a derived class
// anyway. After an explicit close, this runs close a second time.
CreateProductBloc::~CreateProductBloc() { CreateProductBloc::close(); }

// The subscriptions go first, since their listeners hold a plain this and add events to the bloc.
void CreateProductBloc::close() {
    _scalesSubscription.cancel();
    _connectivitySubscription.cancel();
    Bloc::close();
}

// Loads one list after another into a local copy and emits it once at the end, so the form is
// filled in a single step. A list that fails stays empty and does not stop the others. Brands and
// categories have to come before the registry's record, which is matched against them.
QCoro::Task<> CreateProductBloc::onStarted(CreateProductStarted event, Emit emit) {
    auto next = emit.state();
    auto units = valueOrNothing(_repository->loadMeasurementUnits(), QStringLiteral("CreateProductBloc: units"));
    next.units = (co_await emit.guard(std::move(units))).value_or(std::vector<MeasurementUnitItemEntity>{});
    auto brands = valueOrNothing(_repository->loadBrands(), QStringLiteral("CreateProductBloc: brands"));
    next.brands = (co_await emit.guard(std::move(brands))).value_or(std::vector<Option>{});
    auto shops = valueOrNothing(_repository->loadShops(), QStringLiteral("CreateProductBloc: shops"));
    next.shops = (co_await emit.guard(std::move(shops))).value_or(std::vector<ShopItemEntity>{});
    auto suppliers = valueOrNothing(_repository->loadSuppliers(), QStringLiteral("CreateProductBloc: suppliers"));
    next.suppliers = (co_await emit.guard(std::move(suppliers))).value_or(std::vector<Option>{});
    auto tree = valueOrNothing(_repository->loadCategoryTree(), QStringLiteral("CreateProductBloc: categories"));
    next.categoryTree = (co_await emit.guard(std::move(tree))).value_or(std::vector<CategoryNodeEntity>{});
    // The flat list repeats the tree's nodes as options, the form the registry matching takes.
    for (const auto& node : next.categoryTree) next.categories.push_back(Option{node.id, node.name, std::nullopt});
    auto fields = valueOrNothing(_repository->loadCustomFields(), QStringLiteral("CreateProductBloc: custom fields"));
    next.customFields = (co_await emit.guard(std::move(fields))).value_or(std::vector<ProductCustomFieldEntity>{});
    auto rate = valueOrNothing(_repository->loadExchangeRate(), QStringLiteral("CreateProductBloc: exchange rate"));
    // Without a rate, 1.0 makes the cost equal to the supply price.
    next.exchangeRate = (co_await emit.guard(std::move(rate))).value_or(1.0);
    // The registry is asked every time; a failure opens the card empty.
    auto lookup = valueOrNothing(_repository->lookupProductByBarcode(event.barcode), QStringLiteral("CreateProductBloc: registry"));
    // The outer optional is empty when the lookup failed, the inner one when the registry knows no
    // such barcode; both leave the draft as it was.
    const std::optional<std::optional<Gs1LookupEntity>> found = co_await emit.guard(std::move(lookup));
    if (found && *found) {
        next.draft = buildGs1ProductDraft(next.brands, next.categories, **found);
        // An empty key marks a brand the company does not have yet. It is put at the top of the
        // list so it can be offered, and gets a real key only when the card is submitted.
        if (next.draft.brand && next.draft.brand->key.isEmpty()) next.brands.insert(next.brands.begin(), *next.draft.brand);
    }
    next.status = CreateProductStatus::ready;
    // What changed while the lists loaded stays: the scales watch's answer, photos picked.
    next.scalesInstalled = emit.state().scalesInstalled;
    next.photos = emit.state().photos;
    // Read before the emit below, which replaces the state and the flag with it.
    const bool held = emit.state().submitHeld;
    next.submitHeld = false;
    emit(next);
    // The sheet fills its form from this state before it sees the effect.
    if (held) emit.effect(SubmitHeldPressEffect{});
}

// Builds the card from the form, the loaded lists and the registry's draft. It expects a
// submission that passed refusedOnCheck: numbers that cannot be read would silently become 0 here.
CreateProductEntity CreateProductBloc::cardOf(const CreateProductSubmitted& event) const {
    const auto& now = state();
    CreateProductEntity card;
    card.name = event.name.trimmed();
    card.sku = event.sku.trimmed();
    card.barcode = event.barcode.trimmed();
    card.supplyPrice = numberOr(event.supplyPrice, 0);
    card.retailPrice = numberOr(event.retailPrice, 0);
    card.quantity = numberOr(event.quantity, 0);
    // A typed markup is taken as it is; otherwise it follows from the prices. With a supply price
    // of 10, a rate of 12000 and a retail price of 150000, the cost is 120000 and the markup 25.
    card.profitMargin = numberOr(event.markup, markupFromRetail(card.supplyPrice, card.retailPrice, now.exchangeRate));
    // A blank wholesale price leaves the card's field untouched instead of setting it to 0.
    if (event.wholesalePrice.isNumber()) card.wholesalePrice = event.wholesalePrice.value;
    card.freePrice = event.freePrice;
    card.measurementUnitId = event.unitId;
    // The names are copied from the loaded unit with the chosen id; if none matches, the id goes
    // alone.
    for (const auto& unit : now.units)
        if (event.unitId && unit.id == *event.unitId) {
            card.measurementUnitName = unit.name;
            card.measurementUnitShortName = unit.shortName;
        }
    if (event.supplierKey && !event.supplierKey->isEmpty()) card.supplierId = event.supplierKey;
    for (const auto& id : event.categoryIds)
        if (!id.isEmpty()) card.categoryIds.push_back(id);
    card.description = event.description;
    for (const auto& stock : event.shopStocks)
        card.shopStocks.push_back({stock.shopId, numberOr(stock.quantity, 0), numberOr(stock.minimum, 0)});
    card.isScalable = event.isScalable;
    // The check has already established that a weighed card's PLU parses as a number.
    if (event.isScalable) card.scalePlu = event.plu.trimmed().toLongLong();
    // What the cashier chose wins; the registry's classification and package codes fill the
    // company's fields for them otherwise.
    std::map<QString, QString> values;
    for (const auto& [systemName, value] : {std::pair{QStringLiteral("CLASS_CODE"), now.draft.ikpu},
                                            std::pair{QStringLiteral("PACKAGE_CODE_OFD"), now.draft.packageCode}}) {
        if (!value || value->trimmed().isEmpty()) continue;
        // The draft's codes find their field by system name but are stored by field id, the key
        // the form's values use. A company without such a field does not get the code.
        for (const auto& f : now.customFields)
            if (f.systemName == systemName) values[f.id] = value->trimmed();
    }
    // Blank values overwrite too: a field the form sends empty removes the registry's code,
    // because the loop below skips empty values.
    for (const auto& [id, value] : event.customFieldValues) values[id] = value.trimmed();
    // Goes through the company's fields, so values come out in that order and an id that is not
    // among them is dropped.
    for (const auto& f : now.customFields)
        if (auto it = values.find(f.id); it != values.end() && !it->second.isEmpty())
            card.customFields.push_back({f.id, it->second, f.name, f.systemName});
    return card;
}

// Marks the faulty fields, then reports the first reason to stop, and returns true when the
// submission must end here. Unreadable numbers come before missing fields, and those before
// unfinished photos.
bool CreateProductBloc::refusedOnCheck(const CreateProductSubmitted& event, Emit& emit) const {
    auto checked = emit.state();
    checked.nameError = event.name.trimmed().isEmpty();
    checked.barcodeError = event.barcode.trimmed().isEmpty();
    checked.unitError = !event.unitId || event.unitId->isEmpty();
    bool pluNumber = false;
    // The converted number is not used, only whether the conversion worked; a blank text fails it.
    event.plu.trimmed().toLongLong(&pluNumber);
    checked.pluError = event.isScalable && !pluNumber;
    // An unreadable price counts as missing here, so its field is marked even though the notice
    // names the number.
    checked.supplyError = missingPrice(event.supplyPrice);
    checked.retailError = missingPrice(event.retailPrice);
    // Emitted even when nothing is wrong, which clears the marks of an earlier attempt.
    emit(checked);
    // A text no field reads is never taken for 0 or for none: nothing is made of it.
    if (const std::optional<QString> refusal = unreadableNumbers(event)) {
        emit.effect(ProductRefusedEffect{*refusal});
        return true;
    }
    if (checked.nameError || checked.barcodeError || checked.unitError || checked.pluError || checked.supplyError || checked.retailError) {
        // The marks show where; the notice says why nothing was made.
        emit.effect(ProductRefusedEffect{l10n("FILL_ALL_FIELDS")});
        return true;
    }
    const auto& photos = emit.state().photos;
    // createProduct receives the photos from the state, so an upload still under way has to finish
    // first.
    if (std::any_of(photos.begin(), photos.end(), [](const auto& p) { return p.status == ProductPhotoStatus::uploading; })) {
        emit.effect(ProductRefusedEffect{l10n("PHOTOS_STILL_UPLOADING")});
        return true;
    }
    return false;
}

// The steps run from free to costly: local checks, the barcode question, the margin, and only then
// anything that is created. An exit after the status became inProgress sets it to ready again or
// to success; otherwise the form would accept no further press.
QCoro::Task<> CreateProductBloc::onSubmitted(CreateProductSubmitted event, Emit emit) {
    if (emit.state().status == CreateProductStatus::loading) {
        // Units, fields and the registry's record are not in yet: the press is answered once they are.
        if (emit.state().submitHeld) co_return;
        auto held = emit.state();
        held.submitHeld = true;
        emit(held);
        co_return;
    }
    if (emit.state().status != CreateProductStatus::ready || emit.state().supplierInProgress) co_return;
    if (refusedOnCheck(event, emit)) co_return;
    // The card is fixed before the first wait, so later edits in the form do not reach it.
    CreateProductEntity card = cardOf(event);
    auto busy = emit.state();
    busy.status = CreateProductStatus::inProgress;
    emit(busy);
    // The consent holds for one barcode. A cashier who agreed to one and then typed another is
    // asked again, and the trimmed text is compared because that is what the question carried.
    if (event.duplicateBarcodeConfirmed != card.barcode) {
        // A second product with a barcode another holds makes every scan of it ask which of the two:
        // the cashier is asked first.
        auto finding = valueOrNothing(_repository->findBarcodeHolder(card.barcode, QString()), QStringLiteral("CreateProductBloc: barcode holder"));
        // A search that failed gives no holder, and the creation goes on without the question.
        const std::optional<std::optional<BarcodeHolderEntity>> holder = co_await emit.guard(std::move(finding));
        if (holder && *holder) {
            auto ready = emit.state();
            // Back to ready before the question is shown: the agreed submission arrives as a new
            // event and is accepted only in that status.
            ready.status = CreateProductStatus::ready;
            emit(ready);
            emit.effect(DuplicateBarcodeEffect{card.barcode, (*holder)->name});
            co_return;
        }
    }
    // The rate as it is now: sync may have changed it since the sheet opened.
    auto rating = valueOrNothing(_repository->loadExchangeRate(), QStringLiteral("CreateProductBloc: exchange rate"));
    // If the rate cannot be loaded now, the one from the opening is used.
    const double rate = (co_await emit.guard(std::move(rating))).value_or(emit.state().exchangeRate);
    // With a supply price of 10 and a rate of 12000, a retail price of 110000 lies below the cost
    // of 120000 and is refused unless the company permits it.
    if (shouldBlockNegativeMargin(_repository->checkPermitNegativeMargin(), rate, card.retailPrice, card.supplyPrice)) {
        auto ready = emit.state();
        ready.status = CreateProductStatus::ready;
        emit(ready);
        emit.effect(ProductRefusedEffect{l10n("NEGATIVE_MARGINALITY_ERROR")});
        co_return;
    }
    // Read once, so the brand step and the product step act on the same answer even if the
    // connection changes between them.
    const bool online = _repository->checkInternetConnection();
    // A PLU drawn without the connection is a local guess: the card then waits in the queue.
    const bool pluOffline = card.isScalable && emit.state().generatedPlu && emit.state().generatedPlu->generatedOffline &&
                            emit.state().generatedPlu->code == event.plu.trimmed();

    // Collects the reason from either the brand or the product, so both failures share the way
    // back at the end.
    std::optional<QString> failure;
    if (event.brandKey && !event.brandKey->isEmpty()) {
        card.brandId = event.brandKey;
    } else if (event.brandKey && online && !event.brandName.trimmed().isEmpty()) {
        // The registry's brand is new to the company: it is created now, never sent as an id.
        auto creating = attempt(_repository->createBrand(event.brandName.trimmed()));
        const Attempt<Option> created = co_await emit.guard(std::move(creating));
        // A brand that could not be created stops the submission; the card is not created without
        // it. Offline the brand step is skipped and the card goes without a brand id.
        if (created.failure) {
            failure = cardRefusalText(created.failure);
        } else {
            card.brandId = created.value->key;
        }
    }
    if (!failure) {
        auto creating = attempt(_repository->createProduct(card, _shopId, !online, emit.state().photos, pluOffline));
        const Attempt<CreatedProductEntity> created = co_await emit.guard(std::move(creating));
        if (!created.failure) {
            auto done = emit.state();
            done.status = CreateProductStatus::success;
            emit(done);
            // The success state is emitted before the effect, which also tells whether the card
            // was stored on this computer.
            emit.effect(ProductCreatedEffect{created.value->product, created.value->storedLocally});
            co_return;
        }
        Log::e(QStringLiteral("CreateProductBloc: create failed"), created.failure);
        failure = cardRefusalText(created.failure);
    }
    auto back = emit.state();
    back.status = CreateProductStatus::ready;
    emit(back);
    // A reason is present here in both cases: a failed brand or a failed creation has set it, and
    // success has already returned.
    emit.effect(ProductRefusedEffect{*failure});
}

QCoro::Task<> CreateProductBloc::onPluRequested(Emit emit) {
    QString refusal;
    // The callbacks capture the local refusal by reference, which works because this coroutine
    // waits for the task and keeps the variable alive.
    auto drawing = emit.track(
        &CreateProductState::pluInProgress, _repository->generatePlu(),
        [](CreateProductState& s, std::optional<GeneratedPlu> plu) {
            // An answer without a PLU leaves the earlier one in the state.
            if (plu) s.generatedPlu = std::move(*plu);
        },
        [&refusal](CreateProductState&, const std::exception_ptr& error) { refusal = cardRefusalText(error); },
        QStringLiteral("CreateProductBloc: PLU"));
    const bool drawn = co_await std::move(drawing);
    if (!drawn) emit.effect(ProductRefusedEffect{refusal});
}

QCoro::Task<> CreateProductBloc::onCustomFieldValuesRequested(CreateProductCustomFieldValuesRequested event, Emit emit) {
    // Loading is tracked by field id, so a repeated request for one field is ignored while
    // different fields can load side by side.
    if (emit.state().loadingCustomFieldIds.contains(event.fieldId)) co_return;
    auto asking = emit.state();
    asking.loadingCustomFieldIds.insert(event.fieldId);
    emit(asking);
    // The repository answers an empty list rather than fail.
    auto loading = _repository->loadCustomFieldValues(event.fieldId);
    std::vector<Option> values = co_await emit.guard(std::move(loading));
    // Taken anew after the wait, so values that arrived for other fields meanwhile are not
    // overwritten.
    auto next = emit.state();
    next.loadingCustomFieldIds.erase(event.fieldId);
    next.customFieldValues[event.fieldId] = std::move(values);
    emit(next);
}

QCoro::Task<> CreateProductBloc::onSupplierCreateRequested(CreateProductSupplierCreateRequested event, Emit emit) {
    const QString name = event.name.trimmed();
    // A blank name ends quietly, with no request and no notice.
    if (name.isEmpty()) co_return;
    QString refusal;
    auto creating = emit.track(
        &CreateProductState::supplierInProgress, _repository->createSupplier(name),
        [](CreateProductState& s, Option supplier) {
            // The list gets its copy first, because the next line moves the supplier away.
            // createdSupplier singles out the new entry for the form.
            s.suppliers.insert(s.suppliers.begin(), supplier);
            s.createdSupplier = std::move(supplier);
        },
        [&refusal](CreateProductState&, const std::exception_ptr& error) { refusal = cardRefusalText(error); },
        QStringLiteral("CreateProductBloc: supplier"));
    const bool created = co_await std::move(creating);
    if (!created) emit.effect(ProductRefusedEffect{refusal});
}

QCoro::Task<> CreateProductBloc::onCustomFieldCreateRequested(CreateProductCustomFieldCreateRequested event, Emit emit) {
    const QString name = event.name.trimmed();
    if (name.isEmpty()) co_return;
    QString refusal;
    auto creating = emit.track(
        &CreateProductState::addFieldInProgress, _repository->createCustomField(name),
        [](CreateProductState& s, ProductCustomFieldEntity field) { s.customFields.push_back(std::move(field)); },
        [&refusal](CreateProductState&, const std::exception_ptr& error) { refusal = cardRefusalText(error); },
        QStringLiteral("CreateProductBloc: custom field"));
    const bool created = co_await std::move(creating);
    if (!created) emit.effect(ProductRefusedEffect{refusal});
}

// Asked of the repository on each call and not kept in the state, so a changed setting shows at
// the next call.
PriceCurrencies CreateProductBloc::priceCurrencies() const { return _repository->priceCurrencies(); }

}  // namespace marvo::product_card
