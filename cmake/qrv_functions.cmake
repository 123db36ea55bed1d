# Project-wide compile rules and the functions every folder uses to add tests, fuzz targets
# and benchmarks.

set(QRV_WARNINGS -Wall -Wextra)
if(QRV_WERROR)
  list(APPEND QRV_WARNINGS -Werror)
endif()

# Same input, same output: no compiler fuses a multiply and an add into one rounding, which
# would move a projected vertex or a depth key between builds.
add_compile_options(-ffp-contract=off)

# The linker for -fuse-ld=: lld, which links a build's programs in about half the time of the
# system's default (the sanitizer build's relink: 98 s of CPU against 213 s); when the compiler
# cannot use it, the default linker.
set(QRV_LINKER "lld" CACHE STRING "Linker for -fuse-ld= (lld, mold, gold, bfd); empty for the default")
if(QRV_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${QRV_LINKER} QRV_HAVE_LINKER_${QRV_LINKER})
  if(QRV_HAVE_LINKER_${QRV_LINKER})
    add_link_options(-fuse-ld=${QRV_LINKER})
    # One thread a link: the build runs links side by side, and lld's threads for one test
    # program cost about half again its CPU time without making it finish sooner.
    if(QRV_LINKER STREQUAL "lld")
      add_link_options(-Wl,--threads=1)
    endif()
  else()
    message(STATUS "Linker ${QRV_LINKER} not usable; using the default linker")
  endif()
endif()

# Line tables only (-g1): what a sanitizer report, a crash's backtrace and perf need, at about
# two thirds of the compile time full debug information costs at -O2. scripts/test asks for it
# under CI, where nobody steps through the build in a debugger.
option(QRV_DEBUG_LINES_ONLY "Compile with line tables only (-g1) instead of full debug information" OFF)
set(_qrv_debug -g)
if(QRV_DEBUG_LINES_ONLY)
  set(_qrv_debug -g1)
  foreach(config RELWITHDEBINFO DEBUG)
    foreach(lang C CXX)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config}
                           "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()

