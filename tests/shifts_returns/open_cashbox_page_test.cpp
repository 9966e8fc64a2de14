// The cash-shift page over a scripted repository: what it shows for each shift state, what the
// button sends, and the whole opening from the keyboard to the host's callback.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>

#include <gtest/gtest.h>

#include "../sale/sale_test_support.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/open_cashbox/public/open_cashbox_repository.h"
#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"
#include "screen_support.h"
#include "support/number_field_cases.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/text_fields/search_option.h"

namespace open_cashbox_page_test {

using namespace marvo;
using namespace marvo::open_cashbox;
using namespace marvo::test;

namespace {

// Literals are read as UTF-8, so non-Latin text survives. The same helper builds the object names
// by which the widgets are looked up.
QString q(const char* text) { return QString::fromUtf8(text); }

// Answers at once; writes are confirmed before their request returns, and an opening turns the
// shift open under a new id.
struct ScriptedRepository final : OpenCashboxRepository {
    // The order matters: with no filter typed, pick(0) is expected to choose CB1 and pick(1) CB2.
    // The trailing 1 and 0 set the two apart, and it is for CB1 that a fiscal opening is expected.
    std::vector<CashboxEntity> boxes{{q("CB1"), q("CO1"), q("S1"), q("Front till"), {}, Num(1)},
                                     {q("CB2"), q("CO1"), q("S1"), q("Back till"), {}, Num(0)}};
    // One status serves both cashboxes, because getCashBoxStatus ignores the id it is given. Tests
    // change it through the rig and then have it read again.
    CashBoxStatusEntity status;
    bool statusFails = false;
    // The timer is not owned and has to live as long as a read waits on it. The pointer is looked
    // at once, when a read starts, so clearing it frees later reads but not one already waiting.
    QTimer* statusGate = nullptr;  // when set, the status answers when it fires
    // One entry per cashBoxAction call, so the size tells whether a shift was opened at all and
    // whether it was opened twice.
    std::vector<Json> openings;
    std::vector<std::pair<QString, QString>> joins;
    int fiscal = 0;

    // The starting point for the tests: the last shift is closed and has left a comment, and there
    // are balances in two currencies, UZS first. That order counts, since an opening is expected
    // to go out in C-UZS.
    ScriptedRepository() {
        status.balances = std::vector<BalanceEntity>{{q("C-UZS"), q("UZS"), Num(1250000), Num(480000), {}, {}, {}},
                                                     {q("C-USD"), q("USD"), Num(120), Num(35), {}, {}, {}}};
        status.history.id = q("H-1");
        status.history.actionType = ActionType::close;
        status.history.comment = q("closed by Dilnoza");
    }
    QCoro::Task<std::optional<CashboxEntity>> getCashbox(QString) override { co_return std::nullopt; }
    QCoro::Task<std::vector<CashboxEntity>> getCashBoxes(QString) override {
        auto copy = boxes;
        co_return copy;
    }
    // The failure flag and the status are read after the wait, so a change made while the request
    // hangs still shows in its answer. The throw happens inside the coroutine and so reaches
    // whoever awaits it, not the code that made the call.
    QCoro::Task<CashBoxStatusEntity> getCashBoxStatus(QString) override {
        if (statusGate) co_await qCoro(statusGate, &QTimer::timeout);  // the back office answers late
        if (statusFails) throw std::runtime_error("status unreadable");
        auto copy = status;
        co_return copy;
    }
    QCoro::Task<ShiftOpening> cashBoxAction(std::optional<double> amount, QString cashboxId, QString comment, QString,
                                            QString currencyId, QString, CancellationToken) override {
        // A missing amount is recorded as -1, which keeps "no amount was sent" apart from an
        // amount of 0.
        openings.push_back({{"amount", amount.value_or(-1)}, {"cashbox", cashboxId.toStdString()},
                            {"comment", comment.toStdString()}, {"currency", currencyId.toStdString()}});
        // The whole record is replaced, so the next status read reports an open shift H-NEW with
        // the comment that was sent. H-NEW arises nowhere else, which lets a test tell a shift
        // opened here from the earlier H-1.
        status.history = {q("H-NEW"), ActionType::open, comment, std::vector<BalanceEntity>{}};
        co_return ShiftOpening{true, std::nullopt, true};
    }
    QCoro::Task<EposCashboxEntity> openEposCashbox() override {
        // Counts the fiscal openings apart from the shift openings, so a test can require one
        // without the other.
        ++fiscal;
        co_return EposCashboxEntity{};
    }
    QCoro::Task<ShiftJoining> joinCashboxShift(QString cashboxId, QString deviceName, CancellationToken) override {
        // Kept as cashbox id first, device name second. A join leaves the status as it was, so the
        // shift id stays the one the last status gave.
        joins.emplace_back(cashboxId, deviceName);
        co_return ShiftJoining{true};
    }
};

// Keeps a page together with the storage and the repository it works on. The page is declared last
// and is therefore destroyed first, while everything it uses is still alive. The callback captures
// `this`, so a rig has to stay at the address where it was built.
struct PageRig {
    SaleFixture f;
    ScriptedRepository repo;
    std::optional<QString> joinedShift;
    std::optional<QString> joinedCashbox;
    int joinedCalls = 0;
    std::unique_ptr<OpenCashboxPage> page;

