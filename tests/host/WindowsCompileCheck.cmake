# Compiles the Windows-only sources that use nothing but the Windows API with
# mingw-w64: the host's, with its resource script (windres), and the data
# folder's file operations, linked with their check program into
# win32files_check.exe (which scripts/check-windows.sh runs under Wine).
# cmake -DCXX=… -DWINDRES=… -DHOST_DIR=… -DAPP_DIR=… -DTESTS_DIR=… -DOUTPUT_DIR=… -P WindowsCompileCheck.cmake
# Exits with 77 (skipped) when the cross tools are not installed.
if(NOT CXX OR NOT WINDRES OR NOT EXISTS "${CXX}" OR NOT EXISTS "${WINDRES}")
  message("mingw-w64 not installed (scripts/install-deps.sh installs it); skipping")
  cmake_language(EXIT 77)
endif()
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${output}")
  endif()
endfunction()

run("${CXX}" -std=c++20 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -I "${HOST_DIR}"
    -c "${HOST_DIR}/windows/Win32Host.cpp" -o "${OUTPUT_DIR}/Win32Host.obj")
run("${WINDRES}" -I "${HOST_DIR}/windows" -O coff "${HOST_DIR}/windows/kestrava_jugend.rc"
    -o "${OUTPUT_DIR}/kestrava_jugend.res.obj")
run("${CXX}" -std=c++20 -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE -municode -static -I "${APP_DIR}"
    "${APP_DIR}/core/Win32Files.cpp" "${TESTS_DIR}/core/Win32FilesCheck.cpp"
    -o "${OUTPUT_DIR}/win32files_check.exe")
