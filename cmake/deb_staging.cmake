# Run by CPack on the staged files of the Debian package, before it is built:
# strips the program as Debian's own packages are stripped, and adds the
# package's lintian overrides. CPack has set DESTDIR to the staging folder.
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
execute_process(COMMAND "${CPACK_QUORBEL_STRIP}" --remove-section=.comment --remove-section=.note
                        "$ENV{DESTDIR}${prefix}/${CPACK_QUORBEL_PROGRAM}"
                COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${CPACK_QUORBEL_LINTIAN_OVERRIDES}" DESTINATION "${prefix}/share/lintian/overrides"
     RENAME quorbel PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
