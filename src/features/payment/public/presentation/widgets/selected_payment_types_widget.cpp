#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/domain/payment_type_ids.h"
#include "shared/presentation/blocs/screen_keyboard_listener/screen_keyboard_listener_bloc.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

constexpr int tileHeight = 128;

// The cashier brought the focus to the field (rather than it being given back).
bool comesToTheAmount(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

const QStringList fixedSystemTypes{QString::fromLatin1(kHiddenSystemPaymentTypeA),
                                   QString::fromLatin1(kHiddenSystemPaymentTypeB)};

// A small mark (edit, remove) that runs its action on a click.
class Mark : public PlainLabel {
public:
    Mark(const QPixmap& pixmap, std::function<void()> action, QWidget* parent) : PlainLabel(parent), _action(std::move(action)) {
        setPixmap(pixmap);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(28, 28);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (_action && rect().contains(e->position().toPoint())) {
            auto action = _action;
            action();
            return;
        }
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> _action;
};

class Placeholder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(AppColors::borderGrey), 1, Qt::DashLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

}  // namespace

SelectedPaymentTypeTile::SelectedPaymentTypeTile(Args args, QWidget* parent)
    : QWidget(parent), _a(std::move(args)), _field(new FormattedLineEdit), _commitTimer(new QTimer(this)) {
    const QString id = _a.type.id.value_or(QString());
    _fieldId = QStringLiteral("payment_") + id + QLatin1Char('_') + _a.type.paymentTypeId.value_or(QString());
    setObjectName(QStringLiteral("selectedPayment_") + id);
    setFixedHeight(tileHeight);

    _name = styledText(_a.type.name.value_or(QString()), TextStyle::bodySmall, Tone::strong);
    Mark* edit = nullptr;
    if (_a.onEditDebt && isDebtPayment(_a.type)) {
        edit = new Mark(AppIcons::get(QStringLiteral("pen"), QColor(AppColors::primary), 18), [this] { _a.onEditDebt(); }, this);
        edit->setObjectName(QStringLiteral("editDebt"));
    }
    Mark* remove = nullptr;
    if (isRemovable()) {
        remove = new Mark(AppIcons::close(QColor(AppColors::textGrey), 18),
                          [this] { _a.onDelete(ParseExtensions::readFieldNumber(_field->text(), 0).value); },
                          this);
        remove->setObjectName(QStringLiteral("removePayment"));
    }
    setUpAmountField();
    QLabel* hint = nullptr;
    if (fixedSystemTypes.contains(_a.type.paymentTypeId.value_or(QString()))) {
        hint = styledText(Localization::text(QStringLiteral("MAKE_PAYMENT_OUT_OF_AMOUNT"),
                                             {{QStringLiteral("amount"), FormatNumber::formatWithCurrency(initialAmount(), _a.currency)}}),
                          TextStyle::caption, Tone::hint);
        hint->setAlignment(Qt::AlignCenter);
    }
    layout::Column{
        layout::Row{layout::Cell{_name, 1}, edit, remove}.spacing(Space::xs),
        _field,
        hint,
        layout::stretch,
    }
        .margins(Space::l, Space::m, Space::m, Space::m)
        .spacing(Space::xs)
        .attachTo(this);

    QObject::connect(_field, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
    QObject::connect(_field, &QLineEdit::returnPressed, this, [this] {
        // Enter ends the amount: it is taken, and the keys go back to the screen (its F keys,
        // L to pay) through the nearest holder that takes the focus; a refused text is said again.
        _notice.refusesAgain(_field, ParseExtensions::readFieldNumber(_field->text(), 0));
        commitValue();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (w->focusPolicy() & Qt::TabFocus) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    });
    _field->installEventFilter(this);
    _commitTimer->setSingleShot(true);
    _commitTimer->setInterval(150);
    QObject::connect(_commitTimer, &QTimer::timeout, this, [this] {
        if (!_field->hasFocus()) commitValue();  // the focus came back: nothing
    });

    // After the first frame: join the keypad router; the newest editable payment takes the focus.
    QPointer<SelectedPaymentTypeTile> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        ScreenKeyboardInputMixin::registerWithScreenKeyboard(self->_field, self->_fieldId,
                                                            self->_field->inputFormatters(), self->isEditable());
        if (self->isEditable() && self->_a.isLast) {
            self->_field->setFocus();
            ScreenKeyboardInputMixin::setAsActiveField(self, self->_fieldId);
            self->selectAmount();
        }
    });
}

