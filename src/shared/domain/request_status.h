#pragma once

#include <array>
#include <utility>

#include "shared/domain/record.h"

namespace marvo {

// Progress of one request of a screen: the sale screen and the catalogue keep one each.
enum class RequestStatus { initial, inProgress, success, failure };
template <>
struct EnumDescription<RequestStatus> {
    static constexpr const char* name = "RequestStatus";
    static constexpr std::array values{
        std::pair{RequestStatus::initial, "initial"},
        std::pair{RequestStatus::inProgress, "inProgress"},
        std::pair{RequestStatus::success, "success"},
        std::pair{RequestStatus::failure, "failure"},
    };
};

}  // namespace marvo
