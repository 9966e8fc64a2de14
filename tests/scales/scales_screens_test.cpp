// The label-scale connection sheet, its form and the upload dialog, driven with Qt Test input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QTest>

#include <memory>

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/scales/data/scales_local_source.h"
#include "features/scales/data/shtrih_scales_repository_impl.h"
#include "features/scales/presentation/scales_fields.h"
#include "features/scales/presentation/scales_upload_form_bloc.h"
#include "features/scales/presentation/scales_upload_progress_dialog.h"
#include "features/scales/presentation/scales_upload_sheet.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/fake_clock.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"
#include "support/window_sizes.h"
#include "udp_scale.h"

using namespace marvo;
using namespace marvo::test;

namespace {

std::array<QString, 4> octets(const char* a, const char* b, const char* c, const char* d) { return {a, b, c, d}; }

// One submission of the address form and what must come of it. The message is a localization key,
// compared after translation; an octetErrors written as {} is value-initialised, so it expects no
// octet to be marked.
struct FormCase {
    const char* name;
    std::array<QString, 4> octets;
    QString port;
    const char* message;  // nullptr: accepted
    std::array<bool, 4> octetErrors;
    bool portError;
};

// The label scale as a fake repository, for the dialog's views.
class StagedRepository final : public ShtrihScalesRepository {
public:
    // How far the fake upload gets. refused and invalid throw before the listener hears anything;
    // lost throws after 50 of 120; hang stops at 50 of 120 and waits for release(); stepped waits
    // for step, then for release(); finish reports 120 of 120 and returns.
    enum class Ending { hang, refused, lost, finish, stepped, invalid };
    explicit StagedRepository(Ending ending) : _ending(ending) {}
    QCoro::Task<std::optional<QString>> getHost() override { co_return QStringLiteral("192.168"); }
    QCoro::Task<QString> getPort() override { co_return QStringLiteral("1111"); }
    QCoro::Task<QString> getPin() override { co_return QStringLiteral("8652"); }
    QCoro::Task<> saveHost(QString) override { co_return; }
    QCoro::Task<> savePort(QString) override { co_return; }
    QCoro::Task<> savePin(QString) override { co_return; }
    QCoro::Task<std::optional<int>> getCount() override { co_return std::nullopt; }
    QCoro::Task<> saveCount(int) override { co_return; }
    QCoro::Task<std::optional<QString>> getSnapshot() override { co_return std::nullopt; }
    QCoro::Task<> saveSnapshot(QString) override { co_return; }
    // Plays the chosen ending through the same two channels the dialog listens to: listener calls
    // for progress and an exception for failure. Since this is a coroutine, a throw is stored in
    // the task and reaches whoever awaits it, not the code that merely created the task.
    QCoro::Task<> uploadProducts(QString, QString, std::vector<shtrih_api::ShtrihProduct>, ShtrihUploadListener l) override {
        if (_ending == Ending::refused) throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::connect, "timeout");
        if (_ending == Ending::invalid)
            throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::check,
                                              QStringLiteral("Product \"Қовун\" (#2): PLU 70000 is outside 1-65535"));
        if (_ending == Ending::stepped) {
            // The started event carries only the total, so the dialog can show 0 of 200 while the
            // coroutine is parked on step. That pause gives the test time to move its clock before
            // the next progress event.
            l(ShtrihScalesUploadStarted{200});
            auto next = step.future();
            co_await next;
            l(ShtrihScalesUploadProgressed{150, 200});
            auto forever = _never.future();
            co_await forever;
        }
        l(ShtrihScalesUploadStarted{120});
        // 50 of 120 is 41.67 percent, which the dialog cuts to the 41% that the screen test waits
        // for.
        l(ShtrihScalesUploadProgressed{50, 120});
        // Thrown after progress has been reported, with the upload phase instead of connect. This
        // is what separates the connection-lost view from the not-connected one, as the text
        // "timeout" is the same in both.
        if (_ending == Ending::lost) throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::upload, "timeout");
        if (_ending == Ending::hang) {
            auto forever = _never.future();
            co_await forever;
        }
        l(ShtrihScalesUploadProgressed{100, 120});
        l(ShtrihScalesUploadProgressed{120, 120});
        l(ShtrihScalesUploadFinished{120});
    }

    // Completed by the test to let a stepped upload go from 0 to 150 of 200. It has no effect on
    // the other endings, which never await it.
    Completer<void> step;
    // Lets a hanging upload end (its handler then finds the dialog gone and stops).
    void release() { _never.complete(); }