// The amount: typed or set by the keypad, plain and large in the middle of the tile.
void SelectedPaymentTypeTile::setUpAmountField() {
    // Cash may exceed its amount (the change) but not what a field takes; the minus sign is
    // refused: a negative amount would pass every limit and pay less than the total.
    _field->setInputFormatters({std::make_shared<SumTextInputFormatter>(/*allowNegative=*/false)});
    _field->setObjectName(QStringLiteral("amountField"));  // drawn plain by the application sheet
    _field->setAlignment(Qt::AlignCenter);
    _field->setFrame(false);
    QFont f = _field->font();
    f.setPixelSize(22);
    f.setWeight(QFont::DemiBold);
    _field->setFont(f);
    _field->setReadOnly(!isEditable());
    _field->setText(ParseExtensions::fieldNumberText(initialAmount()));
    _lastAmount = initialAmount();
}

SelectedPaymentTypeTile::~SelectedPaymentTypeTile() { ScreenKeyboardInputMixin::unregisterFromScreenKeyboard(this, _fieldId); }

void SelectedPaymentTypeTile::update(Args args) {
    _a = std::move(args);
    _name->setText(_a.type.name.value_or(QString()));
    // The screen's amount replaces the text only when positive: a cleared field stays empty.
    const QString plain = realNumberText(_a.amount);
    if (_a.amount > 0 && _field->text().remove(QLatin1Char(' ')) != plain &&
        ParseExtensions::readFieldNumber(_field->text(), 0).value != _a.amount) {
        _rewriting = true;
        _field->setText(ParseExtensions::fieldNumberText(_a.amount));
        _rewriting = false;
        _lastAmount = _a.amount;
        positionCursorAtEnd();
    }
    this->QWidget::update();
}

double SelectedPaymentTypeTile::resolveAmount() const {
    const FieldNumber typed = ParseExtensions::readFieldNumber(_field->text(), 0);
    if (!typed.isNumber()) return 0;
    const double v = typed.value;
    // An untouched display of an amount with more than 3 decimals keeps its full value.
    const double shown = ParseExtensions::readFieldNumber(ParseExtensions::fieldNumberText(initialAmount()), 0).value;
    return v == shown ? initialAmount() : v;
}

void SelectedPaymentTypeTile::onTextChanged() {
    if (_rewriting || !_field->hasFocus()) return;
    // What the field refuses counts for nothing until it is put right, never as another amount.
    if (_notice.refuses(_field, ParseExtensions::readFieldNumber(_field->text(), 0))) {
        if (_lastAmount != 0) {
            _lastAmount = 0;
            _a.onUpdate(0);
        }
        return;
    }
    const double v = resolveAmount();
    const double limit = initialAmount();
    if ((!_a.isCash || _a.isRefund) && v > limit) {
        const int cursor = _field->cursorPosition();
        _rewriting = true;
        const QString text = ParseExtensions::fieldNumberText(limit);
        _field->setText(text);
        _field->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
        _rewriting = false;
        // Cut to what the payment may take, and said: the cashier typed another amount. Said once
        // while the notice stands: each further digit is cut again without another notice.
        if (!_limitNotice || !_limitNotice->isVisible())
            _limitNotice = AppFlashBar::show(
                this,
                Localization::text(QString::fromLatin1(_a.isRefund ? "MAKE_PAYMENT_REFUND_LIMIT_EXCEEDED" : "MAKE_PAYMENT_AMOUNT_LIMIT_EXCEEDED"),
                                   {{QStringLiteral("amount"), FormatNumber::formatWithCurrency(std::abs(limit), _a.currency)}}),
                FlashBarType::error, 600);
        _lastAmount = limit;
        _a.onUpdate(limit);
        return;
    }
    if (v != _lastAmount) {
        _lastAmount = v;
        _a.onUpdate(v);
    }
}

void SelectedPaymentTypeTile::commitValue() {
    const double v = resolveAmount();
    if (v != _lastAmount) {
        _lastAmount = v;
        _a.onUpdate(v);
    }
}

void SelectedPaymentTypeTile::selectAmount() {
    QPointer<SelectedPaymentTypeTile> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_field->hasFocus()) self->_field->selectAll();
    });
}

void SelectedPaymentTypeTile::takeFocusForRetyping() {
    if (!isEditable()) return;
    // Selected now, also while the window is not yet active again: the focus that comes with it
    // keeps the selection.
    _field->setFocus(Qt::OtherFocusReason);
    _field->selectAll();
    selectAmount();
}

