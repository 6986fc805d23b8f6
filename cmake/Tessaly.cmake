# Shared build helpers. Every layer is one library made of the sources in its
# folder, so adding a unit needs no edit here.

set(TESSALY_WARNINGS -Wall -Wextra)

# Precompiled headers: the standard and Qt headers most units of a library
# include are parsed once per library instead of once per unit; a library
# that links Qt Widgets gets the widget headers its forms use most too.
set(TESSALY_PCH_CORE
  <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale> <QObject> <QRegularExpression>
  <QString> <QStringList> <QVariant>)
set(TESSALY_PCH_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout> <QHeaderView> <QLabel>
  <QLineEdit> <QMenu> <QPlainTextEdit> <QPointer> <QPushButton> <QRadioButton> <QTableView> <QVBoxLayout> <QWidget>)

# ccache caches a unit compiled against a precompiled header only when the
# header's macros and time stamps may stay out of its key: the targets with
# one call it with that added to the sloppiness it is configured with.
set(TESSALY_PCH_LAUNCHER)
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} --get-config sloppiness
                  OUTPUT_VARIABLE _sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE " " "" _sloppiness "${_sloppiness}")
  string(REPLACE "," ";" _sloppiness "${_sloppiness}")
  list(APPEND _sloppiness pch_defines time_macros)
  list(REMOVE_DUPLICATES _sloppiness)
  list(JOIN _sloppiness "," _sloppiness)
  set(TESSALY_PCH_LAUNCHER env CCACHE_SLOPPINESS=${_sloppiness} ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The libraries a target links, its own and all they link in turn.
function(_tessaly_linked out target)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo t)
    if(NOT TARGET ${t} OR t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${t})
    get_target_property(_type ${t} TYPE)
    get_target_property(_imported ${t} IMPORTED)
    set(_libs)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT _imported)
      get_target_property(_libs ${t} LINK_LIBRARIES)
    endif()
    get_target_property(_ilibs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS _libs _ilibs)
      # $<LINK_ONLY:x> and the like name x all the same.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" l "${l}")
      if(l AND NOT l MATCHES "NOTFOUND$")
        list(APPEND _todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# tessaly_precompile(<target>): a library of fewer than eight units gains
# nothing (compiling the headers costs about what that many units spend
# parsing them), so it gets none.
function(tessaly_precompile target)
  get_target_property(_src ${target} SOURCES)
  list(FILTER _src INCLUDE REGEX "\\.cpp$")
  list(LENGTH _src _units)
  if(_units LESS 8)
    return()
  endif()
  _tessaly_linked(_linked ${target})
  set(_headers ${TESSALY_PCH_CORE})
  if("Qt6::Widgets" IN_LIST _linked)
    list(APPEND _headers ${TESSALY_PCH_WIDGETS})
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
  if(TESSALY_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${TESSALY_PCH_LAUNCHER}")
  endif()
endfunction()

# What a target of the build without kept answers links in place of each of
# `ARGN`: its twin <name>_kept_off where there is one.
function(_tessaly_kept_off_names out)
  set(_names)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib}_kept_off)
      list(APPEND _names ${lib}_kept_off)
    else()
      list(APPEND _names ${lib})
    endif()
  endforeach()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# A twin linking a library of the normal build as well would take each
# symbol from whichever the linker meets first: refuse it at configure time.
function(_tessaly_check_twin twin)
  _tessaly_linked(_linked ${twin})
  foreach(t IN LISTS _linked)
    if(TARGET ${t}_kept_off)
      message(FATAL_ERROR "${twin} links ${t}: a target without kept answers links ${t}_kept_off")
    endif()
  endforeach()
endfunction()

function(_tessaly_layer_library target dir deps)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${dir})
  target_compile_options(${target} PRIVATE ${TESSALY_WARNINGS})
  target_link_libraries(${target} PUBLIC ${deps})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  # No unit includes what another library generates, so its units need not
  # wait for the libraries below it to be built; only the link does.
  set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
endfunction()

