#include "features/printing/data/cups_print_service.h"

#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cups/cups.h>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <optional>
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

constexpr double millimetresPerPoint = 25.4 / 72.0;

// How a job asks for its paper: the media, and how the document is put on it ("" leaves the
// queue's own choice).
struct PaperRequest {
    QByteArray media;
    QByteArray scaling;
    QByteArray position;
};

// A size the driver offers, in millimetres, with what its edges leave printable.
struct OfferedSize {
    QByteArray name;
    double width = 0;
    double length = 0;
    double printableWidth = 0;
    double printableLength = 0;
};

OfferedSize offeredSizeOf(const cups_size_t& size) {
    const auto mm = [](int hundredths) { return hundredths / 100.0; };
    return {QByteArray(size.media), mm(size.width), mm(size.length), mm(size.width - size.left - size.right),
            mm(size.length - size.top - size.bottom)};
}

// The driver's sizes, its range of custom sizes (none when it takes none) and its default, as the
// queue announces them.
struct OfferedPaper {
    std::vector<OfferedSize> sizes;
    std::optional<QSizeF> customMin;
    std::optional<QSizeF> customMax;
    std::optional<OfferedSize> standard;
};

std::optional<QSizeF> customLimit(const char* name, const char* prefix) {
    if (!name || !QByteArray(name).startsWith(prefix)) return std::nullopt;
    const pwg_media_t* media = pwgMediaForPWG(name);
    if (!media) return std::nullopt;
    return QSizeF(media->width / 100.0, media->length / 100.0);
}

OfferedPaper offeredPaper(cups_dest_t* dest) {
    OfferedPaper offered;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) return offered;
    if (ipp_attribute_t* supported = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA)) {
        for (int i = 0; i < ippGetCount(supported); ++i) {
            const char* name = ippGetString(supported, i, nullptr);
            if (auto least = customLimit(name, "custom_min_")) offered.customMin = least;
            if (auto most = customLimit(name, "custom_max_")) offered.customMax = most;
        }
    }
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) && size.width > 0 &&
            size.length > 0)
            offered.sizes.push_back(offeredSizeOf(size));
    }
    cups_size_t standard{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &standard) && standard.width > 0 &&
        standard.length > 0)
        offered.standard = offeredSizeOf(standard);
    cupsFreeDestInfo(info);
    return offered;
}

// Sizes are compared give or take the drivers' rounding.
constexpr double slackMm = 1.5;
// What a roll leaves unprinted across: a 58 mm roll prints 48 mm, an 80 mm roll 72 mm.
constexpr double rollEdgesMm = 10.0;
// Shrunk below half its size, a receipt can no longer be read.
constexpr double smallestScale = 0.5;

// The paper a document of `pageSizePt` asks for on a queue offering `offered`; nothing when the
// queue has none the document fits on.
std::optional<PaperRequest> paperFor(const OfferedPaper& offered, QSizeF pageSizePt) {
    const double width = pageSizePt.width() * millimetresPerPoint;
    const double length = pageSizePt.height() * millimetresPerPoint;
    const QByteArray custom = QStringLiteral("Custom.%1x%2")
                                  .arg(QString::number(pageSizePt.width(), 'f', 2), QString::number(pageSizePt.height(), 'f', 2))
                                  .toUtf8();
    // A queue that names no sizes (a raw queue) prints the document as it is.
    if (offered.sizes.empty()) return PaperRequest{custom, {}, {}};
    // The roll as long as the document, where the driver takes custom sizes of that size.
    if (offered.customMin && offered.customMax && width >= offered.customMin->width() - slackMm &&
        width <= offered.customMax->width() + slackMm && length >= offered.customMin->height() &&
        length <= offered.customMax->height())
        return PaperRequest{custom, {}, {}};
    // Otherwise the shortest of the driver's sizes that is the roll (it prints the document's
    // width, and is no wider than a roll of that width) and holds the document's length: at its
    // own size, from the top.
    const OfferedSize* roll = nullptr;
    for (const OfferedSize& size : offered.sizes) {
        const bool across = size.printableWidth >= width - slackMm && size.width <= width + rollEdgesMm + slackMm;
        if (across && size.printableLength >= length - slackMm &&
            (!roll || size.length < roll->length || (size.length == roll->length && size.width < roll->width)))
            roll = &size;
    }
    if (roll) return PaperRequest{roll->name, "none", "top"};
    // Otherwise the paper in the printer, the driver's default, with the document shrunk onto it
    // while it can still be read.
    if (!offered.standard || offered.standard->printableWidth <= 0 || offered.standard->printableLength <= 0)
        return std::nullopt;
    const double scale =
        std::min({1.0, offered.standard->printableWidth / width, offered.standard->printableLength / length});
    if (scale < smallestScale) return std::nullopt;
    return PaperRequest{offered.standard->name, scale < 1.0 ? QByteArray("fit") : QByteArray("none"), "top"};
}

