#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "shared/domain/option.h"

namespace marvo {

class CustomTextField;
template <typename T>
class SearchFieldWithOverlay;

// The single-choice picker: a field that opens a list of options under it, filtered by the typed
// text, and reports the chosen one. The host keeps the choice and passes it back as `initial`.
class SearchOption : public QWidget {
public:
    struct Params {
        QString hint;
        std::optional<Option> initial;
        std::vector<Option> options;
        std::function<void(const Option&)> onSelect;
        std::optional<QString> label;
        bool enabled = true;
        // When given, a clear mark inside the field, before the arrow, drops the choice while one
        // is shown and the field is enabled, and then calls this.
        std::function<void()> onClear;
    };

    explicit SearchOption(Params params, QWidget* parent = nullptr);
    // The host rebuilds with new inputs: a choice with another key replaces the text, the same key
    // leaves the field as it is.
    void update(Params params);

    // The list offered for `text`: everything while the chosen option's name stands in the field,
    // else the options whose name contains the text (any case), in list order; nothing when the
    // field is disabled.
    [[nodiscard]] static std::vector<Option> suggestions(const std::vector<Option>& options,
                                                         const std::optional<Option>& selected, const QString& text,
                                                         bool enabled);

    void select(const Option& option);
    // The clear mark's press: forgets the choice, empties the text, calls `onClear`.
    void clear();
    [[nodiscard]] const std::optional<Option>& selected() const { return _selected; }
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] SearchFieldWithOverlay<Option>* search() const { return _search; }
    [[nodiscard]] QWidget* clearButton() const { return _clear; }

private:
    void showClear();

    Params _p;
    std::optional<Option> _selected;
    QWidget* _clear;
    CustomTextField* _field;
    SearchFieldWithOverlay<Option>* _search;
};

}  // namespace marvo
