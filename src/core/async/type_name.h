#pragma once

#include <QString>

#include <typeinfo>

namespace marvo {

// The readable name of a type for log lines and errors ("SaleBloc", "AddItemEvent"), without
// the project namespace.
[[nodiscard]] QString typeName(const std::type_info& type);
[[nodiscard]] QString typeName(const char* mangledName);

}  // namespace marvo
