#pragma once

#include <vector>

namespace international_phone_numbers {

// One row of the country table: the shown name, "+" and the calling code, and the ISO code.
struct CountryRow {
    const char16_t* name;
    const char16_t* dialCode;
    const char16_t* code;
};

// A country's phone format: the dial part, "-", then the mask ("#" is a typed digit).
struct MaskRow {
    const char16_t* code;
    const char16_t* format;
};

// 237 countries in the order the region chooser lists them.
const std::vector<CountryRow>& allCountries();
// 230 formats; the two tables do not cover the same countries.
const std::vector<MaskRow>& phoneNumberFormats();

}  // namespace international_phone_numbers
