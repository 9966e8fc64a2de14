#include "core/utils/printer/printer_service_resolver.h"

#include "core/utils/printer/printer_service.h"

namespace marvo {

QCoro::Task<std::shared_ptr<PrinterService>> PrinterServiceResolver::resolve() const {
    std::shared_ptr<PrinterService> service = _service;
    co_return service;
}

}  // namespace marvo
