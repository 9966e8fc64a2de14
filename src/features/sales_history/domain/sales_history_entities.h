#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "features/printing/public/orders_report_document.h"
#include "shared/domain/option.h"
#include "shared/domain/order_entity.h"

namespace marvo::sales_history {

// The fiscal filter: orders with a fiscal receipt (its QR code stored) or without one.
enum class TransactionType { epos, nonEpos };

// The filter panel's choice. Every part given narrows the list and its statistics.
struct FilterModel {
    std::vector<Option> selectedShops;     // key: shop id
    std::vector<Option> selectedPayments;  // key: company payment type id
    std::optional<Option> selectedSeller;  // key: user id of the lines' seller
    std::optional<Option> selectedCashier; // key: user id of the order's maker
    std::optional<double> sumFrom;
    std::optional<double> sumTo;
    std::optional<TransactionType> transactionType;
    bool operator==(const FilterModel&) const = default;
    [[nodiscard]] bool isEmpty() const { return *this == FilterModel{}; }
};

// One sale day of the shown page: its orders in the page's order. `day` is "dd.MM.yyyy", or empty
// for orders without a readable sale time.
struct OrdersDay {
    QString day;
    std::vector<OrderEntity> orders;
    bool operator==(const OrdersDay&) const = default;
};

// One page of the list and the number of matching orders over all pages.
struct OrderByDateEntity {
    qint64 count = 0;
    std::vector<OrdersDay> groups;
};

// The statistics of every matching order (all tabs, both fiscal kinds, not deleted): how far they
// travelled to the back office, what they sold, and the shift report's figures over them.
struct SalesStatsEntity {
    // Of `count`: made at this till, or made elsewhere (downloaded from the back office).
    qint64 count = 0;
    qint64 madeHere = 0;
    qint64 madeElsewhere = 0;
    // Of `count` again: held by the back office, still on their way from this till's outbound
    // queue, or refused (failed, blocked by a conflict) there.
    qint64 success = 0;
    qint64 waiting = 0;
    qint64 fail = 0;
    double productCount = 0;
    double serviceCount = 0;
    qint64 returnOrderCount = 0;
    double returnOrderSum = 0;
    qint64 exchangeOrderCount = 0;
    double exchangeOrderSum = 0;
    marvo::OrdersStatsEntity report;  // sales, returns and payment-type sums of the shift report
    bool operator==(const SalesStatsEntity&) const = default;
};

// What the list and the statistics ask of the stored orders. Dates are "yyyy-MM-dd", both days
// included. A text counts as given when it is present and not empty.
struct SalesQuery {
    std::optional<QString> paymentTypeIds;  // joined by ","
    QString startDate;
    QString endDate;
    std::optional<double> sumFrom;
    std::optional<double> sumTo;
    int limit = 10;
    int page = 1;
    std::optional<QString> search;
    std::optional<QString> sellerId;
    std::optional<QString> shopIds;  // joined by ","
    std::optional<QString> status;   // tab key
    std::optional<TransactionType> transactionType;
    std::optional<QString> userId;
    bool operator==(const SalesQuery&) const = default;
};

// Tab keys of the list.
inline constexpr const char* tabAll = "all";
inline constexpr const char* tabOffline = "offline";
inline constexpr const char* tabDeleted = "deleted";
inline constexpr const char* tabSuccess = "SUCCESS";
inline constexpr const char* tabProcess = "PROCESS";
inline constexpr const char* tabFail = "FAIL";

// The key of the screen's tab `index` (0 all ... 5 sync errors); none for any other index.
[[nodiscard]] std::optional<QString> tabKeyOf(int index);

}  // namespace marvo::sales_history
