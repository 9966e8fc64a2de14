#pragma once

#include <array>
#include <utility>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// The kind of entity an operation acts on; keys per-entity statuses together with the entity id.
// Never stored.
enum class OutboundEntityKind { product, order, customer, productImport };

template <>
struct EnumNames<OutboundEntityKind> {
    static constexpr const char* typeName = "OutboundEntityKind";
    static constexpr std::array values{
        std::pair{OutboundEntityKind::product, "product"},
        std::pair{OutboundEntityKind::order, "order"},
        std::pair{OutboundEntityKind::customer, "customer"},
        std::pair{OutboundEntityKind::productImport, "productImport"},
    };
};

}  // namespace marvo
