#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

#include "shared/domain/application_entity.h"

namespace marvo {

// The catalogue id of the MarvoPay payment application.
inline const QString marvoPayApplicationId = QStringLiteral("fba7245c-8522-48fb-a1a4-9afd778878e9");

// The payment application is needed but the catalogue does not list it.
class ApplicationNotInCatalogue : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "ApplicationNotInCatalogue"; }
};

// The application was not removed, and putting its shops back on at the payment service failed
// too: they stay switched off.
class ApplicationShopsLeftOff : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "ApplicationShopsLeftOff"; }
};

// The company's add-on applications from the back office's catalogue.
class ApplicationsRepository {
public:
    virtual ~ApplicationsRepository() = default;
    // The payment application, or none for a company whose retail currency is not "UZS".
    // Throws ApplicationNotInCatalogue when such a company's catalogue lacks it.
    virtual QCoro::Task<std::optional<ApplicationEntity>> getMarvoPayApplication() = 0;
    // An empty id stands for the payment application, looked up in the catalogue.
    virtual QCoro::Task<> activate(QString applicationId) = 0;
    // Switches the configured shops off at the payment service, then removes the application. When
    // the removal is refused the shops are put back as they were.
    virtual QCoro::Task<> deactivate(QString applicationId) = 0;
};

}  // namespace marvo
