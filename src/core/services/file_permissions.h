#pragma once

#include <QString>

namespace marvo::file_permissions {

// The program's files hold a company's data, its tokens and its logs: they are the user's alone.
// New files and folders are made so from the start (the process's file-creation mask); what an
// earlier release left readable by others is tightened at start-up.

// From now on every file this process creates is readable by the user only (0600) and every
// folder is the user's only (0700).
void restrictNewFiles();

// 0700 for a folder, 0600 for a file; a missing path is left alone. False when the mode could not
// be set.
bool makePrivateFolder(const QString& folder);
bool makePrivateFile(const QString& file);
// The folder, its folders and its files, all the way down.
void makePrivateTree(const QString& folder);

}  // namespace marvo::file_permissions
