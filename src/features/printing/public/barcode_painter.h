#pragma once

#include <QByteArray>
#include <QFont>

#include <optional>

class QPainter;
class QRectF;

namespace marvo {

enum class BarcodeSymbology { code128, ean13, ean8, upcA, qrCode };

// Whether the encoder takes `data` for the symbology. The EAN and UPC symbologies take exactly
// their digits, check digit included (13 for EAN-13, 8 for EAN-8, 12 for UPC-A); a wrong check
// digit is refused.
[[nodiscard]] bool isEncodable(BarcodeSymbology symbology, const QByteArray& data);

// Draws the symbol of `data` filling `box` (a QR code stays square and centred), black on white
// space. With `text`, the human-readable text is drawn under the bars in that font. False when the
// encoder refuses the data; nothing is drawn then.
bool paintBarcode(QPainter& painter, const QRectF& box, BarcodeSymbology symbology, const QByteArray& data,
                  const std::optional<QFont>& text = std::nullopt);

}  // namespace marvo
