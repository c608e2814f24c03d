# Python for the tools' tests and the demo's plots: the first python3 that
# imports the modules asked for, Debian's /usr/bin/python3 first (where
# python3-numpy and python3-matplotlib install), then python3 on PATH.
function(suite_find_python out)
  # Asked once per set of modules in a configure run (each asking starts a
  # python3 that imports them).
  string(REPLACE ";" "_" key "suite_python_with_${ARGN}")
  get_property(known GLOBAL PROPERTY ${key} SET)
  if(known)
    get_property(found GLOBAL PROPERTY ${key})
    set(${out} "${found}" PARENT_SCOPE)
    return()
  endif()
  find_program(SUITE_PATH_PYTHON3 python3)
  set(found "")
  set(code "pass")
  foreach(module ${ARGN})
    string(APPEND code "\nimport ${module}")
  endforeach()
  foreach(candidate /usr/bin/python3 ${SUITE_PATH_PYTHON3})
    if(NOT found AND EXISTS "${candidate}")
      execute_process(COMMAND "${candidate}" -c "${code}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(rc EQUAL 0)
        set(found "${candidate}")
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ${key} "${found}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# suite_python_test(script [NAME test] MODULES m... ARGS a...): runs
# tests/<script>.py with a python3 that has the modules, as the ctest test
# `test` (default: the script's name); without one the test is reported
# skipped with a note saying what is missing.
function(suite_python_test script)
  cmake_parse_arguments(PT "" "NAME" "MODULES;ARGS" ${ARGN})
  if(NOT PT_NAME)
    set(PT_NAME ${script})
  endif()
  suite_find_python(python ${PT_MODULES})
  if(python)
    add_test(NAME ${PT_NAME} COMMAND "${python}" "${CMAKE_CURRENT_SOURCE_DIR}/${script}.py" ${PT_ARGS})
    set_tests_properties(${PT_NAME} PROPERTIES ENVIRONMENT "MPLBACKEND=Agg")
  else()
    string(REPLACE ";" " and " wanted "${PT_MODULES}")
    add_test(NAME ${PT_NAME} COMMAND ${CMAKE_COMMAND} -E echo
             "skipped: no python3 here imports ${wanted} (Debian: python3-numpy python3-matplotlib)")
    set_tests_properties(${PT_NAME} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
  endif()
endfunction()
