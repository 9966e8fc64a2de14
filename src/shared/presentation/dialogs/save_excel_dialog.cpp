/*
 * Asks where to save a workbook, encodes it on a pool thread and writes the file, as one awaitable
 * step. The place comes from a chooser function, which systemSaveFileChooser() supplies with a Qt
 * file dialog. An empty result means the user chose nothing; failures reach the caller as
 * exceptions.
 */
#include "shared/presentation/dialogs/save_excel_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>

#include "core/local_source/shop_clock.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

// Exceptions do not cross the pool's thread: the encoding comes back with its failure, if any.
struct Encoded {
    QByteArray bytes;
    // Null when the encoding succeeded; otherwise `bytes` is empty.
    std::exception_ptr failure;
};

Encoded encodeOffThread(const XlsxWorkbook& workbook) {
    try {
        return {encodeXlsx(workbook), nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

// The parameters are taken by value because they live in the coroutine across its suspension.
QCoro::Task<std::optional<QString>> askSystemDialog(QPointer<QWidget> parent, SaveFileRequest request) {
    auto* dialog = makeSaveFileDialog(parent, request);
    // Filled while the dialog is open, so the path is at hand after awaitDialog() without asking a
    // dialog that is due for deletion.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& file) { *chosen = file; });
    const int result = co_await awaitDialog(dialog);
    if (result != QDialog::Accepted || chosen->isEmpty()) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace

QFileDialog* makeSaveFileDialog(QWidget* parent, const SaveFileRequest& request) {
    // Qt's own dialog rather than the system's: the system's speaks the computer's language, this
    // one the program's, and it opens in the documents folder rather than the program's own.
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.%1").arg(request.extension));
    // Completes a name typed without an extension: "stock" becomes "stock.xlsx" when the extension
    // is "xlsx".
    dialog->setDefaultSuffix(request.extension);
    dialog->setLabelText(QFileDialog::LookIn, l10n("FILE_DIALOG_LOOK_IN"));
    dialog->setLabelText(QFileDialog::FileName, l10n("FILE_DIALOG_FILE_NAME"));
    dialog->setLabelText(QFileDialog::FileType, l10n("FILE_DIALOG_FILE_TYPE"));
    dialog->setLabelText(QFileDialog::Accept, l10n("SAVE"));
    dialog->setLabelText(QFileDialog::Reject, l10n("CANCEL"));
    dialog->setDirectory(documentsFolder());
    dialog->selectFile(request.suggestedName);
    return dialog;
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath() also succeeds for a folder that already exists, so home is used only when there is
    // no documents path or it cannot be created.
    if (documents.isEmpty() || !QDir().mkpath(documents)) return QDir::homePath();
    return documents;
}

QString compactFileName(const QString& name) {
    // Trimmed and collapsed first, so outer or repeated spaces leave no stray underscores: " Stock
    // 12/05: all " ends as "Stock_12-05-_all".
    QString out = name.simplified();
    out.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) out.replace(c, u'-');
    return out;
}

SaveFileChooser systemSaveFileChooser(QWidget* parent) {
    // The chooser may be called after the parent has gone; the dialog then opens without one.
    QPointer<QWidget> guarded(parent);
    return [guarded](SaveFileRequest request) { return askSystemDialog(guarded, std::move(request)); };
}

QString suggestedExcelFileName(const QString& baseName, const ShopClock& clock) {
    // A name that already tells its date is not given the date again.
    static const QRegularExpression dated(QStringLiteral("\\d{4}-\\d{2}-\\d{2}|\\d{2}\\.\\d{2}\\.\\d{4}|\\d{8}"));
    // Matched after compacting, so "Stock 2024/05/01" counts as dated too and becomes
    // "Stock_2024-05-01.xlsx".
    const QString base = compactFileName(baseName);
    if (dated.match(base).hasMatch()) return base + QStringLiteral(".xlsx");
    // Both values go in with one arg() call, so a "%2" inside the base name is not taken for a
    // placeholder. The time has no colon, which compactFileName() would have replaced.
    return QStringLiteral("%1_%2.xlsx").arg(base, clock.now().toString(QStringLiteral("yyyy-MM-dd_HHmm")));
}

QString withExcelExtension(const QString& path) {
    // "A.XLSX" stays as it is, "a.xls" becomes "a.xls.xlsx".
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".xlsx");
}

QCoro::Task<std::optional<QString>> saveExcelWithDialog(XlsxWorkbook workbook, QString baseName,
                                                        SaveFileChooser choose, const ShopClock& clock) {
    try {
        // The clock is read only here, before the first suspension.
        SaveFileRequest request{l10n("CATALOG_XLSX_SAVE_DIALOG_TITLE"), suggestedExcelFileName(baseName, clock),
                                QStringLiteral("xlsx")};
        auto asking = choose(std::move(request));
        const std::optional<QString> chosen = co_await std::move(asking);
        if (!chosen || chosen->isEmpty()) co_return std::nullopt;
        // Applied whatever the chooser was, since one passed in by the caller need not add the
        // suffix.
        const QString path = withExcelExtension(*chosen);
        QFuture<Encoded> encoding = QtConcurrent::run(encodeOffThread, std::move(workbook));
        Encoded encoded = co_await encoding;
        // Rethrown on the awaiting side, so encoding and writing failures share the handler below.
        // Nothing has been written yet, so a failed encoding leaves an existing file as it was.
        if (encoded.failure) std::rethrow_exception(encoded.failure);
        writeFileReplacing(path, encoded.bytes);
        Log::d(QStringLiteral("Excel file saved at: ") + path);
        co_return path;
    } catch (const std::exception& error) {
        Log::e(QStringLiteral("Error saving Excel file"), error);
        // Logged and passed on: the caller still has to tell the user, and can tell a failure from
        // a cancelled dialog.
        throw;
    }
}

}  // namespace marvo
