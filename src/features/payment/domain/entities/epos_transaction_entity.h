#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/record.h"

namespace marvo {

// One line of a fiscal receipt. Money in tiyin (hundredths), `amount` in thousandths of the unit.
struct EposItemEntity {
    qint64 discount = 0;
    qint64 price = 0;
    std::optional<QString> barcode;
    qint64 amount = 0;
    qint64 vatPercent = 0;
    std::optional<qint64> vat;
    std::optional<QString> name;
    std::optional<QString> classCode;
    std::optional<QString> label;
    std::optional<qint64> other;  // the part of the line paid on credit
    std::optional<QString> packageCode;
};
template <>
struct Fields<EposItemEntity> {
    using T = EposItemEntity;
    static constexpr auto name = "EposItemEntity";
    static constexpr auto fields = entries(
        field("discount", &T::discount), field("price", &T::price),       field("barcode", &T::barcode),
        field("amount", &T::amount),     field("vatPercent", &T::vatPercent), field("vat", &T::vat),
        field("name", &T::name),         field("classCode", &T::classCode), field("label", &T::label),
        field("other", &T::other),       field("packageCode", &T::packageCode)
    );
};

struct EposParamsEntity {
    std::vector<EposItemEntity> items;
    qint64 receivedCash = 0;
    qint64 receivedCard = 0;
    std::optional<QString> paycheckNumber;
};
template <>
struct Fields<EposParamsEntity> {
    using T = EposParamsEntity;
    static constexpr auto name = "EposParamsEntity";
    static constexpr auto fields = entries(
        field("items", &T::items),
        field("receivedCash", &T::receivedCash),
        field("receivedCard", &T::receivedCard),
        field("paycheckNumber", &T::paycheckNumber)
    );
};

// The fiscal receipt a refund refers to.
struct EposRefundInfoEntity {
    std::optional<QString> terminalId;
    std::optional<QString> receiptSeq;
    std::optional<QString> dateTime;
    std::optional<QString> fiscalSign;
};
template <>
struct Fields<EposRefundInfoEntity> {
    using T = EposRefundInfoEntity;
    static constexpr auto name = "EposRefundInfoEntity";
    static constexpr auto fields = entries(
        field("terminalId", &T::terminalId),
        field("receiptSeq", &T::receiptSeq),
        field("dateTime", &T::dateTime),
        field("fiscalSign", &T::fiscalSign)
    );
};

// One fiscal transaction (a sale or a refund). The access token is not part of it: the fiscal
// service client adds it from the configuration, so it never sits in a value that may be logged.
struct EposTransactionEntity {
    std::optional<QString> externalId;  // the order id
    QString method;                     // "sale" or "refund"
    std::optional<QString> companyName;
    std::optional<QString> companyInn;
    std::optional<QString> staffName;
    qint64 printerSize = 80;
    EposParamsEntity params;
    std::optional<EposRefundInfoEntity> refundInfo;
};
template <>
struct Fields<EposTransactionEntity> {
    using T = EposTransactionEntity;
    static constexpr auto name = "EposTransactionEntity";
    static constexpr auto fields = entries(
        field("externalId", &T::externalId), field("method", &T::method),
        field("companyName", &T::companyName), field("companyInn", &T::companyInn),
        field("staffName", &T::staffName),   field("printerSize", &T::printerSize),
        field("params", &T::params),         field("refundInfo", &T::refundInfo)
    );
};

}  // namespace marvo
