#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

namespace marvo {

enum class DateSelectMode { single, range };

// What the calendar reports: a date in single mode; a start and an end in period mode, either of
// which is absent while the period is being picked.
struct DateSelection {
    std::optional<QDate> date;
    std::optional<QDate> start;
    std::optional<QDate> end;
    bool operator==(const DateSelection&) const = default;
};

// A month calendar with single-date or period selection between a first and a last allowed date.
class AppDateSelect : public QCalendarWidget {
    Q_OBJECT
public:
    struct Params {
        DateSelectMode mode = DateSelectMode::single;
        std::function<void(const DateSelection&)> onSelectionChanged;
        std::optional<QDateTime> minDate;  // now - 1000 days
        std::optional<QDateTime> maxDate;  // now
        std::optional<QDateTime> initialDate;
        std::optional<std::pair<std::optional<QDateTime>, std::optional<QDateTime>>> initialRange;
        std::optional<QDateTime> displayDate;  // now
    };
    explicit AppDateSelect(Params params, QWidget* parent = nullptr);

    [[nodiscard]] const DateSelection& selection() const { return _selection; }
    // Takes the keys: a ring on the chosen day (else today, within the allowed days), which the
    // arrows move and Enter picks.
    void startKeyboard();
    // Centre of the cell that shows `date` in the current page, in this widget's coordinates;
    // nullopt when the day is not shown.
    [[nodiscard]] std::optional<QPoint> cellCenter(QDate date) const;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    void onClicked(QDate date);
    [[nodiscard]] bool inSelection(QDate date) const;

    Params _p;
    DateSelection _selection;
};

}  // namespace marvo
