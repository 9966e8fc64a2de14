#pragma once

#include <QString>

#include <exception>

namespace marvo::product_card {

// What the cashier reads when a card could not be created, saved or deleted.
QString cardRefusalText(const std::exception_ptr& failure);

}  // namespace marvo::product_card
