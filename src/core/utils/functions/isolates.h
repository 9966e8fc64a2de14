#pragma once

#include <QString>

#include <optional>

#include "core/utils/ordered_json.h"
#include <qcoro/qcorotask.h>

namespace marvo {

// JSON decoding off the user-interface thread (websocket messages can be large).
class Isolates {
public:
    // The decoded top-level object; an absent text, invalid JSON or a top level that is not an
    // object give an empty object (failures are logged under "Error").
    static QCoro::Task<nlohmann::ordered_json> getJson(std::optional<QString> text);
};

}  // namespace marvo
