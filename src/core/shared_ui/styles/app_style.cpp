/*
 * Sets up the look of the whole application: fonts from the resources, one stylesheet and rounded
 * pop-up windows. `install` applies all three and can be repeated. The stylesheet is a text with
 * `@` tokens, which `styleSheet` replaces with AppColors values and the heading family before
 * adding a pair of rules for every colour role. The font families are file-level state filled on
 * first use, so the font getters also work before `install`. Later, `setStyleState` moves a single
 * widget between rules that depend on a property.
 */
#include "core/shared_ui/styles/app_style.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>
#include <QRegularExpression>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "core/services/logging/log.h"
#include "core/shared_ui/styles/app_colors.h"

#include <algorithm>

namespace marvo {
namespace {
// Guards the font scan. The two family names beside it start as fallbacks and stay in force when
// no bundled file replaces them.
bool fontsLoaded = false;
QString base = QStringLiteral("Inter");
QString heading = QStringLiteral("Inter Display");

void loadFonts() {
    if (fontsLoaded) return;
    // Set before the scan, so there is one attempt per process: a font that fails to load is not
    // tried again.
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
        // The path decides which role a file fills, while the family name comes from the font
        // itself. A file named `InterDisplay-Bold.otf` would set the heading family and
        // `Inter-Bold.otf` the base one. With several files for one role, the last one visited
        // decides; a file that reports no family changes neither.
        if (path.contains(QLatin1String("InterDisplay")) && !families.isEmpty()) heading = families.first();
        else if (!families.isEmpty()) base = families.first();
    }
}
}  // namespace

// May trigger the font scan, and QFontDatabase needs the application object, so neither family
// getter can be called from a static initialiser.
QString AppStyle::baseFamily() {
    loadFonts();
    return base;
}

QString AppStyle::headingFamily() {
    loadFonts();
    return heading;
}

// The size is in pixels, the unit the sheet uses for its font sizes, so text styled here and text
// styled there match at equal numbers.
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

