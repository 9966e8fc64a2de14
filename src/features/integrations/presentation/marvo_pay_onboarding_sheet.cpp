/*
 * Builds the MarvoPay setup wizard out of one sheet, three step widgets and a closing success
 * dialog. Data runs in a circle: a widget's handler adds an event to the shared bloc, and the
 * sheet's render() hands a state to the present() of the step it shows. The steps keep copies of
 * what they last drew, so that they rebuild child widgets only when the set of shops or rows
 * differs. The sheet owns the step pills, the error message and the one action button, whose label
 * and enabled look follow the state. The bloc is held by reference in the steps and has to outlive
 * them.
 */
#include "features/integrations/presentation/marvo_pay_onboarding_sheet.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/integrations/presentation/connected_shops_sheet.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/placeholder_fit.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {

using layout::stretch;

namespace {

// The order here is the order of the table's columns 1 to 3; the header and the fields of each row
// both index this array, so reordering it moves the two together.
constexpr MarvoPayIntegrationField columns[] = {MarvoPayIntegrationField::paymeId, MarvoPayIntegrationField::paymeSecret,
                                                MarvoPayIntegrationField::clickUzumId};

// The line comes without a parent; the layout it is put into takes it over.
QFrame* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The trailing stretch takes the spare width, so the hint mark stays right beside its label
// instead of drifting to the far edge.
QWidget* labelWithHint(const QString& label, const QString& hint) {
    return layout::Row{styledText(label, TextStyle::bodySmall, Tone::normal), hintMark(hint), stretch}
        .spacing(Space::xxs)
        .widget();
}

// Starts from the button's present parameters, so whatever is not set here, such as its size, is
// kept. Leaving out the last two arguments is not neutral: it switches both the disabled and the
// busy look off.
void setLook(CustomButton* b, ButtonKind kind, const QString& text, bool disabled = false, bool busy = false) {
    CustomButton::Params p = b->params();
    applyButtonKind(p, kind);
    p.text = text;
    p.isDisabled = disabled;
    p.isLoading = busy;
    b->setParams(std::move(p));
}

// There is no default case, so a compiler that checks enum switches can point out a step added
// later. Fiscalization breaks out to the common return, which also gives the function a value on
// every path.
QString stepLabel(MarvoPayOnboardingStep step) {
    switch (step) {
    case MarvoPayOnboardingStep::shops: return l10n("APPLICATIONS_MARVO_PAY_STEP_SHOPS");
    case MarvoPayOnboardingStep::integrations: return l10n("APPLICATIONS_MARVO_PAY_STEP_IDS");
    case MarvoPayOnboardingStep::fiscalization: break;
    }
    return l10n("APPLICATIONS_MARVO_PAY_STEP_FISCAL");
}

}  // namespace

// Shops.

MarvoPayShopsStep::MarvoPayShopsStep(MarvoPayOnboardingBloc& bloc, QWidget* parent) : QWidget(parent), _bloc(bloc) {
    // The chosen shops are written onto this button by present(); until then it carries the plain
    // placeholder without an arrow.
    _field = button(l10n("APPLICATIONS_MARVO_PAY_SHOPS_PLACEHOLDER"), ButtonKind::secondary, [this] { toggle(); });
    _field->setObjectName(QStringLiteral("marvoPayShopsField"));
    _list = new QWidget;
    _list->setObjectName(QStringLiteral("marvoPayShopsList"));
    _list->setAttribute(Qt::WA_StyledBackground);
    setSurface(_list, Surface::card);
    // Works as a toggle judged by counts: with 3 shops and 3 rows the list of ids stays empty and
    // the choice is cleared, with 3 shops and 2 rows all 3 ids are sent. The check for an empty
    // shop list keeps 0 rows of 0 shops from counting as everything chosen.
    _all = button(l10n("APPLICATIONS_MARVO_PAY_ALL_SHOPS"), ButtonKind::quiet, [this] {
        const bool all = !_shops.empty() && _bloc.state().rows.size() == _shops.size();
        std::vector<QString> ids;
        if (!all)
            for (const auto& s : _shops) ids.push_back(s.id.value_or(QString()));
        _bloc.add(MarvoPayOnboardingShopsSelectedEvent{std::move(ids)});
    }, {.height = 44});
    // The column's layout is kept in _entriesBox, so the entries that present() appends come below
    // the all-shops button and its line.
    layout::Column{_all, rule()}.margins(Space::s).spacing(Space::xxs).into(_entriesBox).attachTo(_list);
    // An explicit hide is needed: a child that was never hidden would appear together with its
    // parent, and the step has to start with the list closed.
    _list->hide();
    layout::Column{labelWithHint(l10n("APPLICATIONS_MARVO_PAY_SHOPS_LABEL"), l10n("APPLICATIONS_MARVO_PAY_SHOPS_HINT")),
                   _field, _list, stretch}
        .spacing(Space::s)
        .attachTo(this);
}