// What became of a job: taken, refused (why), or not printable on any paper of the queue.
struct JobOutcome {
    QString refusal;
    bool noPaper = false;
};

JobOutcome printOnWorker(const QString& url, const QString& jobName, QSizeF pageSizePt, const QByteArray& pdf) {
    followCurrentServer();
    const QByteArray name = url.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = url.section(QLatin1Char('/'), 1).toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) return {QStringLiteral("printer not found: ") + QString::fromUtf8(cupsLastErrorString())};
    // A stopped queue or one that refuses jobs would hold the job silently: that is no print.
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const QString refusal = state && QByteArray(state) == "5"
                                ? QStringLiteral("printer is stopped")
                                : (accepting && QByteArray(accepting) == "false" ? QStringLiteral("printer rejects jobs")
                                                                                 : QString());
    if (!refusal.isEmpty()) {
        cupsFreeDests(1, dest);
        return {refusal};
    }
    // A driver without custom sizes would put the document on its default page (letter, say) and
    // cut what does not fit: the paper is chosen from what the driver offers.
    const OfferedPaper offered = offeredPaper(dest);
    const std::optional<PaperRequest> paper = paperFor(offered, pageSizePt);
    if (!paper) {
        cupsFreeDests(1, dest);
        return {QStringLiteral("no paper for %1 x %2 pt, the driver's own is %3")
                    .arg(pageSizePt.width())
                    .arg(pageSizePt.height())
                    .arg(offered.standard ? QString::fromUtf8(offered.standard->name) : QStringLiteral("none")),
                true};
    }
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        cupsFreeDests(1, dest);
        return {QStringLiteral("cannot write the document for the job")};
    }
    Log::i(QStringLiteral("[PdfPrinter] paper printer=") + url + QStringLiteral(" media=") + QString::fromUtf8(paper->media) +
           QStringLiteral(" scaling=") + QString::fromUtf8(paper->scaling.isEmpty() ? QByteArray("queue") : paper->scaling));
    // Only what this job needs: the queue applies its own defaults to everything else.
    int numOptions = 0;
    cups_option_t* options = nullptr;
    numOptions = cupsAddOption(CUPS_MEDIA, paper->media.constData(), numOptions, &options);
    if (!paper->scaling.isEmpty()) numOptions = cupsAddOption("print-scaling", paper->scaling.constData(), numOptions, &options);
    if (!paper->position.isEmpty()) numOptions = cupsAddOption("position", paper->position.constData(), numOptions, &options);
    numOptions = cupsAddOption("document-format", "application/pdf", numOptions, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), file.fileName().toUtf8().constData(),
                                   jobName.toUtf8().constData(), numOptions, options);
    cupsFreeOptions(numOptions, options);
    cupsFreeDests(1, dest);
    if (job <= 0) return {QStringLiteral("job refused: ") + QString::fromUtf8(cupsLastErrorString())};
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
    QFuture<JobOutcome> printing = QtConcurrent::run(printOnWorker, printer.url, jobName, pageSizePt, pdf);
    const JobOutcome outcome = co_await printing;
    if (outcome.refusal.isEmpty()) co_return true;
    Log::w(QStringLiteral("[PdfPrinter] job not taken printer=") + printer.url + QStringLiteral(" reason=") + outcome.refusal);
    if (outcome.noPaper) throw PaperSizeUnavailable(outcome.refusal.toStdString());
    co_return false;
}

}  // namespace marvo
