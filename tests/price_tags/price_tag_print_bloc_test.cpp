// The price-tag print controller on its own, in virtual time: template choice at start and
// overlapping choices, label counts, test and full prints, and every problem it reports.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "core/services/localization/localization.h"
#include "core/utils/printer/system_print_service.h"
#include "features/price_tags/data/price_tag_printer.h"
#include "features/price_tags/data/template_image_fetcher.h"
#include "features/price_tags/presentation/price_tag_print_bloc.h"
#include "price_tags/price_tag_fixtures.h"
#include "printing/pdf_readers.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;
using namespace std::chrono_literals;

namespace {

// The system's printers in memory: each job is kept; a job takes `jobTime` of (virtual) time.
class MemoryPrinters : public SystemPrintService {
public:
    QCoro::Task<std::vector<Printer>> listPrinters() override {
        std::vector<Printer> copy = printers;  // GCC 12 would move the member out
        co_return copy;
    }
    // The job is stored only when its time is over, and also when it is then refused. Tests can
    // therefore tell a job the printer turned down from one that was never submitted.
    QCoro::Task<bool> printPdf(Printer printer, QString, QSizeF, QByteArray pdf) override {
        if (jobTime.count() > 0) {
            // The sleep comes from the process's timer source, so a job stays unfinished until the
            // test advances virtual time.
            auto sleeping = TimerSource::instance().sleepFor(jobTime);
            co_await std::move(sleeping);
        }
        jobs.push_back({printer.url, pdf});
        co_return takesJobs;
    }
    std::vector<Printer> printers{{QStringLiteral("labels"), QStringLiteral("Label printer"), true}};
    bool takesJobs = true;
    std::chrono::milliseconds jobTime{0};
    std::vector<std::pair<QString, QByteArray>> jobs;
};

PriceTagTemplateEntity namedTemplate(const QString& id) {
    PriceTagTemplateEntity tag = shelfTemplate();
    tag.id = id;
    tag.name = QStringLiteral("Template ") + id;
    return tag;
}

// The 50 pieces in another shop are a trap: code that read the wrong shop or added up all shops
// would print far too many labels.
PriceTagProductEntity stocked(const QString& name, const QString& barcode, double stock) {
    PriceTagProductEntity product = shelfProduct(name, barcode);
    product.stockByShopId = {{QStringLiteral("other"), 50}, {QStringLiteral("shop-1"), stock}};
    return product;
}

QString text(const char* key) { return l10n(key); }

// The number of pages as pdfinfo reads it.
int pageCount(const QByteArray& pdf) {
    // Returns -1 when pdfinfo prints no page line, so a broken file cannot pass for an empty one.
    // A line such as "Pages: 36" is cut at the colon and gives 36.
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("doc.pdf")));
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    // Closing writes out buffered bytes; pdfinfo would otherwise see a file that is cut short.
    out.close();
    const QString info = runTool(QStringLiteral("pdfinfo"), {out.fileName()});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:"))) return line.section(QLatin1Char(':'), 1).trimmed().toInt();
    return -1;
}

// Holds the controller with everything it depends on and records what it emits. Products, shop and
// remembered choices must be set before start(), which hands them over or has them read; delays,
// failures and job times may also change later. Virtual time is the first member, so it is in
// place before anything can sleep and goes last. The subscriptions are declared after the
// controller and therefore end before it is destroyed.
struct Rig {
    VirtualTime time;
    MemoryPriceTagTemplates templates{{namedTemplate(QStringLiteral("A")), namedTemplate(QStringLiteral("B")),
                                       namedTemplate(QStringLiteral("C"))}};
    MemoryPriceTagChoices choices;
    MemoryPrinters system;
    // No lookup for a saved printer is given, so the printers held in `system` decide where a job
    // goes.
    PriceTagPrinter printer{system, nullptr};
    std::vector<PriceTagProductEntity> products{stocked(QStringLiteral("Juice"), QStringLiteral("4780000000014"), 2.3),
                                                stocked(QStringLiteral("Cheese"), QStringLiteral("4780000000021"), 0),
                                                stocked(QStringLiteral("Tea"), QStringLiteral("4780000000038"), -1)};
    QString shop = QStringLiteral("shop-1");
    std::unique_ptr<PriceTagPrintBloc> bloc;
    std::vector<PriceTagPrintState> seen;
    std::vector<PriceTagPrintEffect> effects;
    Subscription listening;
    Subscription hearing;

