# Run by CPack's External generator on the staged files of the Windows package:
# strips the program, whose header strip dates from SOURCE_DATE_EPOCH, gives each
# file its mode and that date, and zips them in name order with no owner or extra
# times, so that the zip is the same bytes from any folder, file system or user.
# (CPack's own ZIP generator stores files in the order the file system lists them,
# and with the owner's ids; neither can be set before CMake 4.)
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: \"${epoch}\"")
endif()
find_program(QUORBEL_ZIP zip)
if(NOT QUORBEL_ZIP)
  message(FATAL_ERROR "The Windows zip needs zip: apt-get install zip")
endif()
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
execute_process(COMMAND "${CPACK_QUORBEL_STRIP}" "${stage}/${CPACK_QUORBEL_PROGRAM}"
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT names)
foreach(name IN LISTS names)
  if(name MATCHES "[.]exe$")
    set(mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  else()
    set(mode "")
  endif()
  file(CHMOD "${stage}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       ${mode})
  execute_process(COMMAND touch -d "@${epoch}" "${stage}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# zip writes each date as the local time of TZ.
set(ENV{TZ} UTC)
set(zip "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
file(REMOVE "${zip}")
execute_process(COMMAND "${QUORBEL_ZIP}" -X -q "${zip}" ${names} WORKING_DIRECTORY "${stage}"
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${zip}")
