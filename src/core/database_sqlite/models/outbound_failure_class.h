#pragma once

#include <array>
#include <utility>

#include "core/database_sqlite/sql_value_types.h"

namespace marvo {

// The class of the last failed delivery attempt.
enum class OutboundFailureClass { retryable, offline, unknownOutcome, terminal };

template <>
struct EnumDescription<OutboundFailureClass> {
    static constexpr const char* name = "OutboundFailureClass";
    static constexpr std::array values{
        std::pair{OutboundFailureClass::retryable, "retryable"},
        std::pair{OutboundFailureClass::offline, "offline"},
        std::pair{OutboundFailureClass::unknownOutcome, "unknownOutcome"},
        std::pair{OutboundFailureClass::terminal, "terminal"},
    };
};

}  // namespace marvo