    Rig() { Localization::initialize(QStringLiteral("en")); }
    PriceTagPrintBloc& start(TemplateImageFetcher* images = nullptr) {
        bloc = std::make_unique<PriceTagPrintBloc>(templates, &choices, printer, images, products, shop, QString());
        // Both listeners are attached before the start event is added, so states and problems from
        // the start itself are recorded as well.
        listening = bloc->stream().listen([this](const PriceTagPrintState& s) { seen.push_back(s); });
        hearing = bloc->listenEffects([this](const PriceTagPrintEffect& e) { effects.push_back(e); });
        bloc->add(PriceTagPrintStarted{});
        settle();
        return *bloc;
    }
    // Lets pending work finish and moves virtual time by `by` in total. Only the first round
    // advances the clock; the later ones advance by zero, so that follow-up steps which queue new
    // events or zero-length timers get their turn.
    void settle(std::chrono::milliseconds by = 0ms) {
        for (int i = 0; i < 5; ++i) {
            // Events run before the clock moves, so a sleep they begin is already registered and
            // counts the whole advance.
            QCoreApplication::processEvents();
            time.advance(by);
            by = 0ms;
        }
        QCoreApplication::processEvents();
    }
    const PriceTagPrintState& state() const { return bloc->state(); }
    // The problems reported so far, in order.
    [[nodiscard]] QStringList problems() const {
        QStringList out;
        for (const auto& e : effects)
            if (const auto* problem = std::get_if<PriceTagProblem>(&e)) out << problem->message;
        return out;
    }
    // Counts finished full prints. A test print sends no such effect, which is what keeps the
    // dialog open after it.
    [[nodiscard]] int printed() const {
        return int(std::count_if(effects.begin(), effects.end(),
                                 [](const auto& e) { return std::holds_alternative<PriceTagsPrinted>(e); }));
    }
    // Needs pdfinfo, so a test that calls this has to check for the tool first.
    [[nodiscard]] int pagesPrinted() const {
        int pages = 0;
        for (const auto& [url, pdf] : system.jobs) pages += pageCount(pdf);
        return pages;
    }
};

}  // namespace