private:
    Ending _ending;
    Completer<void> _never;
};

// Three products, the last with PLU 0. The upload test relies on that one being left out: it
// expects one clear packet and two product packets.
ScalableProductLoader fixedLoader() {
    return []() -> QCoro::Task<std::vector<ScalableProductEntity>> {
        co_return std::vector<ScalableProductEntity>{{1, 11, QStringLiteral("Мёд"), 52000}, {2, 22, QStringLiteral("Сыр"), 89000},
                                                     {0, 0, QStringLiteral("Без PLU"), 1000}};
    };
}

// Reads the mark from the painted frame colour, so it checks what the user sees and not the form's
// state.
bool marked(CustomTextField* field) { return field->body()->frameColor() == AppColors::color(AppColors::error); }

// Shows the sheet over a real window, with an in-memory store behind it, and tracks how it ends.
// The detached coroutine in open() keeps a pointer to this object, so the harness must outlive
// that coroutine; the destructor sees to the closing and waits for it. Declaration order matters
// too: store comes before local, which is built from it, and both are destroyed after the window.
struct SheetHarness {
    TempFolders folders;
    InMemorySecureStore store;
    ScalesLocalSource local{store};
    QWidget window;
    int successes = 0;
    bool sheetGone = false;
    ScalesUploadSheet* sheet = nullptr;
    // Becomes null when the sheet is deleted, unlike the raw pointer above, so the destructor can
    // tell whether there is still a sheet to close.
    QPointer<ScalesUploadSheet> alive;

    ~SheetHarness() {
        // Close what is still open, so that the awaiting coroutines end with the test.
        if (auto* dialog = window.findChild<ScalesUploadProgressDialog*>()) {
            // The upload dialog goes first because it lies on top of the sheet. done() is called
            // on its top-level window, which is the QDialog that has to finish; the cast skips the
            // call if that window is of another type.
            if (auto* d = qobject_cast<QDialog*>(dialog->window())) d->done(0);
        }
        if (alive && !sheetGone) {
            // A test that ended with the sheet still open closes it here. Without this the
            // coroutine in open() would stay suspended and the wait below would run to its limit.
            if (ModalSheet* m = ModalSheet::of(alive)) m->close();
        }
        // open() writes sheetGone through its pointer to this harness as its last act. Waiting for
        // the flag keeps that write from landing in a destroyed object.
        waitUntil([this] { return sheetGone; }, 2000);
        // Widgets released with deleteLater() are deleted by a posted event. Delivering those
        // events now destroys them while the window and the store still exist, and keeps them out
        // of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns only when the sheet is ready for typing. The store starts empty, so the fields are
    // filled from the defaults; the wait for "192" in the first octet keeps a late load from
    // overwriting what a test types.
    explicit SheetHarness(ScalableProductLoader loader = fixedLoader()) {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Each call makes a new repository, but all of them share the one local source. An address
        // saved by the form or a count saved by the upload is therefore visible in the harness's
        // store.
        auto repositories = [this]() -> std::shared_ptr<ShtrihScalesRepository> {
            return std::make_shared<ShtrihScalesRepositoryImpl>(local);
        };
        // The sheet is looked up right after this call, with no event loop in between, so open()
        // has to get as far as creating it before it first suspends.
        startDetached(open(&window, std::move(loader), repositories, this), "sheet");
        sheet = window.findChild<ScalesUploadSheet*>();
        alive = sheet;
        EXPECT_TRUE(waitUntil([this] { return sheet->ipField()->octet(0)->text() == "192"; }));
    }
    // A static coroutine with its arguments taken by value: they are copied or moved into the
    // coroutine frame and stay alive across the co_await. The constructor's local variables are
    // gone long before the sheet closes.
    static QCoro::Task<> open(QWidget* window, ScalableProductLoader loader, ShtrihScalesRepositoryFactory repositories,
                              SheetHarness* self) {
        auto shown = showScalesUploadSheet(window, std::move(loader), [self] { ++self->successes; }, repositories);
        // Suspends for as long as the sheet is open, so sheetGone turns true only after it has
        // closed, whether by the first progress or by the destructor.
        co_await shown;
        self->sheetGone = true;
    }
    // Replaces a field's text through real key events, so length limits, input filters and focus
    // moves act as they do for a user. Setting the text directly would bypass them. The events go
    // to the given line edit even if typing moves the focus elsewhere.
    static void retype(CustomTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(field->lineEdit(), text);
    }
};

}  // namespace

