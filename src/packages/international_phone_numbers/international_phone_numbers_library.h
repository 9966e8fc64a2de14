#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/utils/ordered_json.h"

namespace international_phone_numbers {

class MaskTextInputFormatter;

struct CountryModel {
    std::optional<QString> name;
    std::optional<QString> dialCode;
    std::optional<QString> code;

    static CountryModel fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const CountryModel&) const = default;
};

// The country table, the per-country masks and the formatter every phone input uses. Lookups go
// by country code, never by dial code: several countries share one.
class InternationalPhoneNumbersLibrary {
public:
    [[nodiscard]] static std::vector<CountryModel> getCountries();
    [[nodiscard]] static QString getMask(const QString& code);
    [[nodiscard]] static QString getHintStyleOfMask(const QString& code);
    [[nodiscard]] static QString getDialCodeOfTheCountry(const QString& code);
    // Resource path of the country's flag picture.
    [[nodiscard]] static QString getCountryFlagInSvg(const QString& code);
    [[nodiscard]] static std::shared_ptr<MaskTextInputFormatter> inputFormatter(const QString& code);
    // True when every slot of the mask is filled (spaces aside, same length).
    [[nodiscard]] static bool checkIfPhoneNumberValid(const QString& mask, const QString& text);
};

}  // namespace international_phone_numbers
