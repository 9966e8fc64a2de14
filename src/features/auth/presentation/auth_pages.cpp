/*
 * Builds the two login screens as Qt widgets and connects them to their blocs. Typing and button
 * presses become events added to the page's controller(), new states come back through render(),
 * and one-off results arrive in onEffect(). The company step stores the server type, asks for the
 * company and hands what was found to onFound; the password step signs in with such arguments and
 * then begins the session. Work that has to wait runs as coroutines started in the page's _tasks.
 * The widgets must exist before start() is called, since render() uses them without a check.
 */
#include "features/auth/presentation/auth_pages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "core/local_source/local_storage.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/services/session/session_scope_controller.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/app_update/public/app_update_bloc.h"
#include "shared/presentation/dialogs/update_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/pressable_picture.h"

namespace marvo {
namespace {

constexpr int formWidth = 420;

PressablePicture* makeLogo() {
    auto* logo = new PressablePicture;
    logo->setObjectName(QStringLiteral("authLogo"));
    logo->setPixmap(AppIcons::get(QStringLiteral("marvoLogoFull")));
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

// A centred column of `formWidth` on a white page.
void layOutForm(QWidget* page, QWidget* form) {
    // A child widget does not paint its palette's Window colour by itself; without this line the
    // white set below would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::white));
    page->setPalette(palette);
    form->setFixedWidth(formWidth);
    // The stretches on all four sides share the spare room, which keeps the fixed-width form in
    // the middle at every window size.
    layout::Column{layout::stretch, layout::Row{layout::stretch, form, layout::stretch}, layout::stretch}.attachTo(page);
}

// Both pages take their main button from here, so the two look alike; render() later changes
// nothing in these parameters but the loading flag.
CustomButton::Params primaryButton(QString text, std::function<void()> onPressed) {
    CustomButton::Params p;
    p.text = std::move(text);
    p.onPressed = std::move(onPressed);
    p.color = QColor::fromRgba(AppColors::primary);
    p.textColor = QColor::fromRgba(AppColors::white);
    return p;
}

}  // namespace

// The base is initialised before _p, so params.bloc is still whole when Page receives it. The body
// reads its settings from _p, because params has been moved from by then.
AuthDomainPage::AuthDomainPage(Params params, QWidget* parent) : Page(params.bloc, parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("AuthDomainPage"));
    _logo = makeLogo();
    _logo->onLongPress = [this] { _tasks.start(toggleShowRequests(), QStringLiteral("AuthDomainPage: show requests")); };

    auto* help = new PlainLabel;
    help->setObjectName(QStringLiteral("authDomainHelp"));
    help->setPixmap(AppIcons::get(QStringLiteral("question")));
    setPlainToolTip(help, l10n("AUTH_DOMAIN_TOOLTIP"));

    CustomTextField::Params fp;
    fp.hintText = l10n("AUTH_DOMAIN_HINT");
    fp.autofocus = true;
    fp.suffixText = _p.domainSuffix;
    // Typing takes back the error of an earlier submit, so the field does not stay marked while
    // its text is being corrected.
    fp.onChanged = [this](const QString&) { controller().add(AuthDomainSetError{false}); };
    fp.onSubmitted = [this](const QString&) { submit(); };
    _field = new CustomTextField(fp);
    _field->setObjectName(QStringLiteral("companyField"));

    _fieldError = styledText({}, TextStyle::bodySmall, Tone::danger);
    _fieldError->setObjectName(QStringLiteral("companyFieldError"));
    _fieldError->setWordWrap(true);
    // Hidden until render() gets a state with an error key, so that an empty label takes no room
    // in the form.
    _fieldError->hide();

    _next = new CustomButton(primaryButton(l10n("AUTH_NEXT"), [this] { submit(); }));
    _next->setObjectName(QStringLiteral("authNextButton"));