TEST(ScalesForm, submitsAreCheckedInOrderAndMarkTheFieldsAtFault) {
    Localization::initialize(QStringLiteral("en"));
    const FormCase cases[] = {
        {"one empty octet and the port", octets("10", "", "0", "1"), "", "SCALES_ERROR_REQUIRED_FIELDS", {false, true, false, false}, true},
        {"empty beats format", octets("999", "", "0", "1"), "0", "SCALES_ERROR_REQUIRED_FIELDS", {false, true, false, false}, false},
        {"256", octets("10", "256", "0", " 1 "), "1111", "SCALES_ERROR_IP_FORMAT", {false, true, false, false}, false},
        {"0 and 255 are valid", octets("0", "255", "10", "1"), "1111", nullptr, {}, false},
        {"unspecified address", octets("0", "0", "0", "0"), "1111", "SCALES_ERROR_IP_FORMAT", {true, true, true, true}, false},
        {"limited broadcast", octets("255", "255", "255", "255"), "1111", "SCALES_ERROR_IP_FORMAT", {true, true, true, true}, false},
        {"multicast", octets("239", "1", "2", "3"), "1111", "SCALES_ERROR_IP_FORMAT", {true, true, true, true}, false},
        {"loopback", octets("127", "0", "0", "1"), "1111", nullptr, {}, false},
        {"port 0", octets("10", "0", "0", "1"), "0", "SCALES_ERROR_PORT_FORMAT", {}, true},
        {"port 65536", octets("10", "0", "0", "1"), "65536", "SCALES_ERROR_PORT_FORMAT", {}, true},
        {"port 65535", octets("10", "0", "0", "1"), "65535", nullptr, {}, false},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store and bloc for each case, so that neither marks nor a saved address from an
        // earlier case can satisfy a later check.
        InMemorySecureStore store;
        ScalesLocalSource local(store);
        ScalesUploadFormBloc bloc(std::make_shared<ShtrihScalesRepositoryImpl>(local));
        std::vector<ScalesUploadFormEffect> effects;
        auto listening = bloc.listenEffects([&](const ScalesUploadFormEffect& e) { effects.push_back(e); });
        bloc.add(ScalesUploadFormSubmitted{c.octets, c.port, QString()});
        // The effect is the signal that the submission has been handled; the state is read only
        // afterwards. It also guarantees that effects[0] exists below.
        ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
        const auto& s = bloc.state();
        EXPECT_EQ(s.octetErrors, c.octetErrors);
        EXPECT_EQ(s.portError, c.portError);
        ASSERT_EQ(effects.size(), 1u);
        if (c.message) {
            // Wrapped in the variant type so that one comparison covers both the kind of effect
            // and its translated text.
            const ScalesUploadFormEffect refused = ScalesFormRefusedEffect{l10n(c.message)};
            EXPECT_EQ(effects[0], refused);
            EXPECT_FALSE(store.entries().contains("shtrih_address")) << "invalid input never reaches the store";
        } else {
            // The accepted host is the four octets joined with dots, for example 0.255.10.1. The
            // expected value drops spaces, as the host is built from trimmed octets.
            const QString host = QStringList(c.octets.begin(), c.octets.end()).replaceInStrings(" ", "").join('.');
            const ScalesUploadFormEffect accepted = ScalesAddressAcceptedEffect{host, c.port};
            EXPECT_EQ(effects[0], accepted);
            EXPECT_EQ(store.entries().value("shtrih_port"), c.port);
        }
    }
}