    explicit PageRig(std::optional<QString> defaultCashbox = std::nullopt, bool online = true) {
        // Both values are stored before the page exists, so they are there whenever it first looks
        // for them. "till-7" later comes back as the device name of a join.
        runSync(f.kv->put(q("internetConnection"), online ? q("true") : q("false")));
        runSync(f.kv->put(q("computerName"), q("till-7")));
        // The controller works on the rig's own repository, not on a copy: a test can change
        // `repo` after construction and the next request sees the change.
        auto bloc = std::make_shared<OpenCashboxBloc>(repo, *f.storage);
        OpenCashboxPageParams params;
        params.userShopId = q("S1");
        // The user's own cashbox is CB1 in every rig, which makes CB2 "another cashbox" in the
        // tests that preselect it.
        params.userCashboxId = q("CB1");
        params.defaultCashboxId = std::move(defaultCashbox);
        // The end of the whole flow. Tests wait for joinedCalls to reach 1 and then read the two
        // ids. The count goes up first, but all three are set in one call, so a wait never sees
        // the count without the ids.
        params.onShiftJoined = [this](QWidget*, std::optional<QString> shift, std::optional<QString> cashbox) {
            ++joinedCalls;
            joinedShift = std::move(shift);
            joinedCashbox = std::move(cashbox);
        };
        page = std::make_unique<OpenCashboxPage>(bloc, *f.storage, *f.kv, nullptr, params);
        page->resize(1200, 860);
        page->show();
        // Gives the loads started by showing the page a chance to run, so that a test changes the
        // repository after them and not in their midst.
        settle();
    }
    QString statusText() const { return page->findChild<QLabel*>(q("open_cashbox_status"))->text(); }
    // The caption is a label inside the button, so it is read from that child.
    QString buttonText() const {
        return page->findChild<WidgetButton*>(q("open_cashbox_button"))->findChild<QLabel*>()->text();
    }
    SearchOption* picker() const { return page->findChild<SearchOption*>(q("open_cashbox_select")); }
    FormattedLineEdit* field(const char* name) const {
        return page->findChild<CustomTextField*>(q(name))->lineEdit();
    }
    // The rows the picker's list shows at this moment.
    std::vector<QLabel*> rowsShown() const {
        std::vector<QLabel*> rows;
        auto* search = picker()->search();
        // The list's box does not exist until the list has been opened, which counts as showing no
        // rows.
        if (!search->box()) return rows;
        // A row is known by its `suggestionIndex` property, which other labels in the box lack.
        // Hidden rows are left out, so the result follows the filter.
        for (auto* row : search->box()->findChildren<QLabel*>())
            if (row->property("suggestionIndex").isValid() && row->isVisible()) rows.push_back(row);
        return rows;
    }
    // The rows the picker's list shows, opened as a click into the field opens it, once it shows any.
    std::vector<QLabel*> offered() const {
        QTest::mouseClick(picker()->field()->lineEdit(), Qt::LeftButton);
        picker()->search()->open();
        // If no row ever appears the wait gives up and an empty vector is returned, so callers
        // check the size before they index it.
        waitUntil([&] { return !rowsShown().empty(); });
        return rowsShown();
    }
    // The index counts the rows visible now, not the cashboxes in the repository: once "BACK" is
    // typed, row 0 is CB2. A failed ASSERT leaves only this method, and the calling test goes on.
    void pick(int index) {
        const auto rows = offered();
        ASSERT_GT(rows.size(), static_cast<std::size_t>(index));
        QTest::mouseClick(rows[static_cast<std::size_t>(index)], Qt::LeftButton);
        settle();
    }
    // The pause after the click matters most to tests that expect nothing to be sent: without it
    // they would check before the press had any chance to act.
    void tapButton() {
        auto* button = page->findChild<WidgetButton*>(q("open_cashbox_button"));
        QTest::mouseClick(button, Qt::LeftButton);
        settle(200);
    }
};

}  // namespace

TEST(ShiftPage, statusLineFollowsWhatIsKnown) {
    Localization::initialize(q("en"));
    struct Case {
        const char* name;
        std::optional<QString> defaultCashbox;
        std::optional<ActionType> action;  // none: the status cannot be read
        const char* text;
        const char* button;
    };
    // An empty default id has to behave exactly like an absent one. The last case keeps an
    // unreadable status apart from an open or a closed one, while the button still offers to open.
    const Case cases[] = {
        {"nothing chosen", std::nullopt, ActionType::close, "OPEN_CASHBOX_SELECT_CASHBOX", "OPEN_CASHBOX_OPEN"},
        {"\"\" is no default", q(""), ActionType::close, "OPEN_CASHBOX_SELECT_CASHBOX", "OPEN_CASHBOX_OPEN"},
        {"closed", q("CB1"), ActionType::close, "OPEN_CASHBOX_STATUS_CLOSED", "OPEN_CASHBOX_OPEN"},
        {"open", q("CB1"), ActionType::open, "OPEN_CASHBOX_STATUS_OPEN", "OPEN_CASHBOX_CONNECT"},
        {"unreadable: neutral, not green", q("CB1"), std::nullopt, "OPEN_CASHBOX_STATUS_UNKNOWN", "OPEN_CASHBOX_OPEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig(c.defaultCashbox);
        if (c.action) {
            rig.repo.status.history.actionType = *c.action;
        } else {
            rig.repo.statusFails = true;
        }
        // The repository was changed after the page was built, so the status has to be asked for
        // again. Without a usable default there is no cashbox to ask about, and the page must
        // prompt for one.
        if (c.defaultCashbox && !c.defaultCashbox->isEmpty())
            rig.page->controller().add(GetCashBoxStatusEvent{c.defaultCashbox});
        // The result of the wait is not checked. If it runs out, the expectations below fail and
        // print the text that was really shown.
        waitUntil([&] { return rig.statusText() == l10n(c.text) && rig.buttonText().startsWith(l10n(c.button)); });
        EXPECT_EQ(rig.statusText(), l10n(c.text));
        // Only the beginning is compared, so the caption may carry more text after the translated
        // phrase.
        EXPECT_TRUE(rig.buttonText().startsWith(l10n(c.button)));
    }
}

TEST(ShiftPage, balanceLinesShowZeroForAMissingAmount) {
    Localization::initialize(q("en"));
    struct Case {
        const char* name;
        std::vector<BalanceEntity> balances;
        const char* cash;
        const char* cashless;
    };
    // Amounts are grouped by thousands, so 1250000 reads "1 250 000 UZS". A currency without an
    // amount shows 0, and so do both currencies when the list of balances is empty: neither may
    // drop out of the line.
    const Case cases[] = {
        {"both currencies", {{q("C-UZS"), q("UZS"), Num(1250000), Num(480000), {}, {}, {}}, {q("C-USD"), q("USD"), Num(120), Num(35), {}, {}, {}}},
         "1 250 000 UZS / 120 USD", "480 000 UZS / 35 USD"},
        {"no cashless amounts", {{q("C-UZS"), q("UZS"), Num(1250000), {}, {}, {}, {}}, {q("C-USD"), q("USD"), Num(120), {}, {}, {}, {}}},
         "1 250 000 UZS / 120 USD", "0 UZS / 0 USD"},
        {"no balances", {}, "0 UZS / 0 USD", "0 UZS / 0 USD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig(q("CB1"));
        rig.repo.status.balances = c.balances;
        rig.page->controller().add(GetCashBoxStatusEvent{q("CB1")});
        waitUntil([&] {
            const auto shown = rig.page->findChildren<QLabel*>(q("balance_line"));
            // The first line is the cash and the second the cashless money. The count is tested
            // before the indexing, as the lines may not be there yet while the wait runs.
            return shown.size() == 2 && shown[0]->text() == q(c.cash) && shown[1]->text() == q(c.cashless);
        });
        const auto lines = rig.page->findChildren<QLabel*>(q("balance_line"));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0]->text(), q(c.cash));
        EXPECT_EQ(lines[1]->text(), q(c.cashless));
        const auto icons = rig.page->findChildren<QLabel*>(q("balance_icon"));
        ASSERT_EQ(icons.size(), 2) << "the cash and the card icon";
        // A label whose image could not be loaded would still be found by name, so the picture
        // itself is checked.
        for (const QLabel* icon : icons) EXPECT_FALSE(icon->pixmap().isNull());
    }
}

TEST(ShiftPage, unreadableStatusRefusesTheOpening) {
    Localization::initialize(q("en"));
    PageRig rig(q("CB1"));
    rig.repo.statusFails = true;
    rig.page->controller().add(GetCashBoxStatusEvent{q("CB1")});
    settle();
    rig.tapButton();
    waitUntil([&] {
        // Both halves are needed. The progress is `initial` before the press as well, so only the
        // notice proves that the press was handled.
        return !rig.page->window()->findChildren<AppFlashBar*>().isEmpty() &&
               rig.page->controller().state().openCashBoxStatus == Progress::initial;
    });
    EXPECT_TRUE(rig.repo.openings.empty());
    // The fiscal opening must not go ahead either when the shift itself is refused.
    EXPECT_EQ(rig.repo.fiscal, 0);
    EXPECT_EQ(rig.page->controller().state().openCashBoxStatus, Progress::initial) << "the failure was shown and reset";
}

TEST(ShiftPage, openShiftOfAnotherCashboxIsJoinedNotReopened) {
    Localization::initialize(q("en"));
    PageRig rig(q("CB2"));
    rig.repo.status.history.actionType = ActionType::open;
    // An id of its own, different from H-1 and H-NEW: when H-7 reaches the callback, the shift
    // that was already running has been joined.
    rig.repo.status.history.id = q("H-7");
    rig.page->controller().add(GetCashBoxStatusEvent{q("CB2")});
    settle();
    rig.tapButton();
    // Waits for the callback's id as well as for the join, because the join is recorded before its
    // answer gets back to the page.
    waitUntil([&] { return rig.repo.joins.size() == 1 && rig.joinedShift == q("H-7"); });
    EXPECT_TRUE(rig.repo.openings.empty());
    ASSERT_EQ(rig.repo.joins.size(), 1u);
    EXPECT_EQ(rig.repo.joins[0].first, q("CB2"));
    EXPECT_EQ(rig.joinedShift, q("H-7"));
}

namespace {

// After the button: a shift opened with `taken`, or, with nothing to take, none opened and
// `refusal` said on the page (its notices closed for the next case).
void expectOpenedWithOrRefused(PageRig& rig, std::optional<double> taken, const QString& refusal) {
    if (taken) {
        // A failed ASSERT ends only this helper. The caller's loop goes on with the next case,
        // which builds a rig of its own.
        ASSERT_TRUE(waitUntil([&] { return rig.repo.openings.size() == 1; }));
        EXPECT_EQ(rig.repo.openings[0]["amount"], *taken);
        return;
    }
    // There is nothing to wait for when no opening is expected, so this relies on the pause
    // tapButton makes before this helper is called.
    EXPECT_TRUE(rig.repo.openings.empty());
    QStringList shown;
    // The notices are looked for from the window down, so one that is a child of the window and
    // not of the page is found too. All messages are collected, since others may be showing beside
    // the refusal.
    for (auto* bar : rig.page->window()->findChildren<AppFlashBar*>()) shown << bar->message();
    EXPECT_TRUE(shown.contains(refusal)) << shown.join(q(" | ")).toStdString();
    for (auto* bar : rig.page->window()->findChildren<AppFlashBar*>()) bar->close();
}

}  // namespace

// The opening cash goes out only as the number typed, within the field's range (below zero too: a
// till may open short). Anything else, a letter among the digits or a number beyond the range (an
// infinity among them), is refused on the page with a notice that says why, and no shift is
// opened: neither with the digits left once the letter is dropped nor with 0.
TEST(ShiftPage, theOpeningCashIsSentOnlyWithinTheFieldsRange) {
    Localization::initialize(q("en"));
    // The lower bound mirrors the upper one. With 0 here, negative amounts would be expected to be
    // refused.
    const double min = -ParseExtensions::maxFieldNumber;
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        PageRig rig(q("CB2"));
        rig.page->controller().add(GetCashBoxStatusEvent{q("CB2")});
        // The status has to be known before the press. A press made earlier is held back until it
        // arrives, and the check for a refusal could then run too soon.
        ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().getCashboxStatus == Progress::success; }));
        typeCase(rig.field("open_cashbox_amount"), c.text);
        rig.tapButton();
        // Both expectations come from the same case and the same lower bound, so what is taken and
        // what is refused cannot disagree.
        expectOpenedWithOrRefused(rig, takenFrom(c, min), refusalTextFrom(c, min));
    }
}

