/*
 * Converts applications between the server record, the entity and the database row. Server data
 * becomes an entity first, and toTableData then turns the entity into a row for storage; the row
 * mapper leads back. Most fields are copied as they are, while the phone list, the numbers and the
 * company status change form on the way.
 */
#include "shared/data/application_mappers.h"

#include <stdexcept>

#include "core/database_sqlite/tables/application_table.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "shared/data/mapper_numbers.h"
#include "shared/domain/application_entity.h"

namespace marvo {

ApplicationEntity ApplicationDtoMapper::toEntity(const ApplicationDto& d) {
    // Checked before anything is copied, because the entity's id is a plain value with no way to
    // express "missing".
    if (!d.id) throw std::logic_error("application response has no id");
    ApplicationEntity e;
    e.id = *d.id;
    e.sessionId = d.sessionId;
    e.language = d.language;
    e.name = d.name;
    e.phoneNumbers.assign(d.phoneNumbers.begin(), d.phoneNumbers.end());
    e.email = d.email;
    e.site = d.site;
    e.shortDescription = d.shortDescription;
    e.fullDescription = d.fullDescription;
    e.image = d.image;
    // An absent price stays absent instead of becoming 0.
    if (d.price) e.price = d.price->toDouble();
    e.priceInfo = d.priceInfo;
    e.priceCurrency = d.priceCurrency;
    e.trialDaysLimit = asInteger(d.trialDaysLimit);
    e.createdBy = d.createdBy;
    e.category = d.category;
    e.footerInstallInfo = d.footerInstallInfo;
    e.eventActivate = d.eventActivate;
    e.eventEdit = d.eventEdit;
    e.eventDeactivate = d.eventDeactivate;
    e.status = asInteger(d.status);
    e.createdAt = d.createdAt;
    e.deletedAt = d.deletedAt;
    // The number is reduced to a flag: 1 gives true, while 0, 2 or no status give false.
    e.isCompanyStatusActive = d.appCompanyStatus && d.appCompanyStatus->toDouble() == 1.0;
    e.appActivateDate = d.appActivateDate;
    return e;
}

ApplicationEntity ApplicationTableDataMapper::toEntity(const ApplicationTableData& r) {
    ApplicationEntity e;
    e.id = r.id;
    e.sessionId = r.sessionId;
    e.language = r.language;
    e.name = r.name;
    // A row without a phone list gives an empty list in the entity.
    if (r.phoneNumbersJson) e.phoneNumbers.assign(r.phoneNumbersJson->values.begin(), r.phoneNumbersJson->values.end());
    e.email = r.email;
    e.site = r.site;
    e.shortDescription = r.shortDescription;
    e.fullDescription = r.fullDescription;
    e.image = r.image;
    e.price = r.price;
    e.priceInfo = r.priceInfo;
    e.priceCurrency = r.priceCurrency;
    e.trialDaysLimit = r.trialDaysLimit;
    e.createdBy = r.createdBy;
    e.category = r.category;
    e.footerInstallInfo = r.footerInstallInfo;
    e.eventActivate = r.eventActivate;
    e.eventEdit = r.eventEdit;
    e.eventDeactivate = r.eventDeactivate;
    e.status = r.status;
    e.createdAt = r.createdAt;
    e.deletedAt = r.deletedAt;
    e.isCompanyStatusActive = r.appCompanyStatus == 1;
    e.appActivateDate = r.appActivateDate;
    return e;
}

// The reverse of the row mapper, except for two details: an absent phone list comes back as an
// empty one, and the company status can only be 0 or 1.
ApplicationTableData ApplicationEntityMapper::toTableData(const ApplicationEntity& e) {
    ApplicationTableData r;
    r.id = e.id;
    r.sessionId = e.sessionId;
    r.language = e.language;
    r.name = e.name;
    // Always stores a list, so an entity without phone numbers writes an empty list, not an absent
    // one.
    r.phoneNumbersJson = PhoneNumberList{QStringList(e.phoneNumbers.begin(), e.phoneNumbers.end())};
    r.email = e.email;
    r.site = e.site;
    r.shortDescription = e.shortDescription;
    r.fullDescription = e.fullDescription;
    r.image = e.image;
    r.price = e.price;
    r.priceInfo = e.priceInfo;
    r.priceCurrency = e.priceCurrency;
    r.trialDaysLimit = e.trialDaysLimit;
    r.createdBy = e.createdBy;
    r.category = e.category;
    r.footerInstallInfo = e.footerInstallInfo;
    r.eventActivate = e.eventActivate;
    r.eventEdit = e.eventEdit;
    r.eventDeactivate = e.eventDeactivate;
    r.status = e.status;
    r.createdAt = e.createdAt;
    r.deletedAt = e.deletedAt;
    // A row read with status 2 became false in the entity and is written back here as 0.
    r.appCompanyStatus = e.isCompanyStatusActive ? 1 : 0;
    r.appActivateDate = e.appActivateDate;
    return r;
}

}  // namespace marvo
