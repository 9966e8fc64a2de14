/*
 * Loads a stored product for correction, then saves the corrected card or deletes it. The status
 * in the state is the gate: a successful load first makes it ready, saving and deleting start only
 * from ready, and both return to ready when they end. Refusals, questions and completion go out as
 * effects, while input marks and the pickers' lists stay in the state. Two questions need a second
 * event from the page: a barcode held by another product must be sent again as confirmed, and a
 * deletion is carried out only by the confirming event.
 */
#include "features/product_card/presentation/edit/edit_product_bloc.h"

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/product_card/domain/entities/product_card_errors.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/domain/repositories/product_card_repository.h"
#include "features/product_card/presentation/card_refusal_text.h"

namespace marvo::product_card {

namespace {

// The stored values with the typed ones over them; an emptied value is dropped. Names come from the
// company's fields, else from the stored value.
std::vector<ProductCustomFieldValueEntity> correctedCustomFields(const std::vector<ProductCustomFieldValueEntity>& stored,
                                                                 const std::map<QString, QString>& typed,
                                                                 const std::vector<ProductCustomFieldEntity>& known) {
    // The map merges by field id. Stored a = red and b = 5 with typed b = blank and c = x end as a
    // = red and c = x: the blank replaces 5 and is then skipped, and a field the page did not send
    // keeps its stored value. The result comes out sorted by id.
    std::map<QString, QString> values;
    for (const auto& f : stored) values[f.characteristicId] = f.value;
    for (const auto& [id, value] : typed) values[id] = value.trimmed();
    std::vector<ProductCustomFieldValueEntity> fields;
    for (const auto& [id, value] : values) {
        if (value.isEmpty()) continue;
        ProductCustomFieldValueEntity field{id, value, {}, {}};
        for (const auto& f : known)
            if (f.id == id) field = {id, value, f.name, f.systemName};
        // Runs after the company's fields and only while the system name is still empty, so the
        // company's present name wins. It serves values whose field the company's list no longer
        // holds or could not supply.
        for (const auto& f : stored)
            if (f.characteristicId == id && field.systemName.isEmpty()) field = {id, value, f.name, f.systemName};
        fields.push_back(field);
    }
    return fields;
}

// The card as the save asks for it: the stored card with the fields the page sends.
OfflineProductEntity editedProductOf(const OfflineProductEntity& stored, const EditProductSaveRequested& event,
                                     const std::vector<ProductCustomFieldEntity>& fields) {
    // Gives 0 for a reading that is not a number. This relies on onSave having turned away
    // unreadable and out-of-range texts before it builds the card.
    const auto number = [](const FieldNumber& read) { return read.isNumber() ? read.value : 0.0; };
    // Starting from a copy keeps what the event does not carry, such as the sold quantity.
    OfflineProductEntity edited = stored;
    edited.name = event.name.trimmed();
    edited.sku = event.sku.trimmed();
    edited.barcode = event.barcode.trimmed();
    edited.supplyPrice = number(event.supplyPrice);
    edited.retailPrice = number(event.retailPrice);
    edited.quantity = number(event.quantity);
    edited.freePrice = event.freePrice;
    edited.profitMargin = number(event.markup);
    // Unlike the other prices, a wholesale price without a number is stored as none, so a typed 0
    // and an empty input stay different.
    edited.wholesalePrice = event.wholesalePrice.isNumber() ? std::optional<double>(event.wholesalePrice.value) : std::nullopt;
    // Three cases for the unit: not sent keeps the stored one, empty removes it, an id replaces
    // it. For the brand and the supplier below, not sent removes the stored one as well.
    if (event.unitId) edited.measurementUnitId = event.unitId->isEmpty() ? std::nullopt : event.unitId;
    edited.brandId = event.brandId && !event.brandId->isEmpty() ? event.brandId : std::nullopt;
    edited.supplierId = event.supplierId && !event.supplierId->isEmpty() ? event.supplierId : std::nullopt;
    edited.categoryIds = event.categoryIds;
    edited.description = event.description.isEmpty() ? std::nullopt : std::optional<QString>(event.description);
    edited.customFields = correctedCustomFields(edited.customFields, event.customFieldValues, fields);
    return edited;
}

}  // namespace

// `mayEdit` does not stop the card from loading; it is checked when a save or a deletion is asked
// for.
EditProductBloc::EditProductBloc(std::shared_ptr<ProductCardRepository> repository, QString productId, bool mayEdit)
    : Bloc(EditProductState{}), _repository(std::move(repository)), _productId(std::move(productId)), _mayEdit(mayEdit) {
    on<EditProductStarted>([this](EditProductStarted, Emit emit) { return onStarted(std::move(emit)); });
    // Droppable ignores a repeat of the same event while its handler runs. A save and a deletion
    // are kept apart by the status check at the start of their handlers.
    on<EditProductSaveRequested>([this](EditProductSaveRequested e, Emit emit) { return onSave(std::move(e), std::move(emit)); },
                                 EventMode::droppable);
    on<EditProductDeleteRequested>([this](EditProductDeleteRequested, Emit emit) { return onDeleteRequested(std::move(emit)); },
                                   EventMode::droppable);
    on<EditProductDeleteConfirmed>([this](EditProductDeleteConfirmed, Emit emit) { return onDelete(std::move(emit)); },
                                   EventMode::droppable);
    on<EditProductSkuRequested>([this](EditProductSkuRequested, Emit emit) -> QCoro::Task<> {
        auto drawing = _repository->generateSku();
        const QString sku = co_await emit.guard(std::move(drawing));
        // The state is read after the wait, so that changes other handlers made meanwhile are not
        // overwritten. The SKU is only offered here; the stored product does not change before a
        // save.
        auto next = emit.state();
        next.generatedSku = sku;
        emit(next);
    });
    on<EditProductCustomFieldValuesRequested>([this](EditProductCustomFieldValuesRequested e, Emit emit) {
        return onCustomFieldValuesRequested(std::move(e), std::move(emit));
    });
}

// The set of loading ids lets one request per field run at a time: a second one for the same field
// returns at once. The id must be in the set before the first wait for that to hold. After the
// answer a new request loads again and replaces the list.
QCoro::Task<> EditProductBloc::onCustomFieldValuesRequested(EditProductCustomFieldValuesRequested event, Emit emit) {
    if (emit.state().loadingCustomFieldIds.contains(event.fieldId)) co_return;
    auto asking = emit.state();
    asking.loadingCustomFieldIds.insert(event.fieldId);
    emit(asking);
    auto loading = _repository->loadCustomFieldValues(event.fieldId);
    std::vector<Option> values = co_await emit.guard(std::move(loading));
    auto next = emit.state();
    next.loadingCustomFieldIds.erase(event.fieldId);
    next.customFieldValues[event.fieldId] = std::move(values);
    emit(next);
}

// Works in two stages. The card, its sales count and the rate are required, and each is read only
// if the one before succeeded; the lists after them are optional. Nothing is emitted until the
// outcome is known, so the page receives the card and its lists in one state.
QCoro::Task<> EditProductBloc::onStarted(Emit emit) {
    // The card, the sales that use it and the rate its prices are coupled at; without them there
    // is nothing to correct.
    auto loading = attempt(_repository->loadOfflineProduct(_productId));
    const Attempt<std::optional<OfflineProductEntity>> loaded = co_await emit.guard(std::move(loading));
    std::exception_ptr failure = loaded.failure;
    // Two layers are flattened here: the outer value is absent when the read failed, the inner one
    // when no such product is stored. `failure` still tells the two apart.
    const std::optional<OfflineProductEntity> product = loaded.value.value_or(std::nullopt);
    int orders = 0;
    double exchangeRate = 1;
    if (!failure && product) {
        auto counting = attempt(_repository->loadOfflineProductOrderCount(_productId));
        const Attempt<int> counted = co_await emit.guard(std::move(counting));
        failure = counted.failure;
        orders = counted.value.value_or(0);
    }
    if (!failure && product) {
        auto rate = attempt(_repository->loadExchangeRate());
        const Attempt<double> rated = co_await emit.guard(std::move(rate));
        failure = rated.failure;
        exchangeRate = rated.value.value_or(1);
    }
    if (failure || !product) {
        auto next = emit.state();
        if (failure) Log::e(QStringLiteral("EditProductBloc: the card could not be loaded"), failure);
        // A read that threw ends as `failed` and is logged; a read that worked but found no card
        // ends as `missing`, with its own text.
        next.status = failure ? EditProductStatus::failed : EditProductStatus::missing;
        next.loadFailure = failure ? l10n("PRODUCT_EDIT_LOAD_FAILED") : l10n("PRODUCT_EDIT_LOCKED");
        emit(next);
        co_return;
    }
    auto next = emit.state();
    // The pickers' lists; one that cannot be read is offered empty.
    auto units = valueOrNothing(_repository->loadMeasurementUnits(), QStringLiteral("EditProductBloc: units"));
    next.units = (co_await emit.guard(std::move(units))).value_or(std::vector<MeasurementUnitItemEntity>{});
    auto brands = valueOrNothing(_repository->loadBrands(), QStringLiteral("EditProductBloc: brands"));
    next.brands = (co_await emit.guard(std::move(brands))).value_or(std::vector<Option>{});
    auto suppliers = valueOrNothing(_repository->loadSuppliers(), QStringLiteral("EditProductBloc: suppliers"));
    next.suppliers = (co_await emit.guard(std::move(suppliers))).value_or(std::vector<Option>{});
    auto tree = valueOrNothing(_repository->loadCategoryTree(), QStringLiteral("EditProductBloc: categories"));
    next.categoryTree = (co_await emit.guard(std::move(tree))).value_or(std::vector<CategoryNodeEntity>{});
    auto fields = valueOrNothing(_repository->loadCustomFields(), QStringLiteral("EditProductBloc: custom fields"));
    next.customFields = (co_await emit.guard(std::move(fields))).value_or(std::vector<ProductCustomFieldEntity>{});
    // The card goes into the same state as `ready`, so whoever sees `ready` also finds the card,
    // the count and the rate.
    next.product = product;
    next.unsentOrders = orders;
    next.exchangeRate = exchangeRate;
    next.status = EditProductStatus::ready;
    emit(next);
}

// The cheap checks come first: permission, marks, unreadable numbers and missing inputs, then the
// barcode question, the rate, the margin and the write. The status turns to in progress only after
// the input checks, and each exit after that must set it back to ready, or no later save or
// deletion would start.
QCoro::Task<> EditProductBloc::onSave(EditProductSaveRequested event, Emit emit) {
    if (emit.state().status != EditProductStatus::ready || !emit.state().product) co_return;
    if (!_mayEdit) {
        emit.effect(EditProductRefusedEffect{l10n("PRODUCT_EDIT_NOT_PERMITTED")});
        co_return;
    }
    // Every attempt tells which inputs are missing; a valid one clears what an earlier one marked.
    const double sold = emit.state().product->soldQuantity;
    const auto number = [](const FieldNumber& read) { return read.isNumber() ? read.value : 0.0; };
    // The values are filled by position. The quantity is judged together with what was already
    // sold: 0 typed with 3 sold makes 3 and passes, 0 typed with 0 sold is marked. A price that
    // cannot be read counts as 0 and is marked too, before its own refusal follows.
    const EditProductInputErrors errors{event.name.trimmed().isEmpty(),        event.sku.trimmed().isEmpty(),
                                        event.barcode.trimmed().isEmpty(),     number(event.supplyPrice) <= 0,
                                        number(event.retailPrice) <= 0,        number(event.quantity) + sold <= 0};
    auto marked = emit.state();
    marked.inputErrors = errors;
    emit(marked);
    // A text no field reads is never saved as 0 or as none.
    for (const FieldNumber& read : {event.supplyPrice, event.retailPrice, event.quantity, event.markup, event.wholesalePrice}) {
        // Stops at the first such text in the listed order, so one refusal is shown at a time. The
        // markup and the wholesale price have no mark of their own, so this message is all that
        // points to them.
        if (read.reading == FieldNumber::Reading::outOfRange || read.reading == FieldNumber::Reading::notANumber) {
            emit.effect(EditProductRefusedEffect{cardNumberRefusal(read).value_or(QString())});
            co_return;
        }
    }
    if (errors.any()) {
        emit.effect(EditProductRefusedEffect{l10n("FILL_ALL_FIELDS")});
        co_return;
    }
    const OfflineProductEntity edited = editedProductOf(*emit.state().product, event, emit.state().customFields);
    auto busy = emit.state();
    busy.status = EditProductStatus::inProgress;
    busy.running = EditProductAction::saving;
    emit(busy);
    // Sets the card back to ready before the message goes out, so it can be corrected and sent
    // again. For use only after `busy` was emitted.
    const auto refuse = [&emit](const QString& text) {
        auto next = emit.state();
        next.status = EditProductStatus::ready;
        next.running = EditProductAction::none;
        emit(next);
        emit.effect(EditProductRefusedEffect{text});
    };
    // The confirmation carries the barcode and not a plain yes: if 123 was confirmed and 456 is
    // typed afterwards, the two differ and 456 is looked up anew.
    if (event.duplicateBarcodeConfirmed != edited.barcode) {
        // As on creation: a second product with a barcode another holds makes every scan of it ask
        // which of the two, so the cashier is asked first. The card itself holds its own.
        auto finding = valueOrNothing(_repository->findBarcodeHolder(edited.barcode, _productId),
                                      QStringLiteral("EditProductBloc: barcode holder"));
        const std::optional<std::optional<BarcodeHolderEntity>> holder = co_await emit.guard(std::move(finding));
        // The outer optional is empty when the lookup failed, the inner one when no other product
        // holds the barcode. Both let the save go on, so a failed lookup does not block it.
        if (holder && *holder) {
            auto next = emit.state();
            next.status = EditProductStatus::ready;
            next.running = EditProductAction::none;
            emit(next);
            emit.effect(EditProductDuplicateBarcodeEffect{edited.barcode, (*holder)->name});
            co_return;
        }
    }
    // The rate as it is now: sync may have changed it since the page opened.
    auto rating = attempt(_repository->loadExchangeRate());
    // This rate serves the margin check below; the state keeps the one loaded with the card.
    const Attempt<double> rate = co_await emit.guard(std::move(rating));
    if (rate.failure) {
        Log::w(QStringLiteral("EditProductBloc: exchange rate"), rate.failure);
        refuse(cardRefusalText(rate.failure));
        co_return;
    }
    // Uses the corrected prices, not the stored ones. Nothing has been written yet, so a refusal
    // here leaves the stored card as it was.
    if (shouldBlockNegativeMargin(_repository->checkPermitNegativeMargin(), rate.value.value_or(1), edited.retailPrice,
                                  edited.supplyPrice)) {
        refuse(l10n("NEGATIVE_MARGINALITY_ERROR"));
        co_return;
    }
    auto saving = attempt(_repository->updateOfflineProduct(edited));
    // The attempt hands a failure back as a value instead of throwing, so the lines below restore
    // ready on both paths before the outcome is told.
    const Attempt<void> saved = co_await emit.guard(std::move(saving));
    auto next = emit.state();
    next.status = EditProductStatus::ready;
    next.running = EditProductAction::none;
    emit(next);
    if (saved.failure) {
        Log::w(QStringLiteral("EditProductBloc: save refused"), saved.failure);
        emit.effect(EditProductRefusedEffect{cardRefusalText(saved.failure)});
        co_return;
    }
    emit.effect(EditProductDoneEffect{EditProductOutcome::saved});
}

// Deletes nothing: it refreshes the count of sales and asks the page to confirm. The deletion
// itself waits for EditProductDeleteConfirmed.
QCoro::Task<> EditProductBloc::onDeleteRequested(Emit emit) {
    if (emit.state().status != EditProductStatus::ready) co_return;
    if (!_mayEdit) {
        emit.effect(EditProductRefusedEffect{l10n("PRODUCT_EDIT_NOT_PERMITTED")});
        co_return;
    }
    // Sales made since the page opened count too; an unreadable count keeps the one shown.
    auto counting = valueOrNothing(_repository->loadOfflineProductOrderCount(_productId), QStringLiteral("EditProductBloc: orders"));
    const std::optional<int> orders = co_await emit.guard(std::move(counting));
    auto next = emit.state();
    if (orders) next.unsentOrders = *orders;
    emit(next);
    emit.effect(EditProductConfirmDeleteEffect{next.unsentOrders});
}

// Checks status and permission again, because the confirmation is an event of its own and the
// state may have changed since the question was asked.
QCoro::Task<> EditProductBloc::onDelete(Emit emit) {
    if (emit.state().status != EditProductStatus::ready) co_return;
    if (!_mayEdit) {
        emit.effect(EditProductRefusedEffect{l10n("PRODUCT_EDIT_NOT_PERMITTED")});
        co_return;
    }
    // The card is ready again however the deletion ends; a refusal says why in an effect.
    const TrackSteps<EditProductState, EditProductStatus> steps{
        &EditProductState::status, EditProductStatus::inProgress, EditProductStatus::ready, EditProductStatus::ready,
        [](EditProductState& s) { s.running = EditProductAction::deleting; }};
    // Filled by the failure callback and read after the await, when `deleted` is false.
    QString refusal;
    // The steps set `running` only at the start, so both callbacks have to clear it; otherwise a
    // ready card would still name a deletion as running.
    auto deleting = emit.track(
        steps, _repository->deleteOfflineProduct(_productId), [](EditProductState& s) { s.running = EditProductAction::none; },
        [&refusal](EditProductState& s, const std::exception_ptr& error) {
            s.running = EditProductAction::none;
            // The number the cashier sees is the one that blocked the deletion.
            try {
                // Rethrown to reach the count that this one exception type carries; with any other
                // error the count in the state stays as it is.
                std::rethrow_exception(error);
            } catch (const OfflineProductStillNeededException& e) {
                s.unsentOrders = e.unsentOrders();
            } catch (...) {
            }
            refusal = cardRefusalText(error);
        },
        QStringLiteral("EditProductBloc: delete refused"));
    const bool deleted = co_await std::move(deleting);
    if (!deleted) {
        emit.effect(EditProductRefusedEffect{refusal});
        co_return;
    }
    emit.effect(EditProductDoneEffect{EditProductOutcome::deleted});
}

// Asked from the repository at each call and not kept in the state.
PriceCurrencies EditProductBloc::priceCurrencies() const { return _repository->priceCurrencies(); }

}  // namespace marvo::product_card
