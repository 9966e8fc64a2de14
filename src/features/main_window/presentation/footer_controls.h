#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "features/main_window/public/main_window_entities.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace marvo {

class CustomButton;
class OnOffSwitch;
class PressablePicture;

// The "Internet" switch of the side menu on test servers: a red rounded control whose switch
// shows the program's network flag; turning it off makes the program behave as offline.
class InternetSwitch : public QWidget {
    Q_OBJECT
public:
    InternetSwitch(bool enabled, std::function<void(bool)> onToggle, QWidget* parent = nullptr);
    [[nodiscard]] OnOffSwitch* toggle() const { return _toggle; }
    // Green while the network is on, red once it is switched off.
    [[nodiscard]] QRgb fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnOffSwitch* _toggle;
};

// The frame's modal layer: a black veil of 20 % over the whole window holding a view in its
// centre; a click on the veil (not on the view) calls `onDismiss`.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    OverlayLayer(std::function<void()> onDismiss, QWidget* parent);
    // Shows `view` (taken over) or, with none, hides the layer and deletes the view it held.
    void setView(QWidget* view);
    [[nodiscard]] QWidget* view() const { return _view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    std::function<void()> _onDismiss;
    QPointer<QWidget> _view;
};

// What this workstation made that the back office does not have yet, as the outbound queue
// knows it now: records on their way (waiting for the server or a retry) and records the server
// refused, which need someone to look at them.
struct UnsentCounts {
    qint64 waiting = 0;
    qint64 refused = 0;
    [[nodiscard]] bool any() const { return waiting + refused > 0; }
    bool operator==(const UnsentCounts&) const = default;
};

// The sync progress control of the side menu's footer: four figures condensed into one share,
// the statistics card while the pointer rests on it, the dashboard on a click. Unsent work and a
// back office out of reach are said in words beneath the share, whatever the share is.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    ProgressBar(bool expanded, std::function<void()> onTap, QWidget* parent = nullptr);
    void setFigures(const SyncFigures& figures);
    void setOnline(bool online);
    void setUnsent(UnsentCounts unsent);

    // The words under the share (expanded) or the tooltip (collapsed); empty while all is sent.
    [[nodiscard]] QString unsentText() const;
    [[nodiscard]] bool online() const { return _online; }

    [[nodiscard]] int barValue() const;      // 0..100, what the bar draws
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] bool compactIsComplete() const { return _complete; }
    [[nodiscard]] QWidget* card() const { return _card; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _expanded;
    std::function<void()> _onTap;
    SyncFigures _figures;
    QLabel* _dot = nullptr;
    QProgressBar* _bar = nullptr;
    QLabel* _percent = nullptr;
    QToolButton* _icon = nullptr;
    QLabel* _unsentLabel = nullptr;
    QPointer<QWidget> _card;
    bool _complete = false;
    bool _online = true;
    UnsentCounts _unsent;
    void showState();
};

// The statistics card: transactions, products, customers (always complete), settings.
class StatsTooltip : public QWidget {
    Q_OBJECT
public:
    explicit StatsTooltip(const SyncFractions& fractions, QWidget* parent = nullptr);
    [[nodiscard]] QStringList percentages() const;  // in row order

private:
    QStringList _percentages;
};

// Where the support team is reached.
struct SupportContacts {
    QString phone;
    QUrl telegram;
    QUrl whatsapp;
    // The phone number as the remote configuration gives it: now, then after every change, until
    // the subscription ends. None: `phone` stays.
    std::function<Subscription(std::function<void(const QString&)>)> watchPhone;
};

// The footer's support control: a pop-over with the contacts dialog and the two chats.
class SupportButton : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;
    SupportButton(bool expanded, SupportContacts contacts, UrlOpener openUrl, QWidget* parent = nullptr);
    ~SupportButton() override;
    void openPopover();
    [[nodiscard]] QWidget* popover() const { return _popover; }
    [[nodiscard]] bool popoverOpen() const { return _popover != nullptr; }
    [[nodiscard]] QLabel* label() const { return _label; }
    // Rows of the open pop-over: contacts, Telegram, WhatsApp.
    void choose(int row);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void closePopover(bool openContacts);
    void refresh();

    bool _expanded;
    SupportContacts _contacts;
    UrlOpener _openUrl;
    QLabel* _icon;
    QLabel* _label;
    QPointer<QWidget> _popover;
};

class SupportContactsDialog : public QWidget {
    Q_OBJECT
public:
    // The support team's pictures beside the phone number.
    static QStringList pictures();
    explicit SupportContactsDialog(const SupportContacts& contacts, QWidget* parent = nullptr);
    [[nodiscard]] QString phone() const;

private:
    QLabel* _phone;
    Subscription _phoneUpdates;
};

// Round pictures side by side, each 56 wide and overlapping the one before by `overlap` (a
// fraction of its width), later ones on top. A picture that cannot be loaded shows a grey person
// on a light-grey ground. `assets` are resource paths ("assets/images/support1.png").
class StackedProfiles : public QWidget {
    Q_OBJECT
public:
    static constexpr int pictureSize = 56;
    StackedProfiles(QStringList assets, double overlap, QWidget* parent = nullptr);
    // The left edge of picture `index`, and the width of the whole.
    [[nodiscard]] double offsetOf(int index) const;
    [[nodiscard]] double totalWidth() const;
    // Whether picture `index` could be loaded (or stands in as the person).
    [[nodiscard]] bool loaded(int index) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList _assets;
    double _overlap;
    std::vector<QPixmap> _pictures;  // null: not loadable
};

// Who is signed in and where: avatar (or initials) and, expanded, name and shop.
class ProfileButton : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> firstName, lastName;
        QString shopName;
        QString imageUrl;
        bool expanded = true;
        std::function<void()> onTap;
    };
    explicit ProfileButton(Params params, QWidget* parent = nullptr);
    [[nodiscard]] static QString labelOf(const std::optional<QString>& first, const std::optional<QString>& last);
    [[nodiscard]] static QString initialsOf(const std::optional<QString>& first, const std::optional<QString>& last);
    [[nodiscard]] QString nameText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Params _p;
    QLabel* _name = nullptr;
};

}  // namespace marvo
