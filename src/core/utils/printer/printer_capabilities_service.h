#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace marvo {

class MethodChannel;

// One paper size as the host program reports it for a printer, in millimetres.
struct PrinterPaperSize {
    QString name;
    double widthMm = 0;
    double heightMm = 0;
    bool operator==(const PrinterPaperSize&) const = default;
};

// The receipt widths a printer takes, asked from the host program over the
// "marvo/printer_capabilities" channel. Stateless.
class PrinterCapabilitiesService {
public:
    explicit PrinterCapabilitiesService(MethodChannel& channel) : _channel(channel) {}

    // The host's sizes in its order; empty when there is no host, the host fails or the answer is
    // malformed.
    QCoro::Task<std::vector<PrinterPaperSize>> getPaperSizes(QString printerUrl);
    // Distinct roll widths in mm, in order of first appearance.
    QCoro::Task<std::vector<int>> getReceiptPaperWidthsMm(QString printerUrl);

    // One size as a roll width: sizes given in points are recognised, 56-59 give 58, 70-74 give
    // 72, 78-82 give 80; none outside 45 to 100 mm.
    [[nodiscard]] static std::optional<int> normaliseReceiptWidth(const PrinterPaperSize& size);

private:
    MethodChannel& _channel;
};

}  // namespace marvo
