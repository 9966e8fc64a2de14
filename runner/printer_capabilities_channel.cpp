#include "printer_capabilities_channel.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"
#include "cups_api.h"

namespace marvo {
namespace {

bool matches(const CupsDestination& destination, const QString& target) {
    const QString name = normalisedPrinterName(destination.name);
    if (name == target) return true;
    if (!destination.instance.isEmpty()) {
        const QString instance = normalisedPrinterName(destination.instance);
        if (instance == target) return true;
        // "Queue/Instance" in one text normalises to the two parts joined.
        if (name + instance == target) return true;
    }
    return destination.printerInfo && normalisedPrinterName(*destination.printerInfo) == target;
}

// The media list of one destination, each size once (the first media of a size keeps its name).
std::vector<PaperSize> mediaSizes(CupsApi& cups, const CupsDestination& destination) {
    const auto media = cups.media(destination);
    std::vector<PaperSize> sizes;
    if (!media) return sizes;
    std::set<std::pair<long long, long long>> seen;
    for (const auto& entry : *media) {
        if (!entry || entry->width <= 0 || entry->length <= 0) continue;
        const double widthMm = entry->width / 100.0;
        const double heightMm = entry->length / 100.0;
        // Sizes count as equal to the hundredth of a millimetre.
        const auto key = std::pair{std::llround(widthMm * 100), std::llround(heightMm * 100)};
        if (!seen.insert(key).second) continue;
        sizes.push_back(PaperSize{entry->name, widthMm, heightMm});
    }
    return sizes;
}

QVariantList toVariant(const std::vector<PaperSize>& sizes) {
    QVariantList list;
    for (const PaperSize& size : sizes)
        list.append(QVariantMap{{QStringLiteral("name"), size.name},
                                {QStringLiteral("widthMm"), size.widthMm},
                                {QStringLiteral("heightMm"), size.heightMm}});
    return list;
}

}  // namespace

QString normalisedPrinterName(const QString& text) {
    QString result;
    const QString lower = text.toLower();
    result.reserve(lower.size());
    for (const char32_t c : lower.toUcs4())
        if (QChar::isLetterOrNumber(c)) result += QString::fromUcs4(&c, 1);
    return result;
}

std::vector<PaperSize> paperSizes(const QString& printerName, CupsApi& cups) {
    // The printer: CUPS's queue of that exact name, else every destination that matches the
    // name once normalised, in CUPS's order. A name CUPS does not know has no paper sizes.
    std::vector<CupsDestination> candidates;
    if (auto named = cups.namedDestination(printerName)) {
        candidates.push_back(std::move(*named));
    } else {
        const QString target = normalisedPrinterName(printerName);
        for (CupsDestination& destination : cups.destinations())
            if (matches(destination, target)) candidates.push_back(std::move(destination));
    }
    if (candidates.empty()) return {};

    for (const CupsDestination& destination : candidates) {
        auto sizes = mediaSizes(cups, destination);
        if (!sizes.empty()) return sizes;
    }

    // No media list: the paper the printer would use by default, when it has a real size.
    if (const auto media = cups.defaultMedia(candidates.front());
        media && media->width > 0 && media->length > 0)
        return {PaperSize{QStringLiteral("Default"), media->width / 100.0, media->length / 100.0}};
    return {};
}

MethodReply handlePrinterCapabilitiesCall(const MethodCall& call, const CupsApiFactory& cups) {
    if (call.method != QLatin1String("getPaperSizes")) return MethodReply::notImplemented();
    const int argumentsType = call.arguments.typeId();
    const QVariant printer = argumentsType == QMetaType::QVariantMap || argumentsType == QMetaType::QVariantHash
                                 ? call.arguments.toMap().value(QStringLiteral("printerUrl"))
                                 : QVariant();
    if (printer.typeId() != QMetaType::QString)
        return MethodReply::error(QStringLiteral("bad_args"), QStringLiteral("printerUrl is required"));
    const auto api = cups();
    return MethodReply::success(toVariant(paperSizes(printer.toString(), *api)));
}

void registerPrinterCapabilitiesChannel(HostChannels& channels, CupsApiFactory cups) {
    channels.channel(QString::fromLatin1(HostChannels::printerCapabilities))
        .setMethodCallHandler([cups = std::move(cups)](const MethodCall& call) {
            return handlePrinterCapabilitiesCall(call, cups);
        });
}

}  // namespace marvo
