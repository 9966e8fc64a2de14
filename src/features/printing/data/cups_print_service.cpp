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
// queue's own choice); with a page length, the document is first laid out on pages that long.
struct PaperRequest {
    QByteArray media;
    QByteArray scaling;
    QByteArray position;
    std::optional<qreal> pageLengthPt;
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
// queue has none the document fits on. A `splittable` document longer than every page goes on
// several pages of the driver's instead of being shrunk onto one.
std::optional<PaperRequest> paperFor(const OfferedPaper& offered, QSizeF pageSizePt, bool splittable) {
    const double width = pageSizePt.width() * millimetresPerPoint;
    const double length = pageSizePt.height() * millimetresPerPoint;
    const QByteArray custom = QStringLiteral("Custom.%1x%2")
                                  .arg(QString::number(pageSizePt.width(), 'f', 2), QString::number(pageSizePt.height(), 'f', 2))
                                  .toUtf8();
    // A queue that names no sizes (a raw queue) prints the document as it is.
    if (offered.sizes.empty()) return PaperRequest{custom, {}, {}, std::nullopt};
    // The roll as long as the document, where the driver takes custom sizes of that size.
    if (offered.customMin && offered.customMax && width >= offered.customMin->width() - slackMm &&
        width <= offered.customMax->width() + slackMm && length >= offered.customMin->height() &&
        length <= offered.customMax->height())
        return PaperRequest{custom, {}, {}, std::nullopt};
    // Otherwise the shortest of the driver's sizes that is the roll (it prints the document's
    // width, and is no wider than a roll of that width) and holds the document's length: at its
    // own size, from the top.
    const auto isRoll = [&](const OfferedSize& size) {
        return size.printableWidth >= width - slackMm && size.width <= width + rollEdgesMm + slackMm;
    };
    const OfferedSize* roll = nullptr;
    for (const OfferedSize& size : offered.sizes) {
        if (isRoll(size) && size.printableLength >= length - slackMm &&
            (!roll || size.length < roll->length || (size.length == roll->length && size.width < roll->width)))
            roll = &size;
    }
    if (roll) return PaperRequest{roll->name, "none", "top", std::nullopt};
    if (splittable) {
        // The longest of the rolls, else the driver's own page, as often as the document needs
        // it, at the document's own size; shrunk only across, onto a page narrower than the roll,
        // while it can still be read.
        const OfferedSize* page = nullptr;
        for (const OfferedSize& size : offered.sizes)
            if (isRoll(size) && (!page || size.printableLength > page->printableLength)) page = &size;
        if (!page && offered.standard) page = &*offered.standard;
        if (!page || page->printableWidth <= 0 || page->printableLength <= 0) return std::nullopt;
        const double scale = std::min(1.0, page->printableWidth / width);
        if (scale < smallestScale) return std::nullopt;
        const double pageLength = page->printableLength / scale;
        // A document the page holds goes as it is.
        const std::optional<qreal> pages =
            length <= pageLength + slackMm ? std::nullopt : std::optional<qreal>(pageLength / millimetresPerPoint);
        return PaperRequest{page->name, scale < 1.0 ? QByteArray("fit") : QByteArray("none"), "top", pages};
    }
    // Otherwise the paper in the printer, the driver's default, with the document shrunk onto it
    // while it can still be read.
    if (!offered.standard || offered.standard->printableWidth <= 0 || offered.standard->printableLength <= 0)
        return std::nullopt;
    const double scale =
        std::min({1.0, offered.standard->printableWidth / width, offered.standard->printableLength / length});
    if (scale < smallestScale) return std::nullopt;
    return PaperRequest{offered.standard->name, scale < 1.0 ? QByteArray("fit") : QByteArray("none"), "top",
                        std::nullopt};
}

// What became of a job: taken, refused (why), or not printable on any paper of the queue.
struct JobOutcome {
    QString refusal;
    bool noPaper = false;
};

// Where a job goes: the queue's name, and the paper asked for, unless the queue cannot take it.
struct JobPlan {
    JobOutcome outcome;
    QByteArray queue;
    PaperRequest paper;
};

JobOutcome noPaperFor(QSizeF pageSizePt, const std::optional<QByteArray>& standard) {
    return {QStringLiteral("no paper for %1 x %2 pt, the driver's own is %3")
                .arg(pageSizePt.width())
                .arg(pageSizePt.height())
                .arg(standard ? QString::fromUtf8(*standard) : QStringLiteral("none")),
            true};
}

JobPlan planOnWorker(const QString& url, QSizeF pageSizePt, bool splittable) {
    followCurrentServer();
    JobPlan plan;
    plan.queue = url.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = url.section(QLatin1Char('/'), 1).toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, plan.queue.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        plan.outcome = {QStringLiteral("printer not found: ") + QString::fromUtf8(cupsLastErrorString())};
        return plan;
    }
    // A stopped queue or one that refuses jobs would hold the job silently: that is no print.
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const QString refusal = state && QByteArray(state) == "5"
                                ? QStringLiteral("printer is stopped")
                                : (accepting && QByteArray(accepting) == "false" ? QStringLiteral("printer rejects jobs")
                                                                                 : QString());
    if (!refusal.isEmpty()) {
        cupsFreeDests(1, dest);
        plan.outcome = {refusal};
        return plan;
    }
    // A driver without custom sizes would put the document on its default page (letter, say) and
    // cut what does not fit: the paper is chosen from what the driver offers.
    const OfferedPaper offered = offeredPaper(dest);
    cupsFreeDests(1, dest);
    const std::optional<PaperRequest> paper = paperFor(offered, pageSizePt, splittable);
    if (!paper) {
        plan.outcome = noPaperFor(pageSizePt, offered.standard ? std::optional<QByteArray>(offered.standard->name)
                                                               : std::nullopt);
        return plan;
    }
    plan.paper = *paper;
    return plan;
}

