#pragma once

#include "core/network/json_record.h"

namespace marvo::company {

struct CompanyResponse {
    std::optional<QString> id, countryId, timeZoneId, name, email, legalName, address, legalCountryId, postcode, inn,
        mfo, subdomen;
    std::optional<bool> isActive;
    std::optional<QString> createdAt;
    std::optional<Num> shopsCount;
    std::optional<QString> lastPurchaseDate, segmentId, segmentName;
    std::optional<bool> isBlocked;
    std::optional<QString> timeZoneName, timeZoneGmt;
    std::optional<bool> isPaid, isTest, loginFromWeb, financesEnabled;
    std::optional<QString> salesManager, serviceManager, linkToAmocrm, chargebeeClientId;
    bool operator==(const CompanyResponse&) const = default;
};
struct RetailCurrencyDto {
    std::optional<QString> type, code;
    std::optional<qint64> precision;
    bool operator==(const RetailCurrencyDto&) const = default;
};
struct SupplyCurrenciesDto {
    std::optional<QString> type, code;
    bool operator==(const SupplyCurrenciesDto&) const = default;
};
struct CurrencyRatesDto {
    std::optional<QString> sourceCurrency, targetCurrency;
    std::optional<Num> rate;
    bool operator==(const CurrencyRatesDto&) const = default;
};
struct CompanyCurrenciesResponse {
    std::optional<QString> companyId;
    std::optional<std::vector<SupplyCurrenciesDto>> supplyCurrencies;
    std::optional<RetailCurrencyDto> retailCurrency;
    std::optional<std::vector<CurrencyRatesDto>> currencyRates;
    bool operator==(const CompanyCurrenciesResponse&) const = default;
};
struct PaymentTypeDto {
    std::optional<QString> id, name;
    bool operator==(const PaymentTypeDto&) const = default;
};
struct CompanyPaymentTypesDto {
    std::optional<QString> id, companyId;
    std::optional<PaymentTypeDto> paymentType;
    std::optional<QString> token, name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;  // the one field a caller changes (renumbering)
    std::optional<bool> dontShowInMakePayment, isEditable;
    bool operator==(const CompanyPaymentTypesDto&) const = default;
};
struct CompanyPaymentTypeResponse {
    std::optional<std::vector<CompanyPaymentTypesDto>> companyPaymentTypes;
    bool operator==(const CompanyPaymentTypeResponse&) const = default;
};

}  // namespace marvo::company

namespace marvo {

template <>
struct Fields<company::CompanyResponse> {
    using R = company::CompanyResponse;
    static constexpr auto name = "CompanyResponse";
    static constexpr auto fields = entries(
        field("id", &R::id), field("country_id", &R::countryId), field("time_zone_id", &R::timeZoneId),
        field("name", &R::name), field("email", &R::email), field("legal_name", &R::legalName),
        field("address", &R::address), field("legal_country_id", &R::legalCountryId), field("postcode", &R::postcode),
        field("inn", &R::inn), field("mfo", &R::mfo), field("subdomen", &R::subdomen), field("is_active", &R::isActive),
        field("created_at", &R::createdAt), field("shops_count", &R::shopsCount),
        field("last_purchase_date", &R::lastPurchaseDate), field("segment_id", &R::segmentId),
        field("segment_name", &R::segmentName), field("is_blocked", &R::isBlocked),
        field("time_zone_name", &R::timeZoneName), field("time_zone_gmt", &R::timeZoneGmt),
        field("is_paid", &R::isPaid), field("is_test", &R::isTest), field("login_from_web", &R::loginFromWeb),
        field("finances_enabled", &R::financesEnabled), field("sales_manager", &R::salesManager),
        field("service_manager", &R::serviceManager), field("link_to_amocrm", &R::linkToAmocrm),
        field("chargebee_client_id", &R::chargebeeClientId));
};
template <>
struct Fields<company::RetailCurrencyDto> {
    using R = company::RetailCurrencyDto;
    static constexpr auto name = "RetailCurrencyDto";
    static constexpr auto fields =
        entries(field("type", &R::type), field("code", &R::code), field("precision", &R::precision));
};
template <>
struct Fields<company::SupplyCurrenciesDto> {
    using R = company::SupplyCurrenciesDto;
    static constexpr auto name = "SupplyCurrenciesDto";
    static constexpr auto fields = entries(field("type", &R::type), field("code", &R::code));
};
template <>
struct Fields<company::CurrencyRatesDto> {
    using R = company::CurrencyRatesDto;
    static constexpr auto name = "CurrencyRatesDto";
    static constexpr auto fields = entries(field("source_currency", &R::sourceCurrency),
                                              field("target_currency", &R::targetCurrency), field("rate", &R::rate));
};
template <>
struct Fields<company::CompanyCurrenciesResponse> {
    using R = company::CompanyCurrenciesResponse;
    static constexpr auto name = "CompanyCurrenciesResponse";
    static constexpr auto fields =
        entries(field("company_id", &R::companyId), field("supply_currencies", &R::supplyCurrencies),
                   field("retail_currency", &R::retailCurrency), field("currency_rates", &R::currencyRates));
};
template <>
struct Fields<company::PaymentTypeDto> {
    using R = company::PaymentTypeDto;
    static constexpr auto name = "PaymentTypeDto";
    static constexpr auto fields = entries(field("id", &R::id), field("name", &R::name));
};
template <>
struct Fields<company::CompanyPaymentTypesDto> {
    using R = company::CompanyPaymentTypesDto;
    static constexpr auto name = "CompanyPaymentTypesDto";
    static constexpr auto fields = entries(
        field("id", &R::id), field("company_id", &R::companyId), field("payment_type", &R::paymentType, omitNull),
        field("token", &R::token), field("name", &R::name), field("is_cash_payment_type", &R::isCashPaymentType),
        field("sequence", &R::sequence), field("dont_show_in_make_payment", &R::dontShowInMakePayment),
        field("is_editable", &R::isEditable));
};
template <>
struct Fields<company::CompanyPaymentTypeResponse> {
    static constexpr auto name = "CompanyPaymentTypeResponse";
    static constexpr auto fields =
        entries(field("company_payment_types", &company::CompanyPaymentTypeResponse::companyPaymentTypes),
                   check("count", JsonKind::number));
};

}  // namespace marvo
