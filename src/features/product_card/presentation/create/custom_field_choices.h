#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "shared/domain/option.h"

namespace marvo::product_card {

// The key of the suggestion that offers the typed text as a new value.
inline const QString customFieldCreateKey = QStringLiteral("__create_option__");

// What one custom-field picker knows besides the values its owner gives: the value chosen now and
// the values typed in it that the owner does not know (newest first). A value is a text: an option
// only suggests one, and choosing it stores its name.
class CustomFieldChoices {
public:
    // The picker's starting value; blank is none.
    explicit CustomFieldChoices(const QString& value = {});

    // The typed values the owner's options lack (by name, any case), then the owner's options.
    [[nodiscard]] std::vector<Option> all(const std::vector<Option>& given) const;
    // The suggestions for `text`: nothing while the options load; otherwise the known values but
    // the chosen one, those containing the text (any case), after a row that offers the trimmed
    // text itself unless a value bears exactly that name (any case).
    [[nodiscard]] std::vector<Option> search(const QString& text, const std::vector<Option>& given, bool loading) const;
    // Chooses the trimmed text (remembered when new); answers the chosen value, none for blank.
    std::optional<QString> accept(const QString& text, const std::vector<Option>& given);
    void clear() { _selected.reset(); }
    [[nodiscard]] const std::optional<QString>& selected() const { return _selected; }

private:
    void remember(const QString& value, const std::vector<Option>& given);

    std::vector<Option> _remembered;
    std::optional<QString> _selected;
};

}  // namespace marvo::product_card
