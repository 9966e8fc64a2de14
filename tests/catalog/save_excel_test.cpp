// The spreadsheet save: the file written is read back by openpyxl, an independent reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/local_source/shop_clock.h"
#include "core/services/logging/log.h"
#include "core/services/localization/localization.h"
#include "shared/data/xlsx/xlsx_stream.h"
#include "shared/presentation/dialogs/save_excel_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTreeView>
#include "support/fake_clock.h"
#include "support/run_sync.h"
#include "support/small_disk.h"
#include "support/temp_folders.h"

namespace marvo {
namespace {

using test::runSync;

// QProcess::execute waits for the child and gives a negative value when python3 cannot be started
// or crashes, so a missing interpreter and a missing module both come back as false. Each call
// starts a Python process.
bool hasOpenpyxl() {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// Prints one line per cell: "sheet!A1|type|value|format|bold|fill", then "width:A=..." lines.
QString readBack(const QString& path) {
    // An empty cell is skipped unless it is bold, so an absent number prints no line at all. After
    // the fill comes the horizontal alignment; a cell with neither ends in two bare bars, as in
    // "Catalog!A2|int|1|#,##0.###|False||".
    const QString script = QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets:" + ",".join(wb.sheetnames))
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.font.b: continue
            fill = c.fill.fgColor.rgb if c.fill and c.fill.fill_type == "solid" else ""
            print("%s!%s|%s|%s|%s|%s|%s|%s" % (ws.title, c.coordinate, type(c.value).__name__, c.value,
                  c.number_format, c.font.b, fill, c.alignment.horizontal or ""))
    for key, dim in sorted(ws.column_dimensions.items()):
        print("width:%s=%g" % (key, dim.width))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    python.waitForFinished(30000);
    // An EXPECT and not an ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a QString. After a failed script the caller therefore still gets
    // whatever was printed.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// One header row and two products, the second with no price. Tests reach into it by index:
// sheets[0].rows[1][1] is the first product's name, which a spreadsheet calls B2, since the header
// is row 1 there.
XlsxWorkbook smallCatalogue() {
    XlsxSheet sheet{QStringLiteral("Catalog"),
                    {{XlsxCell::headerText(QStringLiteral("No")), XlsxCell::headerText(QStringLiteral("Name")),
                      XlsxCell::headerText(QStringLiteral("Price"))},
                     {XlsxCell::ofNumber(1.0), XlsxCell::ofText(QStringLiteral("Молоко 3,2%")),
                      XlsxCell::ofNumber(12500.125)},
                     {XlsxCell::ofNumber(2.0), XlsxCell::ofText(QStringLiteral("A much longer product name")),
                      XlsxCell::ofNumber(std::optional<double>{})}}};
    return XlsxWorkbook{{sheet}};
}

// Answers the dialog with a fixed path and remembers what it was asked.
struct ScriptedChooser {
    // Empty until a test sets it, and an empty answer stands for a cancelled dialog.
    std::optional<QString> answer;
    std::vector<SaveFileRequest> asked;
    SaveFileChooser chooser() {
        // The lambda keeps a pointer to this struct, so the struct must outlive the chooser. The
        // answer is read when the dialog is asked, not when chooser() is called.
        return [this](SaveFileRequest request) -> QCoro::Task<std::optional<QString>> {
            asked.push_back(request);
            co_return answer;
        };
    }
};

class SaveExcel : public ::testing::Test {
protected:
    void SetUp() override { Log::init(); }
    test::TempFolders folders;
    QTemporaryDir dir;
    // Fixed at 09:05:04 on 7 March 2026, which the suggested name turns into "2026-03-07_0905",
    // without the seconds. It must stay declared above the clock, which is built with its address:
    // members are constructed in the order of their declaration.
    test::FakeClock computer{QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))};
    ShopClock clock{std::weak_ptr<const LocalStorage>(), &computer};  // no stored zone: the computer's
    ScriptedChooser dialog;
    QString at(const QString& name) const { return QDir(dir.path()).filePath(name); }
};

TEST_F(SaveExcel, writesSheetHeaderNumbersAndWidthsAnOutsideReaderSees) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    // No extension here on purpose: the path that comes back must be the one with ".xlsx" added,
    // and that is the file read back below.
    dialog.answer = at(QStringLiteral("catalogue"));
    const auto saved = runSync(saveExcelWithDialog(smallCatalogue(), QStringLiteral("Catalog"), dialog.chooser(), clock));

