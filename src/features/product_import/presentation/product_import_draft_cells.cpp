/*
 * Builds the editable cells of a product import table: a number editor, a quantity stepper wrapped
 * around that editor, and a supplier picker. Data enters through the constructors and setInput(),
 * and edits leave through callbacks, so the owner is expected to answer a change with new input.
 * The number and supplier cells share a painted frame, and each owns a floating apply-to-all box
 * whose visibility is worked out again when focus, content or input changes. Both also keep the
 * user's latest value beside the input, which lets them tell a real change from a repeated one.
 */
#include "features/product_import/presentation/product_import_draft_cells.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <memory>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_option.h"

namespace marvo {

namespace {
constexpr int kRadius = 12;
// QPen measures dashes in pen widths, so with the 1 px pen used below these are pixels: 6 drawn,
// then 4 left open.
constexpr double kDash = 6;
constexpr double kDashGap = 4;
}  // namespace

void ProductImportCellFrame::setSkin(ProductImportCellSkin skin) {
    if (_skin == skin) return;
    _skin = skin;
    update();
}

void ProductImportCellFrame::paintEvent(QPaintEvent*) {
    if (_skin == ProductImportCellSkin::flat) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px line is centred on its path, so the half-pixel inset puts it on whole pixels and
    // keeps the right and bottom edges from being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPen pen(AppColors::color(AppColors::borderGrey), 1);
    if (_skin == ProductImportCellSkin::offered) {
        pen.setDashPattern({kDash, kDashGap});
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(AppColors::color(AppColors::panelGrey));
    }
    p.setPen(pen);
    p.drawRoundedRect(box, kRadius, kRadius);
}

ProductImportApplyToAllButton::ProductImportApplyToAllButton(std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), _onPress(std::move(onPress)) {
    setObjectName(QStringLiteral("productImportApplyToAll"));
    // Pressing the box must leave the focus in the editor; otherwise the editor would lose focus
    // and hide the box as part of the same click.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);
    setFillColour(this, AppColors::primary);
    auto* label = styledText(l10n("APPLY_TO_ALL"), TextStyle::caption, Tone::onPrimary);
    layout::Row{label}.margins(Space::s, Space::xxs).attachTo(this);
    // The cells create the box without a parent, so it has to stay hidden until showUnder() places
    // it inside a window.
    hide();
}

// The box becomes a child of the anchor's window rather than of the cell, so the cell's own bounds
// do not clip it. Its top left corner lands on the anchor's bottom left corner: under a cell 48
// high it starts at y = 48 in the cell's coordinates.
void ProductImportApplyToAllButton::showUnder(QWidget* anchor, bool shown) {
    if (!shown || !anchor) {
        hide();
        return;
    }
    QWidget* host = anchor->window();
    // setParent() hides a widget, so the move to another window comes before show(). Skipping it
    // for an unchanged host avoids a flicker on each keystroke.
    if (parentWidget() != host) setParent(host);
    adjustSize();
    move(anchor->mapTo(host, QPoint(0, anchor->height())));
    show();
    raise();
}

void ProductImportApplyToAllButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (_onPress) _onPress();
}

// _committed reads _p.value and not params, which has been moved from by then; this relies on _p
// being declared first in the class.
ProductImportNumberCell::ProductImportNumberCell(Params params, QWidget* parent)
    : ProductImportCellFrame(parent), _p(std::move(params)), _committed(_p.value) {
    _edit = new FormattedLineEdit;
    _edit->setFrame(false);
    _edit->setInputFormatters({std::make_shared<SumTextInputFormatter>(false)});
    _edit->setPlaceholderText(_p.hint);
    _edit->setAlignment(_p.align | Qt::AlignVCenter);
    _edit->setReadOnly(_p.readOnly);
    _edit->setText(textOf(_p.value));
    setTextStyle(_edit, TextStyle::bodySmall, Tone::strong);
    _edit->installEventFilter(this);
    _suffix = styledText(_p.suffix, TextStyle::bodySmall, Tone::hint);
    _suffix->setObjectName(QStringLiteral("productImportCellSuffix"));
    _suffix->setVisible(!_p.suffix.isEmpty());
    // The text field's own body rule draws the edit without a background of its own.
    auto* body = layout::Row{layout::Cell{_edit, 1}, _suffix}.spacing(Space::xxs).widget();
    body->setObjectName(QStringLiteral("TextFieldBody"));
    layout::Row{body}.margins(Space::l, Space::none).spacing(Space::none).attachTo(this);
    setFixedHeight(_p.height);
    setSkin(_p.skin);
    // The text was set before the signals below are connected, so filling the cell does not run
    // syncApplyToAll().
    _apply = new ProductImportApplyToAllButton([this] { applyTyped(); });
    connect(_edit, &QLineEdit::returnPressed, this, [this] { commit(); });
    connect(_edit, &QLineEdit::textChanged, this, [this] { syncApplyToAll(); });
}

