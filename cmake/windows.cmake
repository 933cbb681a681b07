# The Windows build: the program over platform/windows/, and the unit tests, which reach the
# system through the program's seam or tests/system_stand_ins.h, run under wine. A test file that
# includes a POSIX header or calls one of POSIX's own <stdlib.h> calls (directly or through a
# tests/*.h helper) is left out, and configuring says so; tests that need what Windows lacks are
# left out by name (cmake/windows_left_out.cmake).
set(VELMAR_POSIX_INCLUDE
    "#include[ \t]*[<\"](unistd|termios|poll|fcntl|dirent|dlfcn|netdb|pthread|sys/[a-z_]+|linux/[a-z_]+)\\.h[>\"]")
# POSIX's own calls in <stdlib.h>, which Windows lacks, count as its headers.
string(APPEND VELMAR_POSIX_INCLUDE "|::(setenv|unsetenv|mkdtemp|mkstemp)\\(")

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
# mingw-w64 keeps the stack protector's and the checked calls' helpers in libssp, which its
# driver links only when the stack protector is asked for at the link too. The spooler is the
# system's winspool; the program starts at wmain, which takes the command line as UTF-16.
target_link_libraries(velmar_core PUBLIC winspool)
target_link_libraries(velmar PRIVATE ssp)
target_link_options(velmar PRIVATE -municode)

# velmar.exe's icon, version and manifest (platform/windows/system_resources.rc.in), the version
# from project(): "1.0.0" is 1,0,0,0 in the version resource and 1.0.0.0 in the manifest.
enable_language(RC)
set(VELMAR_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(VELMAR_VERSION_QUAD
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(VELMAR_RESOURCE_DIR ${CMAKE_SOURCE_DIR}/platform/windows)
set(VELMAR_MANIFEST ${CMAKE_BINARY_DIR}/velmar.manifest)
configure_file(platform/windows/system_manifest.xml.in ${VELMAR_MANIFEST} @ONLY)
configure_file(platform/windows/system_resources.rc.in ${CMAKE_BINARY_DIR}/velmar.rc @ONLY)
target_sources(velmar PRIVATE ${CMAKE_BINARY_DIR}/velmar.rc)
set_property(SOURCE ${CMAKE_BINARY_DIR}/velmar.rc APPEND PROPERTY OBJECT_DEPENDS
             ${VELMAR_MANIFEST} ${VELMAR_RESOURCE_DIR}/system_icon.ico)
# The printing figures under wine (bench/wine.py): P through the spooler as pages, beside a RAW
# job of the same text. Built only when asked for.
add_executable(spooler_bench EXCLUDE_FROM_ALL bench/spooler_bench.cpp)
add_executable(raw_job_bench EXCLUDE_FROM_ALL bench/windows/raw_job_bench.cpp)
foreach(bench spooler_bench raw_job_bench)
  target_link_libraries(${bench} PRIVATE velmar_core ssp)
endforeach()

if(TARGET velmar_tests)
  file(GLOB test_helpers ${CMAKE_SOURCE_DIR}/tests/*.h)
  velmar_without_posix(test_sources "${VELMAR_TEST_SOURCES}" "${test_helpers}")
  velmar_report_left_out("tests" "${VELMAR_TEST_SOURCES}" "${test_sources}")
  set_property(TARGET velmar_tests PROPERTY SOURCES ${test_sources} ${VELMAR_TEST_SYSTEM_SOURCES})
  target_link_libraries(velmar_tests PRIVATE ssp)
endif()
