/*
 * Builds the customer block: a search field with a state text and a scrolled list of matches, or
 * the chosen customer's tile in their place. Typing, Enter, a click on a row and scrolling to the
 * end leave through the callbacks in _actions, and the answer comes back as a slice through
 * render. render first lets renderSearch rebuild the rows and the state text, then decides what to
 * show from what they now hold, so that order matters. The _rendering flag is shared with the
 * scroll handler, which stays quiet while rows are being rebuilt.
 */
#include "features/sale/presentation/pages/sections/sale_customer_section.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {
// Typing must rest this long before a search starts. Keys at 0, 200 and 400 ms give one search, at
// 700 ms.
constexpr int kCustomerSearchPauseMs = 300;
// Four and a half rows: the half row shows that the list goes on.
constexpr int kResultsMaxHeight = 4 * 60 + 28;
}

SaleCustomerSection::SaleCustomerSection(Actions actions, QWidget* parent) : Section(parent), _actions(std::move(actions)) {
    _box = saleTextField(l10n(msgKey("NEW_SALE_CUSTOMER_SEARCH_HINT")), QStringLiteral("customerSearch"));
    _field = _box->lineEdit();
    _field->setProperty("saleTextField", true);
    _state = styledText({}, TextStyle::bodySmall, Tone::hint);
    _state->setObjectName(QStringLiteral("customerSearchState"));
    _state->setWordWrap(true);
    _results = new QWidget;
    _results->setObjectName(QStringLiteral("customerResults"));
    layout::Column{}.into(_matches).spacing(Space::xxs).attachTo(_results);
    _scroll = layout::scroll(_results);
    _scroll->setObjectName(QStringLiteral("customerResultsScroll"));
    _scroll->setFocusPolicy(Qt::NoFocus);  // the field keeps the focus while the list is scrolled
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar* bar = _scroll->verticalScrollBar();
        // A list that fits has a maximum of 0, so its value of 0 would read as the end; changes
        // made by a rebuild are passed over too. Only more may be left empty: the other callbacks
        // are called unchecked and must be set.
        if (!_rendering && bar->maximum() > 0 && value == bar->maximum() && _actions.more) _actions.more();
    });
    _pause = new QTimer(this);
    _pause->setSingleShot(true);
    _pause->setInterval(kCustomerSearchPauseMs);
    connect(_pause, &QTimer::timeout, this, [this] { _actions.search(_field->text(), false); });
    // textEdited comes from the user's typing and not from setText, and start() on a running timer
    // begins the pause anew.
    connect(_field, &QLineEdit::textEdited, this, [this] { _pause->start(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        // Without the stop, the pause begun by the last key would search for the same text a
        // second time after Enter.
        _pause->stop();
        _actions.search(_field->text(), true);
    });
    _tile = new QWidget;
    _tile->setObjectName(QStringLiteral("customerTile"));
    setSurface(_tile, Surface::panel);
    _name = styledText({}, TextStyle::body, Tone::strong);
    _name->setWordWrap(true);
    _remove = saleButton(QStringLiteral("✕"), [this] { _actions.remove(); }, AppColors::panelLightGrey, AppColors::textGrey, 40);
    _remove->setFixedWidth(40);
    _remove->setObjectName(QStringLiteral("customerRemove"));
    layout::Row{layout::Cell{_name, 1}, _remove}.margins(Space::l, Space::s).attachTo(_tile);
    // "CREATE" opens the customer form when this program has one.
    _create = saleButton(l10n(msgKey("CREATE")), [this] { _actions.create(); }, AppColors::white, AppColors::primary, 40);
    _create->setObjectName(QStringLiteral("customerCreate"));
    // Hidden until a slice both offers creating and is editable.
    _create->setVisible(false);
    layout::Column{layout::Row{styledText(l10n(msgKey("ORDER_CLIENT")), TextStyle::body, Tone::strong), saleKeyCap(QStringLiteral("J")),
                               layout::stretch, _create}
                       .spacing(Space::s),
                   _box, _state, _scroll, _tile}
        .spacing(Space::s)
        .attachTo(this);
    // The customer field and its matches stay in sight under any notice.
    setObjectName(QStringLiteral("saleCustomerSection"));
    setProperty(AppFlashBar::keepClearProperty, true);
}

