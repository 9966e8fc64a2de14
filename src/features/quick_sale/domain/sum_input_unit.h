#pragma once

#include <QString>

#include <optional>

namespace marvo {

// The units a quantity may be entered in by sum or read from the checkout scale, by their short
// name (matched exactly). Weights arrive in kilograms.
enum class SumInputUnit { gram, milligram, kilogram, ton, centner, liter, milliliter, meter, millimeter, centimeter, decimeter, kilometer };

namespace sum_input_unit {

[[nodiscard]] std::optional<SumInputUnit> fromShortName(const QString& shortName);
// Some unit has this short name.
[[nodiscard]] bool isAllowed(const QString& shortName);
// The unit is a weight (its lines may take a scale reading).
[[nodiscard]] bool isScalableUnit(const QString& shortName);
// A weight in kilograms in the unit `shortName`; unchanged for other and unknown units.
[[nodiscard]] double convertKgToUnit(const QString& shortName, double kilograms);

}  // namespace sum_input_unit

}  // namespace marvo
