#pragma once

#include "core/network/json_record.h"

namespace marvo::epos {

struct ItemDto {
    qint64 discount = 0;
    qint64 price = 0;
    std::optional<QString> barcode;
    qint64 amount = 0;
    qint64 vatPercent = 0;
    qint64 vat = 0;
    std::optional<QString> name, classCode, label;  // label: null for a line without a marking code
    qint64 other = 0;
    std::optional<QString> packageCode;
};
struct ParamsDto {
    std::vector<ItemDto> items;
    qint64 receivedCash = 0;
    qint64 receivedCard = 0;
    JsonNull extraInfos;
    std::optional<QString> paycheckNumber;
};
struct RefundInfoDto {
    std::optional<QString> terminalId, receiptSeq, dateTime, fiscalSign;
};
struct EposTransactionRequest {
    std::optional<QString> externalId;
    QString token;  // set by the client from the configuration
    std::optional<QString> method, companyName;
    JsonNull companyAddress;
    std::optional<QString> companyInn, staffName;
    qint64 printerSize = 80;
    ParamsDto params;
    std::optional<RefundInfoDto> refundInfo;
};
struct InfoDto {
    std::optional<QString> terminalId, receiptSeq, fiscalSign, qrCodeUrl, dateTime;
    bool operator==(const InfoDto&) const = default;
};
struct EposTransactionResponse {
    std::optional<bool> error;
    std::optional<QString> paycheck;
    std::optional<InfoDto> info;
    std::optional<QString> qrPath, virtualNumber, message;
    bool operator==(const EposTransactionResponse&) const = default;
};
struct EposBaseResponse {
    std::optional<bool> error;
    std::optional<QString> message;
    std::optional<qint64> leftZreportCount;
    bool operator==(const EposBaseResponse&) const = default;
};

}  // namespace marvo::epos

namespace marvo {

template <>
struct Fields<epos::ItemDto> {
    using R = epos::ItemDto;
    static constexpr auto name = "ItemDto";
    static constexpr auto fields = entries(
        field("discount", &R::discount), field("price", &R::price), field("barcode", &R::barcode),
        field("amount", &R::amount), field("vatPercent", &R::vatPercent), field("vat", &R::vat),
        field("name", &R::name), field("classCode", &R::classCode), field("label", &R::label),
        field("other", &R::other), field("packageCode", &R::packageCode));
};
template <>
struct Fields<epos::ParamsDto> {
    using R = epos::ParamsDto;
    static constexpr auto name = "ParamsDto";
    static constexpr auto fields =
        entries(field("items", &R::items), field("receivedCash", &R::receivedCash),
                   field("receivedCard", &R::receivedCard), field("extraInfos", &R::extraInfos),
                   field("paycheckNumber", &R::paycheckNumber));
};
template <>
struct Fields<epos::RefundInfoDto> {
    using R = epos::RefundInfoDto;
    static constexpr auto name = "RefundInfoDto";
    static constexpr auto fields = entries(field("terminalId", &R::terminalId), field("receiptSeq", &R::receiptSeq),
                                              field("dateTime", &R::dateTime), field("fiscalSign", &R::fiscalSign));
};
template <>
struct Fields<epos::EposTransactionRequest> {
    using R = epos::EposTransactionRequest;
    static constexpr auto name = "EposTransactionRequest";
    static constexpr auto fields = entries(
        field("externalID", &R::externalId), field("token", &R::token), field("method", &R::method),
        field("companyName", &R::companyName), field("companyAddress", &R::companyAddress),
        field("companyINN", &R::companyInn), field("staffName", &R::staffName), field("printerSize", &R::printerSize),
        field("params", &R::params), field("refundInfo", &R::refundInfo, omitNull));
};
template <>
struct Fields<epos::InfoDto> {
    using R = epos::InfoDto;
    static constexpr auto name = "InfoDto";
    static constexpr auto fields = entries(field("terminalId", &R::terminalId), field("receiptSeq", &R::receiptSeq),
                                              field("fiscalSign", &R::fiscalSign), field("qrCodeURL", &R::qrCodeUrl),
                                              field("dateTime", &R::dateTime));
};
template <>
struct Fields<epos::EposTransactionResponse> {
    using R = epos::EposTransactionResponse;
    static constexpr auto name = "EposTransactionResponse";
    static constexpr auto fields =
        entries(field("error", &R::error), field("paycheck", &R::paycheck), field("info", &R::info),
                   field("qrPath", &R::qrPath), field("virtualNumber", &R::virtualNumber), field("message", &R::message));
};
template <>
struct Fields<epos::EposBaseResponse> {
    using R = epos::EposBaseResponse;
    static constexpr auto name = "EposBaseResponse";
    static constexpr auto fields = entries(field("error", &R::error), field("message", &R::message),
                                              field("leftZreportCount", &R::leftZreportCount));
};

}  // namespace marvo
