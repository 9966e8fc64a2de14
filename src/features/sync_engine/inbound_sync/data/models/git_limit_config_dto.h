#pragma once

// The page-size document as published: four optional numbers, truncated to integers; a missing
// key and null are absent; a value of any other JSON type fails the whole read.

#include "core/network/json_record.h"
#include "features/sync_engine/inbound_sync/domain/entities/sync_limits.h"

namespace marvo {

struct GitLimitConfigDto {
    std::optional<qint64> limit;  // read, used by nothing
    std::optional<qint64> limitOrder;
    std::optional<qint64> limitProduct;
    std::optional<qint64> limitCustomer;
};

template <>
struct Fields<GitLimitConfigDto> {
    using T = GitLimitConfigDto;
    static constexpr auto name = "GitLimitConfigDto";
    static constexpr auto fields =
        entries(field("limit", &T::limit), field("limit_order", &T::limitOrder),
                   field("limit_product", &T::limitProduct), field("limit_customer", &T::limitCustomer));
};

struct GitLimitConfigMapper {
    static GitLimitConfig toModel(const GitLimitConfigDto& dto) {
        return {dto.limitOrder, dto.limitProduct, dto.limitCustomer};
    }
};

}  // namespace marvo
