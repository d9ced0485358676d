# Run by CPack's External generator on the staged files of the Windows package: strips the
# program, whose header strip dates from SOURCE_DATE_EPOCH, then zips the staged files into one
# folder quorbel-VERSION-windows/ as cmake/dated_zip.cmake does, and makes the installer of the
# same files as cmake/windows_msi.cmake does: each the same bytes from any folder.
set(program "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_QUORBEL_PROGRAM}")
execute_process(COMMAND "${CPACK_QUORBEL_STRIP}" "${program}" COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(staged "${program}" DIRECTORY)
set(top "quorbel-${CPACK_PACKAGE_VERSION}-windows")
set(STAGE "${CPACK_TOPLEVEL_DIRECTORY}/zip")
file(REMOVE_RECURSE "${STAGE}")
file(COPY "${staged}/" DESTINATION "${STAGE}/${top}")
set(ZIP "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
set(EXECUTABLE "[.]exe$")
include("${CMAKE_CURRENT_LIST_DIR}/dated_zip.cmake")

set(MSI "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
set(ICON "${CMAKE_CURRENT_LIST_DIR}/../app/quorbel.ico")
set(VERSION "${CPACK_PACKAGE_VERSION}")
set(STAGE "${STAGE}/${top}")
include("${CMAKE_CURRENT_LIST_DIR}/windows_msi.cmake")
set(CPACK_EXTERNAL_BUILT_PACKAGES "${ZIP}" "${MSI}")
