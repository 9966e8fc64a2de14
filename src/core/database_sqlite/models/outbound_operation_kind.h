#pragma once

#include <array>
#include <utility>

#include "core/database_sqlite/models/outbound_entity_kind.h"
#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// What a queued operation asks the back office to do.
enum class OutboundOperationKind {
    productCreate,
    orderCreate,
    orderEdit,
    orderDelete,
    customerCreate,
    eposLogUpload,
    productImportAccept,
};

template <>
struct EnumDescription<OutboundOperationKind> {
    static constexpr const char* name = "OutboundOperationKind";
    static constexpr std::array values{
        std::pair{OutboundOperationKind::productCreate, "productCreate"},
        std::pair{OutboundOperationKind::orderCreate, "orderCreate"},
        std::pair{OutboundOperationKind::orderEdit, "orderEdit"},
        std::pair{OutboundOperationKind::orderDelete, "orderDelete"},
        std::pair{OutboundOperationKind::customerCreate, "customerCreate"},
        std::pair{OutboundOperationKind::eposLogUpload, "eposLogUpload"},
        std::pair{OutboundOperationKind::productImportAccept, "productImportAccept"},
    };
};

[[nodiscard]] constexpr OutboundEntityKind entityKind(OutboundOperationKind kind) {
    switch (kind) {
        case OutboundOperationKind::productCreate: return OutboundEntityKind::product;
        case OutboundOperationKind::customerCreate: return OutboundEntityKind::customer;
        case OutboundOperationKind::productImportAccept: return OutboundEntityKind::productImport;
        case OutboundOperationKind::orderCreate:
        case OutboundOperationKind::orderEdit:
        case OutboundOperationKind::orderDelete:
        case OutboundOperationKind::eposLogUpload: return OutboundEntityKind::order;
    }
    return OutboundEntityKind::order;
}

}  // namespace marvo
