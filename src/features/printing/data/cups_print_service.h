#pragma once

#include "core/utils/printer/system_print_service.h"

namespace marvo {

// The system print service through libcups on its default connection (CUPS_SERVER and the
// client configuration pick the server). Calls block on the server, so they run on a worker.
class CupsPrintService : public SystemPrintService {
public:
    QCoro::Task<std::vector<Printer>> listPrinters() override;
    QCoro::Task<bool> printPdf(Printer printer, QString jobName, QSizeF pageSizePt, QByteArray pdf) override;
    QCoro::Task<bool> printSplittablePdf(Printer printer, QString jobName, QSizeF pageSizePt, QByteArray pdf,
                                         PageSplit split) override;
};

}  // namespace marvo
