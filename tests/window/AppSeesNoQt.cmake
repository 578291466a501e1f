# Fails on any line where a public header of the component layer, or the application, names Qt,
# Win32 or a back end's internal headers: the application must build and read without either.
# The application's Windows entry (src/app/win32) is the one place that names Win32.
file(GLOB Files "${SOURCE_DIR}/src/vcl/include/*.h" "${SOURCE_DIR}/src/app/*.h"
     "${SOURCE_DIR}/src/app/*.cpp")
if(NOT Files)
  message(FATAL_ERROR "no headers found under ${SOURCE_DIR}")
endif()
# The internal headers are whatever the internal folder holds.
file(GLOB Internal RELATIVE "${SOURCE_DIR}/src/vcl/internal" "${SOURCE_DIR}/src/vcl/internal/*.h")
if(NOT Internal)
  message(FATAL_ERROR "no internal headers found under ${SOURCE_DIR}/src/vcl/internal")
endif()
file(GLOB Win32Internal RELATIVE "${SOURCE_DIR}/src/vcl/win32" "${SOURCE_DIR}/src/vcl/win32/*.h")
list(APPEND Internal ${Win32Internal})
list(REMOVE_DUPLICATES Internal)
list(TRANSFORM Internal REPLACE "\\." "\\\\.")
list(JOIN Internal "|" InternalNames)
set(Found "")
foreach(File IN LISTS Files)
  file(STRINGS "${File}" Lines
       REGEX "(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9_]*|Qt::|Q_[A-Z_]+|HWND|HDC|HINSTANCE|WPARAM|LPARAM|LRESULT|WINAPI)|<Q|<windows\\.h>|\"(${InternalNames})\"")
  foreach(Line IN LISTS Lines)
    string(APPEND Found "\n${File}: ${Line}")
  endforeach()
endforeach()
if(Found)
  message(FATAL_ERROR "a toolkit is named where the application can see it:${Found}")
endif()
list(LENGTH Files Count)
message(STATUS "${Count} files name neither Qt nor Win32")
