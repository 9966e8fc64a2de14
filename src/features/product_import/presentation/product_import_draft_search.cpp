/*
 * Switches one strip between a search field and a barcode field and lays a coloured report bar
 * over whichever is showing. What the user types leaves through the callbacks in _actions; the
 * text and the mode to show come back in through showNeedle and setScanMode. _scanMode also
 * decides whether keepFocus reacts to the application's focus changes. The bar stands outside the
 * layout, so showReport and resizeEvent place it by hand.
 */
#include "features/product_import/presentation/product_import_draft_search.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {
constexpr int kReportMs = 2000;

QWidget* searchIcon() {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::search(AppColors::color(AppColors::disabledGrey), 24));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedWidth(48);
    return icon;
}
}  // namespace

ProductImportDraftSearchField::ProductImportDraftSearchField(QString search, Actions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
    _search = new CustomTextField({.onChanged = [this](const QString& text) { if (_actions.searchChanged) _actions.searchChanged(text); },
                                   .hintText = l10n("PRODUCT_IMPORT_CARD_SEARCH_HINT"),
                                   .prefixIcon = searchIcon(),
                                   .onSubmitted = [this](const QString& text) { if (_actions.searchSubmitted) _actions.searchSubmitted(text); },
                                   .initialValue = search});
    _search->setObjectName(QStringLiteral("product-import-search-field"));
    _scan = new CustomTextField({.hintText = l10n("PRODUCT_IMPORT_SCAN_HINT"),
                                 .prefixIcon = searchIcon(),
                                 .onSubmitted =
                                     [this](const QString& text) {
                                         // The scanner's Enter: the code goes out and the field is empty again.
                                         _scan->setText({});
                                         if (_actions.scanned) _actions.scanned(text);
                                     }});
    _scan->setObjectName(QStringLiteral("product-import-scan-field"));
    // Matches the initial _scanMode of false: on a fresh field setScanMode(false) returns early
    // and would not hide this.
    _scan->hide();
    layout::Row{layout::Cell{_search, 1}, layout::Cell{_scan, 1}}.spacing(Space::none).attachTo(this);

    _report = styledText({}, TextStyle::body, Tone::onPrimary, this);
    _report->setObjectName(QStringLiteral("productImportScanReport"));
    _report->setAttribute(Qt::WA_TransparentForMouseEvents);
    _report->setAttribute(Qt::WA_StyledBackground);
    _report->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    _report->setIndent(px(Space::l));
    _report->hide();
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocus(now); });
}

ProductImportDraftSearchField::~ProductImportDraftSearchField() {
    // The base class deletes the child fields after this body, and that can move the focus; with
    // the connection still in place keepFocus would run on an object already half destroyed.
    disconnect(_focusWatch);
    _reportTimer.reset();
}

FormattedLineEdit* ProductImportDraftSearchField::searchEdit() const { return _search->lineEdit(); }
FormattedLineEdit* ProductImportDraftSearchField::scanEdit() const { return _scan->lineEdit(); }

void ProductImportDraftSearchField::setScanMode(bool on) {
    if (on == _scanMode) return;
    // Set before the visibility changes, because hiding a focused field moves the focus and so
    // calls keepFocus. When scan mode is being left, keepFocus must already see false and leave
    // the focus alone.
    _scanMode = on;
    _search->setVisible(!on);
    _scan->setVisible(on);
    if (on) {
        _scan->setText({});
        _scan->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

void ProductImportDraftSearchField::showNeedle(const QString& needle) {
    // Equal text is left alone so that the cursor stays where the user is typing; replaced text
    // puts the cursor at its end.
    if (_search->text() == needle) return;
    _search->setText(needle);
    _search->lineEdit()->setCursorPosition(int(needle.size()));
}

void ProductImportDraftSearchField::showReport(const std::optional<QString>& productName) {
    // Drops the timer of an earlier report so that it can't hide this one: with scans at 0 and
    // 1500 ms the bar stays until 3500 ms.
    _reportTimer.reset();
    // Only an absent name means not found; an empty string would still take the green branch.
    if (productName) {
        _report->setText(QStringLiteral("+1 ") + *productName);
        setFillColour(_report, AppColors::shopGreen);
    } else {
        _report->setText(QStringLiteral("✕  ") + l10n("CATALOG_PRODUCT_NOT_FOUND"));
        setFillColour(_report, AppColors::error);
    }
    _report->setGeometry(rect());
    _report->show();
    _report->raise();
    _reportTimer = TimerSource::instance().singleShot(std::chrono::milliseconds(kReportMs), [report = QPointer<QLabel>(_report)] {
        if (report) report->hide();
    });
}

void ProductImportDraftSearchField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _report->setGeometry(rect());
}

void ProductImportDraftSearchField::keepFocus(QWidget* now) {
    if (!_scanMode || !_scan->isVisible()) return;
    // Focus that fell back to nothing, or to a container of this field, goes back to the scan
    // field; a control the user chose keeps it.
    const bool fellBack = now == nullptr || (now != _scan->lineEdit() && now->isAncestorOf(this));
    if (!fellBack) return;
    // Runs after the current focus change has finished instead of nesting a second change inside
    // the signal. The line edit is the context object, so the call is dropped if it is deleted
    // first.
    QTimer::singleShot(0, _scan->lineEdit(), [edit = _scan->lineEdit()] { edit->setFocus(Qt::OtherFocusReason); });
}

}  // namespace marvo
