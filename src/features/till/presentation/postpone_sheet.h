#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/till/public/till_dialogs.h"

class QLabel;

namespace marvo {

class CustomButton;
class CustomSwitch;
class CustomTextField;
class TouchCheckBox;

// ---- Postponing -------------------------------------------------------------------------------

// The sheet that asks until when a sale is postponed, a note and whether to print. Closes with a
// map {"comment", "time" ("yyyy-MM-dd HH:mm:ss"), "print"}.
class PostponeSheet : public QWidget {
public:
    explicit PostponeSheet(std::function<QDateTime()> now = {}, QWidget* parent = nullptr);
    void choose(std::optional<QDateTime> moment);  // the date field's report
    void quick(qint64 seconds);
    [[nodiscard]] std::optional<QDateTime> moment() const { return _moment; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }
    [[nodiscard]] QVariantMap result() const;

private:
    void refresh();
    std::function<QDateTime()> _now;
    std::optional<QDateTime> _moment;
    bool _print = true;
    QString _note;
    QLabel* _chosen;
    CustomButton* _apply;
};

}  // namespace marvo
