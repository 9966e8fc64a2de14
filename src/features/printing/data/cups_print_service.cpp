#include "features/printing/data/cups_print_service.h"

#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cups/cups.h>
#include <qcoro/qcorofuture.h>

#include <variant>

#include "core/services/logging/log.h"

namespace marvo {

namespace {

// "queue" or "queue/instance", as CUPS names a destination.
QString urlOf(const cups_dest_t& dest) {
    QString url = QString::fromUtf8(dest.name);
    if (dest.instance) url += QLatin1Char('/') + QString::fromUtf8(dest.instance);
    return url;
}

// Worker threads keep a CUPS connection each; forget it so that every call follows the current
// configuration (CUPS_SERVER, client.conf) instead of a server chosen long ago.
void followCurrentServer() { cupsSetServer(nullptr); }

std::variant<std::vector<Printer>, QString> listOnWorker() {
    followCurrentServer();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (count == 0) {
        const ipp_status_t status = cupsLastError();
        // No destinations is an answer; no server is a failure.
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)
            return QString::fromUtf8(cupsLastErrorString());
    }
    std::vector<Printer> printers;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        const char* info = cupsGetOption("printer-info", dest.num_options, dest.options);
        Printer printer;
        printer.url = urlOf(dest);
        printer.name = info && *info ? QString::fromUtf8(info) : printer.url;
        printer.isDefault = dest.is_default != 0;
        printers.push_back(std::move(printer));
    }
    cupsFreeDests(count, dests);
    return printers;
}

// Empty when the job was taken; otherwise why not.
QString printOnWorker(const QString& url, const QString& jobName, QSizeF pageSizePt, const QByteArray& pdf) {
    followCurrentServer();
    const QByteArray name = url.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = url.section(QLatin1Char('/'), 1).toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) return QStringLiteral("printer not found: ") + QString::fromUtf8(cupsLastErrorString());
    // A stopped queue or one that refuses jobs would hold the job silently: that is no print.
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const QString refusal = state && QByteArray(state) == "5"
                                ? QStringLiteral("printer is stopped")
                                : (accepting && QByteArray(accepting) == "false" ? QStringLiteral("printer rejects jobs")
                                                                                 : QString());
    if (!refusal.isEmpty()) {
        cupsFreeDests(1, dest);
        return refusal;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        cupsFreeDests(1, dest);
        return QStringLiteral("cannot write the document for the job");
    }
    // Only what this job needs: the queue applies its own defaults to everything else.
    int numOptions = 0;
    cups_option_t* options = nullptr;
    // The roll is as long as the document: a custom size in points.
    const QByteArray media = QStringLiteral("Custom.%1x%2")
                                 .arg(QString::number(pageSizePt.width(), 'f', 2), QString::number(pageSizePt.height(), 'f', 2))
                                 .toUtf8();
    numOptions = cupsAddOption("media", media.constData(), numOptions, &options);
    numOptions = cupsAddOption("document-format", "application/pdf", numOptions, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), file.fileName().toUtf8().constData(),
                                   jobName.toUtf8().constData(), numOptions, options);
    cupsFreeOptions(numOptions, options);
    cupsFreeDests(1, dest);
    if (job <= 0) return QStringLiteral("job refused: ") + QString::fromUtf8(cupsLastErrorString());
    return {};
}

}  // namespace

QCoro::Task<std::vector<Printer>> CupsPrintService::listPrinters() {
    QFuture<std::variant<std::vector<Printer>, QString>> listing = QtConcurrent::run(listOnWorker);
    auto result = co_await listing;
    if (auto* error = std::get_if<QString>(&result)) throw SystemPrintException("cannot list printers: " + error->toStdString());
    co_return std::get<std::vector<Printer>>(std::move(result));
}

QCoro::Task<bool> CupsPrintService::printPdf(Printer printer, QString jobName, QSizeF pageSizePt, QByteArray pdf) {
    QFuture<QString> printing = QtConcurrent::run(printOnWorker, printer.url, jobName, pageSizePt, pdf);
    const QString error = co_await printing;
    if (!error.isEmpty()) {
        Log::w(QStringLiteral("[PdfPrinter] job not taken printer=") + printer.url + QStringLiteral(" reason=") + error);
        co_return false;
    }
    co_return true;
}

}  // namespace marvo
