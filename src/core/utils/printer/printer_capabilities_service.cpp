/*
 * Asks the host program for a printer's paper sizes, checks the untyped answer and turns the sizes
 * into receipt roll widths. The answer is taken whole or not at all: one malformed element empties
 * the list. The width query builds on the size query, so a failed request ends there as an empty
 * list too.
 */
#include "core/utils/printer/printer_capabilities_service.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/services/method_channel/method_channel.h"

namespace marvo {

namespace {

// Numeric strings are refused, although QVariant could convert them.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

}  // namespace

QCoro::Task<std::vector<PrinterPaperSize>> PrinterCapabilitiesService::getPaperSizes(QString printerUrl) {
    QVariant answer;
    // Only this exception becomes an empty list; others reach the awaiting caller.
    try {
        auto asking = _channel.invokeMethod(QStringLiteral("getPaperSizes"), QVariantMap{{QStringLiteral("printerUrl"), printerUrl}});
        answer = co_await asking;
    } catch (const MethodChannelException&) {
        // No host, a host without the method, or the host's error: callers use their own widths.
        co_return std::vector<PrinterPaperSize>{};
    }
    std::vector<PrinterPaperSize> sizes;
    if (answer.isNull() || !answer.isValid()) co_return sizes;
    if (answer.typeId() != QMetaType::QVariantList) co_return std::vector<PrinterPaperSize>{};
    for (const QVariant& element : answer.toList()) {
        if (element.typeId() != QMetaType::QVariantMap && element.typeId() != QMetaType::QVariantHash)
            co_return std::vector<PrinterPaperSize>{};
        const QVariantMap map = element.toMap();
        const QVariant name = map.value(QStringLiteral("name"));
        const QVariant width = map.value(QStringLiteral("widthMm"));
        const QVariant height = map.value(QStringLiteral("heightMm"));
        // A missing key gives an invalid QVariant, so it fails these checks just as a wrong type
        // does.
        if (name.typeId() != QMetaType::QString || !isNumber(width) || !isNumber(height))
            co_return std::vector<PrinterPaperSize>{};
        sizes.push_back(PrinterPaperSize{name.toString(), width.toDouble(), height.toDouble()});
    }
    co_return sizes;
}

std::optional<int> PrinterCapabilitiesService::normaliseReceiptWidth(const PrinterPaperSize& size) {
    double w = size.widthMm;
    // A size of 226 by 842 is too wide for millimetres and taller than 400, so 226 * 25.4 / 72 =
    // 79.7 replaces the width and the result is 80. A size of 210 by 297 is not converted and
    // gives nothing.
    if ((w < 45 || w > 100) && size.heightMm > 400) {
        const double converted = w * 25.4 / 72;
        if (converted >= 45 && converted <= 100) w = converted;
    }
    const int rounded = int(std::lround(w));
    if (rounded < 45 || rounded > 100) return std::nullopt;
    if (rounded >= 56 && rounded <= 59) return 58;
    if (rounded >= 70 && rounded <= 74) return 72;
    if (rounded >= 78 && rounded <= 82) return 80;
    return rounded;
}

QCoro::Task<std::vector<int>> PrinterCapabilitiesService::getReceiptPaperWidthsMm(QString printerUrl) {
    auto asking = getPaperSizes(printerUrl);
    const std::vector<PrinterPaperSize> sizes = co_await asking;
    std::vector<int> widths;
    for (const PrinterPaperSize& size : sizes) {
        const std::optional<int> width = normaliseReceiptWidth(size);
        // Duplicates are judged after normalising: 79 and 80 both give 80, listed once.
        if (width && std::find(widths.begin(), widths.end(), *width) == widths.end()) widths.push_back(*width);
    }
    co_return widths;
}

}  // namespace marvo