JobOutcome submitOnWorker(const QByteArray& queue, const QString& jobName, const PaperRequest& paper,
                          const QByteArray& pdf) {
    followCurrentServer();
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {QStringLiteral("cannot write the document for the job")};
    // Only what this job needs: the queue applies its own defaults to everything else.
    int numOptions = 0;
    cups_option_t* options = nullptr;
    numOptions = cupsAddOption(CUPS_MEDIA, paper.media.constData(), numOptions, &options);
    if (!paper.scaling.isEmpty()) numOptions = cupsAddOption("print-scaling", paper.scaling.constData(), numOptions, &options);
    if (!paper.position.isEmpty()) numOptions = cupsAddOption("position", paper.position.constData(), numOptions, &options);
    numOptions = cupsAddOption("document-format", "application/pdf", numOptions, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.fileName().toUtf8().constData(),
                                   jobName.toUtf8().constData(), numOptions, options);
    cupsFreeOptions(numOptions, options);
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
    auto printing = printSplittablePdf(std::move(printer), std::move(jobName), pageSizePt, std::move(pdf), {});
    const bool printed = co_await printing;
    co_return printed;
}

QCoro::Task<bool> CupsPrintService::printSplittablePdf(Printer printer, QString jobName, QSizeF pageSizePt,
                                                       QByteArray pdf, PageSplit split) {
    QFuture<JobPlan> planning = QtConcurrent::run(planOnWorker, printer.url, pageSizePt, static_cast<bool>(split));
    const JobPlan plan = co_await planning;
    JobOutcome outcome = plan.outcome;
    if (outcome.refusal.isEmpty()) {
        QByteArray document = std::move(pdf);
        // Laid out on the driver's pages here, on the event loop, as every document is.
        if (plan.paper.pageLengthPt) document = split(*plan.paper.pageLengthPt);
        if (document.isEmpty()) {
            outcome = noPaperFor(pageSizePt, plan.paper.media);
        } else {
            Log::i(QStringLiteral("[PdfPrinter] paper printer=") + printer.url + QStringLiteral(" media=") +
                   QString::fromUtf8(plan.paper.media) + QStringLiteral(" scaling=") +
                   QString::fromUtf8(plan.paper.scaling.isEmpty() ? QByteArray("queue") : plan.paper.scaling) +
                   (plan.paper.pageLengthPt ? QStringLiteral(" pages=%1pt").arg(*plan.paper.pageLengthPt, 0, 'f', 1)
                                            : QString()));
            QFuture<JobOutcome> submitting = QtConcurrent::run(submitOnWorker, plan.queue, jobName, plan.paper, document);
            const JobOutcome submitted = co_await submitting;
            outcome = submitted;
        }
    }
    if (outcome.refusal.isEmpty()) co_return true;
    Log::w(QStringLiteral("[PdfPrinter] job not taken printer=") + printer.url + QStringLiteral(" reason=") + outcome.refusal);
    if (outcome.noPaper) throw PaperSizeUnavailable(outcome.refusal.toStdString());
    co_return false;
}

}  // namespace marvo
