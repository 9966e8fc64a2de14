#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "shared/data/xlsx/xlsx_workbook.h"

class QWidget;

namespace marvo {

class Clock;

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

// The proposed name: the base, "_", the local time as yyyyMMdd_HHmmss and ".xlsx".
[[nodiscard]] QString suggestedExcelFileName(const QString& baseName, const Clock& clock);

// The chosen path with ".xlsx" appended unless it already ends so (in any letter case).
[[nodiscard]] QString withExcelExtension(const QString& path);

// Offers a save dialog for an xlsx workbook and writes it where the user chose. Answers the path
// written, or nothing when the user cancelled (nothing is written then). The workbook is encoded
// off the user-interface thread and replaces an existing file only once it is complete. A failure
// is logged as "Error saving Excel file" and thrown on: XlsxEncodeError ("Failed to encode Excel
// file") or XlsxWriteError.
QCoro::Task<std::optional<QString>> saveExcelWithDialog(XlsxWorkbook workbook, QString baseName,
                                                        SaveFileChooser choose, const Clock& clock);

}  // namespace marvo
