# Fails on any line where a public header of the component layer, or the application, names Qt
# or its internal headers: the application must build and read without the toolkit.
file(GLOB Files "${SOURCE_DIR}/src/vcl/include/*.h" "${SOURCE_DIR}/src/app/*.h"
     "${SOURCE_DIR}/src/app/*.cpp")
if(NOT Files)
  message(FATAL_ERROR "no headers found under ${SOURCE_DIR}")
endif()
set(Found "")
foreach(File IN LISTS Files)
  file(STRINGS "${File}" Lines
       REGEX "(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9_]*|Qt::|Q_[A-Z_]+)|<Q|WidgetHandle\\.h|BitmapPainter\\.h|BusyCursor\\.h|FileDialogWindow\\.h")
  foreach(Line IN LISTS Lines)
    string(APPEND Found "\n${File}: ${Line}")
  endforeach()
endforeach()
if(Found)
  message(FATAL_ERROR "Qt is named where the application can see it:${Found}")
endif()
list(LENGTH Files Count)
message(STATUS "${Count} files name no Qt type")
