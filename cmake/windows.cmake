# The Windows build while the console, file and printer layer for Windows is still to come: what
# builds today is the code that includes no POSIX header (platform/posix/ and every other file
# that includes one are left out) and the unit tests of that code, run under wine. The program
# itself is left out of the default targets, since nothing implements the terminal, the data
# file and the printer yet.
set(VELMAR_POSIX_INCLUDE
    "#include[ \t]*[<\"](unistd|termios|poll|fcntl|dirent|dlfcn|netdb|pthread|sys/[a-z_]+|linux/[a-z_]+)\\.h[>\"]")

# The files of `files` that include no POSIX header, directly or through one of `helpers` (which
# may include each other).
function(velmar_without_posix result files helpers)
  set(pattern "${VELMAR_POSIX_INCLUDE}")
  set(left ${helpers})
  set(found TRUE)
  while(found)
    set(found FALSE)
    foreach(helper ${left})
      file(STRINGS ${helper} lines REGEX "${pattern}")
      if(lines)
        file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${helper})
        string(APPEND pattern "|#include[ \t]*\"${name}\"")
        list(REMOVE_ITEM left ${helper})
        set(found TRUE)
      endif()
    endforeach()
  endwhile()
  set(kept "")
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${pattern}")
    if(NOT lines AND NOT file MATCHES "/platform/posix/")
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${result} ${kept} PARENT_SCOPE)
endfunction()

# Says which of `all` are not in `kept`, so each configure shows how far the port has come.
function(velmar_report_left_out what all kept)
  set(left_out "")
  foreach(file ${all})
    if(NOT file IN_LIST kept)
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${file})
      string(APPEND left_out " ${name}")
    endif()
  endforeach()
  if(left_out)
    message(STATUS "Windows: ${what} left out, for their POSIX headers:${left_out}")
  endif()
endfunction()

velmar_without_posix(core_sources "${VELMAR_SOURCES}" "")
velmar_report_left_out("sources" "${VELMAR_SOURCES}" "${core_sources}")
set_property(TARGET velmar_core PROPERTY SOURCES ${core_sources})
set_property(TARGET velmar PROPERTY EXCLUDE_FROM_ALL TRUE)
# mingw-w64 keeps the stack protector's and the checked calls' helpers in libssp, which its
# driver links only when the stack protector is asked for at the link too.
target_link_libraries(velmar PRIVATE ssp)
if(TARGET velmar_tests)
  file(GLOB test_helpers ${CMAKE_SOURCE_DIR}/tests/*.h)
  velmar_without_posix(test_sources "${VELMAR_TEST_SOURCES}" "${test_helpers}")
  velmar_report_left_out("tests" "${VELMAR_TEST_SOURCES}" "${test_sources}")
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/platform/windows/terminal.cpp)
    list(APPEND test_sources ${CMAKE_SOURCE_DIR}/tests/windows/terminal_unstarted.cpp)
  endif()
  set_property(TARGET velmar_tests PROPERTY SOURCES ${test_sources})
  target_link_libraries(velmar_tests PRIVATE ssp)
endif()