    if (!_p.notice.isEmpty()) {
        _notice = styledText(_p.notice, TextStyle::body, Tone::strong);
        _notice->setObjectName(QStringLiteral("authSessionEnded"));
        _notice->setWordWrap(true);
        _notice->setContentsMargins(px(Space::m), px(Space::m), px(Space::m), px(Space::m));
        setSurface(_notice, Surface::panel);
        _notice->setAttribute(Qt::WA_StyledBackground);
    }
    // The space under the notice belongs to this wrapper and not to the form, so it disappears
    // together with the notice; without one the form is given a null entry here.
    QWidget* noticeBlock =
        _notice ? layout::Column{_notice}.margins(Space::none, Space::none, Space::none, Space::l).widget() : nullptr;
    auto* form = layout::Column{
        _logo,
        layout::Gap{Space::xxxl},
        noticeBlock,
        styledText(l10n("AUTH_LOGIN_TITLE"), TextStyle::pageTitle, Tone::strong),
        layout::Gap{Space::l},
        layout::Row{styledText(l10n("AUTH_DOMAIN_LABEL"), TextStyle::bodySmall, Tone::normal), help, layout::stretch}.spacing(Space::xs),
        _field,
        _fieldError,
        layout::Gap{Space::l},
        _next,
    }.spacing(Space::s).widget();
    layOutForm(this, form);
    // Called only now because render() writes to _field, _fieldError and _next.
    start();
    if (_p.appUpdates) {
        // The offer already known is taken as seen before listening begins. If the state holds an
        // offer now and the stream sends the same one again, onUpdateOffer() finds no change and
        // opens nothing.
        _lastOffer = _p.appUpdates->state().newVersion;
        // The listener holds a guarded pointer, not `this`: QPointer turns null when the page is
        // destroyed, and a state that arrives later is then dropped.
        QPointer<AuthDomainPage> self(this);
        _updates = _p.appUpdates->stream().listen([self](const app_update::AppUpdateState& state) {
            if (self) self->onUpdateOffer(state.newVersion);
        });
    }
}

// Each new offer of the version check, one dialog at a time; a forced one is not waved away.
void AuthDomainPage::onUpdateOffer(const std::optional<app_update::NewVersion>& offer) {
    // States are sent for other reasons than a new offer, so only a difference from the last one
    // counts. An offer that goes away is a difference as well, and leads to a dialog without a
    // version.
    if (offer == _lastOffer) return;
    _lastOffer = offer;
    if (_updateDialogOpen) return;
    _updateDialogOpen = true;
    std::optional<NewVersion> version;
    // The dialog has its own version type, in which the number and the address are plain values;
    // an absent one becomes an empty text.
    if (offer) version = NewVersion{offer->newVersion.value_or(QString()), offer->force, offer->url.value_or(QString())};
    _tasks.start(showUpdate(std::move(version)), QStringLiteral("AuthDomainPage: update"));
}

// The version is taken by value, so it lives in the coroutine's frame while the dialog is open.
// With no version, or one that is not forced, the dialog can be dismissed; only force = true makes
// it stay.
QCoro::Task<> AuthDomainPage::showUpdate(std::optional<NewVersion> version) {
    const bool dismissible = !(version && version->force);
    auto updateDialog = showDialogCustom(this, new UpdateDialog(version, _p.openUrl), std::nullopt, dismissible);
    co_await _tasks.guard(std::move(updateDialog));
    // Reset only after the wait for the dialog has ended; until then onUpdateOffer() opens no
    // second one.
    _updateDialogOpen = false;
}

// The Enter key and the button both end up here. An empty field is answered with an error event
// and no request is made.
void AuthDomainPage::submit() {
    const QString text = _field->text();
    if (text.isEmpty()) {
        controller().add(AuthDomainSetError{true});
        return;
    }
    _tasks.start(runSubmit(text), QStringLiteral("AuthDomainPage: submit"));
}

// Takes the text by value because the caller's string is gone once the coroutine is first
// suspended. For "qa:shop1" the server type is "QA" and both events carry "shop1".
QCoro::Task<> AuthDomainPage::runSubmit(QString text) {
    const CompanyEntry entry = parseCompanyEntry(text);
    auto serverType = _p.storage->setServerType(entry.serverType);
    // The write is awaited before the events are added, so that whatever reads the server type
    // from storage while handling them finds the one just typed.
    co_await _tasks.guard(std::move(serverType));
    controller().add(GetIpAddressInfo{entry.name});
    controller().add(CheckCompanyEvent{entry.name});
}

// The long press on the logo flips the stored request-log switch.
QCoro::Task<> AuthDomainPage::toggleShowRequests() {
    // The new value is worked out from the stored one, so the switch has no second copy in the
    // page that could differ. The message comes after the write has been awaited.
    const bool next = !_p.storage->showRequests();
    auto showRequests = _p.storage->setShowRequests(next);
    co_await _tasks.guard(std::move(showRequests));
    AppFlashBar::show(this, QStringLiteral("Show requests: ") + (next ? QStringLiteral("true") : QStringLiteral("false")),
                      FlashBarType::success);
}

void AuthDomainPage::render(const AuthDomainState& state) {
    _field->setHasError(state.errorCompanyName);
    // The state carries a translation key, not a text; an empty key clears the label and hides it.
    // The field's mark follows its own flag, errorCompanyName, so the two can change separately.
    _fieldError->setText(state.fieldErrorKey.isEmpty() ? QString() : l10n(state.fieldErrorKey));
    _fieldError->setVisible(!state.fieldErrorKey.isEmpty());
    // The button's present parameters are read, altered and set again, which keeps its text,
    // colours and callback.
    auto button = _next->params();
    button.isLoading = state.checkCompanyStatus == SubmissionStatus::inProgress;
    _next->setParams(button);
}

void AuthDomainPage::onEffect(const AuthDomainEffect& effect) {
    if (const auto* found = std::get_if<CompanyFoundEffect>(&effect)) {
        // These four values are matched by position, and all are strings, so a swapped pair would
        // still compile. For "qa:shop1" the second is the whole typed text with its prefix, while
        // the third is the name that was searched.
        if (_p.onFound) _p.onFound({found->companyId, _field->text().trimmed(), found->searchedName, found->subdomen});
    } else if (const auto* failed = std::get_if<CompanyCheckFailedEffect>(&effect)) {
        AppFlashBar::show(this, failed->message, FlashBarType::error);
    }
}

AuthPasswordPage::AuthPasswordPage(Params params, QWidget* parent) : Page(params.bloc, parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("AuthPasswordPage"));
    auto* logo = makeLogo();