// The opening cash in Russian, Uzbek and English: a comma and a point alike before the fraction,
// shown as the language's; the shift opens with the number typed, or not at all, said why. Before,
// a comma was no number here.
TEST(ShiftPage, theOpeningCashTakesACommaAndAPointAlikeInEveryLanguage) {
    const double min = -ParseExtensions::maxFieldNumber;
    for (const auto& [language, separator] : decimalLanguages()) {
        // Set before the rig is built, so that the page is created in this language and its field
        // shows this language's separator.
        Localization::initialize(QString::fromLatin1(language));
        for (const auto& c : decimalCases()) {
            SCOPED_TRACE(std::string(language) + ": " + c.typed);
            // A new rig for each language and each text: the helper expects exactly one opening,
            // so openings left from an earlier case would break the count.
            PageRig rig(q("CB2"));
            rig.page->controller().add(GetCashBoxStatusEvent{q("CB2")});
            ASSERT_TRUE(waitUntil([&] { return rig.page->controller().state().getCashboxStatus == Progress::success; }));
            typeCase(rig.field("open_cashbox_amount"), QString::fromUtf8(c.typed));
            // Checked before the press, while the typed text still stands in the field. Refused
            // texts are left out, as they have no number to show.
            if (const auto taken = takenFrom(c, min)) EXPECT_EQ(rig.field("open_cashbox_amount")->text(), shownIn(c, separator));
            rig.tapButton();
            const auto taken = takenFrom(c, min);
            // The refusal is looked up only when nothing is taken. For an accepted number the
            // helper returns before it reads the text, so an empty one will do.
            expectOpenedWithOrRefused(rig, taken, taken ? QString() : l10n(refusalFrom(c, min)));
        }
    }
    // The language is not tied to the rig and stays set after the test, so the loop's last one is
    // not left behind.
    Localization::initialize(q("ru"));
}

