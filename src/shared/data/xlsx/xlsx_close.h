#pragma once

#include <xlsxwriter.h>

namespace marvo {

// workbook_close(), which packs `book` into its file and frees it, without leaving a file open
// when the packing fails: the writer then leaves the rows' temporary file of every sheet it had
// not packed yet open (the file is already unlinked, so on a full disk its room stays taken until
// the program exits). Those are closed here. errno is left as the writer left it.
lxw_error closeWorkbook(lxw_workbook* book);

}  // namespace marvo
