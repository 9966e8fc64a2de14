#include "features/printing/public/barcode_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <zint.h>

#include <algorithm>
#include <memory>

namespace marvo {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int zintSymbology(BarcodeSymbology symbology) {
    switch (symbology) {
    case BarcodeSymbology::code128: return BARCODE_CODE128;
    case BarcodeSymbology::ean13: return BARCODE_EANX;
    // The EAN encoder takes the length for the kind: eight digits without their check would be
    // an EAN-13 with leading zeros; with the check they are an EAN-8, the check tested.
    case BarcodeSymbology::ean8: return BARCODE_EANX_CHK;
    case BarcodeSymbology::upcA: return BARCODE_UPCA;
    case BarcodeSymbology::qrCode: return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

// The digits an EAN or UPC symbol holds, check digit included; 0 for the other symbologies.
qsizetype digitsOf(BarcodeSymbology symbology) {
    switch (symbology) {
    case BarcodeSymbology::ean13: return 13;
    case BarcodeSymbology::ean8: return 8;
    case BarcodeSymbology::upcA: return 12;
    case BarcodeSymbology::code128:
    case BarcodeSymbology::qrCode: return 0;
    }
    return 0;
}

Symbol encode(BarcodeSymbology symbology, const QByteArray& data) {
    if (data.isEmpty()) return nullptr;
    // Exactly the symbol's digits: one fewer would let the encoder add a check digit silently.
    if (const qsizetype digits = digitsOf(symbology)) {
        if (data.size() != digits || !std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return nullptr;
    }
    Symbol symbol(ZBarcode_Create());
    symbol->symbology = zintSymbology(symbology);
    symbol->show_hrt = 0;
    symbol->input_mode = UNICODE_MODE;
    if (symbology == BarcodeSymbology::qrCode) symbol->option_1 = 2;  // error correction M
    const int status =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (status >= ZINT_ERROR) return nullptr;
    return symbol;
}

bool moduleSet(const zint_symbol& symbol, int row, int column) {
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

}  // namespace

bool isEncodable(BarcodeSymbology symbology, const QByteArray& data) { return encode(symbology, data) != nullptr; }

bool paintBarcode(QPainter& painter, const QRectF& box, BarcodeSymbology symbology, const QByteArray& data,
                  const std::optional<QFont>& text) {
    const Symbol symbol = encode(symbology, data);
    if (!symbol || symbol->width <= 0 || symbol->rows <= 0) return false;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (symbology == BarcodeSymbology::qrCode) {
        // Square, centred, with the four-module quiet zone inside the box.
        const qreal side = std::min(box.width(), box.height());
        const int modules = symbol->width + 8;
        const qreal unit = side / modules;
        const QPointF origin(box.center().x() - side / 2 + 4 * unit, box.center().y() - side / 2 + 4 * unit);
        for (int row = 0; row < symbol->rows; ++row)
            for (int column = 0; column < symbol->width; ++column)
                if (moduleSet(*symbol, row, column))
                    painter.drawRect(QRectF(origin.x() + column * unit, origin.y() + row * unit, unit, unit));
        painter.restore();
        return true;
    }
    qreal barsHeight = box.height();
    QFontMetricsF metrics(text.value_or(painter.font()), painter.device());
    if (text) barsHeight = std::max<qreal>(box.height() - metrics.height(), box.height() / 2);
    // Linear symbols: every module column as wide as the box allows, bars full height.
    const qreal unit = box.width() / symbol->width;
    for (int column = 0; column < symbol->width; ++column) {
        if (!moduleSet(*symbol, 0, column)) continue;
        int end = column;
        while (end + 1 < symbol->width && moduleSet(*symbol, 0, end + 1)) ++end;
        painter.drawRect(QRectF(box.left() + column * unit, box.top(), (end - column + 1) * unit, barsHeight));
        column = end;
    }
    if (text) {
        painter.setPen(Qt::black);
        painter.setFont(*text);
        const QString readable = QString::fromUtf8(data);
        const qreal width = metrics.horizontalAdvance(readable);
        painter.drawText(QPointF(box.center().x() - width / 2, box.top() + barsHeight + metrics.ascent()), readable);
    }
    painter.restore();
    return true;
}

}  // namespace marvo