// Follows one bloc through refusals, edits and a failed connection. The marks accumulate in its
// state, so the order of the events below matters.
TEST(ScalesForm, theSameFailureTwiceIsShownTwiceAndEditsClearOnlyTheirMark) {
    InMemorySecureStore store;
    ScalesLocalSource local(store);
    ScalesUploadFormBloc bloc(std::make_shared<ShtrihScalesRepositoryImpl>(local));
    int refusals = 0;
    auto listening = bloc.listenEffects([&](const ScalesUploadFormEffect& e) {
        refusals += std::holds_alternative<ScalesFormRefusedEffect>(e) ? 1 : 0;
    });
    // Both submissions are queued without waiting, and they are equal. If equal effects were
    // merged, as equal states may be, the count would stop at 1 and the wait below would fail.
    // They leave octets 0 and 1 and the port marked.
    for (int i = 0; i < 2; ++i) bloc.add(ScalesUploadFormSubmitted{octets("", "", "1", "1"), "", ""});
    ASSERT_TRUE(waitUntil([&] { return refusals == 2; })) << "each refusal is its own notice";
    bloc.add(ScalesUploadFormOctetEdited{1});
    // There is no octet 7. The event must be ignored and must not write past the array of four.
    bloc.add(ScalesUploadFormOctetEdited{7});
    bloc.add(ScalesUploadFormPortEdited{});
    // The port edit was added last, so once its mark is gone the two octet edits before it have
    // been handled as well. Only octet 0 keeps its mark, since it was never edited.
    ASSERT_TRUE(waitUntil([&] { return !bloc.state().portError; }));
    EXPECT_EQ(bloc.state().octetErrors, (std::array<bool, 4>{true, false, false, false}));
    // A failed connection does not tell which part of the address is wrong, so all four octets and
    // the port are marked, including those just cleared.
    bloc.add(ScalesUploadFormConnectionFailed{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().portError; }));
    EXPECT_EQ(bloc.state().octetErrors, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(refusals, 2) << "a refused connection marks the fields without a new notification";
}

TEST(ScalesProgress, percentIsCutAndTheRemainingTimeIsEstimated) {
    // 50 of 101 is 49.5 percent and gives 49, so 100 cannot appear before the last product. A
    // total of 0 gives 0 and not a division by zero.
    EXPECT_EQ(ScalesUploadProgressDialog::percentOf(50, 101), 49);
    EXPECT_EQ(ScalesUploadProgressDialog::percentOf(0, 0), 0);
    EXPECT_EQ(ScalesUploadProgressDialog::percentOf(120, 120), 100);
    Localization::initialize(QStringLiteral("en"));
    EXPECT_EQ(ScalesUploadSuccessView::countHtml(7).count(">7<"), 1);

    // 150 of 200, 3 s after the first progress state at 0: 3000 / 150 x 50 / 1000 = 1 s left.
    FakeClock clock;
    // Set before the dialog exists, so that its first progress state is timed on the fake clock.
    // The clock is a local variable, so the instance has to be reset before the test returns.
    Clock::setInstance(&clock);
    auto repository = std::make_shared<StagedRepository>(StagedRepository::Ending::stepped);
    bool sheetClosed = false;
    {
        // Only the callback that closes the sheet is given; the one before it stays empty. The
        // inner block destroys the dialog before release() lets the hanging upload continue.
        ScalesUploadProgressDialog dialog({"10.0.0.5", "1111", "", fixedLoader(), {}, [&] { sheetClosed = true; }, repository});
        auto* detail = dialog.findChild<QLabel*>("scalesDetail");
        ASSERT_TRUE(waitUntil([&] { return detail->text() == "0 of 200 uploaded"; }));
        EXPECT_TRUE(waitUntil([&] { return sheetClosed; })) << "the first progress state closes the sheet beneath";
        // The clock has to move before step completes, because the estimate is made when the next
        // progress event arrives. At 3000 ms for 150 products, one takes 20 ms and the remaining
        // 50 take 1000 ms.
        clock.advanceMs(3000);
        repository->step.complete();
        ASSERT_TRUE(waitUntil([&] { return detail->text().startsWith("150 of 200"); }));
        EXPECT_EQ(detail->text(), "150 of 200 uploaded • about 1 s left");
        EXPECT_EQ(dialog.findChild<QLabel*>("scalesPercent")->text(), "75%");
    }
    // The upload resumes after its dialog has been destroyed, so this also exercises the handler's
    // check for a dialog that is gone.
    repository->release();
    Clock::setInstance(nullptr);
    EXPECT_TRUE(ScalesUploadSuccessView::countHtml(7).contains(">7</span> products uploaded"));
}

