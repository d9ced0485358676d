# cmake -DCHANGELOG=FILE -DVERSION=X.Y.Z -P changelog_version.cmake: fails unless the
# changelog's first entry is of VERSION, the version project() gives the packages.
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
string(REGEX MATCH "^quorbel \\(([^)]*)\\) " entry "${first}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}'s newest entry is of \"${CMAKE_MATCH_1}\", not ${VERSION}")
endif()
