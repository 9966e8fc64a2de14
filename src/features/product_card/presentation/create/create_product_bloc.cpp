#include "features/product_card/presentation/create/create_product_bloc.h"

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/product_card/domain/entities/product_card_errors.h"
#include "features/product_card/domain/product_codes.h"
#include "features/product_card/domain/repositories/product_card_repository.h"
#include "features/product_card/presentation/card_refusal_text.h"

namespace marvo::product_card {


CreateProductBloc::CreateProductBloc(std::shared_ptr<ProductCardRepository> repository, QString shopId)
    : Bloc(CreateProductState{}), _repository(std::move(repository)), _shopId(std::move(shopId)) {
    on<CreateProductStarted>([this](CreateProductStarted e, Emit emit) { return onStarted(std::move(e), std::move(emit)); });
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
        auto next = emit.state();
        next.generatedSku = sku;
        emit(next);
    });
}

QCoro::Task<> CreateProductBloc::onStarted(CreateProductStarted event, Emit emit) {
    auto next = emit.state();
    auto units = valueOrNothing(_repository->loadMeasurementUnits(), QStringLiteral("CreateProductBloc: units"));
    next.units = (co_await emit.guard(std::move(units))).value_or(std::vector<MeasurementUnitItemEntity>{});
    auto brands = valueOrNothing(_repository->loadBrands(), QStringLiteral("CreateProductBloc: brands"));
    next.brands = (co_await emit.guard(std::move(brands))).value_or(std::vector<Option>{});
    auto categories = valueOrNothing(_repository->loadCategories(), QStringLiteral("CreateProductBloc: categories"));
    next.categories = (co_await emit.guard(std::move(categories))).value_or(std::vector<Option>{});
    auto fields = valueOrNothing(_repository->loadCustomFields(), QStringLiteral("CreateProductBloc: custom fields"));
    next.customFields = (co_await emit.guard(std::move(fields))).value_or(std::vector<ProductCustomFieldEntity>{});
    auto rate = _repository->loadExchangeRate();
    next.exchangeRate = co_await emit.guard(std::move(rate));
    // The registry is asked every time; a failure opens the card empty.
    auto lookup = valueOrNothing(_repository->lookupProductByBarcode(event.barcode), QStringLiteral("CreateProductBloc: registry"));
    const std::optional<std::optional<Gs1LookupEntity>> found = co_await emit.guard(std::move(lookup));
    if (found && *found) {
        next.draft = buildGs1ProductDraft(next.brands, next.categories, **found);
        if (next.draft.brand && next.draft.brand->key.isEmpty()) next.brands.insert(next.brands.begin(), *next.draft.brand);
    }
    next.status = CreateProductStatus::ready;
    emit(next);
}

QCoro::Task<> CreateProductBloc::onSubmitted(CreateProductSubmitted event, Emit emit) {
    if (emit.state().status != CreateProductStatus::ready) co_return;
    auto checked = emit.state();
    checked.nameError = event.name.trimmed().isEmpty();
    checked.barcodeError = event.barcode.trimmed().isEmpty();
    checked.unitError = !event.unitId || event.unitId->isEmpty();
    emit(checked);
    if (checked.nameError || checked.barcodeError || checked.unitError) co_return;
    const double supply = event.supplyPrice.value_or(0);
    const double retail = event.retailPrice.value_or(0);
    if (shouldBlockNegativeMargin(_repository->checkPermitNegativeMargin(), emit.state().exchangeRate, retail, supply)) {
        emit.effect(ProductRefusedEffect{l10n("NEGATIVE_MARGINALITY_ERROR")});
        co_return;
    }
    auto busy = emit.state();
    busy.status = CreateProductStatus::inProgress;
    emit(busy);
    const bool online = _repository->checkInternetConnection();

    CreateProductEntity card;
    card.name = event.name.trimmed();
    card.sku = event.sku.trimmed();
    card.barcode = event.barcode.trimmed();
    card.supplyPrice = supply;
    card.retailPrice = retail;
    card.quantity = event.quantity.value_or(0);
    card.profitMargin = event.markup.value_or(markupFromRetail(supply, retail, emit.state().exchangeRate));
    card.wholesalePrice = event.wholesalePrice;
    card.measurementUnitId = event.unitId;
    for (const auto& unit : emit.state().units)
        if (unit.id == *event.unitId) {
            card.measurementUnitName = unit.name;
            card.measurementUnitShortName = unit.shortName;
        }
    if (event.categoryId && !event.categoryId->isEmpty()) card.categoryIds.push_back(*event.categoryId);
    card.description = event.description;
    // The registry's classification and package codes go into the company's fields for them.
    for (const auto& [systemName, value] : {std::pair{QStringLiteral("CLASS_CODE"), emit.state().draft.ikpu},
                                            std::pair{QStringLiteral("PACKAGE_CODE_OFD"), emit.state().draft.packageCode}}) {
        if (!value || value->trimmed().isEmpty()) continue;
        for (const auto& f : emit.state().customFields)
            if (f.systemName == systemName) card.customFields.push_back({f.id, value->trimmed()});
    }

    std::optional<QString> failure;
    if (event.brandKey && !event.brandKey->isEmpty()) {
        card.brandId = event.brandKey;
    } else if (event.brandKey && online && !event.brandName.trimmed().isEmpty()) {
        // The registry's brand is new to the company: it is created now, never sent as an id.
        auto creating = attempt(_repository->createBrand(event.brandName.trimmed()));
        const Attempt<Option> created = co_await emit.guard(std::move(creating));
        if (created.failure) {
            failure = cardRefusalText(created.failure);
        } else {
            card.brandId = created.value->key;
        }
    }
    if (!failure) {
        auto creating = attempt(_repository->createProduct(card, _shopId, !online, {}, false));
        const Attempt<SaleProductEntity> created = co_await emit.guard(std::move(creating));
        if (!created.failure) {
            auto done = emit.state();
            done.status = CreateProductStatus::success;
            emit(done);
            emit.effect(ProductCreatedEffect{*created.value});
            co_return;
        }
        Log::e(QStringLiteral("CreateProductBloc: create failed"), created.failure);
        failure = cardRefusalText(created.failure);
    }
    auto back = emit.state();
    back.status = CreateProductStatus::ready;
    emit(back);
    emit.effect(ProductRefusedEffect{*failure});
}

}  // namespace marvo::product_card