    CustomMultiPhoneField::Params pp;
    pp.autofocus = true;
    // Without a storage the phone field starts with the country "UZ".
    pp.initialCountry = _p.storage ? _p.storage->country() : QStringLiteral("UZ");
    // submit() reads the number from this copy and not from the widget, so it stays empty until
    // the field reports a first change.
    pp.onChanged = [this](const QString& number) { _phoneNumber = number; };
    _phone = new CustomMultiPhoneField(pp);
    _phone->setObjectName(QStringLiteral("phoneField"));

    _eye = new PlainLabel;
    _eye->setObjectName(QStringLiteral("passwordEye"));
    _eye->setCursor(Qt::PointingHandCursor);
    _eye->setFixedSize(24, 24);
    // A label has no click signal, so its mouse events are caught in eventFilter(). The label is
    // made before the password field because that takes it as its suffix icon.
    _eye->installEventFilter(this);
    CustomTextField::Params wp;
    wp.hintText = l10n("AUTH_PASSWORD_HINT");
    wp.obscureText = true;
    wp.suffixIcon = _eye;
    wp.onChanged = [this](const QString&) { controller().add(AuthPasswordSetError{false}); };
    wp.onSubmitted = [this](const QString&) { submit(); };
    _password = new CustomTextField(wp);
    _password->setObjectName(QStringLiteral("passwordField"));
    // Grey stands for a hidden password and matches the starting values: obscureText is true and
    // _passwordVisible is false.
    _eye->setPixmap(AppIcons::get(QStringLiteral("openLock"), QColor::fromRgba(AppColors::disabledGrey), 20));

    // Enter in the phone moves on to the password; Enter there signs in.
    connect(_phone->field()->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { _password->lineEdit()->setFocus(Qt::TabFocusReason); });

    _signIn = new CustomButton(primaryButton(l10n("AUTH_PASSWORD_SIGN_IN"), [this] { submit(); }));
    _signIn->setObjectName(QStringLiteral("signInButton"));

    auto* form = layout::Column{
        logo,
        layout::Gap{Space::xxxl},
        styledText(l10n("AUTH_LOGIN_TITLE"), TextStyle::pageTitle, Tone::strong),
        layout::Gap{Space::l},
        styledText(l10n("AUTH_PASSWORD_PHONE_NUMBER"), TextStyle::bodySmall),
        _phone,
        layout::Gap{Space::s},
        layout::Row{styledText(l10n("PASSWORD"), TextStyle::bodySmall), layout::stretch,
                    styledText(l10n("AUTH_PASSWORD_FORGOT"), TextStyle::bodySmall, Tone::accent)},
        _password,
        layout::Gap{Space::l},
        _signIn,
        layout::Row{layout::stretch, styledText(l10n("AUTH_PASSWORD_NO_ACCOUNT"), TextStyle::bodySmall, Tone::hint),
                    styledText(l10n("AUTH_PASSWORD_CREATE_ACCOUNT"), TextStyle::bodySmall, Tone::accent), layout::stretch}
            .spacing(Space::xxs),
    }.spacing(Space::s).widget();
    layOutForm(this, form);
    start();
}

