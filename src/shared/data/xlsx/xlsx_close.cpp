#include "shared/data/xlsx/xlsx_close.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace marvo {

namespace {

struct SheetRows {
    FILE* file = nullptr;
    int descriptor = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

}  // namespace

lxw_error closeWorkbook(lxw_workbook* book) {
    if (!book) return LXW_ERROR_NULL_PARAMETER_IGNORED;
    std::vector<SheetRows> rows;
    lxw_worksheet* sheet = nullptr;
    LXW_FOREACH_WORKSHEET(sheet, book) {
        if (!sheet->optimize_tmpfile) continue;
        SheetRows kept{sheet->optimize_tmpfile, fileno(sheet->optimize_tmpfile)};
        struct stat status {};
        if (kept.descriptor < 0 || fstat(kept.descriptor, &status) != 0) continue;
        kept.device = status.st_dev;
        kept.inode = status.st_ino;
        rows.push_back(kept);
    }
    const lxw_error result = workbook_close(book);
    if (result == LXW_NO_ERROR) return result;
    const int error = errno;
    for (const SheetRows& kept : rows) {
        // A file the writer closed took its descriptor with it, and nothing else can open the
        // unlinked file again: a descriptor still leading to the same file is one left open.
        struct stat status {};
        if (fstat(kept.descriptor, &status) == 0 && status.st_dev == kept.device && status.st_ino == kept.inode)
            std::fclose(kept.file);
    }
    errno = error;
    return result;
}

void freeUnpackedWorkbook(lxw_workbook* book) {
    if (!book) return;
    lxw_worksheet* sheet = nullptr;
    LXW_FOREACH_WORKSHEET(sheet, book) {
        if (!sheet->optimize_tmpfile) continue;
        std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(book);
}

}  // namespace marvo
