#pragma once

#include <QLatin1String>
#include <QString>

#include <vector>

#include "core/record/enum_description.h"
#include "database/legacy/legacy_type.h"

namespace marvo {

// A condition of a legacy query, evaluated against the stored values of each record (a full scan;
// the declared indexes are not used for lookups). Texts compare whole and case-sensitively; an
// enumerated property compares its stored name; an absent value equals no text.
class LegacyFilter {
public:
    static LegacyFilter equalTo(const char* property, const QString& text);
    template <DescribedEnum E>
    static LegacyFilter equalTo(const char* property, E value) {
        return equalTo(property, QString::fromLatin1(enumName(value)));
    }
    static LegacyFilter isNull(const char* property);
    // The property equals one of the texts.
    static LegacyFilter anyOf(const char* property, const std::vector<QString>& texts);
    static LegacyFilter all(std::vector<LegacyFilter> conditions);
    static LegacyFilter any(std::vector<LegacyFilter> conditions);
    static LegacyFilter negate(LegacyFilter condition);

    [[nodiscard]] LegacyFilter operator&&(LegacyFilter other) const { return all({*this, std::move(other)}); }
    [[nodiscard]] LegacyFilter operator||(LegacyFilter other) const { return any({*this, std::move(other)}); }
    [[nodiscard]] LegacyFilter operator!() const { return negate(*this); }

    // Throws LegacyStoreError (format) for a record that cannot be read and (notRegistered) for a
    // property the type does not have.
    [[nodiscard]] bool matches(const LegacyTypeInfo& type, const LegacyLayout& layout, const RecordReader& record) const;

private:
    enum class Op { equalTo, isNull, all, any, negate };
    Op _op = Op::all;
    const char* _property = nullptr;
    QString _text;
    std::vector<LegacyFilter> _children;
};

}  // namespace marvo
