# The font's art script (tools/generators/glyph_table.cmake) on small art files: each bad one must
# stop it with the line at fault, and a good one must give each row's bits in order.
#
#   cmake -DSCRIPT=<glyph_table.cmake> -DWORK=<scratch folder> -P glyph_table_test.cmake

cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY "${WORK}")
set(failures 0)

function(run_script art result_var output_var)
  file(WRITE "${WORK}/art.txt" "${art}")
  file(REMOVE "${WORK}/rows.inc")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DGLYPHS=${WORK}/art.txt -DTABLE=${WORK}/rows.inc -P "${SCRIPT}"
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(fail why)
  message(SEND_ERROR "${why}")
  math(EXPR count "${failures} + 1")
  set(failures ${count} PARENT_SCOPE)
endfunction()

# The art must be refused, with a message that names art.txt:<line> and says what is wrong.
function(expect_refused what art message)
  run_script("${art}" result output)
  string(REPLACE "\n" " " output "${output}")
  string(REGEX REPLACE " +" " " output "${output}")
  if(result EQUAL 0)
    fail("${what}: the script took it")
  elseif(NOT output MATCHES "art\\.txt:${message}")
  fail("${what}: the script said \"${output}\", not \"art.txt:${message}\"")
  elseif(EXISTS "${WORK}/rows.inc")
    fail("${what}: the script wrote rows all the same")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(blank "........\n........\n........\n........\n........\n........\n........\n........\n")

expect_refused("a row of seven pixels" "0x41 A\n........\n.......\n" "3: glyph 0x41 has 1 of its 8 rows")
expect_refused("a row of nine pixels" "// c\n0x41 A\n.........\n" "3: glyph 0x41 has 0 of its 8 rows")
expect_refused("a pixel neither # nor ." "0x41 A\n........\n..#o....\n" "3: glyph 0x41 has 1 of its 8 rows")
expect_refused("a glyph cut short by a blank line" "0x41 A\n........\n\n0x42 B\n" "3: glyph 0x41 has 1 of its 8 rows")
expect_refused("a glyph cut short by the next" "0x41 A\n........\n0x42 B\n${blank}" "3: glyph 0x41 has 1 of its 8 rows")
expect_refused("a code twice" "0x41 A\n${blank}\n0x41 A again\n${blank}" "11: glyph 0x41 again. it stands at line 1")
expect_refused("a ninth row" "0x41 A\n${blank}#.......\n" "10: a glyph row with no glyph")
expect_refused("a code of three digits" "0x141 A\n${blank}" "1: neither a glyph's code")
expect_refused("a line of neither" "0x41 A\n${blank}\n# not art\n" "11: neither a glyph's code")
expect_refused("the file ending within a glyph" "0x41 A\n........\n" "2: the file ends with glyph 0x41 at 1 of its 8 rows")
expect_refused("a glyph left out" "0x00 nothing\n${blank}" " glyph 0x01 is missing")

# A whole font of blank glyphs but for 0x41, whose rows step a pixel right each (with a ';' and
# brackets in names and Windows line ends), gives 0x80 … 0x01 for 0x41 and zeros elsewhere.
set(art "// A font for the test\r\n")
foreach(value RANGE 255)
  math(EXPR high "${value} >> 4")
  math(EXPR low "${value} & 15")
  set(digits 0 1 2 3 4 5 6 7 8 9 A B C D E F)
  list(GET digits ${high} high)
  list(GET digits ${low} low)
  if(value EQUAL 65)
    string(APPEND art "0x41 [A]\;\r\n#.......\r\n.#......\r\n..#.....\r\n...#....\r\n....#...\r\n.....#..\r\n......#.\r\n.......#\r\n\r\n")
  else()
    string(APPEND art "0x${high}${low}\n${blank}\n")
  endif()
endforeach()
run_script("${art}" result output)
if(NOT result EQUAL 0)
  fail("a good font was refused: ${output}")
else()
  file(STRINGS "${WORK}/rows.inc" rows REGEX "^{")
  list(LENGTH rows count)
  list(GET rows 65 stepped)
  list(GET rows 66 after)
  if(NOT count EQUAL 256)
    fail("a good font gave ${count} glyphs, not 256")
  elseif(NOT stepped MATCHES "^{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 0x41$")
    fail("glyph 0x41 came out as \"${stepped}\"")
  elseif(NOT after MATCHES "^{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0x42$")
    fail("glyph 0x42 came out as \"${after}\"")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the art script's cases failed")
endif()
