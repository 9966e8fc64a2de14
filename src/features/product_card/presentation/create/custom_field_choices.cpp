#include "features/product_card/presentation/create/custom_field_choices.h"

#include <algorithm>

namespace marvo::product_card {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

CustomFieldChoices::CustomFieldChoices(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return;
    _selected = trimmed;
    remember(trimmed, {});
}

std::vector<Option> CustomFieldChoices::all(const std::vector<Option>& given) const {
    std::vector<Option> out;
    for (const auto& typed : _remembered)
        if (std::none_of(given.begin(), given.end(), [&](const Option& o) { return sameName(o.name, typed.name); }))
            out.push_back(typed);
    out.insert(out.end(), given.begin(), given.end());
    return out;
}

void CustomFieldChoices::remember(const QString& value, const std::vector<Option>& given) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return;
    const auto known = all(given);
    if (std::any_of(known.begin(), known.end(), [&](const Option& o) { return sameName(o.name, trimmed); })) return;
    _remembered.insert(_remembered.begin(), Option{trimmed, trimmed, std::nullopt});
}

std::vector<Option> CustomFieldChoices::search(const QString& text, const std::vector<Option>& given, bool loading) const {
    if (loading) return {};
    std::vector<Option> candidates;
    for (const auto& option : all(given))
        if (!_selected || option.name != *_selected) candidates.push_back(option);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return candidates;
    const QString needle = text.toLower();
    std::vector<Option> matches;
    bool exact = false;
    for (const auto& option : candidates) {
        const QString name = option.name.toLower();
        if (!name.contains(needle)) continue;
        matches.push_back(option);
        if (name == needle) exact = true;
    }
    if (!exact) matches.insert(matches.begin(), Option{customFieldCreateKey, trimmed, std::nullopt});
    return matches;
}

std::optional<QString> CustomFieldChoices::accept(const QString& text, const std::vector<Option>& given) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    remember(trimmed, given);
    _selected = trimmed;
    return trimmed;
}

}  // namespace marvo::product_card
