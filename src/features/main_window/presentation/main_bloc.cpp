#include "features/main_window/presentation/main_bloc.h"

#include "core/local_source/local_storage.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/logging/log.h"
#include "features/main_window/data/main_repository.h"
#include "shared/domain/record.h"

namespace marvo {

bool MainState::operator==(const MainState& o) const {
    return changeShopStatus == o.changeShopStatus && getPermissionsStatus == o.getPermissionsStatus &&
           getUserStatus == o.getUserStatus && company == o.company && user == o.user && shops == o.shops &&
           permissions == o.permissions;
}

MainBloc::MainBloc(std::shared_ptr<MainRepository> repository, LocalStorage& storage)
    : Bloc(MainState{}), _repository(std::move(repository)), _storage(storage) {
    on<MainChangeStatus>([](MainChangeStatus e, Emitter<MainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        if (e.changeShopStatus) next.changeShopStatus = *e.changeShopStatus;
        if (e.getPermissionsStatus) next.getPermissionsStatus = *e.getPermissionsStatus;
        if (e.getUserStatus) next.getUserStatus = *e.getUserStatus;
        emit(next);
        co_return;
    });
    on<SetUserSelf>([](SetUserSelf e, Emitter<MainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.user = std::move(e.user);
        next.getUserStatus = SubmissionStatus::success;
        emit(next);
        co_return;
    });
    on<SetShopsEvent>([](SetShopsEvent e, Emitter<MainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.shops = std::move(e.shops);
        emit(next);
        co_return;
    });
    on<ChangeShopEvent>([this](ChangeShopEvent e, Emitter<MainState> emit) { return onChangeShop(std::move(e), std::move(emit)); });
    on<SetPermissions>([](SetPermissions e, Emitter<MainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.permissions = std::move(e.permissions);
        next.getPermissionsStatus = SubmissionStatus::success;
        emit(next);
        co_return;
    });
    on<SetCompanyEvent>([](SetCompanyEvent e, Emitter<MainState> emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.company = std::move(e.company);
        emit(next);
        co_return;
    });

    // A derived stream lives only while somebody holds it: the state machine keeps each one.
    auto company = _repository->getCompany(_storage.companyId());
    auto user = _repository->watchUserSelf();
    auto shops = _repository->watchShops();
    auto permissions = _repository->getUserPermissions();
    _streams = {std::make_shared<decltype(company)>(company), std::make_shared<decltype(user)>(user),
                std::make_shared<decltype(shops)>(shops), std::make_shared<decltype(permissions)>(permissions)};
    _subscriptions.push_back(company.listen(
        [this](const std::optional<CompanyEntity>& c) {
            if (c) add(SetCompanyEvent{*c});
        },
        [](std::exception_ptr error) { Log::e(QStringLiteral("MainBloc: the company could not be read"), error); }));
    _subscriptions.push_back(user.listen([this](const UserEntity& u) { add(SetUserSelf{u}); }));
    _subscriptions.push_back(shops.listen([this](const std::vector<ShopEntity>& list) { add(SetShopsEvent{list}); },
                                          [](std::exception_ptr error) { Log::e(QStringLiteral("MainBloc error"), error); }));
    _subscriptions.push_back(permissions.listen([this](const PermissionsBySlug& p) { add(SetPermissions{p}); }));
}

MainBloc::~MainBloc() { MainBloc::close(); }

void MainBloc::close() {
    for (auto& s : _subscriptions) s.cancel();
    _subscriptions.clear();
    _streams.clear();
    // The repository holds the session's clients: a closed window lets go of them at once.
    _repository.reset();
    Bloc::close();
}

QCoro::Task<> MainBloc::bindCurrentCashbox(QString cashboxId) {
    std::shared_ptr<MainRepository> repository = _repository;  // kept for the call, even past a close
    if (!repository) throw ChangeNotConfirmed("the main window has closed");
    co_await repository->bindCurrentCashbox(cashboxId);
}

QCoro::Task<> MainBloc::onChangeShop(ChangeShopEvent event, Emitter<MainState> emit) {
    const UserEntity& user = emit.state().user;
    Log::i(QStringLiteral("[cashbox-gate] shop change requested: from=") + user.currentShopId.value_or(QString()) +
           QStringLiteral(" to=") + event.newShopId + QStringLiteral(" boundCashboxId=\"") + user.currentCashboxId +
           QStringLiteral("\" storedShopId=") + _storage.currentShopId().value_or(QString()));
    bool confirmed = false;
    std::shared_ptr<MainRepository> repository = _repository;  // kept for the call, even past a close
    if (!repository) co_return;
    try {
        co_await emit.guard(repository->changeShop(event.newShopId, event.shopName));
        confirmed = true;
    } catch (const HandlerEnded&) {
        throw;
    } catch (...) {
        Log::e(QStringLiteral("MainBloc: the shop change was not confirmed"), std::current_exception());
    }
    // Screens saved for the old shop are not shown in the new one; cleared whatever the outcome.
    if (HydratedStorage* saved = HydratedStorage::instance()) {
        try {
            co_await emit.guard(saved->clear());
        } catch (const HandlerEnded&) {
            throw;
        } catch (...) {
            Log::e(QStringLiteral("MainBloc: the saved screen state could not be cleared"), std::current_exception());
        }
    }
    auto next = emit.state();
    next.changeShopStatus = confirmed ? SubmissionStatus::success : SubmissionStatus::failure;
    emit(next);
}

}  // namespace marvo