// Once shown, the box belongs to the window and not to this cell, so the cell deletes it itself.
// If the window destroyed it first, the QPointer is null and the delete does nothing.
ProductImportNumberCell::~ProductImportNumberCell() { delete _apply.data(); }

QString ProductImportNumberCell::textOf(std::optional<double> value) const {
    if (!value) return {};
    // Drawn with the language's separator, as the field reads it back.
    QString text = _p.money ? FormatNumber::formatMoney(value, _p.suffix) : FormatNumber::formatNumber(value);
    // With a comma as the field separator, a formatted 12.5 is shown as 12,5.
    return text.replace(QLatin1Char('.'), ParseExtensions::fieldDecimalSeparator());
}

// The grid takes no figure below zero: a quantity of 0 or less takes the line away, and a price
// or a markup is typed without a sign.
FieldNumber ProductImportNumberCell::reading() const { return ParseExtensions::readFieldNumber(_edit->text(), 0); }

// A refused text also comes out as no value here, so commit() and applyTyped() test refused()
// first to avoid sending it as a cleared field.
std::optional<double> ProductImportNumberCell::typed() const {
    const FieldNumber read = reading();
    return read.isNumber() ? std::optional(read.value) : std::nullopt;
}

// Runs on Enter and again on focus loss. The second run finds the value equal to _committed and
// sends nothing.
void ProductImportNumberCell::commit() {
    const QString text = _edit->text();
    const FieldNumber read = reading();
    // A text the cell refuses says why and gives the committed value back; nothing is sent.
    if (read.refused()) {
        _edit->setText(textOf(_committed));
        AppFlashBar::show(this, l10n(read.refusalKey()), FlashBarType::error);
        return;
    }
    const auto value = typed();
    // The text is compared as well because formatting may shorten a number. If a committed 2.345
    // were shown as 2.35, leaving the untouched field would otherwise send 2.35 as an edit.
    if (value == _committed || text == textOf(_committed)) return;
    // Stored before the callback, so a commit() triggered from inside it, for instance by a focus
    // change, sees the value as already sent.
    _committed = value;
    if (_p.onCommit) _p.onCommit(value);
}

// Called from the mouse press while the editor still has the focus. Unlike commit(), it leaves a
// refused text in place, and it sends a value equal to the committed one too, since other rows may
// hold different values.
void ProductImportNumberCell::applyTyped() {
    const FieldNumber read = reading();
    if (read.refused()) {
        AppFlashBar::show(this, l10n(read.refusalKey()), FlashBarType::error);
        return;
    }
    const auto value = typed();
    // Marks the value as sent, so the focus loss that follows does not report it a second time
    // through onCommit.
    _committed = value;
    if (_p.onApplyToAll) _p.onApplyToAll(value);
}

bool ProductImportNumberCell::applyToAllShown() const { return _apply && _apply->isVisible(); }

// The box needs the focus, a handler, an editable field and a text that reads as a number. The
// null check covers a box already destroyed along with its window.
void ProductImportNumberCell::syncApplyToAll() {
    if (!_apply) return;
    const bool shown = _edit->hasFocus() && _p.onApplyToAll && !_p.readOnly && typed().has_value();
    _apply->showUnder(this, shown);
}

