# Run by CPack's External generator on the staged files of the Windows package:
# strips the program, whose header strip dates from SOURCE_DATE_EPOCH, then zips
# the staged files as cmake/dated_zip.cmake does, the same bytes from any folder.
execute_process(COMMAND "${CPACK_QUORBEL_STRIP}" "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_QUORBEL_PROGRAM}"
                COMMAND_ERROR_IS_FATAL ANY)
set(STAGE "${CPACK_TEMPORARY_DIRECTORY}")
set(ZIP "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
set(EXECUTABLE "[.]exe$")
include("${CMAKE_CURRENT_LIST_DIR}/dated_zip.cmake")
set(CPACK_EXTERNAL_BUILT_PACKAGES "${ZIP}")
