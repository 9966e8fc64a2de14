#pragma once

#include <stdexcept>

namespace marvo {

// An offline order carries a debt amount but no customer.
class OrderDebtWithoutCustomer : public std::runtime_error {
public:
    OrderDebtWithoutCustomer() : std::runtime_error("OrderDebtWithoutCustomer") {}
};

}  // namespace marvo
