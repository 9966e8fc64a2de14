#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace marvo {

struct ApplicationDto;
struct ApplicationEntity;
struct ApplicationTableData;

// The integration's fields in a header of their own. The entity, the server record and the
// table row are declared with three record facilities whose headers cannot share a translation
// unit, so each mapper step sees one of them plus this struct.
struct ApplicationFields {
    QString id;
    std::optional<QString> sessionId, language, name;
    std::optional<QStringList> phoneNumbers;  // absent only where a table row had no list
    std::optional<QString> email, site, shortDescription, fullDescription, image;
    std::optional<double> price;
    std::optional<QString> priceInfo, priceCurrency;
    std::optional<qint64> trialDaysLimit;
    std::optional<QString> createdBy, category, footerInstallInfo, eventActivate, eventEdit, eventDeactivate;
    std::optional<qint64> status;
    std::optional<QString> createdAt, deletedAt;
    bool isCompanyStatusActive = false;
    std::optional<QString> appActivateDate;
};

namespace application_fields {
ApplicationFields ofDto(const ApplicationDto& dto);
ApplicationFields ofEntity(const ApplicationEntity& entity);
ApplicationFields ofRow(const ApplicationTableData& row);
}  // namespace application_fields

}  // namespace marvo
