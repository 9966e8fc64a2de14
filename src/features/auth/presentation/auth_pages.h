/*
 * Declares the two pages of the login. AuthDomainPage finds the company and passes it on through
 * Params::onFound as AuthPasswordArguments, which AuthPasswordPage takes in its own Params. Both
 * follow the same pattern: the bloc's states go to render(), its effects to onEffect(), and
 * coroutines run in _tasks. The accessors hand out the pages' own widgets, which callers must not
 * delete.
 */
#pragma once

#include <QPointer>
#include <QString>

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/stream.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/app_update/public/app_update_repository.h"
#include "features/auth/presentation/auth_blocs.h"

class QLabel;

namespace marvo {

namespace app_update {
class AppUpdateBloc;
}

class CustomButton;
class CustomMultiPhoneField;
// Not the same type as app_update::NewVersion, which onUpdateOffer() converts into this one. A
// declaration is enough for the signature of showUpdate(); its definition and its calls need the
// whole type.
struct NewVersion;
class CustomTextField;
class LocalStorage;
class PressablePicture;
class SessionScopeController;

// The company step on "/authDomain".
class AuthDomainPage : public Page<AuthDomainBloc> {
    Q_OBJECT
public:
    struct Params {
        std::shared_ptr<AuthDomainBloc> bloc;
        // Not owned. Submitting and the long press on the logo use it without a check, so it must
        // be set by then, in spite of the null default.
        LocalStorage* storage = nullptr;
        // May be left empty; a found company then leads nowhere.
        std::function<void(const AuthPasswordArguments&)> onFound;  // opens the second step
        QString domainSuffix;                                       // ".<production web domain>"
        // The version check: a new offer while the page is shown opens the update dialog.
        std::shared_ptr<app_update::AppUpdateBloc> appUpdates;
        std::function<bool(const QUrl&)> openUrl;
        // Said above the form: why the cashier is back at the login (empty: nothing).
        QString notice;
    };
    explicit AuthDomainPage(Params params, QWidget* parent = nullptr);
    // The notice above the form; none when there is nothing to say.
    [[nodiscard]] QLabel* notice() const { return _notice; }

    [[nodiscard]] CustomTextField* companyField() const { return _field; }
    [[nodiscard]] CustomButton* nextButton() const { return _next; }
    [[nodiscard]] QLabel* fieldError() const { return _fieldError; }
    [[nodiscard]] PressablePicture* logo() const { return _logo; }
    void submit();

protected:
    void render(const AuthDomainState& state) override;
    void onEffect(const AuthDomainEffect& effect) override;

private:
    QCoro::Task<> runSubmit(QString text);
    QCoro::Task<> toggleShowRequests();
    QCoro::Task<> showUpdate(std::optional<NewVersion> version);
    void onUpdateOffer(const std::optional<app_update::NewVersion>& offer);

    Params _p;
    // Stays empty when no version check was given.
    Subscription _updates;
    // The offer last seen, shown or not; a new state is compared with it.
    std::optional<app_update::NewVersion> _lastOffer;
    bool _updateDialogOpen = false;
    // This pointer and the others without a starting value are set in the constructor before
    // start().
    PressablePicture* _logo;
    QLabel* _notice = nullptr;
    CustomTextField* _field;
    QLabel* _fieldError;
    CustomButton* _next;
    // Declared last and so destroyed first, while _p and the flag that its coroutines use still
    // exist.
    TaskScope _tasks;
};

// The sign-in step on "/authPassword".
class AuthPasswordPage : public Page<AuthPasswordBloc> {
    Q_OBJECT
public:
    struct Params {
        std::shared_ptr<AuthPasswordBloc> bloc;
        // Not owned and may be null: the country then falls back to a fixed one and no analytics
        // profile is set.
        LocalStorage* storage = nullptr;
        SessionScopeController* session = nullptr;
        // The result of the company step; its fields go into the sign-in request unchanged.
        AuthPasswordArguments arguments;
    };
    explicit AuthPasswordPage(Params params, QWidget* parent = nullptr);

    [[nodiscard]] CustomMultiPhoneField* phoneField() const { return _phone; }
    [[nodiscard]] CustomTextField* passwordField() const { return _password; }
    [[nodiscard]] CustomButton* signInButton() const { return _signIn; }
    [[nodiscard]] bool passwordVisible() const { return _passwordVisible; }
    void togglePasswordVisible();
    void submit();

protected:
    void render(const AuthPasswordState& state) override;
    void onEffect(const AuthPasswordEffect& effect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> beginSession();

    Params _p;
    CustomMultiPhoneField* _phone;
    CustomTextField* _password;
    QLabel* _eye;
    CustomButton* _signIn;
    // The number as the phone field last reported it; empty until then.
    QString _phoneNumber;
    bool _passwordVisible = false;
    // Last for the same reason as in the company page: it goes before the members that
    // beginSession() reads.
    TaskScope _tasks;
};

}  // namespace marvo
