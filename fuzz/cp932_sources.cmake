# The fuzz build: clang over a copy of the sources whose Shift-JIS literals are
# written as escapes (clang has no -fexec-charset=CP932). The copy is made at
# configure time, so the source globs find it, and brought up to date at every
# build (only changed files are rewritten, so nothing else recompiles).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QV_SRC_ROOT ${CMAKE_BINARY_DIR}/cp932)
set(QV_CP932_SYNC ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/fuzz/cp932_literals.py sync
    ${CMAKE_SOURCE_DIR} ${QV_SRC_ROOT} src fuzz)
execute_process(COMMAND ${QV_CP932_SYNC} RESULT_VARIABLE sync_failed)
if(sync_failed)
  message(FATAL_ERROR "the Shift-JIS copy of the sources could not be made")
endif()
add_custom_target(qv_cp932_sync COMMAND ${QV_CP932_SYNC} COMMENT "Shift-JIS literals as escapes")
add_compile_options(-fsanitize=fuzzer-no-link)
# The price check bounds this build's time by its kernels (see PRICEFACTORS::Of).
add_compile_definitions(QV_COVERAGE_BUILD)
