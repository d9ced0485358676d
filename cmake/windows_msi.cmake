# Builds MSI, the Windows Installer package of cmake/windows_msi.wxs, from the program,
# README.txt and LICENSE.txt in STAGE, the icon ICON and VERSION, dated SOURCE_DATE_EPOCH:
# the same bytes from any folder. Run it with cmake -P, or include it with those set.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: \"${epoch}\"")
endif()
foreach(tool wixl msiinfo perl)
  find_program(QUORBEL_${tool} ${tool})
  if(NOT QUORBEL_${tool})
    message(FATAL_ERROR "The installer needs ${tool}: apt-get install wixl msitools")
  endif()
endforeach()
get_filename_component(MSI "${MSI}" ABSOLUTE)
set(work "${MSI}.files")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(COPY "${STAGE}/quorbel.exe" "${STAGE}/README.txt" "${STAGE}/LICENSE.txt" "${ICON}"
     "${CMAKE_CURRENT_LIST_DIR}/windows_msi.wxs" DESTINATION "${work}")
# The cabinet keeps each file's time.
file(GLOB files "${work}/*")
execute_process(COMMAND touch -d "@${epoch}" ${files} COMMAND_ERROR_IS_FATAL ANY)

# One upgrade code for every version; a product code for each version, and a package code for
# each set of files, derived from it, where wixl would draw them at random.
set(upgrade_code 6F1D3B52-8A47-4C1E-9B2D-5E7A0C3F8D64)
string(UUID product_code NAMESPACE "${upgrade_code}" NAME "product ${VERSION}" TYPE SHA1 UPPER)
set(contents "${VERSION}")
foreach(file IN LISTS files)
  file(SHA256 "${file}" sum)
  string(APPEND contents " ${sum}")
endforeach()
string(UUID package_code NAMESPACE "${upgrade_code}" NAME "package ${contents}" TYPE SHA1 UPPER)

file(REMOVE "${MSI}")
execute_process(COMMAND "${QUORBEL_wixl}" --arch x64 -D "Version=${VERSION}"
                        -D "UpgradeCode={${upgrade_code}}" -D "ProductCode={${product_code}}"
                        -o "${work}/wixl.msi" windows_msi.wxs
                WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
# wixl dates the summary information now and draws its package code at random: both are set
# again, in place.
set(summary "${work}/summary")
string(ASCII 5 five)
execute_process(COMMAND "${QUORBEL_msiinfo}" extract "${work}/wixl.msi" "${five}SummaryInformation"
                OUTPUT_FILE "${summary}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${QUORBEL_perl}" "${CMAKE_CURRENT_LIST_DIR}/msi_summary.pl"
                        "${work}/wixl.msi" "${summary}" "{${package_code}}" "${epoch}"
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${work}/wixl.msi" "${MSI}")
file(REMOVE_RECURSE "${work}")