# Marks sources as integer pixel kernels (SIMD spans, row conversions, loops over every pixel of
# every chip): the sanitizer build compiles them at -O2, as the dev build does, with every check
# kept (see qrv_pixel_library). Sources of the current folder, or with TARGET_DIRECTORY those
# of the named target's folder.
function(qrv_pixel_kernels)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET_DIRECTORY" "")
  if(QRV_SANITIZE)
    set(where)
    if(arg_TARGET_DIRECTORY)
      set(where TARGET_DIRECTORY ${arg_TARGET_DIRECTORY})
    endif()
    set_property(SOURCE ${arg_UNPARSED_ARGUMENTS} ${where} APPEND PROPERTY COMPILE_OPTIONS -O2)
    set_property(SOURCE ${arg_UNPARSED_ARGUMENTS} ${where} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# A library whose loops run over every pixel of every frame (the screen routines, the 3-D
# device). The sanitizer build compiles the game at -O1; these at -O2, as the dev build does:
# every check stays, and the tests and fuzz targets that draw run a fifth to a third faster.
function(qrv_pixel_library target)
  if(QRV_SANITIZE)
    target_compile_options(${target} PRIVATE -O2)
  endif()
endfunction()

if(QRV_SANITIZE)
  set(_qrv_san -O1 ${_qrv_debug} -fno-omit-frame-pointer -fsanitize=address,undefined
               -fno-sanitize-recover=all)
  add_compile_options(${_qrv_san})
  add_link_options(-fsanitize=address,undefined)
endif()
if(QRV_TSAN)
  add_compile_options(${_qrv_debug} -fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()
if(QRV_FUZZ)
  # Coverage only; fuzz targets add the libFuzzer driver at link time.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Applies the project's warning flags to one of its own targets.
function(qrv_target_warnings target)
  target_compile_options(${target} PRIVATE ${QRV_WARNINGS})
endfunction()

# The precompiled GoogleTest and GoogleMock headers every test program reuses: a program of its
# own without definitions of its own, compiled with the test code's flags (a precompiled header
# must be made with the flags of the files that use it; GCC's -Winvalid-pch and -Werror stop a
# build whose test flags drift from these).
function(_qrv_test_headers)
  if(TARGET qrv_test_headers)
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/tests/qrv_test_headers.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(qrv_test_headers ${main})
  target_link_libraries(qrv_test_headers PRIVATE GTest::gmock GTest::gtest)
  target_precompile_headers(qrv_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(qrv_test_headers PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                    ${CMAKE_BINARY_DIR}/tests)
  qrv_test_code(qrv_test_headers)
endfunction()

# Test programs are compiled without optimisation: their sources are most of a build's compile
# time and take two to three times as long at -O2, while the game code they check keeps the
# build's own flags (and a sanitizer build's checks).
function(qrv_test_code target)
  qrv_target_warnings(${target})
  target_compile_options(${target} PRIVATE -O0)
  # Coverage counters serve the fuzz targets, not the tests.
  if(QRV_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  # A program's test files in one compiler run (up to 32 of them): each run compiles again the
  # inline and template code its files share, which is most of a test file's compile time.
  # Files whose file-local names clash with a neighbour's are listed in QRV_TEST_SOLO_SOURCES
  # (tests/CMakeLists.txt) and compiled alone.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  # GoogleTest's and GoogleMock's headers, most of what a test file's compile reads, are parsed
  # once per build folder for every test program (see _qrv_test_headers).
  _qrv_test_headers()
  if(NOT target STREQUAL "qrv_test_headers")
    target_precompile_headers(${target} REUSE_FROM qrv_test_headers)
  endif()
  # SDL's and GTK's flags turn on -pthread (and _REENTRANT, a no-op for glibc under C++) for the
  # programs that use them; a precompiled header is used only with the same, so all test code
  # has it.
  target_compile_options(${target} PRIVATE -pthread)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${path})
    if(rel IN_LIST QRV_TEST_SOLO_SOURCES)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Libraries are compiled many files to one compiler run, like the tests: most of a game file's
# compile time goes to parsing the headers it shares with its neighbours and to compiling again
# the inline code they share. Off for quick rebuilds of one file while working on it.
option(QRV_UNITY "Compile the libraries 32 files to one compiler run (CMake's unity build)" ON)

# Turns the unity build on for one library. Its files keep their file-local names distinct from
# the files they share a batch with (a file that cannot join is marked SKIP_UNITY_BUILD_INCLUSION
# where its folder adds it, with the reason). CMAKE_UNITY_BUILD_BATCH_SIZE (0: the whole library
# in one run) shows the clashes the current batches hide: the game library's battle rooms still
# have some, so a new file that shifts the batches may meet one and rename it.
function(qrv_unity target)
  if(NOT QRV_UNITY)
    return()
  endif()
  if(DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
    set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  else()
    # 32: a quarter less compile time than 8 files a run, with little more to gain past it.
    set(size 32)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
endfunction()

# The sample entries, drawn once by the build (tools/sample_data) for every test program.
set(QRV_SAMPLE_ENTRIES_FILE ${CMAKE_BINARY_DIR}/tests/sample-entries.bin)
# Packed chains and whole archives the tools wrote for the tests, for the next test program
# (emptied whenever the writers change: see tools/sample_data).
set(QRV_PACK_CACHE_FOLDER ${CMAKE_BINARY_DIR}/tests/pack-cache)
set(QRV_TEST_ENVIRONMENT
    SDL_VIDEODRIVER=dummy
    SDL_AUDIODRIVER=dummy
    XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/xdg-config
    QRV_PACK_CACHE=${QRV_PACK_CACHE_FOLDER}
    QRV_SAMPLE_ENTRIES=${QRV_SAMPLE_ENTRIES_FILE}
    # Most test programs copy the sample entries (megabytes) a few times; with transparent huge
    # pages on request (the kernel's "madvise" setting) a test takes several times fewer page
    # faults, a fifth of a short test's time. Ignored where the C library or kernel lacks it.
    GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
if(QRV_SANITIZE)
  list(APPEND QRV_TEST_ENVIRONMENT
       ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()
if(QRV_TSAN)
  # A data race ends the test program at once, with a failing status.
  list(APPEND QRV_TEST_ENVIRONMENT TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1)
endif()

# Merges KEY=VALUE overrides into the default test environment.
function(_qrv_merge_environment out)
  set(result ${QRV_TEST_ENVIRONMENT})
  foreach(entry IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" key "${entry}")
    list(FILTER result EXCLUDE REGEX "^${key}=")
    list(APPEND result "${entry}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# qrv_add_gtest(<name> SOURCES ... [LIBS ...] [ENVIRONMENT KEY=VALUE ...] [TIMEOUT s] [REAL_TIME])
# Builds build*/tests/<mirrored folder>/<name> and registers each of its tests with CTest. A
# folder's or room's tests share one program (one link of the game library, not one per file);
# each test runs in its own process, with the program's environment and timeout.
# With QRV_TEST_WHOLE_PROGRAMS (the sanitizer build) the program is one CTest test instead and
# runs all its tests in one process: a sanitized process costs a large part of a second to
# start and to leak-check at its end, more than most tests; the dev build keeps every test
# isolated. Each run writes the names and results of its tests to
# <build>/test-results/<name>.xml.
# REAL_TIME tests play audio in real time; they run alone so a busy machine cannot starve them.
function(qrv_add_gtest name)
  cmake_parse_arguments(ARG "REAL_TIME" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qrv_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  set_property(GLOBAL APPEND PROPERTY QRV_GTEST_PROGRAMS ${name})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${rel})
  _qrv_merge_environment(env ${ARG_ENVIRONMENT})
  if(QRV_TEST_WHOLE_PROGRAMS)
    add_test(NAME ${name}
             COMMAND ${name} --gtest_brief=1
                     --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml)
    # The timeout bounds a hang; the slowest program takes a few minutes on two cores.
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${env}" TIMEOUT 1800 RUN_SERIAL ${ARG_REAL_TIME})
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_TESTS
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL ${ARG_REAL_TIME})
  # gtest_discover_tests flattens list-valued properties, so the environment is set on the
  # discovered tests by a file CTest reads after the discovery.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${properties_file}
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# Tests of real windows run under Xvfb. CI must not lose them to a missing tool: there (CI set)
# or with QRV_REQUIRE_XVFB=ON a missing tool stops the configuration (each user checks the
# tools it needs); elsewhere such a test reports itself skipped.
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
  set(_require_xvfb_default ON)
else()
  set(_require_xvfb_default OFF)
endif()
option(QRV_REQUIRE_XVFB "Fail the configuration when a tool of the Xvfb tests is missing"
       ${_require_xvfb_default})

# qrv_add_xvfb_gtest(<name> SOURCES ... [LIBS ...])
# A GoogleTest program registered as one CTest test (label xvfb) that runs under its own Xvfb
# server; skipped (77) when xvfb-run is missing. Sources are named *_xvfb.cpp, so the folders'
# *_test.cpp loops never register them without a display.
function(qrv_add_xvfb_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(QRV_REQUIRE_XVFB)
    find_program(_qrv_xvfb_run xvfb-run)
    if(NOT _qrv_xvfb_run)
      message(FATAL_ERROR "QRV_REQUIRE_XVFB: xvfb-run is missing (scripts/deps installs it)")
    endif()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qrv_test_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${rel})
  set(overrides GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory LC_ALL=C.UTF-8)
  if(QRV_SANITIZE)
    # GTK, fontconfig and the X libraries keep allocations past the end of the program; the
    # leak check belongs to the display-free tests.
    list(APPEND overrides
         ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1)
  endif()
  _qrv_merge_environment(env ${overrides})
  add_test(NAME ${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/run_in_xvfb.sh $<TARGET_FILE:${name}>)
  # xvfb-run -a picks a free display number racily, so servers start one at a time.
  set_tests_properties(${name} PROPERTIES
    LABELS xvfb ENVIRONMENT "${env}" SKIP_RETURN_CODE 77 TIMEOUT 180 RESOURCE_LOCK xvfb)
endfunction()

# qrv_add_fuzz_target(NAME <name> SOURCES ... [LIBS ...] SEEDS <seed writer> [DICT <file>]
#                     [MAX_LEN <bytes>] [LEN_CONTROL <n>] [TIMES <n>] [TIMEOUT <s>] [QUICK_FIRST])
# Only with QRV_FUZZ. The seeds are written by tools/fuzz-seeds at build time; the CTest test
# fuzz.<name> runs the target for QRV_FUZZ_SECONDS, or TIMES that: a target whose edges still
# grow after it (measured on one core from the seeds; its seeds take a few seconds to run, or
# it keeps finding new edges), 3 or 6 times as long. MAX_LEN bounds the inputs libFuzzer makes;
# LEN_CONTROL (libFuzzer's -len_control, 0 at once) how slowly it lets them grow to that.
# TIMEOUT bounds the whole test (the run time plus a minute by default): a target whose seeds
# alone take longer than its run time, on a busy machine, needs more. QUICK_FIRST
# (libFuzzer's -entropic_scale_per_exec_time=1) weighs how often an input of the corpus is picked
# for mutation by its run time against the corpus's average (from a tenth to three times as
# often): for targets that play frames or draw maps, where one input may run a hundred times
# as long as another that reaches the same edges.
function(qrv_add_fuzz_target)
  cmake_parse_arguments(ARG "QUICK_FIRST" "NAME;SEEDS;DICT;MAX_LEN;LEN_CONTROL;TIMES;TIMEOUT"
                        "SOURCES;LIBS" ${ARGN})
  if(NOT QRV_FUZZ)
    return()
  endif()
  set(target ${ARG_NAME}_fuzz)
  add_executable(${target} ${ARG_SOURCES})
  qrv_target_warnings(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  # What it links keeps the coverage (see qrv_coverage_where_fuzzed).
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
                                             QRV_COVERED ON)
  set_property(GLOBAL APPEND PROPERTY QRV_FUZZ_TARGETS ${target})

  set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
  set(corpus ${fuzz_dir}/corpus/${ARG_NAME})
  set(stamp ${fuzz_dir}/corpus/${ARG_NAME}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${corpus}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus} ${fuzz_dir}/work/${ARG_NAME}
            ${fuzz_dir}/artifacts
    COMMAND fuzz-seeds ${ARG_SEEDS} ${corpus}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS fuzz-seeds
    COMMENT "Writing fuzz seeds for ${ARG_NAME}")
  add_custom_target(${target}_seeds ALL DEPENDS ${stamp})
  add_dependencies(${target} ${target}_seeds)

  set(seconds ${QRV_FUZZ_SECONDS})
  if(DEFINED ARG_TIMES)
    math(EXPR seconds "${QRV_FUZZ_SECONDS} * ${ARG_TIMES}")
  endif()
  set(args -seed=1 -max_total_time=${seconds} -timeout=10 -rss_limit_mb=2048
           -artifact_prefix=${fuzz_dir}/artifacts/${ARG_NAME}-)
  if(ARG_DICT)
    list(APPEND args -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DICT})
  endif()
  if(DEFINED ARG_MAX_LEN)
    list(APPEND args -max_len=${ARG_MAX_LEN})
  endif()
  if(DEFINED ARG_LEN_CONTROL)
    list(APPEND args -len_control=${ARG_LEN_CONTROL})
  endif()
  if(ARG_QUICK_FIRST)
    list(APPEND args -entropic_scale_per_exec_time=1)
  endif()
  add_test(NAME fuzz.${ARG_NAME}
           COMMAND ${target} ${args} ${fuzz_dir}/work/${ARG_NAME} ${corpus})
  math(EXPR timeout "${seconds} + 60")
  if(DEFINED ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  set_tests_properties(fuzz.${ARG_NAME} PROPERTIES
    LABELS fuzz TIMEOUT ${timeout} ENVIRONMENT "${QRV_TEST_ENVIRONMENT}")
  # The longest tests start first, so no fuzz run is left alone on one core at the end.
  set_tests_properties(fuzz.${ARG_NAME} PROPERTIES COST ${seconds})
endfunction()

# With QRV_FUZZ, the fuzzer's coverage counters and comparison hooks go only into the fuzz targets
# and what they link. They serve libFuzzer alone and cost a sanitized program much of its time:
# the game program, its plug-ins, the settings tool, the tools and test code no fuzz target
# links compile without them. The 3-D device, which both sides link and whose loops run over
# every pixel the tests draw, is compiled twice (host/device3d). Called once all folders are
# added.
function(qrv_coverage_where_fuzzed)
  if(NOT QRV_FUZZ)
    return()
  endif()
  # Every target the fuzz targets link, directly or through others.
  get_property(fuzz_targets GLOBAL PROPERTY QRV_FUZZ_TARGETS)
  _qrv_link_closure(covered ${fuzz_targets})
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR target IN_LIST covered)
        continue()
      endif()
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(NOT "-fno-sanitize=fuzzer-no-link" IN_LIST options)
        target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
      endif()
    endforeach()
  endwhile()
endfunction()

# In a fuzzing build, makes the INTERFACE library `name` link `covered` for the fuzz targets and
# `uncovered` for every other target (the choice follows the target being linked, through the
# libraries between). _qrv_link_closure reads this expression back: change both together.
function(qrv_fuzz_covered_choice name covered uncovered)
  target_link_libraries(${name} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:QRV_COVERED>>,${covered},${uncovered}>")
endfunction()

# qrv_add_benchmark(<name> SOURCES ... [LIBS ...] [SMOKE_ARGS ...])
# Builds build/bench/<name>_bench and a smoke test bench.<name> that runs it once briefly
# (with SMOKE_ARGS added).
function(qrv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  if(NOT QRV_BENCH)
    return()
  endif()
  set(target ${name}_bench)
  add_executable(${target} ${ARG_SOURCES})
  qrv_target_warnings(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_test(NAME bench.${name} COMMAND ${target} --benchmark_min_time=0.01 ${ARG_SMOKE_ARGS})
  set_tests_properties(bench.${name} PROPERTIES
    LABELS bench TIMEOUT 300 ENVIRONMENT "${QRV_TEST_ENVIRONMENT}")
endfunction()

# Compile options of code that goes into a plug-in library (its own sources and the static
# libraries it links): hidden symbols, and no STB_GNU_UNIQUE symbols, which would keep the
# library mapped after dlclose.
function(qrv_plugin_code target)
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden
                                           $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
endfunction()

# qrv_add_plugin(<Name> SOURCES ... EXPORTS <entry names> [LIBS ...])
# Builds the plug-in library DLL/<Name>.so of the program folder (the build folder). It exports
# exactly the listed names (a version script hides everything else: template instances, the
# static libraries' symbols, host symbols), links against libqrvhost.so found through the run
# path $ORIGIN/.., and leaves no undefined symbol, so dlopen fails at once, not at a call.
# Static libraries in LIBS must be compiled with qrv_plugin_code.
function(qrv_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXPORTS;LIBS" ${ARGN})
  if(NOT ARG_EXPORTS)
    message(FATAL_ERROR "qrv_add_plugin(${name}): EXPORTS is empty")
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  qrv_target_warnings(${name})
  qrv_plugin_code(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qrvhost)

  set(script "{\n  global:\n")
  foreach(entry IN LISTS ARG_EXPORTS)
    string(APPEND script "    ${entry};\n")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(CONFIGURE OUTPUT ${version_script} CONTENT "${script}" @ONLY)
  target_link_options(${name} PRIVATE -Wl,--version-script=${version_script})
  # The sanitizer runtimes come with the program, so a plug-in of a sanitizer build (ours, or
  # one configured with -fsanitize flags such as the ThreadSanitizer folder) has undefined
  # references to them by design.
  if(NOT QRV_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/DLL
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN/.."
    LINK_DEPENDS ${version_script})
endfunction()

# The project's targets the given ones link, directly or through others, and the given ones.
function(_qrv_link_closure out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      # A fuzzing build's choice between two copies (qrv_fuzz_covered_choice): the covered one.
      string(REGEX REPLACE "^\\$<IF:\\$<BOOL:\\$<TARGET_PROPERTY:QRV_COVERED>>,([^,]+),[^,]+>$"
                           "\\1" link "${link}")
      if(link AND NOT link MATCHES "NOTFOUND$")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Whether `target` links the sample data library, directly or through the libraries it links.
function(_qrv_links_sample_data target out)
  _qrv_link_closure(linked ${target})
  if("qrvsampledata" IN_LIST linked)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# The test programs that can read the sample entries (those linking the sample data library)
# wait for the build to draw them; the others (the ThreadSanitizer folder builds only such)
# need none of the writers. Called once all folders are added.
function(qrv_sample_entries_dependencies)
  if(NOT TARGET sample_entries_file)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY QRV_GTEST_PROGRAMS)
  foreach(program IN LISTS programs)
    _qrv_links_sample_data(${program} links)
    if(links)
      add_dependencies(${program} sample_entries_file)
    endif()
  endforeach()
endfunction()
