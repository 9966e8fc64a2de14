/*
 * Answers phone number questions by scanning static tables for a country code and converting their
 * UTF-16 text to QString row by row. The mask lookup also feeds the hint and the input formatter,
 * so the three share one number format. An unknown code gives an empty string rather than an
 * error, and no state is kept between calls.
 */
#include "packages/international_phone_numbers/international_phone_numbers_library.h"

#include <QHash>

#include "packages/international_phone_numbers/data/phone_tables.h"
#include "packages/international_phone_numbers/input_formatters/mask_text_input_formatter.h"

namespace international_phone_numbers {
namespace {
QString text(const char16_t* s) { return QString::fromUtf16(s); }

// A missing key, a JSON null and a value of another type all become nullopt, so a model can be
// read from partial data.
std::optional<QString> optionalText(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Writes null for an absent value instead of dropping the key; optionalText reads that null back
// as nullopt.
void putText(nlohmann::ordered_json& json, const char* key, const std::optional<QString>& value) {
    json[key] = value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

QString countryName(const QString& code) {
    for (const auto& row : allCountries())
        if (text(row.code) == code) return text(row.name);
    return {};
}
}  // namespace

CountryModel CountryModel::fromJson(const nlohmann::ordered_json& json) {
    return {optionalText(json, "name"), optionalText(json, "dial_code"), optionalText(json, "code")};
}

nlohmann::ordered_json CountryModel::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putText(json, "name", name);
    putText(json, "dial_code", dialCode);
    putText(json, "code", code);
    return json;
}

std::vector<CountryModel> InternationalPhoneNumbersLibrary::getCountries() {
    std::vector<CountryModel> out;
    out.reserve(allCountries().size());
    for (const auto& row : allCountries()) out.push_back({text(row.name), text(row.dialCode), text(row.code)});
    return out;
}

QString InternationalPhoneNumbersLibrary::getMask(const QString& code) {
    for (const auto& row : phoneNumberFormats()) {
        if (text(row.code) != code) continue;
        const QString format = text(row.format);
        // Only the first dash splits: +1-###-#### gives ###-####. A format without a dash is
        // returned whole.
        const auto dash = format.indexOf(QLatin1Char('-'));
        return dash < 0 ? format : format.mid(dash + 1);
    }
    return {};
}

QString InternationalPhoneNumbersLibrary::getHintStyleOfMask(const QString& code) {
    return getMask(code).replace(QLatin1Char('#'), QLatin1Char('X'));
}

QString InternationalPhoneNumbersLibrary::getDialCodeOfTheCountry(const QString& code) {
    for (const auto& row : allCountries())
        if (text(row.code) == code) return text(row.dialCode);
    return {};
}

QString InternationalPhoneNumbersLibrary::getCountryFlagInSvg(const QString& code) {
    // The path is built without a lookup of the resource; for an unknown code XX it reads
    // ":/flags/XX - .svg".
    return QStringLiteral(":/flags/") + code + QStringLiteral(" - ") + countryName(code) + QStringLiteral(".svg");
}

std::shared_ptr<MaskTextInputFormatter> InternationalPhoneNumbersLibrary::inputFormatter(const QString& code) {
    // Ties '#' to one ASCII digit, the same placeholder that getHintStyleOfMask turns into X.
    return std::make_shared<MaskTextInputFormatter>(
        MaskTextInputFormatter::Filter{{QLatin1Char('#'), QRegularExpression(QStringLiteral("[0-9]"))}},
        getMask(code));
}

bool InternationalPhoneNumbersLibrary::checkIfPhoneNumberValid(const QString& mask, const QString& text) {
    // Copies are taken because remove() edits in place. Only lengths count: "### ##" and "12345"
    // both come to 5 and match, as do two empty strings.
    return QString(mask).remove(QLatin1Char(' ')).size() == QString(text).remove(QLatin1Char(' ')).size();
}

}  // namespace international_phone_numbers
