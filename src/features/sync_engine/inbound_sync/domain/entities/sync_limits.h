#pragma once

#include <optional>

#include "shared/domain/record.h"

namespace marvo {

// The page sizes in force.
struct SyncLimits {
    qint64 products = 500;
    qint64 orders = 100;
    qint64 customers = 500;
    qint64 categories = 500;  // never tuned
    qint64 debts = 500;       // follows the products value of the page-size document

    static const SyncLimits& defaults();
};
template <>
struct Fields<SyncLimits> {
    using T = SyncLimits;
    static constexpr auto name = "SyncLimits";
    static constexpr auto fields = entries(field("products", &T::products), field("orders", &T::orders),
                                              field("customers", &T::customers), field("categories", &T::categories),
                                              field("debts", &T::debts));
};

// The page sizes read from the page-size document, each optional.
struct GitLimitConfig {
    std::optional<qint64> orders;
    std::optional<qint64> products;
    std::optional<qint64> customers;
};
template <>
struct Fields<GitLimitConfig> {
    using T = GitLimitConfig;
    static constexpr auto name = "GitLimitConfig";
    static constexpr auto fields =
        entries(field("orders", &T::orders), field("products", &T::products), field("customers", &T::customers));
};

}  // namespace marvo
