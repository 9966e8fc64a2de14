# Folder batches: the small .cpp files of one folder are compiled together, a few to a translation
# unit, so that the precompiled header is loaded and the inline code every file uses (QString,
# JSON, coroutine frames) is generated once per batch instead of once per file. Large files, and the
# files listed as compiled alone, stay translation units of their own. Batches are bounded by bytes
# of source: the headers a folder's files share cost the compiler more than their own code
# (docs/architecture.md, "Folder batches").
# The application's layers (src/CMakeLists.txt) and the test programs (tests/CMakeLists.txt) both
# build this way, each with its own MARVO_UNITY_ALONE.
#
# The files of a batch share one translation unit: names at file scope (anonymous namespaces,
# static functions, file-scope using-directives, macros) must not collide with a sibling file's.
# A collision is a compile error that names both files; give the helper a distinct name or list
# the file in MARVO_UNITY_ALONE.
#
# A batch file includes its members by a path relative to itself, so that it reads the same in any
# checkout that builds in the same place below it, and the compiler cache serves a fresh clone.

option(MARVO_UNITY "Compile the small files of each folder in batches" ON)
set(MARVO_UNITY_BATCH 6 CACHE STRING "Files of one folder compiled together at most")
set(MARVO_UNITY_MAX_BYTES 30000 CACHE STRING "Files larger than this are compiled alone")
set(MARVO_UNITY_BATCH_BYTES 40000 CACHE STRING "Bytes of source a batch holds at most")

# Closes the batch being filled in marvo_unity_sources (its variables): a batch of one is the file
# itself, a larger one a file that includes its members.
macro(_marvo_close_batch)
  list(LENGTH members count)
  if(count EQUAL 1)
    list(APPEND result ${members})
  elseif(count GREATER 1)
    set(content "")
    foreach(member IN LISTS members)
      file(RELATIVE_PATH member ${batch_dir} ${member})
      string(APPEND content "#include \"${member}\"\n")
    endforeach()
    set(batch_file ${batch_dir}/${key}_${batch}.cpp)
    # Written only when its list changes, so a configure rebuilds nothing else.
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
    list(APPEND result ${batch_file})
    list(APPEND batch_files ${batch_file})
    list(APPEND batched ${members})
    math(EXPR batch "${batch} + 1")
  endif()
  set(members)
  set(bytes 0)
endmacro()

# marvo_unity_sources(<out-var> <name> <files...>): the files to build <name> from, with the
# batched .cpp files kept for the IDE but marked as not compiled, and the batch files added.
function(marvo_unity_sources out name)
  if(NOT MARVO_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(keys)
  foreach(file IN LISTS ARGN)
    set(alone FALSE)
    if(NOT file MATCHES "\\.cpp$")
      set(alone TRUE)
    else()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
      file(SIZE ${file} size)
      if(size GREATER MARVO_UNITY_MAX_BYTES OR rel IN_LIST MARVO_UNITY_ALONE)
        set(alone TRUE)
      endif()
    endif()
    if(alone)
      list(APPEND result ${file})
      continue()
    endif()
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    list(APPEND keys ${key})
    list(APPEND files_${key} ${file})
  endforeach()
  list(REMOVE_DUPLICATES keys)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${name})
  foreach(key IN LISTS keys)
    list(SORT files_${key})
    list(LENGTH files_${key} n)
    if(n EQUAL 1)
      list(APPEND result ${files_${key}})
      continue()
    endif()
    # The files are taken in order, a batch closing before the file that would take it over
    # MARVO_UNITY_BATCH_BYTES of source or past MARVO_UNITY_BATCH files; a folder whose batches
    # measured slow sets fewer files a batch in MARVO_UNITY_BATCH_<folder as identifier>.
    set(per_batch ${MARVO_UNITY_BATCH})
    if(DEFINED MARVO_UNITY_BATCH_${key})
      set(per_batch ${MARVO_UNITY_BATCH_${key}})
    endif()
    set(batch 0)
    set(members)
    set(bytes 0)
    set(batched)
    set(batch_files)
    foreach(file IN LISTS files_${key})
      file(SIZE ${file} size)
      list(LENGTH members count)
      math(EXPR after "${bytes} + ${size}")
      if(count GREATER 0 AND (after GREATER MARVO_UNITY_BATCH_BYTES OR count EQUAL per_batch))
        _marvo_close_batch()
      endif()
      list(APPEND members ${file})
      math(EXPR bytes "${bytes} + ${size}")
    endforeach()
    _marvo_close_batch()
    if(NOT batched)
      continue()
    endif()
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
    # Included, a .cpp file looks like a header to the compiler, which then warns about its
    # coroutine frames holding types of its own anonymous namespace: true of any .cpp file alone.
    set_source_files_properties(${batch_files} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    list(APPEND result ${batched})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
