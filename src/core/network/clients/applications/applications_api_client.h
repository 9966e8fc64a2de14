/*
 * Describes the application records, their JSON form and the client that exchanges them. Each
 * record has a Fields specialisation that ties JSON keys to its members, and the client's encode
 * and decode steps work on these records.
 */
#pragma once

#include "core/network/rest_client.h"

namespace marvo {

// An optional member keeps a missing value apart from an empty text or a zero. `phoneNumbers` is
// the one plain member, so its type cannot tell a missing list from an empty one.
struct ApplicationDto {
    std::optional<QString> id, sessionId, language, name;
    std::vector<QString> phoneNumbers;
    std::optional<QString> email, site, shortDescription, fullDescription, image;
    std::optional<Num> price;
    std::optional<QString> priceInfo, priceCurrency;
    std::optional<Num> trialDaysLimit;
    std::optional<QString> createdBy, category, footerInstallInfo, eventActivate, eventEdit, eventDeactivate;
    std::optional<Num> status;
    std::optional<QString> createdAt, deletedAt;
    std::optional<Num> appCompanyStatus;
    std::optional<QString> appActivateDate;
    bool operator==(const ApplicationDto&) const = default;
};
// An absent list and an empty one are different values here, and compare unequal.
struct ApplicationsResponse {
    std::optional<std::vector<ApplicationDto>> applications;
    bool operator==(const ApplicationsResponse&) const = default;
};
struct ActivateApplicationRequest {
    std::optional<QString> applicationId;
};

// A member added to the record needs an entry here as well; without one it would still take part
// in operator== but have no JSON key.
template <>
struct Fields<ApplicationDto> {
    using R = ApplicationDto;
    static constexpr auto name = "ApplicationDto";
    static constexpr auto fields = entries(
        field("id", &R::id), field("session_id", &R::sessionId), field("language", &R::language),
        field("name", &R::name), field("phone_numbers", &R::phoneNumbers), field("email", &R::email),
        field("site", &R::site), field("short_description", &R::shortDescription),
        field("full_description", &R::fullDescription), field("image", &R::image), field("price", &R::price),
        field("price_info", &R::priceInfo), field("price_currency", &R::priceCurrency),
        field("trial_days_limit", &R::trialDaysLimit), field("created_by", &R::createdBy),
        field("category", &R::category), field("footer_install_info", &R::footerInstallInfo),
        field("event_activate", &R::eventActivate), field("event_edit", &R::eventEdit),
        field("event_deactivate", &R::eventDeactivate), field("status", &R::status),
        field("created_at", &R::createdAt), field("deleted_at", &R::deletedAt),
        field("app_company_status", &R::appCompanyStatus), field("app_activate_date", &R::appActivateDate));
};
template <>
struct Fields<ApplicationsResponse> {
    // `count` is listed with its expected JSON kind only: no member holds it, so callers take the
    // number from the list's size.
    static constexpr auto name = "ApplicationsResponse";
    static constexpr auto fields =
        entries(field("applications", &ApplicationsResponse::applications), check("count", JsonKind::number));
};
template <>
struct Fields<ActivateApplicationRequest> {
    static constexpr auto name = "ActivateApplicationRequest";
    static constexpr auto fields = entries(field("application_id", &ActivateApplicationRequest::applicationId));
};

// Activating and deactivating send the same body, an `application_id`, and differ only in the
// path.
class ApplicationsApiClient : public RestClient {
public:
    using RestClient::RestClient;
    QCoro::Task<ApplicationsResponse> getApplications();
    // Taken by value so that the coroutine's own frame keeps the request alive while it is
    // suspended.
    QCoro::Task<> activate(ActivateApplicationRequest request);
    QCoro::Task<> deactivate(ActivateApplicationRequest request);
};

}  // namespace marvo
