#include "features/catalog/presentation/catalog_columns_bloc.h"

#include "core/async/attempt.h"
#include "core/services/logging/log.h"

namespace marvo {

std::vector<CatalogColumn> CatalogColumnsState::sheetColumns() const {
    std::vector<CatalogColumn> shown = columns();
    std::erase(shown, CatalogColumn{CatalogColumnType::photo});
    return shown;
}

std::vector<CatalogColumn> catalogGridColumns(const CatalogColumnsState& columns, bool onScalesTab) {
    std::vector<CatalogColumn> shown = columns.columns();
    if (onScalesTab) shown.emplace_back(CatalogColumnType::plu);
    return shown;
}

CatalogColumnsBloc::CatalogColumnsBloc(std::shared_ptr<CatalogRepository> repository,
                                       std::shared_ptr<CatalogViewerSource> viewer, CatalogTableScope scope)
    : Bloc(CatalogColumnsState{}), _repository(std::move(repository)), _viewer(std::move(viewer)), _scope(std::move(scope)) {
    on<LoadTableSettings>([this](LoadTableSettings, Emit emit) { return _onLoadSettings(std::move(emit)); },
                          EventMode::restartable);
    on<OpenTableSettings>([](OpenTableSettings, Emit emit) -> QCoro::Task<> {
        const CatalogColumnsState& s = emit.state();
        emit.effect(ShowTableSettings{s.tableOptions, s.showByShops, s.shopsByRight(), s.currency});
        co_return;
    });
    on<UpdateTableOptions>([this](UpdateTableOptions e, Emit emit) {
        return _onUpdateOptions(std::move(e.options), e.showByShops, std::move(emit));
    });
    on<MoveCatalogColumn>([this](MoveCatalogColumn e, Emit emit) {
        const CatalogColumnsState& s = emit.state();
        auto options =
            reorderVisibleTableOption(e.column, e.visualIndex, s.tableOptions, s.showByShops, s.viewer.shopIdsByRight());
        return _onUpdateOptions(std::move(options), std::nullopt, std::move(emit));
    });
    _viewerHeard = _viewer->follow([this](const CatalogViewer& viewer) {
        if (isClosed()) return;
        CatalogColumnsState next = state();
        next.viewer = viewer;
        emit(std::move(next));
    });
}

CatalogColumnsBloc::~CatalogColumnsBloc() { CatalogColumnsBloc::close(); }

void CatalogColumnsBloc::close() {
    _viewerHeard.cancel();
    Bloc::close();
}

// The company's currencies decide whether the second-currency columns exist; the stored choice
// orders and shows the columns.
QCoro::Task<> CatalogColumnsBloc::_onLoadSettings(Emit emit) {
    const int edits = _optionEdits;
    auto currencyReading = attempt(_repository->getCurrency());
    const Attempt<CatalogCurrency> currency = co_await emit.guard(std::move(currencyReading));
    if (currency.failure) Log::e(QStringLiteral("CatalogColumnsBloc: the currencies could not be read"), currency.failure);
    auto shopsReading = attempt(_repository->getFilterChoices());
    const Attempt<CatalogFilterChoices> choices = co_await emit.guard(std::move(shopsReading));
    if (choices.failure) Log::e(QStringLiteral("CatalogColumnsBloc: the shops could not be read"), choices.failure);
    auto reading = attempt(_repository->getTableSettings(_scope.companyId, _scope.shopId));
    const Attempt<std::optional<CatalogTableSettingsEntity>> read = co_await emit.guard(std::move(reading));
    if (read.failure) Log::e(QStringLiteral("CatalogColumnsBloc: the column choice could not be read"), read.failure);
    CatalogColumnsState next = emit.state();
    if (!currency.failure) next.currency = *currency.value;
    if (!choices.failure) {
        next.shops.clear();
        for (const auto& shop : choices.value->shops) next.shops.push_back({shop.id, shop.name});
    }
    // A choice the user made meanwhile is newer than the stored one; it was made among the columns
    // offered before the currencies and shops came in, so it gets the columns they add, as the
    // next opening builds them from the saved choice.
    if (edits == _optionEdits) {
        const std::optional<CatalogTableSettingsEntity> stored = read.failure ? std::nullopt : *read.value;
        next.tableOptions = buildTableOptions(stored, next.currency, next.shops);
        next.showByShops = stored && stored->showByShops;
    } else {
        next.tableOptions =
            buildTableOptions(CatalogTableSettingsEntity{next.tableOptions, next.showByShops}, next.currency, next.shops);
    }
    emit(next);
}

QCoro::Task<> CatalogColumnsBloc::_onUpdateOptions(std::vector<TableSettingOption> options, std::optional<bool> showByShops,
                                                   Emit emit) {
    ++_optionEdits;
    CatalogColumnsState next = emit.state();
    if (showByShops) next.showByShops = *showByShops;
    const bool byShops = next.showByShops;
    // A choice made among the columns offered earlier (a settings dialog opened before the shops
    // came in) gets the columns offered now, as the next opening builds them from the saved choice.
    options = buildTableOptions(CatalogTableSettingsEntity{std::move(options), byShops}, next.currency, next.shops);
    next.tableOptions = options;
    emit(next);  // the grid follows at once, before the choice is written
    auto repository = _repository;
    const CatalogTableScope scope = _scope;
    auto save = [repository, scope, options, byShops]() {
        return repository->saveTableSettings(CatalogTableSettingsEntity{options, byShops}, scope.companyId, scope.shopId);
    };
    auto saving = attempt(_saves.run(save));
    const Attempt<void> saved = co_await emit.guard(std::move(saving));
    if (!saved.failure) co_return;
    Log::e(QStringLiteral("CatalogColumnsBloc: the column choice could not be saved"), saved.failure);
    emit.effect(CatalogSettingsSaveFailed{});
}

}  // namespace marvo
