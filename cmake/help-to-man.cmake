# Writes the man page (section 1) of a program from its own --help text:
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DVERSION=x.y.z -DOUTPUT=name.1 -P help-to-man.cmake
# The help is the page's text, set as written (no filling), so the page never
# says anything the help does not; SUMMARY is the one line of the NAME section
# (what whatis and apropos show). A program whose usage lines name verbs
# ("usage: NAME VERB ...", as norax-net's do) gets each verb's own --help as a
# section of its own.
foreach(var PROGRAM NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "help-to-man.cmake: ${var} is not set")
  endif()
endforeach()

function(run_help out_var)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help ended with status ${status}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# roff: a backslash is written \e, a minus sign \-, and a line that starts
# with a full stop or an apostrophe is kept from reading as a request.
function(to_roff out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_help(help)
string(TOUPPER "${NAME}" title)
to_roff(summary "${SUMMARY}")
to_roff(body "${help}")
set(page ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n.SH DESCRIPTION\n.nf\n${body}.fi\n")

# Verbs: the word after the program's name on a usage line.
string(REGEX MATCHALL "(usage:| ) +${NAME} [a-z]+" verb_lines "${help}")
foreach(line IN LISTS verb_lines)
  string(REGEX REPLACE ".* " "" verb "${line}")
  run_help(verb_help ${verb})
  to_roff(verb_body "${verb_help}")
  string(TOUPPER "${verb}" verb_title)
  string(APPEND page ".SH ${verb_title}\n.nf\n${verb_body}.fi\n")
endforeach()
file(WRITE "${OUTPUT}" "${page}")
