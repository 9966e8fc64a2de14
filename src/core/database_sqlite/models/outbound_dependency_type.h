#pragma once

#include <array>
#include <utility>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// The form of one dependency: wait for an entity known to the server, or for another operation.
enum class OutboundDependencyType { entity, operation };

// The entities an entity dependency may name.
enum class OutboundEntityType { product, customer };

template <>
struct EnumDescription<OutboundDependencyType> {
    static constexpr const char* name = "OutboundDependencyType";
    static constexpr std::array values{
        std::pair{OutboundDependencyType::entity, "entity"},
        std::pair{OutboundDependencyType::operation, "operation"},
    };
};

template <>
struct EnumDescription<OutboundEntityType> {
    static constexpr const char* name = "OutboundEntityType";
    static constexpr std::array values{
        std::pair{OutboundEntityType::product, "product"},
        std::pair{OutboundEntityType::customer, "customer"},
    };
};

}  // namespace marvo
