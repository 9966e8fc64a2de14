#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace marvo {

class PrinterService;

// Gives the receipt printer back end to use: the one registered with the application.
class PrinterServiceResolver {
public:
    explicit PrinterServiceResolver(std::shared_ptr<PrinterService> service) : _service(std::move(service)) {}

    [[nodiscard]] QCoro::Task<std::shared_ptr<PrinterService>> resolve() const;

private:
    std::shared_ptr<PrinterService> _service;
};

}  // namespace marvo