# tessaly_layer(<target> <dir> [DEPS ...] [KEPT_ANSWERS] [KEPT_OFF_TWIN]): one
# library of the folder's sources. Its headers are seen, by bare name, only by
# the targets that link it; a layer split into rooms makes each room such a
# library.
# KEPT_ANSWERS: the layer keeps answers (model/uKeptAnswers.h) and its units
# see the option TESSALY_KEPT_ANSWERS. With the check of the option
# (TESSALY_KEPT_ANSWERS_CHECK) the layer is built once more with it off, as
# <target>_kept_off: the units that include uKeptAnswers.h are compiled again,
# the others' objects are shared, and the library itself is built as without
# the check. KEPT_OFF_TWIN: a layer above one that keeps answers gets such a
# twin too, of its own objects, linking the twins below it.
function(tessaly_layer target dir)
  cmake_parse_arguments(L "KEPT_ANSWERS;KEPT_OFF_TWIN" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  set(_has_cpp FALSE)
  set(_keeping)
  foreach(f IN LISTS _src)
    if(f MATCHES "\\.cpp$")
      set(_has_cpp TRUE)
    endif()
    if(L_KEPT_ANSWERS)
      file(STRINGS "${f}" _line REGEX "^#include \"uKeptAnswers\\.h\"" LIMIT_COUNT 1)
      if(_line AND f MATCHES "\\.h$")
        # Its includers would keep answers in both builds alike.
        message(FATAL_ERROR "${f} includes uKeptAnswers.h: only a unit may, by a line of its own")
      elseif(_line)
        get_filename_component(_name "${f}" NAME)
        list(APPEND _keeping "${_name}")
      endif()
    endif()
  endforeach()
  if(NOT _has_cpp)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${dir})
    target_link_libraries(${target} INTERFACE ${L_DEPS})
    return()
  endif()
  _tessaly_layer_library(${target} ${dir} "${L_DEPS}" ${_src})
  if(L_KEPT_ANSWERS)
    target_compile_definitions(${target} PRIVATE TESSALY_KEPT_ANSWERS=$<BOOL:${TESSALY_KEPT_ANSWERS}>)
  endif()
  tessaly_precompile(${target})
  if(NOT TESSALY_KEPT_TWIN OR NOT (L_KEPT_ANSWERS OR L_KEPT_OFF_TWIN))
    return()
  endif()
  set(_objects $<TARGET_OBJECTS:${target}>)
  set(_own)
  if(_keeping)
    list(JOIN _keeping "|" _names)
    string(REPLACE "." "\\." _names "${_names}")
    set(_objects "$<FILTER:${_objects},EXCLUDE,/(${_names})\\.o$>")
    list(TRANSFORM _keeping PREPEND "${dir}/" OUTPUT_VARIABLE _own)
  endif()
  _tessaly_kept_off_names(_twin_deps ${L_DEPS})
  _tessaly_layer_library(${target}_kept_off ${dir} "${_twin_deps}" ${_objects} ${_own})
  # What moc makes of the layer comes with the library's objects.
  set_target_properties(${target}_kept_off PROPERTIES AUTOMOC OFF)
  if(_own)
    # GCC takes no precompiled header made with the option defined otherwise.
    target_compile_definitions(${target}_kept_off PRIVATE TESSALY_KEPT_ANSWERS=0)
    tessaly_precompile(${target}_kept_off)
  endif()
  _tessaly_check_twin(${target}_kept_off)
endfunction()

