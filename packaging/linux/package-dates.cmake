# Run by CPack once the package's tree is staged: every file and folder in it dated
# SOURCE_DATE_EPOCH, so that a .tar.gz, which keeps the files' own dates, is the same from two
# builds.
execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                COMMAND_ERROR_IS_FATAL ANY)
