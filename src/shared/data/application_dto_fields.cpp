/*
 * Copies a server record into ApplicationFields, the neutral struct from which the entity is then
 * built.
 */
#include <stdexcept>

#include "core/network/clients/applications/applications_api_client.h"
#include "shared/data/application_fields.h"
#include "shared/data/mapper_numbers.h"

namespace marvo::application_fields {

ApplicationFields ofDto(const ApplicationDto& d) {
    // The id is the one field that must be present; other optional values stay absent when
    // missing.
    if (!d.id) throw std::logic_error("application response has no id");
    ApplicationFields f;
    f.id = *d.id;
    f.sessionId = d.sessionId;
    f.language = d.language;
    f.name = d.name;
    // The list is set even when empty, unlike ofRow, which can leave it absent.
    f.phoneNumbers = QStringList(d.phoneNumbers.begin(), d.phoneNumbers.end());
    f.email = d.email;
    f.site = d.site;
    f.shortDescription = d.shortDescription;
    f.fullDescription = d.fullDescription;
    f.image = d.image;
    if (d.price) f.price = d.price->toDouble();
    f.priceInfo = d.priceInfo;
    f.priceCurrency = d.priceCurrency;
    f.trialDaysLimit = asInteger(d.trialDaysLimit);
    f.createdBy = d.createdBy;
    f.category = d.category;
    f.footerInstallInfo = d.footerInstallInfo;
    f.eventActivate = d.eventActivate;
    f.eventEdit = d.eventEdit;
    f.eventDeactivate = d.eventDeactivate;
    f.status = asInteger(d.status);
    f.createdAt = d.createdAt;
    f.deletedAt = d.deletedAt;
    // Only a status of exactly 1 is active; a missing status or a 2 gives false.
    f.isCompanyStatusActive = d.appCompanyStatus && d.appCompanyStatus->toDouble() == 1.0;
    f.appActivateDate = d.appActivateDate;
    return f;
}

}  // namespace marvo::application_fields