// Runs the whole path from keyboard to network: the sheet's fields, the form, the real repository
// and a UDP scale on the local machine. The packets and the store are then checked from outside.
TEST(ScalesSheet, typingAnAddressAndStartingUploadsToTheScaleAndClosesTheSheet) {
    Localization::initialize(QStringLiteral("en"));
    SheetHarness h;
    UdpScale scale;
    ScalesUploadSheet* sheet = h.sheet;
    EXPECT_EQ(sheet->ipField()->octet(1)->text(), "168");
    EXPECT_EQ(sheet->ipField()->octet(2)->text(), "") << "the default address has two parts";
    EXPECT_EQ(sheet->portField()->field()->text(), "1111");
    EXPECT_EQ(sheet->pinField()->field()->lineEdit()->echoMode(), QLineEdit::Password);

    auto* ip = sheet->ipField();
    SheetHarness::retype(ip->octet(0), "127");
    EXPECT_EQ(QApplication::focusWidget(), ip->octet(1)->lineEdit()) << "three digits move the focus on";
    SheetHarness::retype(ip->octet(1), "0");
    // A single digit does not complete an octet, so the focus stays until Enter is pressed.
    QTest::keyClick(ip->octet(1)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ip->octet(2)->lineEdit()) << "Enter moves the focus on";
    SheetHarness::retype(ip->octet(2), "0");
    // Three digits would move the focus on from any earlier octet; here there is no next one. The
    // value is only for this check and is replaced by 1 below, which makes the address 127.0.0.1.
    SheetHarness::retype(ip->octet(3), "255");
    EXPECT_EQ(QApplication::focusWidget(), ip->octet(3)->lineEdit()) << "the fourth octet keeps the focus";
    SheetHarness::retype(ip->octet(3), "1");
    SheetHarness::retype(sheet->portField()->field(), "123456");
    EXPECT_EQ(sheet->portField()->field()->text(), "12345") << "five digits, not four";
    SheetHarness::retype(sheet->portField()->field(), QString::number(scale.port()));
    // A PIN shorter than four characters is padded with zeros in the packet, which is why the
    // first packet below ends in "1200".
    SheetHarness::retype(sheet->pinField()->field(), "12");

    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.successes == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return h.sheetGone; })) << "the sheet went at the first progress";
    ASSERT_EQ(scale.packets.size(), 3u) << "clear and the two products with a PLU";
    // Byte 02 opens the packet, 05 counts what follows it (the command byte and four password
    // characters) and 18 is the clear command. It must come before the products, or it would erase
    // them.
    EXPECT_EQ(scale.packets[0], QByteArray::fromHex("020518") + "1200");
    EXPECT_EQ(h.store.entries().value("shtrih_address"), "127.0.0.1");
    EXPECT_EQ(h.store.entries().value("scales_count"), "3");

    // Searched from the window, not from the sheet, which has already closed. The dialog has to
    // survive that to show its success view.
    auto* dialog = h.window.findChild<ScalesUploadProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentView(), "scalesSuccessView");
    // Closing may delete the window or merely hide it. The guarded pointer lets the wait below
    // accept either without touching a deleted widget.
    QPointer<QWidget> dialogWindow = dialog->window();
    QTest::mouseClick(dialog->findChild<CustomButton*>("scalesContinue"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !dialogWindow || !dialogWindow->isVisible(); }));
}

