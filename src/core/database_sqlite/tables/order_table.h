/*
 * Describes the orders table, the root of the order tables: lines, payments, promo codes and skip
 * fields refer to it by order id with a cascade, and some of those rows have children of their
 * own. The struct holds the order flat in one row, Fields names its members, and TableOf maps them
 * to columns. The sale-day expression works on this table's display_sold_at column and gives a day
 * or NULL. Search copies and sync markers are plain columns, so the code that writes an order has
 * to fill them.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// An order's sale day as the sales history filters by it: the first ten characters of
// display_sold_at when they are a date that SQLite reads back unchanged ("yyyy-MM-dd"), else
// null. The sales list's index holds it, so a range of days is found there without working the
// day out again for each order: a query must use this very text to reach that index. (The digit
// first keeps date() from ever seeing "now", which an index may not use.)
inline constexpr const char* orderSaleDaySql =
    "(CASE WHEN length(display_sold_at) >= 10 AND substr(display_sold_at, 1, 1) BETWEEN '0' AND '9' AND "
    "date(substr(display_sold_at, 1, 10)) = substr(display_sold_at, 1, 10) THEN substr(display_sold_at, 1, 10) END)";

// One row per order: header, flattened detail part, fiscal receipt data, lower-case search copies and the local synchronisation state.
struct OrderTableData {
    // The only key column, and the value that order_id in the child tables refers to.
    QString id;
    // 64 bits wide because a count of milliseconds passes the signed 32-bit limit after about 24
    // days. Optional, so having no value is distinct from 0.
    std::optional<qint64> serverConfirmedAtMs;
    bool createdOffline = false;
    // Starts at 0, both in a fresh struct and as the column default. No code in this header raises
    // it.
    qint64 localRevision = 0;
    // Text without a foreign key: a value here is accepted without a matching row, and deleting
    // another order leaves it as it is.
    std::optional<QString> parentId;
    std::optional<QString> companyId;
    std::optional<QString> orderNumber;
    // Has to be rewritten whenever orderNumber changes, as the database does not derive one from
    // the other. A search text must be lower-cased in the same way before it is compared with
    // this.
    std::optional<QString> orderNumberLower;
    std::optional<QString> orderStatus;
    std::optional<QString> orderType;
    // Times are stored as text, and text order is time order only when the values share one format
    // and one offset. 09:00 at +05:00 is 04:00 UTC, yet as text it sorts after 05:00 UTC of the
    // same day.
    std::optional<QString> createdAt;
    std::optional<QString> createdAtUtc;
    std::optional<QString> futureTime;
    // Can be empty, and SQL treats NULL as neither true nor false: a filter of deleted = 0 drops
    // the empty rows, while deleted IS NOT 1 keeps them.
    std::optional<bool> deleted;
    std::optional<double> webkassaLogQty;
    std::optional<double> eposLogQty;
    std::optional<QString> finishedAt;
    std::optional<QString> displayFinishedAt;
    std::optional<QString> soldAt;
    std::optional<QString> soldAtUtc;
    // The input of orderSaleDaySql, which names the column as plain text, so renaming the column
    // means changing that text and rebuilding the index that holds it. A text shorter than ten
    // characters gives NULL. So does a day-first text, which passes the length and digit tests but
    // which date() cannot read. The 30th of February gives NULL too, because date() rolls it into
    // March and the comparison with the original fails.
    std::optional<QString> displaySoldAt;
    std::optional<QString> parkStatus;
    std::optional<bool> exchangeDisabled;
    std::optional<bool> isPaid;
    std::optional<QString> syncError;
    std::optional<QString> errorType;
    std::optional<bool> forceEdit;
    // The five epos members that follow can each be empty, so they cannot show on their own
    // whether the order had fiscal data. This flag answers that and is never empty itself.
    bool hasEposInfo = false;
    std::optional<QString> eposQrCodeUrl;
    std::optional<QString> eposFiscalSign;
    std::optional<QString> eposTerminalId;
    std::optional<QString> eposReceiptSeq;
    std::optional<QString> eposDateTime;
    std::optional<QString> detailId;
    // A separate column from id, with no foreign key or other rule in the schema that makes the
    // two equal.
    std::optional<QString> detailOrderId;
    std::optional<QString> customerId;
    // The row has no copy of this name in its original case, so it serves for matching, not for
    // display. SQLite's built-in lower() folds ASCII letters only and turns ÉCOLE into École, so a
    // search that relies on it can miss names with other letters. Lower-case the search text the
    // way this value was made.
    std::optional<QString> customerNameLower;
    std::optional<QString> userId;
    std::optional<QString> userNameLower;
    std::optional<QString> cashboxName;
    std::optional<QString> cashboxId;
    std::optional<QString> cashboxHistoryId;
    // A 64-bit number, while the cashbox and shop ids around it are text.
    std::optional<qint64> shiftId;
    std::optional<QString> shopId;
    std::optional<QString> shopRefId;
    std::optional<QString> shopRefName;
    // Stored, not summed from the lines by the database: a change to order_items leaves it as it
    // was until the order row is written too.
    std::optional<double> totalPrice;
    std::optional<double> discountValue;
    std::optional<QString> discountUnit;
    std::optional<bool> hasDiscount;
    std::optional<double> totalProductsMeasurementValue;
    std::optional<double> totalSetsMeasurementValue;
    std::optional<double> totalServicesMeasurementValue;
    std::optional<double> totalReturnedMeasurementValue;
    // Optional, unlike localRevision, and a separate number: the schema does not move one when the
    // other changes.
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
};

// The strings here are the C++ spellings and differ from the names used in SQL: displaySoldAt in
// this list is display_sold_at in the table.
template <>
struct Fields<OrderTableData> {
    using T = OrderTableData;
    static constexpr auto name = "OrderTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("serverConfirmedAtMs", &T::serverConfirmedAtMs),
        field("createdOffline", &T::createdOffline),
        field("localRevision", &T::localRevision),
        field("parentId", &T::parentId),
        field("companyId", &T::companyId),
        field("orderNumber", &T::orderNumber),
        field("orderNumberLower", &T::orderNumberLower),
        field("orderStatus", &T::orderStatus),
        field("orderType", &T::orderType),
        field("createdAt", &T::createdAt),
        field("createdAtUtc", &T::createdAtUtc),
        field("futureTime", &T::futureTime),
        field("deleted", &T::deleted),
        field("webkassaLogQty", &T::webkassaLogQty),
        field("eposLogQty", &T::eposLogQty),
        field("finishedAt", &T::finishedAt),
        field("displayFinishedAt", &T::displayFinishedAt),
        field("soldAt", &T::soldAt),
        field("soldAtUtc", &T::soldAtUtc),
        field("displaySoldAt", &T::displaySoldAt),
        field("parkStatus", &T::parkStatus),
        field("exchangeDisabled", &T::exchangeDisabled),
        field("isPaid", &T::isPaid),
        field("syncError", &T::syncError),
        field("errorType", &T::errorType),
        field("forceEdit", &T::forceEdit),
        field("hasEposInfo", &T::hasEposInfo),
        field("eposQrCodeUrl", &T::eposQrCodeUrl),
        field("eposFiscalSign", &T::eposFiscalSign),
        field("eposTerminalId", &T::eposTerminalId),
        field("eposReceiptSeq", &T::eposReceiptSeq),
        field("eposDateTime", &T::eposDateTime),
        field("detailId", &T::detailId),
        field("detailOrderId", &T::detailOrderId),
        field("customerId", &T::customerId),
        field("customerNameLower", &T::customerNameLower),
        field("userId", &T::userId),
        field("userNameLower", &T::userNameLower),
        field("cashboxName", &T::cashboxName),
        field("cashboxId", &T::cashboxId),
        field("cashboxHistoryId", &T::cashboxHistoryId),
        field("shiftId", &T::shiftId),
        field("shopId", &T::shopId),
        field("shopRefId", &T::shopRefId),
        field("shopRefName", &T::shopRefName),
        field("totalPrice", &T::totalPrice),
        field("discountValue", &T::discountValue),
        field("discountUnit", &T::discountUnit),
        field("hasDiscount", &T::hasDiscount),
        field("totalProductsMeasurementValue", &T::totalProductsMeasurementValue),
        field("totalSetsMeasurementValue", &T::totalSetsMeasurementValue),
        field("totalServicesMeasurementValue", &T::totalServicesMeasurementValue),
        field("totalReturnedMeasurementValue", &T::totalReturnedMeasurementValue),
        field("versionNumber", &T::versionNumber),
        field("comment", &T::comment),
        field("detailCreatedAt", &T::detailCreatedAt),
        field("withCashback", &T::withCashback),
        field("returnedCashback", &T::returnedCashback),
        field("loyaltyBalanceIncome", &T::loyaltyBalanceIncome),
        field("loyaltyBalanceOutcome", &T::loyaltyBalanceOutcome),
        field("loyaltyPayment", &T::loyaltyPayment),
        field("notLoyaltyPayment", &T::notLoyaltyPayment),
        field("giftCardPayment", &T::giftCardPayment),
        field("isAuthorized", &T::isAuthorized),
        field("hasCertificate", &T::hasCertificate),
        field("hasVoucher", &T::hasVoucher),
        field("withoutCashback", &T::withoutCashback),
        field("userHasAuthRole", &T::userHasAuthRole),
        field("chequeId", &T::chequeId)
    );
};
template <>
struct TableOf<OrderTableData> {
    using R = OrderTableData;
    // REPLACE INTO this table removes the old row before it inserts the new one, and with foreign
    // keys on that removal cascades to the child tables. To change an order and keep its lines and
    // payments, use UPDATE or INSERT with ON CONFLICT DO UPDATE; after a REPLACE the children have
    // to be written again.
    static constexpr const char* name = "orders";
    // Three columns declare a default of 0, matching the initial values of createdOffline,
    // localRevision and hasEposInfo in the struct. The optional columns declare none, so an INSERT
    // that leaves one out stores NULL there.
    static constexpr auto columns = entries(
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
        col("cheque_id", &R::chequeId)
    );
};
using OrderTableCompanion = Companion<OrderTableData>;

}  // namespace marvo
