#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "shared/data/xlsx/xlsx_workbook.h"

class QFileDialog;
class QWidget;

namespace marvo {

class ShopClock;

// What a save dialog is asked: its title, the proposed file name and the one extension offered.
struct SaveFileRequest {
    QString title;
    QString suggestedName;
    QString extension;
    bool operator==(const SaveFileRequest&) const = default;
};

// Asks the user where to save; an empty answer means cancelled. The system's dialog by default,
// a scripted answer in tests.
using SaveFileChooser = std::function<QCoro::Task<std::optional<QString>>(SaveFileRequest)>;

// The platform's save dialog, window-modal over `parent`, limited to the requested extension.
[[nodiscard]] SaveFileChooser systemSaveFileChooser(QWidget* parent);

// The save dialog `systemSaveFileChooser` shows: Qt's own, in the program's language, opening in
// the documents folder with the proposed name.
[[nodiscard]] QFileDialog* makeSaveFileDialog(QWidget* parent, const SaveFileRequest& request);

// The user's documents folder (the home folder when the system names none).
[[nodiscard]] QString documentsFolder();

// `name` as a file name: spaces as "_", no character a file system refuses.
[[nodiscard]] QString compactFileName(const QString& name);

// The proposed name of every export: the base (words in the program's language) as a file name,
// then "_" and the time on the shop's clock as yyyy-MM-dd_HHmm unless the base already holds a
// date, and ".xlsx".
[[nodiscard]] QString suggestedExcelFileName(const QString& baseName, const ShopClock& clock);

// The chosen path with ".xlsx" appended unless it already ends so (in any letter case).
[[nodiscard]] QString withExcelExtension(const QString& path);

// Offers a save dialog for an xlsx workbook and writes it where the user chose. Answers the path
// written, or nothing when the user cancelled (nothing is written then). The workbook is encoded
// off the user-interface thread and replaces an existing file only once it is complete. A failure
// is logged as "Error saving Excel file" and thrown on: XlsxEncodeError ("Failed to encode Excel
// file") or XlsxWriteError.
QCoro::Task<std::optional<QString>> saveExcelWithDialog(XlsxWorkbook workbook, QString baseName,
                                                        SaveFileChooser choose, const ShopClock& clock);

}  // namespace marvo
