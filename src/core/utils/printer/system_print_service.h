#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/utils/printer/system_printer_selection.h"

namespace marvo {

// The system print service refused a request (no server, unknown printer, refused job).
class SystemPrintException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The printer offers no paper the document fits on: neither a page of its size (a custom size, or
// one the driver names) nor one it can be shrunk onto and still be read.
class PaperSizeUnavailable : public SystemPrintException {
public:
    using SystemPrintException::SystemPrintException;
};

// The machine's printers and direct print jobs, without any dialog.
class SystemPrintService {
public:
    virtual ~SystemPrintService() = default;

    // In the order the system lists them. Throws SystemPrintException when the service cannot
    // be asked.
    virtual QCoro::Task<std::vector<Printer>> listPrinters() = 0;
    // Sends `pdf` as one job on `printer` with media of `pageSizePt`. True when the printer
    // took the job; false when it refused it, is stopped or not accepting jobs, or vanished.
    // Throws PaperSizeUnavailable when the printer has no paper the document fits on.
    virtual QCoro::Task<bool> printPdf(Printer printer, QString jobName, QSizeF pageSizePt, QByteArray pdf) = 0;

    // The document laid out again on pages no taller than the height given, at its own width;
    // empty bytes when it cannot be.
    using PageSplit = std::function<QByteArray(qreal pageHeightPt)>;
    // As printPdf, for a document that can be cut between its lines (a receipt): where the
    // printer has no page as long as the document, `split` lays it out on pages of the printer's
    // own length, and the job carries them all, instead of one page shrunk onto the paper. A
    // service that knows no paper sizes sends it as printPdf does.
    virtual QCoro::Task<bool> printSplittablePdf(Printer printer, QString jobName, QSizeF pageSizePt, QByteArray pdf,
                                                 PageSplit split) {
        (void)split;
        return printPdf(std::move(printer), std::move(jobName), pageSizePt, std::move(pdf));
    }
};

}  // namespace marvo
