#include "features/product_card/domain/product_codes.h"

#include <QRegularExpression>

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

}  // namespace

FieldNumber readCardNumber(const QString& text, bool signedValue) {
    QString bare = withoutBlanks(text);
    if (bare.isEmpty()) return {};
    static const QRegularExpression shape(QStringLiteral("^-?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    if (!shape.match(bare).hasMatch()) return {FieldNumber::Reading::notANumber, 0};
    // Below zero an unsigned field reads out of its range: the reader names it so.
    bare.replace(QLatin1Char(','), QLatin1Char('.'));
    return ParseExtensions::readFieldNumber(bare, signedValue ? -ParseExtensions::maxFieldNumber : 0);
}

bool mayTypeCardNumber(const QString& text, bool signedValue) {
    static const QRegularExpression unsignedShape(QStringLiteral("^[0-9]*([.,][0-9]*)?$"));
    static const QRegularExpression signedShape(QStringLiteral("^-?[0-9]*([.,][0-9]*)?$"));
    return (signedValue ? signedShape : unsignedShape).match(withoutBlanks(text)).hasMatch();
}

std::optional<double> parseAmount(const QString& text) {
    const FieldNumber read = readCardNumber(text);
    if (!read.isNumber()) return std::nullopt;
    return read.value;
}

std::optional<double> parseMarkup(const QString& text) {
    const FieldNumber read = readCardNumber(text, true);
    if (!read.isNumber()) return std::nullopt;
    return read.value;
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
