/*
 * Draws the tiles a cashier picks a payment type from and reports a pick through the callback
 * given to the grid. Each new data slice and each change of width throws the tiles away and builds
 * them again, so a tile holds a fixed copy of its arguments and never updates itself. The grid
 * alone decides which tiles are disabled, and a tile only reflects that in its colours, cursor and
 * clicks. A pick changes nothing here: the chosen state shows once a new slice arrives.
 */
#include "features/payment/public/presentation/widgets/payment_types_widget.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/payment_type_ids.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"

namespace marvo {

namespace {
constexpr int gap = px(Space::s);  // between tiles
}

PaymentTypeTile::PaymentTypeTile(Args args, QWidget* parent) : QWidget(parent), _a(std::move(args)) {
    setFixedSize(_a.width, 48);
    setObjectName(QStringLiteral("paymentTypeTile_") + _a.id);
    if (_a.onTap && !_a.isDisabled) setCursor(Qt::PointingHandCursor);
    if (!_a.tooltip.isEmpty()) CustomToolTip::attach(this, _a.tooltip, false);
}

// The number follows the position in the whole list, so index 0 gives F1, and a balance tile at
// index 1 shows nothing while the next one still shows F3. A tooltip stands for a blocked QR type
// here, because rebuild() sets one in that case only.
QString PaymentTypeTile::shortcutLabel() const {
    const bool synthetic = _a.paymentTypeId == QLatin1String(kBalancePaymentId) || _a.paymentTypeId == QLatin1String(kDebtPaymentId);
    const bool qrBlocked = !_a.tooltip.isEmpty();
    if (!_a.showShortcut || synthetic || qrBlocked) return {};
    return QStringLiteral("F%1").arg(_a.index + 1);
}

void PaymentTypeTile::mouseReleaseEvent(QMouseEvent* event) {
    if (!_a.isDisabled && _a.onTap && rect().contains(event->position().toPoint())) {
        // Run from a local copy, with no member touched afterwards, since the pick may lead to a
        // rebuild that retires this very tile.
        auto onTap = _a.onTap;
        onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PaymentTypeTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = _a.isDisabled ? QColor(AppColors::disabledGrey) : QColor(AppColors::black);
    p.setPen(QPen(QColor(AppColors::borderGrey), 1));
    p.setBrush(_a.isDisabled ? QColor(AppColors::panelLightGrey) : QColor(AppColors::white));
    // The half-pixel inset keeps the 1-pixel outline inside the widget instead of cutting it at
    // the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    QString icon = QStringLiteral("cash");
    if (_a.paymentTypeId == QLatin1String(kMarvoPayPaymentTypeId)) icon = QStringLiteral("qrCode");
    else if (_a.id == QLatin1String("giftCard") || _a.id == QLatin1String(kGiftCardPaymentId)) icon = QStringLiteral("giftCard");
    else if (_a.id == QLatin1String(kBalancePaymentId)) icon = QStringLiteral("profile");
    const QPixmap pix = AppIcons::get(icon, _a.isDisabled ? QColor(AppColors::disabledGrey) : QColor(AppColors::primary), 20);
    p.drawPixmap(12, (height() - 20) / 2, pix);

    // The right edge of the space still free, moved left as parts are drawn. At width 160 it
    // starts at 148, the plus takes 132 to 148, and 126 is left for the key cap or the name.
    int right = width() - 12;
    QFont plusFont = font();
    plusFont.setPixelSize(20);
    p.setFont(plusFont);
    p.setPen(ink);
    p.drawText(QRect(right - 16, 0, 16, height()), Qt::AlignCenter, QStringLiteral("+"));
    right -= 22;
    const QString key = shortcutLabel();
    if (!key.isEmpty()) {
        QFont keyFont = font();
        keyFont.setPixelSize(11);
        keyFont.setWeight(QFont::DemiBold);
        p.setFont(keyFont);
        const int w = QFontMetrics(keyFont).horizontalAdvance(key) + 10;
        const QRect cap(right - w, (height() - 20) / 2, w, 20);
        p.setPen(QPen(QColor(AppColors::borderGrey), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(cap).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.setPen(QColor(AppColors::textGrey));
        p.drawText(cap, Qt::AlignCenter, key);
        right -= w + 6;
    }
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(ink);
    const QRect textBox(40, 0, right - 40, height());
    const QString name = QFontMetrics(nameFont).elidedText(_a.name, Qt::ElideRight, textBox.width());
    // Two lines for this type: at height 48 the name sits at the bottom of 4 to 24 and the balance
    // at the top of 24 to 44.
    if (_a.id == QLatin1String(kBalancePaymentId)) {
        p.drawText(textBox.adjusted(0, 4, 0, -height() / 2), Qt::AlignLeft | Qt::AlignBottom, name);
        QFont small = nameFont;
        small.setPixelSize(11);
        small.setWeight(QFont::Normal);
        p.setFont(small);
        p.setPen(_a.isDisabled ? ink : QColor(AppColors::textGrey));
        p.drawText(textBox.adjusted(0, height() / 2, 0, -4), Qt::AlignLeft | Qt::AlignTop,
                   FormatNumber::formatWithCurrency(_a.balance, _a.currency));
    } else {
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    }
}

PaymentTypesWidget::PaymentTypesWidget(std::function<void(const PaymentTypeEntity&)> onSelect, QWidget* parent)
    : Section(parent), _onSelect(std::move(onSelect)) {
    // Rows of tiles, rebuilt for each slice and width.
    layout::Grid{{}}.spacing(Space::s).into(_grid).attachTo(this);
    _grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool PaymentTypesData::operator==(const PaymentTypesData& o) const {
    // The chosen amounts are compared too, so an edited amount makes slices differ even though the
    // tiles depend only on which types are chosen.
    return paymentTypes == o.paymentTypes && isAllCovered == o.isAllCovered && showShortcuts == o.showShortcuts &&
           selectedPaymentTypes.values_container() == o.selectedPaymentTypes.values_container() &&
           marvoPayAvailability == o.marvoPayAvailability && currency == o.currency && locked == o.locked;
}

void PaymentTypesWidget::setData(Data data) {
    _data = std::move(data);
    setEnabled(!_data.locked);
    rebuild();
}

QList<PaymentTypeTile*> PaymentTypesWidget::tiles() const {
    QList<PaymentTypeTile*> out;
    for (int i = 0; i < _grid->count(); ++i)
        if (auto* t = dynamic_cast<PaymentTypeTile*>(_grid->itemAt(i)->widget())) out << t;
    return out;
}

void PaymentTypesWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Height is ignored on purpose: a rebuild can change the number of rows and so the height,
    // which must not set off another rebuild.
    if (width() != _builtWidth) rebuild();
}

void PaymentTypesWidget::rebuild() {
    _builtWidth = width();
    while (auto* item = _grid->takeAt(0)) {
        if (auto* w = item->widget()) {
            // Deletion waits for the event loop because a tile's own click may be running. Until
            // then the old tile is hidden and nameless, so a lookup by object name finds its
            // replacement.
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    // A third of the width less two gaps, but at least 120: at width 300 a third is 100 at most,
    // so 120 applies and a full row is wider than the widget.
    const int tileWidth = std::max(120, (width() - 2 * gap) / 3);
    for (int i = 0; i < static_cast<int>(_data.paymentTypes.size()); ++i) {
        const PaymentTypeEntity& type = _data.paymentTypes[static_cast<std::size_t>(i)];
        const bool chosen = _data.selectedPaymentTypes.contains(type);
        const bool qrBlocked = isMarvoPayPayment(type) && _data.marvoPayAvailability != MarvoPayAvailability::available;
        PaymentTypeTile::Args a;
        a.name = type.name.value_or(QString());
        a.id = type.id.value_or(QString());
        a.paymentTypeId = type.paymentTypeId.value_or(QString());
        a.index = i;
        a.showShortcut = _data.showShortcuts;
        a.balance = type.balance.toDouble();
        a.isDisabled = _data.isAllCovered || chosen || qrBlocked;
        a.width = tileWidth;
        a.currency = _data.currency;
        if (qrBlocked) a.tooltip = l10n(marvoPayAvailabilityKey(_data.marvoPayAvailability));
        // The type is captured by value, so the callback stays valid after a new slice replaces
        // the list.
        if (!a.isDisabled) a.onTap = [this, type] { _onSelect(type); };
        // Index 4 lands in row 1, column 1.
        _grid->addWidget(new PaymentTypeTile(std::move(a)), i / 3, i % 3);
    }
}

}  // namespace marvo
