#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "core/presentation/bloc.h"
#include "features/integrations/public/integrations.h"

namespace marvo {

enum class ApplicationsStatus { loading, loaded, failed };

struct ApplicationsState {
    ApplicationsStatus status = ApplicationsStatus::loading;
    std::vector<ApplicationEntity> applications;
    bool operator==(const ApplicationsState&) const = default;
};
[[nodiscard]] QString toString(const ApplicationsState& state);

struct ApplicationsLoadEvent {};
struct ApplicationsOpenEvent {
    ApplicationEntity application;
};
// The page opens the details of an application.
struct ApplicationOpened {
    ApplicationEntity application;
};
using ApplicationsEffect = std::variant<ApplicationOpened>;

// The catalogue screen: the payment application for a company trading in sum. Only the newest of
// overlapping loads decides what is shown.
class ApplicationsBloc : public Bloc<ApplicationsState, ApplicationsEffect> {
public:
    explicit ApplicationsBloc(std::shared_ptr<ApplicationsRepository> repository);

private:
    QCoro::Task<> onLoad(Emit emit);
    std::shared_ptr<ApplicationsRepository> _repository;
    int _generation = 0;
};

// Logs "<owner> error" and hands the error to the crash reporter.
void reportIntegrationError(const QString& owner, const std::exception_ptr& error);

}  // namespace marvo
