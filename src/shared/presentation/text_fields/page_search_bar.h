#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/utils/input_formatter/text_input_formatter.h"
#include "core/shared_ui/styles/app_colors.h"

namespace marvo {

class CustomTextField;
class FilterButton;
class TextFieldBody;
class FormattedLineEdit;

// The search line of list pages: a search field and the filter button.
class PageSearchBar : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> hintText;
        std::function<void(const QString&)> onChanged;
        InputFormatters inputFormatters;
        std::function<void()> onFilterTap;
        bool isFilterOpen = false;
    };
    explicit PageSearchBar(Params params, QWidget* parent = nullptr);
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] FilterButton* filterButton() const { return _filter; }

private:
    CustomTextField* _field;
    FilterButton* _filter;
};

// The row of text tabs of list pages; one tab may carry a warning sign.
class PageTabSelection : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QStringList tabs;
        int selectedIndex = 0;
        std::function<void(int)> onTabSelected;
        std::optional<int> warningIndex;
        bool wrap = false;  // the tabs go on in a further line when the width runs out
    };
    explicit PageTabSelection(Params params, QWidget* parent = nullptr);
    [[nodiscard]] QList<QWidget*> tabWidgets() const { return _tabs; }
    // Marks tab `index` as the chosen one and the others as not; the tabs stay where they are, so
    // the focus stays on the tab the keyboard chose.
    void select(int index);

private:
    QList<QWidget*> _tabs;
    QList<QWidget*> _labels;  // each tab's text, in the tabs' order
};

// The 56-high search and note field of the quick-sale mode; its frame turns blue with the focus.
class GrocerySearchField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> hintText;
        std::function<void(const QString&)> onChanged;
        std::function<void(const QString&)> onSubmitted;
        bool autofocus = false;
        int borderRadius = 16;
        QColor borderColor = AppColors::color(AppColors::panelGrey);
        QColor fillColor = Qt::white;
        QWidget* prefixIcon = nullptr;
        QWidget* suffix = nullptr;
        InputFormatters inputFormatters;
    };
    explicit GrocerySearchField(Params params, QWidget* parent = nullptr);
    [[nodiscard]] FormattedLineEdit* lineEdit() const { return _edit; }
    [[nodiscard]] TextFieldBody* body() const { return _body; }
    [[nodiscard]] bool hasFocusFlag() const { return _hasFocus; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextFieldBody* _body;
    FormattedLineEdit* _edit;
    bool _hasFocus = false;
};

}  // namespace marvo