// Qt matches property selectors such as `[selected="true"]` when a widget is polished, so setting
// the property alone would leave the old look in place. Unpolishing and polishing again makes the
// sheet's rules apply to the new value.
void AppStyle::setStyleState(QWidget* widget, const char* property, const QVariant& value) {
    // Repolishing matches the rules anew, so an unchanged value stops here and callers can pass
    // the state at every refresh.
    if (widget->property(property) == value) return;
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {
// The sheet as written: colours are AppColors roles (`@primary`), the heading face is
// `@headingFamily`. styleSheet() fills them in.
constexpr const char* sheetTemplate = R"(
QWidget { color: @textGrey; }
QToolTip { background: @white; color: @textGrey; border: 1px solid @borderGrey; border-radius: 8px; padding: 6px; }

*[textStyle="pageTitle"] { font-family: "@headingFamily"; font-size: 36px; font-weight: 700; }
*[textStyle="sectionTitle"] { font-family: "@headingFamily"; font-size: 20px; font-weight: 700; }
*[textStyle="body"] { font-size: 16px; font-weight: 600; }
*[textStyle="bodySmall"] { font-size: 14px; font-weight: 600; }
*[textStyle="caption"] { font-size: 12px; font-weight: 500; }
*[tone="normal"] { color: @textGrey; }
*[tone="strong"] { color: @black; }
*[tone="hint"] { color: @disabledGrey; }
*[tone="accent"] { color: @link; }
*[tone="primary"] { color: @primary; }
*[tone="danger"] { color: @error; }
*[tone="onPrimary"] { color: @white; }
*[surface="card"] { background: @white; border-radius: 16px; }
*[surface="panel"] { background: @panelLightGrey; border-radius: 16px; }
*[surface="subtle"] { background: @panelGrey; border-radius: 16px; }

#CustomTextFieldLabel { color: @textGrey; font-size: 16px; font-weight: 600; }
#CustomTextFieldRequired { color: @error; font-size: 14px; font-weight: 600; }
#TextFieldBody QLineEdit { background: transparent; border: none; font-size: 16px; font-weight: 600;
    selection-background-color: @primary; selection-color: @white; padding: 0; }
#CustomTextFieldSuffix { color: @disabledGrey; font-size: 14px; font-weight: 600; }

#GrocerySearchField { background: @white; border: 3px solid @panelGrey; border-radius: 16px; }
#GrocerySearchField[focused="true"] { border-color: @primary; }

#ProductSearchOverlay { background: @scrim; }
QLineEdit#productSearchDialogField { background: @white; border: 3px solid @primary; border-radius: 16px; padding: 0 16px; }
QListView#productSearchList { background: @white; border-radius: 16px; padding: 8px; }
#productSearchState { background: @white; border-radius: 16px; padding: 16px; }
#CartLine { background: @panelGrey; border-radius: 24px; border: 2px solid transparent; }
#CartLine[selected="true"] { border-color: @primary; }
#discountBadge { background: @error; color: @white; border-radius: 12px; padding: 0 8px; }
#productImportStatusPill { border-radius: 10px; padding: 0 12px; min-height: 22px; }

#DateSelectPopup, #RegionChooser { background: @white; border-radius: 16px; }

QProgressBar#firstLoadBar { background: @panelGrey; border: none; border-radius: 5px; }
QProgressBar#firstLoadBar::chunk { background: @primary; border-radius: 5px; }
QProgressBar#firstLoadBar[failed="true"]::chunk { background: @error; }

QCalendarWidget QToolButton { color: @textGrey; font-size: 16px; font-weight: 600; background: transparent;
    border: none; padding: 4px 8px; qproperty-iconSize: 20px; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QSpinBox { border: none; background: @panelGrey; border-radius: 8px; font-size: 16px; }
QCalendarWidget QToolButton:hover { background: @panelGrey; border-radius: 8px; }
QCalendarWidget #qt_calendar_navigationbar { background: @white; min-height: 44px; }
QCalendarWidget QWidget { alternate-background-color: @white; }
QCalendarWidget QAbstractItemView { background: @white; selection-background-color: transparent;
    selection-color: @textGrey; outline: 0; }

#CustomListItem { background: @keyGrey; border: none; }
#CustomListItem:hover { background: @rowHover; }
#CustomListItemTitle { color: @black; font-size: 16px; font-weight: 600; }

#KeyVariants QPushButton { background: transparent; border: none; border-radius: 22px; font-size: 20px;
    font-weight: 500; color: @black; min-width: 44px; min-height: 44px; }
#KeyVariants QPushButton:hover, #KeyVariants QPushButton:pressed { background: @primary; color: @white; }
#KeyVariantsBody { background: @white; border: 1px solid @outline; border-radius: 28px; }

#MultiSelectChip { background: @white; border-radius: 12px; }
#PaymentDetails, #DetailCard { background: @panelLightGrey; border-radius: 16px; }
#MarvoPayBadge { background: @white; border: 1px solid @divider; border-radius: 6px; }
#OrderRowQuantity { background: @white; border-radius: 12px; }
#OrderRowStatusStrip { background: @divider; border-bottom-left-radius: 16px; border-bottom-right-radius: 16px; }
#MarkingCodeRow { background: @panelLightGrey; border-radius: 12px; color: @textGrey; }
#GiftCardIcon { background: @primarySoft; border-radius: 16px; }
#GiftCardDivider, #SettingsDivider { background: @divider; }
#SettingToggleCard { background: @panelGrey; border-radius: 24px; }
#ErrorPage { background: @white; }
#PopupMenuPanel { background: @white; border-radius: 20px; }

#FlashBarMessage { color: @black; font-size: 16px; font-weight: 600; }
#FlashBarInfoMark { color: @white; background: @primary; border-radius: 18px; }
#DialogBody { border-radius: 24px; }
#PageTitle { color: @black; }
#ControlsGalleryPage { background: @panelGrey; }
#PriceTagPrintDialog { background: @white; }
#PriceTagDivider { background: @panelGrey; }
#printerSettingsBody { background: @white; }
#PrinterSelectNone { border: 1px solid @slateBorder; border-radius: 8px; padding: 8px; color: @slateText; }
QScrollArea#DemoReceiptScroll { background: @slatePanel; border: 1px solid @slateFrame; border-radius: 8px; }
#GallerySkeletonBar { background: @divider; border-radius: 8px; }
#GalleryHoverButton { background: @panelGrey; border-radius: 12px; }
#PaginationNumber { color: @textGrey; background: transparent; }
#OrderRowCustomer, #OrderRowLoyalty { border-radius: 10px; }
QLineEdit#amountField { color: @black; background: transparent; border: none; }
#fiscalWarningSupport { border: 2px dashed @disabledGrey; border-radius: 16px; }
#marvoPayQrView { background: @white; }
#debtComment { background: @panelGrey; border: none; border-radius: 16px; padding: 12px; }
QScrollArea { background: transparent; border: none; }
#syncStatsCard, #supportPopover { background: @white; border: 1px solid @outline; border-radius: 16px; }
*[supportOption="true"] { background: @keyGrey; border-radius: 12px; }
*[supportOption="true"] QLabel { background: transparent; }
#syncDot { border-radius: 5px; }
#SupportButton { border-radius: 16px; }
#supportPhoneBox { border: 2px dashed @disabledGrey; border-radius: 16px; }
#profileInitials { background: @primary; border-radius: 16px; }
#AppUpdateButton { background: @primary; }
#snackBar { background: @black; border-radius: 8px; padding: 14px 20px; }
#languageBox { background: @panelGrey; border-radius: 16px; padding: 0 16px; }
#ActionTile { background: @panelGrey; border-radius: 16px; }
#profileCard { background: @panelLightGrey; border-radius: 16px; }
#scalesInfoBlock { background: @primarySoft; border-radius: 16px; }
#SideNavigationBar { background: @white; border-right: 1px solid @divider; }
#menuTile { border-radius: 12px; }
#menuTile:hover { background: @keyGrey; }
#menuTile[highlighted="true"] { background: @primarySoft; }
#menuTile:focus { border: 2px solid @primary; }

QComboBox { background: @white; color: @black; border: 2px solid @panelGrey; border-radius: 12px; padding: 0 12px;
    min-height: 40px; font-size: 16px; font-weight: 600; }
QComboBox:focus, QComboBox:on { border-color: @primary; }
QComboBox:disabled { background: @panelLightGrey; color: @disabledGrey; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(:/icons/svg/chevron_down.svg); width: 16px; height: 16px; }
QComboBox QAbstractItemView { background: @white; color: @black; border: 1px solid @outline; padding: 4px; outline: 0;
    selection-background-color: @primarySoft; selection-color: @black; }
QComboBox QAbstractItemView::item { min-height: 36px; padding: 0 8px; border: none; border-radius: 8px; }
QComboBox QAbstractItemView::item:selected { background: @primarySoft; color: @black; }
QMenu { background: @white; border: 1px solid @outline; border-radius: 12px; padding: 6px; }
QMenu::item { color: @black; font-size: 16px; font-weight: 600; padding: 10px 20px 10px 12px; border-radius: 8px; }
QMenu::item:selected { background: @primarySoft; }
QListWidget#catalogTableColumns::item:selected { background: @primarySoft; color: @black; }
QMenu::item:disabled { color: @disabledGrey; }
QMenu::indicator { width: 20px; height: 20px; margin-left: 8px; }
QMenu::indicator:non-exclusive:checked, QMenu::indicator:exclusive:checked { image: url(:/icons/svg/check_mark.svg); }
QMenu::separator { height: 1px; background: @divider; margin: 4px 8px; }
#menuPopup { background: @white; border: 1px solid @outline; border-radius: 10px; }
#queueRow { border: 1px solid @borderGrey; border-radius: 12px; background: @white; }
#queueRow[attention="true"] { border: 1px solid @error; }
)";

