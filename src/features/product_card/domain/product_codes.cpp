#include "features/product_card/domain/product_codes.h"

#include <QRegularExpression>

#include "core/utils/extensions/format_number.h"

namespace marvo::product_card {

double markupFromRetail(double supplyPrice, double retailPrice, double exchangeRate) {
    const double cost = supplyPrice * exchangeRate;
    if (cost == 0) return 0;
    return (retailPrice - cost) / cost * 100;
}

double retailFromMarkup(double supplyPrice, double markup, double exchangeRate) {
    return supplyPrice * exchangeRate * (markup / 100 + 1);
}

bool shouldBlockNegativeMargin(bool permitted, double exchangeRate, double retailPrice, double supplyPrice) {
    if (permitted || supplyPrice <= 0) return false;
    return supplyPrice * exchangeRate > retailPrice;
}

namespace {

QString withoutBlanks(const QString& text) {
    QString bare;
    bare.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace()) bare += c;
    return bare;
}

// Digits with one `separator` at most, and a minus before them when `sign` is given; `partial`
// takes the start of one too (nothing yet, a lone separator or minus).
QRegularExpression numberShape(QChar separator, bool sign, bool partial) {
    const QString sep = QRegularExpression::escape(QString(separator));
    const QString minus = sign ? QStringLiteral("-?") : QString();
    const QString body = partial ? QStringLiteral("[0-9]*(%1[0-9]*)?").arg(sep) : QStringLiteral("([0-9]+(%1[0-9]*)?|%1[0-9]+)").arg(sep);
    return QRegularExpression(QStringLiteral("^") + minus + body + QStringLiteral("$"));
}

}  // namespace

FieldNumber readCardNumber(const QString& text, QChar separator, bool signedValue) {
    QString bare = withoutBlanks(text);
    if (bare.isEmpty()) return {};
    // The minus is let into the shape of every field: below zero an unsigned field reads out of
    // its range, and the reader names it so.
    if (!numberShape(separator, true, false).match(bare).hasMatch()) return {FieldNumber::Reading::notANumber, 0};
    bare.replace(separator, QLatin1Char('.'));
    return ParseExtensions::readFieldNumber(bare, signedValue ? -ParseExtensions::maxFieldNumber : 0);
}

bool mayTypeCardNumber(const QString& text, QChar separator, bool signedValue) {
    return numberShape(separator, signedValue, true).match(withoutBlanks(text)).hasMatch();
}

std::optional<double> parseAmount(const QString& text, QChar separator) {
    const FieldNumber read = readCardNumber(text, separator);
    if (!read.isNumber()) return std::nullopt;
    return read.value;
}

std::optional<double> parseMarkup(const QString& text, QChar separator) {
    const FieldNumber read = readCardNumber(text, separator, true);
    if (!read.isNumber()) return std::nullopt;
    return read.value;
}

QString cardNumberText(double value, QChar separator) {
    // The shared format spaces the thousands and writes a point before the fraction.
    return FormatNumber::formatNumber(value).replace(QLatin1Char('.'), separator);
}

QString drawSku(const std::function<int(int)>& draw) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString sku;
    for (int i = 0; i < 3; ++i) sku += letters.at(draw(26));
    sku += QLatin1Char('-');
    sku += QString::number(draw(90000) + 10000);
    return sku;
}

std::optional<Option> resolveRegistryOption(const std::optional<QString>& name, const std::vector<Option>& options) {
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString wanted = trimmed.toLower();
    for (const auto& option : options)
        if (option.name.trimmed().toLower() == wanted) return option;
    return Option{QString(), trimmed, std::nullopt};
}

ProductDraftEntity buildGs1ProductDraft(const std::vector<Option>& brands, const std::vector<Option>& categories,
                                        const Gs1LookupEntity& found) {
    ProductDraftEntity draft;
    draft.name = found.name.value_or(QString());
    draft.sku = found.sku.value_or(QString());
    draft.brand = resolveRegistryOption(found.brandName, brands);
    if (auto category = resolveRegistryOption(found.categoryName, categories); category && !category->key.isEmpty())
        draft.categories.push_back(*category);
    draft.ikpu = found.ikpu;
    draft.packageCode = found.packageCode;
    return draft;
}

}  // namespace marvo::product_card