    ASSERT_EQ(saved, at(QStringLiteral("catalogue.xlsx")));
    // Fatal on failure, since the next lines index asked[0]; the count also shows that one save
    // asks once.
    ASSERT_EQ(dialog.asked.size(), 1U);
    EXPECT_EQ(dialog.asked[0].suggestedName, QStringLiteral("Catalog_2026-03-07_0905.xlsx"));
    EXPECT_EQ(dialog.asked[0].extension, QStringLiteral("xlsx"));
    const QStringList lines = readBack(*saved).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Python types tell how the numbers arrived: 1.0 is read back as the int 1, while 12500.125
    // stays a float. Header cells carry the grey fill, bold and centring; data cells have none of
    // these.
    const QStringList expected{
        QStringLiteral("sheets:Catalog"),
        QStringLiteral("Catalog!A1|str|No|General|True|FFD0D0D0|center"),
        QStringLiteral("Catalog!B1|str|Name|General|True|FFD0D0D0|center"),
        QStringLiteral("Catalog!C1|str|Price|General|True|FFD0D0D0|center"),
        QStringLiteral("Catalog!A2|int|1|#,##0.###|False||"),
        QStringLiteral("Catalog!B2|str|Молоко 3,2%|General|False||"),
        QStringLiteral("Catalog!C2|float|12500.125|#,##0.###|False||"),
        QStringLiteral("Catalog!A3|int|2|#,##0.###|False||"),
        QStringLiteral("Catalog!B3|str|A much longer product name|General|False||"),
    };
    // Each line is looked up separately rather than comparing whole lists, because the output also
    // holds the width lines, whose exact figures are not fixed here.
    for (const QString& line : expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("Catalog!C3"))) << "an absent number leaves its cell empty";
    // Widths follow the longest text of each column: the name column is wider than the price's.
    auto width = [&](const QString& column) {
        // A column without a width line gives 0.0. If C had none, the comparison with B would
        // still pass, but the floor of 10.0 for C would fail.
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("width:%1=").arg(column))) return line.section('=', 1).toDouble();
        return 0.0;
    };
    EXPECT_GT(width(QStringLiteral("B")), width(QStringLiteral("C")));
    // "A much longer product name" has 26 characters, the longest text in column B.
    EXPECT_GE(width(QStringLiteral("B")), 26.0);
    EXPECT_GE(width(QStringLiteral("C")), 10.0);  // "12 500.125"
}

TEST_F(SaveExcel, extensionIsAppendedUnlessThePathEndsWithItInAnyCase) {
    // Only the very end of the path counts: "x.xlsx.bak" gets a second ".xlsx", and "x.xls" is not
    // taken for the newer format. An ending already there keeps the case the user typed.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("/d/x"), QStringLiteral("/d/x.xlsx")},
        {QStringLiteral("/d/x.xlsx"), QStringLiteral("/d/x.xlsx")},
        {QStringLiteral("/d/x.XLSX"), QStringLiteral("/d/x.XLSX")},
        {QStringLiteral("/d/x.Xlsx"), QStringLiteral("/d/x.Xlsx")},
        {QStringLiteral("/d/x.xls"), QStringLiteral("/d/x.xls.xlsx")},
        {QStringLiteral("/d/x.xlsx.bak"), QStringLiteral("/d/x.xlsx.bak.xlsx")},
    };
    for (const auto& [chosen, written] : cases) EXPECT_EQ(withExcelExtension(chosen), written) << chosen.toStdString();
}

