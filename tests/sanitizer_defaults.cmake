# Writes the sanitizer defaults that every program of the sanitizer build carries:
# the leak suppressions of IN (one pattern a line, # comments) and the options,
# so that a program started by hand ends as it does under ctest.
file(STRINGS ${IN} lines)
set(body "")
foreach(line ${lines})
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "\\" "\\\\" line "${line}")
  string(REPLACE "\"" "\\\"" line "${line}")
  string(APPEND body "    \"${line}\\n\"\n")
endforeach()
file(WRITE ${OUT}
"// Generated from tests/lsan.supp at build time: do not edit.
extern \"C\" const char *__lsan_default_suppressions() {
  return
${body}    \"\";
}

extern \"C\" const char *__lsan_default_options() { return \"print_suppressions=0\"; }

extern \"C\" const char *__asan_default_options() { return \"detect_leaks=1\"; }
")