TEST(ShiftPage, chooseTypeOpenJoinAndReportTheNewShift) {
    Localization::initialize(q("en"));
    PageRig rig;
    // Nothing is preselected, so the list has to offer both cashboxes unfiltered.
    ASSERT_EQ(rig.offered().size(), 2u);
    rig.pick(0);
    // The comment comes with the status, not with the list, so waiting for it shows that the
    // status of the chosen cashbox has arrived.
    waitUntil([&] {
        return rig.page->selectedCashboxId() == q("CB1") && rig.field("open_cashbox_comment")->text() == q("closed by Dilnoza");
    });
    EXPECT_EQ(rig.page->selectedCashboxId(), q("CB1"));
    EXPECT_EQ(rig.field("open_cashbox_comment")->text(), q("closed by Dilnoza")) << "the last shift's comment is shown";
    rig.field("open_cashbox_amount")->setFocus();
    QTest::keyClicks(rig.field("open_cashbox_amount"), q("150000"));
    // The field already holds the last shift's comment. Without the selection the new text would
    // be added to "closed by Dilnoza" instead of replacing it.
    rig.field("open_cashbox_comment")->selectAll();
    QTest::keyClicks(rig.field("open_cashbox_comment"), q("morning float"));
    rig.tapButton();
    // The callback is the last step, so once it has run the opening, the fiscal call and the join
    // can all be checked without further waits.
    ASSERT_TRUE(waitUntil([&] { return rig.joinedCalls == 1; }));
    ASSERT_EQ(rig.repo.openings.size(), 1u);
    EXPECT_EQ(rig.repo.openings[0]["amount"], 150000.0);
    EXPECT_EQ(rig.repo.openings[0]["comment"], "morning float");
    EXPECT_EQ(rig.repo.openings[0]["currency"], "C-UZS");
    EXPECT_EQ(rig.repo.fiscal, 1) << "CB1 has a fiscal module and its shift was closed";
    ASSERT_EQ(rig.repo.joins.size(), 1u);
    EXPECT_EQ(rig.repo.joins[0], std::make_pair(q("CB1"), q("till-7")));
    // The shift was H-1 when the cashbox was picked, so H-NEW shows that the id reported is the
    // one valid after the opening.
    EXPECT_EQ(rig.joinedShift, q("H-NEW"));
    EXPECT_EQ(rig.joinedCashbox, q("CB1"));
}

