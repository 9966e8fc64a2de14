#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// One row per order: header, flattened detail part, fiscal receipt data, lower-case search copies and the local synchronisation state.
struct OrderTableData {
    QString id;
    std::optional<qint64> serverConfirmedAtMs;
    bool createdOffline = false;
    qint64 localRevision = 0;
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    std::optional<QString> orderNumberLower;
    std::optional<QString> orderStatus;
    std::optional<QString> orderType;
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    bool hasEposInfo = false;
    std::optional<QString> eposQrCodeUrl;
    std::optional<QString> eposFiscalSign;
    std::optional<QString> eposTerminalId;
    std::optional<QString> eposReceiptSeq;
    std::optional<QString> eposDateTime;
    std::optional<QString> detailId;
    std::optional<QString> detailOrderId;
    std::optional<QString> customerId;
    std::optional<QString> customerNameLower;
    std::optional<QString> userId;
    std::optional<QString> userNameLower;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<QString> shopRefId;
    std::optional<QString> shopRefName;
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    std::optional<qint64> versionNumber;
    std::optional<QString> comment;
    std::optional<QString> detailCreatedAt;
    std::optional<double> withCashback;
    std::optional<double> returnedCashback;
    std::optional<double> loyaltyBalanceIncome;
    std::optional<double> loyaltyBalanceOutcome;
    std::optional<double> loyaltyPayment;
    std::optional<double> notLoyaltyPayment;
    std::optional<double> giftCardPayment;
    std::optional<bool> isAuthorized;
    std::optional<bool> hasCertificate;
    std::optional<bool> hasVoucher;
    std::optional<bool> withoutCashback;
    std::optional<bool> userHasAuthRole;
    std::optional<QString> chequeId;
    bool operator==(const OrderTableData&) const = default;
};

template <>
struct TableOf<OrderTableData> {
    using R = OrderTableData;
    static constexpr const char* name = "orders";
    static constexpr const char* rowClass = "OrderTableData";
    static constexpr auto columns = std::tuple{
        col("id", &R::id, PrimaryKey),
        col("server_confirmed_at_ms", &R::serverConfirmedAtMs),
        col("created_offline", &R::createdOffline).defaultsTo("0"),
        col("local_revision", &R::localRevision).defaultsTo("0"),
        col("parent_id", &R::parentId),
        col("company_id", &R::companyId),
        col("order_number", &R::orderNumber),
        col("order_number_lower", &R::orderNumberLower),
        col("order_status", &R::orderStatus),
        col("order_type", &R::orderType),
        col("created_at", &R::createdAt),
        col("created_at_utc", &R::createdAtUtc),
        col("future_time", &R::futureTime),
        col("deleted", &R::deleted),
        col("webkassa_log_qty", &R::webkassaLogQty),
        col("epos_log_qty", &R::eposLogQty),
        col("finished_at", &R::finishedAt),
        col("display_finished_at", &R::displayFinishedAt),
        col("sold_at", &R::soldAt),
        col("sold_at_utc", &R::soldAtUtc),
        col("display_sold_at", &R::displaySoldAt),
        col("park_status", &R::parkStatus),
        col("exchange_disabled", &R::exchangeDisabled),
        col("is_paid", &R::isPaid),
        col("sync_error", &R::syncError),
        col("error_type", &R::errorType),
        col("force_edit", &R::forceEdit),
        col("has_epos_info", &R::hasEposInfo).defaultsTo("0"),
        col("epos_qr_code_url", &R::eposQrCodeUrl),
        col("epos_fiscal_sign", &R::eposFiscalSign),
        col("epos_terminal_id", &R::eposTerminalId),
        col("epos_receipt_seq", &R::eposReceiptSeq),
        col("epos_date_time", &R::eposDateTime),
        col("detail_id", &R::detailId),
        col("detail_order_id", &R::detailOrderId),
        col("customer_id", &R::customerId),
        col("customer_name_lower", &R::customerNameLower),
        col("user_id", &R::userId),
        col("user_name_lower", &R::userNameLower),
        col("cashbox_name", &R::cashboxName),
        col("cashbox_id", &R::cashboxId),
        col("cashbox_history_id", &R::cashboxHistoryId),
        col("shift_id", &R::shiftId),
        col("shop_id", &R::shopId),
        col("shop_ref_id", &R::shopRefId),
        col("shop_ref_name", &R::shopRefName),
        col("total_price", &R::totalPrice),
        col("discount_value", &R::discountValue),
        col("discount_unit", &R::discountUnit),
        col("has_discount", &R::hasDiscount),
        col("total_products_measurement_value", &R::totalProductsMeasurementValue),
        col("total_sets_measurement_value", &R::totalSetsMeasurementValue),
        col("total_services_measurement_value", &R::totalServicesMeasurementValue),
        col("total_returned_measurement_value", &R::totalReturnedMeasurementValue),
        col("version_number", &R::versionNumber),
        col("comment", &R::comment),
        col("detail_created_at", &R::detailCreatedAt),
        col("with_cashback", &R::withCashback),
        col("returned_cashback", &R::returnedCashback),
        col("loyalty_balance_income", &R::loyaltyBalanceIncome),
        col("loyalty_balance_outcome", &R::loyaltyBalanceOutcome),
        col("loyalty_payment", &R::loyaltyPayment),
        col("not_loyalty_payment", &R::notLoyaltyPayment),
        col("gift_card_payment", &R::giftCardPayment),
        col("is_authorized", &R::isAuthorized),
        col("has_certificate", &R::hasCertificate),
        col("has_voucher", &R::hasVoucher),
        col("without_cashback", &R::withoutCashback),
        col("user_has_auth_role", &R::userHasAuthRole),
        col("cheque_id", &R::chequeId),
    };
};
using OrderTableCompanion = Companion<OrderTableData>;

}  // namespace marvo
