# Runs tiko-content unless what it would write is already there: the build calls this whenever the
# generator was relinked or an input changed, and most relinks (a comment, a rule the generator
# does not use) leave the generator's code as it was. The criterion is a digest of the generator
# with its debug information and build id removed (those change with line numbers alone), of the
# fonts it copies and of its arguments, recorded by the last successful run.
#   cmake -DGENERATOR=... -DOBJCOPY=... -DSTAMP=... -DASSETS=... -DSERVER_CONTENT=... -DFONTS=...
#         -DSERVER_HOST=... -DSERVER_PORT=... -P RunGenerator.cmake
cmake_minimum_required(VERSION 3.25)

set(code ${STAMP}.code)
if(OBJCOPY)
  execute_process(COMMAND ${OBJCOPY} --strip-debug --remove-section=.note.gnu.build-id ${GENERATOR} ${code}
                  RESULT_VARIABLE stripped)
endif()
if(NOT OBJCOPY OR NOT stripped EQUAL 0)
  file(COPY_FILE ${GENERATOR} ${code})  # no objcopy: the whole binary, so any relink regenerates
endif()
file(SHA256 ${code} code_digest)
file(REMOVE ${code})

set(digest "generator ${code_digest}\n")
foreach(font Barlow_500Medium.ttf Barlow_700Bold.ttf LICENSE_FONT)
  file(SHA256 ${FONTS}/${font} font_digest)
  string(APPEND digest "font ${font} ${font_digest}\n")
endforeach()
set(arguments --assets ${ASSETS} --server-content ${SERVER_CONTENT} --fonts ${FONTS}
              --server-host ${SERVER_HOST} --server-port ${SERVER_PORT})
string(APPEND digest "arguments ${arguments}\n")

# The generator lists what it wrote in each folder; a folder without its list was removed by hand.
set(recorded "")
if(EXISTS ${STAMP} AND EXISTS ${ASSETS}/tiko-content.files AND EXISTS ${SERVER_CONTENT}/tiko-content.files)
  file(READ ${STAMP} recorded)
endif()
if(recorded STREQUAL digest)
  message(STATUS "The game's assets are up to date (the generator's code and inputs are unchanged)")
  file(TOUCH ${STAMP})
  return()
endif()

file(REMOVE ${STAMP})
execute_process(COMMAND ${GENERATOR} ${arguments} COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${STAMP} "${digest}")