bool MarvoPayShopsStep::isOpen() const { return _list->isVisible(); }

void MarvoPayShopsStep::toggle() { setOpen(!_list->isVisible()); }

// The early return keeps the filter and the list in step: it is installed on the application only
// on opening and removed on closing, so the step does not look at every event of the program while
// the list is closed.
void MarvoPayShopsStep::setOpen(bool open) {
    if (open == _list->isVisible()) return;
    _list->setVisible(open);
    if (open)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    CustomButton::Params p = _field->params();
    // Swaps just the last character, which has to be the arrow that present() put there; the names
    // before it stay as they are.
    p.text = p.text.left(p.text.size() - 1) + (_list->isVisible() ? QStringLiteral("▴") : QStringLiteral("▾"));
    _field->setParams(std::move(p));
}

// Sees the events of the whole application while the list is open. It never swallows the press, so
// the widget under the mouse still gets it and one click both closes the list and does its own
// work.
bool MarvoPayShopsStep::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && _list->isVisible()) {
        // The press may belong to another widget, so its global position is used and mapped into
        // each of the two widgets to be tested.
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const auto inside = [&at](const QWidget* w) { return w->rect().contains(w->mapFromGlobal(at)); };
        // The field is left out on purpose: closing the list here on a press on the field would
        // let the click that follows toggle it open again.
        if (!inside(_field) && !inside(_list)) setOpen(false);
    }
    return QWidget::eventFilter(watched, event);
}

// Redraws the field's text on each call, but the entries only when the shop list has changed.
void MarvoPayShopsStep::present(const MarvoPayOnboardingState& state) {
    _chosen.clear();
    for (const auto& r : state.rows) _chosen.push_back(r.shopId);
    // Equal lists keep their buttons, so a change of the choice alone deletes nothing. The second
    // test makes the first call build the entries; with no shops it holds each time and the loop
    // simply has nothing to add.
    if (!(state.shops == _shops) || _entries.empty()) {
        _shops = state.shops;
        for (auto* e : _entries) delete e;
        _entries.clear();
        for (const ShopEntity& shop : _shops) {
            // The id is copied into the handler, because the shop it comes from sits in _shops,
            // which is replaced at the next change of the list.
            const QString id = shop.id.value_or(QString());
            auto* entry = button(shop.name.value_or(QString()), ButtonKind::quiet, [this, id] {
                // The choice as the controller holds it now, also before the page has drawn it.
                std::vector<QString> ids;
                for (const auto& r : _bloc.state().rows) ids.push_back(r.shopId);
                // Toggles one id: with A and B chosen, a click on B sends A alone, and a click on
                // C sends A, B, C. The whole new choice is sent each time, not the difference.
                const auto at = std::find(ids.begin(), ids.end(), id);
                if (at != ids.end())
                    ids.erase(at);
                else
                    ids.push_back(id);
                _bloc.add(MarvoPayOnboardingShopsSelectedEvent{std::move(ids)});
            }, {.height = 44});
            _entries.push_back(entry);
            _entriesBox->addWidget(entry);
        }
    }
    // Walking over _shops gives the names in the order of the list, whatever the order in which
    // they were chosen.
    QStringList names;
    for (const ShopEntity& shop : _shops)
        if (std::find(_chosen.begin(), _chosen.end(), shop.id.value_or(QString())) != _chosen.end())
            names << shop.name.value_or(QString());
    const QString shown = names.isEmpty() ? l10n("APPLICATIONS_MARVO_PAY_SHOPS_PLACEHOLDER") : names.join(QStringLiteral(", "));
    CustomButton::Params p = _field->params();
    // The arrow has to stay the last character, as setOpen() replaces exactly that one when the
    // list opens or closes.
    p.text = shown + QStringLiteral("  ") + (_list->isVisible() ? QStringLiteral("▴") : QStringLiteral("▾"));
    _field->setParams(std::move(p));
}

// Ids.

