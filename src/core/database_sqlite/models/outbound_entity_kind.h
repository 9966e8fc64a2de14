#pragma once

#include <array>
#include <utility>

#include "core/record/enum_description.h"

namespace marvo {

// The kind of locally made record an outbound operation acts on; keys per-entity statuses together
// with the entity id (the queue's status snapshots included). The one definition for every layer:
// the numeric value is only an in-memory key, never stored or sent; the names are the text form.
enum class OutboundEntityKind { product, order, customer, productImport };

template <>
struct EnumDescription<OutboundEntityKind> {
    static constexpr const char* name = "OutboundEntityKind";
    static constexpr std::array values{
        std::pair{OutboundEntityKind::product, "product"},
        std::pair{OutboundEntityKind::order, "order"},
        std::pair{OutboundEntityKind::customer, "customer"},
        std::pair{OutboundEntityKind::productImport, "productImport"},
    };
};

}  // namespace marvo
