# Precompiled headers: the library and standard headers that nearly every file of a target parses
# (Qt, QCoro, nlohmann::json, the standard library; GoogleTest and QtTest for the tests) are
# compiled once per target instead of once per file. Of the project's own headers only the cores
# go in that two thirds of all files include anyway and that seldom change (the number type, the
# async, record and SQL cores, and core/utils/ordered_json.h, which is nlohmann::json's header with
# the declarations that make every file call the one compiled copy of the JSON value's code): a
# change to one of them rebuilds every file, as it nearly did before. Their names are visible in
# every file, so a file-scope helper must not take one of theirs (an ambiguity fails the build).
# They are named in angle brackets and found through the target's include directories (src/):
# CMake writes a <...> entry into the generated cmake_pch.hxx as it is, whereas a path would be
# written as the checkout's absolute path, which makes the precompiled header of every checkout
# differ and a fresh clone elsewhere miss the whole compiler cache (CCACHE_BASEDIR rewrites the
# paths of the command line, not those inside a file).
#
# A file still includes what it uses; the precompiled header only makes the include cheap.

option(MARVO_PCH "Precompile the common library headers of each target" ON)
if(MARVO_PCH)
  # A precompiled header the compiler cannot use (other flags than the file's) fails the build
  # instead of silently costing the full parse again.
  add_compile_options(-Winvalid-pch)
endif()

set(MARVO_PCH_CORE
  <algorithm> <array> <chrono> <cmath> <exception> <functional> <map> <memory> <optional> <set>
  <stdexcept> <string> <tuple> <type_traits> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QHash> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer>
  <QUrl> <QVariant>
  <qcoro/qcorotask.h> <core/utils/ordered_json.h>
  <core/utils/num.h> <core/async/stream.h> <core/async/completer.h> <core/async/cancellation.h>
  <core/record/fields.h> <core/record/value_ops.h> <core/record/json_codec.h>
  <core/database_sqlite/sql.h> <core/database_sqlite/sql_value_types.h>
  <core/database_sqlite/table.h>)

set(MARVO_PCH_WIDGETS ${MARVO_PCH_CORE}
  <QApplication> <QBoxLayout> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
  <QPainterPath> <QScrollArea> <QWidget>)

set(MARVO_PCH_TESTS ${MARVO_PCH_WIDGETS} <QTest> <gtest/gtest.h>)

# marvo_precompile(<target> CORE|WIDGETS|TESTS)
function(marvo_precompile target set)
  if(MARVO_PCH)
    target_precompile_headers(${target} PRIVATE ${MARVO_PCH_${set}})
  endif()
endfunction()

# marvo_precompile_like(<target> <other>): <target> compiles with the flags of <other> (the same
# options and the same macros as far as the headers above look at them) and uses <other>'s
# precompiled header instead of building an identical one. If the flags ever part, -Winvalid-pch
# fails the build and names the difference.
function(marvo_precompile_like target other)
  if(MARVO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()

# The test programs all compile with the flags of the test support library: they share its
# precompiled header instead of each building its own.
function(marvo_precompile_like_tests target)
  marvo_precompile_like(${target} marvo_test_support)
endfunction()