MarvoPayIdField::MarvoPayIdField(MarvoPayOnboardingBloc& bloc, QString shopId, MarvoPayIntegrationField field,
                                 QWidget* parent)
    : QWidget(parent), _bloc(bloc), _shopId(std::move(shopId)), _field(field) {
    CustomTextField::Params p;
    p.hintText = l10n(placeholderKey(field));
    // Only the secret is shown masked; the two other ids stay readable while they are typed.
    p.obscureText = field == MarvoPayIntegrationField::paymeSecret;
    p.verticalPadding = 12;
    // The text is kept in _value at once, so a press on the apply-to-all pill sends what is in the
    // field now and need not wait for the next present().
    p.onChanged = [this](const QString& text) {
        _value = text;
        updateApply();
        _bloc.add(MarvoPayOnboardingIdChangedEvent{_shopId, _field, text});
    };
    p.onFocusGained = [this] {
        _focused = true;
        updateApply();
    };
    p.onFocusLost = [this] {
        _focused = false;
        updateApply();
    };
    _edit = new CustomTextField(std::move(p));
    // The id's mask (36 characters) does not fit a narrow column: rather none than a cut one (the
    // refusal of a wrong id spells the mask out).
    keepPlaceholderWhole(_edit->lineEdit(), l10n(placeholderKey(field)), QString());
    _apply = button(l10n("APPLICATIONS_MARVO_PAY_APPLY_ALL"), ButtonKind::quiet,
                    [this] { _bloc.add(MarvoPayOnboardingApplyToAllEvent{_field, _value}); }, {.height = 32, .fontSize = 13});
    _apply->setObjectName(QStringLiteral("marvoPayApplyAll"));
    // Pressing the pill leaves the focus in the field.
    _apply->setFocusPolicy(Qt::NoFocus);
    // A hidden pill still takes up its room, so the edit below does not jump when the pill comes
    // and goes with the focus.
    QSizePolicy keep = _apply->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _apply->setSizePolicy(keep);
    _apply->hide();
    layout::Column{layout::Cell{_apply, 0, Qt::AlignRight}, _edit}.spacing(Space::xxs).attachTo(this);
}

// Takes the row's value for this one field. The caller passes the row of the same shop, which is
// not checked here.
void MarvoPayIdField::present(const MarvoPayOnboardingRow& row, bool severalRows) {
    const QString& value = row.value(_field);
    // Writing only a differing text matters while typing: the state then returns what was just
    // typed, and setting a QLineEdit's text again would move the cursor to its end.
    if (_edit->text() != value) _edit->setText(value);
    _value = value;
    _edit->setHasError(row.invalidFields.contains(_field));
    // The pill needs a second row to copy to and something to copy: a value of blanks alone counts
    // as empty.
    _mayApply = severalRows && !value.trimmed().isEmpty();
    updateApply();
}

// The pill shows only while the field has the focus and present() has allowed it. Because of this
// the pill itself must not take the focus: the field would lose it and the pill would vanish under
// the press.
void MarvoPayIdField::updateApply() { _apply->setVisible(_mayApply && _focused); }

MarvoPayIntegrationsStep::MarvoPayIntegrationsStep(MarvoPayOnboardingBloc& bloc, QWidget* parent)
    : QWidget(parent), _bloc(bloc) {
    // A table as wide as the sheet: the shop and its three ids side by side, one row a shop, the
    // rows as high as their fields and packed under the header; more shops than fit scroll.
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("marvoPayIdsTable"));
    const auto head = [](MarvoPayIntegrationField f) { return labelWithHint(l10n(labelKey(f)), l10n(hintKey(f))); };
    auto* grid = new QWidget;
    // The header is grid row 0, with the shop in column 0 and the three ids after it. The
    // stretches 2, 3, 3, 3 give the shop 2 of 11 parts of the spare width.
    layout::Grid{{styledText(l10n("APPLICATIONS_MARVO_PAY_SHOP"), TextStyle::bodySmall, Tone::normal), head(columns[0]),
                  head(columns[1]), head(columns[2])}}
        .columnStretches({2, 3, 3, 3})
        .spacing(Space::m, Space::s)
        .into(_grid)
        .attachTo(grid);
    // The line is grid row 1 and spans all four columns, which is why the shop rows start at row
    // 2.
    _grid->addWidget(rule(), 1, 0, 1, 4);
    layout::Column{grid, layout::stretch}.spacing(Space::none).margins(Space::none).attachTo(table);
    layout::Column{rule(), layout::Cell{layout::scroll(table), 1}}.spacing(Space::s).attachTo(this);
}

