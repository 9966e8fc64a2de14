#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace marvo {

class SystemPrintService;

// Sends price-tag sheets to the price-tag printer: the saved one, else the system default,
// else the first listed.
class PriceTagPrinter {
public:
    using SavedUrl = std::function<QCoro::Task<std::optional<QString>>()>;

    PriceTagPrinter(SystemPrintService& printers, SavedUrl savedUrl)
        : _printers(printers), _savedUrl(std::move(savedUrl)) {}

    QCoro::Task<bool> hasPrinters();
    // True when the printer took the job.
    QCoro::Task<bool> printPdf(QSizeF pageSizePt, QByteArray pdf);

private:
    SystemPrintService& _printers;
    SavedUrl _savedUrl;
};

}  // namespace marvo
