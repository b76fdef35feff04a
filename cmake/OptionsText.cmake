# The build rules that turn a tool's options text into its --help text and
# into its manual page's option list (the script options_text.cmake does the
# work), so that every tool makes them the same way.

set(QUORVELLINTAX_OPTIONS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/options_text.cmake)

# quorvellintax_options_help(TEXT HEADER SYMBOL WHAT): the build makes HEADER,
# a C++ header defining the string SYMBOL, from the options text TEXT; WHAT
# names it in the build's log.
function(quorvellintax_options_help text header symbol what)
  add_custom_command(OUTPUT ${header}
                     COMMAND ${CMAKE_COMMAND} -DMODE=help -DINPUT=${text} -DOUTPUT=${header}
                             -DNAME=${symbol} -P ${QUORVELLINTAX_OPTIONS_SCRIPT}
                     DEPENDS ${text} ${QUORVELLINTAX_OPTIONS_SCRIPT}
                     COMMENT "Making ${what}")
endfunction()

# quorvellintax_options_page(TEXT TEMPLATE PAGE): the build makes the manual
# page PAGE from TEMPLATE, its line @OPTIONS@ replaced by the options text
# TEXT.
function(quorvellintax_options_page text template page)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${page}
                     COMMAND ${CMAKE_COMMAND} -DMODE=man -DINPUT=${text} -DTEMPLATE=${template}
                             -DOUTPUT=${page} -P ${QUORVELLINTAX_OPTIONS_SCRIPT}
                     DEPENDS ${template} ${text} ${QUORVELLINTAX_OPTIONS_SCRIPT}
                     COMMENT "Making manual page ${name}")
endfunction()
