#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/integrations/domain/marvo_pay_onboarding_rules.h"
#include "features/integrations/public/integrations.h"

namespace marvo {

struct MarvoPayOnboardingState {
    MarvoPayOnboardingStep step = MarvoPayOnboardingStep::shops;
    std::vector<ShopEntity> shops;
    std::vector<MarvoPayShopConfigEntity> configured;
    // The configurations were read at start; after a failed read the submit reads them first.
    bool configuredKnown = false;
    std::vector<MarvoPayOnboardingRow> rows;
    bool loading = false;
    bool submitting = false;
    bool submitted = false;
    QString defaultIkpu;
    QString defaultPackageCode;
    QSet<MarvoPayFiscalField> editedFiscalFields;
    std::optional<QString> errorMessage;  // a message key
    bool operator==(const MarvoPayOnboardingState&) const = default;

    [[nodiscard]] bool hasAnyPaymeKey() const { return anyPaymeKey(rows); }
    [[nodiscard]] std::vector<MarvoPayOnboardingStep> steps() const;
    [[nodiscard]] bool isLastStep() const { return step == steps().back(); }
    [[nodiscard]] bool canSubmit() const { return !rows.empty() && !submitting; }
};
// The state for logs: rows with their secrets masked.
[[nodiscard]] QString toString(const MarvoPayOnboardingState& state);

struct MarvoPayOnboardingStartedEvent {};
struct MarvoPayOnboardingShopsSelectedEvent {
    std::vector<QString> shopIds;
};
struct MarvoPayOnboardingIdChangedEvent {
    QString shopId;
    MarvoPayIntegrationField field;
    QString value;
};
struct MarvoPayOnboardingApplyToAllEvent {
    MarvoPayIntegrationField field;
    QString value;
};
struct MarvoPayOnboardingFiscalChangedEvent {
    MarvoPayFiscalField field;
    QString value;
};
struct MarvoPayOnboardingStepSelectedEvent {
    MarvoPayOnboardingStep step;
};
struct MarvoPayOnboardingNextEvent {};
struct MarvoPayOnboardingSubmitEvent {};

// The submit saved the shops and installed the application.
struct MarvoPayInstalled {
    bool operator==(const MarvoPayInstalled&) const = default;
};
using MarvoPayOnboardingEffect = std::variant<MarvoPayInstalled>;

// The setup wizard: choose shops, type their provider ids, set the fiscal codes, then save every
// shop in one write and install the application. A submit that has started runs to its end even
// when the wizard is closed.
class MarvoPayOnboardingBloc : public Bloc<MarvoPayOnboardingState, MarvoPayOnboardingEffect> {
public:
    MarvoPayOnboardingBloc(QString applicationId, std::shared_ptr<MarvoPayOnboardingRepository> onboarding,
                           std::shared_ptr<ApplicationsRepository> applications, std::vector<ShopEntity> shops);

private:
    QCoro::Task<> onStarted(Emit emit);
    QCoro::Task<> onSubmit(Emit emit);
    QCoro::Task<bool> readConfigured(Emit emit);
    void goToStep(MarvoPayOnboardingStep target, const Emit& emit);
    // The new choice replaces the old one; stored ids fill a shop chosen anew.
    static void onShopsSelected(std::vector<QString> shopIds, const Emit& emit);
    // A copy of the current state with the message cleared.
    [[nodiscard]] static MarvoPayOnboardingState edit(const Emit& emit);
    QString _applicationId;
    std::shared_ptr<MarvoPayOnboardingRepository> _onboarding;
    std::shared_ptr<ApplicationsRepository> _applications;
};

}  // namespace marvo