TEST(ScalesSheet, aRefusedConnectionMarksEveryAddressField) {
    Localization::initialize(QStringLiteral("en"));
    SheetHarness h;
    // Answers each packet with error code 5 for command 18. The clear command is the first one
    // sent, so the upload fails before any progress is reported.
    UdpScale scale([](const QByteArray&, int) -> std::optional<QByteArray> { return QByteArray::fromHex("02031805"); });
    auto* ip = h.sheet->ipField();
    for (int i = 0; i < 4; ++i) SheetHarness::retype(ip->octet(i), i == 0 ? "127" : i == 3 ? "1" : "0");
    SheetHarness::retype(h.sheet->portField()->field(), QString::number(scale.port()));
    QTest::mouseClick(h.sheet->startButton(), Qt::LeftButton);
    ScalesUploadProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = h.window.findChild<ScalesUploadProgressDialog*>();
        return dialog && dialog->currentView() == "scalesNotConnectedView";
    }, 5000));
    EXPECT_FALSE(h.sheetGone) << "no progress: the sheet is still beneath";
    QTest::mouseClick(dialog->findChild<CustomButton*>("scalesGotIt"), Qt::LeftButton);
    // The marks appear only after the dialog has been dismissed and the form has handled the
    // failure, hence the wait. The octets are checked at once because the same event marks them.
    ASSERT_TRUE(waitUntil([&] { return marked(h.sheet->portField()->field()); }));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(marked(ip->octet(i))) << i;
}

TEST(ScalesSheet, aProductThatDoesNotFitIsNamedAndTheScaleGetsNothing) {
    Localization::initialize(QStringLiteral("en"));
    // The first product is valid and the second is not. This shows that the whole list is checked
    // before sending: otherwise the clear command and the first product would already have reached
    // the scale.
    SheetHarness h([]() -> QCoro::Task<std::vector<ScalableProductEntity>> {
        co_return std::vector<ScalableProductEntity>{{1, 11, QStringLiteral("Мёд"), 52000}, {70000, 22, QStringLiteral("Қовун"), 9000}};
    });
    UdpScale scale;
    auto* ip = h.sheet->ipField();
    for (int i = 0; i < 4; ++i) SheetHarness::retype(ip->octet(i), i == 0 ? "127" : i == 3 ? "1" : "0");
    SheetHarness::retype(h.sheet->portField()->field(), QString::number(scale.port()));
    QTest::mouseClick(h.sheet->startButton(), Qt::LeftButton);
    ScalesUploadProgressDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = h.window.findChild<ScalesUploadProgressDialog*>();
        return dialog && dialog->currentView() == "scalesInvalidProductsView";
    }, 5000));
    // The paragraph is looked up inside the view on display, so that a label with the same object
    // name in another view cannot be picked up.
    auto* paragraph = dialog->findChild<QWidget*>("scalesInvalidProductsView")->findChild<QLabel*>("scalesErrorParagraph");
    ASSERT_TRUE(paragraph);
    // The label holds HTML, so the quotes around the name appear as entities and the expected text
    // has to be escaped the same way.
    EXPECT_TRUE(paragraph->text().contains(QStringLiteral("Product \"Қовун\" (#2): PLU 70000 is outside 1-65535").toHtmlEscaped()))
        << paragraph->text().toStdString();
    EXPECT_TRUE(scale.packets.empty());
    QPointer<QWidget> dialogWindow = dialog->window();
    QTest::mouseClick(dialog->findChild<CustomButton*>("scalesInvalidGotIt"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialogWindow || !dialogWindow->isVisible(); }));
    EXPECT_FALSE(h.sheetGone) << "the sheet stays for another try";
}

TEST(ScalesSheet, theSameValidAddressOpensTheDialogAgainAfterACancel) {
    Localization::initialize(QStringLiteral("en"));
    SheetHarness h;
    // A scale that receives packets but never answers. It keeps the dialog in its progress view
    // long enough for the test to press Cancel.
    UdpScale silent([](const QByteArray&, int) -> std::optional<QByteArray> { return std::nullopt; });
    auto* ip = h.sheet->ipField();
    for (int i = 0; i < 4; ++i) SheetHarness::retype(ip->octet(i), i == 0 ? "127" : i == 3 ? "1" : "0");
    SheetHarness::retype(h.sheet->portField()->field(), QString::number(silent.port()));
    // The second round submits exactly the same address. It fails if the form or the sheet treats
    // an unchanged accepted address as nothing new and does not open a dialog.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(h.sheet->startButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return h.sheet->dialog() != nullptr; }));
        QPointer<ScalesUploadProgressDialog> dialog = h.sheet->dialog();
        EXPECT_EQ(dialog->currentView(), "scalesProgressView");
        QPointer<QWidget> dialogWindow = dialog->window();
        QTest::mouseClick(dialog->findChild<CustomButton*>("scalesCancel"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialogWindow || !dialogWindow->isVisible(); }));
        // Delivers pending deletions so that the sheet's reference to the old dialog is cleared.
        // Otherwise the next round could find the cancelled dialog and take it for a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(waitUntil([&] { return h.sheet->dialog() == nullptr; }));
        EXPECT_FALSE(h.sheetGone) << "a cancel leaves the sheet as it was";
    }
    QTest::qWait(1200);  // the abandoned uploads end at their answer timeout
}