// Both lookups use at(), so a row or field that is not there throws std::out_of_range instead of
// reading past the end. Rows count from 0, without the header.
MarvoPayIdField* MarvoPayIntegrationsStep::field(int row, MarvoPayIntegrationField f) const {
    return _fields.at(static_cast<size_t>(row)).at(f);
}

void MarvoPayIntegrationsStep::present(const MarvoPayOnboardingState& state) {
    std::vector<QString> ids;
    for (const auto& r : state.rows) ids.push_back(r.shopId);
    // Compares ids and their order. While they are the same the fields stay alive, so typing into
    // one does not destroy it and lose the focus; a changed shop name alone does not rebuild the
    // rows either.
    if (ids != _shown) {
        // _rowWidgets lists each widget put into the grid, and _fields points to some of the same
        // ones, so both are emptied together. Deleting a widget also takes it out of the grid.
        for (auto* w : _rowWidgets) delete w;
        _rowWidgets.clear();
        _fields.clear();
        _shown = ids;
        int at = 2;
        for (const auto& r : state.rows) {
            auto* name = styledText(r.shopName, TextStyle::body, Tone::strong);
            name->setWordWrap(true);
            _grid->addWidget(name, at, 0, Qt::AlignBottom);
            _rowWidgets.push_back(name);
            std::map<MarvoPayIntegrationField, MarvoPayIdField*> fields;
            // Column c of the array lands in grid column c + 1, as column 0 holds the name. For
            // the first shop this fills row 2, columns 1 to 3.
            for (int c = 0; c < 3; ++c) {
                auto* f = new MarvoPayIdField(_bloc, r.shopId, columns[c]);
                _grid->addWidget(f, at, c + 1);
                _rowWidgets.push_back(f);
                fields[columns[c]] = f;
            }
            _fields.push_back(std::move(fields));
            ++at;
        }
    }
    // Runs also when nothing was rebuilt, to bring values and error marks up to date. Index i fits
    // both lists because _fields was built from the same ids in the same order.
    for (size_t i = 0; i < state.rows.size(); ++i)
        for (auto& [f, w] : _fields[i]) w->present(state.rows[i], state.rows.size() >= 2);
}

// Fiscal codes.

