/*
 * Answers questions about units from one constant table, searched by short name. Each public
 * function looks up the row and then reads its unit or its factor, so supporting another unit
 * means adding a row here and a value to the enum.
 */
#include "features/quick_sale/domain/sum_input_unit.h"

#include <array>

namespace marvo::sum_input_unit {

namespace {

struct UnitRow {
    SumInputUnit unit;
    const char16_t* shortName;
    double perKilogram;  // 0: not a weight
};

constexpr std::array kUnits{
    UnitRow{SumInputUnit::gram, u"г", 1000.0},
    UnitRow{SumInputUnit::milligram, u"мг", 1000000.0},
    UnitRow{SumInputUnit::kilogram, u"кг", 1.0},
    UnitRow{SumInputUnit::ton, u"т", 0.001},
    UnitRow{SumInputUnit::centner, u"ц", 0.01},
    UnitRow{SumInputUnit::liter, u"л", 0},
    UnitRow{SumInputUnit::milliliter, u"мл", 0},
    UnitRow{SumInputUnit::meter, u"м", 0},
    UnitRow{SumInputUnit::millimeter, u"мм", 0},
    UnitRow{SumInputUnit::centimeter, u"см", 0},
    UnitRow{SumInputUnit::decimeter, u"дм", 0},
    UnitRow{SumInputUnit::kilometer, u"км", 0},
};

// The returned pointer refers into the static table, so it stays valid; null means no row has
// exactly this name, with case and spaces counting.
const UnitRow* rowOf(const QString& shortName) {
    for (const auto& row : kUnits)
        if (shortName == QStringView(row.shortName)) return &row;
    return nullptr;
}

}  // namespace

std::optional<SumInputUnit> fromShortName(const QString& shortName) {
    const auto* row = rowOf(shortName);
    return row ? std::optional(row->unit) : std::nullopt;
}

bool isAllowed(const QString& shortName) { return rowOf(shortName) != nullptr; }

bool isScalableUnit(const QString& shortName) {
    const auto* row = rowOf(shortName);
    return row && row->perKilogram > 0;
}

double convertKgToUnit(const QString& shortName, double kilograms) {
    const auto* row = rowOf(shortName);
    // The factor check keeps litres and metres from turning every weight into 0.
    return row && row->perKilogram > 0 ? kilograms * row->perKilogram : kilograms;
}

}  // namespace marvo::sum_input_unit