// The sheet over a window at both till window sizes and the upload dialog (a dialog of its own
// size, whatever the window's) in each of its views, ru and en, every text readable whole; written
// to PNG when MARVO_SCREENS_DIR is set.
TEST(ScalesScreens, renderInRussianAndEnglish) {
    AppStyle::install(*qApp);
    for (const char* locale : {"ru", "en"}) {
        // Must precede the creation of the widgets in this pass, so that they are built with the
        // texts of this language.
        Localization::initialize(QString::fromLatin1(locale));
        const QString tag = QStringLiteral("_") + QString::fromLatin1(locale);
        {
            SheetHarness h;
            ModalSheet* modal = ModalSheet::of(h.sheet);
            // The panel slides into place. Measuring before it reaches its target would give
            // pictures and text checks of a half-open sheet.
            ASSERT_TRUE(waitUntil([&] { return modal->panel()->geometry() == modal->panelTarget(); }));
            expectReadableAtBothSizes(h.window, QStringLiteral("scales_sheet") + tag);
            SheetHarness::retype(h.sheet->ipField()->octet(1), "256");
            // The default address leaves the last two octets empty. They are filled because empty
            // fields are reported before wrong ones, and 256 would then stay unmarked.
            SheetHarness::retype(h.sheet->ipField()->octet(2), "1");
            SheetHarness::retype(h.sheet->ipField()->octet(3), "1");
            QTest::mouseClick(h.sheet->startButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return marked(h.sheet->ipField()->octet(1)); }));
            expectReadableAtBothSizes(h.window, QStringLiteral("scales_sheet_errors") + tag);
        }
        using Ending = StagedRepository::Ending;
        for (auto [ending, name, view] : {std::tuple{Ending::hang, "progress", "scalesProgressView"},
                                          std::tuple{Ending::lost, "connection_lost", "scalesConnectionLostView"},
                                          std::tuple{Ending::refused, "not_connected", "scalesNotConnectedView"},
                                          std::tuple{Ending::invalid, "invalid_products", "scalesInvalidProductsView"},
                                          std::tuple{Ending::finish, "success", "scalesSuccessView"}}) {
            SCOPED_TRACE(name);
            auto repository = std::make_shared<StagedRepository>(ending);
            ScalesUploadProgressDialog::Params p{"192.168.1.20", "1111", "8652", fixedLoader(), {}, {}, repository};
            auto dialog = std::make_unique<ScalesUploadProgressDialog>(p);
            dialog->show();
            // view and ending are structured bindings, so they are copied into the lambda by name.
            // The progress view is already current before any progress arrives; for hang the
            // percentage is awaited too, so the picture shows 41% and not the starting state.
            ASSERT_TRUE(waitUntil([&, view = view, ending = ending] {
                return dialog->currentView() == view &&
                       (ending != Ending::hang || dialog->findChild<QLabel*>("scalesPercent")->text() == "41%");
            }));
            dialog->adjustSize();
            // The dialog is checked at the size its own layout asks for, unlike the sheet, which
            // is checked at the window sizes.
            expectReadableAt(*dialog, dialog->size());
            saveScreen(*dialog, QStringLiteral("scales_upload_") + QString::fromLatin1(name) + tag);
            // The dialog goes before the upload is released. A hanging upload then resumes with no
            // dialog left to change, and its coroutine can finish.
            dialog.reset();
            repository->release();
        }
    }
}
