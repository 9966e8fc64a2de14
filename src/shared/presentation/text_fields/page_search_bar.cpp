#include "shared/presentation/text_fields/page_search_bar.h"

#include <QEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

PageSearchBar::PageSearchBar(Params params, QWidget* parent) : QWidget(parent) {
    auto* icon = new QLabel;
    icon->setPixmap(AppIcons::search());
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedWidth(48);
    _field = new CustomTextField({.onChanged = params.onChanged,
                                  .hintText = params.hintText,
                                  .prefixIcon = icon,
                                  .inputFormatters = params.inputFormatters},
                                 this);
    _filter = new FilterButton(params.onFilterTap, params.isFilterOpen, this);
    layout::Row{layout::Cell{_field, 1}, _filter}.spacing(Space::s).attachTo(this);
}

PageTabSelection::PageTabSelection(Params params, QWidget* parent) : QWidget(parent) {
    QBoxLayout* row = nullptr;
    layout::Row{}.spacing(Space::none).into(row).attachTo(this);
    for (int i = 0; i < params.tabs.size(); ++i) {
        const bool selected = i == params.selectedIndex;
        QLabel* warn = nullptr;
        if (params.warningIndex == i) {
            warn = new QLabel;
            warn->setObjectName(QStringLiteral("TabWarning"));
            warn->setPixmap(AppIcons::warningTriangular(std::nullopt, 20));
        }
        auto* text = new QLabel(params.tabs[i]);
        text->setFont(AppStyle::baseFont());
        setTone(text, selected ? Tone::normal : Tone::hint);
        auto* content = layout::Row{warn, text}.spacing(Space::s).widget();
        auto onTap = params.onTabSelected;
        auto* tab = new WidgetButton(content, {.onTap = [onTap, i] { if (onTap) onTap(i); },
                                              .color = selected ? std::optional<QColor>() : QColor(Qt::transparent),
                                              .padding = {16, 8, 16, 8}});
        row->addWidget(tab);
        _tabs << tab;
    }
    row->addStretch();
}

GrocerySearchField::GrocerySearchField(Params params, QWidget* parent)
    : QWidget(parent), _body(new TextFieldBody(this)), _edit(new FormattedLineEdit(_body)) {
    setFixedHeight(56);
    _body->setLook(params.fillColor, params.borderRadius, params.borderColor);
    layout::Row{_body}.spacing(Space::xs).attachTo(this);
    layout::Row{
        params.prefixIcon,
        layout::Gap{params.prefixIcon ? Space::l : Space::none},
        layout::Cell{_edit, 1},
        params.suffix,
    }
        .margins(Space::l, Space::none)
        .spacing(Space::none)
        .attachTo(_body);
    _edit->setFont(AppStyle::baseFont());
    _edit->setFrame(false);
    _edit->setInputFormatters(params.inputFormatters);
    if (params.hintText) _edit->setPlaceholderText(*params.hintText);
    _edit->installEventFilter(this);
    connect(_edit, &FormattedLineEdit::valueEdited, this, [cb = params.onChanged](const QString& t) {
        if (cb) cb(t);
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this, cb = params.onSubmitted] {
        if (cb) cb(_edit->text());
    });
    if (params.autofocus) QTimer::singleShot(0, _edit, [e = _edit] { e->setFocus(); });
}

bool GrocerySearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        _hasFocus = event->type() == QEvent::FocusIn;
        _body->setFocused(_hasFocus);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace marvo
