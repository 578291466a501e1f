# Neither the build's folder nor its time reaches what it makes, so that the same commit builds to
# the same bytes in any folder at any time.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>")
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" NORMALIZE binary_in_source)
if(NOT binary_in_source)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
endif()
if(WIN32)
  # A linked program's PE header holds no link time; strip stamps the shipped one with
  # SOURCE_DATE_EPOCH, and the header's checksum follows from the fixed bytes.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