# tessaly_tests(<name> <dir> DEPS ... [ROOMS room ...] [FILTER <gtest filter>]
# [KEPT_OFF_TWIN]): one GoogleTest program per folder of tests, with the
# subfolders ROOMS names; FILTER leaves out cases that a test of their own runs
# in the setting they need. With TESSALY_TESTS_PER_PROGRAM each program is one
# CTest test instead of one per case; with TESSALY_UNITY_TESTS off each test
# file is a unit of its own, which rebuilds one edited file sooner.
# KEPT_OFF_TWIN: with the check of kept answers the same objects are linked
# once more, on the libraries' twins without kept answers, into
# <name>_kept_off, run as one CTest test labelled kept_off, without the cases
# KEPT_OFF_SKIP names (gtest patterns): those that count how often an answer
# is worked out, or whose size only kept answers make quick.
option(TESSALY_TESTS_PER_PROGRAM "Register each test program as one CTest test" OFF)
option(TESSALY_UNITY_TESTS "Compile the test programs eight files to a unit" ON)
function(tessaly_tests name dir)
  cmake_parse_arguments(T "KEPT_OFF_TWIN" "FILTER" "DEPS;LABELS;ROOMS;KEPT_OFF_SKIP" ${ARGN})
  set(_dirs "${dir}")
  foreach(room IN LISTS T_ROOMS)
    list(APPEND _dirs "${dir}/${room}")
  endforeach()
  set(_globs)
  foreach(d IN LISTS _dirs)
    list(APPEND _globs "${d}/*.cpp")
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  if(NOT _src)
    return()
  endif()
  set(_libs ${T_DEPS} GTest::gtest GTest::gmock Qt6::Test)
  if(NOT EXISTS "${dir}/main.cpp")
    list(APPEND _libs tessaly_test_main)
  endif()
  set(_twin FALSE)
  if(T_KEPT_OFF_TWIN AND TESSALY_KEPT_TWIN)
    set(_twin TRUE)
  endif()
  if(_twin)
    # Compiled once for both programs: a test never sees the option.
    set(_objects ${name}_objects)
    add_library(${_objects} OBJECT ${_src})
    target_link_libraries(${_objects} PRIVATE ${_libs})
    add_executable(${name} $<TARGET_OBJECTS:${_objects}>)
  else()
    set(_objects ${name})
    add_executable(${name} ${_src})
  endif()
  # The cases of a program share their fixtures and headers: compiled eight
  # files at a time, each header and each inline function is compiled once
  # per batch rather than once per file. A test file therefore keeps its
  # helpers' names apart from those of the other files of its program. GCC
  # takes a file so included for a header and would warn of every fixture in
  # an anonymous namespace.
  set_target_properties(${_objects} PROPERTIES UNITY_BUILD ${TESSALY_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8
                                               AUTOGEN_ORIGIN_DEPENDS OFF)
  target_compile_options(${_objects} PRIVATE ${TESSALY_WARNINGS} $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # The sanitizer build keeps the libraries at -O1, where the suite spends its
  # time; the test programs' own code does little work, and unoptimised it
  # compiles in well under half the time while the suite runs as long.
  if(TESSALY_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${_objects} PRIVATE -O0)
  endif()
  target_include_directories(${_objects} PRIVATE ${_dirs})
  target_link_libraries(${name} PRIVATE ${_libs})
  target_compile_definitions(${_objects} PRIVATE
    TESSALY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TESSALY_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TESSALY_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(_args --gtest_brief=1)
  if(T_FILTER)
    list(APPEND _args "--gtest_filter=${T_FILTER}")
  endif()
  if(_twin)
    _tessaly_kept_off_names(_twin_libs ${_libs})
    add_executable(${name}_kept_off $<TARGET_OBJECTS:${_objects}>)
    target_link_libraries(${name}_kept_off PRIVATE ${_twin_libs})
    _tessaly_check_twin(${name}_kept_off)
    # The skipped cases join the filter's negative part, which its first
    # "-" opens.
    set(_twin_filter "${T_FILTER}")
    if(T_KEPT_OFF_SKIP)
      list(JOIN T_KEPT_OFF_SKIP ":" _skip)
      if(T_FILTER MATCHES "-")
        string(APPEND _twin_filter ":${_skip}")
      else()
        string(APPEND _twin_filter "-${_skip}")
      endif()
    endif()
    set(_twin_args --gtest_brief=1)
    if(_twin_filter)
      list(APPEND _twin_args "--gtest_filter=${_twin_filter}")
    endif()
    add_test(NAME ${name}_kept_off COMMAND ${name}_kept_off ${_twin_args})
    set_tests_properties(${name}_kept_off PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS kept_off)
  endif()
  set(_filter)
  if(T_FILTER)
    set(_filter TEST_FILTER "${T_FILTER}")
  endif()
  if(TESSALY_TESTS_PER_PROGRAM)
    # One process per program: a sanitized process per case costs more to
    # start than most cases take to run.
    add_test(NAME ${name} COMMAND ${name} ${_args})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    ${_filter}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()
