/*
 * Tests how a page follows its controller. Starting a page renders the current state at once;
 * later changes are gathered and rendered at the end of the event loop turn, with effects
 * delivered after that render. The helper pages record what they were given, so a test compares
 * whole sequences and uses processEvents() to finish a turn. The later tests cover sections that
 * redraw by comparing values, and coroutines whose waiting ends with the scope that started them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/async/completer.h"
#include "core/presentation/bloc.h"
#include "core/presentation/cubit.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"

using namespace marvo;

namespace {

class CountCubit : public Cubit<int> {
public:
    explicit CountCubit(int initial = 0) : Cubit(initial) {}
    void set(int value) { emit(value); }
    // Lets the tests see from the controller's side whether a page is subscribed.
    [[nodiscard]] bool listened() const { return stream().hasListeners(); }
};

// A page that records every state it renders.
class CountPage : public Page<CountCubit> {
public:
    explicit CountPage(std::shared_ptr<CountCubit> cubit, bool startNow = true) : Page(std::move(cubit)) {
        auto* layout = new QVBoxLayout(this);
        _label = new QLabel(this);
        layout->addWidget(_label);
        // Must come after the label is created, because start() renders immediately and render()
        // writes to the label. Without it, the page starts when it is first shown.
        if (startNow) start();
    }
    std::vector<int> rendered;
    [[nodiscard]] QString text() const { return _label->text(); }

protected:
    void render(const int& state) override {
        rendered.push_back(state);
        _label->setText(QString::number(state));
    }

private:
    QLabel* _label;
};

using Seen = std::vector<int>;

TEST(Page, rendersTheCurrentStateAtOnceAndThenFollowsChanges) {
    auto cubit = std::make_shared<CountCubit>(7);
    CountPage page(cubit);
    EXPECT_EQ(page.rendered, Seen{7}) << "the first state is rendered before any event-loop turn";
    EXPECT_TRUE(cubit->listened());
    cubit->set(8);  // in the same turn as the start: must not be lost
    QCoreApplication::processEvents();
    EXPECT_EQ(page.rendered, (Seen{7, 8}));
    EXPECT_EQ(page.text(), "8");
}

TEST(Page, aPageStartedByBeingShownRendersTheStateOfThatMoment) {
    auto cubit = std::make_shared<CountCubit>(1);
    CountPage page(cubit, false);
    cubit->set(2);  // changed between building and showing
    EXPECT_TRUE(page.rendered.empty());
    EXPECT_FALSE(cubit->listened());
    page.show();
    // State 1 was never rendered: the page reads the state when it starts, not when it is built.
    EXPECT_EQ(page.rendered, Seen{2});
    EXPECT_TRUE(cubit->listened());
}

TEST(Page, changesInOneTurnGiveOneRenderOfTheLatestState) {
    auto cubit = std::make_shared<CountCubit>();
    CountPage page(cubit);
    // All 50 changes fall into one turn, so they lead to a single render, of 50. Together with the
    // first render of 0 that makes a count of 2.
    for (int i = 1; i <= 50; ++i) cubit->set(i);
    EXPECT_EQ(page.rendered, Seen{0}) << "renders wait for the end of the turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(page.rendered, (Seen{0, 50}));
    EXPECT_EQ(page.renderCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.renderCount(), 2) << "no render without a change";
}

TEST(Page, aDestroyedPageIsNeitherRenderedNorCalledAndReleasesItsController) {
    auto cubit = std::make_shared<CountCubit>();
    // Watches the controller without keeping it alive, which lets the end of the test see when the
    // last owner lets go.
    std::weak_ptr<CountCubit> weak = cubit;
    auto page = std::make_unique<CountPage>(cubit);
    cubit->set(1);  // a render is pending when the page goes
    page.reset();
    EXPECT_FALSE(cubit->listened()) << "the subscription ends with the page";
    cubit->set(2);
    QCoreApplication::processEvents();  // the pending render must not reach the freed page

    // Moving the pointer in makes the new page the sole owner, so the controller must live exactly
    // as long as that page.
    auto owned = std::make_unique<CountPage>(std::move(cubit));
    EXPECT_FALSE(weak.expired()) << "the page keeps its controller alive";
    owned.reset();
    EXPECT_TRUE(weak.expired());
}

}  // namespace

// ---- effects, rendering that sends nothing, sections, work that ends with its page ----

namespace effects {

enum class Notice { saved, failed };

struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};
struct Bump {};

class NoticeBloc : public Bloc<Counter, Notice> {
public:
    NoticeBloc() : Bloc(Counter{}) {
        // The state is emitted before the effect. A new state is built from emit.state(), so each
        // Bump raises the value by 1.
        on<Bump>([](Bump, Emit emit) -> QCoro::Task<> {
            emit(Counter{emit.state().value + 1});
            emit.effect(Notice::saved);
            co_return;
        });
    }
    // Sends an effect with no event and no change of state, and makes this available to the tests.
    void tell(Notice notice) { effect(notice); }
};

// Records renders and effects in one sequence; may be told to send an event from render.
class NoticePage : public Page<NoticeBloc> {
public:
    explicit NoticePage(std::shared_ptr<NoticeBloc> bloc, bool sendWhileRendering = false)
        : Page(std::move(bloc)), _sendWhileRendering(sendWhileRendering) {
        // Renders at once, so the flag read by render() has to be initialised before this call.
        start();
    }
    std::vector<QString> seen;

protected:
    void render(const Counter& state) override {
        seen.push_back(QStringLiteral("render %1").arg(state.value));
        if (_sendWhileRendering) controller().add(Bump{});
    }
    void onEffect(const Notice& notice) override {
        seen.push_back(notice == Notice::saved ? QStringLiteral("saved") : QStringLiteral("failed"));
    }

private:
    bool _sendWhileRendering;
};

using Trail = std::vector<QString>;

TEST(PageEffects, anEffectArrivesOnceAfterTheRenderOfItsTurnAndNoneIsLostBeforeStart) {
    auto bloc = std::make_shared<NoticeBloc>();
    // The effect waits in the controller until a page starts, as nothing is listening yet.
    bloc->tell(Notice::failed);  // before any page listens
    NoticePage page(bloc);
    bloc->add(Bump{});
    QCoreApplication::processEvents();
    // "failed" was sent first but comes after "render 1", since effects follow the render of their
    // turn. Among themselves they keep the order in which they were sent.
    EXPECT_EQ(page.seen, (Trail{"render 0", "render 1", "failed", "saved"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.seen.size(), 4u) << "an effect is delivered once";

    NoticePage second(bloc);  // a later page does not get the old effects again
    QCoreApplication::processEvents();
    // The second page begins with the controller's present state, 1, and not with its initial one.
    EXPECT_EQ(second.seen, Trail{"render 1"});
}

TEST(PageEffects, anEffectSentAfterThePageWentReachesNobody) {
    auto bloc = std::make_shared<NoticeBloc>();
    {
        NoticePage page(bloc);
    }
    bloc->close();
    bloc->tell(Notice::saved);
    NoticePage later(bloc);
    QCoreApplication::processEvents();
    // Closing stops the effects, but the last state can still be read and rendered.
    EXPECT_EQ(later.seen, Trail{"render 0"}) << "a closed controller sends no effect";
}

TEST(PageEffects, anEventSentWhileRenderingIsCaught) {
    auto bloc = std::make_shared<NoticeBloc>();
    // The counter is shared by the whole process, so the test compares with the value it found,
    // not with 0.
    const int before = detail::eventsSentWhileRendering();
    {
        // The page renders inside its constructor and sends a Bump from there, so the count has
        // already risen on the next line.
        NoticePage page(bloc, true);
        EXPECT_EQ(detail::eventsSentWhileRendering(), before + 1);
    }
    // The function returns a reference, which allows the count to be put back and keeps this event
    // out of later checks.
    detail::eventsSentWhileRendering() = before;  // provoked on purpose
    NoticePage quiet(bloc);
    bloc->add(Bump{});
    QCoreApplication::processEvents();
    EXPECT_EQ(detail::eventsSentWhileRendering(), before) << "an event sent outside render is no fault";
}

struct Totals {
    int sum = 0;
    // The section needs this comparison to tell whether a newly presented slice differs.
    bool operator==(const Totals&) const = default;
};
class TotalsSection : public Section<Totals> {
public:
    int drawn = 0;

protected:
    void render(const Totals&) override { ++drawn; }
};

TEST(PageSections, aSectionRedrawsOnlyWhenItsSliceChanges) {
    TotalsSection totals;
    // Draws for 5, 6 and the final 5, which makes 3. Each value is compared with the one presented
    // just before it, so returning to an earlier value draws again.
    for (int sum : {5, 5, 6, 6, 5}) totals.present(Totals{sum});
    EXPECT_EQ(totals.drawn, 3);
    EXPECT_EQ(totals.renderCount(), 3);
}

// What a page's coroutine does: waits for an answer through its scope, then touches the page.
QCoro::Task<> awaitAnswer(const TaskScope& tasks, Completer<int> answer, bool* resumed) {
    // guard() ties the wait to the scope. If the scope goes first, the line below is never reached
    // and the pointer is not written.
    const int value = co_await tasks.guard(answer.future());
    *resumed = value > 0;
}

// A page's work ends with it: after the page is gone, a guarded await does not come back into it.
TEST(PageWork, workAwaitedThroughTheScopeEndsWithItsOwner) {
    Completer<int> answer;
    bool resumed = false;
    auto scope = std::make_unique<TaskScope>();
    scope->start(awaitAnswer(*scope, answer, &resumed), QStringLiteral("PageWork"));
    // The order matters: the scope has to go while the coroutine is still waiting, and the answer
    // comes only afterwards.
    scope.reset();  // the page goes while its work waits
    answer.complete(42);
    QCoreApplication::processEvents();
    EXPECT_FALSE(resumed) << "the coroutine ended at its guarded await";

    TaskScope alive;
    Completer<int> second;
    bool got = false;
    alive.start(awaitAnswer(alive, second, &got), QStringLiteral("PageWork"));
    // The same coroutine with its scope still alive: the answer 7 is above 0, so the flag becomes
    // true.
    second.complete(7);
    QCoreApplication::processEvents();
    EXPECT_TRUE(got) << "while the owner lives, the work goes on";
}

}  // namespace effects