// A cashier who picks the cashbox, types the float and presses the button before the shift's status
// has arrived gets the shift opened once it arrives: the press is neither lost nor sent twice.
TEST(ShiftPage, aPressWhileTheStatusLoadsOpensOnceItArrives) {
    Localization::initialize(q("en"));
    PageRig rig;
    // The gate is set only after the rig is built, so the page's first loads are not held up. The
    // timer is not started yet, so the status read that the pick causes stays waiting.
    QTimer answer;
    answer.setSingleShot(true);
    rig.repo.statusGate = &answer;
    rig.pick(0);
    rig.field("open_cashbox_amount")->setFocus();
    QTest::keyClicks(rig.field("open_cashbox_amount"), q("150000"));
    rig.tapButton();
    // The second press comes while the first is still held back. The two together must lead to one
    // opening.
    rig.tapButton();
    EXPECT_TRUE(rig.repo.openings.empty()) << "nothing is sent before the shift's status is known";
    // Starting with 0 only queues the timeout for the next turn of the event loop, so the line
    // below still runs before the status is answered. The read already waiting keeps its timer.
    // Were the gate left set, a read made after the opening would wait for a single-shot timer
    // that has already fired.
    answer.start(0);
    rig.repo.statusGate = nullptr;  // the reads after the opening answer at once
    ASSERT_TRUE(waitUntil([&] { return rig.joinedCalls == 1; }));
    ASSERT_EQ(rig.repo.openings.size(), 1u);
    EXPECT_EQ(rig.repo.openings[0]["amount"], 150000.0);
    EXPECT_EQ(rig.repo.openings[0]["cashbox"], "CB1");
}

