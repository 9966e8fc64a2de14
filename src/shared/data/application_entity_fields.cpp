/*
 * Builds application entities from ApplicationFields and takes them apart again. Both toEntity
 * methods go through the same two steps: ofDto or ofRow fills the struct, then entityOf copies it
 * into the entity. The source types are only passed by reference here, so their full definitions
 * are not needed.
 */
#include "shared/data/application_fields.h"
#include "shared/data/application_mappers.h"
#include "shared/domain/application_entity.h"

namespace marvo {

namespace {
// A new field must be added here and in ofEntity, or it is silently lost in one direction.
ApplicationEntity entityOf(const ApplicationFields& f) {
    ApplicationEntity e;
    e.id = f.id;
    e.sessionId = f.sessionId;
    e.language = f.language;
    e.name = f.name;
    // An absent list leaves the entity's list empty, so the entity cannot tell "no list" from
    // "empty list".
    if (f.phoneNumbers) e.phoneNumbers.assign(f.phoneNumbers->begin(), f.phoneNumbers->end());
    e.email = f.email;
    e.site = f.site;
    e.shortDescription = f.shortDescription;
    e.fullDescription = f.fullDescription;
    e.image = f.image;
    e.price = f.price;
    e.priceInfo = f.priceInfo;
    e.priceCurrency = f.priceCurrency;
    e.trialDaysLimit = f.trialDaysLimit;
    e.createdBy = f.createdBy;
    e.category = f.category;
    e.footerInstallInfo = f.footerInstallInfo;
    e.eventActivate = f.eventActivate;
    e.eventEdit = f.eventEdit;
    e.eventDeactivate = f.eventDeactivate;
    e.status = f.status;
    e.createdAt = f.createdAt;
    e.deletedAt = f.deletedAt;
    e.isCompanyStatusActive = f.isCompanyStatusActive;
    e.appActivateDate = f.appActivateDate;
    return e;
}
}  // namespace

// phoneNumbers is set even when the entity has none, so an empty list comes out as present.
ApplicationFields application_fields::ofEntity(const ApplicationEntity& e) {
    ApplicationFields f;
    f.id = e.id;
    f.sessionId = e.sessionId;
    f.language = e.language;
    f.name = e.name;
    f.phoneNumbers = QStringList(e.phoneNumbers.begin(), e.phoneNumbers.end());
    f.email = e.email;
    f.site = e.site;
    f.shortDescription = e.shortDescription;
    f.fullDescription = e.fullDescription;
    f.image = e.image;
    f.price = e.price;
    f.priceInfo = e.priceInfo;
    f.priceCurrency = e.priceCurrency;
    f.trialDaysLimit = e.trialDaysLimit;
    f.createdBy = e.createdBy;
    f.category = e.category;
    f.footerInstallInfo = e.footerInstallInfo;
    f.eventActivate = e.eventActivate;
    f.eventEdit = e.eventEdit;
    f.eventDeactivate = e.eventDeactivate;
    f.status = e.status;
    f.createdAt = e.createdAt;
    f.deletedAt = e.deletedAt;
    f.isCompanyStatusActive = e.isCompanyStatusActive;
    f.appActivateDate = e.appActivateDate;
    return f;
}

// The std::logic_error that ofDto throws for a missing id passes through to the caller.
ApplicationEntity ApplicationDtoMapper::toEntity(const ApplicationDto& dto) {
    return entityOf(application_fields::ofDto(dto));
}

ApplicationEntity ApplicationTableDataMapper::toEntity(const ApplicationTableData& row) {
    return entityOf(application_fields::ofRow(row));
}

}  // namespace marvo