// The scripted answer is left unset, so the chooser returns nothing and the save must end with an
// empty result instead of an exception.
TEST_F(SaveExcel, cancellingWritesNothing) {
    const auto saved = runSync(saveExcelWithDialog(smallCatalogue(), QStringLiteral("Catalog"), dialog.chooser(), clock));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Compares the whole message, so a log text with details added to it would not be found.
bool logged(const QString& message) {
    for (const LogEntry& e : Log::viewer().history())
        if (e.message == message) return true;
    return false;
}

TEST_F(SaveExcel, anUnencodableWorkbookFailsAndKeepsTheFileItWouldReplace) {
    QFile old(at(QStringLiteral("old.xlsx")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous export");
    old.close();
    XlsxWorkbook broken = smallCatalogue();
    // Excel allows neither square brackets nor more than 31 characters in a sheet name, so this
    // name breaks two rules at once and the failure comes from encoding, not from the disk.
    broken.sheets[0].name = QStringLiteral("a name [with brackets] and over thirty-one characters");
    dialog.answer = at(QStringLiteral("old.xlsx"));

    try {
        runSync(saveExcelWithDialog(broken, QStringLiteral("Catalog"), dialog.chooser(), clock));
        // Reached only when nothing was thrown. Without it a save that wrongly succeeded would
        // pass over the catch block unnoticed.
        ADD_FAILURE() << "the save succeeded";
    } catch (const XlsxEncodeError& error) {
        EXPECT_STREQ(error.what(), "Failed to encode Excel file");
    }
    EXPECT_TRUE(logged(QStringLiteral("Error saving Excel file")));
    // Opening again goes by path, so this reads whichever file now stands under the name, even if
    // the old one had been swapped out.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous export"));
}

TEST_F(SaveExcel, aWriteIntoAMissingFolderIsReported) {
    // The folder "gone" is never created, so the workbook itself is fine and only the writing can
    // fail.
    dialog.answer = at(QStringLiteral("gone/catalogue.xlsx"));
    EXPECT_THROW(runSync(saveExcelWithDialog(smallCatalogue(), QStringLiteral("Catalog"), dialog.chooser(), clock)),
                 XlsxWriteError);
    EXPECT_TRUE(logged(QStringLiteral("Error saving Excel file")));
}

// A write cut short (here by a file size limit, which holds even for root) leaves the old file
// whole and no partial file beside it.
TEST_F(SaveExcel, aWriteCutShortLeavesTheReplacedFileWhole) {
    const QString target = at(QStringLiteral("catalogue.xlsx"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous export");
    old.close();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the code under test can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from the saved limits leaves the hard limit alone. Only the soft one is lowered,
    // and a process may raise that again without special rights.
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        // Called directly, with no dialog or encoding in between. The 65,536 bytes are well over
        // the 4,096 allowed, so the write cannot complete.
        writeFileReplacing(target, QByteArray(64 * 1024, 'x'));
    } catch (const XlsxWriteError&) {
        threw = true;
    }
    // The limit is lifted before the handler is put back, so the signal stays ignored for as long
    // as the limit holds. The checks come after both, because an ASSERT that returned earlier
    // would leave the limit on for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous export"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("catalogue.xlsx")});
}

// The save dialog speaks the program's language whatever the computer's, opens in the documents
// folder, and proposes a short name: no spaces, the date once.
TEST(SaveExcelDialog, inTheProgramsLanguageInTheDocumentsFolderWithAShortName) {
    Localization::initialize(QStringLiteral("ru"));
    test::FakeClock computer{QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))};
    const ShopClock clock{std::weak_ptr<const LocalStorage>(), &computer};
    // This name already contains dates, so only its space becomes an underscore and no time stamp
    // is added. "Catalog" below has no date and gets the clock's date and time.
    const SaveFileRequest request{l10n("CATALOG_XLSX_SAVE_DIALOG_TITLE"), suggestedExcelFileName(QStringLiteral("Продажи 2026-03-01_2026-03-07"), clock),
                                  QStringLiteral("xlsx")};
    EXPECT_EQ(request.suggestedName, QStringLiteral("Продажи_2026-03-01_2026-03-07.xlsx"));
    EXPECT_EQ(suggestedExcelFileName(QStringLiteral("Catalog"), clock), QStringLiteral("Catalog_2026-03-07_0905.xlsx"));
    // The dialog is made without a parent, so the test has to own and delete it.
    std::unique_ptr<QFileDialog> dialog(makeSaveFileDialog(nullptr, request));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Сохранить таблицу"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Сохранить"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Reject), l10n("CANCEL"));
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName), QStringLiteral("Имя файла:"));
    // Canonical paths resolve symbolic links, so two spellings of one folder compare equal. The
    // next check rules out the working directory, where QFileDialog opens when it is given no
    // folder.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documentsFolder()).canonicalPath());
    EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    EXPECT_EQ(dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1), request.suggestedName);
}


