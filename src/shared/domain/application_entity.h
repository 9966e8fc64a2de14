/*
 * Describes one marketplace application as a plain record, with a table that pairs each of its
 * members with a text key. The struct holds the values and Fields<ApplicationEntity> lists them,
 * so the two have to be kept in step. hasContactInfo() is the one rule worked out from the values.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// An integration of the company's marketplace and whether the company has it active.
struct ApplicationEntity {
    // Not optional, unlike most members: a record made without one has an empty id, not an absent
    // one.
    QString id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    // No numbers is an empty list; there is no separate absent state.
    std::vector<QString> phoneNumbers;
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    // Absent differs from 0: a reader must check for a value before using it.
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
    // Dates are held as text, here and below, and nothing in this record parses or checks them.
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    bool isCompanyStatusActive = false;
    std::optional<QString> appActivateDate;
};
// Code that goes through this table sees only the members listed, so a new member needs its entry
// here as well. Each key is spelled the same as its member.
template <>
struct Fields<ApplicationEntity> {
    using T = ApplicationEntity;
    static constexpr auto name = "ApplicationEntity";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sessionId", &T::sessionId),
        field("language", &T::language),
        field("name", &T::name),
        field("phoneNumbers", &T::phoneNumbers),
        field("email", &T::email),
        field("site", &T::site),
        field("shortDescription", &T::shortDescription),
        field("fullDescription", &T::fullDescription),
        field("image", &T::image),
        field("price", &T::price),
        field("priceInfo", &T::priceInfo),
        field("priceCurrency", &T::priceCurrency),
        field("trialDaysLimit", &T::trialDaysLimit),
        field("createdBy", &T::createdBy),
        field("category", &T::category),
        field("footerInstallInfo", &T::footerInstallInfo),
        field("eventActivate", &T::eventActivate),
        field("eventEdit", &T::eventEdit),
        field("eventDeactivate", &T::eventDeactivate),
        field("status", &T::status),
        field("createdAt", &T::createdAt),
        field("deletedAt", &T::deletedAt),
        field("isCompanyStatusActive", &T::isCompanyStatusActive),
        field("appActivateDate", &T::appActivateDate)
    );
};

// The details screen offers contacts when there is a phone number or a non-empty site.
inline bool hasContactInfo(const ApplicationEntity& app) {
    // The site is tested for presence before it is read, since reading an absent optional is
    // undefined. With no phone numbers, a site of "" gives false; an email alone does not count
    // either.
    return !app.phoneNumbers.empty() || (app.site && !app.site->isEmpty());
}

}  // namespace marvo
