/*
 * Demangles a type name through the C++ ABI and strips the project and anonymous namespace
 * prefixes wherever they occur, template arguments included.
 */
#include "core/async/type_name.h"

#include <cxxabi.h>

#include <cstdlib>

namespace marvo {

QString typeName(const std::type_info& type) { return typeName(type.name()); }

QString typeName(const char* mangledName) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    // A name that fails to demangle is used as given.
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangledName);
    std::free(demangled);
    name.remove(QStringLiteral("marvo::"));
    name.remove(QStringLiteral("(anonymous namespace)::"));
    return name;
}

}  // namespace marvo