// A text over a cell's limit used to fail the whole workbook ("Failed to encode Excel file"); it
// is cut with a mark, and every other cell is written as it was.
TEST_F(SaveExcel, aTextOverTheCellsLimitIsCutAndTheRestIsWhole) {
    if (!hasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    XlsxWorkbook book = smallCatalogue();
    QString note;
    for (int i = 0; i < 4000; ++i) note += QStringLiteral("0123456789");  // 40,000 characters
    book.sheets[0].rows[1][1] = XlsxCell::ofText(note);
    dialog.answer = at(QStringLiteral("long.xlsx"));
    const auto saved = runSync(saveExcelWithDialog(book, QStringLiteral("Catalog"), dialog.chooser(), clock));
    ASSERT_EQ(saved, at(QStringLiteral("long.xlsx")));
    QProcess python;
    // The expected 32767 characters are 32,766 from the start of the note plus the ellipsis. The
    // note is passed as the second argument so that Python can compare the kept part itself; C2,
    // B3 and the row count show the rest is intact.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Catalog']
cut = ws['B2'].value
print(len(cut), cut[-1] == '\u2026', cut[:-1] == sys.argv[2][:len(cut) - 1], ws['C2'].value, ws['B3'].value, ws.max_row)
)"),
                                                   *saved, note});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("32767 True True 12500.125 A much longer product name 3"))
        << python.readAllStandardError().toStdString();
}

// A full disk is named as the system names it, wherever it fills up: under the file being
// replaced, or under the scratch folder the workbook is packed in. The file there before stays,
// and nothing is left on the full disk.
TEST_F(SaveExcel, aFullDiskIsNamedByTheSystemsOwnWords) {
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool scratchFull : {false, true}) {
        SCOPED_TRACE(scratchFull ? "the scratch folder's disk" : "the target's disk");
        test::SmallDisk disk(64);
        if (!disk.mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (not root)";
        // In the first round the target lies on the small disk. In the second the target is in the
        // ordinary folder and the small disk serves as the scratch folder.
        const QString target = scratchFull ? at(QStringLiteral("catalogue.xlsx")) : disk.filePath(QStringLiteral("catalogue.xlsx"));
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous export");
        old.close();
        // Filled only after the old file is written, since a full disk could not take it.
        disk.fill();
        const QByteArray tmpdir = qgetenv("TMPDIR");
        if (scratchFull) qputenv("TMPDIR", QFile::encodeName(disk.filePath(QString())));
        XlsxWorkbook book = smallCatalogue();
        for (int i = 0; i < 2000; ++i)  // more than the disk's last free page holds
            book.sheets[0].rows.push_back({XlsxCell::ofNumber(double(i)), XlsxCell::ofText(QStringLiteral("Product %1 on the shelf").arg(i))});
        dialog.answer = target;
        QString failure;
        bool diskFull = false;
        try {
            runSync(saveExcelWithDialog(book, QStringLiteral("Catalog"), dialog.chooser(), clock));
        } catch (const XlsxDiskFull& e) {
            diskFull = true;
            failure = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Put back before the checks, because a failing ASSERT leaves the function and later tests
        // would inherit the full scratch folder.
        if (scratchFull) qputenv("TMPDIR", tmpdir);
        EXPECT_TRUE(diskFull) << failure.toStdString();
        EXPECT_TRUE(failure.contains(noSpace)) << failure.toStdString();
        // This is QSaveFile's text after cancelWriting(); it would hide the real cause from the
        // user.
        EXPECT_FALSE(failure.contains(QStringLiteral("Writing canceled by application"))) << failure.toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("previous export"));
        old.close();
        // The filler comes from fill(). With the scratch folder on this disk the target lies
        // elsewhere, so the filler must be alone; any further name would be a leftover of the
        // save.
        EXPECT_EQ(disk.files(), scratchFull ? QStringList{QStringLiteral("filler")}
                                            : (QStringList{QStringLiteral("catalogue.xlsx"), QStringLiteral("filler")}));
    }
}

