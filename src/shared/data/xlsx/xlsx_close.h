#pragma once

#include <xlsxwriter.h>

namespace marvo {

// workbook_close(), which packs `book` into its file and frees it, without leaving a file open
// when the packing fails: the writer then leaves the rows' temporary file of every sheet it had
// not packed yet open (the file is already unlinked, so on a full disk its room stays taken until
// the program exits). Those are closed here. errno is left as the writer left it.
lxw_error closeWorkbook(lxw_workbook* book);

// Frees `book` without packing it (a workbook given up): the rows' temporary file of each sheet,
// which the writer frees but never closes, is closed first.
void freeUnpackedWorkbook(lxw_workbook* book);

}  // namespace marvo