// The cashbox is chosen in the shared picker: the preselected cashbox stands in the field once the
// list has loaded, typing filters by name, and the clear mark sits inside the field and forgets
// the choice.
TEST(ShiftPage, cashboxPickerFiltersShowsAndClearsTheChoiceInsideTheField) {
    Localization::initialize(q("en"));
    PageRig rig(q("CB1"));
    SearchOption* picker = rig.picker();
    ASSERT_NE(picker, nullptr) << "the shared picker, not a native combo box";
    // Only the id CB1 was handed to the page. The name has to come from the loaded list, hence the
    // wait.
    waitUntil([&] { return picker->field()->text() == q("Front till"); });
    EXPECT_EQ(picker->field()->text(), q("Front till"));
    QWidget* clear = picker->clearButton();
    ASSERT_TRUE(clear->isVisible()) << "a choice is shown";
    const QRect body = picker->field()->body()->rect();
    // The mark's position is converted into the coordinates of the field's body, so that the two
    // rectangles can be compared.
    const QRect mark(clear->mapTo(picker->field()->body(), QPoint(0, 0)), clear->size());
    EXPECT_TRUE(body.contains(mark)) << "the clear mark is one of the field's trailing icons";
    const CustomTextField* amount = rig.page->findChild<CustomTextField*>(q("open_cashbox_amount"));
    EXPECT_EQ(picker->field()->body()->size(), amount->body()->size()) << "as wide and as tall as the other fields";

    QTest::mouseClick(clear, Qt::LeftButton);
    waitUntil([&] {
        // Clearing has to reach the page's choice, the field, the mark, the status line and the
        // controller's stored status. A status left over in the controller would describe a
        // cashbox that is no longer chosen.
        return !rig.page->selectedCashboxId() && picker->field()->text().isEmpty() && !clear->isVisible() &&
               rig.statusText() == l10n("OPEN_CASHBOX_SELECT_CASHBOX") && !rig.page->controller().state().cashBoxStatus;
    });
    EXPECT_EQ(rig.page->selectedCashboxId(), std::nullopt);
    EXPECT_EQ(picker->field()->text(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(rig.statusText(), l10n("OPEN_CASHBOX_SELECT_CASHBOX"));
    EXPECT_FALSE(rig.page->controller().state().cashBoxStatus.has_value()) << "the controller is back at its start";

    picker->field()->lineEdit()->setFocus();
    QTest::keyClicks(picker->field()->lineEdit(), q("BACK"));
    std::vector<QString> names;
    // Writes into the outer `names`, so after the wait the expectation compares, and on failure
    // prints, the rows seen last.
    const auto namesShown = [&] {
        names.clear();
        for (QLabel* row : rig.rowsShown()) names.push_back(row->text());
        return names;
    };
    // The list follows the typing once its debounce has passed.
    (void)rig.offered();
    // Until the filter takes effect the list may still show both names. The whole list is
    // compared, so a lingering "Front till" keeps the wait going.
    waitUntil([&] { return namesShown() == std::vector<QString>{q("Back till")}; });
    EXPECT_EQ(names, std::vector<QString>{q("Back till")}) << "filtered by name, ignoring case";
    rig.pick(0);
    waitUntil([&] {
        return rig.page->selectedCashboxId() == q("CB2") && picker->field()->text() == q("Back till") && clear->isVisible() &&
               rig.statusText() == l10n("OPEN_CASHBOX_STATUS_CLOSED");
    });
    EXPECT_EQ(rig.page->selectedCashboxId(), q("CB2"));
    EXPECT_EQ(picker->field()->text(), q("Back till"));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(rig.statusText(), l10n("OPEN_CASHBOX_STATUS_CLOSED"));
}

TEST(ShiftPage, untouchedFieldsSendWhatTheyShow) {
    Localization::initialize(q("en"));
    PageRig rig;
    // Row 1 is CB2. Nothing is typed, so the comment that goes out can only be the one filled in
    // from the last shift.
    rig.pick(1);
    rig.tapButton();
    waitUntil([&] { return rig.repo.openings.size() == 1; });
    ASSERT_EQ(rig.repo.openings.size(), 1u);
    EXPECT_EQ(rig.repo.openings[0]["comment"], "closed by Dilnoza");
}

TEST(ShiftPage, offlineButtonSendsNothing) {
    Localization::initialize(q("en"));
    PageRig rig(q("CB1"), false);
    EXPECT_EQ(rig.page->findChild<QStackedWidget*>()->currentIndex(), 1) << "the no-connection view";
    // The button is found by name and clicked although the no-connection view is the current one.
    // Being offline has to stop the request itself, not merely cover the button.
    rig.tapButton();
    EXPECT_TRUE(rig.repo.openings.empty());
    EXPECT_TRUE(rig.repo.joins.empty());
}

TEST(Screens, shiftPage) {
    ScreenShots shots;
    for (const QString& lang : {q("ru"), q("en")}) {
        Localization::setLocale(lang);
        {
            // Each picture gets its own block, so one page is gone before the next is built. The
            // rig's starting status is closed, so this one needs no change.
            PageRig rig(q("CB1"));
            shots.save(*rig.page, q("shift_page_closed"), lang);
        }
        {
            PageRig rig(q("CB1"));
            rig.repo.status.history.actionType = ActionType::open;
            rig.repo.status.history.comment = q("Dilnoza, morning");
            rig.repo.status.history.amount = std::vector<BalanceEntity>{{q("C-UZS"), q("UZS"), Num(150000), {}, {}, {}, {}}};
            rig.page->controller().add(GetCashBoxStatusEvent{q("CB1")});
            // The picture is taken only when the open status is on screen. Otherwise it could show
            // the closed state under the name of the open one.
            EXPECT_TRUE(waitUntil([&] { return rig.statusText() == l10n("OPEN_CASHBOX_STATUS_OPEN"); }));
            shots.save(*rig.page, q("shift_page_open"), lang);
        }
        {
            PageRig rig(q("CB1"), false);
            shots.save(*rig.page, q("shift_page_offline"), lang);
        }
    }
}

// Opening the shift from the keyboard: the opening cash holds the focus when the page appears,
// and Enter in it (or in the comment) opens the shift as the button does.
TEST(ShiftPageKeyboard, enterInTheAmountOrTheCommentOpensTheShift) {
    // The amount is typed into the same field both times, and only the field that receives Enter
    // changes.
    for (const char* field : {"open_cashbox_amount", "open_cashbox_comment"}) {
        SCOPED_TRACE(field);
        Localization::initialize(q("en"));
        PageRig rig(q("CB1"));
        // A widget reports focus only while its window is the active one, so the window is
        // activated before the focus is checked.
        QApplication::setActiveWindow(rig.page.get());
        ASSERT_TRUE(waitUntil([&] { return rig.page->selectedCashboxId() == q("CB1"); }));
        EXPECT_TRUE(waitUntil([&] { return rig.field("open_cashbox_amount")->hasFocus(); })) << "the amount is not focused";
        // The check above does not stop the test. Setting the focus here lets the Enter part run
        // even if the page failed to place it.
        rig.field("open_cashbox_amount")->setFocus();
        QTest::keyClicks(rig.field("open_cashbox_amount"), q("150000"));
        QTest::keyClick(rig.field(field), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return rig.joinedCalls == 1; }));
        ASSERT_EQ(rig.repo.openings.size(), 1u);
        EXPECT_EQ(rig.repo.openings[0]["amount"], 150000.0);
    }
}

}  // namespace open_cashbox_page_test
