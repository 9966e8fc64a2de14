#pragma once

#include <QString>

#include <exception>

#include "core/database_sqlite/db_exception.h"

namespace marvo {

// The text a failed local write is reported with: a database failure's own message, else what().
[[nodiscard]] inline QString dbErrorText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DbException*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace marvo