void SelectedPaymentTypeTile::positionCursorAtEnd() {
    QPointer<SelectedPaymentTypeTile> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_field->hasFocus()) self->_field->setCursorPosition(static_cast<int>(self->_field->text().size()));
    });
}

bool SelectedPaymentTypeTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field) {
        if (event->type() == QEvent::FocusIn) {
            _commitTimer->stop();
            ScreenKeyboardInputMixin::setAsActiveField(this, _fieldId);
            // The cashier coming to the amount (a tap into it, Tab) selects it whole, as the tile
            // just chosen does, so the first digit typed replaces it rather than joining the
            // amount shown. The focus given back (by the keypad, by the window) keeps the caret.
            if (comesToTheAmount(static_cast<QFocusEvent*>(event)->reason())) selectAmount();
            this->QWidget::update();
        } else if (event->type() == QEvent::FocusOut) {
            _commitTimer->start();
            this->QWidget::update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SelectedPaymentTypeTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto* router = ScreenKeyboardListenerBloc::of(this);
    const bool active = router && router->state().isKeyboardVisible && router->state().activeFieldId == _fieldId;
    p.setPen(QPen(active ? QColor(AppColors::primary) : QColor(AppColors::borderGrey), active ? 2 : 1));
    p.setBrush(QColor(AppColors::white));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

SelectedPaymentTypesWidget::SelectedPaymentTypesWidget(Callbacks callbacks, QWidget* parent)
    : Section(parent), _cb(std::move(callbacks)) {
    // Three equal columns of tiles, laid out again for each slice.
    layout::Grid{{}}.spacing(Space::s, Space::l).columnStretches({1, 1, 1}).into(_grid).attachTo(this);
}

bool ChosenPaymentsData::operator==(const ChosenPaymentsData& o) const {
    return paymentTypes == o.paymentTypes &&
           selectedPaymentTypes.values_container() == o.selectedPaymentTypes.values_container() && isRefund == o.isRefund &&
           canEditDebt == o.canEditDebt && currency == o.currency && locked == o.locked;
}

void SelectedPaymentTypesWidget::setData(Data data) {
    _data = std::move(data);
    setEnabled(!_data.locked);
    // Drop tiles of payments no longer chosen.
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        bool still = false;
        for (const auto& [type, amount] : _data.selectedPaymentTypes)
            if (type.id.value_or(QString()) == it.key()) still = true;
        if (!still || !it.value()) {
            if (it.value()) {
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    const auto count = _data.selectedPaymentTypes.size();
    std::size_t index = 0;
    for (const auto& [type, amount] : _data.selectedPaymentTypes) {
        ++index;
        SelectedPaymentTypeTile::Args a;
        a.type = type;
        a.amount = amount;
        a.isRefund = _data.isRefund;
        a.isLast = index == count;
        a.isCash = isCashPayment(type);
        a.currency = _data.currency;
        a.onDelete = [this, type = type](double v) { _cb.onDelete(type, v); };
        a.onUpdate = [this, type = type](double v) { _cb.onUpdate(type, v); };
        if (_data.canEditDebt && _cb.onEditDebt) a.onEditDebt = [this, type = type] { _cb.onEditDebt(type); };
        const QString id = type.id.value_or(QString());
        if (auto tile = _tiles.value(id))
            tile->update(std::move(a));
        else
            _tiles.insert(id, new SelectedPaymentTypeTile(std::move(a), this));
    }
    relayout();
}

void SelectedPaymentTypesWidget::relayout() {
    while (auto* item = _grid->takeAt(0)) delete item;
    for (auto* w : _placeholderWidgets) {
        w->hide();
        w->deleteLater();
    }
    _placeholderWidgets.clear();
    int i = 0;
    for (const auto& [type, amount] : _data.selectedPaymentTypes) {
        if (auto tile = _tiles.value(type.id.value_or(QString()))) {
            _grid->addWidget(tile, i / 3, i % 3);
            tile->show();
            ++i;
        }
    }
    const int offered = static_cast<int>(_data.paymentTypes.size());
    _placeholders = std::clamp(offered - i, 0, offered);
    for (int k = 0; k < _placeholders; ++k, ++i) {
        auto* ph = new Placeholder(this);
        ph->setObjectName(QStringLiteral("paymentPlaceholder"));
        ph->setFixedHeight(tileHeight);
        _placeholderWidgets << ph;
        _grid->addWidget(ph, i / 3, i % 3);
    }
}

}  // namespace marvo
