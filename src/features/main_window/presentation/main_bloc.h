#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/bloc.h"
#include "features/auth/public/auth_entities.h"
#include "features/main_window/public/main_window_entities.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {

class LocalStorage;
class MainRepository;
class MarvoPayRepository;

struct MainState {
    SubmissionStatus changeShopStatus = SubmissionStatus::initial;
    SubmissionStatus getPermissionsStatus = SubmissionStatus::inProgress;
    SubmissionStatus getUserStatus = SubmissionStatus::inProgress;
    MainCompanyEntity company;
    CompanyCurrenciesEntity companyCurrencies;
    UserEntity user;
    std::vector<ShopEntity> shops;
    PermissionsBySlug permissions;
    bool operator==(const MainState&) const;
};

// The server answered the shop change (or did not): the page tells the cashier once and, when it
// was confirmed, opens the current page again for the new shop.
struct ShopChangedEffect {
    bool confirmed = false;
    // What the page says instead of the plain failure: the answer was lost and a look at the
    // back office found the shop unchanged, or could not tell.
    std::optional<QString> messageKey;
    bool operator==(const ShopChangedEffect&) const = default;
};
using MainEffect = std::variant<ShopChangedEffect>;

struct SetCompanyCurrenciesEvent {
    CompanyCurrenciesEntity companyCurrencies;
};
struct SetUserSelf {
    UserEntity user;
};
struct SetShopsEvent {
    std::vector<ShopEntity> shops;
};
struct MainSetPermissions {
    PermissionsBySlug permissions;
};
struct MainSetCompanyEvent {
    MainCompanyEntity company;
};
struct ChangeShopEvent {
    QString newShopId;
    QString shopName;
};
// Settles the QR payments an earlier run left pending; sent once each time the main window is made.
struct ReconcileMarvoPayPayments {};

// The main window's state: the signed-in user, the shops, the permissions and the company, each
// followed live from the local database; and the shop change, which the server confirms over the
// websocket before anything local changes.
class MainBloc : public Bloc<MainState, MainEffect> {
public:
    // Without a QR payment repository, reconciling pending QR payments does nothing.
    MainBloc(std::shared_ptr<MainRepository> repository, LocalStorage& storage,
             std::shared_ptr<MarvoPayRepository> marvoPay = nullptr);
    ~MainBloc() override;
    void close() override;

    // Rebinds the cashbox after a cash-shift reconnect; throws when the server did not confirm.
    QCoro::Task<> bindCurrentCashbox(QString cashboxId);
    // Whether the user's current shop sells through WebKassa: its first cashbox decides.
    QCoro::Task<ShopIntegrations> shopIntegrations();

private:
    QCoro::Task<> onChangeShop(ChangeShopEvent event, Emit emit);

    std::shared_ptr<MainRepository> _repository;
    LocalStorage& _storage;
    std::shared_ptr<MarvoPayRepository> _marvoPay;
    std::vector<Subscription> _subscriptions;
    std::vector<std::shared_ptr<const void>> _streams;
};

}  // namespace marvo
