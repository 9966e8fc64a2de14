#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// An integration of the company's marketplace and whether the company has it active.
struct ApplicationEntity {
    QString id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    std::vector<QString> phoneNumbers;
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    std::optional<double> price;
    std::optional<QString> priceInfo;
    std::optional<QString> priceCurrency;
    std::optional<qint64> trialDaysLimit;
    std::optional<QString> createdBy;
    std::optional<QString> category;
    std::optional<QString> footerInstallInfo;
    std::optional<QString> eventActivate;
    std::optional<QString> eventEdit;
    std::optional<QString> eventDeactivate;
    std::optional<qint64> status;
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    bool isCompanyStatusActive = false;
    std::optional<QString> appActivateDate;
};
template <>
struct EntityOf<ApplicationEntity> {
    using T = ApplicationEntity;
    static constexpr auto name = "ApplicationEntity";
    static constexpr auto fields = std::tuple{
        entityField("id", &T::id),
        entityField("sessionId", &T::sessionId),
        entityField("language", &T::language),
        entityField("name", &T::name),
        entityField("phoneNumbers", &T::phoneNumbers),
        entityField("email", &T::email),
        entityField("site", &T::site),
        entityField("shortDescription", &T::shortDescription),
        entityField("fullDescription", &T::fullDescription),
        entityField("image", &T::image),
        entityField("price", &T::price),
        entityField("priceInfo", &T::priceInfo),
        entityField("priceCurrency", &T::priceCurrency),
        entityField("trialDaysLimit", &T::trialDaysLimit),
        entityField("createdBy", &T::createdBy),
        entityField("category", &T::category),
        entityField("footerInstallInfo", &T::footerInstallInfo),
        entityField("eventActivate", &T::eventActivate),
        entityField("eventEdit", &T::eventEdit),
        entityField("eventDeactivate", &T::eventDeactivate),
        entityField("status", &T::status),
        entityField("createdAt", &T::createdAt),
        entityField("deletedAt", &T::deletedAt),
        entityField("isCompanyStatusActive", &T::isCompanyStatusActive),
        entityField("appActivateDate", &T::appActivateDate),
    };
};

// The details screen offers contacts when there is a phone number or a non-empty site.
inline bool hasContactInfo(const ApplicationEntity& app) {
    return !app.phoneNumbers.empty() || (app.site && !app.site->isEmpty());
}

}  // namespace marvo
