#include "shared/presentation/components/date/date_select_overlay.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>

#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "core/shared_ui/styles/app_colors.h"

namespace marvo {

DateSelectOverlay::DateSelectOverlay(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _dateFormat(_p.format.value_or(QStringLiteral("dd.MM.yyyy"))) {
    _selected = _p.date;
    _start = _p.startDate;
    _end = _p.endDate;
    QWidget* suffix = nullptr;
    if (!_p.prefix) {
        auto* icon = new PlainLabel;
        icon->setPixmap(AppIcons::calendar());
        suffix = icon;
    }
    _field = new CustomTextField({.label = _p.label,
                                  .onChanged = [this](const QString& t) { onTyped(t); },
                                  .hintText = _p.hint,
                                  .suffixIcon = suffix,
                                  .prefixIcon = _p.prefix},
                                 this);
    layout::Column{_field}.spacing(Space::xs).attachTo(this);
    if (_p.date) _field->setText(formatted(*_p.date));
    if (_p.startDate && _p.endDate) showRangeText();
    _field->lineEdit()->installEventFilter(this);
    _field->body()->installEventFilter(this);
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The box closes when the focus leaves both the field and the box.
        if (!isOpen()) return;
        for (QWidget* w = now; w; w = w->parentWidget())
            if (w == this || w == _box) return;
        close();
    });
}

DateSelectOverlay::~DateSelectOverlay() {
    // A field that held the focus gives it up while it is torn down: the watch ends first.
    disconnect(_focusWatch);
    if (_box) {
        _box->hide();
        _box->deleteLater();
    }
}

QString DateSelectOverlay::formatted(const QDateTime& moment) const { return DatePattern::format(moment, _dateFormat); }

void DateSelectOverlay::showRangeText() {
    if (_start && _end) _field->setText(formatted(*_start) + QStringLiteral(" - ") + formatted(*_end));
    else _field->setText(QString());
}

void DateSelectOverlay::update(Params params) {
    const bool dateChanged = params.date != _p.date;
    const bool rangeChanged = params.startDate != _p.startDate || params.endDate != _p.endDate;
    const QString keepFormat = _dateFormat;  // fixed at the first build
    _p = std::move(params);
    _dateFormat = keepFormat;
    if (dateChanged) {
        _selected = _p.date;
        _field->setText(_p.date ? formatted(*_p.date) : QString());
    }
    if (rangeChanged) {
        _start = _p.startDate;
        _end = _p.endDate;
        showRangeText();
    }
}

bool DateSelectOverlay::isOpen() const { return _box && _box->isVisible(); }

void DateSelectOverlay::open() {
    if (isOpen()) return;
    // Over the window, or over the sheet the field is in: the sheet keeps the keys inside itself,
    // the calendar's among them.
    QWidget* top = window();
    if (ModalSheet* sheet = ModalSheet::of(this)) top = sheet;
    auto* box = new QWidget(top);
    box->setObjectName(QStringLiteral("DateSelectPopup"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(box);
    shadow->setColor(AppColors::color(AppColors::popupShadow));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(16);
    box->setGraphicsEffect(shadow);
    AppDateSelect::Params cp{.mode = _p.mode,
                             .onSelectionChanged = [this](const DateSelection& s) { onPicked(s); },
                             .minDate = _p.minDate,
                             .maxDate = _p.maxDate};
    if (_p.mode == DateSelectMode::single) {
        cp.initialDate = _selected;
        cp.displayDate = _selected;
    } else {
        cp.initialRange = std::pair{_start, _end};
        cp.displayDate = _start;
    }
    _calendar = new AppDateSelect(cp, box);
    _calendar->installEventFilter(this);
    if (auto* days = _calendar->findChild<QTableView*>()) days->installEventFilter(this);
    layout::Column{_calendar.data()}.margins(Space::l, Space::s, Space::l, Space::l).spacing(Space::xs).attachTo(box);
    const int width = std::max(_field->width(), 340);
    // The navigation bar and seven rows (day names and six weeks), each a 44 px touch target,
    // inside the margins.
    box->setFixedSize(width, 8 + 16 + 8 * AppStyle::minTouchTarget);
    // Below the field where the window has room for it, else above it, else as low as it fits:
    // never past the window's edge.
    QPoint at = _field->body()->mapTo(top, QPoint(0, _field->body()->height() + 12));
    if (at.y() + box->height() > top->height()) {
        const int above = _field->body()->mapTo(top, QPoint(0, -12)).y() - box->height();
        at.setY(above >= 0 ? above : std::max(0, top->height() - box->height()));
    }
    at.setX(std::clamp(at.x(), 0, std::max(0, top->width() - box->width())));
    box->move(at);
    box->show();
    box->raise();
    _box = box;
}

void DateSelectOverlay::close() {
    // Hidden at once, its shadow with it: deleted only later (the calendar that picked the day is
    // still handling its key), it would stay drawn over the fields under it meanwhile.
    if (_box) {
        _box->hide();
        _box->deleteLater();
    }
    _box = nullptr;
    _calendar = nullptr;
}

void DateSelectOverlay::toggle() {
    if (isOpen()) close();
    else open();
}

bool DateSelectOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == _field->lineEdit() && !_refocusing) open();
    // Arrow down in the field hands the keys to the calendar (a typed date needs none of it).
    if (event->type() == QEvent::KeyPress && watched == _field->lineEdit() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        open();
        if (_calendar) _calendar->startKeyboard();
        return true;
    }
    // Escape in the calendar gives the keys back to the field, the box closed.
    if (event->type() == QEvent::KeyPress && _calendar && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        qobject_cast<QWidget*>(watched) && (watched == _calendar || _calendar->isAncestorOf(static_cast<QWidget*>(watched)))) {
        takeKeysBack();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && (watched == _field->body() || watched == _field->lineEdit()))
        open();
    return QWidget::eventFilter(watched, event);
}

void DateSelectOverlay::onTyped(const QString& text) {
    if (_p.mode == DateSelectMode::range) return;
    if (text.size() < _dateFormat.size()) {
        if (_p.onChanged) _p.onChanged(std::nullopt);
        return;
    }
    try {
        const QDateTime parsed = DatePattern::parse(text, _dateFormat, false, true);
        _selected = parsed;
        if (_p.onChanged) _p.onChanged(parsed);
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("date select error"), e);
        if (_p.onChanged) _p.onChanged(std::nullopt);
    }
}

void DateSelectOverlay::takeKeysBack() {
    const QWidget* focus = QApplication::focusWidget();
    const bool keysInCalendar = _calendar && focus && (focus == _calendar || _calendar->isAncestorOf(focus));
    close();
    if (!keysInCalendar) return;
    _refocusing = true;
    _field->lineEdit()->setFocus(Qt::OtherFocusReason);
    _refocusing = false;
}

void DateSelectOverlay::onPicked(const DateSelection& s) {
    if (_p.mode == DateSelectMode::single) {
        if (!s.date) return;
        takeKeysBack();
        const QTime time = _selected ? _selected->time() : QTime(0, 0);
        _selected = QDateTime(*s.date, time);
        _field->setText(formatted(*_selected));
        if (_p.onChanged) _p.onChanged(_selected);
        return;
    }
    if (!s.start || !s.end) return;  // the first click of a period
    toggle();
    _start = QDateTime(*s.start, QTime(0, 0));
    _end = QDateTime(*s.end, QTime(0, 0));
    showRangeText();
    if (_p.onRangeChanged) _p.onRangeChanged(*_start, *_end);
}

}  // namespace marvo