// Runs the start alone for each state of settings and template list. A choice made by falling back
// to the first template is saved as well, so a remembered "Z" that no longer exists is replaced by
// "A". If nothing can be chosen, the old value stays.
TEST(PriceTagPrintBloc, startSelectsTheRememberedTemplateOrTheFirst) {
    struct Case {
        const char* name;
        std::optional<QString> saved;
        bool settingsUnreadable;
        bool listFails;
        bool noTemplates;
        std::optional<QString> selected;  // and remembered
        bool loadFailed;
    };
    const Case cases[] = {
        {"remembered template", QStringLiteral("B"), false, false, false, QStringLiteral("B"), false},
        {"remembered one is gone: the first", QStringLiteral("Z"), false, false, false, QStringLiteral("A"), false},
        {"nothing remembered: the first", std::nullopt, false, false, false, QStringLiteral("A"), false},
        {"settings unreadable: the first", QStringLiteral("B"), true, false, false, QStringLiteral("A"), false},
        {"no templates: nothing chosen or saved", QStringLiteral("B"), false, false, true, std::nullopt, false},
        {"list fails", QStringLiteral("B"), false, true, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.choices.savedId = c.saved;
        // Differs from the default mode, so the check below can tell a mode that was read from one
        // that was not.
        rig.choices.savedMode = PriceTagQuantityMode::manual;
        rig.choices.readFails = c.settingsUnreadable;
        rig.templates.listFails = c.listFails;
        // This replaces the whole object and puts `listFails` back to false, so a row cannot ask
        // for both.
        if (c.noTemplates) rig.templates = MemoryPriceTagTemplates({});
        const auto& s = rig.start().state();
        EXPECT_FALSE(s.isLoadingTemplates()) << c.name;
        EXPECT_FALSE(s.isLoadingTemplate) << c.name;
        // Turned into an optional id, so that "nothing selected" can be compared with the table as
        // well.
        EXPECT_EQ(s.selected ? std::optional(s.selected->id) : std::nullopt, c.selected) << c.name;
        if (c.selected) {
            // Entries of the list have no size or elements; a usable selection proves that its
            // layout was fetched separately.
            EXPECT_TRUE(s.selected->isUsable()) << c.name << ": the layout was fetched";
            EXPECT_EQ(rig.choices.savedId, c.selected) << c.name;
        } else {
            EXPECT_EQ(rig.choices.savedId, c.saved) << c.name << ": nothing saved";
        }
        // With unreadable settings the mode cannot be read either, so it falls back to stock mode
        // although manual was saved.
        EXPECT_EQ(s.quantityMode, c.settingsUnreadable ? PriceTagQuantityMode::leftover : PriceTagQuantityMode::manual)
            << c.name;
        EXPECT_EQ(s.loadFailed(), c.loadFailed) << c.name;
        // Unreadable settings are passed over in silence. Only the failed list is reported, and
        // only once.
        EXPECT_EQ(rig.problems(), c.loadFailed ? QStringList{text("PRICE_TAG_TEMPLATE_LOAD_FAILED")} : QStringList())
            << c.name;
        EXPECT_EQ(s.templates.size(), c.noTemplates || c.listFails ? 0u : 3u) << c.name;
    }
}

// The newest choice wins even when an older layout answers later; the older answer, and an older
// failure, change nothing.
TEST(PriceTagPrintBloc, onlyTheNewestTemplateChoiceTakesEffect) {
    for (const bool olderFails : {false, true}) {
        Rig rig;
        auto& bloc = rig.start();
        ASSERT_EQ(rig.state().selected->id, QStringLiteral("A"));
        // Set after the start, so that "A" loads at once. From here C answers after 100 ms and B
        // after 300 ms, although B is asked for first.
        rig.templates.delays = {{QStringLiteral("B"), 300ms}, {QStringLiteral("C"), 100ms}};
        if (olderFails) rig.templates.failing = {QStringLiteral("B")};
        bloc.add(PriceTagPrintTemplateSelected{QStringLiteral("B")});
        bloc.add(PriceTagPrintTemplateSelected{QStringLiteral("C")});
        // No time passes here: both requests are under way and neither has answered.
        rig.settle();
        EXPECT_TRUE(rig.state().isLoadingTemplate);
        rig.settle(100ms);
        EXPECT_EQ(rig.state().selected->id, QStringLiteral("C"));
        EXPECT_FALSE(rig.state().isLoadingTemplate);
        // Brings the total to 300 ms, when the answer or failure for B arrives. It must change
        // neither the selection nor the saved id, and it must not add a problem.
        rig.settle(200ms);
        EXPECT_EQ(rig.state().selected->id, QStringLiteral("C")) << "the late answer for B is dropped";
        EXPECT_EQ(rig.choices.savedId, QStringLiteral("C"));
        EXPECT_TRUE(rig.problems().isEmpty()) << "a dropped failure is not reported";
    }
}

// The failure is switched on after the start, so there is a loaded template to keep. The saved id
// must stay at "A" too, or the next start would ask for the template that failed.
TEST(PriceTagPrintBloc, aLayoutThatFailsKeepsThePreviousTemplate) {
    Rig rig;
    auto& bloc = rig.start();
    rig.templates.failing = {QStringLiteral("B")};
    bloc.add(PriceTagPrintTemplateSelected{QStringLiteral("B")});
    rig.settle();
    EXPECT_EQ(rig.state().selected->id, QStringLiteral("A"));
    EXPECT_FALSE(rig.state().isLoadingTemplate);
    EXPECT_EQ(rig.problems(), QStringList{text("PRICE_TAG_TEMPLATE_LOAD_FAILED")});
    EXPECT_EQ(rig.choices.savedId, QStringLiteral("A"));
}

TEST(PriceTagPrintBloc, printAllCountsLabelsByMode) {
    if (!hasTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed (poppler-utils)";
    struct Case {
        const char* name;
        PriceTagQuantityMode mode;
        const char* count;
        const char* shop;
        int products;  // of the rig's three (stocks 2.3, 0, -1)
        int pages;     // printed; 0 = refused with `problem`
        const char* problem;
    };
    // The typed count applies to each product: " 12 " is trimmed and gives 3 * 12 = 36 pages. In
    // stock mode the typed 7 is ignored and stocks of 2.3, 0 and -1 give 3 + 0 + 0 = 3. The limit
    // is on the total and includes 1000 itself.
    const Case cases[] = {
        {"typed count for every product", PriceTagQuantityMode::manual, " 12 ", "shop-1", 3, 36, nullptr},
        {"count 0", PriceTagQuantityMode::manual, "0", "shop-1", 3, 0, "PRICE_TAG_NO_QUANTITY"},
        {"no count", PriceTagQuantityMode::manual, "", "shop-1", 3, 0, "PRICE_TAG_NO_QUANTITY"},
        {"not a number", PriceTagQuantityMode::manual, "abc", "shop-1", 3, 0, "PRICE_TAG_NO_QUANTITY"},
        {"no products", PriceTagQuantityMode::manual, "5", "shop-1", 0, 0, "PRICE_TAG_NO_QUANTITY"},
        {"1000 labels are allowed", PriceTagQuantityMode::manual, "1000", "shop-1", 1, 1000, nullptr},
        {"1001 are too many", PriceTagQuantityMode::manual, "1001", "shop-1", 1, 0, "PRICE_TAG_TOO_MANY"},
        {"stock rounded up, none for no stock", PriceTagQuantityMode::leftover, "7", "shop-1", 3, 3, nullptr},
        {"no shop: no stock", PriceTagQuantityMode::leftover, "", "", 3, 0, "PRICE_TAG_NO_REMAINS"},
    };
    for (const Case& c : cases) {
        Rig rig;
        // Keeps the first products only, so the rows with one product print the juice.
        rig.products.resize(std::size_t(c.products));
        rig.shop = QString::fromLatin1(c.shop);
        if (c.pages == 1000) {
            // The limit itself, on a label of the name only: a thousand barcodes take minutes here.
            PriceTagTemplateEntity plain = namedTemplate(QStringLiteral("A"));
            // Keeps the first element of the shelf label, which is the name.
            plain.properties.resize(1);
            rig.templates = MemoryPriceTagTemplates({plain});
        }
        auto& bloc = rig.start();
        // The three events are queued before anything runs and are handled in this order, so the
        // print already sees the new mode and count.
        bloc.add(PriceTagPrintQuantityModeChanged{c.mode});
        bloc.add(PriceTagPrintManualCountChanged{QString::fromLatin1(c.count)});
        bloc.add(PriceTagPrintPrintAllRequested{});
        rig.settle();
        // Also holds in the rows where the print is refused: the mode is saved when it changes,
        // not when something is printed.
        EXPECT_EQ(rig.choices.savedMode, c.mode) << c.name << ": the mode is remembered";
        EXPECT_FALSE(rig.state().isPrinting) << c.name;
        EXPECT_EQ(rig.pagesPrinted(), c.pages) << c.name;
        // One effect for the whole print, however many labels it has.
        EXPECT_EQ(rig.printed(), c.pages > 0 ? 1 : 0) << c.name;
        if (c.problem) {
            // This message is a plural form and takes a number, which is the limit of 1000 and not
            // the count that was asked for.
            const QString expected = QString::fromLatin1(c.problem) == QLatin1String("PRICE_TAG_TOO_MANY")
                                         ? l10nPlural("PRICE_TAG_TOO_MANY", 1000)
                                         : text(c.problem);
            EXPECT_EQ(rig.problems(), QStringList{expected}) << c.name;
        } else {
            EXPECT_TRUE(rig.problems().isEmpty()) << c.name;
        }
    }
}

// The leftover print reads each product's stock in the dialog's shop: 2.3 gives three labels of
// that product only, and they carry its barcode.
TEST(PriceTagPrintBloc, leftoverLabelsCarryTheirProduct) {
    if (!hasTool("zbarimg")) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    Rig rig;
    auto& bloc = rig.start();
    // No mode is chosen first, so this prints in stock mode, the default of the remembered
    // choices.
    bloc.add(PriceTagPrintPrintAllRequested{});
    rig.settle();
    ASSERT_EQ(rig.system.jobs.size(), 1u);
    // An exact list: an additional label for the cheese or the tea, whose stocks are 0 and -1,
    // would make it differ.
    EXPECT_EQ(pdfBarcodes(rig.system.jobs.front().second),
              QStringList({QStringLiteral("4780000000014"), QStringLiteral("4780000000014"), QStringLiteral("4780000000014")}));
}

// A test print is one label of the previewed product whatever the mode and count, keeps the
// dialog open, and a full print asked for while it runs does nothing.
TEST(PriceTagPrintBloc, testPrintIsOneLabelOfThePreviewedProduct) {
    if (!hasTool("zbarimg")) GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    Rig rig;
    auto& bloc = rig.start();
    // Keeps the print running until the test moves the clock, which leaves room to ask for another
    // one meanwhile.
    rig.system.jobTime = 500ms;
    bloc.add(PriceTagPrintQuantityModeChanged{PriceTagQuantityMode::manual});
    bloc.add(PriceTagPrintManualCountChanged{QStringLiteral("40")});
    // Index 2 is the tea with a stock of -1. Its label is printed all the same, because a test
    // print looks neither at stock nor at the count of 40.
    bloc.add(PriceTagPrintPreviewIndexChanged{2});
    bloc.add(PriceTagPrintPreviewIndexChanged{3});   // past the end: ignored
    bloc.add(PriceTagPrintPreviewIndexChanged{-1});  // ignored
    rig.settle();
    EXPECT_EQ(rig.state().previewIndex, 2);
    bloc.add(PriceTagPrintTestPrintRequested{});
    rig.settle();
    EXPECT_TRUE(rig.state().isPrinting);
    EXPECT_TRUE(rig.state().isTestPrinting);
    // 3 products * 40 = 120 labels are within the limit, so only the running print can be the
    // reason that nothing comes of it.
    bloc.add(PriceTagPrintPrintAllRequested{});  // passes its own checks, then meets the running print
    rig.settle(500ms);
    // The first 500 ms end the test print. The second give a full print that was wrongly started
    // or queued the time to show up as another job.
    rig.settle(500ms);
    ASSERT_EQ(rig.system.jobs.size(), 1u) << "the full print was ignored";
    EXPECT_EQ(pdfBarcodes(rig.system.jobs.front().second), QStringList{QStringLiteral("4780000000038")});
    EXPECT_FALSE(rig.state().isPrinting);
    EXPECT_TRUE(rig.state().isTestPrinting) << "kept after the print";
    EXPECT_EQ(rig.printed(), 0);
    EXPECT_TRUE(rig.problems().isEmpty());
}

TEST(PriceTagPrintBloc, printProblemsAreReportedEachTime) {
    struct Case {
        const char* name;
        bool noPrinters;
        bool refused;
        bool forbiddenImage;
        bool unusableTemplate;
        const char* problem;
    };
    // Each row breaks one thing only, so the message can be traced to it. Apart from the refusal,
    // all of them stop the print before a job is submitted.
    const Case cases[] = {
        {"no printer", true, false, false, false, "PRICE_TAG_NO_PRINTER"},
        {"the printer refuses", false, true, false, false, "PRICE_TAG_PRINT_FAILED"},
        {"a template image that may not be fetched", false, false, true, false, "PRICE_TAG_IMAGE_UNAVAILABLE"},
        {"a template without a size", false, false, false, true, "PRICE_TAG_TEMPLATE_LOAD_FAILED"},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.noPrinters) rig.system.printers.clear();
        rig.system.takesJobs = !c.refused;
        PriceTagTemplateEntity tag = namedTemplate(QStringLiteral("A"));
        // The image has a file URL, which the fetcher must turn down. The rest of the label is in
        // order, so the missing picture alone has to stop the print.
        if (c.forbiddenImage) {
            auto picture = tagElement(QString(), PriceTagPropertyType::image, 40, 2, 16, 8);
            picture.imageUrl = QStringLiteral("file:///etc/hostname");
            tag.properties.push_back(picture);
        }
        // The start accepts this layout without a report: the count after the first press must be
        // 1. The problem appears only when printing is tried.
        if (c.unusableTemplate) tag.heightMm = 0;
        rig.templates = MemoryPriceTagTemplates({tag});
        QNetworkAccessManager network;
        QTemporaryDir cache;
        TemplateImageFetcher images(network, cache.path());
        auto& bloc = rig.start(&images);
        // The same problem twice is reported twice.
        for (int i = 1; i <= 2; ++i) {
            bloc.add(PriceTagPrintTestPrintRequested{});
            rig.settle();
            EXPECT_FALSE(rig.state().isPrinting) << c.name;
            EXPECT_EQ(rig.problems().size(), i) << c.name;
            // value() gives an empty string for an index past the end, so a missing report fails
            // the comparison instead of crashing the test.
            EXPECT_EQ(rig.problems().value(i - 1), text(c.problem)) << c.name;
        }
        EXPECT_EQ(rig.printed(), 0) << c.name;
        // A refused job did reach the print service, and two presses leave two of them.
        const bool submitted = c.refused;
        EXPECT_EQ(rig.system.jobs.size(), submitted ? 2u : 0u) << c.name;
    }
}

// Closing the controller while a print runs: the print's end changes nothing any more.
TEST(PriceTagPrintBloc, closedWhilePrintingStaysQuiet) {
    Rig rig;
    auto& bloc = rig.start();
    rig.system.jobTime = 1000ms;
    bloc.add(PriceTagPrintTestPrintRequested{});
    rig.settle();
    ASSERT_TRUE(rig.state().isPrinting);
    const std::size_t before = rig.seen.size();
    bloc.close();
    // Exactly the job's length, so the print does finish during this call.
    rig.settle(1000ms);
    EXPECT_EQ(rig.seen.size(), before);
    EXPECT_TRUE(rig.state().isPrinting);
}

TEST(PriceTagPrintBloc, textForms) {
    EXPECT_EQ(PriceTagPrintTemplateSelected{QStringLiteral("t1")}.toString(),
              QStringLiteral("PriceTagPrintEvent.templateSelected(id: t1)"));
    EXPECT_EQ(PriceTagPrintQuantityModeChanged{PriceTagQuantityMode::manual}.toString(),
              QStringLiteral("PriceTagPrintEvent.quantityModeChanged(mode: PriceTagQuantityMode.manual)"));
    // Only the beginning is compared, which leaves the rest of the text free to change with the
    // state's fields.
    EXPECT_TRUE(PriceTagPrintState{}.toString().startsWith(QStringLiteral("PriceTagPrintState(templates: ")));
}

// Checks the counting rules directly on the function, without a controller, printer or PDF tool,
// so it also runs where pdfinfo is not installed.
TEST(PriceTagPrintItems, countsByMode) {
    auto stockedIn = [](double stock, const QString& shop = QStringLiteral("shop-1")) {
        PriceTagProductEntity product = shelfProduct(QStringLiteral("P"), QStringLiteral("4780000000014"));
        product.stockByShopId = {{QStringLiteral("other"), 50}, {shop, stock}};
        return product;
    };
    const std::vector<PriceTagProductEntity> three{stockedIn(2.3), stockedIn(0), stockedIn(-1)};
    struct Case {
        const char* name;
        PriceTagQuantityMode mode;
        const char* count;
        const char* shop;
        // One entry for each item returned. Products that get no labels are left out instead of
        // listed with zero: stocks of 2.3, 0 and -1 give {3}, not {3, 0, 0}.
        std::vector<int> copies;
    };
    // The last row passes an empty shop id, which matches neither "other" nor "shop-1", so the 50
    // pieces in the other shop add nothing.
    const Case cases[] = {
        {"typed count for every product", PriceTagQuantityMode::manual, " 12 ", "shop-1", {12, 12, 12}},
        {"zero", PriceTagQuantityMode::manual, "0", "shop-1", {}},
        {"empty", PriceTagQuantityMode::manual, "", "shop-1", {}},
        {"not a number", PriceTagQuantityMode::manual, "abc", "shop-1", {}},
        {"stock rounded up, none for no stock", PriceTagQuantityMode::leftover, "", "shop-1", {3}},
        {"stock of another shop does not count", PriceTagQuantityMode::leftover, "", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<int> copies;
        for (const auto& item : priceTagPrintItems(three, c.mode, QString::fromLatin1(c.count), QString::fromLatin1(c.shop)))
            copies.push_back(item.copies);
        EXPECT_EQ(copies, c.copies) << c.name;
    }
}