// The tile and the search parts take turns on hasCustomer. Without a customer the list still needs
// at least one row and the state label a text, so neither leaves an empty gap in the column.
void SaleCustomerSection::render(const SaleCustomerSlice& s) {
    _rendering = true;
    renderSearch(s.search);
    _rendering = false;
    _tile->setVisible(s.hasCustomer);
    _box->setVisible(!s.hasCustomer);
    _scroll->setVisible(!s.hasCustomer && _matches->count() > 0);
    _state->setVisible(!s.hasCustomer && !_state->text().isEmpty());
    _field->setReadOnly(!s.editable);
    _name->setText(s.name);
    _remove->setVisible(s.editable);
    _create->setVisible(s.createOffered && s.editable);
}

// Rebuilds all the rows, but only when the search differs from the one drawn last; a slice that
// changed elsewhere, say in the name, leaves the rows and the scroll position alone.
void SaleCustomerSection::renderSearch(const CustomerSearchState& search) {
    if (_drawnSearch == search) return;
    // More rows of the same search keep the place the list was scrolled to; another search
    // starts at the top.
    const bool sameSearch = _drawnSearch && _drawnSearch->name == search.name && _drawnSearch->offersCreate == search.offersCreate &&
                            search.matches.size() >= _drawnSearch->matches.size() &&
                            std::equal(_drawnSearch->matches.begin(), _drawnSearch->matches.end(), search.matches.begin());
    // Stored only now, because sameSearch above compares against the previous search.
    _drawnSearch = search;
    // takeAt hands over the layout item but leaves its widget a child of _results, so both are
    // deleted here.
    while (auto* item = _matches->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    switch (search.outcome) {
        case CustomerSearchOutcome::failed:
            _state->setText(l10n(msgKey("NEW_SALE_CUSTOMER_SEARCH_FAILED")));
            setTone(_state, Tone::danger);
            break;
        case CustomerSearchOutcome::nothingFound:
            _state->setText(l10n(msgKey("NEW_SALE_SEARCH_NO_RESULTS")));
            setTone(_state, Tone::hint);
            break;
        // Any other outcome empties the text, and render then hides the label.
        default:
            _state->clear();
    }
    if (search.offersCreate) {
        // The click comes long after this call, so the button keeps its own copy of the name; the
        // rows below copy their customer for the same reason.
        const QString name = search.name;
        auto* create = saleButton(QStringLiteral("+  ") + Localization::text(QString::fromLatin1(msgKey("SEARCH_SUGGEST_ADD_CUSTOMER")),
                                                                           {{QStringLiteral("name"), name}}),
                                  [this, name] { _actions.createNamed(name); }, AppColors::panelLightGrey, AppColors::primary, 56);
        create->setObjectName(QStringLiteral("customerCreateRow"));
        _matches->addWidget(create);
    }
    for (const auto& c : search.matches) {
        QString label = personName(c.firstName, c.lastName);
        // Only the first phone number is shown, on a second line of the button.
        if (c.phoneNumbers && !c.phoneNumbers->empty()) label += QStringLiteral("\n") + c.phoneNumbers->front();
        auto* row = saleButton(label, [this, c] { _actions.pick(c); }, AppColors::panelLightGrey, AppColors::black, 56);
        row->setProperty("customerId", c.id.value_or(QString()));
        _matches->addWidget(row);
    }
    // The rows just added are shown only once the layout runs, so their heights are summed here.
    int height = 0;
    // Spacing is added before each row but the first. With hints of 56 and a spacing of 4, three
    // rows give 56 + 60 + 60 = 176, while five give 296 and are cut to 268. No rows give 0.
    for (int i = 0; i < _matches->count(); ++i) height += (i ? _matches->spacing() : 0) + _matches->itemAt(i)->widget()->sizeHint().height();
    _scroll->setFixedHeight(std::min(kResultsMaxHeight, height));
    if (!sameSearch) _scroll->verticalScrollBar()->setValue(0);
}

}  // namespace marvo
