#pragma once

#include <QSet>

#include <memory>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/integrations/domain/connected_shops.h"
#include "features/integrations/public/integrations.h"

namespace marvo {

class ShopRepository;

enum class ApplicationDetailsAction { refresh, onboarding, connectedShops, remove };

struct ApplicationDetailsState {
    ApplicationEntity application;
    QSet<ApplicationDetailsAction> running;
    bool operator==(const ApplicationDetailsState&) const = default;
    [[nodiscard]] bool isRunning(ApplicationDetailsAction a) const { return running.contains(a); }
};

struct ApplicationDetailsRefreshedEvent {};
struct ApplicationDetailsOnboardingRequestedEvent {};
struct ApplicationDetailsConnectedShopsRequestedEvent {};
struct ApplicationDetailsDeleteRequestedEvent {};
struct ApplicationDetailsDeleteConfirmedEvent {};

// Effects: open the wizard, open the connected shops, ask before deleting, show a failure.
struct OpenOnboardingSheet {
    QString applicationId;
    std::vector<ShopEntity> shops;
};
struct OpenConnectedShopsSheet {
    std::vector<ConnectedShop> rows;
};
struct ConfirmApplicationDelete {
    QString name;
};
struct ShowApplicationError {
    QString message;
};
using ApplicationDetailsEffect =
    std::variant<OpenOnboardingSheet, OpenConnectedShopsSheet, ConfirmApplicationDelete, ShowApplicationError>;

// The details of one catalogue application: refreshing it, opening the setup wizard or the
// connected shops, and deleting it. An action does not start twice, and the wizard and the
// deletion never overlap.
class ApplicationDetailsBloc : public Bloc<ApplicationDetailsState, ApplicationDetailsEffect> {
public:
    ApplicationDetailsBloc(ApplicationEntity application, std::shared_ptr<MarvoPayOnboardingRepository> onboarding,
                           std::shared_ptr<ApplicationsRepository> applications, std::shared_ptr<ShopRepository> shops);

private:
    using Body = std::function<QCoro::Task<>(Emit)>;
    QCoro::Task<> guarded(ApplicationDetailsAction action, Emit emit, Body body);
    QCoro::Task<std::optional<ApplicationEntity>> refreshedApplication();
    QCoro::Task<> reread(int generation, Emit emit);
    std::shared_ptr<MarvoPayOnboardingRepository> _onboarding;
    std::shared_ptr<ApplicationsRepository> _applications;
    std::shared_ptr<ShopRepository> _shops;
    int _generation = 0;
};

// The one text the screen shows for a failed action.
[[nodiscard]] QString integrationErrorMessage(const std::exception_ptr& error);

}  // namespace marvo
