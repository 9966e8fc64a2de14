#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "shared/domain/option.h"

namespace marvo {

class CustomTextField;
class WrapBox;
template <typename T>
class SearchFieldWithOverlay;

// The key of the row that offers to create an option from the typed text.
inline const QString createOptionKey = QStringLiteral("__create_option__");

// The overlay's rows for `text`: the options not chosen whose name contains the text (any case),
// preceded by the create row when creating is allowed and no option bears the trimmed text.
[[nodiscard]] std::vector<Option> multiSelectSuggestions(const std::vector<Option>& options,
                                                         const std::vector<Option>& chosen, const QString& text,
                                                         bool canCreate);

// The many-choice picker: chosen options as removable chips inside the field, the others in an
// overlay filtered by the typed text, and optionally creation of a new option from the text.
// The host owns the chosen list and hears of every change.
class MultiSelectableSearch : public QWidget {
public:
    struct Params {
        QString hint;
        std::vector<Option> options;
        std::vector<Option> chosen;
        std::function<void(const Option&)> onSelect;
        std::function<void(int)> onRemove;
        std::optional<QString> label;
        std::function<void()> onClearAll;
        std::function<void(const QString&)> onCreate;  // no creation without it
        bool isBusy = false;
    };
    explicit MultiSelectableSearch(Params params, QWidget* parent = nullptr);
    // A picker over a list the host edits in place (a filter panel's copy): choosing, removing and
    // clearing change `list()`, then `changed` runs.
    [[nodiscard]] static MultiSelectableSearch* editing(QString label, QString hint, std::vector<Option> options,
                                                        std::function<std::vector<Option>&()> list,
                                                        std::function<void()> changed);
    // The host rebuilds with new inputs.
    void update(Params params);

    [[nodiscard]] const std::vector<Option>& chosen() const { return _chosen; }
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] SearchFieldWithOverlay<Option>* search() const { return _search; }
    [[nodiscard]] WrapBox* chips() const { return _chips; }
    [[nodiscard]] QWidget* clearAllButton() const { return _clearAll; }
    // The width the chips may take, and the most one chip may take of it.
    [[nodiscard]] int chipsWidth() const;
    [[nodiscard]] int chipMaxWidth() const;

    void selectOption(const Option& option);
    void createOption(const QString& text);
    void removeChip(int index);
    void clearAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submitTypedText();
    void dropSuggestionsCache();
    void rebuild();
    void fitChips();

    Params _p;
    std::vector<Option> _chosen;
    CustomTextField* _field;
    SearchFieldWithOverlay<Option>* _search;
    WrapBox* _chips;
    QWidget* _end;
    QWidget* _clearAll = nullptr;
};

}  // namespace marvo
