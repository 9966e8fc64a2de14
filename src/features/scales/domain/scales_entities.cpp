/*
 * Gives the scale types their text forms, turns catalogue products into scale records and computes
 * the fingerprint of a product list. Price text is shared by the product's string form and the
 * fingerprint, so a change to its format also changes the fingerprints of unchanged lists. The
 * fingerprint sorts a copy of the list, joins its fields into one text and hashes that text.
 */
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "features/scales/public/scale_weight_repository.h"
#include "features/scales/public/shtrih_scales_repository.h"

namespace marvo {
namespace {

// Shortest text that reads back as the same double, with ".0" after whole numbers.
QString priceText(double value) {
    // Infinity and NaN keep Qt's own text and get no ".0".
    if (!std::isfinite(value)) return QString::number(value);
    const double magnitude = std::fabs(value);
    // Zero and magnitudes from 1e-6 up to 1e21 are written without an exponent: 120 gives "120.0"
    // and 12.5 stays "12.5". Outside that range the 'g' form may use an exponent, so no ".0" is
    // added.
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
    if (plain && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString valueName(ScaleWeightReadFailureType type) {
    switch (type) {
    case ScaleWeightReadFailureType::disconnected: return QStringLiteral("disconnected");
    case ScaleWeightReadFailureType::unstable: return QStringLiteral("unstable");
    case ScaleWeightReadFailureType::parseFailed: return QStringLiteral("parseFailed");
    case ScaleWeightReadFailureType::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

QString toString(ScaleWeightReadFailureType type) { return QStringLiteral("ScaleWeightReadFailureType.") + valueName(type); }

// The base class is initialised before the members, so it reads message before _message takes it
// by move.
ScaleWeightReadException::ScaleWeightReadException(ScaleWeightReadFailureType type, QString message)
    : std::runtime_error(("ScaleWeightReadException(" + valueName(type) + "): " + message).toStdString()),
      _type(type),
      _message(std::move(message)) {}

QString toString(const ScalableProductEntity& p) {
    return QStringLiteral("ScalableProductEntity(plu: %1, code: %2, name: %3, retailPrice: %4)")
        .arg(p.plu)
        .arg(p.code)
        .arg(p.name, priceText(p.retailPrice));
}

QString toString(const ShtrihScalesUploadProgress& progress) {
    if (const auto* s = std::get_if<ShtrihScalesUploadStarted>(&progress)) {
        return QStringLiteral("ShtrihScalesUploadProgress.started(total: %1)").arg(s->total);
    }
    if (const auto* p = std::get_if<ShtrihScalesUploadProgressed>(&progress)) {
        return QStringLiteral("ShtrihScalesUploadProgress.progressed(uploaded: %1, total: %2)").arg(p->uploaded).arg(p->total);
    }
    return QStringLiteral("ShtrihScalesUploadProgress.finished(total: %1)")
        .arg(std::get<ShtrihScalesUploadFinished>(progress).total);
}

// As in ScaleWeightReadException, the base text is built before message is moved away. Any phase
// other than connect and check is written as upload.
ShtrihScalesUploadException::ShtrihScalesUploadException(ShtrihScalesUploadPhase phase, QString message)
    : std::runtime_error((QStringLiteral("ShtrihScalesUploadException(ShtrihScalesUploadPhase.") +
                          (phase == ShtrihScalesUploadPhase::connect  ? QStringLiteral("connect")
                           : phase == ShtrihScalesUploadPhase::check ? QStringLiteral("check")
                                                                      : QStringLiteral("upload")) +
                          QStringLiteral("): ") + message)
                             .toStdString()),
      _phase(phase),
      _message(std::move(message)) {}

std::vector<shtrih_api::ShtrihProduct> PluProductListMapper::toPluProducts(const std::vector<ScalableProductEntity>& products) {
    std::vector<shtrih_api::ShtrihProduct> records;
    for (const ScalableProductEntity& p : products) {
        // A product without a PLU is left out, so the result can be shorter than the input, and
        // upload totals and positions count the records, not the original list.
        if (p.plu < 1) continue;
        // The price becomes a whole number, with halves rounded away from zero: 89.5 gives 90 and
        // 89.4 gives 89.
        records.push_back({p.plu, p.code, p.name, static_cast<qint64>(std::llround(p.retailPrice))});
    }
    return records;
}

QString ShtrihScalesSnapshot::hashOf(const std::vector<ScalableProductEntity>& products) {
    std::vector<ScalableProductEntity> sorted = products;
    // By PLU, and by the other fields among equal PLUs (every product without a PLU has 0), so
    // that the order of the list never changes the hash.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::tie(a.plu, a.code, a.name, a.retailPrice) < std::tie(b.plu, b.code, b.name, b.retailPrice);
    });
    QString text;
    for (const ScalableProductEntity& p : sorted) {
        // One product reads like "7|1001|Milk|89.5;". The price goes in unrounded, and products
        // without a PLU are included, unlike in toPluProducts.
        text += QString::number(p.plu) + QLatin1Char('|') + QString::number(p.code) + QLatin1Char('|') + p.name +
                QLatin1Char('|') + priceText(p.retailPrice) + QLatin1Char(';');
    }
    return fnv1a64(text);
}

// This is 64-bit FNV-1a over the UTF-16 units of the text. Each step XORs a byte and then
// multiplies, and unsigned overflow wraps by design.
QString ShtrihScalesSnapshot::fnv1a64(const QString& text) {
    quint64 hash = 0xcbf29ce484222325ULL;
    constexpr quint64 prime = 0x100000001b3ULL;
    for (QChar unit : text) {
        // The high byte goes first: "A" (U+0041) feeds 0x00 and then 0x41. Shifting instead of
        // reading memory gives the same result on any byte order.
        hash ^= static_cast<quint64>(unit.unicode() >> 8);
        hash *= prime;
        hash ^= static_cast<quint64>(unit.unicode() & 0xFF);
        hash *= prime;
    }
    // Printed as a signed decimal, so a hash with its top bit set starts with a minus sign. Stored
    // fingerprints are compared as text, so the format has to stay as it is.
    return QString::number(static_cast<qint64>(hash));
}

}  // namespace marvo
