# Fails on any line where a public header of the component layer, or the application, names Qt
# or its internal headers: the application must build and read without the toolkit.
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
list(TRANSFORM Internal REPLACE "\\." "\\\\.")
list(JOIN Internal "|" InternalNames)
set(Found "")
foreach(File IN LISTS Files)
  file(STRINGS "${File}" Lines
       REGEX "(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9_]*|Qt::|Q_[A-Z_]+)|<Q|\"(${InternalNames})\"")
  foreach(Line IN LISTS Lines)
    string(APPEND Found "\n${File}: ${Line}")
  endforeach()
endforeach()
if(Found)
  message(FATAL_ERROR "Qt is named where the application can see it:${Found}")
endif()
list(LENGTH Files Count)
message(STATUS "${Count} files name no Qt type")