// Qt's own texts of the save dialog (the sidebar's computer, the list's columns, a folder's type)
// speak the program's language, and follow it when the cashier switches at run time.
TEST(SaveExcelDialog, qtsOwnTextsSpeakTheProgramsLanguageAndFollowASwitch) {
    struct Case {
        const char* locale;
        QStringList columns;
        QString computer;
        QString folder;
    };
    // Russian comes first and last: the first round matches the language already set, and the last
    // shows that switching back works too.
    const Case cases[] = {
        {"ru", {QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Тип"), QStringLiteral("Дата изменения")},
         QStringLiteral("Компьютер"), QStringLiteral("Папка")},
        {"en", {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Date Modified")},
         QStringLiteral("Computer"), QStringLiteral("Folder")},
        {"uz", {QStringLiteral("Nomi"), QStringLiteral("Hajmi"), QStringLiteral("Turi"), QStringLiteral("O'zgartirilgan sana")},
         QStringLiteral("Kompyuter"), QStringLiteral("Jild")},
        {"ru", {QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Тип"), QStringLiteral("Дата изменения")},
         QStringLiteral("Компьютер"), QStringLiteral("Папка")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("exports")));
    // One dialog open across the switches, as the cashier may leave it; each case also opens one anew.
    Localization::setLocale(QStringLiteral("ru"));
    // Built once under Russian, this dialog can show the later languages only if it follows each
    // switch. The fresh one is built after the switch and tests the starting texts instead.
    std::unique_ptr<QFileDialog> kept(makeSaveFileDialog(nullptr, {QStringLiteral("Save"), QStringLiteral("a.xlsx"), QStringLiteral("xlsx")}));
    kept->setDirectory(dir.path());
    kept->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Localization::setLocale(QString::fromLatin1(c.locale));
        std::unique_ptr<QFileDialog> fresh(makeSaveFileDialog(nullptr, {QStringLiteral("Save"), QStringLiteral("a.xlsx"), QStringLiteral("xlsx")}));
        fresh->setDirectory(dir.path());
        fresh->show();
        for (QFileDialog* dialog : {kept.get(), fresh.get()}) {
            // "treeView" and "sidebar" are the object names inside Qt's own, non-native dialog.
            // findChild returns null if no such child exists, hence the fatal checks before use.
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            QStringList columns;
            for (int i = 0; i < 4; ++i) columns << list->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_EQ(columns, c.columns);
            // The folder inside the shown one, once the file model has read it.
            const auto* files = qobject_cast<const QFileSystemModel*>(list->model());
            ASSERT_NE(files, nullptr);
            const QModelIndex folder = files->index(dir.filePath(QStringLiteral("exports")));
            ASSERT_TRUE(folder.isValid());
            EXPECT_TRUE(waitUntil([&] { return files->type(folder) == c.folder; })) << files->type(folder).toStdString();
        }
        auto* sidebar = fresh->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        QStringList places;
        // The other places in the sidebar depend on the machine, so the test only asks that the
        // computer's name is among them.
        for (int i = 0; i < sidebar->model()->rowCount(); ++i) places << sidebar->model()->index(i, 0).data().toString();
        EXPECT_TRUE(places.contains(c.computer)) << places.join(u'|').toStdString();
    }
    Localization::setLocale(QStringLiteral("ru"));
}

}  // namespace
}  // namespace marvo
