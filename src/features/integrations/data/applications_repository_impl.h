#pragma once

#include "features/integrations/public/integrations.h"
#include "shared/data/settle_by_looking.h"

namespace marvo {

class ApplicationsApiClient;
class CompanyCurrencyDao;
class MarvoPayOnboardingRepository;

// The payment application in the back office's catalogue, for companies trading in sum ("UZS").
// Holds nothing of its own.
class ApplicationsRepositoryImpl final : public ApplicationsRepository {
public:
    ApplicationsRepositoryImpl(ApplicationsApiClient& api, CompanyCurrencyDao& currencies,
                               MarvoPayOnboardingRepository& onboarding)
        : _api(api), _currencies(currencies), _onboarding(onboarding) {}

    QCoro::Task<std::optional<ApplicationEntity>> getMarvoPayApplication() override;
    QCoro::Task<> activate(QString applicationId) override;
    QCoro::Task<> deactivate(QString applicationId) override;

private:
    QCoro::Task<std::optional<ApplicationEntity>> marvoPayFromCatalogue();
    // The given id, or the payment application's from the catalogue; throws when there is none.
    QCoro::Task<QString> resolvedId(QString applicationId);
    QCoro::Task<> removeAndRestore(QString id);
    // After an activation or removal whose answer was lost: whether the catalogue now has the
    // application `active` for the company, looked at once.
    QCoro::Task<Settlement> settleStatus(QString id, bool active);
    ApplicationsApiClient& _api;
    CompanyCurrencyDao& _currencies;
    MarvoPayOnboardingRepository& _onboarding;
};

}  // namespace marvo
