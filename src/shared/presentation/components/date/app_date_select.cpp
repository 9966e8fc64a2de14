/*
 * Turns QCalendarWidget into a picker that keeps its own selection, a single day or a period, and
 * paints it cell by cell. Mouse clicks and Enter both arrive in onClicked(), which updates
 * _selection, repaints and reports to the host. The base class's selected date serves only as the
 * keyboard position: startKeyboard() sets it and paintCell() draws a ring there while the calendar
 * has the focus. Styling and cellCenter() depend on the table view inside the base class, so they
 * look it up and cope with its absence.
 */
#include "shared/presentation/components/date/app_date_select.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_icons.h"

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"

namespace marvo {

AppDateSelect::AppDateSelect(Params params, QWidget* parent) : QCalendarWidget(parent), _p(std::move(params)) {
    const QDateTime now = QDateTime::currentDateTime();
    // cellCenter() relies on this too: it reads a numeric cell as a day, and week numbers would be
    // mistaken for days.
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setGridVisible(false);
    setMinimumDate(_p.minDate.value_or(now.addDays(-1000)).date());
    setMaximumDate(_p.maxDate.value_or(now).date());
    setFont(AppStyle::baseFont());
    QTextCharFormat header;
    header.setForeground(AppColors::color(AppColors::textGrey));
    header.setFont(AppStyle::baseFont(14));
    setHeaderTextFormat(header);
    // Each weekend format starts as a copy of the header's, so only the colour differs.
    for (auto day : {Qt::Saturday, Qt::Sunday}) {
        QTextCharFormat f = header;
        f.setForeground(AppColors::color(AppColors::error));
        setWeekdayTextFormat(day, f);
    }
    if (auto* view = findChild<QTableView*>()) {
        // Day cells are touch targets.
        view->horizontalHeader()->setMinimumSectionSize(AppStyle::minTouchTarget);
        view->verticalHeader()->setMinimumSectionSize(AppStyle::minTouchTarget);
    }
    setLocale(QLocale(Localization::locale()));
    setFirstDayOfWeek(Qt::Monday);  // after the locale, which brings its own
    const QColor arrow = AppColors::color(AppColors::primary);
    // These are the object names QCalendarWidget gives its own navigation buttons; if one is not
    // found, its icon is left as it is.
    if (auto* prev = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(AppIcons::asset(QStringLiteral("chevron_left.svg"), {20, 20}, arrow));
    if (auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(AppIcons::asset(QStringLiteral("chevron_right.svg"), {20, 20}, arrow));

    // Only the initial value that fits the mode is taken. A period may come with one end only; a
    // lone start then waits for its end, as after a first click.
    if (_p.mode == DateSelectMode::single && _p.initialDate) _selection.date = _p.initialDate->date();
    if (_p.mode == DateSelectMode::range && _p.initialRange) {
        if (_p.initialRange->first) _selection.start = _p.initialRange->first->date();
        if (_p.initialRange->second) _selection.end = _p.initialRange->second->date();
    }
    const QDate shown = _p.displayDate.value_or(now).date();
    setCurrentPage(shown.year(), shown.month());
    // The painted selection is ours; the view's own highlight would mark one day only.
    setSelectedDate(QDate());
    connect(this, &QCalendarWidget::clicked, this, &AppDateSelect::onClicked);
    // From the keyboard: the arrows move the ringed day, Enter picks it.
    connect(this, &QCalendarWidget::activated, this, &AppDateSelect::onClicked);
    // Moving the ring changes no part of _selection, so it needs a repaint but no report to the
    // host.
    connect(this, &QCalendarWidget::selectionChanged, this, [this] { updateCells(); });
}

// Starts at the chosen day, else the period's start, else today, moved into the allowed days: with
// a last day of 10 June and today the 12th, the ring starts on the 10th.
void AppDateSelect::startKeyboard() {
    QDate at = _selection.date ? *_selection.date : _selection.start ? *_selection.start : QDate::currentDate();
    at = std::clamp(at, minimumDate(), maximumDate());
    setSelectedDate(at);
    setFocus(Qt::TabFocusReason);
}

// Both ends of a period count: from the 3rd to the 7th, five days are filled. With only a start,
// that day alone matches; an empty optional equals no date, so with nothing chosen the result is
// false.
bool AppDateSelect::inSelection(QDate date) const {
    if (_p.mode == DateSelectMode::single) return _selection.date == date;
    if (_selection.start && _selection.end) return date >= *_selection.start && date <= *_selection.end;
    return _selection.start == date;
}

void AppDateSelect::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Comparing the month without the year is enough, since one page covers a few weeks and cannot
    // show the same month of two years.
    const bool outside = date.month() != monthShown() || date < minimumDate() || date > maximumDate();
    const bool weekend = date.dayOfWeek() >= Qt::Saturday;
    QColor text = weekend ? AppColors::color(AppColors::error) : AppColors::color(AppColors::textGrey);
    if (outside) text = AppColors::color(AppColors::disabledGrey);
    // Comes after the weekend and grey colours so that white wins on the filled cell. A selected
    // day of a neighbouring month stays grey and unfilled.
    if (inSelection(date) && !outside) {
        painter->fillRect(rect, AppColors::color(AppColors::primary));
        text = Qt::white;
    }
    // The day the arrows stand on, while the keys are the calendar's.
    if (date == selectedDate() && !outside && hasFocus()) {
        painter->setPen(QPen(AppColors::color(AppColors::primary), 2));
        painter->drawRect(rect.adjusted(2, 2, -2, -2));
    }
    painter->setFont(AppStyle::baseFont());
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

// In period mode a click starts a new period when there is no start or the last one is complete;
// otherwise it completes the open one, swapping the ends if needed. Clicks on the 10th and then
// the 5th give 5 to 10, and a third on the 20th starts again with no end. The same day twice gives
// a one-day period.
void AppDateSelect::onClicked(QDate date) {
    if (date < minimumDate() || date > maximumDate()) return;
    if (_p.mode == DateSelectMode::single) {
        _selection.date = date;
    } else if (!_selection.start || _selection.end) {
        _selection.start = date;
        _selection.end.reset();
    } else {
        if (date < *_selection.start) {
            _selection.end = _selection.start;
            _selection.start = date;
        } else {
            _selection.end = date;
        }
    }
    // Without the focus the base's own highlight is dropped again; with it the date stays, since
    // the ring is drawn there.
    if (!hasFocus()) setSelectedDate(QDate());
    updateCells();
    // Called last, with the state complete, because the host may close the calendar in response. A
    // period's first click is reported too, with no end.
    if (_p.onSelectionChanged) _p.onSelectionChanged(_selection);
}

// Scans the view's cells for the day's number, as the model offers text and not dates. Day names
// fail the conversion to a number and are skipped. On a page where 30 stands in row 1 and again in
// row 5, the first belongs to the month before and is passed over.
std::optional<QPoint> AppDateSelect::cellCenter(QDate date) const {
    if (date.month() != monthShown() || date.year() != yearShown()) return std::nullopt;
    auto* view = findChild<QTableView*>();
    if (!view) return std::nullopt;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col) {
            const QModelIndex index = model->index(row, col);
            bool ok = false;
            const int day = model->data(index, Qt::DisplayRole).toInt(&ok);
            if (!ok || day != date.day()) continue;
            // The same number can show twice (neighbouring months): this month's is the one
            // between the first row (days above 20 belong to the month before) and the last.
            if ((day > 20 && row <= 1) || (day < 15 && row >= 5)) continue;
            const QRect r = view->visualRect(index);
            return view->viewport()->mapTo(this, r.center());
        }
    }
    return std::nullopt;
}

}  // namespace marvo