// An opaque colour becomes hex and any other keeps its alpha as a number from 0 to 255: 0xFF1F78FF
// gives `#1F78FF`, and 0x4D000000 gives `rgba(0, 0, 0, 77)`.
QString cssColour(const QColor& colour) {
    return colour.alpha() == 255 ? colour.name(QColor::HexRgb).toUpper()
                                 : QStringLiteral("rgba(%1, %2, %3, %4)")
                                       .arg(colour.red())
                                       .arg(colour.green())
                                       .arg(colour.blue())
                                       .arg(colour.alpha());
}
}  // namespace

QString AppStyle::styleSheet() {
    // Takes as many letters as follow the sign, so `@primarySoft` is read whole and not as
    // `@primary` with `Soft` left behind. A role name containing a digit or a hyphen would be cut
    // off at that character and not be found.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    const QString source = QString::fromUtf8(sheetTemplate);
    QString sheet;
    sheet.reserve(source.size());
    qsizetype from = 0;
    for (auto it = token.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        // `from` is the end of the last token handled. In `color: @link; }` the text before the
        // sign is copied, the token becomes `#4993DD`, and `from` then stands at the semicolon,
        // where the next copy starts.
        sheet += QStringView(source).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        // The one token that is not a colour. It has to be caught before the role search, which
        // would log it as unknown.
        if (name == QLatin1String("headingFamily")) {
            sheet += headingFamily();
            continue;
        }
        const auto role = std::find_if(AppColors::roles.begin(), AppColors::roles.end(), [&](const auto& r) {
            // A string_view carries its length and promises no closing zero, so the length is
            // passed along. The comparison is case-sensitive.
            return QLatin1String(r.first.data(), static_cast<qsizetype>(r.first.size())) == name;
        });
        if (role == AppColors::roles.end()) {
            Log::e(QStringLiteral("AppStyle: the stylesheet names no colour role @") + name);
            // The unknown token goes back in as written, so the rest of the sheet is still filled
            // in.
            sheet += match.captured(0);
            continue;
        }
        sheet += cssColour(AppColors::color(role->second));
    }
    // Copies what follows the last token, or the whole template if it held none.
    sheet += QStringView(source).mid(from);
    // Colours chosen at run time select their role by property (setTextColour, setFillColour).
    for (const auto& [name, rgba] : AppColors::roles) {
        const QString role = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        const QString value = cssColour(AppColors::color(rgba));
        // For `error` this writes `*[textRole="error"] { color: #EB5757; }` and the matching
        // background rule. Coming last, these rules win over earlier ones of equal weight such as
        // `*[tone="normal"]`, but a rule that selects by object name still outweighs them.
        sheet += QStringLiteral("*[textRole=\"%1\"] { color: %2; }\n*[fillRole=\"%1\"] { background: %2; }\n")
                     .arg(role, value);
    }
    return sheet;
}

