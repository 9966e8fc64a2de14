#pragma once

#include <utility>
#include <vector>

#include "shared/domain/customer_search_page.h"

namespace marvo {

struct CustomerSnapshot;

// A found customer as the pickers show and hand it on: id, names, phones, balance and loyalty level.
[[nodiscard]] CustomerEntity customerSearchEntity(const CustomerSnapshot& snapshot);
[[nodiscard]] CustomerSearchPage customerSearchPage(const std::pair<int, std::vector<CustomerSnapshot>>& found);

}  // namespace marvo
