#include "core/shared_ui/styles/app_style.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "core/services/logging/log.h"

namespace marvo {
namespace {
bool fontsLoaded = false;
QString base = QStringLiteral("Inter");
QString heading = QStringLiteral("Inter Display");

void loadFonts() {
    if (fontsLoaded) return;
    fontsLoaded = true;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    while (it.hasNext()) {
        const QString path = it.next();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            Log::w(QStringLiteral("AppStyle: font not loaded ") + path);
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (path.contains(QLatin1String("InterDisplay")) && !families.isEmpty()) heading = families.first();
        else if (!families.isEmpty()) base = families.first();
    }
}
}  // namespace

QString AppStyle::baseFamily() {
    loadFonts();
    return base;
}

QString AppStyle::headingFamily() {
    loadFonts();
    return heading;
}

QFont AppStyle::baseFont(int pixelSize, QFont::Weight weight) {
    QFont f(baseFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont AppStyle::headingFont(int pixelSize) {
    QFont f(headingFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Bold);
    return f;
}

void AppStyle::setStyleState(QWidget* widget, const char* property, const QVariant& value) {
    if (widget->property(property) == value) return;
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString AppStyle::styleSheet() {
    // Colours repeat AppColors; the rules select on object names and state properties that the
    // controls set, so one sheet styles every screen.
    return QStringLiteral(R"(
QWidget { color: #6F6F6F; }
QToolTip { background: #FFFFFF; color: #6F6F6F; border: 1px solid #CFCFCF; border-radius: 8px; padding: 6px; }

#CustomTextFieldLabel { color: #6F6F6F; font-size: 16px; font-weight: 600; }
#CustomTextFieldRequired { color: #EB5757; font-size: 14px; font-weight: 600; }
#TextFieldBody QLineEdit { background: transparent; border: none; font-size: 16px; font-weight: 600;
    selection-background-color: #1F78FF; selection-color: #FFFFFF; padding: 0; }
#CustomTextFieldSuffix { color: #BDBDBD; font-size: 14px; font-weight: 600; }

#GrocerySearchField { background: #FFFFFF; border: 3px solid #F5F5F5; border-radius: 16px; }
#GrocerySearchField[focused="true"] { border-color: #1F78FF; }

#DateSelectPopup, #RegionChooser { background: #FFFFFF; border-radius: 16px; }

QCalendarWidget QToolButton { color: #6F6F6F; font-size: 16px; font-weight: 600; background: transparent;
    border: none; padding: 4px 8px; qproperty-iconSize: 20px; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QSpinBox { border: none; background: #F5F5F5; border-radius: 8px; font-size: 16px; }
QCalendarWidget QToolButton:hover { background: #F5F5F5; border-radius: 8px; }
QCalendarWidget #qt_calendar_navigationbar { background: #FFFFFF; min-height: 40px; }
QCalendarWidget QWidget { alternate-background-color: #FFFFFF; }
QCalendarWidget QAbstractItemView { background: #FFFFFF; selection-background-color: transparent;
    selection-color: #6F6F6F; outline: 0; }

#CustomListItem { background: #F1F3F5; border: none; }
#CustomListItem:hover { background: #E7EAEE; }
#CustomListItemTitle { color: #000000; font-size: 16px; font-weight: 600; }

#FlashBarMessage { color: #000000; font-size: 16px; font-weight: 600; }
#PageTitle { color: #000000; }
QScrollArea { background: transparent; border: none; }
)");
}

void AppStyle::install(QApplication& app) {
    loadFonts();
    app.setFont(baseFont());
    app.setStyleSheet(styleSheet());
}

}  // namespace marvo
