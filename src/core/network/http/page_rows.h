#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

#include "core/services/logging/network_log_sanitizer.h"

namespace marvo {

// The rows of a page: where its list stands in the answer and how many rows the request asked
// for (none: a limit of 0). `path` names the keys from the answer's top; "*" stands for every
// element of a list (the orders' date groups: {"orders_sorted_by_date_list", "*", "orders"}).
// The rows are counted before anything of the answer is built (answer_bounds.h).
struct PageRows {
    std::vector<std::string> path;
    qint64 limit = 0;
};

// An answer that holds more than any real answer: refused before any document of it is built.
class AnswerOutOfBounds : public FormatException {
public:
    using FormatException::FormatException;
};

// A page that lists more rows than its request asked for; every row was counted, none built.
class PageLongerThanAsked : public AnswerOutOfBounds {
public:
    PageLongerThanAsked(qint64 rows, qint64 asked);
    [[nodiscard]] qint64 rows() const { return _rows; }
    [[nodiscard]] qint64 asked() const { return _asked; }

private:
    qint64 _rows;
    qint64 _asked;
};

}  // namespace marvo
