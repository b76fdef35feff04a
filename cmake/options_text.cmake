# Turns a tool's options text (such as aids/synth/synth_options.txt) into the
# tool's --help text and into its manual page's option list, so that both say
# the same. The text is a list of entries: a line naming the option (its
# alternatives separated by ", ") and its value, then its description on
# lines indented by two spaces; lines starting with "#" are comments.
#
#   cmake -DMODE=help -DINPUT=TEXT -DOUTPUT=HEADER -DNAME=SYMBOL -P options_text.cmake
#     writes a C++ header defining the string SYMBOL: each entry's head line
#     indented by two spaces, its description by six;
#   cmake -DMODE=man -DINPUT=TEXT -DTEMPLATE=PAGE.in -DOUTPUT=PAGE -P options_text.cmake
#     writes the manual page TEMPLATE with the line @OPTIONS@ replaced by the
#     entries as groff -man tagged paragraphs: options in bold, the names of
#     their values in italics.
#
# The output is written to a temporary file and renamed into place, so a
# failed run leaves no half-written file.
cmake_minimum_required(VERSION 3.16)

foreach(variable MODE INPUT OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "options_text.cmake: -D${variable}=... is missing")
  endif()
endforeach()

# Text for groff: backslashes escaped, a hyphen that starts a word (an
# option's dashes) as a minus sign, a leading control character made plain.
function(groff_text text result)
  string(REPLACE "\\" "\\e" text "${text}")
  # Twice: the second dash of "--" follows the first one's match.
  foreach(pass 1 2)
    string(REGEX REPLACE "(^|[^A-Za-z0-9\\])-" "\\1\\\\-" text "${text}")
  endforeach()
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# An entry's head line for groff: "--out DIR, -o DIR" as bold options and
# italic value names; a head without an option (positional arguments) all in
# italics.
function(groff_head head result)
  string(REPLACE ", " ";" alternatives "${head}")
  set(parts "")
  foreach(alternative IN LISTS alternatives)
    string(REPLACE " " ";" words "${alternative}")
    set(formatted "")
    set(first TRUE)
    foreach(word IN LISTS words)
      groff_text("${word}" escaped)
      if(first AND word MATCHES "^-")
        # Every hyphen of an option's name is a minus sign, so that it can be
        # typed as it reads (--stripe-width).
        string(REPLACE "-" "\\-" escaped "${word}")
        list(APPEND formatted "\\fB${escaped}\\fR")
      else()
        list(APPEND formatted "\\fI${escaped}\\fR")
      endif()
      set(first FALSE)
    endforeach()
    list(JOIN formatted " " formatted)
    list(APPEND parts "${formatted}")
  endforeach()
  list(JOIN parts ", " joined)
  set(${result} "${joined}" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" text)
if(text MATCHES "\r")
  message(FATAL_ERROR "${INPUT}: carriage returns in the text")
endif()
# Lines as a list: the text's own semicolons stand in for list separators
# until each line is taken out.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(help_text "")
set(man_text "")
set(number 0)
set(described TRUE)
set(entries 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REPLACE "<semicolon>" ";" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^  ([^ ].*)$")
    if(entries EQUAL 0)
      message(FATAL_ERROR "${INPUT}:${number}: a description before the first option")
    endif()
    set(description "${CMAKE_MATCH_1}")
    string(APPEND help_text "      ${description}\n")
    groff_text("${description}" escaped)
    string(APPEND man_text "${escaped}\n")
    set(described TRUE)
  elseif(line MATCHES "^[^ ]")
    if(NOT described)
      message(FATAL_ERROR "${INPUT}:${number}: the entry above has no description")
    endif()
    string(APPEND help_text "  ${line}\n")
    groff_head("${line}" head)
    string(APPEND man_text ".TP\n${head}\n")
    set(described FALSE)
    math(EXPR entries "${entries} + 1")
  else()
    message(FATAL_ERROR "${INPUT}:${number}: neither an option nor a description "
                        "indented by two spaces")
  endif()
endforeach()
if(entries EQUAL 0 OR NOT described)
  message(FATAL_ERROR "${INPUT}: no options, or the last one has no description")
endif()

if(MODE STREQUAL "help")
  if(NOT NAME)
    message(FATAL_ERROR "options_text.cmake: -DNAME=... is missing")
  endif()
  # One string literal per line.
  string(REPLACE "\\" "\\\\" help_text "${help_text}")
  string(REPLACE "\"" "\\\"" help_text "${help_text}")
  string(REGEX REPLACE "\n$" "" help_text "${help_text}")
  string(REPLACE "\n" "\\n\"\n    \"" help_text "${help_text}")
  get_filename_component(source "${INPUT}" NAME)
  string(CONCAT content "// Made by the build from ${source}: edit that file instead.\n"
                        "#pragma once\n\n"
                        "inline constexpr char ${NAME}[] =\n    \"${help_text}\\n\";\n")
elseif(MODE STREQUAL "man")
  if(NOT TEMPLATE)
    message(FATAL_ERROR "options_text.cmake: -DTEMPLATE=... is missing")
  endif()
  file(READ "${TEMPLATE}" content)
  string(FIND "${content}" "\n@OPTIONS@\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE}: no line @OPTIONS@")
  endif()
  string(REPLACE "\n@OPTIONS@\n" "\n${man_text}" content "${content}")
else()
  message(FATAL_ERROR "options_text.cmake: MODE is help or man, not '${MODE}'")
endif()

file(WRITE "${OUTPUT}.tmp" "${content}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