// Reacts to the release of the mouse over the eye and consumes it; everything else goes to the
// base, which may have filters of its own.
bool AuthPasswordPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _eye && event->type() == QEvent::MouseButtonRelease) {
        togglePasswordVisible();
        return true;
    }
    return Page::eventFilter(watched, event);
}

// The flag, the echo mode and the icon's colour change together here. The picture is the same in
// both states, so the colour alone tells them apart.
void AuthPasswordPage::togglePasswordVisible() {
    _passwordVisible = !_passwordVisible;
    _password->lineEdit()->setEchoMode(_passwordVisible ? QLineEdit::Normal : QLineEdit::Password);
    _eye->setPixmap(AppIcons::get(QStringLiteral("openLock"),
                                  QColor::fromRgba(_passwordVisible ? AppColors::primary : AppColors::disabledGrey), 20));
}

// Both the number and the password must be filled in, otherwise the error event marks the two
// fields. The password is passed on as typed, without trimming.
void AuthPasswordPage::submit() {
    const QString password = _password->text();
    if (_phoneNumber.isEmpty() || password.isEmpty()) {
        controller().add(AuthPasswordSetError{true});
        return;
    }
    const AuthPasswordArguments& a = _p.arguments;
    // Filled by position as well, and here subdomen comes before searchName, the other way round
    // from AuthPasswordArguments.
    controller().add(RequestSignInEvent{a.companyId, a.companyName, _phoneNumber, password, a.subdomen, a.searchName});
}

void AuthPasswordPage::render(const AuthPasswordState& state) {
    // One flag marks both fields, so the page does not say which of the two was wrong.
    _phone->setHasError(state.errorAuth);
    _password->setHasError(state.errorAuth);
    auto button = _signIn->params();
    button.isLoading = state.signInStatus == SubmissionStatus::inProgress;
    _signIn->setParams(button);
}

void AuthPasswordPage::onEffect(const AuthPasswordEffect& effect) {
    // Read once for both branches; it is empty when the page has no storage.
    const QString serverType = _p.storage ? _p.storage->serverType() : QString();
    if (std::holds_alternative<SignedInEffect>(effect)) {
        AnalyticsService::sendEvent(serverType, QStringLiteral("auth_login"));
        // The user id and company name are read from storage only after the sign-in has succeeded.
        if (_p.storage) AnalyticsService::setProfile(serverType, _p.storage->userId(), _p.storage->companyName());
        _tasks.start(beginSession(), QStringLiteral("AuthPasswordPage: session"));
    } else if (const auto* failed = std::get_if<SignInFailedEffect>(&effect)) {
        AnalyticsService::sendEvent(serverType, QStringLiteral("auth_wrong_credentials"));
        AppFlashBar::show(this, failed->message, FlashBarType::error);
    }
}

namespace {

// The message of a failure, for the cashier's report.
QString detailOf(const std::exception_ptr& error) {
    // An exception_ptr gives no access to its object; throwing it again is the way to reach
    // what(). An exception that is not a std::exception yields an empty text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

// Begins the session and names the cashier in crash reports; the text of the failure, logged,
// when it could not begin. Runs to its end whether or not the page is still there.
QCoro::Task<std::optional<QString>> beginSessionOf(SessionScopeController* session, LocalStorage* storage) {
    // Has only the two raw pointers and nothing of the page, so both objects must outlive the
    // wait. The result has three cases: nullopt is success, a text is a failure with its message,
    // and an empty text is still a failure.
    std::exception_ptr failure;
    try {
        co_await session->begin();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(QStringLiteral("sign-in: the session could not begin"), failure);
        CrashReporter::captureException(failure, QStringLiteral("sign-in"));
        co_return detailOf(failure);
    }
    // Reached only when the session has begun, so a failed start does not change the user named in
    // crash reports.
    if (storage) CrashReporter::setUser(storage->userId());
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<> AuthPasswordPage::beginSession() {
    // A page given no session controller ends here, with no message.
    if (!_p.session) co_return;
    auto beginning = beginSessionOf(_p.session, _p.storage);
    const std::optional<QString> failure = co_await _tasks.guard(std::move(beginning));
    // Tests the optional and not the string, so a failure without a text is still shown, with
    // nothing after the line break.
    if (failure) AppFlashBar::show(this, l10n("UNEXPECTED_ERROR_OCCURRED") + QLatin1Char('\n') + *failure, FlashBarType::error);
}

}  // namespace marvo
