#pragma once

#include <vector>

#include "shared/domain/customer_entity.h"

namespace marvo {

// One page of the local customer search: the customers of the page and the number of all matches.
struct CustomerSearchPage {
    int total = 0;
    std::vector<CustomerEntity> customers;
};

}  // namespace marvo