// The events are only observed: the base class result is passed on, so the line edit still handles
// its own focus change.
bool ProductImportNumberCell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::FocusOut) {
        commit();
        if (_apply) _apply->hide();
    }
    if (watched == _edit && event->type() == QEvent::FocusIn) syncApplyToAll();
    return ProductImportCellFrame::eventFilter(watched, event);
}

void ProductImportNumberCell::setInput(Params params) {
    // Both flags are taken before _p is overwritten and the field's read-only state changes. Input
    // that repeats the last value and read-only state leaves the text and the cursor alone.
    const bool changed = params.value != _p.value || params.readOnly != _p.readOnly;
    const bool editing = _edit->hasFocus() && !params.readOnly;
    _p = std::move(params);
    _edit->setReadOnly(_p.readOnly);
    _edit->setPlaceholderText(_p.hint);
    _edit->setAlignment(_p.align | Qt::AlignVCenter);
    _suffix->setText(_p.suffix);
    _suffix->setVisible(!_p.suffix.isEmpty());
    setSkin(_p.skin);
    if (changed) {
        // The baseline follows the data even during editing. With 5 shown, 7 typed and 6 arriving,
        // the text stays 7 and the next commit() compares 7 with 6 and sends it.
        _committed = _p.value;
        // A field being edited keeps what the user typed.
        if (!editing) {
            _edit->setText(textOf(_p.value));
            _edit->setCursorPosition(int(_edit->text().size()));
        }
    }
    syncApplyToAll();
}

// onChanged has to be callable, because the buttons and the number field invoke it without a
// check.
ProductImportQuantityCell::ProductImportQuantityCell(std::optional<double> quantity,
                                                     std::function<void(std::optional<double>)> onChanged,
                                                     QWidget* parent)
    : QWidget(parent), _quantity(quantity), _onChanged(std::move(onChanged)) {
    const CustomButton::Params stepSize{.width = 40, .height = 40};
    _add = button(QStringLiteral("+"), ButtonKind::secondary, [this] { _onChanged(1.0); }, stepSize);
    _add->setObjectName(QStringLiteral("productImportQuantityAdd"));
    _minus = button(QStringLiteral("−"), ButtonKind::secondary, [this] { step(-1); }, stepSize);
    _plus = button(QStringLiteral("+"), ButtonKind::secondary, [this] { step(1); }, stepSize);
    _number = new ProductImportNumberCell({.value = quantity,
                                           .skin = ProductImportCellSkin::flat,
                                           .onCommit = [this](std::optional<double> v) { _onChanged(v); },
                                           .align = Qt::AlignCenter,
                                           .height = 40});
    _number->setObjectName(QStringLiteral("stepper"));
    _stepperBox = layout::Row{_minus, layout::Cell{_number, 1}, _plus}.spacing(Space::xxs).widget();
    layout::Row{_add, layout::Cell{_stepperBox, 1}, layout::stretch}.spacing(Space::none).attachTo(this);
    showQuantity();
}

// Shows either the lone add button or the stepper, never both. A missing quantity, 0 and a
// negative one all give the add button, while 0.5 gives the stepper.
void ProductImportQuantityCell::showQuantity() {
    const bool receiving = _quantity && *_quantity > 0;
    _add->setVisible(!receiving);
    _stepperBox->setVisible(receiving);
}

void ProductImportQuantityCell::setInput(std::optional<double> quantity) {
    _quantity = quantity;
    // The number cell replaces its parameters as a whole, so the callback and the look are passed
    // again; leaving out onCommit would make the field stop reporting.
    auto params = ProductImportNumberCell::Params{.value = quantity,
                                                  .skin = ProductImportCellSkin::flat,
                                                  .onCommit = [this](std::optional<double> v) { _onChanged(v); },
                                                  .align = Qt::AlignCenter,
                                                  .height = 40};
    _number->setInput(std::move(params));
    showQuantity();
}

// Counts from the last quantity given by the owner and does not store the result. From 2.5 a step
// down reports 1.5; from 1 or 0.5 it reports no value, as the result is not above 0.
void ProductImportQuantityCell::step(double by) {
    const double next = _quantity.value_or(0) + by;
    _onChanged(next > 0 ? std::optional<double>(next) : std::nullopt);
}

