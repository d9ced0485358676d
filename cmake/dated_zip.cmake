# Zips every file under STAGE into ZIP in name order, each with mode 644 (755 for
# names matching EXECUTABLE, when set) and dated SOURCE_DATE_EPOCH, with no owner,
# extra times or folder entries: the same bytes from any folder, file system or user.
# (CPack's own ZIP generator stores files in the order the file system lists them,
# and with the owner's ids; neither can be set before CMake 4.) Run it with cmake -P,
# or include it with STAGE and ZIP set.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: \"${epoch}\"")
endif()
find_program(QUORBEL_ZIP zip)
if(NOT QUORBEL_ZIP)
  message(FATAL_ERROR "The zip needs zip: apt-get install zip")
endif()
get_filename_component(STAGE "${STAGE}" ABSOLUTE)
get_filename_component(ZIP "${ZIP}" ABSOLUTE)
file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT names)
foreach(name IN LISTS names)
  set(mode "")
  if(DEFINED EXECUTABLE AND name MATCHES "${EXECUTABLE}")
    set(mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  file(CHMOD "${STAGE}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       ${mode})
  execute_process(COMMAND touch -d "@${epoch}" "${STAGE}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# zip writes each date as the local time of TZ.
set(ENV{TZ} UTC)
file(REMOVE "${ZIP}")
execute_process(COMMAND "${QUORBEL_ZIP}" -X -D -q "${ZIP}" ${names} WORKING_DIRECTORY "${STAGE}"
                COMMAND_ERROR_IS_FATAL ANY)
