/*
 * Logs the platform and hands out the back end given to the constructor, sharing its ownership;
 * the task finishes without suspending.
 */
#include "core/utils/printer/printer_service_resolver.h"

#include <QSysInfo>

#include "core/services/logging/log.h"
#include "core/utils/printer/printer_service.h"

namespace marvo {

QCoro::Task<std::shared_ptr<PrinterService>> PrinterServiceResolver::resolve() const {
    Log::i(QStringLiteral("[Printer] resolve impl=pdf platform=") + QSysInfo::productType());
    std::shared_ptr<PrinterService> service = _service;
    co_return service;
}

}  // namespace marvo