std::optional<QString> productImportSupplierName(const std::optional<QString>& id,
                                                 const std::optional<QString>& fallback,
                                                 const std::vector<SupplierEntity>& suppliers) {
    if (!id || id->isEmpty()) return std::nullopt;
    // An entry that matches but has no name does not end the search, so the fallback still gets
    // its turn. An id missing from the list with no fallback is shown as the id itself.
    for (const auto& s : suppliers)
        if (s.id == id && s.name) return s.name;
    if (fallback && !fallback->isEmpty()) return fallback;
    return id;
}

ProductImportSupplierCell::ProductImportSupplierCell(Params params, QWidget* parent)
    : ProductImportCellFrame(parent), _p(std::move(params)) {
    _picker = new SearchOption({.hint = l10n("PRODUCT_IMPORT_SUPPLIER_HINT")});
    _picker->field()->lineEdit()->installEventFilter(this);
    layout::Row{_picker}.spacing(Space::none).attachTo(this);
    _apply = new ProductImportApplyToAllButton([this] {
        if (_p.onApplyToAll) _p.onApplyToAll(current());
    });
    setSkin(_p.skin);
    refresh();
}

ProductImportSupplierCell::~ProductImportSupplierCell() { delete _apply.data(); }

// _local has two levels: unset means the user has not chosen and the data's supplier counts, while
// set but empty means the user cleared the field. An empty id counts as no supplier.
std::optional<QString> ProductImportSupplierCell::current() const {
    const auto id = _local ? *_local : _p.supplierId;
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
}

void ProductImportSupplierCell::refresh() {
    std::vector<Option> options;
    for (const auto& s : _p.suppliers)
        if (s.id) options.push_back({*s.id, s.name.value_or(*s.id), std::nullopt});
    std::optional<Option> shown;
    // Built from the current id and not looked up among the options, so a supplier that is no
    // longer in the list is still displayed.
    if (const auto id = current()) shown = Option{*id, productImportSupplierName(id, _p.fallbackName, _p.suppliers).value_or(*id), std::nullopt};
    _picker->update({.hint = l10n("PRODUCT_IMPORT_SUPPLIER_HINT"),
                     .initial = shown,
                     .options = std::move(options),
                     .onSelect =
                         [this](const Option& chosen) {
                             // Set before onChanged, so that a setInput() arriving from inside the
                             // callback already works with the new choice.
                             _local = std::optional<QString>(chosen.key);
                             if (_p.onChanged) _p.onChanged(chosen.key);
                             // The box is offered only while the line edit has the focus, so the
                             // focus is put back before syncApplyToAll() tests for it.
                             _picker->field()->lineEdit()->setFocus();
                             syncApplyToAll();
                         },
                     .onClear =
                         [this] {
                             // The inner empty optional records a deliberate clearing. Assigning
                             // std::nullopt would unset _local and bring the data's supplier back.
                             _local = std::optional<QString>();
                             if (_p.onChanged) _p.onChanged(std::nullopt);
                             syncApplyToAll();
                         }});
}

// The comparison is with the previous input, not with the choice. If the data says A and the user
// picks B, another input with A keeps B on display; input with B drops the local copy and shows
// the same supplier from the data.
void ProductImportSupplierCell::setInput(Params params) {
    // Another supplier from the data replaces the user's local choice.
    if (params.supplierId != _p.supplierId) _local.reset();
    _p = std::move(params);
    setSkin(_p.skin);
    refresh();
    syncApplyToAll();
}

void ProductImportSupplierCell::syncApplyToAll() {
    if (!_apply) return;
    const bool shown = _picker->field()->lineEdit()->hasFocus() && _p.onApplyToAll && current().has_value();
    _apply->showUnder(this, shown);
}

// The filter is installed on the picker's line edit alone, so the watched object needs no check.
bool ProductImportSupplierCell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) syncApplyToAll();
    return ProductImportCellFrame::eventFilter(watched, event);
}

}  // namespace marvo
