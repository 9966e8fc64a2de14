/*
 * Feeds the main window's state from live reads of the repository and carries out a shop change.
 * The constructor registers one handler per event, then listens to five streams whose listeners
 * turn each value into an event, so the state is written in handlers and not in the listeners. The
 * shop change runs through several awaits, shows its progress in the state and ends with an effect
 * for the page. `close` cuts the streams and drops the repository, so calls arriving after it have
 * to cope with a null repository.
 */
#include "features/main_window/presentation/main_bloc.h"

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/local_source/local_storage.h"
#include "core/network/errors/answer_lost.h"
#include "core/presentation/hydrated_storage.h"
#include "core/services/logging/log.h"
#include "features/main_window/data/main_repository.h"
#include "features/payment/public/marvo_pay_repository.h"
#include "shared/domain/record.h"

namespace marvo {
namespace {

// Runs `task` to its end; answers whether it succeeded (a failure is logged under `what`).
QCoro::Task<bool> succeeds(QCoro::Task<> task, QString what) {
    // The failure ends here as `false`. Were it to escape, `onChangeShop` would stop at the
    // clearing step and leave `changeShopStatus` at inProgress.
    try {
        co_await std::move(task);
        co_return true;
    } catch (...) {
        Log::e(what, std::current_exception());
    }
    co_return false;
}

}  // namespace

// Names every field of MainState by hand. A field added there has to be added here too, or two
// states that differ in it alone compare equal.
bool MainState::operator==(const MainState& o) const {
    return changeShopStatus == o.changeShopStatus && getPermissionsStatus == o.getPermissionsStatus &&
           getUserStatus == o.getUserStatus && company == o.company && companyCurrencies == o.companyCurrencies && user == o.user && shops == o.shops &&
           permissions == o.permissions;
}

// The handlers are registered before the streams are listened to, so an event added by a listener
// finds its handler in place.
MainBloc::MainBloc(std::shared_ptr<MainRepository> repository, LocalStorage& storage,
                   std::shared_ptr<MarvoPayRepository> marvoPay)
    : Bloc(MainState{}), _repository(std::move(repository)), _storage(storage), _marvoPay(std::move(marvoPay)) {
    on<SetCompanyCurrenciesEvent>([this](SetCompanyCurrenciesEvent e, Emit emit) -> QCoro::Task<> {
        // The sale screens read the currencies from the settings; the writes are not waited for.
        const CompanyCurrenciesEntity& c = e.companyCurrencies;
        // A value the company lacks is stored as a default (UZS, 0, USD), while the state keeps it
        // absent. `c` refers into `e`, so these reads have to come before the move below.
        startDetached(_storage.setRetailCurrency(c.retailCurrency.value_or(QStringLiteral("UZS"))), QStringLiteral("MainBloc: retail currency"));
        startDetached(_storage.setRetailPrecision(c.retailPrecision.value_or(0)), QStringLiteral("MainBloc: retail precision"));
        startDetached(_storage.setSupplyCurrency(c.supplyCurrency.value_or(QStringLiteral("USD"))), QStringLiteral("MainBloc: supply currency"));
        auto next = emit.state();
        next.companyCurrencies = std::move(e.companyCurrencies);
        emit(next);
        co_return;
    });
    on<SetUserSelf>([](SetUserSelf e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.user = std::move(e.user);
        // `getUserStatus` starts as inProgress in MainState, so the first user to arrive is what
        // ends the waiting.
        next.getUserStatus = SubmissionStatus::success;
        emit(next);
        co_return;
    });
    on<SetShopsEvent>([](SetShopsEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.shops = std::move(e.shops);
        emit(next);
        co_return;
    });
    on<ChangeShopEvent>([this](ChangeShopEvent e, Emit emit) { return onChangeShop(std::move(e), std::move(emit)); });
    on<MainSetPermissions>([](MainSetPermissions e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.permissions = std::move(e.permissions);
        next.getPermissionsStatus = SubmissionStatus::success;
        emit(next);
        co_return;
    });
    on<ReconcileMarvoPayPayments>([this](ReconcileMarvoPayPayments, Emit) -> QCoro::Task<> {
        auto marvoPay = _marvoPay;  // held while the settling runs
        if (!marvoPay) co_return;
        try {
            auto settling = marvoPay->reconcile();
            co_await settling;
        } catch (...) {
            // The rows it could not settle stay for the next window.
            Log::e(QStringLiteral("MainBloc: the pending QR payments could not all be settled"), std::current_exception());
        }
    });
    on<MainSetCompanyEvent>([](MainSetCompanyEvent e, Emit emit) -> QCoro::Task<> {
        auto next = emit.state();
        next.company = std::move(e.company);
        emit(next);
        co_return;
    });

    // A derived stream lives only while somebody holds it: the state machine keeps each one.
    auto company = _repository->getCompany(_storage.companyId());
    auto currencies = _repository->getCompanyCurrencies();
    auto user = _repository->watchUserSelf();
    auto shops = _repository->watchShops();
    auto permissions = _repository->getUserPermissions();
    // The streams have different types. `shared_ptr<const void>` holds them in one list and still
    // destroys each one as its own type.
    _streams = {std::make_shared<decltype(company)>(company), std::make_shared<decltype(currencies)>(currencies),
                std::make_shared<decltype(user)>(user),
                std::make_shared<decltype(shops)>(shops), std::make_shared<decltype(permissions)>(permissions)};
    _subscriptions.push_back(company.listen(
        [this](const std::optional<MainCompanyEntity>& c) {
            // An absent company sends no event, so the state keeps the last one it had.
            if (c) add(MainSetCompanyEvent{*c});
        },
        [](std::exception_ptr error) { Log::e(QStringLiteral("MainBloc: the company could not be read"), error); }));
    _subscriptions.push_back(currencies.listen(
        [this](const std::optional<CompanyCurrenciesEntity>& c) {
            if (c) add(SetCompanyCurrenciesEvent{*c});
        },
        [](std::exception_ptr error) { Log::e(QStringLiteral("MainBloc: the company currencies could not be read"), error); }));
    _subscriptions.push_back(user.listen([this](const UserEntity& u) { add(SetUserSelf{u}); }));
    _subscriptions.push_back(shops.listen([this](const std::vector<ShopEntity>& list) { add(SetShopsEvent{list}); },
                                          [](std::exception_ptr error) { Log::e(QStringLiteral("MainBloc error"), error); }));
    _subscriptions.push_back(permissions.listen([this](const PermissionsBySlug& p) { add(MainSetPermissions{p}); }));
}

// May run after the page has already called `close`. The steps of this class can be repeated: by
// then the lists are empty and the repository pointer is null.
MainBloc::~MainBloc() { MainBloc::close(); }

void MainBloc::close() {
    // Cancelled first, so that no listener adds an event while the rest is taken down.
    for (auto& s : _subscriptions) s.cancel();
    _subscriptions.clear();
    _streams.clear();
    // The repository holds the session's clients: a closed window lets go of them at once.
    _repository.reset();
    Bloc::close();
}

QCoro::Task<> MainBloc::bindCurrentCashbox(QString cashboxId) {
    std::shared_ptr<MainRepository> repository = _repository;  // kept for the call, even past a close
    // Thrown rather than returned quietly, so that a caller doesn't take a closed window for a
    // confirmed rebind: `MainPage::reconnectToShift` then leaves the sales unmoved.
    if (!repository) throw ChangeNotConfirmed("the main window has closed");
    co_await repository->bindCurrentCashbox(cashboxId);
}

QCoro::Task<ShopIntegrations> MainBloc::shopIntegrations() {
    std::shared_ptr<MainRepository> repository = _repository;
    if (!repository) co_return ShopIntegrations{};
    // Copied before the read suspends, so a user event that arrives meanwhile doesn't change which
    // shop is looked for.
    const std::optional<QString> currentShop = state().user.currentShopId;
    auto read = repository->getShops();
    const std::vector<ShopEntity> shops = co_await read;
    for (const ShopEntity& shop : shops) {
        if (!currentShop || shop.id != *currentShop) continue;
        // Only the shop's first cashbox is looked at.
        const bool active = shop.cashBoxes && !shop.cashBoxes->empty() && shop.cashBoxes->front().webKassa == Status::active;
        co_return ShopIntegrations{active};
    }
    // Reached when the user has no current shop or the list doesn't contain it.
    co_return ShopIntegrations{};
}

QCoro::Task<> MainBloc::onChangeShop(ChangeShopEvent event, Emit emit) {
    const UserEntity& user = emit.state().user;
    Log::i(QStringLiteral("[cashbox-gate] shop change requested: from=") + user.currentShopId.value_or(QString()) +
           QStringLiteral(" to=") + event.newShopId + QStringLiteral(" boundCashboxId=\"") + user.currentCashboxId +
           QStringLiteral("\" storedShopId=") + _storage.currentShopId().value_or(QString()));
    std::shared_ptr<MainRepository> repository = _repository;  // kept for the call, even past a close
    if (!repository) co_return;
    auto next = emit.state();
    next.changeShopStatus = SubmissionStatus::inProgress;
    emit(next);
    // `attempt` hands a failure back as a value, so a refused change still goes through the
    // clearing and the final state below.
    auto shopChange = attempt(repository->changeShop(event.newShopId, event.shopName));
    const Attempt<void> changed = co_await emit.guard(std::move(shopChange));
    const bool confirmed = !changed.failure;
    if (changed.failure) Log::e(QStringLiteral("MainBloc: the shop change was not confirmed"), changed.failure);
    std::optional<QString> messageKey;
    // An empty key leaves `messageKey` unset, and the page then falls back to its general failure
    // text.
    if (const QString key = settledMessageKey(changed.failure); !key.isEmpty()) messageKey = key;
    // Screens saved for the old shop are not shown in the new one; cleared whatever the outcome.
    if (HydratedStorage* saved = HydratedStorage::instance()) {
        auto clearing = succeeds(saved->clear(), QStringLiteral("MainBloc: the saved screen state could not be cleared"));
        co_await emit.guard(std::move(clearing));
    }
    // Taken afresh, since user, shop or permission events may have changed the state during the
    // awaits. Emitting the earlier copy would put their old values back.
    next = emit.state();
    next.changeShopStatus = confirmed ? SubmissionStatus::success : SubmissionStatus::failure;
    emit(next);
    // Sent after the final state, because the page answers a confirmed change by navigating, and
    // that reads the state.
    emit.effect(ShopChangedEffect{confirmed, messageKey});
}

}  // namespace marvo
