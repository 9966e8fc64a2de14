#pragma once

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/timer_source.h"

class QLabel;

namespace marvo {

class CustomTextField;
class FormattedLineEdit;

// The field above the document table. Outside scan mode it searches (every edit, and Enter to
// offer a card for an unknown code); in scan mode it is the barcode input that keeps the keyboard
// focus, so that a scanner typing like a keyboard always types into it: whenever the focus falls
// back to nothing or to the page it is taken again, while a control the user focuses keeps it.
// For 2 seconds after each scan a bar over the field tells what the scan did.
class ProductImportDraftSearchField : public QWidget {
public:
    struct Actions {
        std::function<void(const QString&)> searchChanged;
        std::function<void(const QString&)> searchSubmitted;
        std::function<void(const QString&)> scanned;
    };
    ProductImportDraftSearchField(QString search, Actions actions, QWidget* parent = nullptr);
    ~ProductImportDraftSearchField() override;

    void setScanMode(bool on);
    // The text the controller holds: replaces the field's text only when it differs.
    void showNeedle(const QString& needle);
    // A unit of `productName` was added; none: the scanned code matched nothing.
    void showReport(const std::optional<QString>& productName);

    [[nodiscard]] FormattedLineEdit* searchEdit() const;
    [[nodiscard]] FormattedLineEdit* scanEdit() const;
    [[nodiscard]] QLabel* reportBar() const { return _report; }
    [[nodiscard]] bool scanMode() const { return _scanMode; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepFocus(QWidget* now);

    Actions _actions;
    bool _scanMode = false;
    CustomTextField* _search;
    CustomTextField* _scan;
    QLabel* _report;
    std::unique_ptr<Timer> _reportTimer;  // drops the report 2 seconds after it came
    QMetaObject::Connection _focusWatch;
};

}  // namespace marvo
