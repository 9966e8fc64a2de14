#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace marvo {

class CustomButton;

// Closes the dialog that holds `content` with `code` (QDialog::done).
void closeDialogOf(QWidget* content, int code);

// The logout confirmation, a side sheet: closes with "yes" (click on LOGOUT_YES), "force" (long
// press on it) or nothing.
class LogoutConfirmSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* yes = "yes";
    static constexpr const char* force = "force";
    explicit LogoutConfirmSheet(QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* yesButton() const { return _yes; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _yes;
    CustomButton* _cancel;
};

// Unsent work stands in the way of a logout. Closes with `forceLogout` or 0.
class SyncRequiredDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int forceLogout = 2;
    explicit SyncRequiredDialog(bool needsUser, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* logoutAnywayButton() const { return _anyway; }

private:
    CustomButton* _anyway;
};

// The second confirmation before unsent work is discarded. Closes with `confirmed` or 0.
class ForceLogoutConfirmDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int confirmed = 1;
    explicit ForceLogoutConfirmDialog(QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _confirm;
    CustomButton* _cancel;
};

// The program's name, version and holder.
class AppInfoDialog : public QWidget {
    Q_OBJECT
public:
    AppInfoDialog(const QString& version, const QString& buildNumber, QWidget* parent = nullptr);
};

// The workstation has been offline too long; its only button runs `retry`.
class BeOnlineDialog : public QWidget {
    Q_OBJECT
public:
    explicit BeOnlineDialog(std::function<void(QWidget*)> retry, QWidget* parent = nullptr);
};

// A round close button for the top right corner of a dialog.
QWidget* dialogCloseButton(std::function<void()> onClose);

}  // namespace marvo