MarvoPayFiscalizationStep::MarvoPayFiscalizationStep(MarvoPayOnboardingBloc& bloc, QWidget* parent) : QWidget(parent) {
    const auto make = [&bloc](MarvoPayFiscalField f) {
        CustomTextField::Params p;
        p.hintText = l10n(placeholderKey(f));
        p.verticalPadding = 12;
        p.onChanged = [&bloc, f](const QString& text) { bloc.add(MarvoPayOnboardingFiscalChangedEvent{f, text}); };
        return new CustomTextField(std::move(p));
    };
    _ikpu = make(MarvoPayFiscalField::ikpu);
    _package = make(MarvoPayFiscalField::packageCode);
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("marvoPayFiscalNotice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    setSurface(notice, Surface::subtle);
    auto* sign = new PlainLabel;
    sign->setPixmap(AppIcons::warningTriangular(QColor::fromRgba(AppColors::warning), 28));
    // The text is shown as rich text, so each translated piece is escaped and the bold tag stays
    // the only markup. A translation with a < or & then appears as written.
    auto* text = styledRichText(l10n("APPLICATIONS_MARVO_PAY_FISCAL_NOTICE_HEAD").toHtmlEscaped() +
                                    QStringLiteral("<b>%1</b>").arg(l10n("APPLICATIONS_MARVO_PAY_FISCAL_NOTICE_ACCENT").toHtmlEscaped()) +
                                    l10n("APPLICATIONS_MARVO_PAY_FISCAL_NOTICE_TAIL").toHtmlEscaped(),
                                TextStyle::bodySmall, Tone::normal);
    text->setWordWrap(true);
    layout::Row{layout::Cell{sign, 0, Qt::AlignTop}, layout::Cell{text, 1}}.margins(Space::l).spacing(Space::m).attachTo(notice);
    const auto column = [](MarvoPayFiscalField f, CustomTextField* field) {
        return layout::Column{labelWithHint(l10n(labelKey(f)), l10n(hintKey(f))), field}.spacing(Space::xs).grow(1);
    };
    layout::Column{layout::Row{column(MarvoPayFiscalField::ikpu, _ikpu), column(MarvoPayFiscalField::packageCode, _package)}
                       .spacing(Space::l),
                   notice, stretch}
        .spacing(Space::l)
        .attachTo(this);
}

// Fields that already hold the state's text are left alone, so the cursor stays in place while the
// user types.
void MarvoPayFiscalizationStep::present(const MarvoPayOnboardingState& state) {
    if (_ikpu->text() != state.defaultIkpu) _ikpu->setText(state.defaultIkpu);
    if (_package->text() != state.defaultPackageCode) _package->setText(state.defaultPackageCode);
}

// Success.

MarvoPayInstallSuccessView::MarvoPayInstallSuccessView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("marvoPayInstallSuccess"));
    setFixedWidth(460);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::asset(QStringLiteral("check_mark.svg"), QSize(72, 72), QColor::fromRgba(AppColors::successText)));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = styledText(l10n("APPLICATIONS_MARVO_PAY_INSTALLED_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* subtitle = styledText(l10n("APPLICATIONS_MARVO_PAY_INSTALLED_SUBTITLE"), TextStyle::body, Tone::normal);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    // Closes the dialog around this view with the result 1. The wizard's sheet is closed
    // afterwards by showSuccess().
    _back = button(l10n("APPLICATIONS_MARVO_PAY_BACK_TO_SETTINGS"), ButtonKind::primary, [this] { closeDialogOf(this, 1); });
    layout::Column{icon, title, subtitle, _back}.margins(Space::xxxl).spacing(Space::l).attachTo(this);
}

// The sheet.

MarvoPayOnboardingSheet::MarvoPayOnboardingSheet(std::shared_ptr<MarvoPayOnboardingBloc> bloc, QWidget* parent)
    : Page(std::move(bloc), parent) {
    setObjectName(QStringLiteral("marvoPayOnboardingSheet"));
    auto* prefix = styledText(l10n("APPLICATIONS_MARVO_PAY_TITLE_PREFIX"), TextStyle::sectionTitle, Tone::hint);
    auto* name = styledText(l10n("APPLICATIONS_MARVO_PAY_TITLE_NAME"), TextStyle::sectionTitle, Tone::strong);
    _close = button(QStringLiteral("✕"), ButtonKind::quiet, [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    }, {.width = 48, .height = 48});
    _close->setObjectName(QStringLiteral("marvoPayOnboardingClose"));
    auto* pills = new QWidget;
    // The box starts with a lone stretch, which has to stay its last item: renderPills() inserts
    // in front of it and leaves it there when clearing.
    layout::Row{stretch}.spacing(Space::s).into(_pillsBox).attachTo(pills);
    _shopsStep = new MarvoPayShopsStep(controller());
    _idsStep = new MarvoPayIntegrationsStep(controller());
    _fiscalStep = new MarvoPayFiscalizationStep(controller());
    // The names are the keys that render() passes to showPage(), so they have to be changed in
    // both places.
    _steps = layout::stack({{QStringLiteral("loading"), new AppLoadingIndicator(40, QColor::fromRgba(AppColors::primary))},
                            {QStringLiteral("shops"), _shopsStep},
                            {QStringLiteral("integrations"), _idsStep},
                            {QStringLiteral("fiscalization"), _fiscalStep}});
    _message = styledText({}, TextStyle::bodySmall, Tone::danger);
    _message->setObjectName(QStringLiteral("marvoPayOnboardingMessage"));
    _message->setWordWrap(true);
    // The handler reads the state at the moment of the press, not the label on the button. A press
    // during a submission is dropped, so the installation is not sent twice.
    _action = button(l10n("APPLICATIONS_MARVO_PAY_NEXT"), ButtonKind::primary, [this] {
        const auto& s = controller().state();
        if (s.submitting) return;
        if (s.isLastStep())
            controller().add(MarvoPayOnboardingSubmitEvent{});
        else
            controller().add(MarvoPayOnboardingNextEvent{});
    });
    _action->setObjectName(QStringLiteral("marvoPayOnboardingAction"));
    layout::Column{
        layout::Row{prefix, name, stretch, _close}.spacing(Space::s),
        rule(),
        pills,
        rule(),
        layout::Cell{_steps, 1},
        _message,
        _action,
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    // These two calls come last because render() uses the widgets built above.
    controller().add(MarvoPayOnboardingStartedEvent{});
    start();
}

void MarvoPayOnboardingSheet::renderPills(const MarvoPayOnboardingState& state) {
    const auto steps = state.steps();
    // Nothing is rebuilt while the steps and the current step are the same, so a render caused by
    // typing leaves the pills alone.
    if (steps == _pillSteps && state.step == _pillStep && !_pills.empty()) return;
    _pillSteps = steps;
    _pillStep = state.step;
    // Stops at one item, the stretch. takeAt() hands over the layout item, and deleting that does
    // not delete its widget, so both are deleted.
    while (_pillsBox->count() > 1) {
        QLayoutItem* item = _pillsBox->takeAt(0);
        delete item->widget();
        delete item;
    }
    _pills.clear();
    int at = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        // A separator goes before each pill but the first. Three steps give pill, ›, pill, ›, pill
        // at positions 0 to 4, with the stretch pushed to 5.
        if (i > 0) _pillsBox->insertWidget(at++, styledText(QStringLiteral("›"), TextStyle::body, Tone::hint));
        const MarvoPayOnboardingStep step = steps[i];
        // Numbers start at 1, so the second step reads "2", two spaces and its label. The step is
        // copied into the handler because the loop variable is gone by the time of a click.
        auto* pill = button(QStringLiteral("%1  %2").arg(i + 1).arg(stepLabel(step)),
                            step == state.step ? ButtonKind::primary : ButtonKind::secondary,
                            [this, step] { controller().add(MarvoPayOnboardingStepSelectedEvent{step}); }, {.height = 44});
        pill->setObjectName(QStringLiteral("marvoPayStepPill"));
        _pills.push_back(pill);
        _pillsBox->insertWidget(at++, pill);
    }
}

// Brings the whole sheet in line with one state. Only the current step is presented, so the others
// may hold older values until they are shown, and present() runs before the page is switched so
// that no old content appears.
void MarvoPayOnboardingSheet::render(const MarvoPayOnboardingState& state) {
    renderPills(state);
    if (state.loading) {
        _steps->showPage(QStringLiteral("loading"));
    } else {
        switch (state.step) {
        case MarvoPayOnboardingStep::shops:
            _shopsStep->present(state);
            _steps->showPage(QStringLiteral("shops"));
            break;
        case MarvoPayOnboardingStep::integrations:
            _idsStep->present(state);
            _steps->showPage(QStringLiteral("integrations"));
            break;
        case MarvoPayOnboardingStep::fiscalization:
            _fiscalStep->present(state);
            _steps->showPage(QStringLiteral("fiscalization"));
            break;
        }
    }
    _message->setText(state.errorMessage ? l10n(*state.errorMessage) : QString());
    _message->setVisible(state.errorMessage.has_value());
    const bool last = state.isLastStep();
    // Before the last step the label is that of moving on. On the last step it depends on whether
    // any Payme key was entered: with one it speaks of installing, without one just of finishing.
    const QString label = !last                   ? l10n("APPLICATIONS_MARVO_PAY_NEXT")
                          : state.hasAnyPaymeKey() ? l10n("APPLICATIONS_MARVO_PAY_FINISH_INSTALL")
                                                   : l10n("APPLICATIONS_MARVO_PAY_FINISH");
    // Moving on needs at least one chosen shop, while the last step asks canSubmit(). Loading
    // disables the button in either case, and submitting shows it as busy.
    const bool enabled = last ? state.canSubmit() : !state.rows.empty();
    setLook(_action, ButtonKind::primary, label, !enabled || state.loading, state.submitting);
}

// Reacts to a finished installation only; other effects pass without a change. The task is started
// in _tasks, since this method cannot wait for the dialog.
void MarvoPayOnboardingSheet::onEffect(const MarvoPayOnboardingEffect& effect) {
    if (std::holds_alternative<MarvoPayInstalled>(effect))
        _tasks.start(showSuccess(), QStringLiteral("MarvoPayOnboardingSheet: installed"));
}

QCoro::Task<> MarvoPayOnboardingSheet::showSuccess() {
    auto shown = showDialogCustom(this, new MarvoPayInstallSuccessView, std::nullopt, false);
    co_await _tasks.guard(std::move(shown));
    // Reached when the awaited dialog has returned. The sheet is looked up only now and may be
    // null, in which case there is nothing to close.
    if (auto* sheet = ModalSheet::of(this)) sheet->close();
}

}  // namespace marvo
