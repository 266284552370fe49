# Turns the file INPUT into the text of one C string literal (escaped bytes,
# split over lines) written to OUTPUT, so that a resource becomes a
# constant-initialised character array. Run with cmake -P.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
set(text "")
set(position 0)
while(position LESS length)
  string(SUBSTRING "${hex}" ${position} 64 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND text "\"${chunk}\"\n")
  math(EXPR position "${position} + 64")
endwhile()
if(length EQUAL 0)
  set(text "\"\"\n")
endif()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
