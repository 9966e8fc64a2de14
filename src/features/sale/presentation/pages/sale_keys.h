#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class QEvent;
class QKeyEvent;
class QObject;
class QTimer;
class QWidget;

namespace marvo {

class NewSalePage;

// The sale page's keys: its hot keys, and a scanner's burst routed to the barcode path wherever
// the focus is on the page. A shortcut letter waits a moment to tell a shortcut from the first
// character of a scan.
class SaleKeys {
public:
    explicit SaleKeys(NewSalePage& page);
    SaleKeys(const SaleKeys&) = delete;
    SaleKeys& operator=(const SaleKeys&) = delete;

    // The page's event filter over the application: whether the event was taken.
    bool filter(QObject* watched, QEvent* event);
    // Sale-screen shortcuts; false when the key does nothing here.
    bool handleKey(int key);
    [[nodiscard]] bool hotkeysEnabled() const;
    // The page, not the cashier, puts the focus into the search field.
    void focusSearch();
    // The part of the search field's text a scanner's burst just sent (all of it otherwise).
    [[nodiscard]] QString scannedPart(const QString& text) const;
    // Codes scanned while the spinner stood in for the sale: scanned once the sale is back, the
    // characters of an unfinished one typed into the search field; dropped when no sale follows.
    void replayHeldScans();
    void dropHeldScans();
    // A code scanned while something covered the sale (the print question): held as those scanned
    // behind the spinner are.
    void holdScan(const QString& code);

private:
    // Keys of a scanner or the keyboard while no text field is being typed into: a scanner burst
    // goes to the search field, a shortcut letter waits a moment to tell the two apart.
    bool routeKey(QWidget* receiver, QKeyEvent* key);
    // Keys while the spinner is shown: a code's characters and its Enter are kept.
    bool holdKey(const QKeyEvent* key);
    [[nodiscard]] bool shortcutActs(int key) const;
    // Whether a shortcut key acts where the focus stands: anywhere outside the text fields, and in
    // the search field the page itself put the focus into (after a scan or a closed sheet) the F
    // keys always, the letters while the field holds nothing the cashier typed.
    [[nodiscard]] bool keyActsHere(int key) const;
    [[nodiscard]] bool searchTakesLetters() const;
    void runHeldShortcut();
    // A scanner's burst among the keys: the characters that came at a scanner's pace, up to now.
    void noteKey(const QKeyEvent* key);

    NewSalePage& _page;
    QTimer* _heldShortcut;  // a shortcut letter that may be the start of a scan
    int _heldKey = 0;
    bool _heldActs = false;  // the held letter's shortcut had something to do when pressed
    QString _heldText;
    bool _searchArmed = false;  // the page, not the cashier, put the focus into the search field
    QElapsedTimer _keyClock;     // when the characters of a possible scanner burst came
    qint64 _lastCodeKeyAt = 0;
    QString _burst;
    QStringList _heldCodes;  // codes ended with Enter while the spinner was shown
    QString _heldTyping;     // the characters after the last of them
};

}  // namespace marvo