namespace {
// Pop-up windows (menus, the lists of combo boxes) are cut to their rounded card: a see-through
// window needs a compositor, and without one the sheet's rounded corners stand on black squares.
class RoundedPopups : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, this sees the events of every object in its thread, so the
    // cheap test of the type comes first. It only adds a mask and returns false, leaving the event
    // to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // A mask does not grow with its window, so each resize needs a new one, or a pop-up that
        // became larger would stay cut to its former outline. Show covers a pop-up that opens
        // without a change of size.
        if ((type == QEvent::Resize || type == QEvent::Show) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // The container of a combo box's list is a private Qt class, so it can be recognised
            // only by its class name. If Qt renamed it, those lists would silently lose their
            // rounding.
            if (w->isWindow() && (qobject_cast<QMenu*>(w) || w->inherits("QComboBoxPrivateContainer"))) {
                QPainterPath card;
                card.addRoundedRect(QRectF(w->rect()), kRadius, kRadius);
                // A region consists of whole pixels, so the curve is rounded to integer points and
                // the cut edge is not anti-aliased.
                w->setMask(QRegion(card.toFillPolygon().toPolygon()));
            }
        }
        return false;
    }

private:
    // Has to change together with the sheet: a larger radius here would cut into the menu's drawn
    // border, and a smaller one would leave part of the corners showing.
    static constexpr int kRadius = 12;  // QMenu's border-radius in the sheet
};
}  // namespace

void AppStyle::install(QApplication& app) {
    loadFonts();
    app.setFont(baseFont());
    // Most rules set only size and weight, so their text keeps the family of the application font
    // set just before.
    app.setStyleSheet(styleSheet());
    // Once per application, however often the style is installed again.
    if (!app.findChild<RoundedPopups*>(QStringLiteral("AppStyleRoundedPopups"), Qt::FindDirectChildrenOnly)) {
        // The application is the parent and deletes the filter with itself.
        auto* rounding = new RoundedPopups(&app);
        // The search above looks for this name; without it, every further `install` would add
        // another filter.
        rounding->setObjectName(QStringLiteral("AppStyleRoundedPopups"));
        app.installEventFilter(rounding);
    }
}

}  // namespace marvo
