/*
 * Connects the application table row with ApplicationFields in both directions. Reading goes from
 * row to struct in ofRow; writing goes from entity to struct through ofEntity and from there to
 * the row. Only the row's full definition is needed here, since the entity is merely passed on by
 * reference.
 */
#include "core/database_sqlite/tables/application_table.h"
#include "shared/data/application_fields.h"
#include "shared/data/application_mappers.h"

namespace marvo {

ApplicationFields application_fields::ofRow(const ApplicationTableData& r) {
    ApplicationFields f;
    f.id = r.id;
    f.sessionId = r.sessionId;
    f.language = r.language;
    f.name = r.name;
    // Left absent when the row has no list, which keeps that case distinct from an empty list
    // until the entity is built.
    if (r.phoneNumbersJson) f.phoneNumbers = r.phoneNumbersJson->values;
    f.email = r.email;
    f.site = r.site;
    f.shortDescription = r.shortDescription;
    f.fullDescription = r.fullDescription;
    f.image = r.image;
    f.price = r.price;
    f.priceInfo = r.priceInfo;
    f.priceCurrency = r.priceCurrency;
    f.trialDaysLimit = r.trialDaysLimit;
    f.createdBy = r.createdBy;
    f.category = r.category;
    f.footerInstallInfo = r.footerInstallInfo;
    f.eventActivate = r.eventActivate;
    f.eventEdit = r.eventEdit;
    f.eventDeactivate = r.eventDeactivate;
    f.status = r.status;
    f.createdAt = r.createdAt;
    f.deletedAt = r.deletedAt;
    // Any status other than 1 counts as inactive.
    f.isCompanyStatusActive = r.appCompanyStatus == 1;
    f.appActivateDate = r.appActivateDate;
    return f;
}

ApplicationTableData ApplicationEntityMapper::toTableData(const ApplicationEntity& entity) {
    const ApplicationFields f = application_fields::ofEntity(entity);
    ApplicationTableData r;
    r.id = f.id;
    r.sessionId = f.sessionId;
    r.language = f.language;
    r.name = f.name;
    // ofEntity always sets the list; value_or covers an absent one by storing an empty list.
    r.phoneNumbersJson = PhoneNumberList{f.phoneNumbers.value_or(QStringList())};
    r.email = f.email;
    r.site = f.site;
    r.shortDescription = f.shortDescription;
    r.fullDescription = f.fullDescription;
    r.image = f.image;
    r.price = f.price;
    r.priceInfo = f.priceInfo;
    r.priceCurrency = f.priceCurrency;
    r.trialDaysLimit = f.trialDaysLimit;
    r.createdBy = f.createdBy;
    r.category = f.category;
    r.footerInstallInfo = f.footerInstallInfo;
    r.eventActivate = f.eventActivate;
    r.eventEdit = f.eventEdit;
    r.eventDeactivate = f.eventDeactivate;
    r.status = f.status;
    r.createdAt = f.createdAt;
    r.deletedAt = f.deletedAt;
    // The flag holds only two states, so any other status number is not restored.
    r.appCompanyStatus = f.isCompanyStatusActive ? 1 : 0;
    r.appActivateDate = f.appActivateDate;
    return r;
}

}  // namespace marvo
