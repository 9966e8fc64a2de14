#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo {

// The order entity is the domain's; a back end and its callers include it.
struct OrderEntity;

// A receipt printer back end.
class PrinterService {
public:
    virtual ~PrinterService() = default;

    // Renders the receipt of `order` (or of the stored order `orderId` when no order is given)
    // at `paperSizeMm` and sends it to the printer at `printerUrl` (the default or first printer
    // when none is saved). True when the print service accepted the job, false when nothing
    // was printed. Throws PaperSizeUnavailable when the printer has no paper the receipt fits on.
    virtual QCoro::Task<bool> printOrderReceipt(std::optional<OrderEntity> order, int paperSizeMm,
                                                std::optional<QString> printerUrl,
                                                std::optional<QString> orderId) = 0;
};

}  // namespace marvo
