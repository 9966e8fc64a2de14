#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>

class QBoxLayout;

namespace marvo {

// What the program shows instead of its root view when start-up fails: the error's text on one
// scrollable page, in the system's language when the program speaks it (ru, en, uz), else in
// Russian.
class StartupErrorApp : public QWidget {
    Q_OBJECT
public:
    StartupErrorApp(QString message, const QLocale& systemLocale, QWidget* parent = nullptr);

    [[nodiscard]] const QString& message() const { return _message; }
    // The locale code the view runs in.
    [[nodiscard]] const QString& localeCode() const { return _localeCode; }

    static QString localeFor(const QLocale& systemLocale);

    // Places `widget` below the message, on the same scrollable page.
    void addBelowMessage(QWidget* widget);

private:
    QBoxLayout* _column = nullptr;
    QString _message;
    QString _localeCode;
};

}  // namespace marvo
